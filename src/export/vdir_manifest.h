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
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace doket {

inline constexpr std::string_view vdir_manifest_name = ".doket-export-manifest";
inline constexpr std::string_view vdir_manifest_signature =
    "# doket-export: the files of this folder that it wrote and may replace or remove";

// The file name of the UID's file.
std::string vdir_file_name(std::string_view uid);

// Whether name is one vdir_file_name can give.
bool is_vdir_file_name(std::string_view name);

// The manifest's text for these names.
std::string vdir_manifest_text(const std::set<std::string>& names);

// The names a manifest lists; nullopt when the text is no manifest: another
// first line, or a line that is no name of this export's files.
std::optional<std::set<std::string>> parse_vdir_manifest(std::string_view text);

}  // namespace doket
