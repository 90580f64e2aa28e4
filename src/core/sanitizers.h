// Whether this build runs under AddressSanitizer or ThreadSanitizer: gcc and clang say so differently.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TAVELIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELIN_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define TAVELIN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVELIN_TSAN 1
#endif
#endif
