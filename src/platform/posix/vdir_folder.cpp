// A vdir export's folder on POSIX: every operation relative to one
// descriptor of the folder. A new file is made at its own name, exclusively
// (O_EXCL, so that nothing there is opened, a link not followed) and
// written in place; a replaced file is written to a private temporary
// (O_EXCL, mode 0600), given the replaced file's mode and, as far as the
// user may set it, its owner, and renamed over it. No file is synced by
// itself: sync() makes the whole folder durable at once (syncfs where there
// is one). A temporary, or a new file not yet whole, is removed when
// SIGINT, SIGTERM or SIGHUP ends the run; one that an earlier run left
// (killed without a chance to remove it) is removed when the folder is
// opened. One run at a time keeps a folder: the folder is locked (flock)
// while it is open. A file's identity is its inode, size and modification
// time to the nanosecond, from fstat of the file as it was written or read,
// or fstatat of its name in the folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/output_error.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/file_attributes.h"
#include "platform/posix/removed_on_signal.h"
#include "platform/posix/temporary_file.h"
#include "platform/temporary_name.h"
#include "platform/vdir_folder.h"

namespace doket {

namespace {

[[noreturn]] void fail(int error) { throw OutputError(std::strerror(error)); }

// The octets read or written at a time: a few pages.
constexpr std::size_t piece_octets = std::size_t{64} * 1024;

VdirFileIdentity identity_in(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
              static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// Removes a file that a run made unless it was put in place.
struct Unlinker {
  int dir;
  std::string name;
  ~Unlinker() {
    if (!name.empty()) ::unlinkat(dir, name.c_str(), 0);
  }
};

class PosixVdirFolder final : public VdirFolder {
 public:
  PosixVdirFolder(Descriptor dir, mode_t new_file_mode)
      : dir_(std::move(dir)), new_file_mode_(new_file_mode) {}
  ~PosixVdirFolder() override { ::fsync(dir_.get()); }
  PosixVdirFolder(const PosixVdirFolder&) = delete;
  PosixVdirFolder& operator=(const PosixVdirFolder&) = delete;

  Entry read_pieces(const std::string& name, std::size_t most_octets, const Pieces& piece,
                    VdirFileIdentity* identity) override {
    // Without blocking on a FIFO, and without following a link; without
    // marking the file read, where the user may ask that (an unchanged
    // re-run then changes nothing at all).
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
#ifdef O_NOATIME
    int fd = ::openat(dir_.get(), name.c_str(), flags | (use_noatime_ ? O_NOATIME : 0));
    if (fd < 0 && errno == EPERM && use_noatime_) {
      // A file of another owner's.
      use_noatime_ = false;
      fd = ::openat(dir_.get(), name.c_str(), flags);
    }
#else
    const int fd = ::openat(dir_.get(), name.c_str(), flags);
#endif
    const Descriptor file(fd);
    if (file.get() < 0) {
      if (errno == ENOENT) return Entry::missing;
      if (errno == ELOOP || errno == ENXIO || errno == EISDIR) return Entry::other;
      fail(errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail(errno);
    if (!S_ISREG(status.st_mode)) return Entry::other;
    if (identity != nullptr) *identity = identity_in(status);
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    if (size > most_octets) return Entry::too_large;
    // Up to the size it has now: a file that grows meanwhile is read as it
    // was, and one that shrinks to its end.
    if (read_buffer_.empty()) read_buffer_.resize(piece_octets);
    std::uintmax_t left = size;
    while (left > 0) {
      const std::size_t asked =
          left < read_buffer_.size() ? static_cast<std::size_t>(left) : read_buffer_.size();
      const ssize_t got = ::read(file.get(), read_buffer_.data(), asked);
      if (got < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      if (got == 0) break;
      left -= static_cast<std::uintmax_t>(got);
      piece({read_buffer_.data(), static_cast<std::size_t>(got)});
    }
    return Entry::regular_file;
  }

  Entry look(const std::string& name, VdirFileIdentity& identity) override {
    struct stat status {};
    if (::fstatat(dir_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return Entry::missing;
      fail(errno);
    }
    if (!S_ISREG(status.st_mode)) return Entry::other;
    identity = identity_in(status);
    return Entry::regular_file;
  }

  bool write_pieces(const std::string& name, const Bytes& bytes, bool replace,
                    std::optional<VdirFileIdentity>* written) override {
    std::optional<VdirFileIdentity> identity;
    const bool done =
        replace ? replace_file(name, bytes, identity) : make_file(name, bytes, identity);
    if (written != nullptr) *written = done ? identity : std::nullopt;
    return done;
  }

  bool remove(const std::string& name) override {
    struct stat status {};
    if (::fstatat(dir_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return false;
      fail(errno);
    }
    if (!S_ISREG(status.st_mode)) return false;
    if (::unlinkat(dir_.get(), name.c_str(), 0) != 0) {
      if (errno == ENOENT) return false;
      fail(errno);
    }
    return true;
  }

  void sync() override {
#ifdef __linux__
    if (::syncfs(dir_.get()) != 0) fail(errno);
#else
    ::sync();
#endif
    if (::fsync(dir_.get()) != 0) fail(errno);
  }

  bool append(const std::string& name, std::string_view bytes) override {
    const Descriptor file(::openat(dir_.get(), name.c_str(),
                                   O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      if (errno == ELOOP || errno == EISDIR || errno == ENXIO) return false;
      fail(errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail(errno);
    if (!S_ISREG(status.st_mode)) return false;
    write_all(file.get(), bytes);
    if (::fsync(file.get()) != 0) fail(errno);
    if (status.st_size == 0 && ::fsync(dir_.get()) != 0) fail(errno);
    return true;
  }

  // Removes the temporaries of the program's own naming that a run cut
  // short left: only this run keeps the folder now.
  void remove_leftover_temporaries() {
    const int listing = ::dup(dir_.get());
    if (listing < 0) return;
    DIR* const entries = ::fdopendir(listing);
    if (entries == nullptr) {
      ::close(listing);
      return;
    }
    ::rewinddir(entries);
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(entries)) {
      if (is_temporary_name(entry->d_name)) leftovers.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const std::string& name : leftovers) {
      struct stat status {};
      if (::fstatat(dir_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(status.st_mode)) {
        ::unlinkat(dir_.get(), name.c_str(), 0);
      }
    }
  }

 private:
  // The identity of the file open as fd, whole now: a rename keeps it.
  static VdirFileIdentity identity_of_written(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) fail(errno);
    return identity_in(status);
  }

  bool replace_file(const std::string& name, const Bytes& bytes,
                    std::optional<VdirFileIdentity>& identity) {
    std::string temporary;
    Descriptor file = create_temporary(dir_.get(), "", temporary);
    Unlinker cleanup{dir_.get(), temporary};
    std::optional<RemovedOnSignal> removed_on_signal(std::in_place, dir_.get(), temporary);
    write_pieces_to(file.get(), bytes);

    struct stat old {};
    const bool exists = ::fstatat(dir_.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) fail(errno);
    if (exists && !S_ISREG(old.st_mode)) return false;
    if (exists) {
      keep_replaced_attributes(file.get(), attributes_of(old));
    } else if (::fchmod(file.get(), new_file_mode_) != 0) {
      fail(errno);
    }
    identity = identity_of_written(file.get());
    if (file.close() != 0) fail(errno);
    const SignalsHeld held;
    if (::renameat(dir_.get(), temporary.c_str(), dir_.get(), name.c_str()) != 0) fail(errno);
    // Its name is the file's now: a signal held until here removes nothing.
    removed_on_signal.reset();
    cleanup.name.clear();
    return true;
  }

  bool make_file(const std::string& name, const Bytes& bytes,
                 std::optional<VdirFileIdentity>& identity) {
    // The mode asked for is new_file_mode_, which the umask leaves as it is.
    Descriptor file(::openat(dir_.get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, new_file_mode_));
    if (file.get() < 0) {
      if (errno == EEXIST) return false;
      fail(errno);
    }
    Unlinker cleanup{dir_.get(), name};
    std::optional<RemovedOnSignal> removed_on_signal(std::in_place, dir_.get(), name);
    write_pieces_to(file.get(), bytes);
    identity = identity_of_written(file.get());
    const SignalsHeld held;
    if (file.close() != 0) fail(errno);
    removed_on_signal.reset();
    cleanup.name.clear();
    return true;
  }

  // The bytes to fd, gathered in pieces of a few pages.
  static void write_pieces_to(int fd, const Bytes& bytes) {
    std::string gathered;
    bytes([&](std::string_view piece) {
      if (gathered.size() + piece.size() > piece_octets) {
        write_all(fd, gathered);
        gathered.clear();
        if (piece.size() > piece_octets) {
          write_all(fd, piece);
          return;
        }
      }
      gathered += piece;
    });
    write_all(fd, gathered);
  }

  Descriptor dir_;
  mode_t new_file_mode_;
  std::vector<char> read_buffer_;  // made once: a file read is most often small
  bool use_noatime_ = true;        // until a file of another owner refuses it
};

}  // namespace

std::optional<UnmadeFolder> make_folders(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return std::nullopt;
  if (errno == ENOENT) {
    // A parent is missing: made first, then the folder once more.
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (!parent.empty() && parent != path) {
      if (std::optional<UnmadeFolder> unmade = make_folders(parent)) return unmade;
      if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return std::nullopt;
    }
  }
  return UnmadeFolder{path, std::strerror(errno)};
}

Opened<VdirFolder> open_vdir_folder(const std::string& path) {
  Descriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return Opened<VdirFolder>::failed(std::strerror(errno));
  // Two runs at once could each miss the other's files in the manifest. A
  // file system without locks is used without.
  if (::flock(dir.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return Opened<VdirFolder>::failed("another doket-export is keeping this folder in step");
  }
  auto folder = std::make_unique<PosixVdirFolder>(std::move(dir), new_file_mode());
  folder->remove_leftover_temporaries();
  return folder;
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

}  // namespace doket
