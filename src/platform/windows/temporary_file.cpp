/*
 * Tries fresh names until CREATE_NEW makes a file, giving up after 100 taken names or at the first
 * other error.
 */
#include "platform/windows/temporary_file.h"

#include "platform/temporary_name.h"
#include "platform/windows/utf16.h"

namespace doket {

Handle create_temporary(const std::wstring& folder, DWORD access, std::wstring& path) {
  constexpr int attempts = 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    path = folder + to_utf16(temporary_name());
    Handle file(CreateFileW(path.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (file.valid()) return file;
    const DWORD error = GetLastError();
    // Only a taken name is worth another try; a missing folder, say, would fail under the next
    // name too.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  // No name of another's file is left for a caller to delete.
  path.clear();
  return Handle(INVALID_HANDLE_VALUE);
}

}  // namespace doket
