// An export's output on POSIX: standard output through stdio, or a file
// made with mkstemp() beside its target and renamed over it on commit, so
// that the target is either the old file or the whole new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/output_error.h"
#include "platform/platform.h"

namespace doket {

namespace {

[[noreturn]] void fail(int error) { throw OutputError(std::strerror(error)); }

// An export is written a content line at a time: gathered here, it goes
// out in large writes.
class StandardOutput final : public ExportOutput {
 public:
  void write(std::string_view bytes) override {
    buffer_ += bytes;
    if (buffer_.size() >= buffer_limit) drain();
  }
  void commit() override {
    drain();
    if (std::fflush(stdout) != 0) fail(errno);
  }

 private:
  static constexpr std::size_t buffer_limit = std::size_t{64} * 1024;
  void drain() {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) fail(errno);
    buffer_.clear();
  }
  std::string buffer_;
};

class ReplacingFile final : public ExportOutput {
 public:
  ReplacingFile(int fd, std::string temporary, std::string target)
      : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~ReplacingFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
  }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void write(std::string_view bytes) override {
    buffer_ += bytes;
    if (buffer_.size() >= buffer_limit) drain();
  }

  void commit() override {
    drain();
    if (::fsync(fd_) != 0) fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    committed_ = true;
  }

 private:
  static constexpr std::size_t buffer_limit = std::size_t{64} * 1024;

  void drain() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      done += static_cast<std::size_t>(wrote);
    }
    buffer_.clear();
  }

  int fd_;
  std::string temporary_;
  std::string target_;
  std::string buffer_;
  bool committed_ = false;
};

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::unique_ptr<ExportOutput> open_export_output(const std::string& path, std::string& error) {
  if (path.empty()) return std::make_unique<StandardOutput>();
  std::string temporary = folder_of(path) + "/.doket-export-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return std::make_unique<ReplacingFile>(fd, std::move(temporary), path);
}

}  // namespace doket
