// Where an export goes: standard output, a file that takes the place of its
// target only when the export is complete, or a device or FIFO written in
// place.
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
  // its target. Throws OutputError. A file destroyed without commit()
  // leaves its target as it was (a device or FIFO has what was written).
  virtual void commit() = 0;
};

}  // namespace doket
