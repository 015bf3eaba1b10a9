// Where each system writes an export: standard output, a file replaced
// whole, or a device written in place. Implemented once in posix/ and once
// in windows/.
#pragma once

#include <string>

#include "output/export_output.h"
#include "platform/file.h"
#include "platform/opened.h"

namespace doket {

// An export's output: standard output when path is empty; else a regular
// file (or a name for a new one), reached through any links, replaced
// whole on commit() by a private temporary given its mode, owner and group;
// else (a device, a FIFO, a terminal) the target itself, written in place.
// Bytes go out as they are, in binary. An output that is `input` is
// refused (Opened::is_input()) before anything is written.
Opened<ExportOutput> open_export_output(const std::string& path, const FileIdentity& input);

}  // namespace doket
