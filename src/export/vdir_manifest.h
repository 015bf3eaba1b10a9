// The names of a vdir export and the manifest of what it owns.
//
// Each UID's file is named after the UID: the octets A-Z, a-z, 0-9, '.',
// '_' and '-' as they are, every other octet (and a leading '.', which would
// hide the file) as %XX in upper-case hexadecimal, then ".ics". Every file
// system can hold such a name, and two UIDs never share one.
//
// The manifest (vdir_manifest_name, in the folder) lists the files the
// export wrote there: its first line is vdir_manifest_signature, then one
// file name per line, sorted, each line ended by a line feed. Only those
// files may be replaced or removed; every other file of the folder is the
// user's.
//
// While a run makes new files, it first lists them in the journal
// (vdir_journal_name), a file of the same form but for its signature and
// the order of its names, to which each batch of names is added before the
// files are made; its last line may be cut short by a crash. A run that
// finds a journal takes the files it names as its own too; the journal is
// removed once the manifest lists what the run left.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "export/piece_lines.h"

namespace doket {

inline constexpr std::string_view vdir_manifest_name = ".doket-export-manifest";
inline constexpr std::string_view vdir_manifest_signature =
    "# doket-export: the files of this folder that it wrote and may replace or remove";

inline constexpr std::string_view vdir_journal_name = ".doket-export-pending";
inline constexpr std::string_view vdir_journal_signature =
    "# doket-export: files it is making in this folder, its own until the manifest lists them";

// The most octets a manifest, or a journal, may have: more than the names
// of two million files. A larger file is no manifest and is not read; a run
// stops before its manifest would grow past it.
inline constexpr std::size_t vdir_manifest_most_octets = std::size_t{64} << 20U;

// The file name of the UID's file.
std::string vdir_file_name(std::string_view uid);

// Whether name is one vdir_file_name can give.
bool is_vdir_file_name(std::string_view name);

// The manifest's text for these names.
std::string vdir_manifest_text(const std::set<std::string>& names);

// The names a manifest lists; nullopt when the text is no manifest: another
// first line, or a line that is no name of this export's files.
std::optional<std::set<std::string>> parse_vdir_manifest(std::string_view text);

// Reads a manifest, or a journal, piece by piece as it comes from its file:
// each name it lists goes to `listed` once its line is whole.
class VdirManifestReader {
 public:
  VdirManifestReader(std::string_view signature, std::function<void(std::string_view)> listed)
      : signature_(signature), listed_(std::move(listed)) {}

  void add(std::string_view piece);

  // Whether the text was one: its signature first, then a name a line. A
  // last line cut short is allowed only with `cut_allowed` (a journal's),
  // and is then left out.
  [[nodiscard]] bool finish(bool cut_allowed) const;

 private:
  void line(std::string_view text);

  std::string_view signature_;
  std::function<void(std::string_view)> listed_;
  PieceLines lines_;
  bool first_ = true;
  bool bad_ = false;
};

}  // namespace doket
