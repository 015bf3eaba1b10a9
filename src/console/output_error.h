// The one failure of the output: standard output cannot be written.
#pragma once

#include <stdexcept>
#include <string>

namespace doket {

class OutputError : public std::runtime_error {
 public:
  // reason: the system's account of the failure, as strerror() gives it.
  explicit OutputError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace doket
