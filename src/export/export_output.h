// Where an export goes: standard output, or a file that takes the place of
// its target only when the export is complete.
#pragma once

#include <string_view>

namespace doket {

class ExportOutput {
 public:
  virtual ~ExportOutput() = default;

  // Writes bytes as they are. Throws OutputError when they cannot be
  // written.
  virtual void write(std::string_view bytes) = 0;

  // Makes the export final: flushes it and, for a file, puts it in place of
  // its target. Throws OutputError. An output destroyed without commit()
  // leaves the target as it was.
  virtual void commit() = 0;
};

}  // namespace doket
