// libFuzzer target for doket-export: arbitrary bytes through the iCalendar
// export of a range the input chooses, and through the agenda of a few days,
// as text and as JSON.
//
// The input: five bytes that choose the days and how the file is read, then
// the appointment file.
//
//   0   the first day: years since 1900 (0 to 255)
//   1   month - 1, taken modulo 12
//   2   day - 1, taken modulo 31 (past the month's end: its last day)
//   3   the export's span: 0 the whole of 1900-01-01 to 2155-12-31 (bytes 0
//       to 2 unused), for a file of at most whole_range_bytes, else one year;
//       1 to 127 that many days; 128 to 255 (n - 127) * 31 days (up to 11
//       years); cut at 2155-12-31
//   4   bit 0: the file is a pipe (no seeking); bit 1: the agenda in UTF-8;
//       bits 2 to 7: the agenda's span, 1 to 64 days from the first day
//   5…  the appointment file
//
// Properties checked on every input, beyond the sanitizers' own:
// - both runs return (libFuzzer's -timeout catches a hang);
// - nothing is consumed past the end of the file;
// - the export either refuses the header and writes nothing, or is a sound
//   iCalendar text as support/ics_check.h has it: lines of at most 75
//   octets, each ended by CR LF and no CR or LF otherwise, UTF-8 without
//   overlong forms, surrogates or code points past U+10FFFF, no control
//   character but HTAB (C1 included), one VCALENDAR with BEGIN and END
//   nested;
// - the agenda holds no control byte but tab and line feed; in UTF-8 it is
//   UTF-8; a refused header prints nothing;
// - the JSON agenda of the same days is UTF-8 with no control byte but line
//   feed, one document from its head to "]}"; a refused header writes
//   nothing.
//
// Each recurring rule is tried on every day of the range, and one rule can
// yield a date on half the days of the whole range, 46,000 RDATEs (750 KB):
// the whole range is taken only for files of a dozen recurring entries at
// most, and the spans are kept so that no input of libFuzzer's default
// -max_len (4096 bytes) takes a second, even under the sanitizers.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "export/agenda.h"
#include "export/ics_export.h"
#include "export/json_agenda.h"
#include "support/ics_check.h"
#include "support/memory_console.h"
#include "support/memory_source.h"

namespace {

using namespace std::chrono;
using doket::DayRange;
using doket::file_days;

constexpr std::size_t prefix_size = 5;

// The largest file exported over the whole range: about a dozen recurring
// entries.
constexpr std::size_t whole_range_bytes = 256;

struct ExportInput {
  DayRange ics_range;
  DayRange agenda_range;
  bool pipe = false;
  bool agenda_utf8 = false;
  std::string file;
};

sys_days capped(sys_days first, int span_days) {
  return std::min(first + days{span_days - 1}, file_days.last);
}

ExportInput parse_export_input(std::span<const std::uint8_t> data) {
  const year y{1900 + data[0]};
  const month m{static_cast<unsigned>(data[1] % 12 + 1)};
  const auto month_end = static_cast<unsigned>((y / m / last).day());
  const sys_days first{y / m / day{std::min(static_cast<unsigned>(data[2] % 31 + 1), month_end)}};
  const std::span<const std::uint8_t> file = data.subspan(prefix_size);

  ExportInput input;
  const int span = data[3];
  if (span == 0) {
    input.ics_range =
        file.size() <= whole_range_bytes ? file_days : DayRange{first, capped(first, 366)};
  } else {
    input.ics_range = {first, capped(first, span < 128 ? span : (span - 127) * 31)};
  }
  input.agenda_range = {first, capped(first, (data[4] >> 2) + 1)};
  input.pipe = (data[4] & 1) != 0;
  input.agenda_utf8 = (data[4] & 2) != 0;
  input.file.assign(reinterpret_cast<const char*>(file.data()), file.size());
  return input;
}

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

void check_consumed(const doket::ByteReader& reader, const std::string& file, const char* run) {
  if (reader.offset() > file.size()) {
    violated(std::string(run) + " consumed " + std::to_string(reader.offset()) + " bytes of " +
             std::to_string(file.size()));
  }
}

const doket::FileReport quiet_report{.fault = [](const doket::FileError&) {},
                                     .day_list_full = [](const doket::DayListFull&) {},
                                     .left_out = [](const doket::LeftOut&) {}};

void check_export(const ExportInput& input) {
  using namespace doket;
  testing::MemorySource source(input.file,
                               input.pipe ? testing::Seeking::refused : testing::Seeking::allowed);
  ByteReader reader(source);
  const IcsCalendar calendar{"fuzz", sys_days{year{2026} / 12 / 22} + hours{5} + minutes{51},
                             input.ics_range};
  testing::IcsCheck check;
  std::size_t written = 0;
  const bool accepted = export_ics(reader, calendar, quiet_report, [&](std::string_view bytes) {
    written += bytes.size();
    check.feed(bytes);
  });
  check_consumed(reader, input.file, "export_ics");
  if (!accepted) {
    if (written != 0)
      violated("export_ics refused the header and wrote " + std::to_string(written) + " bytes");
    return;
  }
  check.finish();
  if (!check.fault().empty()) violated("export_ics: " + check.fault());
}

void check_agenda(const ExportInput& input) {
  using namespace doket;
  testing::MemorySource source(input.file,
                               input.pipe ? testing::Seeking::refused : testing::Seeking::allowed);
  ByteReader reader(source);
  testing::MemoryConsole console(input.agenda_utf8 ? TextRendering::utf8_glyphs
                                                   : TextRendering::bytes);
  const bool accepted = print_agenda(reader, input.agenda_range, quiet_report, console);
  check_consumed(reader, input.file, "print_agenda");
  const std::string& output = console.output();
  if (!accepted && !output.empty()) violated("print_agenda refused the header and printed");
  testing::Utf8Check utf8;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) {
      violated("print_agenda: control byte " + std::to_string(byte) + " at byte " +
               std::to_string(i));
    }
    if (input.agenda_utf8) utf8.feed(byte);
    if (!utf8.fault().empty()) {
      violated("print_agenda: at byte " + std::to_string(i) + ": " + utf8.fault());
    }
  }
  if (utf8.inside_character()) violated("print_agenda: the output ends inside a UTF-8 character");
}

void check_json_agenda(const ExportInput& input) {
  using namespace doket;
  testing::MemorySource source(input.file,
                               input.pipe ? testing::Seeking::refused : testing::Seeking::allowed);
  ByteReader reader(source);
  std::string output;
  const bool accepted =
      export_json_agenda(reader, {.file = "fuzz.app", .range = input.agenda_range}, quiet_report,
                         [&](std::string_view bytes) { output += bytes; });
  check_consumed(reader, input.file, "export_json_agenda");
  if (!accepted) {
    if (!output.empty()) violated("export_json_agenda refused the header and wrote");
    return;
  }
  if (!output.starts_with(R"({"file":"fuzz.app","from":")") || !output.ends_with("]}\n")) {
    violated("export_json_agenda: not one document");
  }
  testing::Utf8Check utf8;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      violated("export_json_agenda: control byte " + std::to_string(byte) + " at byte " +
               std::to_string(i));
    }
    utf8.feed(byte);
    if (!utf8.fault().empty()) {
      violated("export_json_agenda: at byte " + std::to_string(i) + ": " + utf8.fault());
    }
  }
  if (utf8.inside_character()) violated("export_json_agenda: ends inside a UTF-8 character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < prefix_size) return 0;
  const ExportInput input = parse_export_input({data, size});
  check_export(input);
  check_agenda(input);
  check_json_agenda(input);
  return 0;
}
