// A Windows handle that closes itself, and the one loop that writes all of a
// buffer to a handle.
#pragma once

#include <windows.h>

#include <string_view>
#include <utility>

namespace doket {

class Handle {
 public:
  // Owns handle; INVALID_HANDLE_VALUE owns nothing.
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&&) = delete;
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes it; false, with GetLastError() set, when CloseHandle fails. A
  // closed handle closes again as a success.
  bool close() {
    if (!valid()) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Writes all of bytes to handle. Throws OutputError with the system's reason.
void write_all(HANDLE handle, std::string_view bytes);

}  // namespace doket
