/*
 * Derives the path from the text alone; whether a file exists there is not checked.
 */
#include "export/calendar_beside.h"

namespace doket {

std::string calendar_beside(std::string_view file, unsigned copy) {
  const std::size_t separator = file.find_last_of("/\\");
  const std::size_t name = separator == std::string_view::npos ? 0 : separator + 1;
  const std::size_t dot = file.rfind('.');
  // In "a.b/life" the dot at 1 precedes the name at 4, so nothing is cut.
  const std::size_t end = dot != std::string_view::npos && dot > name ? dot : file.size();
  std::string path(file.substr(0, end));
  if (copy > 1) path += " (" + std::to_string(copy) + ")";
  return path + ".ics";
}

}  // namespace doket
