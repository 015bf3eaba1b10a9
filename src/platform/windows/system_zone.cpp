// The zone files of the zip, beside the program, and the system's zone by
// its IANA name: through the system's own mapping (ICU's in Windows 10 1703
// and later), else through the table made at build time from CLDR's
// windowsZones.xml.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/system_zone.h"
#include "platform/windows/utf16.h"
#include "time_zone/zone_files.h"

namespace doket {

namespace {

struct WindowsZoneName {
  std::wstring_view windows;  // the registry's key name, "W. Europe Standard Time"
  std::string_view iana;      // its zone for the world, "Europe/Berlin"
};
constexpr WindowsZoneName windows_zone_names[] = {
#include "platform/windows/windows_zone_names.inc"  // made at build time
};

// An environment variable as UTF-8; nullopt when it is not set.
std::optional<std::string> environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr) return std::nullopt;
  return to_utf8(value);
}

bool names_a_zone(const std::optional<std::string>& name, const std::filesystem::path& folder) {
  if (!name || !is_zone_name(*name)) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(folder / std::filesystem::u8path(*name), error);
}

// ICU's mapping of a Windows zone to the IANA zone of a region ("001": the
// world's), from icu.dll where Windows has it.
std::optional<std::string> by_system_mapping(const std::wstring& windows_name) {
  HMODULE icu = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (icu == nullptr) return std::nullopt;
  using Mapping = int(__cdecl*)(const wchar_t* id, int length, const char* region, wchar_t* result,
                                int capacity, int* status);
  const auto map = reinterpret_cast<Mapping>(
      reinterpret_cast<void*>(GetProcAddress(icu, "ucal_getTimeZoneIDForWindowsID")));
  std::optional<std::string> found;
  if (map != nullptr) {
    std::wstring result(128, L'\0');
    int status = 0;
    const int length = map(windows_name.c_str(), static_cast<int>(windows_name.size()), "001",
                           result.data(), static_cast<int>(result.size()), &status);
    // U_ZERO_ERROR is 0; warnings are negative, errors positive.
    if (status <= 0 && length > 0 && length < static_cast<int>(result.size())) {
      result.resize(static_cast<std::size_t>(length));
      found = to_utf8(result);
    }
  }
  FreeLibrary(icu);
  return found;
}

std::optional<std::string> by_table(std::wstring_view windows_name) {
  const auto* end = std::end(windows_zone_names);
  const auto* at =
      std::find_if(std::begin(windows_zone_names), end,
                   [&](const WindowsZoneName& each) { return each.windows == windows_name; });
  if (at == end) return std::nullopt;
  return std::string(at->iana);
}

}  // namespace

std::filesystem::path zone_folder() {
  if (const std::optional<std::string> tzdir = environment(L"TZDIR"); tzdir && !tzdir->empty()) {
    return std::filesystem::u8path(*tzdir);
  }
  // The program's own folder, however long its path.
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"zoneinfo";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path() / L"zoneinfo";
}

std::optional<std::string> system_zone_name(const std::filesystem::path& folder) {
  // TZ as elsewhere, where it names a zone file: the Windows C library's own
  // TZ ("EST5EDT") names none but a few.
  if (const std::optional<std::string> tz = environment(L"TZ"); tz) {
    const std::optional<std::string> name = zone_of_tz_value(*tz);
    return names_a_zone(name, folder) ? name : std::nullopt;
  }
  DYNAMIC_TIME_ZONE_INFORMATION information{};
  if (GetDynamicTimeZoneInformation(&information) == TIME_ZONE_ID_INVALID) return std::nullopt;
  const std::wstring windows_name = information.TimeZoneKeyName;
  if (windows_name.empty()) return std::nullopt;
  std::optional<std::string> name = by_system_mapping(windows_name);
  if (!names_a_zone(name, folder)) name = by_table(windows_name);
  return names_a_zone(name, folder) ? name : std::nullopt;
}

}  // namespace doket
