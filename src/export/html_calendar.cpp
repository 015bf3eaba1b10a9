#include "export/html_calendar.h"

#include <array>
#include <string>

#include "console/file_text.h"
#include "export/day_by_day.h"
#include "schedule/today.h"

namespace doket {

namespace {

using namespace std::chrono;

// Nothing may run or be fetched, whatever a text turns out to hold: the
// page's own policy forbids it besides the escaping. Printed, the colours
// are black on white whatever the scheme on screen; `print-color-adjust`
// keeps the greyed days and today's mark, which browsers otherwise drop.
constexpr std::string_view page_head_before_title =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"color-scheme\" content=\"light dark\">\n"
    "<title>";
constexpr std::string_view page_head_after_title = R"(</title>
<style>
:root {
  color-scheme: light dark;
  --paper: #ffffff; --ink: #1b1b1b; --muted: #595959; --line: #8c8c8c;
  --outside: #ececec; --note: #6b4700; --time: #0b4f8a; --today: #b00020;
}
@media (prefers-color-scheme: dark) {
  :root {
    --paper: #16181c; --ink: #e8e8e8; --muted: #a3a3a3; --line: #5a5f66;
    --outside: #25282d; --note: #f2c36b; --time: #8ab4f8; --today: #ff7a90;
  }
}
body { margin: 1rem; background: var(--paper); color: var(--ink);
       font: 10pt/1.3 "DejaVu Sans", "Segoe UI", Arial, sans-serif; }
table.month { width: 100%; border-collapse: collapse; table-layout: fixed; margin-bottom: 2rem; }
th.month-name { font-size: 15pt; text-align: left; padding: 0 0 0.3rem; }
th.month-name .calendar { float: right; font-size: 10pt; font-weight: normal; color: var(--muted); }
th.weekday { border: 1px solid var(--line); font-weight: normal; color: var(--muted); padding: 0.2rem; }
td { border: 1px solid var(--line); vertical-align: top; padding: 0.2rem 0.3rem; height: 6rem;
     overflow-wrap: anywhere; }
td.blank { border-color: var(--line); }
td.outside { background: var(--outside); color: var(--muted); }
.date { font-weight: bold; }
td.today { border: 3px solid var(--today); }
td.today .date { color: var(--today); }
.note { margin: 0.1rem 0; font-style: italic; color: var(--note); }
ul { list-style: none; margin: 0; padding: 0; }
li { margin: 0.1rem 0; break-inside: avoid; }
tr { break-inside: avoid; }
.time { color: var(--time); font-variant-numeric: tabular-nums; }
@page { size: landscape; margin: 10mm; }
@media print {
  :root {
    --paper: #ffffff; --ink: #000000; --muted: #404040; --line: #808080;
    --outside: #e6e6e6; --note: #000000; --time: #000000; --today: #000000;
  }
  body { margin: 0; font-size: 8pt; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  table.month { margin: 0; }
  table.month + table.month { break-before: page; }
  thead { display: table-header-group; }
  td { height: 24mm; }
}
</style>
</head>
<body>
)";
constexpr std::string_view page_end = "</body>\n</html>\n";

constexpr std::array<std::string_view, 12> month_names = {"January", "February", "March",
                                                          "April",   "May",      "June",
                                                          "July",    "August",   "September",
                                                          "October", "November", "December"};
constexpr std::array<std::string_view, 7> weekday_names = {"Sunday",    "Monday",   "Tuesday",
                                                           "Wednesday", "Thursday", "Friday",
                                                           "Saturday"};

// Text as HTML shows it in an element or an attribute's quotes.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A text from the file, in code page 437, as HTML: in UTF-8, its control
// bytes as the PC's glyphs for them, so that none reaches the page.
std::string file_text_html(std::string_view file_text) {
  return escaped(render_file_text(file_text, TextRendering::utf8_glyphs));
}

class HtmlMonths final : public DayByDay {
 public:
  HtmlMonths(const HtmlCalendar& calendar, const std::function<void(std::string_view)>& sink)
      : DayByDay(calendar.range), calendar_(calendar), sink_(sink) {}

