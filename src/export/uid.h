// The UIDs of an export's events: from what an item is, not where it
// stands, so that a later export of an edited file keeps the UID of every
// item that was not edited.
//
// A stem is 16 hexadecimal digits, a 64-bit FNV-1a hash of:
//   a timed entry    its day, its time and its text
//   a day note       its day and its text
//   a recurring one  the ten bytes of its rule, its time and its text
// Items equal in all of these get ".2", ".3", ... after the stem, in file
// order. Equal dated items are counted within their record: the day's later
// records (rare; the program that writes the files keeps one a day) add
// their place among the day's records to the hash, so that they never take
// a UID of the first. The UID is the stem, "-k" for the k-th of the events
// one item is written as, and "@doket-export".
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "appointment_file/recurring_section.h"
#include "export/dated_reading.h"

namespace doket {

// The stem's hash of a dated item, in steps, for a writer that walks the
// item's text for its own ends and adds each byte on the way, so that the
// text is read once: the hash of what comes before the text (its kind,
// day, time and the text's length), then each of its bytes in order, then
// what follows.
std::uint64_t dated_hash_before_text(const DatedItem& item);
constexpr std::uint64_t fnv1a_prime = 0x100000001B3ULL;  // FNV-1a's, 64 bits
constexpr std::uint64_t dated_hash_add(std::uint64_t hash, char byte) {
  return (hash ^ static_cast<unsigned char>(byte)) * fnv1a_prime;
}
std::uint64_t dated_hash_after_text(std::uint64_t hash, const DatedItem& item);

// The stem's hash of a recurring entry.
std::uint64_t recurring_entry_hash(const RecurringEntry& entry);

// Gives each item of one export its stem, in file order.
class UidStems {
 public:
  // How many hashes of a record are counted in a list looked through in
  // turn; at one more, the record's counts move to a hash map, so that an
  // item costs the same however many the record holds (up to 32767). Below
  // about a hundred hashes the list takes fewer instructions than the map,
  // which allocates for each hash; most records hold a few items.
  static constexpr std::size_t few_hashes = 64;

  std::string recurring(const RecurringEntry& entry);
  // A dated item's stem, written at `at` with room for max_stem_octets: no
  // string of its own. Returns the end. hash: the item's, from the steps
  // above.
  char* put_dated_stem(char* at, const DatedItem& item, std::uint64_t hash);

 private:
  // The dated items of the record being read: where it is, and how many
  // items of each hash it has had, in the list's first few_used_ places or,
  // once it has more than few_hashes hashes, in the map alone (the list
  // then empty and without room until the next record).
  std::chrono::sys_days record_day_{};
  int record_of_day_ = -1;
  std::array<std::pair<std::uint64_t, int>, few_hashes> few_record_hashes_{};
  std::size_t few_used_ = 0;
  std::size_t few_room_ = few_hashes;  // 0 while the map counts
  std::unordered_map<std::uint64_t, int> many_record_hashes_;
  int dated_count(const DatedItem& item, std::uint64_t hash);
  int count_among_many(std::uint64_t hash);
  void start_record(const DatedItem& item);
  // Every recurring entry's so far (32767 at most).
  std::map<std::uint64_t, int> recurring_hashes_;
};

// A stem with no count, the first item of its hash: the hash's 16
// hexadecimal digits.
constexpr std::size_t uncounted_stem_octets = 16;
// The most digits of a count: an int's.
constexpr std::size_t max_count_digits = 10;
// The longest stem: the hash's digits, a dot and a count.
constexpr std::size_t max_stem_octets = uncounted_stem_octets + 1 + max_count_digits;

// What follows every UID's stem.
constexpr std::string_view uid_domain = "@doket-export";

// "<stem>@doket-export", and "<stem>-<part>@doket-export" for an item
// written as several events.
std::string event_uid(std::string_view stem);
std::string event_uid(std::string_view stem, int part);

}  // namespace doket
