// The appointment file as a vdir: a folder holding one iCalendar file per
// UID, each a whole VCALENDAR with that UID's VEVENTs, as khal reads and
// vdirsyncer carries to a CalDAV server.
//
// The folder is kept in step incrementally and as the file is read: each
// file is written as soon as its events are made, never the whole calendar
// held at once. A file whose events are the same but for DTSTAMP is left as
// it is (bytes and modification time), so that a sync sees no change; a
// changed file is written whole through a temporary and a rename; a new one
// is made in place; a file whose events are gone is removed. A file whose
// record in the cache (vdir_cache.h) is the one its new text and its
// identity give is known unchanged without being read; any other is read
// and compared. The folder is made durable once, before the manifest and
// then the cache are replaced. Only the files the
// manifest (vdir_manifest.h) lists are ever replaced or removed: a file of
// the user's keeps its place, and an event whose name it has is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appointment_file/byte_reader.h"
#include "console/output_error.h"
#include "export/ics_export.h"
#include "export/vdir_cache.h"
#include "export/vdir_names.h"
#include "output/vdir_folder.h"
#include "schedule/file_report.h"

namespace doket {

// A vdir's files by name, each a whole calendar.
using VdirFiles = std::map<std::string, std::string>;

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

// The VTIMEZONE (vtimezone_of) a file of timed events carries for the days
// of its events; with no days, for every day the export covers (the days of
// a file's earlier events are not kept: a byte or two a name would be
// megabytes of a large folder, for a case that hardly arises). None for
// floating times.
using VdirZone = std::function<std::string(std::optional<DayRange> days)>;

// Brings a folder in step with the files handed to it one by one.
class VdirUpdate {
 public:
  // Reads the folder's manifest and journal. Throws VdirFailure when the
  // folder is not one of the export's (a manifest that is none, or larger
  // than one can be, is not read further).
  VdirUpdate(VdirFolder& folder, VdirRefusal refused, VdirZone zone = {});

  // The file of one UID: its name and its VEVENTs, whose occurrences lie
  // in `days`, in a calendar of their own (ics_calendar_of), with the zone's
  // VTIMEZONE of those days when the events have times in a zone. A name
  // handed on again gets these VEVENTs after those it has, and the
  // VTIMEZONE of every day of the export. Throws VdirFailure.
  void add_events(const std::string& name, std::string_view vevents, DayRange days);

  // A file, its name not handed on before, and its whole text. Throws
  // VdirFailure.
  void add(const std::string& name, std::string calendar);

  // Ends the update: owned files that were not handed on are removed only
  // when `remove_gone` (a file read only in part must not take away the
  // events it did not reach); the folder is made durable and then the
  // manifest replaced. Throws VdirFailure.
  VdirCounts finish(bool remove_gone);

  // After a failure: lists what the run leaves, as far as the folder lets
  // the manifest be rewritten, so that the manifest names every file the
  // export wrote and no file that the run failed to make.
  void settle() noexcept;

 private:
  // Each name's state, a bit each.
  static constexpr std::uint8_t listed = 1;     // by the manifest or journal found
  static constexpr std::uint8_t handed = 2;     // handed on by this run
  static constexpr std::uint8_t kept = 4;       // listed by the manifest this run writes
  static constexpr std::uint8_t pending = 8;    // to be made, in the batch
  static constexpr std::uint8_t gone = 16;      // listed, and removed by this run
  static constexpr std::uint8_t recorded = 32;  // its record is in records_

  bool read_listing(std::string_view name, bool journal);
  void read_cache();
  void record(std::size_t index, const VdirDigest& text,
              const std::optional<VdirFileIdentity>& identity);
  void forget(std::size_t index);
  void write_cache();
  std::size_t add_name(const std::string& name, std::uint8_t state);
  void add_at(std::size_t index, const std::string& name, std::string calendar);
  void update_listed(std::size_t index, const std::string& name, const std::string& calendar);
  void add_again(std::size_t index, const std::string& name, std::string_view vevents);
  [[nodiscard]] std::string vtimezone_for(std::string_view vevents, DayRange days) const;
  void make_batch();
  void write_manifest();

  VdirFolder& folder_;
  VdirRefusal refused_;
  VdirZone zone_;
  VdirNames names_;
  std::vector<std::uint8_t> states_;
  // Each name's record, where its state has `recorded`: a deque, 16 octets
  // a name, never copied whole as it grows.
  std::deque<VdirDigest> records_;
  std::size_t listing_octets_ = 0;  // of a manifest naming every name known
  bool manifest_found_ = false;
  bool journal_written_ = false;
  bool written_ = false;        // a file was written or made by this run
  bool cache_changed_ = false;  // the records are not those the cache holds
  bool cache_refused_ = false;  // something that is no regular file has its name
  // The new files to be made once the journal lists them: a batch, bounded
  // by how many and how many octets.
  std::vector<std::pair<std::size_t, std::string>> batch_;
  std::size_t batch_octets_ = 0;
  VdirCounts counts_;
};

// Brings the folder in step with `files`, as a VdirUpdate handed each of
// them in turn. Stops at the first failure, throwing VdirFailure, having
// settled the folder.
VdirCounts update_vdir(VdirFolder& folder, const VdirFiles& files, bool remove_gone,
                       const VdirRefusal& refused);

// Reads the file from its start and hands each UID's VEVENTs to the update
// that `begun` gives, as they are made; `begun` is called once the header
// is an appointment file's, before anything else is read, and the reading
// stops there when it gives none. `handed`, when given, is told how many
// UIDs have been handed on, after each. Returns false, having handed on
// nothing, when the header is not an appointment file's.
bool export_vdir(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                 const std::function<VdirUpdate*()>& begun,
                 const std::function<void(std::size_t)>& handed = {});

}  // namespace doket
