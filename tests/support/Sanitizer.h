// KORVANI_ASAN is defined in builds with AddressSanitizer (GCC or clang), whose
// shadow memory and quarantine change what memory figures a test may assert.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KORVANI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANI_ASAN 1
#endif
#endif
