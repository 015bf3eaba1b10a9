// The pseudo console came with Windows 10 1809.
#define _WIN32_WINNT 0x0A00
// Both version macros have to be defined before windows.h is included, because the header reads
// them to decide which declarations it exposes.
#define NTDDI_VERSION 0x0A000006
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "run_doket.h"
#include "windows_console.h"

namespace doket::testing {

namespace {

// Binary mode keeps carriage returns, so a test sees the very bytes a program wrote. A file that
// cannot be opened gives an empty string, not an error.
std::string slurp(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tests' paths are UTF-8, as doket's are inside.
std::wstring widen(const std::string& text) {
  // The conversion call treats a length of zero as an error, so empty text is answered before it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call only measures. As the length is passed explicitly, no terminator is counted:
  // the two bytes of "é" give a size of 1.
  std::wstring out(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), static_cast<int>(out.size()));
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size,
                                                               nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  return out;
}

// One argument quoted as the C runtime parses command lines.
std::wstring quoted(const std::wstring& argument) {
  // Backslashes are special only before a quote, so a run of them is counted and written once the
  // next character is known. The quotes are put round every argument, which keeps an empty one, or
  // one with spaces, a single argument.
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the run is doubled and one more escapes the quote: one backslash and a quote
    // become three backslashes and a quote. Before any other character the run is kept as it is.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// Opens a file with a handle that a child process can inherit, which it must be to serve as a
// standard stream. The caller owns the handle and closes it.
HANDLE inheritable(const std::wstring& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a test file");
  return handle;
}

// The folder the running test program is in.
std::filesystem::path tests_folder() {
  std::wstring self(256, L'\0');
  // A buffer too small is filled to its end: it is doubled until the name fits.
  while (GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())) >= self.size()) {
    self.resize(self.size() * 2);
  }
  // Cuts the unused zeros after the name, which would otherwise stay part of the path.
  self.resize(std::wcslen(self.c_str()));
  return std::filesystem::path(self).parent_path();
}

// The binaries sit in the build directory, two above the programs' tests
// (tests/programs).
std::string build_program(const char* name) {
  return narrow((tests_folder().parent_path().parent_path() / name).wstring());
}

std::wstring command_line_of(const std::vector<std::string>& argv) {
  std::wstring command;
  for (const std::string& argument : argv) {
    // The space goes before each argument but the first. The test on command works even after an
    // empty first argument, since quoted() returns at least its two quotes.
    command += (command.empty() ? L"" : L" ") + quoted(widen(argument));
  }
  return command;
}

// Starts command with the given standard handles, and extended when an
// attribute list comes with it; waits for it and returns its exit status.
int run_to_end(std::wstring command, HANDLE input, HANDLE output, HANDLE error,
               LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr) {
  STARTUPINFOEXW startup{};
  // The size tells Windows which of the two structures it is given, so it has to agree with the
  // EXTENDED_STARTUPINFO_PRESENT flag passed below.
  startup.StartupInfo.cb = attributes != nullptr ? sizeof startup : sizeof startup.StartupInfo;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the copy taken by value and its mutable
  // data(). With no application name, the program is the first quoted argument. The TRUE lets the
  // child inherit the standard handles.
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                      attributes != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0,
                                      nullptr, nullptr, &startup.StartupInfo, &process);
  if (!started) throw std::runtime_error("cannot start " + narrow(command));
  // There is no time limit here: a program that hangs also hangs the test that started it.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  // Exit codes of 0x80000000 and above turn negative: 0xC0000005, an access violation, is returned
  // as -1073741819.
  return static_cast<int>(exit_code);
}

}  // namespace

std::string doket_binary() { return build_program("doket.exe"); }

std::string doket_export_binary() { return build_program("doket-export.exe"); }

std::string console_probe_binary() {
  return narrow((tests_folder() / "console_probe.exe").wstring());
}

bool posix_tools_available() { return false; }

