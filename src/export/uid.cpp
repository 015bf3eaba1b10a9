#include "export/uid.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace doket {

namespace {

using namespace std::chrono;

// FNV-1a, 64 bits: the same on every system, and enough that two different
// items of one file share a hash by chance far less often than one in a
// million million.
class Fnv1a {
 public:
  constexpr Fnv1a() = default;
  constexpr explicit Fnv1a(std::uint64_t state) : hash_(state) {}

  constexpr void add(std::string_view bytes) {
    // Four bytes a turn: a text's hash is most of a dated item's cost, and
    // the loop's own steps would be half of it.
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
      add_byte(static_cast<std::uint8_t>(bytes[i]));
      add_byte(static_cast<std::uint8_t>(bytes[i + 1]));
      add_byte(static_cast<std::uint8_t>(bytes[i + 2]));
      add_byte(static_cast<std::uint8_t>(bytes[i + 3]));
    }
    for (; i < bytes.size(); ++i) add_byte(static_cast<std::uint8_t>(bytes[i]));
  }
  constexpr void add_byte(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= prime;
  }
  // A field of its own: its length first, so that no two lists of fields
  // run together into the same bytes.
  constexpr void add_field(std::string_view bytes) {
    add_number(bytes.size());
    add(bytes);
  }
  // Its eight bytes, the lowest first. A zero byte only multiplies by the
  // prime: the six zero bytes above a number below 65536 are one
  // multiplication by its sixth power.
  constexpr void add_number(std::uint64_t value) {
    if (value <= 0xFFFF) {
      // The common case: a text's length, a day from 1970 to 2149.
      add_byte(static_cast<std::uint8_t>(value));
      add_byte(static_cast<std::uint8_t>(value >> 8));
      hash_ *= prime_to_the_sixth;
      return;
    }
    for (int i = 0; i < 8; ++i) add_byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  [[nodiscard]] constexpr std::uint64_t value() const { return hash_; }

 private:
  static constexpr std::uint64_t prime = fnv1a_prime;
  static constexpr std::uint64_t prime_to_the_sixth = prime * prime * prime * prime * prime * prime;

  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// A dated item's hash starts with its kind: the state after it is the same
// for every note, and for every entry, and is worked out once.
constexpr Fnv1a note_kind = [] {
  Fnv1a hash;
  hash.add_field("note");
  return hash;
}();
constexpr Fnv1a entry_kind = [] {
  Fnv1a hash;
  hash.add_field("entry");
  return hash;
}();

// "00" to "ff".
constexpr std::array<char, 512> hex_pairs = [] {
  constexpr std::string_view digits = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (std::size_t n = 0; n < 256; ++n) {
    pairs[2 * n] = digits[n >> 4];
    pairs[2 * n + 1] = digits[n & 0xFU];
  }
  return pairs;
}();

// The stem of the count-th item (from 1) with this hash, written at `at`;
// returns the end.
char* put_stem(char* at, std::uint64_t hash, int count) {
  static_assert(uncounted_stem_octets == 2 * sizeof hash, "two digits a byte of the hash");
  static_assert(max_count_digits >= std::numeric_limits<int>::digits10 + 1, "room for any count");
  for (std::size_t i = uncounted_stem_octets; i > 0; i -= 2) {
    std::memcpy(at + i - 2, &hex_pairs[2 * (hash & 0xFFU)], 2);
    hash >>= 8;
  }
  at += uncounted_stem_octets;
  if (count != 1) {
    *at++ = '.';
    at = std::to_chars(at, at + max_count_digits, count).ptr;
  }
  return at;
}

std::string stem(std::uint64_t hash, int count) {
  std::array<char, max_stem_octets> text{};
  return {text.data(), put_stem(text.data(), hash, count)};
}

}  // namespace

std::uint64_t dated_hash_before_text(const DatedItem& item) {
  Fnv1a hash = item.is_note ? note_kind : entry_kind;
  hash.add_number(static_cast<std::uint64_t>(item.day.time_since_epoch().count()));
  if (!item.is_note) {
    hash.add_byte(static_cast<std::uint8_t>(item.hour));
    hash.add_byte(static_cast<std::uint8_t>(item.minute));
  }
  // The text is a field: its length, then its bytes.
  hash.add_number(item.text.size());
  return hash.value();
}

std::uint64_t dated_hash_after_text(std::uint64_t hash, const DatedItem& item) {
  Fnv1a after(hash);
  if (item.record_of_day > 0) after.add_number(static_cast<std::uint64_t>(item.record_of_day));
  return after.value();
}

std::uint64_t recurring_entry_hash(const RecurringEntry& entry) {
  const RecurringRule& r = entry.rule;
  Fnv1a hash;
  hash.add_field("recurring");
  for (const std::uint8_t byte :
       {r.year_pattern, r.month_pattern, r.day_pattern, r.weekday_pattern, r.first_year,
        r.first_month, r.first_day, r.last_year, r.last_month, r.last_day}) {
    hash.add_byte(byte);
  }
  hash.add_byte(static_cast<std::uint8_t>(entry.hour));
  hash.add_byte(static_cast<std::uint8_t>(entry.minute));
  hash.add_field(entry.text);
  return hash.value();
}

int UidStems::dated_count(const DatedItem& item, std::uint64_t hash) {
  if (item.day != record_day_ || item.record_of_day != record_of_day_) start_record(item);
  const auto few_end = few_record_hashes_.begin() + few_used_;
  for (auto few = few_record_hashes_.begin(); few != few_end; ++few) {
    if (few->first == hash) return ++few->second;
  }
  if (few_used_ < few_room_) {
    few_record_hashes_[few_used_++] = {hash, 1};
    return 1;
  }
  return count_among_many(hash);
}

// This and start_record are kept out of line (GCC and Clang read the
// attribute), so that the path of a record's few items is small enough to
// be worked into put_dated_stem: a call for each item would cost a typical
// export more than the list saves it.
[[gnu::noinline]] int UidStems::count_among_many(std::uint64_t hash) {
  if (few_room_ != 0) {
    // One hash more than the list holds: the record's counts move to the map.
    const auto few_end = few_record_hashes_.begin() + few_used_;
    many_record_hashes_.reserve(2 * few_hashes);
    many_record_hashes_.insert(few_record_hashes_.begin(), few_end);
    few_used_ = 0;
    few_room_ = 0;
  }
  return ++many_record_hashes_[hash];
}

[[gnu::noinline]] void UidStems::start_record(const DatedItem& item) {
  record_day_ = item.day;
  record_of_day_ = item.record_of_day;
  few_used_ = 0;
  if (few_room_ == 0) {
    // A new map, not a cleared one: clear() goes through every bucket, and
    // the buckets of the largest record so far would be gone through again
    // at each later record of more than a few hashes.
    many_record_hashes_ = {};
    few_room_ = few_hashes;
  }
}

char* UidStems::put_dated_stem(char* at, const DatedItem& item, std::uint64_t hash) {
  return put_stem(at, hash, dated_count(item, hash));
}

std::string UidStems::recurring(const RecurringEntry& entry) {
  const std::uint64_t hash = recurring_entry_hash(entry);
  return stem(hash, ++recurring_hashes_[hash]);
}

std::string event_uid(std::string_view stem) { return std::string(stem) + std::string(uid_domain); }

std::string event_uid(std::string_view stem, int part) {
  return std::string(stem) + "-" + std::to_string(part) + std::string(uid_domain);
}

}  // namespace doket
