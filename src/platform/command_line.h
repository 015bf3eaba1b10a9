// The command line's arguments, as the user typed them.
#pragma once

#include <string>
#include <vector>

namespace doket {

// The program's arguments, argument 0 first. On Windows they come from the
// wide command line as UTF-8, so that any path can be echoed and opened;
// elsewhere they are argv's bytes.
std::vector<std::string> command_line(int argc, char* argv[]);

}  // namespace doket
