// Text that comes in pieces (a file read a buffer at a time), cut into its
// lines as each ends: what the readers of the vdir's own files share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace doket {

class PieceLines {
 public:
  // Hands `line` each line that ends in the piece, without its line feed,
  // while `go_on()` holds. Returns false, keeping nothing, when a line
  // grows past most_octets before it ends: no such file has one.
  template <class Line, class GoOn>
  bool add(std::string_view piece, std::size_t most_octets, const Line& line, const GoOn& go_on) {
    while (!piece.empty() && go_on()) {
      const std::size_t end = piece.find('\n');
      if (end == std::string_view::npos) {
        if (partial_.size() + piece.size() > most_octets) {
          partial_.clear();
          return false;
        }
        partial_ += piece;
        return true;
      }
      if (partial_.empty()) {
        line(piece.substr(0, end));
      } else {
        partial_ += piece.substr(0, end);
        line(std::string_view(partial_));
        partial_.clear();
      }
      piece.remove_prefix(end + 1);
    }
    return true;
  }

  // The line begun and not yet ended; empty when none is.
  [[nodiscard]] std::string_view unended() const { return partial_; }

 private:
  std::string partial_;  // a line begun in one piece and not yet ended
};

}  // namespace doket
