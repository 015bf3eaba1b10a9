// The appointment file through the Windows API, in binary; a disk file is
// read at the position PositionedFile keeps.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/file.h"
#include "platform/positioned_file.h"
#include "platform/windows/file_identity.h"
#include "platform/windows/handle.h"
#include "platform/windows/long_path.h"
#include "platform/windows/system_message.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

// When the file was last written; the epoch when the system keeps no time
// for it (a pipe).
std::chrono::sys_seconds last_written(HANDLE handle) {
  FILETIME written{};
  if (!GetFileTime(handle, nullptr, nullptr, &written)) return {};
  // FILETIME counts 100 ns from 1601; the Unix epoch is 11644473600 s on.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return std::chrono::sys_seconds{
      std::chrono::seconds{static_cast<std::int64_t>(ticks / 10'000'000) - 11'644'473'600}};
}

class WindowsFile final : public PositionedFile {
 public:
  // disk: read at a position of its own, size bytes long.
  WindowsFile(Handle handle, bool disk, std::uint64_t size)
      : PositionedFile(disk, size, last_written(handle.get()), identity_of(handle.get())),
        handle_(std::move(handle)) {}

  std::size_t read(std::span<std::byte> buffer) override {
    // A failed read ends the data for good: what lies after it is not read.
    if (!read_error_.empty()) return 0;
    const auto want =
        static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position() & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(position() >> 32);
    // End of file and a broken pipe end the data; another failure ends it
    // too, and says why.
    if (!ReadFile(handle_.get(), buffer.data(), want, &got, regular() ? &at : nullptr)) {
      const DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE)
        read_error_ = system_message(error);
      return 0;
    }
    advance(got);
    return got;
  }

  [[nodiscard]] std::string read_error() const override { return read_error_; }

 private:
  Handle handle_;
  std::string read_error_;
};

}  // namespace

Opened<AppointmentFile> open_appointment_file(const std::string& path) {
  // Through the "\\?\" form, a path of any length Windows allows opens.
  const std::wstring wide = extended_path(to_utf16(path)).value_or(to_utf16(path));
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Opened<AppointmentFile>::failed("Is a folder");
  }
  Handle handle(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return Opened<AppointmentFile>::failed(system_message(GetLastError()));
  const bool disk = GetFileType(handle.get()) == FILE_TYPE_DISK;
  LARGE_INTEGER size{};
  if (disk && !GetFileSizeEx(handle.get(), &size)) {
    return Opened<AppointmentFile>::failed(system_message(GetLastError()));
  }
  return std::make_unique<WindowsFile>(std::move(handle), disk,
                                       disk ? static_cast<std::uint64_t>(size.QuadPart) : 0);
}

Opened<AppointmentFile> open_standard_input() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr) {
    return Opened<AppointmentFile>::failed("Bad file descriptor");
  }
  HANDLE handle = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &handle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return Opened<AppointmentFile>::failed(system_message(GetLastError()));
  }
  // Read in turn, from where standard input stands.
  return std::make_unique<WindowsFile>(Handle(handle), false, 0);
}

bool name_is_taken(const std::string& path) {
  const std::wstring wide = extended_path(to_utf16(path)).value_or(to_utf16(path));
  // Attributes that cannot be read, but not for want of the name, still
  // mean that something has it.
  return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES ||
         (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND);
}

}  // namespace doket