  void begin() override {
    sink_(page_head_before_title);
    sink_(escaped(calendar_.name + ": " + iso_date(calendar_.range.first) + " to " +
                  iso_date(calendar_.range.last)));
    sink_(page_head_after_title);
  }

 private:
  void month_begins(year of_year, const MonthOfYear& month, sys_days first) override {
    month_first_ = first;
    month_length_ = month.length;
    next_day_ = 1;
    std::string head =
        "<table class=\"month\">\n<thead>\n<tr><th colspan=\"7\" class=\"month-name\">";
    head += std::string(month_names.at(month.number - 1)) + " " +
            std::to_string(static_cast<int>(of_year)) + " <span class=\"calendar\">" +
            escaped(calendar_.name) + "</span></th></tr>\n<tr>";
    for (unsigned column = 0; column < 7; ++column) {
      head += "<th class=\"weekday\">" +
              std::string(weekday_names.at((calendar_.week_start.c_encoding() + column) % 7)) +
              "</th>";
    }
    head += "</tr>\n</thead>\n<tbody>\n<tr>";
    sink_(head);
    // The days of the week before the 1st that belong to the month before.
    column_ = (month.first_weekday + 7 - calendar_.week_start.c_encoding()) % 7;
    for (unsigned column = 0; column < column_; ++column) sink_("<td class=\"blank\"></td>");
  }

  void day(sys_days date, const DayItems& items) override {
    const auto of_month = static_cast<unsigned>((date - month_first_).count()) + 1;
    while (next_day_ < of_month) empty_day();
    open_cell(date);
    for (const std::string& note : items.notes) {
      sink_("<p class=\"note\">" + file_text_html(note) + "</p>\n");
    }
    if (!items.list.entries().empty()) {
      sink_("<ul>\n");
      for (const DayEntry& entry : items.list.entries()) {
        sink_("<li><span class=\"time\">" + entry_time(entry) + "</span> " +
              file_text_html(entry.text()) + "</li>\n");
      }
      sink_("</ul>");
    }
    sink_("</td>");
  }

  void month_ends() override {
    while (next_day_ <= month_length_) empty_day();
    // The rest of the last week belongs to the month after.
    for (; column_ < 7; ++column_) sink_("<td class=\"blank\"></td>");
    sink_("</tr>\n</tbody>\n</table>\n");
  }

  // A day of the month with nothing on it, or outside the range.
  void empty_day() {
    open_cell(month_first_ + days{next_day_ - 1});
    sink_("</td>");
  }

  // Opens the cell of `date`, the month's next day, in a new row when the
  // week is full, with the day's number.
  void open_cell(sys_days date) {
    if (column_ == 7) {
      sink_("</tr>\n<tr>");
      column_ = 0;
    }
    ++column_;
    ++next_day_;
    const bool outside = date < range().first || date > range().last;
    const bool today = calendar_.today == date;
    std::string cell = "<td class=\"";
    cell += outside ? "outside" : "day";
    if (today) cell += " today\" aria-current=\"date";
    cell += "\"><div class=\"date\"><time datetime=\"" + iso_date(date) + "\">" +
            std::to_string(static_cast<unsigned>(year_month_day{date}.day())) + "</time></div>\n";
    sink_(cell);
  }

  const HtmlCalendar& calendar_;
  const std::function<void(std::string_view)>& sink_;
  sys_days month_first_;
  unsigned month_length_ = 0;
  unsigned next_day_ = 1;  // of the month, the next to have a cell
  unsigned column_ = 0;    // cells in the row so far
};

}  // namespace

bool export_html(ByteReader& reader, const HtmlCalendar& calendar, const FileReport& report,
                 const std::function<void(std::string_view)>& sink) {
  HtmlMonths months(calendar, sink);
  if (!read_range(reader, {.range = calendar.range}, report, months)) return false;
  sink(page_end);
  return true;
}

}  // namespace doket
