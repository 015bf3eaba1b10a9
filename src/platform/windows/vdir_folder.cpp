// A vdir export's folder on Windows: a file written to a temporary of the
// folder's own (a new name, CREATE_NEW) and moved into place with MoveFileEx,
// which takes a new name only where none is unless told to replace.
// Windows files have no POSIX mode; a replaced file's read-only attribute
// makes the move fail, as it should. One run at a time keeps a folder: it
// holds the folder's lock file, shared with no one and deleted when closed.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "console/output_error.h"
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

class WindowsVdirFolder final : public VdirFolder {
 public:
  WindowsVdirFolder(std::wstring folder, Handle lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}

  Entry read(const std::string& name, std::string& bytes) override {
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
    bytes.clear();
    char buffer[64 * 1024];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) fail(GetLastError());
      if (got == 0) return Entry::regular_file;
      bytes.append(buffer, got);
    }
  }

  bool write(const std::string& name, std::string_view bytes, bool replace) override {
    // Declared first, so that the temporary is closed before it is deleted.
    Remover cleanup;
    // A new file of a name of its own in the folder, that no other program
    // may open while it is written.
    Handle file = create_temporary(folder_ + L"\\", GENERIC_WRITE, cleanup.path);
    if (!file.valid()) fail(GetLastError());
    const std::wstring& temporary = cleanup.path;
    write_all(file.get(), bytes);
    if (!FlushFileBuffers(file.get())) fail(GetLastError());
    if (!file.close()) fail(GetLastError());

    const std::wstring target = path_of(name);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (!is_missing(error)) fail(error);
    } else if (!replace || !is_regular(attributes)) {
      return false;
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporary.c_str(), target.c_str(), flags)) {
      const DWORD error = GetLastError();
      if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return false;
      fail(error);
    }
    cleanup.moved = true;
    return true;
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
  return std::make_unique<WindowsVdirFolder>(std::move(folder), std::move(lock));
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
  const bool ends_in_separator = folder.ends_with('/') || folder.ends_with('\\');
  return ends_in_separator ? folder + name : folder + '\\' + name;
}

}  // namespace doket
