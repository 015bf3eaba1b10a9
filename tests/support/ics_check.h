// Checks an iCalendar export as it is written, for the exporter's fuzzer and
// the tests of the check itself. What a sound export is, octet by octet:
// - every physical line ends in CR LF, and no CR or LF appears otherwise;
// - a physical line holds at most 75 octets before its CR LF;
// - the text is UTF-8 as RFC 3629 has it: no overlong form, no surrogate,
//   nothing past U+10FFFF, no character cut by a line end or by the end;
// - no control character but HTAB: none of 00h-08h, 0Ah-1Fh (but in CR LF),
//   7Fh, nor U+0080 to U+009F;
// and, line by line after unfolding:
// - no empty line, no continuation line before the first line;
// - every line lies within BEGIN:VCALENDAR ... END:VCALENDAR, and there is
//   one such calendar, then nothing;
// - BEGIN and END nest: each END names the innermost component begun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The check is the fuzzer's oracle, not what it explores: clang leaves it
// without coverage instrumentation, which would otherwise take most of the
// time of an input with a large export.
#if defined(__clang__)
#define DOKET_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define DOKET_NO_COVERAGE
#endif

namespace doket::testing {

// UTF-8 fed octet by octet. A fault is a text; empty while there is none.
class Utf8Check {
 public:
  // The code point that `octet` completes, or -1 when the character goes on
  // (or the octet is at fault: then fault() says why).
  DOKET_NO_COVERAGE std::int32_t feed(unsigned char octet) {
    if (pending_ > 0) {
      if ((octet & 0xC0U) != 0x80U) return fail("a UTF-8 character cut short");
      code_point_ = code_point_ << 6 | (octet & 0x3FU);
      if (--pending_ > 0) return -1;
      if (code_point_ < smallest_) return fail("an overlong UTF-8 form");
      if (code_point_ >= 0xD800 && code_point_ <= 0xDFFF) return fail("a UTF-8 surrogate");
      if (code_point_ > 0x10FFFF) return fail("a UTF-8 character past U+10FFFF");
      return static_cast<std::int32_t>(code_point_);
    }
    if (octet < 0x80U) return octet;
    if ((octet & 0xE0U) == 0xC0U) return start(octet & 0x1FU, 1, 0x80);
    if ((octet & 0xF0U) == 0xE0U) return start(octet & 0x0FU, 2, 0x800);
    if ((octet & 0xF8U) == 0xF0U) return start(octet & 0x07U, 3, 0x10000);
    return fail("an octet that starts no UTF-8 character");
  }

  // Whether a character has begun and not ended.
  [[nodiscard]] bool inside_character() const { return pending_ > 0; }
  [[nodiscard]] const std::string& fault() const { return fault_; }

 private:
  std::int32_t start(std::uint32_t bits, int pending, std::uint32_t smallest) {
    code_point_ = bits;
    pending_ = pending;
    smallest_ = smallest;
    return -1;
  }
  std::int32_t fail(const char* what) {
    if (fault_.empty()) fault_ = what;
    pending_ = 0;
    return -1;
  }

  std::uint32_t code_point_ = 0;
  std::uint32_t smallest_ = 0;
  int pending_ = 0;
  std::string fault_;
};

// The whole export fed in pieces of any size, then finish(). The first fault
// found is kept, with its offset; later ones are not looked for.
class IcsCheck {
 public:
  DOKET_NO_COVERAGE void feed(std::string_view bytes) {
    std::size_t line_start = 0;  // where the physical line goes on in bytes
    for (std::size_t i = 0; i < bytes.size() && fault_.empty(); ++i, ++offset_) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (after_cr_) {
        if (c != '\n') return fail("a CR without LF");
        after_cr_ = false;
        line_start = i + 1;
        physical_line();
      } else if (c == '\r') {
        if (utf8_.inside_character()) return fail("a UTF-8 character cut by a line end");
        physical_.append(bytes.substr(line_start, i - line_start));
        line_start = i + 1;
        after_cr_ = true;
      } else {
        line_octet(c);
      }
    }
    if (fault_.empty() && line_start < bytes.size()) physical_.append(bytes.substr(line_start));
  }

