#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run_doket.h"

namespace doket::testing {

namespace {

std::string slurp(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::wstring widen(const std::string& text) { return std::filesystem::path(text).wstring(); }

// One argument quoted as the C runtime parses command lines.
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a test file");
  return handle;
}

// The binaries sit in the build directory, one above the tests.
std::string build_program(const char* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(self).parent_path().parent_path() / name).string();
}

}  // namespace

std::string doket_binary() { return build_program("doket.exe"); }

std::string doket_export_binary() { return build_program("doket-export.exe"); }

bool posix_tools_available() { return false; }

std::string missing_file_reason() {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text, length);
  LocalFree(text);
  // Without the line end and the full stop that the message has.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

std::string text_mode(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

RunResult run_program(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& stdout_path) {
  const TempDir io;
  const std::wstring in_path = widen(io.write("stdin", input));
  const std::wstring out_path = widen(stdout_path.empty() ? io.path("stdout") : stdout_path);
  const std::wstring err_path = widen(io.path("stderr"));

  std::wstring command;
  for (const std::string& argument : argv) command += (command.empty() ? L"" : L" ") + quoted(widen(argument));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(in_path, GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) throw std::runtime_error("cannot start " + argv.at(0));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);

  RunResult result;
  result.status = static_cast<int>(exit_code);
  if (stdout_path.empty()) result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const auto dir = std::filesystem::temp_directory_path() /
                   ("doket-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(counter++));
  std::filesystem::create_directories(dir);
  dir_ = dir.string();
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::path(const std::string& name) const {
  return (std::filesystem::path(dir_) / name).string();
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string file = path(name);
  std::ofstream(std::filesystem::path(file), std::ios::binary) << bytes;
  return file;
}

}  // namespace doket::testing
