/*
 * Words the items an export leaves out, either one at a time or as totals for a run. left_out_line
 * builds its sentence from its arguments alone. LeftOutSummary keeps only a count per kind and one
 * range: add updates them, and lines turns each nonzero count into a sentence through counted.
 */
#include "schedule/left_out.h"

#include "console/file_text.h"
#include "console/path_text.h"
#include "schedule/today.h"  // iso_date

namespace doket {

namespace {

std::string_view item_name(LeftOutKind kind) {
  switch (kind) {
    case LeftOutKind::record_for_no_day:
      return "record";
    case LeftOutKind::entry_at_no_time:
      return "entry";
    case LeftOutKind::recurring_at_no_time:
    case LeftOutKind::recurring_on_no_day:
      return "recurring entry";
  }
  return "item";
}

// The summary's words for `count` items of a kind: "3 entries are at no
// time of day".
std::string counted(LeftOutKind kind, std::size_t count, DayRange range) {
  // Only exactly 1 takes the singular; lines skips kinds with a count of 0 before they get here.
  const bool one = count == 1;
  const std::string n = std::to_string(count) + " ";
  switch (kind) {
    case LeftOutKind::record_for_no_day:
      return n + (one ? "record is" : "records are") + " for no day";
    case LeftOutKind::entry_at_no_time:
      return n + (one ? "entry is" : "entries are") + " at no time of day";
    case LeftOutKind::recurring_at_no_time:
      return n + (one ? "recurring entry is" : "recurring entries are") + " at no time of day";
    case LeftOutKind::recurring_on_no_day:
      return n + (one ? "recurring entry falls" : "recurring entries fall") + " on no day from " +
             iso_date(range.first) + " to " + iso_date(range.last);
  }
  return std::to_string(count);
}

}  // namespace

std::string left_out_line(const LeftOut& item, std::string_view shown_text) {
  std::string line =
      "the " + std::string(item_name(item.kind)) + " at byte " + std::to_string(item.offset);
  if (item.kind != LeftOutKind::record_for_no_day) line += " (\"" + std::string(shown_text) + "\")";
  return line + " " + item.detail + "; left out";
}

void LeftOutSummary::add(const LeftOut& item) {
  // The enum's value is the index, so kinds must grow with LeftOutKind; at() throws for a value
  // past the end.
  ++counts_.at(static_cast<std::size_t>(item.kind));
  // The latest range replaces the one before, and the summary line names only that one, so all
  // items added to one summary should share a range.
  if (item.kind == LeftOutKind::recurring_on_no_day) range_ = item.range;
}

std::vector<std::string> LeftOutSummary::lines() const {
  std::vector<std::string> lines;
  for (std::size_t kind = 0; kind < kinds; ++kind) {
    if (counts_[kind] == 0) continue;
    lines.push_back(counted(static_cast<LeftOutKind>(kind), counts_[kind], range_) + "; left out");
  }
  return lines;
}

}  // namespace doket