  // The end of the export: it must end a line, and close its calendar.
  void finish() {
    if (!fault_.empty()) return;
    if (utf8_.inside_character()) return fail("the export ends inside a UTF-8 character");
    if (after_cr_ || !physical_.empty()) return fail("the export ends without CR LF");
    if (has_content_) content_line();
    if (fault_.empty() && !closed_) fail("the export ends before END:VCALENDAR");
  }

  // Empty when the export was sound.
  [[nodiscard]] const std::string& fault() const { return fault_; }
  [[nodiscard]] std::size_t content_lines() const { return content_lines_; }

 private:
  // An octet of a physical line, not CR.
  DOKET_NO_COVERAGE void line_octet(unsigned char c) {
    if (c == '\n') return fail("an LF without CR");
    const std::int32_t code_point = utf8_.feed(c);
    if (!utf8_.fault().empty()) return fail(utf8_.fault());
    if ((code_point >= 0 && code_point < 0x20 && code_point != '\t') || code_point == 0x7F) {
      return fail("control character " + std::to_string(code_point));
    }
    if (code_point >= 0x80 && code_point <= 0x9F) {
      return fail("C1 control character U+00" + hex(code_point));
    }
    if (++line_octets_ > max_octets) return fail("a line longer than 75 octets");
  }

  DOKET_NO_COVERAGE void physical_line() {
    const std::string line = std::move(physical_);
    physical_.clear();
    line_octets_ = 0;
    if (line.empty()) return fail("an empty line");
    if (line[0] == ' ' || line[0] == '\t') {
      if (!has_content_) return fail("a continuation line with no line before it");
      content_.append(line, 1);
      return;
    }
    if (has_content_) content_line();
    content_ = line;
    has_content_ = true;
  }

  // The unfolded line just ended, in content_.
  DOKET_NO_COVERAGE void content_line() {
    ++content_lines_;
    const std::string_view line = content_;
    if (closed_) return fail("a line after END:VCALENDAR: " + std::string(line.substr(0, 40)));
    const std::size_t name_end = line.find_first_of(";:");
    if (name_end == 0 || name_end == std::string_view::npos ||
        line.substr(0, name_end)
                .find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") !=
            std::string_view::npos) {
      return fail("a line that is no NAME:VALUE: " + std::string(line.substr(0, 40)));
    }
    if (line.starts_with("BEGIN:")) {
      const std::string_view component = line.substr(6);
      if (components_.empty() && component != "VCALENDAR") {
        return fail("BEGIN:" + std::string(component) + " outside VCALENDAR");
      }
      components_.emplace_back(component);
      return;
    }
    if (components_.empty())
      return fail("a line outside VCALENDAR: " + std::string(line.substr(0, 40)));
    if (line.starts_with("END:")) {
      if (line.substr(4) != components_.back()) {
        return fail(std::string(line) + " closes BEGIN:" + components_.back());
      }
      components_.pop_back();
      closed_ = components_.empty();
    }
  }

  static std::string hex(std::int32_t value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[static_cast<std::size_t>(value >> 4 & 0xF)],
            digits[static_cast<std::size_t>(value & 0xF)]};
  }

  void fail(const std::string& what) {
    if (fault_.empty()) fault_ = "at byte " + std::to_string(offset_) + ": " + what;
  }

  static constexpr std::size_t max_octets = 75;

  Utf8Check utf8_;
  std::size_t offset_ = 0;
  bool after_cr_ = false;
  std::string physical_;         // the physical line so far, without CR LF
  std::size_t line_octets_ = 0;  // its octets, counted before they are in physical_
  std::string content_;          // the content line so far, unfolded
  bool has_content_ = false;
  std::vector<std::string> components_;  // begun and not yet ended, outermost first
  bool closed_ = false;                  // the calendar has ended
  std::size_t content_lines_ = 0;
  std::string fault_;
};

}  // namespace doket::testing
