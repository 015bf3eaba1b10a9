// Whether the tests are built with AddressSanitizer, which keeps shadow
// memory and a quarantine of freed blocks and reserves terabytes of address
// space: a program's memory cannot be measured or bounded under it.
#pragma once

namespace doket::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_sanitizer = true;
#else
inline constexpr bool address_sanitizer = false;
#endif
#else
inline constexpr bool address_sanitizer = false;
#endif

}  // namespace doket::testing
