// Which hot loops take their wide vector paths. Every wide path equals the plain loop
// beside it; the size build (DEMO_PLAIN_LOOPS) keeps only the plain loops, which are
// smaller, and drops the run-time processor checks that the AVX2 and SSE4.1 paths need.
// (WebAssembly SIMD is the browser build's; that build has no size profile.)
#pragma once

#if defined(__SSE2__) && !defined(DEMO_PLAIN_LOOPS)
#define DEMO_WIDE_SSE2 1
#endif
#if defined(__x86_64__) && !defined(DEMO_PLAIN_LOOPS)
#define DEMO_WIDE_AVX2 1
#endif
#if defined(__x86_64__) && defined(__SSE2__) && !defined(DEMO_PLAIN_LOOPS)
#define DEMO_WIDE_SSE41 1  // SSE4.1 (with SSSE3 and BMI1), checked at run time like AVX2
#endif
#if defined(__wasm_simd128__) && !defined(DEMO_PLAIN_LOOPS)
#define DEMO_WIDE_WASM_SIMD 1
#endif
