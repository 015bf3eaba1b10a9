// A vdir export's folder on Windows: a new file made at its own name
// (CREATE_NEW, which opens nothing already there) and written in place; a
// replaced file written to a temporary of the folder's own and moved over
// it with MoveFileEx. Each file is flushed as it is written: Windows flushes
// a whole volume only for an administrator, so sync() has nothing left to
// do. A temporary that a run cut short left is deleted when the folder is
// opened.
// Windows files have no POSIX mode; a replaced file's read-only attribute
// makes the move fail, as it should. One run at a time keeps a folder: it
// holds the folder's lock file, shared with no one and deleted when closed.
// A file's identity is its file index, size and last write time, from
// GetFileInformationByHandle; a file written is looked at again once it is
// closed and in place, for Windows sets the time of a write as the file is
// closed.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/output_error.h"
#include "platform/temporary_name.h"
#include "platform/vdir_folder.h"
#include "platform/windows/handle.h"
#include "platform/windows/long_path.h"
#include "platform/windows/system_message.h"
#include "platform/windows/temporary_file.h"
#include "platform/windows/utf16.h"

namespace doket {

namespace {

[[noreturn]] void fail(DWORD error) { throw OutputError(system_message(error)); }

bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A file that is neither a folder nor a link (a reparse point).
bool is_regular(DWORD attributes) {
  return (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::uint64_t file_index(const BY_HANDLE_FILE_INFORMATION& information) {
  return (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) |
         information.nFileIndexLow;
}

VdirFileIdentity identity_in(const BY_HANDLE_FILE_INFORMATION& information) {
  const FILETIME& written = information.ftLastWriteTime;
  return {file_index(information),
          (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32U) | information.nFileSizeLow,
          static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32U) |
                                    written.dwLowDateTime)};
}

BY_HANDLE_FILE_INFORMATION information_of(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) fail(GetLastError());
  return information;
}

class WindowsVdirFolder final : public VdirFolder {
 public:
  WindowsVdirFolder(std::wstring folder, Handle lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}

  Entry read_pieces(const std::string& name, std::size_t most_octets, const Pieces& piece,
                    VdirFileIdentity* identity) override {
    const std::wstring path = path_of(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (is_missing(error)) return Entry::missing;
      fail(error);
    }
    if (!is_regular(attributes)) return Entry::other;
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (is_missing(error)) return Entry::missing;
      fail(error);
    }
    const VdirFileIdentity opened = identity_in(information_of(file.get()));
    if (identity != nullptr) *identity = opened;
    if (opened.size > most_octets) return Entry::too_large;
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        fail(GetLastError());
      }
      if (got == 0) return Entry::regular_file;
      total += got;
      if (total > most_octets) return Entry::too_large;
      piece({buffer.data(), got});
    }
  }

  Entry look(const std::string& name, VdirFileIdentity& identity) override {
    // Its attributes only: a file open in another program is looked at too.
    const Handle file(
        CreateFileW(path_of(name).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
      const DWORD error = GetLastError();
      if (is_missing(error)) return Entry::missing;
      fail(error);
    }
    const BY_HANDLE_FILE_INFORMATION information = information_of(file.get());
    if (!is_regular(information.dwFileAttributes)) return Entry::other;
    identity = identity_in(information);
    return Entry::regular_file;
  }

  bool write_pieces(const std::string& name, const Bytes& bytes, bool replace,
                    std::optional<VdirFileIdentity>* written) override {
    std::uint64_t index = 0;
    const bool done = replace ? replace_file(name, bytes, index) : make_file(name, bytes, index);
    if (written != nullptr) {
      // The file at name now, when it is still the one written.
      *written = std::nullopt;
      VdirFileIdentity found;
      if (done && look(name, found) == Entry::regular_file && found.file == index) *written = found;
    }
    return done;
  }

  void sync() override {}

  bool append(const std::string& name, std::string_view bytes) override {
    const std::wstring path = path_of(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !is_regular(attributes)) return false;
    const Handle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) fail(GetLastError());
    write_all(file.get(), bytes);
    if (!FlushFileBuffers(file.get())) fail(GetLastError());
    return true;
  }

  // Deletes the temporaries of the program's own naming that a run cut
  // short left: only this run keeps the folder now.
  void remove_leftover_temporaries() {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder_ + L"\\.doket-export-*";
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> leftovers;
    do {
      if (is_regular(found.dwFileAttributes) && is_temporary_name(to_utf8(found.cFileName))) {
        leftovers.emplace_back(found.cFileName);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const std::wstring& name : leftovers) DeleteFileW((folder_ + L"\\" + name).c_str());
  }

  bool remove(const std::string& name) override {
    const std::wstring path = path_of(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (is_missing(error)) return false;
      fail(error);
    }
    if (!is_regular(attributes)) return false;
    if (!DeleteFileW(path.c_str())) {
      const DWORD error = GetLastError();
      if (is_missing(error)) return false;
      fail(error);
    }
    return true;
  }

 private:
  // Deletes the temporary unless it was moved.
  struct Remover {
    std::wstring path;
    bool moved = false;
    ~Remover() {
      if (!moved && !path.empty()) DeleteFileW(path.c_str());
    }
  };

  // `index` gets the written file's index.
  bool replace_file(const std::string& name, const Bytes& bytes, std::uint64_t& index) {
    // Declared first, so that the temporary is closed before it is deleted.
    Remover cleanup;
    // A new file of a name of its own in the folder, that no other program
    // may open while it is written.
    Handle file = create_temporary(folder_ + L"\\", GENERIC_WRITE, cleanup.path);
    if (!file.valid()) fail(GetLastError());
    const std::wstring& temporary = cleanup.path;
    bytes([&file](std::string_view piece) { write_all(file.get(), piece); });
    if (!FlushFileBuffers(file.get())) fail(GetLastError());
    index = file_index(information_of(file.get()));
    if (!file.close()) fail(GetLastError());

    const std::wstring target = path_of(name);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (!is_missing(error)) fail(error);
    } else if (!is_regular(attributes)) {
      return false;
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING)) {
      fail(GetLastError());
    }
    cleanup.moved = true;
    return true;
  }

  bool make_file(const std::string& name, const Bytes& bytes, std::uint64_t& index) {
    Remover cleanup;
    const std::wstring target = path_of(name);
    Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
      fail(error);
    }
    cleanup.path = target;
    bytes([&file](std::string_view piece) { write_all(file.get(), piece); });
    if (!FlushFileBuffers(file.get())) fail(GetLastError());
    index = file_index(information_of(file.get()));
    if (!file.close()) fail(GetLastError());
    cleanup.moved = true;
    return true;
  }

  [[nodiscard]] std::wstring path_of(const std::string& name) const {
    return folder_ + L"\\" + to_utf16(name);
  }

  std::wstring folder_;
  Handle lock_;
};

}  // namespace

