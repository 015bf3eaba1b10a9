// Runs the doket binary the way a user's shell would, for end-to-end tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doket::testing {

struct RunResult {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
  int status = -1;  // exit status; -1 when killed by a signal
  int signal = 0;   // the signal that ended it, or 0 (POSIX)
};

// How a program is started, beyond its arguments.
struct RunOptions {
  std::string input;        // what standard input reads
  std::string stdout_path;  // where standard output goes, when not to a file read back
  // NAME=VALUE, set for the program on top of the test's own environment.
  std::vector<std::string> environment;
  // Signals the program starts with ignored, as the caller's `trap "" HUP`
  // or nohup leave them (POSIX only); every other signal starts at its
  // default.
  std::vector<int> ignored_signals;
  // Standard error into standard output's file, as `> log 2>&1` puts it:
  // out holds both, err stays empty.
  bool one_log = false;
};

// Runs argv[0] with argv. Standard input reads options.input; standard
// output goes to a file unless options.stdout_path names another place
// (such as /dev/full).
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options);

// The same, with only an input and a place for standard output.
RunResult run_program(const std::vector<std::string>& argv, const std::string& input = "",
                      const std::string& stdout_path = "");

// The doket binary under test.
std::string doket_binary();

// The doket-export binary under test.
std::string doket_export_binary();

// Whether bash, env, /dev/full and POSIX signals are there for a test.
bool posix_tools_available();

// What the system says of a file that is not there: strerror(ENOENT), or
// on Windows its message for ERROR_FILE_NOT_FOUND.
std::string missing_file_reason();

// What doket's output holds for `text`: standard output and standard error
// are in text mode, so on Windows each line feed is written as CR LF.
std::string text_mode(std::string_view text);

// A file in a folder as the programs' messages name it: joined with "/", or
// with "\" on Windows.
std::string file_in_folder(const std::string& folder, const std::string& name);

// Runs doket with args, as run_program does.
RunResult run_doket(const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& stdout_path = "");

// Runs doket-export with args, as run_program does.
RunResult run_doket_export(const std::vector<std::string>& args);

// A fresh directory for a test's files, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] std::string path(const std::string& name) const;
  // Writes bytes to name inside the directory and returns its path.
  [[nodiscard]] std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string dir_;
};

}  // namespace doket::testing
