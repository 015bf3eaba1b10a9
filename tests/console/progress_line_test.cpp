// The line of progress: none in the first second, then the count rewritten
// in place at most ten times a second, cleared at the end; none at all
// when it is not to be shown.
#include "console/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doket {
namespace {

using namespace std::chrono_literals;

struct Terminal {
  std::chrono::steady_clock::time_point now{};
  std::vector<std::string> written;
  ProgressLine::Clock clock() {
    return [this] { return now; };
  }
  ProgressLine::Show show() {
    return [this](std::string_view text) { written.emplace_back(text); };
  }
};

// Every count from `from` to `to`, at `at`.
void count(ProgressLine& line, Terminal& terminal, std::size_t from, std::size_t to,
           std::chrono::steady_clock::duration at) {
  terminal.now = std::chrono::steady_clock::time_point{} + at;
  for (std::size_t done = from; done <= to; ++done) line.update(done);
}

TEST(ProgressLine, ShowsAfterASecondAndIsClearedAtTheEnd) {
  Terminal terminal;
  {
    ProgressLine line(true, "events written", terminal.clock(), terminal.show());
    count(line, terminal, 1, 1000, 900ms);
    EXPECT_TRUE(terminal.written.empty());
    count(line, terminal, 1001, 12345, 1s);
    ASSERT_EQ(terminal.written.size(), 1U);
    EXPECT_EQ(terminal.written[0], "\r1,024 events written");
    // Within a tenth of a second, no new line; then one.
    count(line, terminal, 12346, 20000, 1050ms);
    EXPECT_EQ(terminal.written.size(), 1U);
    count(line, terminal, 20001, 20064, 1100ms);
    ASSERT_EQ(terminal.written.size(), 2U);
    EXPECT_EQ(terminal.written[1], "\r20,032 events written");
  }
  ASSERT_EQ(terminal.written.size(), 3U);
  EXPECT_EQ(terminal.written[2], "\r" + std::string(21, ' ') + "\r");
}

TEST(ProgressLine, ClearedOnceAndAShorterLineCoversTheLonger) {
  Terminal terminal;
  ProgressLine line(true, "done", terminal.clock(), terminal.show());
  count(line, terminal, 1, 64, 2s);
  ASSERT_EQ(terminal.written.size(), 1U);
  EXPECT_EQ(terminal.written[0], "\r64 done");
  line.clear();
  line.clear();
  EXPECT_EQ(terminal.written.size(), 2U);
  EXPECT_EQ(terminal.written[1], "\r       \r");
}

TEST(ProgressLine, NotShownIsNeverWritten) {
  Terminal terminal;
  {
    ProgressLine line(false, "events written", terminal.clock(), terminal.show());
    count(line, terminal, 1, 100000, 10s);
  }
  EXPECT_TRUE(terminal.written.empty());
}

TEST(GroupedDigits, PutsACommaBetweenEachThree) {
  EXPECT_EQ(grouped_digits(0), "0");
  EXPECT_EQ(grouped_digits(999), "999");
  EXPECT_EQ(grouped_digits(1000), "1,000");
  EXPECT_EQ(grouped_digits(33977), "33,977");
  EXPECT_EQ(grouped_digits(1234567), "1,234,567");
}

}  // namespace
}  // namespace doket
