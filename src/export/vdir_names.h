// The names of a vdir's files, kept compactly, for a folder of a million
// files or more.
//
// A name of the form the export gives its own events,
//   <16 lower-case hexadecimal digits>[.<count>][-<part>]%40doket-export.ics
// (the UID's stem, its count from 2 and its part from 1, in decimal without
// leading zeros), is kept as 16 octets; any other name as its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace doket {

class VdirNames {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Adds the name `text`, which is not among them yet; returns its index (the names
  // are numbered from 0 in the order they were added).
  std::size_t add(std::string_view text);

  // The index of the name `text`, or npos.
  [[nodiscard]] std::size_t find(std::string_view text) const;

  [[nodiscard]] std::size_t size() const { return names_.size(); }

  // The name of that index, as text.
  [[nodiscard]] std::string name(std::size_t index) const;

  // The indices for which `wanted` holds, in the order of their names'
  // octets.
  template <class Wanted>
  [[nodiscard]] std::vector<std::uint32_t> sorted(const Wanted& wanted) const {
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (wanted(i)) indices.push_back(static_cast<std::uint32_t>(i));
    }
    sort(indices);
    return indices;
  }

 private:
  // A name of the export's own form; or, with count == other_name, the
  // index in others_ of a name kept as text.
  struct Name {
    std::uint64_t hash = 0;
    std::uint32_t count = 0;  // 0: none
    std::uint32_t part = 0;   // 0: none
  };
  static constexpr std::uint32_t other_name = 0xFFFFFFFFU;

  static bool parse(std::string_view text, Name& name);
  [[nodiscard]] Name key_of(std::string_view text, std::string& other) const;
  [[nodiscard]] bool same(const Name& stored, const Name& key, std::string_view text) const;
  [[nodiscard]] std::size_t slot_hash(const Name& key, std::string_view text) const;
  void grow_slots();
  void sort(std::vector<std::uint32_t>& indices) const;

  // A deque: grown in blocks, never copied whole as a vector is when it
  // grows, which would double the peak for a million names.
  std::deque<Name> names_;
  std::vector<std::string> others_;
  // Open addressing: each slot 0 (empty) or an index of names_ plus one.
  std::vector<std::uint32_t> slots_;
};

}  // namespace doket
