/*
 * Repeats WriteFile until the whole buffer is out, since one call may write less than asked.
 */
#include "platform/windows/handle.h"

#include <algorithm>
#include <cstddef>

#include "console/output_error.h"
#include "platform/windows/system_message.h"

namespace doket {

void write_all(HANDLE handle, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    // Capped at 1 GiB to fit a DWORD: 2.5 GiB needs at least three calls.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
    if (!WriteFile(handle, bytes.data() + done, want, &wrote, nullptr)) {
      throw OutputError(system_message(GetLastError()));
    }
    done += wrote;
  }
}

}  // namespace doket
