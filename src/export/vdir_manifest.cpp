#include "export/vdir_manifest.h"

#include <array>

namespace doket {

namespace {

constexpr std::string_view extension = ".ics";

// The most octets a file name may have on the common file systems.
constexpr std::size_t max_name_octets = 255;

bool kept_as_it_is(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool is_upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string vdir_file_name(std::string_view uid) {
  constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                     '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string name;
  name.reserve(uid.size() + extension.size());
  for (std::size_t i = 0; i < uid.size(); ++i) {
    const char c = uid[i];
    if (kept_as_it_is(c) && !(i == 0 && c == '.')) {
      name.push_back(c);
    } else {
      const auto octet = static_cast<unsigned char>(c);
      name.push_back('%');
      name.push_back(hex[octet >> 4U]);
      name.push_back(hex[octet & 0xFU]);
    }
  }
  name.append(extension);
  return name;
}

bool is_vdir_file_name(std::string_view name) {
  if (name.size() <= extension.size() || name.size() > max_name_octets) return false;
  if (!name.ends_with(extension) || name.front() == '.') return false;
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (stem[i] == '%') {
      if (i + 2 >= stem.size()) return false;
      if (!is_upper_hex(stem[i + 1]) || !is_upper_hex(stem[i + 2])) return false;
      i += 2;
    } else if (!kept_as_it_is(stem[i])) {
      return false;
    }
  }
  return true;
}

std::string vdir_manifest_text(const std::set<std::string>& names) {
  std::string text(vdir_manifest_signature);
  text.push_back('\n');
  for (const std::string& name : names) {
    text += name;
    text.push_back('\n');
  }
  return text;
}

std::optional<std::set<std::string>> parse_vdir_manifest(std::string_view text) {
  std::set<std::string> names;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a line cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != vdir_manifest_signature) return std::nullopt;
      first = false;
    } else if (is_vdir_file_name(line)) {
      names.emplace(line);
    } else {
      return std::nullopt;
    }
  }
  if (first) return std::nullopt;
  return names;
}

}  // namespace doket
