// What every open of the platform gives back: the thing opened, or why it
// was not. One shape for the appointment file, an export's output and a
// vdir folder, so that each program turns a failed open into a message in
// one way.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace doket {

template <typename T>
class [[nodiscard]] Opened {
 public:
  // Opened: `opened` is not null. Implicit, so that an open returns what
  // it made as it is.
  template <typename U>
  requires std::is_convertible_v<U*, T*> Opened(std::unique_ptr<U> opened)
      : opened_(std::move(opened)) {}

  // Not opened, for `reason` in the system's words.
  static Opened failed(std::string reason) { return Opened(std::move(reason), false); }

  // Not opened: an output that is the file being read, refused before
  // anything is written. The program words the message.
  static Opened refused_as_input() { return Opened({}, true); }

  [[nodiscard]] explicit operator bool() const { return opened_ != nullptr; }
  T& operator*() const { return *opened_; }
  T* operator->() const { return opened_.get(); }

  // The thing opened, handed over; null when not opened.
  [[nodiscard]] std::unique_ptr<T> release() && { return std::move(opened_); }

  // Why it was not opened, in the system's words; empty when it was, or
  // when it is_input().
  [[nodiscard]] const std::string& error() const { return error_; }

  // Whether it was refused as the file being read.
  [[nodiscard]] bool is_input() const { return is_input_; }

 private:
  Opened(std::string reason, bool is_input) : error_(std::move(reason)), is_input_(is_input) {}

  std::unique_ptr<T> opened_;
  std::string error_;
  bool is_input_ = false;
};

}  // namespace doket
