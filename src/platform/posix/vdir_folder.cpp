// A vdir export's folder on POSIX: every operation relative to one
// descriptor of the folder, a file written to a private temporary
// (O_EXCL, mode 0600) and renamed into place. A new name is taken only
// where none is (renameat2's RENAME_NOREPLACE, or link() where the file
// system lacks it); a replaced file keeps its mode and, as far as the user
// may set it, its owner. One run at a time keeps a folder: the folder is
// locked (flock) while it is open.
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

#include "console/output_error.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/file_attributes.h"
#include "platform/posix/temporary_file.h"
#include "platform/vdir_folder.h"

namespace doket {

namespace {

[[noreturn]] void fail(int error) { throw OutputError(std::strerror(error)); }

class PosixVdirFolder final : public VdirFolder {
 public:
  PosixVdirFolder(Descriptor dir, mode_t new_file_mode)
      : dir_(std::move(dir)), new_file_mode_(new_file_mode) {}
  // The renames made lasting; each file's bytes were before its rename.
  ~PosixVdirFolder() override { ::fsync(dir_.get()); }
  PosixVdirFolder(const PosixVdirFolder&) = delete;
  PosixVdirFolder& operator=(const PosixVdirFolder&) = delete;

  Entry read(const std::string& name, std::string& bytes) override {
    // Without blocking on a FIFO, and without following a link.
    const Descriptor file(::openat(dir_.get(), name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
      if (errno == ENOENT) return Entry::missing;
      if (errno == ELOOP || errno == ENXIO || errno == EISDIR) return Entry::other;
      fail(errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail(errno);
    if (!S_ISREG(status.st_mode)) return Entry::other;
    bytes.clear();
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      if (got == 0) return Entry::regular_file;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
  }

  bool write(const std::string& name, std::string_view bytes, bool replace) override {
    std::string temporary;
    Descriptor file = create_temporary(dir_.get(), "", temporary);
    Unlinker cleanup{dir_.get(), temporary};
    write_all(file.get(), bytes);

    struct stat old {};
    const bool exists = ::fstatat(dir_.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) fail(errno);
    if (exists && (!replace || !S_ISREG(old.st_mode))) return false;
    if (exists) {
      keep_replaced_attributes(file.get(), attributes_of(old));
    } else if (::fchmod(file.get(), new_file_mode_) != 0) {
      fail(errno);
    }
    if (::fsync(file.get()) != 0) fail(errno);
    if (file.close() != 0) fail(errno);

    if (exists) {
      if (::renameat(dir_.get(), temporary.c_str(), dir_.get(), name.c_str()) != 0) fail(errno);
    } else if (!rename_to_new_name(temporary, name)) {
      return false;
    }
    cleanup.name.clear();
    return true;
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

 private:
  // Removes the temporary unless it was renamed.
  struct Unlinker {
    int dir;
    std::string name;
    ~Unlinker() {
      if (!name.empty()) ::unlinkat(dir, name.c_str(), 0);
    }
  };

  // Renames the temporary to name only where nothing has that name; false
  // when something has.
  bool rename_to_new_name(const std::string& temporary, const std::string& name) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir_.get(), temporary.c_str(), dir_.get(), name.c_str(), RENAME_NOREPLACE) ==
        0) {
      return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) fail(errno);
#endif
    if (::linkat(dir_.get(), temporary.c_str(), dir_.get(), name.c_str(), 0) != 0) {
      if (errno == EEXIST) return false;
      fail(errno);
    }
    ::unlinkat(dir_.get(), temporary.c_str(), 0);
    return true;
  }

  Descriptor dir_;
  mode_t new_file_mode_;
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
  return std::make_unique<PosixVdirFolder>(std::move(dir), new_file_mode());
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

}  // namespace doket
