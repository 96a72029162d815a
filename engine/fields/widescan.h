#pragma once

// The text scans of the field conversions take thirty-two bytes at a time where the processor
// has AVX2, sixteen (SSE2) otherwise. KX_WIDE_SCAN is defined where the compiler builds the
// thirty-two-byte code; KXF_wide tells, once for the whole program, whether it may run.
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KX_WIDE_SCAN 1

inline bool KXF_hasavx2()
{
    // Read from a static initializer: the processor's features are taken first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

inline const bool KXF_wide = KXF_hasavx2();

// KXF_skipwithout's thirty-two-byte steps.
template <char... Stops>
__attribute__((target("avx2"))) const char *KXF_skipwide(const char *p, const char *end, bool &high)
{
    __m256i seen = _mm256_setzero_si256();
    while (end - p >= 32) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        __m256i hit = _mm256_setzero_si256();
        ((hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(w, _mm256_set1_epi8(Stops)))), ...);
        const unsigned stops = unsigned(_mm256_movemask_epi8(hit));
        if (stops != 0) {
            const unsigned at = unsigned(__builtin_ctz(stops));
            if ((unsigned(_mm256_movemask_epi8(w)) & ((1u << at) - 1)) != 0)
                high = true;
            p += at;
            break;
        }
        seen = _mm256_or_si256(seen, w);
        p += 32;
    }
    if (_mm256_movemask_epi8(seen) != 0)
        high = true;
    return p;
}
#endif

// Skips the bytes from p that are none of the bytes Stops, in whole blocks of thirty-two or
// sixteen up to the last whole block before end: answers the first stop byte found in a whole
// block, or the start of what is left after the last whole block; high is set when one of the
// skipped bytes is at or above 0x80. The bytes from the returned place on are for the caller to
// look at one by one (all of them where the processor has no 16-byte compares).
template <char... Stops> inline const char *KXF_skipwithout(const char *p, const char *end, bool &high)
{
#if defined(KX_WIDE_SCAN)
    if (KXF_wide) {
        p = KXF_skipwide<Stops...>(p, end, high);
        if (p < end && ((*p == Stops) || ...))
            return p;
    }
#endif
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(w, _mm_set1_epi8(Stops)))), ...);
        const unsigned stops = unsigned(_mm_movemask_epi8(hit));
        if (stops != 0) {
            const unsigned at = unsigned(__builtin_ctz(stops));
            if ((unsigned(_mm_movemask_epi8(w)) & ((1u << at) - 1)) != 0)
                high = true;
            p += at;
            break;
        }
        seen = _mm_or_si128(seen, w);
        p += 16;
    }
    if (_mm_movemask_epi8(seen) != 0)
        high = true;
#else
    (void)end;
    (void)high;
#endif
    return p;
}
