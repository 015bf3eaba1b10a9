// An export's output on Windows: standard output (the calendar as its bytes,
// with its own CR LF); a device such as NUL or CON, written in place; or a
// temporary file beside its target that takes the target's place on
// commit. The target is the final one: a symbolic link or junction is
// followed, and the file it leads to is replaced.
#include <windows.h>

#include <aclapi.h>

#include <optional>
#include <string>

#include "console/output_error.h"
#include "platform/buffered_output.h"
#include "platform/export_output.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/windows/console_writer.h"
#include "platform/windows/file_identity.h"
#include "platform/windows/handle.h"
#include "platform/windows/long_path.h"
#include "platform/windows/standard_stream.h"
#include "platform/windows/system_message.h"
#include "platform/windows/temporary_file.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

// What a replaced file's attributes give its successor.
constexpr DWORD carried_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class StandardOutput final : public ExportOutput {
 public:
  void write(std::string_view bytes) override { output_.write_bytes(bytes); }
  void commit() override {
    output_.flush();
    check_standard_output_open();
  }

 private:
  StandardStream output_{STD_OUTPUT_HANDLE};
};

[[noreturn]] void fail() { throw OutputError(system_message(GetLastError())); }

// The disk file that standard output is open on, named: written through the
// standard output handle as the shell opened it, never opened anew, from
// where the handle stands (at the end after cmd's ">>"); the file then ends
// where the export ends. A handle opened to append only may not set the
// end, and needs not.
class StandardOutputByName final : public ExportOutput {
 public:
  void write(std::string_view bytes) override { output_.write_bytes(bytes); }
  void commit() override {
    output_.flush();
    check_standard_output_open();
    if (!SetEndOfFile(GetStdHandle(STD_OUTPUT_HANDLE)) && GetLastError() != ERROR_ACCESS_DENIED) {
      fail();
    }
  }

 private:
  StandardStream output_{STD_OUTPUT_HANDLE};
};

// A device (NUL, CON, a serial port): written in place, as a shell's
// redirection writes it. NUL takes everything, so the export still runs for
// its diagnostics and its status. CON, a console, is given the text as the
// characters it holds.
class DeviceOutput final : public BufferedOutput {
 public:
  explicit DeviceOutput(Handle handle) : handle_(std::move(handle)) {}
  void commit() override {
    drain();
    if (!handle_.close()) fail();
  }

 private:
  void send(std::string_view bytes) override {
    if (!console_) {
      write_all(handle_.get(), bytes);
    } else if (!console_writer_.write(bytes)) {
      fail();
    }
  }
  Handle handle_;
  bool console_ = is_console(handle_.get());
  ConsoleWriter console_writer_{handle_.get()};
};

// Gives the file open as `to` the access rights of the file at `from`: a
// calendar that only its owner could read stays so when it is replaced.
// Where they cannot be read or given, the new file keeps its folder's.
void copy_access_rights(const std::wstring& from, HANDLE to) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL rights = nullptr;
  if (GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &rights, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  // Rights the old file did not take from its folder are not taken now.
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  SetSecurityInfo(to, SE_FILE_OBJECT, what, nullptr, nullptr, rights, nullptr);
  LocalFree(descriptor);
}

class ReplacingFile final : public BufferedOutput {
 public:
  ReplacingFile(Handle handle, std::wstring temporary, std::wstring target, bool target_exists)
      : handle_(std::move(handle)),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        target_exists_(target_exists) {}
  ~ReplacingFile() override {
    handle_.close();
    if (!committed_) DeleteFileW(temporary_.c_str());
  }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void commit() override {
    drain();
    if (!FlushFileBuffers(handle_.get())) fail();
    if (target_exists_) copy_access_rights(target_, handle_.get());
    if (!handle_.close()) fail();
    // The replaced file's attributes (hidden, system, not indexed) carry
    // over, as its access rights did; a read-only target is refused by the
    // move, as it should be. (ReplaceFile would do as much, but leaves a
    // file of its own behind when the target is held open.)
    if (target_exists_) {
      const DWORD kept = GetFileAttributesW(target_.c_str());
      if (kept != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(temporary_.c_str(), kept & carried_attributes);
      }
    }
    const BOOL replaced = MoveFileExW(temporary_.c_str(), target_.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) fail();
    committed_ = true;
  }

