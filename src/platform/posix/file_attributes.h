// What a file written in place of another keeps of it on POSIX, and the
// mode of a file that replaces none.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace doket {

// The attributes of a replaced file that its successor keeps.
struct FileAttributes {
  mode_t mode = 0;  // its permission bits among the rest
  uid_t owner = 0;
  gid_t group = 0;
};

// The attributes of the file that `status` describes.
FileAttributes attributes_of(const struct stat& status);

// Gives the file open as fd the replaced file's owner and group where the
// process may give them, and its mode: the set-user-ID, set-group-ID and
// sticky bits only with the owner and group they went with, the group's
// rights only with that group. Nothing is asked of the system that the
// file has already (a file of the user's, in the user's group, keeps every
// bit). Throws OutputError.
void keep_replaced_attributes(int fd, const FileAttributes& replaced);

// The mode the user's new files get: what the umask leaves of 0666.
mode_t new_file_mode();

}  // namespace doket
