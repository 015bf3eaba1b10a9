/*
 * Turns UIDs into file names, checks such names, and writes and reads the lists of them. A list
 * read in pieces goes through add, which cuts it into lines for line to check, and finish gives
 * the verdict after the last piece. The first bad line sets a flag that nothing clears. Names
 * before it have already gone to the callback by then, so they count only once finish returns
 * true; parse_vdir_manifest drops its set otherwise.
 */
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
    // '%' is not among the octets kept, so a UID's own '%' becomes %25 and can't be mistaken for
    // an escape: "a@b" gives "a%40b.ics", ".a" gives "%2Ea.ics".
    if (kept_as_it_is(c) && !(i == 0 && c == '.')) {
      name.push_back(c);
    } else {
      // A plain char may be signed; without the cast an octet above 0x7F could give a negative
      // index.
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
  // vdir_file_name sets no bound on its result: a UID of 84 '@' gives 84 * 3 + 4 = 256 octets,
  // which is refused here.
  if (name.size() <= extension.size() || name.size() > max_name_octets) return false;
  if (!name.ends_with(extension) || name.front() == '.') return false;
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (stem[i] == '%') {
      // Both digits must lie within the stem: in "a%4" the '%' is at 1, and 1 + 2 reaches the size
      // 3.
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

void VdirManifestReader::line(std::string_view text) {
  if (bad_) return;
  if (first_) {
    bad_ = text != signature_;
    first_ = false;
  } else if (is_vdir_file_name(text)) {
    listed_(text);
  } else {
    bad_ = true;
  }
}

void VdirManifestReader::add(std::string_view piece) {
  // No line is longer than the signature or a name: a longer one is bad.
  const std::size_t most_octets = signature_.size() + max_name_octets;
  const auto line_of = [this](std::string_view text) { line(text); };
  if (!lines_.add(piece, most_octets, line_of, [this] { return !bad_; })) bad_ = true;
}

bool VdirManifestReader::finish(bool cut_allowed) const {
  // Still waiting for the first line, so an empty text is refused as a manifest but accepted as a
  // journal.
  if (bad_) return false;
  // A journal cut short before its first line was whole lists nothing.
  if (first_) return cut_allowed && signature_.starts_with(lines_.unended());
  return lines_.unended().empty() || cut_allowed;
}

std::optional<std::set<std::string>> parse_vdir_manifest(std::string_view text) {
  std::set<std::string> names;
  VdirManifestReader reader(vdir_manifest_signature,
                            [&names](std::string_view name) { names.emplace(name); });
  reader.add(text);
  if (!reader.finish(false)) return std::nullopt;
  return names;
}

}  // namespace doket
