// KX_ADDRESS_SANITIZER: defined when the build runs under AddressSanitizer (gcc and clang), for
// code that poisons memory it keeps for reuse and for tests that check the poisoning.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ADDRESS_SANITIZER 1
#endif
#endif
