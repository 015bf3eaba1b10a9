// doket on a real (pseudo-)terminal: the screen is cleared unless TERM is
// dumb, the listing waits at a page break until a key arrives, and it waits
// only when standard output is a terminal and standard input has not ended.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "appointment_file_builder.h"
#include "support/case_name.h"
#include "support/local_today.h"
#include "support/run_doket.h"
#include "support/slurp.h"

namespace doket {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view clear_sequence = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view prompt = "\n More Appointments Press Return to Continue";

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

struct Output {
  std::string text;
  bool ended = false;  // false: it went quiet for the whole wait instead
};

// Everything fd delivers until its other side closes, or until nothing
// arrives for `quiet`.
Output read_to_end(int fd, std::chrono::milliseconds quiet) {
  Output out;
  for (;;) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) return out;
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // A closed pipe reads 0; a terminal whose other side has closed, EIO.
    if (got <= 0) {
      out.ended = true;
      return out;
    }
    out.text.append(chunk, static_cast<std::size_t>(got));
  }
}

// A file for today with `count` entries at 08:00, "entry 1" to "entry N".
std::string write_busy_file(const testing::TempDir& dir, const testing::LocalToday& today,
                            int count) {
  std::vector<builder::DatedEntryFields> entries;
  for (int i = 1; i <= count; ++i) {
    entries.push_back({.hour = 8, .text = "entry " + std::to_string(i)});
  }
  return dir.write("busy.app", builder::AppointmentFileBuilder::file(
                                   {{.date = builder::date_bytes(today.date), .entries = entries}})
                                   .bytes());
}

// What doket writes for that file when it clears nothing: the page breaks'
// prompts and line feeds are written whether or not it waits.
std::string plain_listing(const std::string& path, const testing::LocalToday& today, int count) {
  std::string out = "\n" + path + today.line + "\n";
  for (int i = 1; i <= count; ++i) {
    if (i % 15 == 0) out += std::string(prompt) + "\n\n\n\n";
    out += "08:00\tentry " + std::to_string(i) + "\n";
  }
  return out + "\n\n";
}