namespace {

// make_folders on the folder's "\\?\" form; `shown` is the name it was
// given, which a failure names.
std::optional<UnmadeFolder> make_folders(const std::wstring& folder, const std::string& shown) {
  if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
    return std::nullopt;
  }
  DWORD failure = GetLastError();
  if (failure == ERROR_PATH_NOT_FOUND) {
    // A parent is missing: made first, then the folder once more.
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    const std::string shown_parent = std::filesystem::path(shown).parent_path().string();
    if (!parent.empty() && parent.native() != folder && !shown_parent.empty()) {
      if (std::optional<UnmadeFolder> unmade = make_folders(parent.native(), shown_parent)) {
        return unmade;
      }
      if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        return std::nullopt;
      }
      failure = GetLastError();
    }
  }
  return UnmadeFolder{shown, system_message(failure)};
}

}  // namespace

std::optional<UnmadeFolder> make_folders(const std::string& path) {
  std::wstring folder = extended_path(to_utf16(path)).value_or(to_utf16(path));
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return make_folders(folder, path);
}

Opened<VdirFolder> open_vdir_folder(const std::string& path) {
  // In its "\\?\" form, as every path the program opens: a folder and its
  // files may be as long as Windows allows.
  std::wstring folder = extended_path(to_utf16(path)).value_or(to_utf16(path));
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return Opened<VdirFolder>::failed(system_message(GetLastError()));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Opened<VdirFolder>::failed(system_message(ERROR_DIRECTORY));
  }
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  // Two runs at once could each miss the other's files in the manifest.
  const std::wstring lock_path = folder + L"\\.doket-export-lock";
  Handle lock(CreateFileW(lock_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!lock.valid()) {
    const DWORD failure = GetLastError();
    return Opened<VdirFolder>::failed(failure == ERROR_SHARING_VIOLATION
                                          ? "another doket-export is keeping this folder in step"
                                          : system_message(failure));
  }
  auto opened = std::make_unique<WindowsVdirFolder>(std::move(folder), std::move(lock));
  opened->remove_leftover_temporaries();
  return opened;
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
  const bool ends_in_separator = folder.ends_with('/') || folder.ends_with('\\');
  return ends_in_separator ? folder + name : folder + '\\' + name;
}

}  // namespace doket
