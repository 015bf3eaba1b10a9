/*
 * Puts the path of the binary under test before the caller's arguments and passes the list to
 * run_program. The overload taking strings wraps them in RunOptions, so each call here ends in the
 * overload that takes RunOptions.
 */
#include "run_doket.h"

namespace doket::testing {

RunResult run_program(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& stdout_path) {
  return run_program(argv, RunOptions{.input = input, .stdout_path = stdout_path});
}

RunResult run_doket(const std::vector<std::string>& args, const std::string& input,
                    const std::string& stdout_path) {
  std::vector<std::string> argv{doket_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, input, stdout_path);
}

RunResult run_doket_export(const std::vector<std::string>& args) {
  std::vector<std::string> argv{doket_export_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}

}  // namespace doket::testing
