// Items an export leaves out for their date or time, and how they are told:
// one summary line per kind for the whole run, and with --verbose a line
// for each item that names it by its offset and its text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/day_range.h"

namespace doket {

enum class LeftOutKind {
  record_for_no_day,     // a record for 2026-02-30: left out unread
  entry_at_no_time,      // a dated entry at 25:00
  recurring_at_no_time,  // a recurring entry at 8:60
  recurring_on_no_day,   // a recurring entry none of whose days is in the range
};

struct LeftOut {
  LeftOutKind kind = LeftOutKind::entry_at_no_time;
  std::uint64_t offset = 0;  // of the record, or of the entry
  std::string text;          // the entry's text as the file holds it; empty for a record
  std::string detail;        // why: "is for 2026-02-30, which is no day"
  DayRange range{};          // recurring_on_no_day: the days it falls on none of
};

// "the entry at byte 57 ("Tea") is at 25:00, which is no time of day; left
// out", with shown_text as the text is to be shown (made safe by the
// caller); a record is named by its offset and date alone.
std::string left_out_line(const LeftOut& item, std::string_view shown_text);

// Counts what is left out, by kind.
class LeftOutSummary {
 public:
  void add(const LeftOut& item);

  // One line for each kind met, in the order of LeftOutKind: "18143
  // recurring entries fall on no day from 2026-01-01 to 2026-12-31; left
  // out".
  [[nodiscard]] std::vector<std::string> lines() const;

 private:
  static constexpr std::size_t kinds = 4;
  std::array<std::size_t, kinds> counts_{};
  DayRange range_{};
};

}  // namespace doket
