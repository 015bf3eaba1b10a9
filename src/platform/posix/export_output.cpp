// An export's output on POSIX, written the way careful Unix tools write:
//
// - standard output, through stdio; a name of the file standard output is
//   open on (/dev/stdout, /dev/fd/1, the file's own name) through
//   descriptor 1, as the shell opened it;
// - a regular file, or a name that names nothing yet, is replaced whole: the
//   export goes to a private temporary in the target's folder, which is
//   given the replaced file's mode, owner and group (as far as the process
//   may set them) and renamed over the target when complete. On Linux the
//   temporary is an unnamed O_TMPFILE, linked into place only at the end,
//   so that no kill can leave it behind; elsewhere, or where the file system
//   refuses O_TMPFILE, it is a named file removed on SIGINT, SIGTERM, SIGHUP
//   and SIGPIPE;
// - a symbolic link is followed, and its final target is replaced as above;
// - anything else (a device, a FIFO, a terminal, /dev/fd/N) is
//   opened and written in place, with no temporary and no rename.
//
// A target that is the file being read is refused before anything is
// written.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "console/output_error.h"
#include "platform/buffered_output.h"
#include "platform/export_output.h"
#include "platform/file.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/file_attributes.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/removed_on_signal.h"
#include "platform/posix/temporary_file.h"
#include "platform/process.h"
#include "platform/temporary_name.h"

namespace doket {

namespace {

[[noreturn]] void fail(int error) { throw OutputError(std::strerror(error)); }

class StandardOutput final : public BufferedOutput {
 public:
  void commit() override {
    drain();
    if (std::fflush(stdout) != 0) fail(errno);
    check_standard_output_open();
  }

 private:
  void send(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) fail(errno);
  }
};

// A name of the file that standard output is open on (/dev/stdout,
// /dev/fd/1, or the file's own name), written through descriptor 1 as the
// shell opened it, never opened anew: appended to when it was opened to
// append (>>), else written from its position on. A regular file not opened
// to append then ends where the export ends: what stood before its position
// stays, what stood after it goes, so that a longer file opened at its
// start (1<>) holds the export alone.
class StandardOutputByName final : public BufferedOutput {
 public:
  void commit() override {
    drain();
    check_standard_output_open();
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags == -1) fail(errno);
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0) fail(errno);
    if ((flags & O_APPEND) != 0 || !S_ISREG(status.st_mode)) return;
    const off_t end = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (end == -1 || ::ftruncate(STDOUT_FILENO, end) != 0) fail(errno);
  }

 private:
  void send(std::string_view bytes) override { write_all(STDOUT_FILENO, bytes); }
};

// A device, FIFO or terminal, written as it is.
class InPlaceOutput final : public BufferedOutput {
 public:
  explicit InPlaceOutput(Descriptor fd) : fd_(std::move(fd)) {}

  void commit() override {
    drain();
    if (fd_.close() != 0 && errno != EINTR) fail(errno);
  }

 private:
  void send(std::string_view bytes) override { write_all(fd_.get(), bytes); }
  Descriptor fd_;
};

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class ReplacingFile final : public BufferedOutput {
 public:
  // temporary: the named temporary's path, or empty for an unnamed one.
  // replaced: what the target was, or nullopt when it names nothing yet.
  ReplacingFile(Descriptor fd, std::string temporary, std::string target,
                std::optional<FileAttributes> replaced)
      : fd_(std::move(fd)),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        replaced_(replaced) {
    if (!temporary_.empty()) removed_on_signal_.emplace(AT_FDCWD, temporary_);
  }
  ~ReplacingFile() override {
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void commit() override {
    drain();
    if (replaced_) {
      keep_replaced_attributes(fd_.get(), *replaced_);
    } else if (::fchmod(fd_.get(), new_file_mode()) != 0) {
      fail(errno);
    }
    if (::fsync(fd_.get()) != 0) fail(errno);
    const SignalsHeld held;
    if (temporary_.empty()) link_into_place();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    committed_ = true;
    // Its name is the target's now: a signal held until here removes nothing.
    removed_on_signal_.reset();
    if (fd_.close() != 0 && errno != EINTR) fail(errno);
  }

 private:
  void send(std::string_view bytes) override { write_all(fd_.get(), bytes); }

  // Gives the unnamed temporary a name beside its target, to be renamed
  // over it at once.
  void link_into_place() {
    const std::string folder = folder_of(target_);
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = folder + "/" + temporary_name();
      // AT_EMPTY_PATH needs a privilege that /proc's link to the
      // descriptor does not.
      if (::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
          ::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = std::move(name);
        return;
      }
      if (errno != EEXIST) fail(errno);
    }
    fail(EEXIST);
  }

  Descriptor fd_;
  std::string temporary_;
  std::string target_;
  std::optional<FileAttributes> replaced_;
  std::optional<RemovedOnSignal> removed_on_signal_;
  bool committed_ = false;
};

