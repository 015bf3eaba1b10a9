/*
 * Keeps a growing list of file names in little memory and finds a name's index by its text. A name
 * of the export's own form is stored as three numbers and rebuilt when asked for; any other text
 * is kept whole in others_, with its place there in the hash field. slots_ is an open-addressed
 * table over names_, and find and add must derive the same slot from the same text. Names are only
 * appended, so an index stays good. add does not look for a duplicate, so call find first where
 * one may come.
 */
#include "export/vdir_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>

namespace doket {

namespace {

constexpr std::string_view own_suffix = "%40doket-export.ics";
constexpr std::size_t hash_digits = 16;
constexpr std::string_view hex_digits = "0123456789abcdef";

// The longest name of the export's own form: two counts of ten digits.
constexpr std::size_t most_own_octets = hash_digits + std::size_t{2} * (1 + 10) + own_suffix.size();
using OwnText = std::array<char, most_own_octets>;

// A decimal number from 1 to INT_MAX without leading zeros at the start of
// text, after `mark`; 0 when there is none. Moves text past it.
std::uint32_t take_number(std::string_view& text, char mark, bool& bad) {
  // A missing part is no error: it gives 0 and leaves bad alone, which is free to mean "absent"
  // because a written 0 is refused below.
  if (text.empty() || text.front() != mark) return 0;
  text.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
  // Leading zeros are refused because the name is rebuilt from its number: ".01" would come back
  // as ".1", another file's name. 2147483648 overflows the int and is bad as well.
  if (digits == 0 || text.front() == '0' || error != std::errc{} || value < 1) {
    bad = true;
    return 0;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// Succeeds only for text that own_text writes back octet for octet. Sixteen digits ending in "ff",
// then ".2-3" and the suffix, give hash 255, count 2 and part 3. On failure name may be half
// filled; key_of then replaces it whole.
bool VdirNames::parse(std::string_view text, Name& name) {
  if (text.size() < hash_digits + own_suffix.size() || !text.ends_with(own_suffix)) return false;
  text.remove_suffix(own_suffix.size());
  name.hash = 0;
  for (std::size_t i = 0; i < hash_digits; ++i) {
    // Upper-case digits are not found, so such a name is kept as other text and not rebuilt in
    // lower case.
    const std::size_t digit = hex_digits.find(text[i]);
    if (digit == std::string_view::npos) return false;
    name.hash = (name.hash << 4U) | digit;
  }
  text.remove_prefix(hash_digits);
  bool bad = false;
  name.count = take_number(text, '.', bad);
  name.part = take_number(text, '-', bad);
  return !bad && text.empty();
}

namespace {

// The view returned points into the caller's array, which must outlive it.
std::string_view own_text(std::uint64_t hash, std::uint32_t count, std::uint32_t part,
                          OwnText& text) {
  char* at = text.data();
  // Filled from the right, the low four bits giving the last digit, so that small hashes keep
  // their leading zeros.
  for (std::size_t i = hash_digits; i > 0; --i) {
    at[i - 1] = hex_digits[hash & 0xFU];
    hash >>= 4U;
  }
  at += hash_digits;
  if (count != 0) {
    *at++ = '.';
    at = std::to_chars(at, text.data() + text.size(), count).ptr;
  }
  if (part != 0) {
    *at++ = '-';
    at = std::to_chars(at, text.data() + text.size(), part).ptr;
  }
  at = std::copy(own_suffix.begin(), own_suffix.end(), at);
  return {text.data(), static_cast<std::size_t>(at - text.data())};
}

}  // namespace

VdirNames::Name VdirNames::key_of(std::string_view text, std::string& other) const {
  Name key;
  if (!parse(text, key)) {
    // The hash is only a placeholder here; add puts the index into others_ in its place, while
    // find compares by text.
    key = {.hash = 0, .count = other_name, .part = 0};
    other.assign(text);
  }
  return key;
}

bool VdirNames::same(const Name& stored, const Name& key, std::string_view text) const {
  if (stored.count == other_name || key.count == other_name) {
    // The counts are compared first: when the stored name is of the own form, its hash is no index
    // and others_ must not be read with it.
    return stored.count == key.count && others_[stored.hash] == text;
  }
  return stored.hash == key.hash && stored.count == key.count && stored.part == key.part;
}

std::size_t VdirNames::slot_hash(const Name& key, std::string_view text) const {
  // Other names hash by text alone, since their hash field differs between a key being looked up
  // and the stored one.
  if (key.count == other_name) return std::hash<std::string_view>{}(text);
  std::uint64_t mixed = key.hash ^ (std::uint64_t{key.count} << 32U) ^ key.part;
  // A finaliser that spreads every bit of the key over the slot's bits.
  mixed ^= mixed >> 33U;
  mixed *= 0xFF51AFD7ED558CCDULL;
  mixed ^= mixed >> 33U;
  return static_cast<std::size_t>(mixed);
}

void VdirNames::grow_slots() {
  // The size starts at 64 and doubles, staying a power of two, so that size - 1 works as a mask.
  std::vector<std::uint32_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const Name& name = names_[i];
    const std::string_view text =
        name.count == other_name ? std::string_view(others_[name.hash]) : std::string_view();
    std::size_t slot = slot_hash(name, text) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    // Slots hold the index plus one, leaving 0 to mark an empty slot.
    slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
  slots_ = std::move(slots);
}

std::size_t VdirNames::find(std::string_view text) const {
  // Before the first add there is no slot to probe.
  if (slots_.empty()) return npos;
  std::string other;
  const Name key = key_of(text, other);
  const std::size_t mask = slots_.size() - 1;
  // The probe ends at the first empty slot. add leaves at least a quarter of them empty, and no
  // name is ever taken out, so no gap can hide a later match.
  for (std::size_t slot = slot_hash(key, text) & mask; slots_[slot] != 0;
       slot = (slot + 1) & mask) {
    const std::size_t index = slots_[slot] - 1;
    if (same(names_[index], key, text)) return index;
  }
  return npos;
}

std::size_t VdirNames::add(std::string_view text) {
  std::string other;
  Name key = key_of(text, other);
  if (key.count == other_name) {
    // Taken before the push, the size is the index the text is about to get.
    key.hash = others_.size();
    others_.push_back(std::move(other));
  }
  names_.push_back(key);
  // At most three quarters of the slots taken: a probe ends soon.
  if (4 * names_.size() > 3 * slots_.size()) {
    // The new name is already in names_, so the rebuild places it too. With 64 slots the 49th name
    // brings this about: 4 * 49 = 196 is more than 3 * 64 = 192.
    grow_slots();
  } else {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = slot_hash(key, text) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(names_.size());
  }
  return names_.size() - 1;
}

std::string VdirNames::name(std::size_t index) const {
  const Name& name = names_[index];
  if (name.count == other_name) return others_[name.hash];
  OwnText text{};
  return std::string(own_text(name.hash, name.count, name.part, text));
}

void VdirNames::sort(std::vector<std::uint32_t>& indices) const {
  std::sort(indices.begin(), indices.end(), [this](std::uint32_t a, std::uint32_t b) {
    const Name& x = names_[a];
    const Name& y = names_[b];
    if (x.count != other_name && y.count != other_name) {
      // Lower-case hexadecimal digits sort as the numbers they write.
      if (x.hash != y.hash) return x.hash < y.hash;
      OwnText x_text{};
      OwnText y_text{};
      // Equal hashes are ordered by text, not by number, to keep the order of the whole names:
      // ".10" comes before ".2", and a name without count or part before both, as '%' sorts below
      // '-' and '.'.
      return own_text(x.hash, x.count, x.part, x_text) < own_text(y.hash, y.count, y.part, y_text);
    }
    OwnText x_text{};
    OwnText y_text{};
    const std::string_view x_name = x.count == other_name
                                        ? std::string_view(others_[x.hash])
                                        : own_text(x.hash, x.count, x.part, x_text);
    const std::string_view y_name = y.count == other_name
                                        ? std::string_view(others_[y.hash])
                                        : own_text(y.hash, y.count, y.part, y_text);
    return x_name < y_name;
  });
}

}  // namespace doket
