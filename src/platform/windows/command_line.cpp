#include "platform/process.h"

// windows.h must come first: shellapi.h builds on it.
#include <windows.h>

#include <shellapi.h>

#include "platform/windows/utf16.h"

namespace doket {

std::vector<std::string> command_line(int /*argc*/, char* /*argv*/[]) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(to_utf8(arguments[i]));
  LocalFree(arguments);
  return out;
}

bool asks_for_help(const std::string& argument) { return argument == "/?"; }

}  // namespace doket
