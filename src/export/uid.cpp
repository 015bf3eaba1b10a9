#include "export/uid.h"

#include <array>

namespace doket {

namespace {

using namespace std::chrono;

// FNV-1a, 64 bits: the same on every system, and enough that two different
// items of one file share a hash by chance far less often than one in a
// million million.
class Fnv1a {
 public:
  constexpr void add(std::string_view bytes) {
    for (const char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001B3ULL;
    }
  }
  constexpr void add_byte(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= 0x100000001B3ULL;
  }
  // A field of its own: its length first, so that no two lists of fields
  // run together into the same bytes.
  constexpr void add_field(std::string_view bytes) {
    add_number(bytes.size());
    add(bytes);
  }
  constexpr void add_number(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) add_byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  [[nodiscard]] constexpr std::uint64_t value() const { return hash_; }

 private:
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

void append_hex(std::string& out, std::uint64_t value) {
  std::array<char, 16> text{};
  for (std::size_t i = 16; i > 0; i -= 2) {
    const std::size_t byte = value & 0xFFU;
    text[i - 2] = hex_pairs[2 * byte];
    text[i - 1] = hex_pairs[2 * byte + 1];
    value >>= 8;
  }
  out.append(text.data(), text.size());
}

// The stem of the count-th item (from 1) with this hash, appended to out.
void append_stem(std::string& out, std::uint64_t hash, int count) {
  append_hex(out, hash);
  if (count != 1) out.append(".").append(std::to_string(count));
}

std::string stem(std::uint64_t hash, int count) {
  std::string text;
  append_stem(text, hash, count);
  return text;
}

}  // namespace

std::uint64_t dated_item_hash(const DatedItem& item) {
  Fnv1a hash = item.is_note ? note_kind : entry_kind;
  hash.add_number(static_cast<std::uint64_t>(item.day.time_since_epoch().count()));
  if (!item.is_note) {
    hash.add_byte(static_cast<std::uint8_t>(item.hour));
    hash.add_byte(static_cast<std::uint8_t>(item.minute));
  }
  hash.add_field(item.text);
  if (item.record_of_day > 0) hash.add_number(static_cast<std::uint64_t>(item.record_of_day));
  return hash.value();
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
  if (item.day != record_day_ || item.record_of_day != record_of_day_) {
    record_day_ = item.day;
    record_of_day_ = item.record_of_day;
    record_hashes_.clear();
  }
  for (auto& [seen, count] : record_hashes_) {
    if (seen == hash) return ++count;
  }
  record_hashes_.emplace_back(hash, 1);
  return 1;
}

std::string UidStems::dated(const DatedItem& item) {
  const std::uint64_t hash = dated_item_hash(item);
  return stem(hash, dated_count(item, hash));
}

void UidStems::append_dated_stem(std::string& out, const DatedItem& item) {
  const std::uint64_t hash = dated_item_hash(item);
  append_stem(out, hash, dated_count(item, hash));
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
