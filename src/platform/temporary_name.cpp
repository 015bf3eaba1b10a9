#include "platform/temporary_name.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

namespace doket {

namespace {

constexpr std::string_view prefix = ".doket-export-";
constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t random_letters = 12;  // 36^12 fits in the 64 bits drawn

}  // namespace

std::string temporary_name() {
  // Seeded once per run: the names of one run differ from each other, and
  // from another run's.
  static std::mt19937_64 random{std::random_device{}()};
  std::string name(prefix.size() + random_letters, '\0');
  prefix.copy(name.data(), prefix.size());
  std::uint64_t drawn = random();
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    name[i] = letters[drawn % letters.size()];
    drawn /= letters.size();
  }
  return name;
}

bool is_temporary_name(std::string_view name) {
  if (name.size() != prefix.size() + random_letters || !name.starts_with(prefix)) return false;
  return name.find_first_not_of(letters, prefix.size()) == std::string_view::npos;
}

}  // namespace doket
