// An iCalendar text's physical lines but those of DTSTAMP: what a vdir
// file's events are when it is asked whether they changed, for a DTSTAMP
// changes on every run.
#pragma once

#include <string_view>

namespace doket {

// The content lines' physical lines but those of DTSTAMP (its first line
// and the continuation lines after it), one at a time.
class LinesButStamps {
 public:
  explicit LinesButStamps(std::string_view text) : text_(text) {}

  // The next such line, with its line end; false at the end of the text.
  bool next(std::string_view& line) {
    while (!text_.empty()) {
      std::size_t end = text_.find('\n');
      end = end == std::string_view::npos ? text_.size() : end + 1;
      line = text_.substr(0, end);
      text_.remove_prefix(end);
      if (line.front() != ' ' && line.front() != '\t') {
        in_stamp_ = line.starts_with("DTSTAMP:") || line.starts_with("DTSTAMP;");
      }
      if (!in_stamp_) return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  bool in_stamp_ = false;
};

}  // namespace doket
