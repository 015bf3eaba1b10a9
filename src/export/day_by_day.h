// The days of a range as doket lists each of them, one day at a time: what
// every format that shows days (the agenda, the month calendar) is built on.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "export/range_reading.h"
#include "schedule/day_list.h"
#include "schedule/year_calendar.h"

namespace doket {

// A day's notes in file order, and its appointments sorted as doket sorts
// them (by time; equal times in file order, the dated before the
// recurring).
struct DayItems {
  std::vector<std::string> notes;
  DayList list;
};

// A format of the reading that shows days: the dated items of the range
// are gathered as they come (the dated section names its days in any
// order); at the end the months of the range are walked in order, the
// recurring entries worked out a month at a time, and each day handed on
// as soon as it is complete, so that memory follows the file, not the
// range.
class DayByDay : public RangeVisitor {
 public:
  // every_day: each day of the range is handed on, also one with nothing.
  explicit DayByDay(DayRange range, bool every_day = false)
      : range_(range), every_day_(every_day) {}

  void dated(const DatedItem& item) final;
  void recurring(const RecurringEntry& entry, DayRange range, DayListBound& bound) final;
  void end(DayListBound& bound) final;

 protected:
  [[nodiscard]] DayRange range() const { return range_; }

  // Each month that has a day of the range, in order, before its days;
  // `first` is its 1st, which may lie before the range.
  virtual void month_begins(std::chrono::year /*of_year*/, const MonthOfYear& /*month*/,
                            std::chrono::sys_days /*first*/) {}
  // Each day of the range that has a note or an appointment (or each day,
  // with every_day), in order.
  virtual void day(std::chrono::sys_days date, const DayItems& items) = 0;
  // After the last day of each month of month_begins.
  virtual void month_ends() {}

 private:
  DayRange range_;
  bool every_day_;
  std::map<std::chrono::sys_days, DayItems> dated_;
  std::vector<RecurringEntry> entries_;
};

}  // namespace doket
