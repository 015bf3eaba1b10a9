// The appointment file as a vdir: a folder holding one iCalendar file per
// UID, each a whole VCALENDAR with that UID's VEVENTs, as khal reads and
// vdirsyncer carries to a CalDAV server.
//
// The folder is kept in step incrementally: a file whose events are the
// same but for DTSTAMP is left as it is (bytes and modification time), so
// that a sync sees no change; a new or changed file is written whole through
// a temporary and a rename; a file whose events are gone is removed. Only
// the files the manifest (vdir_manifest.h) lists are ever replaced or
// removed: a file of the user's keeps its place, and an event whose name it
// has is refused.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "appointment_file/byte_reader.h"
#include "console/output_error.h"
#include "export/ics_export.h"
#include "output/vdir_folder.h"
#include "schedule/file_report.h"

namespace doket {

// A vdir's files by name, each a whole calendar.
using VdirFiles = std::map<std::string, std::string>;

// Reads the file from its start: the events export_ics writes, grouped by
// UID into one calendar each. nullopt, as for export_ics, when the header
// is not an appointment file's.
std::optional<VdirFiles> vdir_files(ByteReader& reader, const IcsCalendar& calendar,
                                    const FileReport& report);

// Whether two iCalendar texts have the same lines once their DTSTAMP lines
// are left out.
bool same_but_for_stamps(std::string_view a, std::string_view b);

// A file of the folder (or, with an empty name, the folder) that could not
// be read, written or removed.
class VdirFailure : public OutputError {
 public:
  VdirFailure(std::string name, const std::string& reason)
      : OutputError(reason), name_(std::move(name)) {}
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string name_;
};

struct VdirCounts {
  std::size_t written = 0;
  std::size_t unchanged = 0;
  std::size_t removed = 0;
};

// A file the export would write that it may not: its name and why.
using VdirRefusal = std::function<void(const std::string& name, const std::string& reason)>;

// Brings the folder in step with `files`. Owned files that are not among
// them are removed only when `remove_gone`: a file read only in part must
// not take away the events it did not reach. Stops at the first failure,
// throwing VdirFailure: what was done by then is consistent, and the
// manifest lists every file the export wrote and, as far as the folder
// lets it be rewritten, no file that the run failed to make.
VdirCounts update_vdir(VdirFolder& folder, const VdirFiles& files, bool remove_gone,
                       const VdirRefusal& refused);

}  // namespace doket
