// Windows only: runs a program as a console user's shell runs it, for the
// tests of what its reader sees.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "run_doket.h"

namespace doket::testing {

// Runs argv on a console whose output code page is code_page (set by cmd's
// chcp, as a user sets it), with standard output and standard error
// redirected to files.
RunResult run_in_code_page(unsigned code_page, const std::vector<std::string>& argv);

// Runs the commands, one after the other as cmd's `&` runs them, on a
// console of their own, `typed` typed on it first; returns the last
// command's exit status. A command's streams are the test's own
// redirected handles: `console_probe run` gives a program the console's.
int run_on_console(const std::vector<std::vector<std::string>>& commands,
                   std::string_view typed = "");

// The commands of run_on_console, started on a console of their own and
// typed at while they run.
class ConsoleRun {
 public:
  explicit ConsoleRun(const std::vector<std::vector<std::string>>& commands);
  ~ConsoleRun();  // ends them if they still run
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  void type(std::string_view keys);
  // The last command's exit status once they have ended within `wait`;
  // nullopt while they still run.
  std::optional<int> status_within(std::chrono::milliseconds wait);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The console probe built beside the tests (see console_probe.cpp).
std::string console_probe_binary();

enum class ClosedStream { output, error };

// How a pipe's reader has gone: closed its end of an anonymous pipe, or,
// as the server of a named pipe, disconnected its client.
enum class GoneReader { closed, disconnected };

inline void PrintTo(GoneReader gone, std::ostream* os) {
  *os << (gone == GoneReader::closed ? "closed" : "disconnected");
}

// Runs argv with standard output, or standard error, a pipe whose reader
// has gone; the other stream goes to a file.
RunResult run_into_closed_pipe(const std::vector<std::string>& argv,
                               ClosedStream stream = ClosedStream::output,
                               GoneReader gone = GoneReader::closed);

// Runs argv with standard output a handle that cannot be written.
RunResult run_into_unwritable_output(const std::vector<std::string>& argv);

// path in the "\\?\" form that lifts MAX_PATH from the tests' own file calls.
std::string long_path(const std::string& path);

}  // namespace doket::testing
