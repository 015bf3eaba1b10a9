// The appointment file through the Windows API, in binary. A disk file is
// read at a position of our own, so that skipping through it costs no
// system call; anything else (a pipe) is read in turn.
#include "platform/appointment_file_opener.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/windows/utf16.h"

namespace doket {

namespace {

class WindowsFile final : public ByteSource {
 public:
  WindowsFile(HANDLE handle, bool disk, std::uint64_t size)
      : handle_(handle), disk_(disk), size_(size) {}
  ~WindowsFile() override { CloseHandle(handle_); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  std::size_t read(std::span<std::byte> buffer) override {
    if (failed_) return 0;
    const auto want = static_cast<DWORD>(
        std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position_ & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
    if (!ReadFile(handle_, buffer.data(), want, &got, disk_ ? &at : nullptr)) {
      const DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE) failed_ = true;
      return 0;
    }
    position_ += got;
    return got;
  }

  [[nodiscard]] bool can_seek() const override { return disk_; }

  std::uint64_t seek_forward(std::uint64_t count) override {
    const std::uint64_t moved = std::min(count, size_ - std::min(position_, size_));
    position_ += moved;
    return moved;
  }

  [[nodiscard]] bool failed() const override { return failed_; }

 private:
  HANDLE handle_;
  bool disk_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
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
  if (disk && !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle, disk, disk ? static_cast<std::uint64_t>(size.QuadPart) : 0);
}

}  // namespace doket
