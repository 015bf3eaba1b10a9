#include "platform/temporary_name.h"

#include <random>
#include <string_view>

namespace doket {

std::string temporary_name() {
  // Seeded once per run: the names of one run differ from each other, and
  // from another run's.
  static std::mt19937_64 random{std::random_device{}()};
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int random_letters = 12;
  std::string name = ".doket-export-";
  for (int i = 0; i < random_letters; ++i) name += letters[random() % letters.size()];
  return name;
}

}  // namespace doket
