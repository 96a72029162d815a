#pragma once

// The text scans of the field conversions take thirty-two bytes at a time where the processor
// has AVX2, sixteen (SSE2) otherwise. KX_WIDE_SCAN is defined where the compiler builds the
// thirty-two-byte code; KXF_wide tells, once for the whole program, whether it may run.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KX_WIDE_SCAN 1

inline bool KXF_hasavx2()
{
    // Read from a static initializer: the processor's features are taken first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

inline const bool KXF_wide = KXF_hasavx2();
#endif
