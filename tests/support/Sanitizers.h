#pragma once

// Whether this test binary runs under a sanitizer, which slows every step of a windowed test
// many times over: long loops of such steps run fewer rounds there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TONVIK_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TONVIK_TEST_UNDER_SANITIZER 1
 #endif
#endif

#ifndef TONVIK_TEST_UNDER_SANITIZER
 #define TONVIK_TEST_UNDER_SANITIZER 0
#endif

namespace tonvik::test
{
constexpr bool underSanitizer = TONVIK_TEST_UNDER_SANITIZER != 0;
} // namespace tonvik::test
