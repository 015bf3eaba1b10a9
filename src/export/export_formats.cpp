/*
 * One table, export_formats, is searched by name or by enumerator here, and joined into the name
 * list and the help lines, so both texts follow its rows and their order.
 */
#include "export/export_formats.h"

#include <algorithm>

namespace doket {

std::optional<ExportFormatRow> find_export_format(std::string_view name) {
  const auto* found = std::ranges::find(export_formats, name, &ExportFormatRow::name);
  if (found == export_formats.end()) return std::nullopt;
  return *found;
}

const ExportFormatRow& row_of(ExportFormat format) {
  // Dereferenced without a check: every ExportFormat enumerator must have its row.
  return *std::ranges::find(export_formats, format, &ExportFormatRow::format);
}

std::string export_format_names() {
  std::string names;
  for (std::size_t i = 0; i < export_formats.size(); ++i) {
    // For the five rows this gives "ics, text, json, vdir or html".
    if (i > 0) names += i + 1 == export_formats.size() ? " or " : ", ";
    names += export_formats[i].name;
  }
  return names;
}

std::string export_format_help(std::string_view first_indent) {
  std::string help;
  for (std::size_t i = 0; i < export_formats.size(); ++i) {
    help += i == 0 ? std::string(first_indent) : std::string(first_indent.size(), ' ');
    help += std::string(export_formats[i].name) + ": " + std::string(export_formats[i].help);
    help += i + 1 == export_formats.size() ? "\n" : ";\n";
  }
  return help;
}

}  // namespace doket
