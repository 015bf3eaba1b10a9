// libFuzzer target: arbitrary bytes through the header check, both scans,
// the sort and the listing, on a day the input chooses.
//
// Properties checked on every input, beyond the sanitizers' own:
// - the run returns (libFuzzer's -timeout catches a hang);
// - nothing is consumed past the end of the file;
// - read as a pipe, the file gives the same output and status as read with
//   seeking;
// - nothing in the output can drive a terminal. Rendering bytes, no byte is
//   00h-08h, 0Bh-1Fh, 7Fh or 80h-9Fh; rendering UTF-8, the output is
//   well-formed UTF-8 without a code point below 20h but tab and line feed,
//   without 7Fh and without U+0080 to U+009F. The program's own text around
//   the file's (times, line feeds) is ASCII, so this holds the file's texts
//   to it;
// - the file's bytes, taken whole as one text from the file, render without
//   a line feed either, and taken as a path, without a tab either.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "appointment_file/file_error.h"
#include "console/file_text.h"
#include "console/path_text.h"
#include "driver/list_appointments.h"
#include "fuzz_input.h"
#include "support/memory_console.h"
#include "support/memory_source.h"

namespace {

using doket::TextRendering;

struct Run {
  std::string output;
  std::string diagnostics;  // each fault's what(), one a line
  doket::ExitStatus status;
};

[[noreturn]] void fail(const char* what, std::size_t at = 0) {
  std::fprintf(stderr, "%s (at byte %zu of the output)\n", what, at);
  std::abort();
}

Run run_listing(const doket::fuzz::FuzzInput& input, doket::testing::Seeking seeking) {
  using namespace doket;
  testing::MemorySource source(
      std::string(reinterpret_cast<const char*>(input.file.data()), input.file.size()), seeking);
  ByteReader reader(source);
  testing::MemoryConsole console(input.utf8 ? TextRendering::utf8_glyphs : TextRendering::bytes);
  std::string diagnostics;
  const ExitStatus status = list_appointments(reader, input.date, console,
                                              {.fault =
                                                   [&](const FileError& fault) {
                                                     diagnostics += fault.what();
                                                     diagnostics += '\n';
                                                   },
                                               .day_list_full =
                                                   [&](const DayListFull& full) {
                                                     diagnostics += full.message();
                                                     diagnostics += '\n';
                                                   }});
  if (reader.offset() > input.file.size()) {
    std::fprintf(stderr, "consumed %llu bytes of %zu\n",
                 static_cast<unsigned long long>(reader.offset()), input.file.size());
    std::abort();
  }
  return {console.output(), diagnostics, status};
}

struct Allowed {
  bool tab = true;
  bool line_feed = true;
};

bool is_control(char32_t code, Allowed allowed) {
  if (code == '\t') return !allowed.tab;
  if (code == '\n') return !allowed.line_feed;
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Decodes by value, not by the table of lead and second bytes that the
// path rendering uses, so that the two do not share a mistake.
void check_utf8(std::string_view text, Allowed allowed) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1Fu;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0Fu;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07u;
      smallest = 0x10000;
    } else {
      fail("a byte that begins no UTF-8 sequence", at);
    }
    if (text.size() - at < length) fail("a UTF-8 sequence cut short", at);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) fail("a UTF-8 sequence cut short", at);
      code = code << 6 | (next & 0x3Fu);
    }
    if (code < smallest) fail("an overlong UTF-8 sequence", at);
    if (code >= 0xD800 && code <= 0xDFFF) fail("a surrogate in UTF-8", at);
    if (code > 0x10FFFF) fail("a code point past U+10FFFF", at);
    if (is_control(code, allowed)) fail("a control character", at);
    at += length;
  }
}

void check_bytes(std::string_view text, Allowed allowed) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_control(static_cast<unsigned char>(text[at]), allowed)) fail("a control byte", at);
  }
}

void check(std::string_view text, TextRendering rendering, Allowed allowed) {
  if (rendering == TextRendering::utf8_glyphs) {
    check_utf8(text, allowed);
  } else {
    check_bytes(text, allowed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace doket;
  if (size < fuzz::prefix_size) return 0;
  const fuzz::FuzzInput input = fuzz::parse_fuzz_input({data, size});
  const TextRendering rendering = input.utf8 ? TextRendering::utf8_glyphs : TextRendering::bytes;

  const Run from_file = run_listing(input, testing::Seeking::allowed);
  const Run from_pipe = run_listing(input, testing::Seeking::refused);
  if (from_pipe.status != from_file.status) fail("the pipe's status differs from the file's");
  if (from_pipe.diagnostics != from_file.diagnostics) {
    fail("the pipe's faults differ from the file's");
  }
  if (from_pipe.output != from_file.output) {
    const auto [at, unused] = std::mismatch(from_file.output.begin(), from_file.output.end(),
                                            from_pipe.output.begin(), from_pipe.output.end());
    fail("the pipe's output differs from the file's",
         static_cast<std::size_t>(at - from_file.output.begin()));
  }
  check(from_file.output, rendering, {});

  const std::string_view bytes(reinterpret_cast<const char*>(input.file.data()), input.file.size());
  check(render_file_text(bytes, rendering), rendering, {.tab = true, .line_feed = false});
  check(render_path(bytes, rendering), rendering, {.tab = false, .line_feed = false});
  return 0;
}
