#pragma once
// DADAZE_SANITIZED is defined in a build under AddressSanitizer, whose own
// allocator takes the place of the one that the out-of-memory shims starve.

#if defined(__SANITIZE_ADDRESS__)
#define DADAZE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DADAZE_SANITIZED 1
#endif
#endif
