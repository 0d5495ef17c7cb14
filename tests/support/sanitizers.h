#pragma once
// Under AddressSanitizer freed memory sits in a quarantine and every block
// carries shadow memory, so resident-memory figures say nothing there; tests
// that measure memory check it only in ordinary builds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryFiguresMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryFiguresMeaningful = false;
#else
inline constexpr bool kMemoryFiguresMeaningful = true;
#endif
#else
inline constexpr bool kMemoryFiguresMeaningful = true;
#endif
