// doket-export's version, the project's.
#pragma once

namespace doket {

#ifdef DOKET_VERSION
inline constexpr const char* export_version = DOKET_VERSION;
#else
inline constexpr const char* export_version = "unknown";
#endif

}  // namespace doket
