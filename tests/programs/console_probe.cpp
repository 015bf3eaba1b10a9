// Windows only: a look at the console a test's programs share, from inside
// it. The tests run it before and after a program on one console.
//
//   console_probe paint HEX      every cell of the screen in attribute HEX,
//                                 which the next text written takes too
//   console_probe attributes FILE  the attributes the window's cells have, in
//                                 hex, one a line, sorted, into FILE
//   console_probe text FILE      the window's text into FILE in UTF-8, each
//                                 row without its trailing spaces
//   console_probe run PROGRAM [ARGUMENT...]
//                                 PROGRAM with the console as its standard
//                                 input, output and error, opened to read and
//                                 write as a console window gives them; its
//                                 exit status
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

int write_text(HANDLE screen, const SMALL_RECT& window, const char* path) {
  const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
  std::wstring rows;
  std::wstring row(width, L' ');
  for (SHORT y = window.Top; y <= window.Bottom; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(screen, row.data(), width, COORD{window.Left, y}, &read)) {
      return 1;
    }
    rows += row.substr(0, row.find_last_not_of(L' ', read == 0 ? 0 : read - 1) + 1) + L'\n';
  }
  while (rows.ends_with(L"\n\n")) rows.pop_back();
  const int size = static_cast<int>(rows.size());
  std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, rows.data(), size,
                                                                nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, rows.data(), size, utf8.data(), static_cast<int>(utf8.size()),
                      nullptr, nullptr);
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}

// The console's own handles, inheritable, as a console window's programs
// have them (cmd's `>CON` opens the screen for writing only, on which the
// screen cannot be read or cleared).
HANDLE console_handle(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

int run(int argc, wchar_t** argv) {
  std::wstring command;
  for (int i = 2; i < argc; ++i) {
    std::wstring quoted = L"\"";
    for (const wchar_t* c = argv[i]; *c != 0; ++c) {
      if (*c == L'"') quoted += L'\\';
      quoted += *c;
    }
    command += (i > 2 ? L" " : L"") + quoted + L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = console_handle(L"CONIN$");
  startup.hStdOutput = console_handle(L"CONOUT$");
  startup.hStdError = startup.hStdOutput;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "run") {
    int wide_count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
    return run(wide_count, wide);
  }
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (argc != 3 || screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
    std::fputs("console_probe: no console, or usage: paint HEX | attributes FILE\n", stderr);
    return 2;
  }
  const std::string what = argv[1];
  if (what == "paint") {
    const auto attribute = static_cast<WORD>(std::strtoul(argv[2], nullptr, 16));
    const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputAttribute(screen, attribute, cells, COORD{0, 0}, &done);
    SetConsoleTextAttribute(screen, attribute);
    return done == cells ? 0 : 1;
  }
  if (what == "text") return write_text(screen, info.srWindow, argv[2]);
  if (what != "attributes") return 2;
  const SMALL_RECT window = info.srWindow;
  const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
  std::vector<WORD> row(width);
  std::set<WORD> seen;
  for (SHORT y = window.Top; y <= window.Bottom; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputAttribute(screen, row.data(), width, COORD{window.Left, y}, &read)) {
      return 1;
    }
    seen.insert(row.begin(), row.begin() + read);
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  for (const WORD attribute : seen) std::fprintf(out, "%02x\n", attribute);
  return std::fclose(out) == 0 ? 0 : 1;
}
