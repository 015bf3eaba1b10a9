#include "export/vdir_export.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "export/vdir_manifest.h"

namespace doket {

std::optional<VdirFiles> vdir_files(ByteReader& reader, const IcsCalendar& calendar,
                                    const FileReport& report) {
  // Each UID's events, and the days they lie on.
  struct Events {
    std::string vevents;
    DayRange days;
  };
  std::map<std::string, Events> events_by_uid;
  const bool accepted = export_ics_events(
      reader, calendar, report, [&](std::string_view uid, std::string_view vevent, DayRange days) {
        const auto [at, added] = events_by_uid.try_emplace(std::string(uid), Events{{}, days});
        at->second.vevents += vevent;
        at->second.days.first = std::min(at->second.days.first, days.first);
        at->second.days.last = std::max(at->second.days.last, days.last);
      });
  if (!accepted) return std::nullopt;
  // Each file of timed events carries the VTIMEZONE of its own events'
  // days: it changes only when they do, and a file of one day holds only
  // that day's offset. A file of day notes has none, and stays as it was
  // written floating.
  VdirFiles files;
  for (auto& [uid, events] : events_by_uid) {
    const bool timed = events.vevents.find("\r\nDTSTART;TZID=") != std::string::npos;
    files.emplace(vdir_file_name(uid),
                  ics_calendar_of(events.vevents,
                                  timed ? vtimezone_of(calendar, events.days) : std::string()));
    std::string().swap(events.vevents);
  }
  return files;
}

namespace {

// The content lines' physical lines but those of DTSTAMP (its first line
// and the continuation lines after it).
std::vector<std::string_view> lines_but_stamps(std::string_view text) {
  std::vector<std::string_view> lines;
  bool in_stamp = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    if (line.front() == ' ' || line.front() == '\t') {
      if (!in_stamp) lines.push_back(line);
      continue;
    }
    in_stamp = line.starts_with("DTSTAMP:") || line.starts_with("DTSTAMP;");
    if (!in_stamp) lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool same_but_for_stamps(std::string_view a, std::string_view b) {
  return lines_but_stamps(a) == lines_but_stamps(b);
}

namespace {

const std::string manifest_name(vdir_manifest_name);

// What `operation` returns; its failure as a VdirFailure that names `name`.
template <class Operation>
auto naming(const std::string& name, const Operation& operation) {
  try {
    return operation();
  } catch (const VdirFailure&) {
    throw;
  } catch (const OutputError& failure) {
    throw VdirFailure(name, failure.what());
  }
}

// The folder's operations, each failure named after its file.
class NamedFolder {
 public:
  explicit NamedFolder(VdirFolder& folder) : folder_(folder) {}

  VdirFolder::Entry read(const std::string& name, std::string& bytes) {
    return naming(name, [&] { return folder_.read(name, bytes); });
  }
  bool write(const std::string& name, std::string_view bytes, bool replace) {
    return naming(name, [&] { return folder_.write(name, bytes, replace); });
  }
  bool remove(const std::string& name) {
    return naming(name, [&] { return folder_.remove(name); });
  }

 private:
  VdirFolder& folder_;
};

// The files the manifest lists, as `manifest` holds it (empty when there is
// none). Throws VdirFailure when the folder is not one of the export's.
std::set<std::string> read_owned(NamedFolder& folder, std::string& manifest) {
  switch (folder.read(manifest_name, manifest)) {
    case VdirFolder::Entry::missing:
      manifest.clear();
      return {};
    case VdirFolder::Entry::other:
      throw VdirFailure(manifest_name, "not a regular file; the folder is left as it is");
    case VdirFolder::Entry::regular_file:
      break;
  }
  auto listed = parse_vdir_manifest(manifest);
  if (!listed) {
    throw VdirFailure(manifest_name,
                      "not a manifest of doket-export's; the folder is left as it is");
  }
  return std::move(*listed);
}

// What bringing the folder in step takes, worked out before anything is
// written.
struct VdirPlan {
  std::vector<const VdirFiles::value_type*> to_replace;
  std::vector<const VdirFiles::value_type*> to_create;
  std::vector<std::string> gone;
  std::set<std::string> keep;  // owned, and staying so
};

VdirPlan plan_update(NamedFolder& folder, const VdirFiles& files,
                     const std::set<std::string>& owned, bool remove_gone,
                     const VdirRefusal& refused, VdirCounts& counts) {
  VdirPlan plan;
  std::string old;
  for (const auto& file : files) {
    const std::string& name = file.first;
    const VdirFolder::Entry entry = folder.read(name, old);
    if (entry == VdirFolder::Entry::missing) {
      plan.to_create.push_back(&file);
    } else if (!owned.contains(name)) {
      refused(name, "a file that doket-export did not write has this name; left as it is");
    } else if (entry == VdirFolder::Entry::other) {
      refused(name, "not a regular file; left as it is");
    } else {
      plan.keep.insert(name);
      if (same_but_for_stamps(old, file.second)) {
        ++counts.unchanged;
      } else {
        plan.to_replace.push_back(&file);
      }
    }
  }
  for (const std::string& name : owned) {
    if (files.contains(name)) continue;
    if (remove_gone) {
      plan.gone.push_back(name);
    } else {
      plan.keep.insert(name);
    }
  }
  return plan;
}

}  // namespace

VdirCounts update_vdir(VdirFolder& raw_folder, const VdirFiles& files, bool remove_gone,
                       const VdirRefusal& refused) {
  NamedFolder folder(raw_folder);
  std::string manifest;
  const std::set<std::string> owned = read_owned(folder, manifest);
  VdirCounts counts;
  VdirPlan plan = plan_update(folder, files, owned, remove_gone, refused, counts);
  std::set<std::string>& keep = plan.keep;

  // A file is listed before it is made, so that however a run ends no file
  // of the export's is taken for the user's.
  const auto put_manifest = [&](const std::set<std::string>& names) {
    const std::string text = vdir_manifest_text(names);
    if (text == manifest) return;
    if (!folder.write(manifest_name, text, true)) {
      throw VdirFailure(manifest_name, "not a regular file; the folder is left as it is");
    }
    manifest = text;
  };
  // The files to be removed are listed until they are gone.
  std::set<std::string> still_to_remove(plan.gone.begin(), plan.gone.end());
  try {
    if (!plan.to_create.empty()) {
      std::set<std::string> intended = owned;
      for (const auto* file : plan.to_create) intended.insert(file->first);
      put_manifest(intended);
    }
    for (const auto* file : plan.to_replace) {
      if (!folder.write(file->first, file->second, true)) {
        keep.erase(file->first);
        refused(file->first, "not a regular file; left as it is");
        continue;
      }
      ++counts.written;
    }
    for (const auto* file : plan.to_create) {
      if (!folder.write(file->first, file->second, false)) {
        refused(file->first, "a file that doket-export did not write has this name; left as it is");
        continue;
      }
      keep.insert(file->first);
      ++counts.written;
    }
    for (const std::string& name : plan.gone) {
      if (folder.remove(name)) ++counts.removed;
      still_to_remove.erase(name);
    }
  } catch (const VdirFailure&) {
    // The manifest named the new files before they were made: it names
    // again only what the run leaves, so that a file it failed to make is
    // not taken for its own when the user makes one of that name. When the
    // folder refuses that too, the first failure is the one told.
    keep.insert(still_to_remove.begin(), still_to_remove.end());
    try {
      put_manifest(keep);
    } catch (const OutputError&) {
    }
    throw;
  }
  put_manifest(keep);
  return counts;
}

}  // namespace doket
