// What a vdir export records of each file it wrote or read, so that a later
// run can tell an unchanged file without reading it.
//
// A file's record is one 128-bit digest (XXH3) of two things: the digest of
// its text without the DTSTAMP lines, and its identity in the folder (file,
// size, modification time; output/vdir_folder.h). A run that would write the
// same text, the DTSTAMPs aside, to a file whose identity is the one
// recorded gets the same record, and leaves the file unread. Anything else
// (a file written, touched, replaced or removed by another program; a record
// missing or damaged) gives another, and the file is read and compared as
// it would be without any record.
//
// The records live in the cache (vdir_cache_name, in the folder), apart
// from the manifest: the manifest says what the export owns, and a damaged
// one stops the run; the cache only saves reading, and one that is damaged
// or missing is left out whole, costing the run reads and nothing else. Its
// first line is vdir_cache_signature; then one line for each file,
//   <name> <32 lower-case hexadecimal digits>
// sorted by name; then a last line "# checksum " and the XXH3-128 digest of
// every octet before it, in the same hexadecimal. Each line ends with a line
// feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "export/piece_lines.h"
#include "export/vdir_manifest.h"
#include "output/vdir_folder.h"

namespace doket {

inline constexpr std::string_view vdir_cache_name = ".doket-export-cache";
inline constexpr std::string_view vdir_cache_signature =
    "# doket-export: what each of its files held when it last wrote or read it";

// The most octets a cache may have: a line for each name a manifest can
// list. A larger file is no cache and is not read.
inline constexpr std::size_t vdir_cache_most_octets = 4 * vdir_manifest_most_octets;

// A 128-bit digest.
struct VdirDigest {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const VdirDigest&, const VdirDigest&) = default;
};

// The digest of an iCalendar text's lines but those of DTSTAMP: two texts
// have the same one when same_but_for_stamps holds for them.
VdirDigest digest_but_for_stamps(std::string_view calendar);

// The record of a file whose text has that digest and that has that
// identity.
VdirDigest vdir_record(const VdirDigest& text, const VdirFileIdentity& identity);

// Writes a cache piece by piece: its signature, each record handed to add()
// (in the order of their names), and with finish() its checksum.
class VdirCacheWriter {
 public:
  explicit VdirCacheWriter(const VdirFolder::Pieces& put);
  ~VdirCacheWriter();
  VdirCacheWriter(const VdirCacheWriter&) = delete;
  VdirCacheWriter& operator=(const VdirCacheWriter&) = delete;

  void add(std::string_view name, const VdirDigest& record);
  void finish();

 private:
  void put_text(std::string_view text);

  const VdirFolder::Pieces& put_;
  struct State;
  std::unique_ptr<State> state_;  // the running digest, of xxHash's own type
  std::string piece_;
};

// Reads a cache piece by piece as it comes from its file: each record goes
// to `recorded` as its line is whole, before the checksum is known; only
// when finish() says so is any of them to be used.
class VdirCacheReader {
 public:
  using Recorded = std::function<void(std::string_view name, const VdirDigest& record)>;

  explicit VdirCacheReader(Recorded recorded);
  ~VdirCacheReader();
  VdirCacheReader(const VdirCacheReader&) = delete;
  VdirCacheReader& operator=(const VdirCacheReader&) = delete;

  void add(std::string_view piece);

  // Whether the text was a cache, whole: its signature, lines of records of
  // file names this export gives, and a last line whose checksum is that of
  // what came before it.
  [[nodiscard]] bool finish();

 private:
  void line(std::string_view text);

  Recorded recorded_;
  struct State;
  std::unique_ptr<State> state_;  // the running digest, of xxHash's own type
  PieceLines lines_;
  bool first_ = true;
  bool ended_ = false;  // the checksum line was read
  bool bad_ = false;
};

}  // namespace doket
