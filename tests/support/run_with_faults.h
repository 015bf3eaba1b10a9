// Runs doket and doket-export under the fault-injection harness
// (tests/fault_injection/fault_injection.c, POSIX only): a system call made
// to fail, or a hook run between two calls, as the rules of DOKET_FAULT
// say. The programs run are the dynamically linked ones the harness can
// reach (the build's own, or copies of them when it links statically).
// Windows has no preloading: there the tests that need the harness skip.
#pragma once

#include <string>
#include <vector>

#include "run_doket.h"

namespace doket::testing {

struct FaultRun : RunResult {
  // The rules that acted, each once, in the order they first acted.
  std::vector<std::string> fired;
};

// Whether the harness can reach the programs here; when not, why not.
bool faults_can_be_injected();
std::string why_faults_cannot_be_injected();

// The rules of `faults`, a DOKET_FAULT text without report=, in order.
std::vector<std::string> rules_of(const std::string& faults);

// The doket and doket-export that the harness can be preloaded into.
std::string fault_doket_binary();
std::string fault_doket_export_binary();

// Runs argv under `faults`, as run_program does with options.
FaultRun run_with_faults(const std::string& faults, const std::vector<std::string>& argv,
                         RunOptions options = {});

// Runs fault_doket_binary() or fault_doket_export_binary() with args
// under `faults`.
FaultRun run_doket_with_faults(const std::string& faults, const std::vector<std::string>& args);
FaultRun run_doket_export_with_faults(
    const std::string& faults, const std::vector<std::string>& args, RunOptions options = {});

}  // namespace doket::testing
