/*
 * Turns iCalendar text into a tree of components. parse_calendar has physical_lines cut the text
 * at each CR LF, joins folded lines, then splits each line into name, parameters and value while a
 * stack holds the components still open. Values stay escaped in the tree, so a caller passes them
 * to unescape_text itself; is_utf8 is a separate test that parsing does not run.
 */
#include "ics_reading.h"

namespace doket::testing {

PhysicalLines physical_lines(std::string_view ics) {
  PhysicalLines result;
  std::size_t start = 0;
  while (start < ics.size()) {
    const std::size_t end = ics.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      result.fault = "text after the last CR LF, at octet " + std::to_string(start);
      return result;
    }
    // The size is tested before ics[end + 1] is read, so a CR as the last octet is a fault and not
    // a read past the end. Lines cut before the fault stay in the result.
    if (ics[end] == '\n' || end + 1 == ics.size() || ics[end + 1] != '\n') {
      result.fault = "a line break that is not CR LF, at octet " + std::to_string(end);
      return result;
    }
    result.lines.emplace_back(ics.substr(start, end - start));
    start = end + 2;
  }
  return result;
}

bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned smallest = 0;  // below it, the form is overlong
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if ((lead & 0xE0) == 0xC0) {
      length = 2, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, smallest = 0x10000;
    } else {
      return false;
    }
    // A character cut off by the end is refused here, which keeps the loop below inside the bytes.
    if (i + length > bytes.size()) return false;
    // The shifted mask leaves the lead's own bits: 7Fh >> 2 is 1Fh for a two-byte form, 0Fh for
    // three, 07h for four. C3 A9 gives 3, then 3 << 6 | 29h = E9h.
    unsigned code = lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3FU);
    }
    // C0 80 decodes to 0, below 80h, and is refused as overlong; F4 90 80 80 gives 110000h and is
    // refused as too large.
    if (code < smallest || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

// The pointer leads into properties, so it holds only while this component lives and that list is
// unchanged; the same goes for all() and components.
const Property* Component::find(std::string_view property_name) const {
  for (const Property& property : properties) {
    if (property.name == property_name) return &property;
  }
  return nullptr;
}

std::vector<const Component*> Component::all(std::string_view component_name) const {
  std::vector<const Component*> found;
  for (const Component& component : components) {
    if (component.name == component_name) found.push_back(&component);
  }
  return found;
}

namespace {

// The head is cut off at the first colon before a semicolon is looked for, so "SUMMARY:a;b" keeps
// "a;b" whole as its value. params keeps its leading semicolon. Without a colon the whole line is
// the head and the value stays empty.
Property split_property(const std::string& line) {
  const std::size_t colon = line.find(':');
  const std::string head = line.substr(0, colon);
  const std::size_t semicolon = head.find(';');
  Property property;
  property.name = head.substr(0, semicolon);
  if (semicolon != std::string::npos) property.params = head.substr(semicolon);
  if (colon != std::string::npos) property.value = line.substr(colon + 1);
  return property;
}

}  // namespace

std::optional<Component> parse_calendar(std::string_view ics, std::string* why) {
  std::string ignored;
  std::string& reason = why != nullptr ? *why : ignored;
  const PhysicalLines physical = physical_lines(ics);
  if (!physical.fault.empty()) {
    reason = physical.fault;
    return std::nullopt;
  }
  // Unfold: a line that begins with a space continues the one before.
  std::vector<std::string> lines;
  for (const std::string& line : physical.lines) {
    if (!line.empty() && line[0] == ' ') {
      if (lines.empty()) {
        reason = "the first line is a continuation";
        return std::nullopt;
      }
      lines.back() += line.substr(1);
    } else {
      lines.push_back(line);
    }
  }

  // The components begun and not yet ended, innermost last. It runs empty again only when the
  // outermost one ends, and that sets calendar.
  std::vector<Component> open;
  std::optional<Component> calendar;
  for (const std::string& line : lines) {
    if (calendar) {
      reason = "\"" + line + "\" after the calendar's end";
      return std::nullopt;
    }
    const Property property = split_property(line);
    if (property.name == "BEGIN") {
      if (open.empty() && property.value != "VCALENDAR") {
        reason = "the text does not begin with BEGIN:VCALENDAR";
        return std::nullopt;
      }
      open.push_back(Component{property.value, {}, {}});
    } else if (property.name == "END") {
      if (open.empty() || open.back().name != property.value) {
        reason = "\"" + line + "\" ends no open component";
        return std::nullopt;
      }
      // Moved out before pop_back destroys it; the component below it on the stack, if there is
      // one, then takes it as a child.
      Component done = std::move(open.back());
      open.pop_back();
      if (open.empty()) {
        calendar = std::move(done);
      } else {
        open.back().components.push_back(std::move(done));
      }
    } else {
      if (open.empty()) {
        reason = "\"" + line + "\" outside the calendar";
        return std::nullopt;
      }
      open.back().properties.push_back(property);
    }
  }
  // Any first line either opens VCALENDAR or returns above, so "no calendar" is left for an empty
  // text. On success the caller's `why` is not touched.
  if (!calendar) reason = open.empty() ? "no calendar" : open.back().name + " is never ended";
  return calendar;
}

std::optional<std::string> unescape_text(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == ',' || c == ';') return std::nullopt;
    if (c != '\\') {
      text += c;
      continue;
    }
    // Steps onto the escaped character, so the loop does not see it again as a bare comma or
    // semicolon: a\,b gives "a,b". A backslash at the very end has nothing to escape.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case '\\':
      case ';':
      case ',':
        text += value[i];
        break;
      case 'n':
      case 'N':
        text += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return text;
}

}  // namespace doket::testing
