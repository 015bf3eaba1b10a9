// The appointment file through the Windows API, in binary; a disk file is
// read at the position PositionedFile keeps.
#include "platform/appointment_file_opener.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/positioned_file.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

class WindowsFile final : public PositionedFile {
 public:
  WindowsFile(HANDLE handle, bool disk, std::uint64_t size)
      : PositionedFile(disk, size), handle_(handle) {}
  ~WindowsFile() override { CloseHandle(handle_); }
  // A copy would close the same handle a second time.
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  std::size_t read(std::span<std::byte> buffer) override {
    if (failed()) return 0;
    // ReadFile counts in a DWORD, so one call fills a larger buffer only in part.
    const auto want = static_cast<DWORD>(
        std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    OVERLAPPED at{};
    // The 64-bit position goes in two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position() & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(position() >> 32);
    // Without an OVERLAPPED, the read goes on from where the handle stands, as a pipe or console
    // needs.
    if (!ReadFile(handle_, buffer.data(), want, &got, regular() ? &at : nullptr)) {
      const DWORD error = GetLastError();
      // End of file and a pipe closed by its writer are normal ends; after another error, the
      // failed() check above makes later reads return 0.
      if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE) mark_failed();
      return 0;
    }
    advance(got);
    return got;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<ByteSource> open_appointment_file(const char* path) {
  // A directory cannot be opened this way: it is "not opened", as it should.
  const HANDLE handle = CreateFileW(to_utf16(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  LARGE_INTEGER size{};
  // No WindowsFile owns the handle yet, so this path must close it itself.
  if (disk && !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle, disk, disk ? static_cast<std::uint64_t>(size.QuadPart) : 0);
}

}  // namespace doket
