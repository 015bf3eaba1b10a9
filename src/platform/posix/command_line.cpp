/*
 * Passes argv's bytes on unchanged and takes no argument as asking for help.
 */
#include "platform/process.h"

namespace doket {

std::vector<std::string> command_line(int argc, char* argv[]) { return {argv, argv + argc}; }

bool asks_for_help(const std::string& /*argument*/) { return false; }

}  // namespace doket
