#pragma once
// ORV_ADDRESS_SANITIZER is defined in a build with the address sanitizer: GCC and clang
// say so each in their own way.
#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif
