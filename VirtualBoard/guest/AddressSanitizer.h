// Whether this host build runs under AddressSanitizer, and its manual poisoning interface when it
// does. Guest RAM on the host backend is host memory, so poisoning it makes ASan report a module
// access there as it reports one past a heap block.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VBOARD_ADDRESS_SANITIZER 1
#endif
#endif
#if !defined(VBOARD_ADDRESS_SANITIZER) && defined(__SANITIZE_ADDRESS__)
#define VBOARD_ADDRESS_SANITIZER 1
#endif

#if defined(VBOARD_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace vboard {

#if defined(VBOARD_ADDRESS_SANITIZER)
inline constexpr bool ADDRESS_SANITIZER = true;
#else
inline constexpr bool ADDRESS_SANITIZER = false;
#endif

} // namespace vboard
