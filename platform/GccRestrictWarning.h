// Silences one known false positive of GCC 12 at -O2 around the line it names:
// -Wrestrict reports a copy of over 2 GB that overlaps itself inside
// std::string's inlined assign, insert or replace when a short literal meets
// a string whose length it cannot bound. No such copy happens; the warning
// stays on everywhere else, and clang (the native build) has no such warning.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define KV_GCC_RESTRICT_FALSE_POSITIVE_END _Pragma("GCC diagnostic pop")
#else
#define KV_GCC_RESTRICT_FALSE_POSITIVE_BEGIN
#define KV_GCC_RESTRICT_FALSE_POSITIVE_END
#endif
