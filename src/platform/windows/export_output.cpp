// An export's output on Windows: standard output (the calendar as its bytes,
// with its own CR LF); a device such as NUL or CON, written in place; or a
// temporary file beside its target that takes the target's place on
// commit. The target is the final one: a symbolic link or junction is
// followed, and the file it leads to is replaced.
#include <windows.h>

#include <aclapi.h>

#include <cwchar>
#include <random>
#include <string>

#include "console/output_error.h"
#include "platform/buffered_output.h"
#include "platform/file.h"
#include "platform/export_output.h"
#include "platform/windows/handle.h"
#include "platform/windows/long_path.h"
#include "platform/windows/standard_stream.h"
#include "platform/windows/system_message.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

// What a replaced file's attributes give its successor.
constexpr DWORD carried_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The longest name a component of a path may have (NTFS, FAT's long names).
constexpr std::size_t max_component = 255;

class StandardOutput final : public ExportOutput {
 public:
  void write(std::string_view bytes) override { output_.write_bytes(bytes); }
  void commit() override { output_.flush(); }

 private:
  StandardStream output_{STD_OUTPUT_HANDLE};
};

[[noreturn]] void fail() { throw OutputError(system_message(GetLastError())); }

// A device (NUL, CON, a serial port): written in place, as a shell's
// redirection writes it. NUL takes everything, so the export still runs for
// its diagnostics and its status.
class DeviceOutput final : public BufferedOutput {
 public:
  explicit DeviceOutput(HANDLE handle) : handle_(handle) {}
  void commit() override {
    drain();
    if (!handle_.close()) fail();
  }

 private:
  void send(std::string_view bytes) override { write_all(handle_.get(), bytes); }
  Handle handle_;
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
  ReplacingFile(HANDLE handle, std::wstring temporary, std::wstring target, bool target_exists)
      : handle_(handle),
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

// A new file beside target, named after it with a random suffix, made with
// CREATE_NEW so that nothing already there is opened; another name is tried
// when one is taken.
HANDLE create_temporary(const std::wstring& target, std::wstring& temporary) {
  const std::wstring name = last_component(target);
  const std::wstring folder = target.substr(0, target.size() - name.size());
  std::random_device random;
  constexpr int attempts = 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    wchar_t suffix[16];
    swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%08x.tmp", random());
    const std::wstring kept = name.substr(0, max_component - std::wcslen(suffix));
    temporary = folder + kept + suffix;
    // The right to give it access rights is asked for, and done without
    // where the folder grants no such thing.
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
      handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

OpenedOutput open_device(const std::wstring& path) {
  const HANDLE device = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) return {.error = system_message(GetLastError())};
  return {.output = std::make_unique<DeviceOutput>(device)};
}

// Whether the file open as `handle` is `input`: the same volume and file
// index.
bool is_input(HANDLE handle, const FileIdentity& input) {
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  const FileIdentity identity{.volume = information.dwVolumeSerialNumber,
                              .index =
                                  (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                  information.nFileIndexLow,
                              .known = known};
  return same_file(identity, input);
}

}  // namespace

OpenedOutput open_export_output(const std::string& path, const FileIdentity& input) {
  if (path.empty()) return {.output = std::make_unique<StandardOutput>()};
  const auto full = extended_path(to_utf16(path));
  if (!full) return {.error = system_message(GetLastError())};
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
      if (is_input(probe.get(), input)) return {.is_input = true};
      BY_HANDLE_FILE_INFORMATION information{};
      if (GetFileInformationByHandle(probe.get(), &information) &&
          (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {.error = "Is a folder"};
      }
      if (const auto resolved = final_path(probe.get())) target = *resolved;
      target_exists = true;
    }
  }
  std::wstring temporary;
  const HANDLE handle = create_temporary(target, temporary);
  if (handle == INVALID_HANDLE_VALUE) return {.error = system_message(GetLastError())};
  return {.output = std::make_unique<ReplacingFile>(handle, temporary, target, target_exists)};
}

}  // namespace doket
