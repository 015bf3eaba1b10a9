// The folder a vdir export keeps in step: the few file operations it needs,
// implemented by each system (platform/*/vdir_folder.cpp). Names are plain
// file names inside the folder, never paths.
#pragma once

#include <string>
#include <string_view>

namespace doket {

class VdirFolder {
 public:
  enum class Entry { missing, regular_file, other };

  virtual ~VdirFolder() = default;

  // What stands at name, a symbolic link not followed; a regular file's
  // bytes go to `bytes`. Throws OutputError when it cannot be read.
  virtual Entry read(const std::string& name, std::string& bytes) = 0;

  // Writes bytes to a new temporary file in the folder, private while it is
  // written, and renames it to name: with `replace`, over the regular file
  // there, keeping that file's mode and owner; without, only where nothing
  // has that name. A new file gets the mode the user's new files get.
  // Returns false, having changed nothing, when name is taken by something
  // that may not be replaced. Throws OutputError.
  virtual bool write(const std::string& name, std::string_view bytes, bool replace) = 0;

  // Removes name when it is a regular file; false, having changed nothing,
  // when it is something else or missing. Throws OutputError.
  virtual bool remove(const std::string& name) = 0;
};

}  // namespace doket
