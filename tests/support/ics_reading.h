// Reads an iCalendar (RFC 5545) text back for tests, without the writer's
// help: its physical lines, the content lines they unfold to, the
// components they nest into, TEXT values unescaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doket::testing {

struct PhysicalLines {
  std::vector<std::string> lines;  // each without its CR LF
  // Empty, or the first place where a line does not end in CR LF (a line
  // feed alone, a CR alone, text after the last CR LF).
  std::string fault;
};

PhysicalLines physical_lines(std::string_view ics);

// Whether the bytes are UTF-8: every character whole, no stray continuation
// byte, no overlong form.
bool is_utf8(std::string_view bytes);

// "DTSTART;VALUE=DATE:20261222" as name "DTSTART", params ";VALUE=DATE",
// value "20261222".
struct Property {
  std::string name;
  std::string params;
  std::string value;
};

struct Component {
  std::string name;
  std::vector<Property> properties;
  std::vector<Component> components;

  // The first property of that name, or null.
  [[nodiscard]] const Property* find(std::string_view property_name) const;
  // The subcomponents of that name, in order.
  [[nodiscard]] std::vector<const Component*> all(std::string_view component_name) const;
};

// The one VCALENDAR that the text is; nullopt (with the reason in `why`) when
// a line does not end in CR LF, BEGIN and END do not pair up, or anything
// stands outside the calendar.
std::optional<Component> parse_calendar(std::string_view ics, std::string* why = nullptr);

// A TEXT value with its escapes undone; nullopt when it holds a comma or a
// semicolon without its backslash, or a backslash before anything but
// backslash, semicolon, comma, n or N.
std::optional<std::string> unescape_text(std::string_view value);

}  // namespace doket::testing
