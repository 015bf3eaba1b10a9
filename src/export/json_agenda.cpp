/*
 * Turns the reading of an appointment file into a JSON document, built in one string and handed to
 * the sink in pieces. read_range drives a JsonDays, whose day() appends one line for a day;
 * end_document() must follow once the reading is over, to close the brackets and send what is
 * left. A piece can end in the middle of a day.
 */
#include "export/json_agenda.h"

#include <array>
#include <cstdio>
#include <vector>

#include "console/file_text.h"
#include "export/day_by_day.h"
#include "export/json_text.h"
#include "schedule/today.h"

namespace doket {

namespace {

using namespace std::chrono;

// A piece is sent on once it holds this many bytes: a day of a million
// appointments is never held whole.
constexpr std::size_t piece_bytes = std::size_t{16} * 1024;

// Rendering comes first: append_json_string expects UTF-8 and passes bytes from 80h up unchanged.
void append_file_text(std::string& out, std::string_view file_text) {
  append_json_string(out, render_file_text(file_text, TextRendering::utf8_glyphs));
}

// "HH:MM", each at least two digits, whatever the numbers.
void append_time(std::string& out, const DayEntry& entry) {
  // The width of two counts a minus sign, so 7 becomes "07" while -3 stays "-3".
  std::array<char, 16> time{};
  const int length =
      std::snprintf(time.data(), time.size(), "\"%02d:%02d\"", entry.hour, entry.minute);
  out.append(time.data(), static_cast<std::size_t>(length));
}

// `"+HH:MM"`, with `:SS` when the offset has seconds (a zone's local mean
// time, before standard time).
void append_offset(std::string& out, std::int32_t offset) {
  // The sign is taken off before dividing, or an offset of less than an hour would lose it: -1800
  // has 0 hours and must read "-00:30". With seconds, 3208 gives "+00:53:28".
  const char sign = offset < 0 ? '-' : '+';
  const std::int32_t size = offset < 0 ? -offset : offset;
  std::array<char, 16> text{};
  const int length = size % 60 == 0
                         ? std::snprintf(text.data(), text.size(), "\"%c%02d:%02d\"", sign,
                                         size / 3600, size / 60 % 60)
                         : std::snprintf(text.data(), text.size(), "\"%c%02d:%02d:%02d\"", sign,
                                         size / 3600, size / 60 % 60, size % 60);
  out.append(text.data(), static_cast<std::size_t>(length));
}

// Keeps references to the agenda and the sink, so both must outlive it.
class JsonDays final : public DayByDay {
 public:
  JsonDays(const JsonAgenda& agenda, const std::function<void(std::string_view)>& sink)
      : DayByDay(agenda.range, agenda.every_day), agenda_(agenda), sink_(sink) {}

  // Closes the document, which may have had no day.
  void end_document() {
    // Does nothing after a day has been written; without one, the head is still needed here.
    begin_document();
    piece_ += first_day_ ? "]}\n" : "\n]}\n";
    sink_(piece_);
    piece_.clear();
  }

 private:
  void day(sys_days day, const DayItems& items) override {
    const std::vector<std::string>& notes = items.notes;
    const DayList& entries = items.list;
    begin_document();
    // The comma goes before each day but the first, since no day knows whether another follows.
    // The last line therefore still lacks its line feed, which end_document() adds.
    if (!first_day_) piece_ += ",\n";
    first_day_ = false;
    piece_ += R"({"date":")" + iso_date(day) + R"(","weekday":")";
    piece_ += make_today(year_month_day{day}).weekday_name;
    piece_ += R"(","notes":[)";
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (i > 0) piece_ += ',';
      append_file_text(piece_, notes[i]);
      send_when_full();
    }
    piece_ += R"(],"appointments":[)";
    bool first_entry = true;
    for (const DayEntry& entry : entries.entries()) {
      piece_ += first_entry ? R"({"time":)" : R"(,{"time":)";
      first_entry = false;
      append_time(piece_, entry);
      if (agenda_.zone != nullptr) {
        // Seconds since 1970 as if the local time were UTC: 09:30 on 2 January 1970 is 86400 +
        // 32400 + 1800 = 120600. An hour of 25 runs on into the next day.
        const std::int64_t wall_clock = std::int64_t{day.time_since_epoch().count()} * 86400 +
                                        std::int64_t{entry.hour} * 3600 +
                                        std::int64_t{entry.minute} * 60;
        piece_ += R"(,"utc_offset":)";
        append_offset(piece_, agenda_.zone->timeline.offset_of_wall_clock(wall_clock));
      }
      piece_ += R"(,"text":)";
      append_file_text(piece_, entry.text());
      piece_ += '}';
      // Checked after each appointment, so piece_ outgrows the limit by little more than one
      // entry.
      send_when_full();
    }
    piece_ += "]}";
  }

  // The document's head, before its first day: written only once the file
  // is known to be an appointment file.
  void begin_document() {
    if (begun_) return;
    begun_ = true;
    piece_ += R"({"file":)";
    append_json_string(piece_, agenda_.file);
    piece_ += R"(,"from":")" + iso_date(agenda_.range.first) + R"(","to":")" +
              iso_date(agenda_.range.last) + '"';
    if (agenda_.zone != nullptr) {
      piece_ += R"(,"time_zone":)";
      append_json_string(piece_, agenda_.zone->tzid);
    }
    piece_ += R"(,"days":[)";
    piece_ += '\n';
  }

  void send_when_full() {
    if (piece_.size() < piece_bytes) return;
    sink_(piece_);
    piece_.clear();
  }

  const JsonAgenda& agenda_;
  const std::function<void(std::string_view)>& sink_;
  std::string piece_;
  bool begun_ = false;
  bool first_day_ = true;
};

}  // namespace

bool export_json_agenda(ByteReader& reader, const JsonAgenda& agenda, const FileReport& report,
                        const std::function<void(std::string_view)>& sink) {
  JsonDays json(agenda, sink);
  // Returning before end_document() keeps a refused file from getting an empty document.
  if (!read_range(reader, {.range = agenda.range}, report, json)) return false;
  json.end_document();
  return true;
}

}  // namespace doket