 private:
  void send(std::string_view bytes) override { write_all(handle_.get(), bytes); }

  Handle handle_;
  std::wstring temporary_;
  std::wstring target_;
  bool target_exists_;
  bool committed_ = false;
};

// The path a handle leads to, every link on the way followed; nullopt when
// the system cannot say.
std::optional<std::wstring> final_path(HANDLE handle) {
  std::wstring path;
  DWORD length = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  while (length > path.size()) {
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, path.data(), length, FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
  }
  if (length == 0) return std::nullopt;
  path.resize(length);
  return path;
}

// A new file in target's folder, made so that nothing already there is
// opened. The right to give it access rights is asked for, and done without
// where the folder grants no such thing.
Handle create_temporary_beside(const std::wstring& target, std::wstring& temporary) {
  const std::wstring folder = target.substr(0, target.size() - last_component(target).size());
  Handle file = create_temporary(folder, GENERIC_WRITE | DELETE | WRITE_DAC, temporary);
  if (file.valid() || GetLastError() != ERROR_ACCESS_DENIED) return file;
  return create_temporary(folder, GENERIC_WRITE | DELETE, temporary);
}

// Whether a device path names the console's screen ("CON" becomes
// "\\.\CON").
bool names_the_console(std::wstring_view device) {
  const std::wstring_view name = device.substr(4);
  return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), L"CON", 3, TRUE) ==
             CSTR_EQUAL ||
         CompareStringOrdinal(name.data(), static_cast<int>(name.size()), L"CONOUT$", 7, TRUE) ==
             CSTR_EQUAL;
}

Opened<ExportOutput> open_device(const std::wstring& path) {
  // The console's screen is opened to read as well, which the console API
  // asks of a handle it writes characters through.
  const bool console = names_the_console(path);
  Handle device(CreateFileW(
      console ? L"CONOUT$" : path.c_str(), console ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!device.valid()) return Opened<ExportOutput>::failed(system_message(GetLastError()));
  return std::make_unique<DeviceOutput>(std::move(device));
}

}  // namespace

Opened<ExportOutput> open_export_output(const std::string& path, const FileIdentity& input) {
  if (path.empty()) return std::make_unique<StandardOutput>();
  const auto full = extended_path(to_utf16(path));
  if (!full) return Opened<ExportOutput>::failed(system_message(GetLastError()));
  std::wstring target = *full;
  // A device ("NUL" becomes "\\.\NUL", a named pipe is "\\.\pipe\...") is
  // opened once, for writing: a look first could take a pipe's one instance.
  if (target.starts_with(L"\\\\.\\")) return open_device(target);
  bool target_exists = false;
  {
    // Opened for nothing but a look at what it is: a file held open by
    // another program can still be looked at.
    Handle probe(CreateFileW(target.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (probe.valid()) {
      if (GetFileType(probe.get()) != FILE_TYPE_DISK) {
        probe.close();
        return open_device(target);
      }
      if (same_file(identity_of(probe.get()), input)) {
        return Opened<ExportOutput>::refused_as_input();
      }
      const HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
      if (!standard_output_was_closed() && GetFileType(standard) == FILE_TYPE_DISK &&
          same_file(identity_of(probe.get()), identity_of(standard))) {
        return std::make_unique<StandardOutputByName>();
      }
      BY_HANDLE_FILE_INFORMATION information{};
      if (GetFileInformationByHandle(probe.get(), &information) &&
          (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Opened<ExportOutput>::failed("Is a folder");
      }
      if (const auto resolved = final_path(probe.get())) target = *resolved;
      target_exists = true;
    }
  }
  std::wstring temporary;
  Handle file = create_temporary_beside(target, temporary);
  if (!file.valid()) return Opened<ExportOutput>::failed(system_message(GetLastError()));
  return std::make_unique<ReplacingFile>(std::move(file), temporary, target, target_exists);
}

}  // namespace doket