// A terminal's line discipline writes each line feed as CR LF.
std::string as_terminal_shows(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

enum class Stdin { terminal, at_its_end };
enum class Stdout { terminal, pipe };

struct Started {
  pid_t pid = -1;
  int terminal = -1;  // the pseudo-terminal's controlling side
  int pipe = -1;      // the reading end of standard output, for Stdout::pipe
};

// Runs doket on path with TERM=term (no TERM at all when term is null), its
// controlling terminal a new pseudo-terminal, standard input and output as
// asked.
Started start_doket(const std::string& path, const char* term, Stdin input, Stdout output) {
  std::string binary = testing::doket_binary();
  std::string file = path;
  std::string term_setting = term == nullptr ? "" : std::string("TERM=") + term;
  int out_pipe[2] = {-1, -1};
  if (output == Stdout::pipe && pipe(out_pipe) != 0) return {};
  Started started;
  started.pid = forkpty(&started.terminal, nullptr, nullptr, nullptr);
  if (started.pid == 0) {
    if (input == Stdin::at_its_end) dup2(open("/dev/null", O_RDONLY), 0);
    if (output == Stdout::pipe) {
      dup2(out_pipe[1], 1);
      close(out_pipe[0]);
      close(out_pipe[1]);
    }
    char* const env[] = {term == nullptr ? nullptr : term_setting.data(), nullptr};
    char* const argv[] = {binary.data(), file.data(), nullptr};
    execve(binary.c_str(), argv, env);
    _exit(127);
  }
  if (output == Stdout::pipe) {
    close(out_pipe[1]);
    started.pipe = out_pipe[0];
  }
  return started;
}

// The exit status, or -1 when doket did not end by itself within a few
// seconds (it is then killed).
int exit_status(pid_t pid) {
  for (int tries = 0; tries < 100; ++tries) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

struct TerminalCase {
  const char* name;
  const char* term;  // null: TERM is not set
  bool clears;       // whether the terminal gets the clear sequence
  friend void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }
};

class Terminal : public ::testing::TestWithParam<TerminalCase> {};

// The clear sequence where the terminal takes it, nothing where it does not.
std::string clear_if(bool clears) { return clears ? std::string(clear_sequence) : ""; }

TEST_P(Terminal, ClearsTheScreenAndWaitsForAKeyAtThePageBreak) {
  const testing::TempDir dir;
  const auto today = testing::local_today();
  const std::string path = write_busy_file(dir, today, 16);
  const Started doket = start_doket(path, GetParam().term, Stdin::terminal, Stdout::terminal);
  ASSERT_GE(doket.pid, 0);

  std::string seen;
  ASSERT_TRUE(read_until(doket.terminal, seen, "Press Return to Continue", 10s)) << seen;
  EXPECT_EQ(seen.substr(0, clear_sequence.size()) == clear_sequence, GetParam().clears) << seen;
  EXPECT_NE(seen.find("entry 14"), std::string::npos);
  EXPECT_EQ(seen.find("entry 15"), std::string::npos);

  // Waiting: nothing more comes, and doket has not ended.
  EXPECT_FALSE(read_until(doket.terminal, seen, "entry 15", 300ms));
  EXPECT_EQ(waitpid(doket.pid, nullptr, WNOHANG), 0);

  ASSERT_EQ(write(doket.terminal, "\n", 1), 1);
  const std::size_t pause = seen.size();
  ASSERT_TRUE(read_until(doket.terminal, seen, "entry 16", 10s)) << seen;
  // After the key (echoed by the terminal as CR LF): the clear, if any,
  // then the four line feeds and the next page.
  EXPECT_EQ(seen.substr(pause, seen.find("08:00\tentry 15") - pause),
            "\r\n" + clear_if(GetParam().clears) + "\r\n\r\n\r\n\r\n")
      << seen.substr(pause);

  EXPECT_EQ(exit_status(doket.pid), 0);
  close(doket.terminal);
}

// Standard input at its end (from /dev/null) while the output is a terminal:
// every page break goes by without waiting and without clearing, so the one
// clear is the first, and the whole listing arrives.
TEST_P(Terminal, EndOfInputGoesOnWithoutWaitingOrClearing) {
  const testing::TempDir dir;
  const auto today = testing::local_today();
  const std::string path = write_busy_file(dir, today, 30);
  const Started doket = start_doket(path, GetParam().term, Stdin::at_its_end, Stdout::terminal);
  ASSERT_GE(doket.pid, 0);

  const Output output = read_to_end(doket.terminal, 10s);
  EXPECT_TRUE(output.ended) << "doket waited: " << output.text;
  EXPECT_EQ(output.text,
            clear_if(GetParam().clears) + as_terminal_shows(plain_listing(path, today, 30)));
  EXPECT_EQ(exit_status(doket.pid), 0);
  close(doket.terminal);
}

INSTANTIATE_TEST_SUITE_P(Terms, Terminal,
                         ::testing::Values(TerminalCase{"Xterm", "xterm", true},
                                           // Only TERM=dumb says the terminal
                                           // cannot clear.
                                           TerminalCase{"TermUnset", nullptr, true},
                                           // A terminal that cannot clear
                                           // still pauses for its reader.
                                           TerminalCase{"Dumb", "dumb", false}),
                         testing::CaseName{});

// Typed ahead at a page break, "yes" and Return is one Return: one page,
// then doket waits at the next break as it did at the first.
TEST(Terminal, ReturnIsOnePageWhateverWasTypedOnItsLine) {
  const testing::TempDir dir;
  const auto today = testing::local_today();
  const std::string path = write_busy_file(dir, today, 60);  // breaks before 15, 30, 45, 60
  const Started doket = start_doket(path, "xterm", Stdin::terminal, Stdout::terminal);
  ASSERT_GE(doket.pid, 0);

  std::string seen;
  ASSERT_TRUE(read_until(doket.terminal, seen, "Press Return to Continue", 10s)) << seen;
  ASSERT_EQ(write(doket.terminal, "yes\n", 4), 4);
  ASSERT_TRUE(read_until(doket.terminal, seen, "entry 29", 10s)) << seen;
  EXPECT_FALSE(read_until(doket.terminal, seen, "entry 30", 300ms)) << seen;
  EXPECT_EQ(waitpid(doket.pid, nullptr, WNOHANG), 0);

  // Three Returns, three pages.
  ASSERT_EQ(write(doket.terminal, "\n\n\n", 3), 3);
  EXPECT_TRUE(read_until(doket.terminal, seen, "entry 60", 10s)) << seen;
  EXPECT_EQ(exit_status(doket.pid), 0);
  close(doket.terminal);
}

// Standard input is a terminal, but the output goes into a pipe: no one
// reads the pages there, so doket neither waits nor clears, and the prompts
// stay in the output.
TEST(Terminal, OutputIntoAPipeDoesNotWaitForTheTerminalsKeys) {
  const testing::TempDir dir;
  const auto today = testing::local_today();
  const std::string path = write_busy_file(dir, today, 30);
  const Started doket = start_doket(path, "xterm", Stdin::terminal, Stdout::pipe);
  ASSERT_GE(doket.pid, 0);
  ASSERT_GE(doket.pipe, 0);

  const Output output = read_to_end(doket.pipe, 10s);
  EXPECT_TRUE(output.ended) << "doket waited: " << output.text;
  EXPECT_EQ(output.text, plain_listing(path, today, 30));
  EXPECT_EQ(exit_status(doket.pid), 0);
  close(doket.pipe);
  close(doket.terminal);
}

// The path is echoed before the file's first byte is read: on a FIFO whose
// writer has sent nothing yet, the terminal already shows it.
TEST(PathEcho, ShowsBeforeTheFirstReadOfAFifo) {
  const testing::TempDir dir;
  std::string path = dir.path("today.fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const auto today = testing::local_today();
  const std::string file =
      builder::AppointmentFileBuilder::file({{.date = builder::date_bytes(today.date),
                                              .entries = {{.hour = 8, .text = "From the FIFO"}}}})
          .bytes();
  std::string binary = testing::doket_binary();

  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char term[] = "TERM=dumb";
    char* const env[] = {term, nullptr};
    char* const argv[] = {binary.data(), path.data(), nullptr};
    execve(binary.c_str(), argv, env);
    _exit(127);
  }

  // doket opens the FIFO without waiting, then waits to read from it: become
  // its writer once it has opened it, without writing yet.
  int writer = -1;
  for (int attempt = 0; attempt < 1000 && writer < 0; ++attempt) {
    writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(writer, 0) << "doket never opened the FIFO";
  std::string seen;
  EXPECT_TRUE(read_until(terminal, seen, path, 10s)) << seen;
  EXPECT_EQ(seen.find("Today is"), std::string::npos);

  ASSERT_EQ(fcntl(writer, F_SETFL, 0), 0);
  ASSERT_EQ(write(writer, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(writer);
  EXPECT_TRUE(read_until(terminal, seen, "08:00\tFrom the FIFO", 10s)) << seen;
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(terminal);
}

// A long vdir run with standard error on a terminal shows how many events
// it has written, rewritten in place past its first second, and clears the
// line at the end; --quiet shows none. The file comes through a pipe, its
// second part more than a second after its first, so that the run lasts
// that long however fast it writes.
struct ProgressCase {
  const char* name;
  bool quiet;
  bool error_on_terminal = true;  // else standard error goes to a file
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class VdirProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(VdirProgress, IsShownOnlyOnATerminalAndClearedAtTheEnd) {
  const testing::TempDir dir;
  const std::string file =
      builder::AppointmentFileBuilder::file(
          builder::typical_days(std::chrono::year_month_day{2026y / 1 / 1}, 400))
          .bytes();
  std::string binary = testing::doket_export_binary();
  std::string format = "--format=vdir";
  std::string output = "--output=" + dir.path("calendar");
  std::string quiet = "--quiet";
  std::string input = "-";
  int in_pipe[2] = {-1, -1};
  ASSERT_EQ(pipe(in_pipe), 0);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    close(in_pipe[0]);
    close(in_pipe[1]);
    dup2(open("/dev/null", O_WRONLY), 1);
    if (!GetParam().error_on_terminal) {
      dup2(open(dir.path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    }
    char term[] = "TERM=xterm";
    char* const env[] = {term, nullptr};
    std::vector<char*> argv{binary.data(), format.data(), output.data()};
    if (GetParam().quiet) argv.push_back(quiet.data());
    argv.push_back(input.data());
    argv.push_back(nullptr);
    execve(binary.c_str(), argv.data(), env);
    _exit(127);
  }
  close(in_pipe[0]);
  const std::size_t half = file.size() / 2;
  ASSERT_EQ(write(in_pipe[1], file.data(), half), static_cast<ssize_t>(half));
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(write(in_pipe[1], file.data() + half, file.size() - half),
            static_cast<ssize_t>(file.size() - half));
  close(in_pipe[1]);
  std::string seen;
  read_until(terminal, seen, "never written", 10s);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
  close(terminal);
  if (!GetParam().error_on_terminal) {
    EXPECT_EQ(seen, "");
    EXPECT_EQ(testing::slurp(dir.path("stderr")), "");
    return;
  }
  if (GetParam().quiet) {
    EXPECT_EQ(seen, "");
    return;
  }
  // "\r1,024 events written" and so on, then spaces over the last.
  const std::size_t first = seen.find(" events written");
  ASSERT_NE(first, std::string::npos) << seen;
  ASSERT_EQ(seen.front(), '\r') << seen;
  const std::size_t last_line = seen.rfind('\r', seen.size() - 2);
  ASSERT_NE(last_line, std::string::npos);
  const std::string cleared = seen.substr(last_line);
  EXPECT_EQ(cleared, "\r" + std::string(cleared.size() - 2, ' ') + "\r") << seen;
  EXPECT_EQ(seen.find('\n'), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Options, VdirProgress,
    ::testing::Values(ProgressCase{"Shown", false}, ProgressCase{"Quiet", true},
                      ProgressCase{"ErrorNotATerminal", false, false}),
    [](const ::testing::TestParamInfo<ProgressCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace doket