// Where a replacing export goes: the name that symbolic links lead to, or
// nullopt for a name to be written in place (one of the system's links to
// an open descriptor, /dev/stdout or /dev/fd/N, whose target is no name to
// rename over). Throws OutputError when the links cannot be read.
std::optional<std::string> final_name(std::string path) {
  constexpr int most_links = 40;  // as the kernel allows
  for (int followed = 0;; ++followed) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return path;
      fail(errno);
    }
    if (!S_ISLNK(status.st_mode)) return path;
    if (followed == most_links) fail(ELOOP);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(folder_of(path), error);
    if (error) fail(error.value());
    if (folder.string().starts_with("/proc/")) return std::nullopt;
    const std::string link = std::filesystem::read_symlink(path, error).string();
    if (error) fail(error.value());
    if (link.starts_with('/')) {
      path = link;
    } else {
      path = folder_of(path).append("/").append(link);
    }
  }
}

// A private temporary (mode 0600) in `folder`: unnamed where the system
// can, else named (returned in `name`).
Descriptor open_temporary(const std::string& folder, std::string& name) {
#ifdef O_TMPFILE
  Descriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (unnamed.get() >= 0) return unnamed;
  // Refused by this file system or kernel: a named temporary does.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno);
#endif
  return create_temporary(AT_FDCWD, folder + "/", name);
}

Opened<ExportOutput> open_in_place(const std::string& path, const FileIdentity& input) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) fail(errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) fail(errno);
  if (same_file(identity_of(status), input)) return Opened<ExportOutput>::refused_as_input();
  if (S_ISDIR(status.st_mode)) fail(EISDIR);
  // A regular file reached through a link to a descriptor is written as
  // the shell's ">" writes it.
  if (S_ISREG(status.st_mode) && ::ftruncate(fd.get(), 0) != 0) fail(errno);
  return std::make_unique<InPlaceOutput>(std::move(fd));
}

Opened<ExportOutput> open_file_output(const std::string& path, const FileIdentity& input) {
  const std::optional<std::string> name = final_name(path);
  if (!name) return open_in_place(path, input);
  struct stat status {};
  std::optional<FileAttributes> replaced;
  if (::stat(name->c_str(), &status) == 0) {
    if (same_file(identity_of(status), input)) return Opened<ExportOutput>::refused_as_input();
    if (S_ISDIR(status.st_mode)) fail(EISDIR);
    if (!S_ISREG(status.st_mode)) return open_in_place(*name, input);
    replaced = attributes_of(status);
  } else if (errno != ENOENT) {
    fail(errno);
  } else if (name->ends_with('/')) {
    // A folder's name that names nothing: no file can be made there.
    fail(ENOENT);
  }
  std::string temporary;
  Descriptor fd = open_temporary(folder_of(*name), temporary);
  return std::make_unique<ReplacingFile>(std::move(fd), std::move(temporary), *name, replaced);
}

}  // namespace

Opened<ExportOutput> open_export_output(const std::string& path, const FileIdentity& input) {
  try {
    if (path.empty()) {
      // Appending to the file being read would read what is written.
      struct stat status {};
      if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode) &&
          same_file(identity_of(status), input)) {
        return Opened<ExportOutput>::refused_as_input();
      }
      return std::make_unique<StandardOutput>();
    }
    // A name of the file standard output is open on: written through it.
    struct stat named {};
    struct stat standard {};
    if (::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
        same_file(identity_of(named), identity_of(standard))) {
      if (same_file(identity_of(named), input)) return Opened<ExportOutput>::refused_as_input();
      return std::make_unique<StandardOutputByName>();
    }
    return open_file_output(path, input);
  } catch (const OutputError& failure) {
    return Opened<ExportOutput>::failed(failure.what());
  }
}

}  // namespace doket
