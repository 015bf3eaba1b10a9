// The path is echoed before the file's first byte is read: on a FIFO whose
// writer has sent nothing yet, the terminal already shows it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "appointment_file_builder.h"
#include "support/local_today.h"
#include "support/run_doket.h"

namespace doket {
namespace {

using namespace std::chrono_literals;

// Reads from fd into `seen` until it holds `wanted`; false when the output
// ends or stays quiet for `quiet` first.
bool read_until(int fd, std::string& seen, std::string_view wanted,
                std::chrono::milliseconds quiet) {
  while (seen.find(wanted) == std::string::npos) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return false;
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

TEST(PathEcho, ShowsBeforeTheFirstReadOfAFifo) {
  const testing::TempDir dir;
  std::string path = dir.path("today.fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const auto today = testing::local_today();
  const std::string file = builder::AppointmentFileBuilder::file(
                               {{.date = builder::date_bytes(today.date),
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

  // doket's open waits for a writer: become one, without writing yet.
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

}  // namespace
}  // namespace doket
