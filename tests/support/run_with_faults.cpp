/*
 * Runs a program with a fault library preloaded and collects which fault rules acted. The rules
 * travel in an environment variable, along with the path of a report file in a temporary folder;
 * run_program does the run, and the report is read once it has returned. The doket and
 * doket-export variants only put their binary in front of the arguments. On Windows the binaries
 * and the library are empty strings, so callers have to ask faults_can_be_injected() first.
 */
#include "run_with_faults.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace doket::testing {

namespace {

std::vector<std::string> lines_of(const std::string& text, char separator) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, separator);) {
    // Empty pieces are dropped, so "a;;b;" gives "a" and "b".
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> with(std::string program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{std::move(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

#ifdef _WIN32
// Never called: every test asks faults_can_be_injected() first.
#define DOKET_FAULT_DOKET_BINARY ""
#define DOKET_FAULT_DOKET_EXPORT_BINARY ""
#define DOKET_FAULT_PRELOAD_FIRST ""
#define DOKET_FAULT_LIBRARY ""

bool faults_can_be_injected() { return false; }
#else
bool faults_can_be_injected() { return true; }
#endif

std::string why_faults_cannot_be_injected() {
  return "Windows cannot preload a library into a program, and its platform layer has no seam "
         "of its own to fail a system call or run a hook between two";
}

std::vector<std::string> rules_of(const std::string& faults) { return lines_of(faults, ';'); }

std::string fault_doket_binary() { return DOKET_FAULT_DOKET_BINARY; }

std::string fault_doket_export_binary() { return DOKET_FAULT_DOKET_EXPORT_BINARY; }

// The options are taken by value because two variables are added to them for this run.
FaultRun run_with_faults(const std::string& faults, const std::vector<std::string>& argv,
                         RunOptions options) {
  const TempDir dir;
  const std::string report = dir.path("report");
  // The two parts are joined with nothing between them, so the first has to bring its own
  // separator.
  options.environment.push_back(std::string("LD_PRELOAD=") + DOKET_FAULT_PRELOAD_FIRST +
                                DOKET_FAULT_LIBRARY);
  options.environment.push_back("DOKET_FAULT=" + faults + ";report=" + report);
  FaultRun run{run_program(argv, options), {}};
  // A report that was never written reads as empty, which leaves fired empty.
  std::ifstream in(report, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  run.fired = lines_of(text.str(), '\n');
  return run;
}

FaultRun run_doket_with_faults(const std::string& faults, const std::vector<std::string>& args) {
  return run_with_faults(faults, with(fault_doket_binary(), args));
}

FaultRun run_doket_export_with_faults(const std::string& faults,
                                      const std::vector<std::string>& args, RunOptions options) {
  return run_with_faults(faults, with(fault_doket_export_binary(), args), std::move(options));
}

}  // namespace doket::testing