std::string missing_file_reason() {
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer, so the
  // address of text is passed under a cast. The text is copied into message before LocalFree
  // releases it.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text, length);
  LocalFree(text);
  // Without the line end and the full stop that the message has.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

// Gives the bytes that the C runtime's text mode writes for text: "a\nb" becomes "a\r\nb". A
// carriage return already there is kept, so "\r\n" becomes "\r\r\n".
std::string text_mode(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Standard input comes from a file holding options.input, and the output goes to files read back
// after the program ends. No pipe is involved, so a program with much output never waits for the
// test to read it.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  if (!options.ignored_signals.empty()) {
    throw std::invalid_argument("Windows has no signals for a program to start ignoring");
  }
  // The program inherits the test's environment: each variable asked for
  // is set in it while the program starts, then put back.
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  for (const std::string& variable : options.environment) {
    const std::size_t equals = variable.find('=');
    const std::wstring name = widen(variable.substr(0, equals));
    const DWORD length = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    std::optional<std::wstring> value;
    // The measured length counts the terminator, while the second call's result does not: "abc"
    // gives 4, then 3. A variable that is set but empty gives 1, then 0, and so stays distinct
    // from one that is not set, which gives 0 at once.
    if (length > 0) {
      value.emplace(length, L'\0');
      value->resize(GetEnvironmentVariableW(name.c_str(), value->data(), length));
    }
    saved.emplace_back(name, value);
    // This changes the environment of the whole test process, so other threads see the value too
    // until it is put back.
    SetEnvironmentVariableW(name.c_str(), widen(variable.substr(equals + 1)).c_str());
  }
  const TempDir io;
  const std::string& stdout_path = options.stdout_path;
  const std::wstring in_path = widen(io.write("stdin", options.input));
  const std::wstring out_path = widen(stdout_path.empty() ? io.path("stdout") : stdout_path);
  const std::wstring err_path = widen(io.path("stderr"));
  const HANDLE in = inheritable(in_path, GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  // For one log both streams share one handle, and so one file position: what the program writes
  // to either lands in the order written, and neither overwrites the other.
  const HANDLE err = options.one_log ? out : inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  RunResult result;
  result.status = run_to_end(command_line_of(argv), in, out, err);
  for (const auto& [name, value] : saved) {
    // A null value removes the variable, which is right for one that was not set before.
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }
  // The handles are closed before io goes out of scope, because a file still open here could not
  // be deleted with its folder.
  CloseHandle(in);
  CloseHandle(out);
  // With one log, err is the same handle as out and is already closed. Its text is then in
  // result.out, or in the caller's file, and result.err stays empty.
  if (!options.one_log) {
    CloseHandle(err);
    result.err = slurp(err_path);
  }
  // When the caller named the output file, result.out stays empty and the caller reads the file.
  if (stdout_path.empty()) result.out = slurp(out_path);
  return result;
}

namespace {

// A pseudo console of its own, as a console window is to the programs
// started in it: what it shows is read as it comes (so that no program
// waits on it), and keys typed go to its input.
class PseudoConsole {
 public:
  // The console reads keys from in_read_ and writes its screen to out_write_; this class keeps the
  // opposite ends, in_write_ and out_read_.
  PseudoConsole() {
    if (!CreatePipe(&in_read_, &in_write_, nullptr, 0) ||
        !CreatePipe(&out_read_, &out_write_, nullptr, 0)) {
      throw std::runtime_error("cannot make the pseudo console's pipes");
    }
    if (CreatePseudoConsole(COORD{120, 40}, in_read_, out_write_, 0, &console_) != S_OK) {
      throw std::runtime_error("cannot make a pseudo console");
    }
    // The thread discards what it reads and ends when ReadFile fails, which happens once every
    // write end of the output pipe is closed.
    drain_ = std::thread([this] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(out_read_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      }
    });
    SIZE_T size = 0;
    // This first call is expected to fail: it only reports how many bytes a list of one attribute
    // needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    attributes_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    InitializeProcThreadAttributeList(attributes_, 1, 0, &size);
    // For this attribute the console handle itself is passed as the value, not its address.
    UpdateProcThreadAttribute(attributes_, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_,
                              sizeof console_, nullptr, nullptr);
  }
  // The order matters. Closing the console can produce last output, so the thread must still be
  // reading then. Closing out_write_ afterwards lets its ReadFile fail; joining before that would
  // wait forever. Only then can out_read_ be closed.
  ~PseudoConsole() {
    DeleteProcThreadAttributeList(attributes_);
    ClosePseudoConsole(console_);
    CloseHandle(out_write_);
    CloseHandle(in_read_);
    CloseHandle(in_write_);
    drain_.join();
    CloseHandle(out_read_);
  }
  PseudoConsole(const PseudoConsole&) = delete;
  PseudoConsole& operator=(const PseudoConsole&) = delete;

  [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST attributes() const { return attributes_; }

  // Keys go in as bytes and wait until something on the console reads them, so they can be typed
  // before the program is ready.
  void type(std::string_view keys) const {
    DWORD wrote = 0;
    WriteFile(in_write_, keys.data(), static_cast<DWORD>(keys.size()), &wrote, nullptr);
  }

 private:
  HANDLE in_read_ = nullptr;
  HANDLE in_write_ = nullptr;
  HANDLE out_read_ = nullptr;
  HANDLE out_write_ = nullptr;
  HPCON console_ = nullptr;
  std::thread drain_;
  // The memory that attributes_ points into; it must not be resized once the list is initialized.
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
};

}  // namespace

RunResult run_in_code_page(unsigned code_page, const std::vector<std::string>& argv) {
  // cmd sets the console's code page, as a user sets it, and the program
  // inherits it, with its standard output and error redirected to files as
  // `>` and `2>` redirect them.
  const PseudoConsole console;
  const TempDir io;
  const std::wstring out_path = widen(io.path("stdout"));
  const std::wstring err_path = widen(io.path("stderr"));
  const HANDLE in = inheritable(widen(io.write("stdin", "")), GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  // With /s, cmd strips only the first and the last quote, so the quotes round each argument
  // survive: cmd.exe /s /c "chcp 1252 >nul & "a" "b"". The >nul keeps chcp's message out of the
  // captured output, and the exit status is that of the last command, argv.
  const std::wstring command = L"cmd.exe /s /c \"chcp " + std::to_wstring(code_page) + L" >nul & " +
                               command_line_of(argv) + L"\"";
  RunResult result;
  result.status = run_to_end(command, in, out, err, console.attributes());
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

namespace {

// cmd's line of commands run one after the other.
std::wstring command_list(const std::vector<std::vector<std::string>>& commands) {
  std::wstring line;
  for (const std::vector<std::string>& argv : commands) {
    // Two commands become "a" "b" & "c" inside the outer quotes. With `&`, a command runs whatever
    // the status of the one before it.
    line += (line.empty() ? L"" : L" & ") + command_line_of(argv);
  }
  return L"cmd.exe /s /c \"" + line + L"\"";
}

}  // namespace

int run_on_console(const std::vector<std::vector<std::string>>& commands, std::string_view typed) {
  ConsoleRun run(commands);
  run.type(typed);
  // The INFINITE value survives the trip through milliseconds and back to a DWORD, so the wait
  // cannot time out and the result holds a status.
  return *run.status_within(std::chrono::milliseconds(INFINITE));
}

// Members are destroyed in reverse order, the folder before the console. The destructor of
// ConsoleRun closes none first, so that its file can be deleted.
struct ConsoleRun::State {
  PseudoConsole console;
  TempDir io;
  HANDLE none = nullptr;
  PROCESS_INFORMATION process{};
};

ConsoleRun::ConsoleRun(const std::vector<std::vector<std::string>>& commands)
    : state_(std::make_unique<State>()) {
  // One empty file, open only for reading, serves as all three streams: reads end at once and
  // writes fail. A program must open the console itself to reach it.
  state_->none = inheritable(widen(state_->io.write("nothing", "")), GENERIC_READ, OPEN_EXISTING);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = state_->none;
  startup.StartupInfo.hStdOutput = state_->none;
  startup.StartupInfo.hStdError = state_->none;
  startup.lpAttributeList = state_->console.attributes();
  std::wstring command = command_list(commands);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                      nullptr, nullptr, &startup.StartupInfo, &state_->process)) {
    throw std::runtime_error("cannot start " + narrow(command));
  }
}

ConsoleRun::~ConsoleRun() {
  // A wait of zero only asks whether cmd still runs.
  if (WaitForSingleObject(state_->process.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(state_->process.hProcess, 1);
    // TerminateProcess returns before the process has ended, hence the second wait. It ends cmd
    // alone; programs cmd started lose their console when state_ is destroyed.
    WaitForSingleObject(state_->process.hProcess, INFINITE);
  }
  CloseHandle(state_->process.hProcess);
  CloseHandle(state_->process.hThread);
  CloseHandle(state_->none);
}

void ConsoleRun::type(std::string_view keys) { state_->console.type(keys); }

// Can be called again after nullopt, since the process handle stays open until the destructor.
std::optional<int> ConsoleRun::status_within(std::chrono::milliseconds wait) {
  if (WaitForSingleObject(state_->process.hProcess, static_cast<DWORD>(wait.count())) ==
      WAIT_TIMEOUT) {
    return std::nullopt;
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(state_->process.hProcess, &exit_code);
  return static_cast<int>(exit_code);
}

RunResult run_into_closed_pipe(const std::vector<std::string>& argv, ClosedStream stream,
                               GoneReader gone) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (gone == GoneReader::closed) {
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("no pipe");
  } else {
    static std::atomic<unsigned> count{0};
    // The process id and the counter keep the names apart between test programs running together
    // and between calls in one program.
    const std::wstring name = L"\\\\.\\pipe\\doket-test-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(count++);
    read_end = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                4096, 4096, 0, nullptr);
    if (read_end == INVALID_HANDLE_VALUE) throw std::runtime_error("no named pipe");
    // Only this client end is inheritable; the server end above was made without that attribute.
    write_end = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    if (write_end == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the named pipe");
    // Cuts the client off while its handle stays open, so the program meets a disconnected pipe
    // rather than one whose reader closed.
    DisconnectNamedPipe(read_end);
  }
  // The reader has gone before the program writes its first byte.
  CloseHandle(read_end);
  const TempDir io;
  const HANDLE in = inheritable(widen(io.write("stdin", "")), GENERIC_READ, OPEN_EXISTING);
  const std::wstring file_path = widen(io.path("other stream"));
  const HANDLE file = inheritable(file_path, GENERIC_WRITE, CREATE_ALWAYS);
  // Chooses which stream gets the broken pipe; the other one's text is read into its field of the
  // result, and the pipe's field stays empty.
  const bool output = stream == ClosedStream::output;
  RunResult result;
  result.status =
      run_to_end(command_line_of(argv), in, output ? write_end : file, output ? file : write_end);
  CloseHandle(in);
  CloseHandle(write_end);
  CloseHandle(file);
  (output ? result.err : result.out) = slurp(file_path);
  return result;
}

// Only the error text and the status are returned; result.out stays empty.
RunResult run_into_unwritable_output(const std::vector<std::string>& argv) {
  const TempDir io;
  const HANDLE in = inheritable(widen(io.write("stdin", "")), GENERIC_READ, OPEN_EXISTING);
  // A handle that can only read: every write to it fails.
  const HANDLE out = inheritable(widen(io.write("stdout", "")), GENERIC_READ, OPEN_EXISTING);
  const std::wstring err_path = widen(io.path("stderr"));
  const HANDLE err = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  RunResult result;
  result.status = run_to_end(command_line_of(argv), in, out, err);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  result.err = slurp(err_path);
  return result;
}

std::string long_path(const std::string& path) {
  std::string backslashed = path;
  // Windows does not normalize a path in the "\\?\" form, so forward slashes have to be turned
  // first: C:/t/a becomes \\?\C:\t\a.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // A path that already starts with two backslashes, whether a network path or one already in this
  // form, gets no prefix, so applying this twice does no harm.
  return backslashed.starts_with("\\\\") ? backslashed : "\\\\?\\" + backslashed;
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  // Process ids come round again: a folder that is already there (left by
  // an earlier run whose files were still open) is never taken over.
  const auto base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0;; ++attempt) {
    const auto dir = base / ("doket-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(GetTickCount64()));
    // Creating the folder is also the test for its existence, so two processes cannot both take
    // the same name.
    if (CreateDirectoryW(dir.wstring().c_str(), nullptr)) {
      dir_ = narrow(dir.wstring());
      return;
    }
    // Only a name already taken is tried again, with a new counter value; any other error, such as
    // a missing parent folder, throws at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000) {
      throw std::runtime_error("cannot make a folder for a test");
    }
  }
}

TempDir::~TempDir() {
  // Errors are dropped so that the destructor does not throw; a file still open can leave the
  // folder behind.
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(widen(long_path(dir_))), ignored);
}

std::string TempDir::path(const std::string& name) const {
  return narrow((std::filesystem::path(widen(dir_)) / widen(name)).wstring());
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string file = path(name);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(std::filesystem::path(widen(file)), std::ios::binary) << bytes;
  return file;
}

}  // namespace doket::testing
