#include "export/vdir_export.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/output_error.h"
#include "export/lines_but_stamps.h"
#include "export/vdir_cache.h"
#include "export/vdir_manifest.h"

namespace doket {

bool same_but_for_stamps(std::string_view a, std::string_view b) {
  LinesButStamps a_lines(a);
  LinesButStamps b_lines(b);
  std::string_view a_line;
  std::string_view b_line;
  for (;;) {
    const bool more_a = a_lines.next(a_line);
    const bool more_b = b_lines.next(b_line);
    if (more_a != more_b) return false;
    if (!more_a) return true;
    if (a_line != b_line) return false;
  }
}

namespace {

const std::string manifest_name(vdir_manifest_name);
const std::string journal_name(vdir_journal_name);
const std::string cache_name(vdir_cache_name);
constexpr std::string_view calendar_end = "END:VCALENDAR\r\n";

// A batch of new files: made once the journal lists them all.
constexpr std::size_t batch_most_files = 4096;
constexpr std::size_t batch_most_octets = std::size_t{4} << 20U;

// The most octets of a file of the export's own that is read to compare it
// with what it is to hold: a larger one cannot be the same but for DTSTAMP,
// and is replaced without being read.
std::size_t most_compared_octets(std::size_t new_octets) {
  return 2 * new_octets + std::size_t{64} * 1024;
}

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

const std::string not_regular = "not a regular file; left as it is";
const std::string taken = "a file that doket-export did not write has this name; left as it is";

// The calendar with vevents after the VEVENTs it holds, and `vtimezone`
// (when not empty) in place of the VTIMEZONE it holds, or before its first
// VEVENT.
std::string with_events_added(std::string calendar, std::string_view vevents,
                              std::string_view vtimezone) {
  if (calendar.ends_with(calendar_end)) calendar.resize(calendar.size() - calendar_end.size());
  calendar += vevents;
  calendar += calendar_end;
  if (vtimezone.empty()) return calendar;
  constexpr std::string_view begin = "BEGIN:VTIMEZONE\r\n";
  constexpr std::string_view end = "END:VTIMEZONE\r\n";
  const std::size_t from = calendar.find(begin);
  if (from != std::string::npos) {
    const std::size_t to = calendar.find(end, from);
    if (to != std::string::npos) {
      calendar.replace(from, to + end.size() - from, vtimezone);
      return calendar;
    }
  }
  const std::size_t first_event = calendar.find("BEGIN:VEVENT\r\n");
  calendar.insert(first_event == std::string::npos ? 0 : first_event, vtimezone);
  return calendar;
}

// Whether VEVENTs have a time in a zone, which their calendar's VTIMEZONE
// explains: a file of day notes has none, and stays as it was written
// floating.
bool zoned(std::string_view vevents) {
  return vevents.find("\r\nDTSTART;TZID=") != std::string_view::npos;
}

}  // namespace

VdirUpdate::VdirUpdate(VdirFolder& folder, VdirRefusal refused, VdirZone zone)
    : folder_(folder), refused_(std::move(refused)), zone_(std::move(zone)) {
  listing_octets_ = vdir_manifest_signature.size() + 1;
  manifest_found_ = read_listing(vdir_manifest_name, false);
  if (read_listing(vdir_journal_name, true)) {
    // A run cut short: what its journal names is listed now, and the
    // journal goes, so that this run's journal begins afresh.
    for (std::uint8_t& state : states_) state |= kept;
    write_manifest();
    for (std::uint8_t& state : states_) state = listed;
    naming(journal_name, [&] { return folder_.remove(journal_name); });
  }
  read_cache();
}

// Reads the records of the cache, of the names listed; none when it is
// missing, or is no cache whole.
void VdirUpdate::read_cache() {
  VdirCacheReader reader([this](std::string_view name, const VdirDigest& digest) {
    const std::size_t index = names_.find(name);
    if (index == VdirNames::npos) {
      cache_changed_ = true;  // a name no longer listed
      return;
    }
    records_[index] = digest;
    states_[index] |= recorded;
  });
  const VdirFolder::Entry entry = naming(cache_name, [&] {
    return folder_.read_pieces(
        cache_name, vdir_cache_most_octets,
        [&reader](std::string_view piece) { reader.add(piece); }, nullptr);
  });
  cache_refused_ = entry == VdirFolder::Entry::other;
  if (entry == VdirFolder::Entry::regular_file && reader.finish()) return;
  // Not one whole: none of it is believed.
  for (std::uint8_t& state : states_) state &= static_cast<std::uint8_t>(~recorded);
  cache_changed_ = true;
}

// The record of the file at index, whose text has that digest, as written
// or read with that identity; forgotten when the identity is not known.
void VdirUpdate::record(std::size_t index, const VdirDigest& text,
                        const std::optional<VdirFileIdentity>& identity) {
  if (!identity) {
    forget(index);
    return;
  }
  const VdirDigest digest = vdir_record(text, *identity);
  std::uint8_t& state = states_[index];
  if ((state & recorded) != 0 && records_[index] == digest) return;
  records_[index] = digest;
  state |= recorded;
  cache_changed_ = true;
}

void VdirUpdate::forget(std::size_t index) {
  if ((states_[index] & recorded) == 0) return;
  states_[index] &= static_cast<std::uint8_t>(~recorded);
  cache_changed_ = true;
}

// Reads the manifest, or the journal, at name; false when there is none.
bool VdirUpdate::read_listing(std::string_view name, bool journal) {
  const std::string file(name);
  VdirManifestReader reader(journal ? vdir_journal_signature : vdir_manifest_signature,
                            [this, journal](std::string_view listed_name) {
                              // The journal's names, until the manifest lists them too.
                              if (names_.find(listed_name) == VdirNames::npos) {
                                add_name(std::string(listed_name), journal ? kept : listed);
                              }
                            });
  const VdirFolder::Entry entry = naming(file, [&] {
    return folder_.read_pieces(
        file, vdir_manifest_most_octets, [&reader](std::string_view piece) { reader.add(piece); },
        nullptr);
  });
  switch (entry) {
    case VdirFolder::Entry::missing:
      return false;
    case VdirFolder::Entry::other:
      throw VdirFailure(file, "not a regular file; the folder is left as it is");
    case VdirFolder::Entry::too_large:
      throw VdirFailure(file,
                        "larger than a manifest of doket-export's can be; the folder is left as "
                        "it is");
    case VdirFolder::Entry::regular_file:
      break;
  }
  if (!reader.finish(journal)) {
    throw VdirFailure(file, "not a manifest of doket-export's; the folder is left as it is");
  }
  return true;
}

std::size_t VdirUpdate::add_name(const std::string& name, std::uint8_t state) {
  listing_octets_ += name.size() + 1;
  if (listing_octets_ > vdir_manifest_most_octets) {
    throw VdirFailure(manifest_name, "more files than a manifest can list; stopped at " + name);
  }
  states_.push_back(state);
  records_.emplace_back();
  return names_.add(name);
}

std::string VdirUpdate::vtimezone_for(std::string_view vevents, DayRange days) const {
  return zone_ && zoned(vevents) ? zone_(days) : std::string();
}

void VdirUpdate::add_events(const std::string& name, std::string_view vevents, DayRange days) {
  const std::size_t index = names_.find(name);
  if (index != VdirNames::npos && (states_[index] & handed) != 0) {
    add_again(index, name, vevents);
    return;
  }
  add_at(index, name, ics_calendar_of(vevents, vtimezone_for(vevents, days)));
}

void VdirUpdate::add(const std::string& name, std::string calendar) {
  add_at(names_.find(name), name, std::move(calendar));
}

// add() of a name whose index names_.find() gave.
void VdirUpdate::add_at(std::size_t index, const std::string& name, std::string calendar) {
  if (index != VdirNames::npos) {
    states_[index] |= handed;
    update_listed(index, name, calendar);
    return;
  }
  // Not the export's: only whether something has the name is looked at.
  std::string nothing;
  if (naming(name, [&] { return folder_.read(name, nothing, 0); }) != VdirFolder::Entry::missing) {
    add_name(name, handed);
    refused_(name, taken);
    return;
  }
  batch_octets_ += calendar.size();
  batch_.emplace_back(add_name(name, handed | pending), std::move(calendar));
  if (batch_.size() >= batch_most_files || batch_octets_ >= batch_most_octets) make_batch();
}

void VdirUpdate::update_listed(std::size_t index, const std::string& name,
                               const std::string& calendar) {
  std::uint8_t& state = states_[index];
  const VdirDigest text = digest_but_for_stamps(calendar);
  if ((state & recorded) != 0) {
    // Known unchanged when it is the file recorded, holding the same text
    // but for its stamps: not read.
    VdirFileIdentity found;
    if (naming(name, [&] { return folder_.look(name, found); }) ==
            VdirFolder::Entry::regular_file &&
        vdir_record(text, found) == records_[index]) {
      state |= kept;
      ++counts_.unchanged;
      return;
    }
  }
  std::string old;
  VdirFileIdentity read;
  const VdirFolder::Entry entry = naming(name, [&] {
    return folder_.read(name, old, most_compared_octets(calendar.size()), &read);
  });
  std::optional<VdirFileIdentity> written;
  switch (entry) {
    case VdirFolder::Entry::missing:
      // Removed by the user: made again.
      if (naming(name, [&] { return folder_.write(name, calendar, false, &written); })) {
        state |= kept;
        ++counts_.written;
        written_ = true;
        record(index, text, written);
      } else {
        forget(index);
        refused_(name, taken);
      }
      return;
    case VdirFolder::Entry::other:
      forget(index);
      refused_(name, not_regular);
      return;
    case VdirFolder::Entry::regular_file:
      if (same_but_for_stamps(old, calendar)) {
        state |= kept;
        ++counts_.unchanged;
        record(index, text, read);
        return;
      }
      break;
    case VdirFolder::Entry::too_large:
      break;
  }
  // Listed while it is replaced: a failure leaves the old file, still the
  // export's, and no record of it.
  state |= kept;
  forget(index);
  if (!naming(name, [&] { return folder_.write(name, calendar, true, &written); })) {
    state &= static_cast<std::uint8_t>(~kept);
    refused_(name, not_regular);
    return;
  }
  ++counts_.written;
  written_ = true;
  record(index, text, written);
}

// A name handed on again, its events after those its file holds: its file
// in the batch, or in the folder as this run left it.
void VdirUpdate::add_again(std::size_t index, const std::string& name, std::string_view vevents) {
  const auto vtimezone = [&](std::string_view held) {
    return zone_ && (zoned(held) || zoned(vevents)) ? zone_(std::nullopt) : std::string();
  };
  const std::uint8_t state = states_[index];
  if ((state & pending) != 0) {
    for (auto& [batched, calendar] : batch_) {
      if (batched != index) continue;
      batch_octets_ += vevents.size();
      const std::string zone = vtimezone(calendar);
      calendar = with_events_added(std::move(calendar), vevents, zone);
      return;
    }
  }
  if ((state & kept) == 0) return;  // refused, and said so
  std::string calendar;
  const VdirFolder::Entry entry =
      naming(name, [&] { return folder_.read(name, calendar, static_cast<std::size_t>(-1)); });
  if (entry != VdirFolder::Entry::regular_file) return;
  const std::string zone = vtimezone(calendar);
  calendar = with_events_added(std::move(calendar), vevents, zone);
  forget(index);
  std::optional<VdirFileIdentity> written;
  if (!naming(name, [&] { return folder_.write(name, calendar, true, &written); })) {
    states_[index] &= static_cast<std::uint8_t>(~kept);
    refused_(name, not_regular);
    return;
  }
  written_ = true;
  record(index, digest_but_for_stamps(calendar), written);
}

// Lists the batch's names in the journal, durably, then makes their files.
void VdirUpdate::make_batch() {
  if (batch_.empty()) return;
  std::string lines;
  if (!journal_written_) {
    lines = vdir_journal_signature;
    lines.push_back('\n');
  }
  for (const auto& file : batch_) {
    lines += names_.name(file.first);
    lines.push_back('\n');
  }
  if (!naming(journal_name, [&] { return folder_.append(journal_name, lines); })) {
    throw VdirFailure(journal_name, "not a regular file; the folder is left as it is");
  }
  journal_written_ = true;
  for (auto& file : batch_) {
    const std::size_t index = file.first;
    std::string& calendar = file.second;
    const std::string name = names_.name(index);
    std::uint8_t& state = states_[index];
    std::optional<VdirFileIdentity> written;
    const bool made = naming(name, [&] { return folder_.write(name, calendar, false, &written); });
    state &= static_cast<std::uint8_t>(~pending);
    if (!made) {
      std::string().swap(calendar);
      refused_(name, taken);
      continue;
    }
    record(index, digest_but_for_stamps(calendar), written);
    std::string().swap(calendar);
    state |= kept;
    ++counts_.written;
    written_ = true;
  }
  batch_.clear();
  batch_octets_ = 0;
}

// Replaces the manifest with the names kept, when they are not those it
// lists.
void VdirUpdate::write_manifest() {
  bool changed = !manifest_found_;
  for (std::size_t i = 0; i < states_.size() && !changed; ++i) {
    changed = ((states_[i] & listed) != 0) != ((states_[i] & kept) != 0);
  }
  if (!changed) return;
  const std::vector<std::uint32_t> names =
      names_.sorted([this](std::size_t i) { return (states_[i] & kept) != 0; });
  const VdirFolder::Bytes text = [&](const VdirFolder::Pieces& put) {
    std::string piece(vdir_manifest_signature);
    piece.push_back('\n');
    for (const std::uint32_t index : names) {
      piece += names_.name(index);
      piece.push_back('\n');
      if (piece.size() >= std::size_t{64} * 1024) {
        put(piece);
        piece.clear();
      }
    }
    put(piece);
  };
  if (!naming(manifest_name,
              [&] { return folder_.write_pieces(manifest_name, text, true, nullptr); })) {
    throw VdirFailure(manifest_name, "not a regular file; the folder is left as it is");
  }
  naming(manifest_name, [&] { folder_.sync(); });
  // What it lists now is what the folder was found with.
  for (std::uint8_t& state : states_) {
    state = (state & kept) != 0 ? static_cast<std::uint8_t>(state | listed)
                                : static_cast<std::uint8_t>(state & ~listed);
  }
  manifest_found_ = true;
}

VdirCounts VdirUpdate::finish(bool remove_gone) {
  make_batch();
  for (std::size_t i = 0; i < states_.size(); ++i) {
    std::uint8_t& state = states_[i];
    if ((state & listed) == 0 || (state & handed) != 0) continue;
    if (!remove_gone) {
      state |= kept;
      continue;
    }
    // Listed until it is gone.
    state |= kept;
    const std::string name = names_.name(i);
    if (naming(name, [&] { return folder_.remove(name); })) ++counts_.removed;
    forget(i);
    state = static_cast<std::uint8_t>((state & ~kept) | gone);
  }
  // Every file the manifest and the cache are to name durable before they
  // name them.
  if (written_ || counts_.removed != 0) naming(manifest_name, [&] { folder_.sync(); });
  write_manifest();
  write_cache();
  if (journal_written_) {
    naming(journal_name, [&] { return folder_.remove(journal_name); });
    journal_written_ = false;
  }
  return counts_;
}

// Replaces the cache with the records of the files the manifest lists,
// when they are not those it holds. Its bytes need not be durable: a cache
// lost, or older than the files, only costs a later run reads.
void VdirUpdate::write_cache() {
  if (!cache_changed_ || cache_refused_) return;
  const std::vector<std::uint32_t> names = names_.sorted([this](std::size_t i) {
    return (states_[i] & (kept | recorded)) == (kept | recorded);
  });
  const VdirFolder::Bytes text = [&](const VdirFolder::Pieces& put) {
    VdirCacheWriter writer(put);
    for (const std::uint32_t index : names) writer.add(names_.name(index), records_[index]);
    writer.finish();
  };
  // Something else at its name: the folder does without a cache.
  naming(cache_name, [&] { return folder_.write_pieces(cache_name, text, true, nullptr); });
  cache_changed_ = false;
}

void VdirUpdate::settle() noexcept {
  try {
    // What was not reached yet stays as it was; what was to be made and
    // was not is not listed.
    for (std::uint8_t& state : states_) {
      if ((state & listed) != 0 && (state & (handed | gone)) == 0) state |= kept;
    }
    batch_.clear();
    write_manifest();
    // Its records are true of what the run leaves: each file written was
    // recorded after it was written, or forgotten.
    write_cache();
    if (journal_written_) folder_.remove(journal_name);
  } catch (const OutputError&) {
    // The first failure is the one told; the journal, left, still names
    // every file the run made.
  }
}

VdirCounts update_vdir(VdirFolder& folder, const VdirFiles& files, bool remove_gone,
                       const VdirRefusal& refused) {
  VdirUpdate update(folder, refused);
  try {
    for (const auto& [name, calendar] : files) update.add(name, calendar);
    return update.finish(remove_gone);
  } catch (const VdirFailure&) {
    update.settle();
    throw;
  }
}

bool export_vdir(ByteReader& reader, const IcsCalendar& calendar, const FileReport& report,
                 const std::function<VdirUpdate*()>& begun,
                 const std::function<void(std::size_t)>& handed) {
  // The VEVENTs of one UID come one after another: gathered until the next
  // UID's, then handed on as one file.
  VdirUpdate* update = nullptr;
  std::string name;
  std::string vevents;
  DayRange days;
  std::size_t count = 0;
  const auto hand_on = [&] {
    update->add_events(name, vevents, days);
    if (handed) handed(++count);
  };
  // Ends the reading when there is no update to hand the events to.
  struct NotBegun {};
  try {
    const bool accepted = export_ics_events(
        reader, calendar, report,
        [&](std::string_view uid, std::string_view vevent, DayRange event_days) {
          std::string uid_name = vdir_file_name(uid);
          if (uid_name != name) {
            if (!name.empty()) hand_on();
            name = std::move(uid_name);
            vevents.clear();
            days = event_days;
          }
          vevents += vevent;
          days = {std::min(days.first, event_days.first), std::max(days.last, event_days.last)};
        },
        [&] {
          update = begun();
          if (update == nullptr) throw NotBegun{};
        });
    if (!accepted) return false;
  } catch (const NotBegun&) {
    return true;
  }
  if (!name.empty()) hand_on();
  return true;
}

}  // namespace doket
