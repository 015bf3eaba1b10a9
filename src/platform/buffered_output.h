// An export is written a content line at a time: gathered here, it goes out
// in large writes. The same on every system; each output says only how its
// bytes are sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "output/export_output.h"

namespace doket {

class BufferedOutput : public ExportOutput {
 public:
  void write(std::string_view bytes) final {
    if (buffer_.empty() && bytes.size() >= buffer_limit) {
      // A chunk as large as the buffer goes out as it is, not copied.
      send(bytes);
      return;
    }
    buffer_ += bytes;
    if (buffer_.size() >= buffer_limit) drain();
  }

 protected:
  // Sends what is gathered. Throws what send() throws.
  void drain() {
    send(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t buffer_limit = std::size_t{64} * 1024;
  // Writes all of bytes, or throws OutputError.
  virtual void send(std::string_view bytes) = 0;
  std::string buffer_;
};

}  // namespace doket
