#include "platform/posix/file_attributes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/output_error.h"

namespace doket {

namespace {

[[noreturn]] void fail(int error) { throw OutputError(std::strerror(error)); }

}  // namespace

FileAttributes attributes_of(const struct stat& status) {
  return {.mode = status.st_mode, .owner = status.st_uid, .group = status.st_gid};
}

void keep_replaced_attributes(int fd, const FileAttributes& replaced) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) fail(errno);
  bool kept_owner = now.st_uid == replaced.owner && now.st_gid == replaced.group;
  bool kept_group = kept_owner;
  if (!kept_owner) {
    // Only the superuser may give a file away.
    kept_owner = ::fchown(fd, replaced.owner, replaced.group) == 0;
    // Not the owner: the group alone, where the process belongs to it.
    kept_group = kept_owner || ::fchown(fd, static_cast<uid_t>(-1), replaced.group) == 0;
  }
  mode_t mode = replaced.mode & (kept_owner ? 07777 : 0777);
  // The group's rights were given to the replaced file's group: another
  // group gets none of them.
  if (!kept_group) mode &= ~static_cast<mode_t>(070);
  if (::fchmod(fd, mode) != 0) fail(errno);
}

mode_t new_file_mode() {
  // The umask can only be read by setting it: it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace doket
