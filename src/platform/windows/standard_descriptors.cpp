// Descriptors 0 to 2 on Windows: doket opens its files as handles of their
// own, never as C library descriptors, so a missing standard handle can
// take no file's place; writes to it fail and are reported as such.
#include "platform/process.h"

namespace doket {

bool open_standard_descriptors() { return true; }

}  // namespace doket
