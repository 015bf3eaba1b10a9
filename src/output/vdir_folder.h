// The folder a vdir export keeps in step: the few file operations it needs,
// implemented by each system (platform/*/vdir_folder.cpp). Names are plain
// file names inside the folder, never paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace doket {

// What tells one version of a file from another without reading it: the
// file (inode on POSIX, file index on Windows), its size, and when it was
// last written, in the system's own unit (nanoseconds on POSIX, 100
// nanoseconds on Windows). A write, or a file put in its place, gives a new
// one; only a change that sets the time back to what it was, keeping the
// size and the file, does not.
struct VdirFileIdentity {
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  friend bool operator==(const VdirFileIdentity&, const VdirFileIdentity&) = default;
};

class VdirFolder {
 public:
  // What stands at a name: nothing, a regular file (read, or too_large to
  // be), or anything else.
  enum class Entry { missing, regular_file, too_large, other };
  // Where bytes go, piece by piece, in order.
  using Pieces = std::function<void(std::string_view)>;
  // What writes a file's bytes: it hands them to the Pieces it is given.
  using Bytes = std::function<void(const Pieces&)>;

  virtual ~VdirFolder() = default;

  // What stands at name, a symbolic link not followed. A regular file of at
  // most most_octets has its bytes handed to `piece`; a larger one is not
  // read at all. A regular file's identity, as it was when it was opened,
  // goes to `identity` when one is given. Throws OutputError when it cannot
  // be read.
  virtual Entry read_pieces(const std::string& name, std::size_t most_octets, const Pieces& piece,
                            VdirFileIdentity* identity) = 0;

  // What stands at name, without reading it: missing, regular_file (its
  // identity in `identity`) or other. Throws OutputError.
  virtual Entry look(const std::string& name, VdirFileIdentity& identity) = 0;

  // With `replace`, writes the bytes to a new temporary file in the folder,
  // private while it is written, and renames it over the regular file at
  // name, keeping that file's mode and owner. Without, makes name only
  // where nothing has that name, with the mode the user's new files get,
  // and writes the bytes to it; a failure removes what it made. Returns
  // false, having changed nothing, when name is taken by something that
  // may not be replaced. The bytes are durable only after sync(). When
  // `written` is given, it gets the identity of the file written, as it
  // stands at name, or nullopt when the system cannot tell it for sure.
  // Throws OutputError.
  virtual bool write_pieces(const std::string& name, const Bytes& bytes, bool replace,
                            std::optional<VdirFileIdentity>* written) = 0;

  // Removes name when it is a regular file; false, having changed nothing,
  // when it is something else or missing. Throws OutputError.
  virtual bool remove(const std::string& name) = 0;

  // Makes every file written so far, and every name made, replaced or
  // removed, durable. Throws OutputError.
  virtual void sync() = 0;

  // Adds bytes at the end of the regular file at name, made private to the
  // user when it is missing, and makes them durable before it returns.
  // Throws OutputError, and refuses (false) a name taken by anything else.
  virtual bool append(const std::string& name, std::string_view bytes) = 0;

  // read_pieces into `bytes`, which is emptied first.
  Entry read(const std::string& name, std::string& bytes, std::size_t most_octets,
             VdirFileIdentity* identity = nullptr) {
    bytes.clear();
    return read_pieces(
        name, most_octets, [&bytes](std::string_view piece) { bytes += piece; }, identity);
  }
  // write_pieces of one string.
  bool write(const std::string& name, std::string_view bytes, bool replace,
             std::optional<VdirFileIdentity>* written = nullptr) {
    return write_pieces(
        name, [bytes](const Pieces& put) { put(bytes); }, replace, written);
  }
};

}  // namespace doket
