/*
 * Reads a disk file's volume serial number and index through its open handle, with no path
 * involved.
 */
#include "platform/windows/file_identity.h"

#include <cstdint>

namespace doket {

FileIdentity identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)) {
    return {};
  }
  // High half 1 and low half 2 make index 0x100000002.
  return {.volume = information.dwVolumeSerialNumber,
          .index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                   information.nFileIndexLow,
          .known = true};
}

}  // namespace doket
