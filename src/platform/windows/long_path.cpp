#include "platform/windows/long_path.h"

#include <windows.h>

namespace doket {

std::optional<std::wstring> extended_path(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  std::wstring full;
  DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // The length asked for includes the terminating zero; a path that changes
  // between the two calls is asked for again.
  while (length > full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0) return std::nullopt;
  }
  if (length == 0) return std::nullopt;
  full.resize(length);
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring last_component(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace doket
