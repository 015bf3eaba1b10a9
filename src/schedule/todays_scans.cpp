/*
 * Picks out of the appointment file what belongs to one day. The dated scan drives a visitor that
 * selects records by their date bytes, printing notes at once and collecting timed entries in the
 * list; the recurring scan tests each entry's rule through a callback instead. Both append to the
 * `DayList` the caller passes in.
 */
#include "schedule/todays_scans.h"

#include "appointment_file/recurring_section.h"
#include "console/file_text.h"
#include "schedule/rule_matching.h"

namespace doket {

namespace {

// Today's notes to the console, its entries to the list.
class TodaysRecords final : public DayRecordVisitor {
 public:
  TodaysRecords(const Today& today, DayList& list, Console& console, const DamageReport& report)
      : today_(today), list_(list), console_(console), report_(report) {}

  // The signed bytes of `Today` go back to unsigned before the comparison: 2028 is held as -128
  // and compares as 128.
  bool wants(DateBytes date, std::uint64_t /*record_offset*/) override {
    return date == DateBytes{static_cast<std::uint8_t>(today_.year),
                             static_cast<std::uint8_t>(today_.month),
                             static_cast<std::uint8_t>(today_.day)};
  }
  void note(DateBytes /*date*/, std::string_view note, std::uint64_t /*record_offset*/) override {
    console_.write("\n");
    write_file_text(console_, note);
  }
  void entry(DateBytes /*date*/, const DatedEntry& entry) override {
    list_.add_entry(entry.hour, entry.minute, entry.text, entry.offset);
  }
  void damaged(const FileError& fault) override { report_(fault); }

 private:
  // Held by reference, so the visitor must not outlive the scan call that builds it.
  const Today& today_;
  DayList& list_;
  Console& console_;
  const DamageReport& report_;
};

}  // namespace

void scan_dated_section(ByteReader& reader, const Today& today, DayList& list, Console& console,
                        const DamageReport& report) {
  TodaysRecords visitor(today, list, console, report);
  scan_dated_section(reader, visitor, max_text_length);
}

void scan_recurring_section(ByteReader& reader, const Today& today, DayList& list) {
  scan_recurring_section(
      reader,
      [&](const RecurringEntry& entry) {
        // The cheap test for empty text comes first and spares the rule match.
        if (!entry.text.empty() && rule_matches(entry.rule, today)) {
          list.add_entry(entry.hour, entry.minute, entry.text, entry.offset);
        }
      },
      max_text_length);
}

}  // namespace doket
