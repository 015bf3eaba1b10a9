// doket on a real (pseudo-)terminal: the screen is cleared, and the listing
// waits at a page break until a key arrives.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "appointment_file_builder.h"
#include "support/local_today.h"
#include "support/run_doket.h"

namespace doket {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view clear_sequence = "\x1b[0m\x1b[H\x1b[2J";

// Reads from fd into `seen` until it holds `wanted` (true), or until the
// output ends or nothing arrives for `quiet` (false).
bool read_until(int fd, std::string& seen, std::string_view wanted,
                std::chrono::milliseconds quiet) {
  while (seen.find(wanted) == std::string::npos) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return false;  // the terminal's other side has closed
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

TEST(Terminal, ClearsTheScreenAndWaitsForAKeyAtThePageBreak) {
  const testing::TempDir dir;
  std::vector<builder::DatedEntrySpec> entries;
  for (int i = 1; i <= 16; ++i) entries.push_back({.hour = 8, .text = "entry " + std::to_string(i)});
  std::string path = dir.write(
      "busy.app", builder::AppointmentFileBuilder::file(
                      {{.date = builder::date_bytes(testing::local_today().date),
                        .entries = entries}})
                      .bytes());
  std::string binary = testing::doket_binary();

  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char term[] = "TERM=xterm";
    char* const env[] = {term, nullptr};
    char* const argv[] = {binary.data(), path.data(), nullptr};
    execve(binary.c_str(), argv, env);
    _exit(127);
  }

  std::string seen;
  ASSERT_TRUE(read_until(terminal, seen, "Press Return to Continue", 10s)) << seen;
  EXPECT_EQ(seen.substr(0, clear_sequence.size()), clear_sequence);
  EXPECT_NE(seen.find("entry 14"), std::string::npos);
  EXPECT_EQ(seen.find("entry 15"), std::string::npos);

  // Waiting: nothing more comes, and doket has not ended.
  EXPECT_FALSE(read_until(terminal, seen, "entry 15", 300ms));
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);

  ASSERT_EQ(write(terminal, "\n", 1), 1);
  const std::size_t pause = seen.size();
  ASSERT_TRUE(read_until(terminal, seen, "entry 16", 10s)) << seen;
  const std::string after_key = seen.substr(pause);
  const std::size_t clear_at = after_key.find(clear_sequence);
  ASSERT_NE(clear_at, std::string::npos) << after_key;
  EXPECT_LT(clear_at, after_key.find("entry 15"));

  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(terminal);
}

}  // namespace
}  // namespace doket
