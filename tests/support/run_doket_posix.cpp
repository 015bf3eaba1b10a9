/*
 * Runs a program as a child process on POSIX and collects its output and how it ended. run_program
 * gives the child files in a TempDir as its standard streams, builds its arguments, environment
 * and signal settings, starts it, waits, and reads the files back. The files serve in place of
 * pipes, so the child can write any amount while the parent only waits. The TempDir removes them
 * on return, so they are read before that.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "run_doket.h"

namespace doket::testing {

namespace {

// A file that is missing or empty gives an empty string, not an error. Binary mode keeps the bytes
// as the program wrote them.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string doket_binary() { return DOKET_BINARY; }

std::string doket_export_binary() { return DOKET_EXPORT_BINARY; }

bool posix_tools_available() { return true; }

std::string missing_file_reason() { return std::strerror(ENOENT); }

std::string text_mode(std::string_view text) { return std::string(text); }

std::string file_in_folder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

RunResult run_program(const std::vector<std::string>& argv_strings, const RunOptions& options) {
  const TempDir io;
  const std::string in_path = io.write("stdin", options.input);
  const std::string out_path =
      options.stdout_path.empty() ? io.path("stdout") : options.stdout_path;
  const std::string err_path = io.path("stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (options.one_log) {
    // File actions run in the order they were added, so descriptor 1 is already open on its file
    // here. The duplicate shares its file offset, so the two streams follow each other in the
    // file; opening the file twice would let them overwrite one another.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  // The spawn call takes pointers to non-const char, ended by a null pointer, so the strings are
  // copied first. The copies must not change or go away until the program has started.
  std::vector<std::string> arg_copies = argv_strings;
  std::vector<char*> argv;
  argv.reserve(arg_copies.size() + 1);
  for (std::string& arg : arg_copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The test's environment, each of options.environment in place of its
  // name's value.
  std::vector<std::string> environment_copies;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    // The name keeps its "=", so setting PATH=/x replaces PATH but leaves a variable such as
    // PATH_EXTRA alone.
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& set : options.environment) replaced |= set.starts_with(name);
    if (!replaced) environment_copies.emplace_back(entry);
  }
  environment_copies.insert(environment_copies.end(), options.environment.begin(),
                            options.environment.end());
  std::vector<char*> environment;
  environment.reserve(environment_copies.size() + 1);
  for (std::string& variable : environment_copies) environment.push_back(variable.data());
  environment.push_back(nullptr);

  // The program starts with SIGPIPE at its default, as from a user's shell,
  // whatever the test runner set; an ignored signal is inherited as
  // ignored, so the test runner ignores those asked for while it starts
  // the program.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  std::vector<std::pair<int, struct sigaction>> restored;
  for (const int signal_number : options.ignored_signals) {
    // A signal in the default set would be reset in the child even though it is ignored here, so
    // asking for SIGPIPE to be ignored has to take it out of the set.
    sigdelset(&default_signals, signal_number);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved {};
    // This changes the whole test process for a moment; the old action is saved so that it can be
    // put back after the start.
    sigaction(signal_number, &ignore, &saved);
    restored.emplace_back(signal_number, saved);
  }
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
  // Put back before the result of the start is looked at, so a failed start, which throws below,
  // does not leave the test runner ignoring these signals.
  for (const auto& [signal_number, saved] : restored) sigaction(signal_number, &saved, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv_strings.at(0));
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);

  RunResult result;
  // A normal exit gives its code and leaves signal at 0; a program ended by SIGTERM gives status
  // -1 and that signal's number.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  // Output sent to a place the caller named is not read back, so out stays empty; a device such as
  // /dev/full has nothing to return.
  if (options.stdout_path.empty()) result.out = slurp(out_path);
  if (!options.one_log) result.err = slurp(err_path);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "doket-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the X characters, so it needs a writable buffer, and
  // pattern holds the real path only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a directory");
  dir_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports a failed removal there instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::path(const std::string& name) const { return dir_ + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string file = path(name);
  // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
  // before the caller gets the path.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

}  // namespace doket::testing
