// The ink table: names, native flags, the row compositors of every ink in both destination
// variants, and the source-over compositor.
#include "inks.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KX_INKS_AVX2 1
#endif
#include <cctype>
#include <cstring>
#include <utility>

#include "blendops.h"

using namespace kxblend;

const uint32_t g_current_background_colour = 0;

namespace
{

inline uint32_t *rowat(void *base, uint32_t stride, uint32_t y)
{
    return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(base) + size_t(stride & ~3u) * y);
}

inline const uint32_t *rowat(const void *base, uint32_t stride, uint32_t y)
{
    return reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(base) + size_t(stride & ~3u) * y);
}

// Each byte of x scaled by k / 255 (rounded), two bytes per lane.
inline uint32_t scalepacked(uint32_t x, uint32_t k)
{
    uint32_t rb = (x & 0x00FF00FFu) * k + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((x >> 8) & 0x00FF00FFu) * k + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Each byte: div255(r x o + d x (255 - o)), two bytes per lane (the sum stays below 65536).
inline uint32_t mixpacked(uint32_t r, uint32_t d, uint32_t o)
{
    uint32_t rb = (r & 0x00FF00FFu) * o + (d & 0x00FF00FFu) * (255 - o) + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((r >> 8) & 0x00FF00FFu) * o + ((d >> 8) & 0x00FF00FFu) * (255 - o) + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// The general row compositor of one operation: F(D, S) per pixel, then mixed with the old
// destination by the opacity.
template <uint32_t (*F)(uint32_t, uint32_t)>
void surface_combine(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride, uint32_t width,
                     uint32_t height, uint8_t opacity)
{
    if (opacity == 0)
        return;
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = rowat(dst, dst_stride, y);
        const uint32_t *s = rowat(src, src_stride, y);
        if (opacity == 255)
            for (uint32_t x = 0; x < width; x++)
                d[x] = F(d[x], s[x]);
        else
            for (uint32_t x = 0; x < width; x++)
                d[x] = mixpacked(F(d[x], s[x]), d[x], opacity);
    }
}

uint32_t srcover(uint32_t D, uint32_t S)
{
    return S + scalepacked(D, 255 - (S >> 24));
}

// One row per ink: its name, and its per-pixel operation for destinations with and without
// alpha; the row compositors are made from the operations.
typedef uint32_t (*pixelop_t)(uint32_t, uint32_t);
struct InkRow {
    const char *name;
    pixelop_t da;
    pixelop_t nda;
};

#define RASTER(op) &raster_da<op>, &raster_nda<op>
#define PD(op) &porterduff<op, true>, &porterduff<op, false>
#define BM(op) &blendmode<op, true>, &blendmode<op, false>
#define SRCOVER &srcover, &srcover

constexpr InkRow s_inks[KX_INK_COUNT] = {
    {"clear", RASTER(OP_CLEAR)},
    {"srcAnd", RASTER(OP_SRCAND)},
    {"srcAndReverse", RASTER(OP_SRCANDREVERSE)},
    {"srcCopy", SRCOVER},
    {"notSrcAnd", RASTER(OP_NOTSRCAND)},
    {"noop", RASTER(OP_NOOP)},
    {"srcXor", RASTER(OP_SRCXOR)},
    {"srcOr", RASTER(OP_SRCOR)},
    {"notSrcAndReverse", RASTER(OP_NOTSRCANDREVERSE)},
    {"notSrcXor", RASTER(OP_NOTSRCXOR)},
    {"reverse", RASTER(OP_REVERSE)},
    {"srcOrReverse", RASTER(OP_SRCORREVERSE)},
    {"notSrcCopy", RASTER(OP_NOTSRCCOPY)},
    {"notSrcOr", RASTER(OP_NOTSRCOR)},
    {"notSrcOrReverse", RASTER(OP_NOTSRCORREVERSE)},
    {"set", RASTER(OP_SET)},
    {"srcBic", RASTER(OP_SRCANDREVERSE)}, // the operation of ink 2
    {"notSrcBic", RASTER(OP_SRCAND)},     // the operation of ink 1
    {"blend", RASTER(OP_BLEND)},
    {"addpin", RASTER(OP_ADDPIN)},
    {"addOver", RASTER(OP_ADDOVER)},
    {"subPin", RASTER(OP_SUBPIN)},
    {"transparent", RASTER(OP_TRANSPARENT)},
    {"addMax", RASTER(OP_ADDMAX)},
    {"subOver", RASTER(OP_SUBOVER)},
    {"adMin", RASTER(OP_ADMIN)},
    {"blendClear", PD(PD_CLEAR)},
    {"blendSrc", PD(PD_SRC)},
    {"blendDst", PD(PD_DST)},
    {"blendSrcOver", SRCOVER},
    {"blendDstOver", PD(PD_DSTOVER)},
    {"blendSrcIn", PD(PD_SRCIN)},
    {"blendDstIn", PD(PD_DSTIN)},
    {"blendSrcOut", PD(PD_SRCOUT)},
    {"blendDstOut", PD(PD_DSTOUT)},
    {"blendSrcAtop", PD(PD_SRCATOP)},
    {"blendDstAtop", PD(PD_DSTATOP)},
    {"blendXor", PD(PD_XOR)},
    {"blendPlus", PD(PD_PLUS)},
    {"blendMultiply", PD(PD_MULTIPLY)},
    {"blendScreen", PD(PD_SCREEN)},
    {"blendOverlay", BM(BM_OVERLAY)},
    {"blendDarken", BM(BM_DARKEN)},
    {"blendLighten", BM(BM_LIGHTEN)},
    {"blendDodge", BM(BM_DODGE)},
    {"blendBurn", BM(BM_BURN)},
    {"blendHardLight", BM(BM_HARDLIGHT)},
    {"blendSoftLight", BM(BM_SOFTLIGHT)},
    {"blendDifference", BM(BM_DIFFERENCE)},
    {"blendExclusion", BM(BM_EXCLUSION)},
};

#undef RASTER
#undef PD
#undef BM
#undef SRCOVER

// The row compositor of ink I: source over for inks 3 and 29, else the general compositor of
// the ink's operation.
// blendPlus, the same in both variants: saturating byte sums, four pixels at a time where
// the machine allows; other opacities take the general compositor.
#if defined(KX_INKS_AVX2)
// The rows of a compositor eight pixels at a time, on processors that have AVX2: each run of
// eight source pixels goes to eight(d, sv), d its first destination pixel and sv the eight
// source pixels, unless all eight are empty, which leave their destination as it is under the
// inks that come here; the pixels after the last whole run of a row go to one(d[x], s[x]).
template <typename Eight, typename One>
__attribute__((target("avx2"), always_inline)) inline void
rows_avx2(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride, uint32_t width,
          uint32_t height, Eight eight, One one)
{
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = rowat(dst, dst_stride, y);
        const uint32_t *s = rowat(src, src_stride, y);
        uint32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + x));
            if (_mm256_testz_si256(sv, sv))
                continue;
            eight(d + x, sv);
        }
        for (; x < width; x++)
            one(d[x], s[x]);
    }
}

// Plus at full opacity, eight pixels at once on processors that have AVX2: the saturating byte
// sums of the SSE2 loop.
__attribute__((target("avx2"))) static void plus_rows_avx2(void *dst, uint32_t dst_stride, const void *src,
                                                           uint32_t src_stride, uint32_t width,
                                                           uint32_t height)
{
    rows_avx2(
        dst, dst_stride, src, src_stride, width, height,
        [](uint32_t * d, __m256i sv) __attribute__((target("avx2"), always_inline)) {
            __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_adds_epu8(sv, dv));
        },
        [](uint32_t &d, uint32_t s) { d = porterduff<PD_PLUS, true>(d, s); });
}
#endif

void surface_combine_plus(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                          uint32_t width, uint32_t height, uint8_t opacity)
{
    if (opacity != 255) {
        surface_combine<porterduff<PD_PLUS, true>>(dst, dst_stride, src, src_stride, width, height, opacity);
        return;
    }
#if defined(KX_INKS_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && width >= 8) {
        plus_rows_avx2(dst, dst_stride, src, src_stride, width, height);
        return;
    }
#endif
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = rowat(dst, dst_stride, y);
        const uint32_t *s = rowat(src, src_stride, y);
        uint32_t x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= width; x += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_adds_epu8(sv, dv));
        }
#endif
        for (; x < width; x++)
            d[x] = porterduff<PD_PLUS, true>(d[x], s[x]);
    }
}

// blendSrc, the same in both variants: at full opacity a copy of each row.
void surface_combine_src(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride, uint32_t width,
                         uint32_t height, uint8_t opacity)
{
    if (opacity != 255) {
        surface_combine<porterduff<PD_SRC, true>>(dst, dst_stride, src, src_stride, width, height, opacity);
        return;
    }
    for (uint32_t y = 0; y < height; y++)
        memmove(rowat(dst, dst_stride, y), rowat(src, src_stride, y), size_t(width) * 4);
}

template <int I, bool DA> constexpr surface_combiner_t combiner()
{
    if (s_inks[I].da == &porterduff<PD_SRC, true>)
        return &surface_combine_src;
    if (s_inks[I].da == &srcover)
        return &surface_combine_blendSrcOver;
    if (s_inks[I].da == &porterduff<PD_PLUS, true>)
        return &surface_combine_plus;
    return &surface_combine < DA ? s_inks[I].da : s_inks[I].nda > ;
}

template <bool DA, size_t... I>
constexpr std::array<surface_combiner_t, KX_INK_COUNT> table(std::index_sequence<I...>)
{
    return {{combiner<int(I), DA>()...}};
}

template <size_t... I> constexpr std::array<const char *, KX_INK_COUNT> names(std::index_sequence<I...>)
{
    return {{s_inks[I].name...}};
}

const auto s_da_table = table<true>(std::make_index_sequence<KX_INK_COUNT>());
const auto s_nda_table = table<false>(std::make_index_sequence<KX_INK_COUNT>());

} // namespace

#if defined(__SSE2__)
// Four pixels at once: each byte of d scaled by (255 - the alpha of s) / 255, rounded as
// scalepacked does, then s added as a 32-bit word (the same sums as the one-pixel form).
static inline __m128i srcover4(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
    __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    __m128i tlo = _mm_add_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo)), c128);
    __m128i thi = _mm_add_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi)), c128);
    tlo = _mm_srli_epi16(_mm_add_epi16(tlo, _mm_srli_epi16(tlo, 8)), 8);
    thi = _mm_srli_epi16(_mm_add_epi16(thi, _mm_srli_epi16(thi, 8)), 8);
    return _mm_add_epi32(s, _mm_packus_epi16(tlo, thi));
}

// Each byte of four pixels scaled by k / 255, rounded.
static inline __m128i scale4(__m128i s, __m128i k)
{
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), k), c128);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), k), c128);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    return _mm_packus_epi16(lo, hi);
}
#endif

#if defined(KX_INKS_AVX2)
// Eight pixels at once, on processors that have AVX2: the same sums as srcover4 and scale4 (the
// 256-bit unpacks and packs work within each 128-bit half, so the halves are two srcover4s).
// Eight opaque source pixels are stored as they are and eight empty ones skipped, which gives
// the same pixels: S + D x 0 / 255 is S and 0 + D x 255 / 255 is D.
__attribute__((target("avx2"))) static void srcover_rows_avx2(void *dst, uint32_t dst_stride, const void *src,
                                                              uint32_t src_stride, uint32_t width,
                                                              uint32_t height, uint8_t opacity)
{
    const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128);
    const __m256i alphas = _mm256_set1_epi32(int(0xFF000000u)), k = _mm256_set1_epi16(short(opacity));
    auto eight = [&](uint32_t * d, __m256i sv) __attribute__((target("avx2"), always_inline))
    {
        if (opacity != 255) {
            __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), k), c128);
            __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), k), c128);
            lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
            hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
            sv = _mm256_packus_epi16(lo, hi);
        } else if (_mm256_testc_si256(sv, alphas)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), sv);
            return;
        }
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d));
        __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
        __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
        __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
        __m256i tlo = _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_sub_epi16(c255, alo)), c128);
        __m256i thi = _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_sub_epi16(c255, ahi)), c128);
        tlo = _mm256_srli_epi16(_mm256_add_epi16(tlo, _mm256_srli_epi16(tlo, 8)), 8);
        thi = _mm256_srli_epi16(_mm256_add_epi16(thi, _mm256_srli_epi16(thi, 8)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d),
                            _mm256_add_epi32(sv, _mm256_packus_epi16(tlo, thi)));
    };
    auto one = [opacity](uint32_t &d, uint32_t S) {
        if (S == 0)
            return;
        if (opacity != 255)
            S = scalepacked(S, opacity);
        d = S + scalepacked(d, 255 - (S >> 24));
    };
    rows_avx2(dst, dst_stride, src, src_stride, width, height, eight, one);
}
#endif

// An empty source pixel leaves its destination as it was: S + D x 255 / 255 is D exactly, so the
// loop needs no test for it.
void surface_combine_blendSrcOver(void *dst, uint32_t dst_stride, const void *src, uint32_t src_stride,
                                  uint32_t width, uint32_t height, uint8_t opacity)
{
    if (opacity == 0)
        return;
#if defined(KX_INKS_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && width >= 8) {
        srcover_rows_avx2(dst, dst_stride, src, src_stride, width, height, opacity);
        return;
    }
#endif
    for (uint32_t y = 0; y < height; y++) {
        uint32_t *d = rowat(dst, dst_stride, y);
        const uint32_t *s = rowat(src, src_stride, y);
        uint32_t x = 0;
#if defined(__SSE2__)
        const __m128i k = _mm_set1_epi16(short(opacity));
        for (; x + 4 <= width; x += 4) {
            __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
            if (opacity != 255)
                sv = scale4(sv, k);
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), srcover4(sv, dv));
        }
#endif
        for (; x < width; x++) {
            uint32_t S = s[x];
            if (S == 0)
                continue;
            if (opacity != 255)
                S = scalepacked(S, opacity);
            d[x] = S + scalepacked(d[x], 255 - (S >> 24));
        }
    }
}

const char *const ink_names[KX_INK_COUNT] = {
#define N(i) s_inks[i].name
    N(0),  N(1),  N(2),  N(3),  N(4),  N(5),  N(6),  N(7),  N(8),  N(9),  N(10), N(11), N(12),
    N(13), N(14), N(15), N(16), N(17), N(18), N(19), N(20), N(21), N(22), N(23), N(24), N(25),
    N(26), N(27), N(28), N(29), N(30), N(31), N(32), N(33), N(34), N(35), N(36), N(37), N(38),
    N(39), N(40), N(41), N(42), N(43), N(44), N(45), N(46), N(47), N(48), N(49),
#undef N
};

#define T(table, i) table[i]
#define ROW10(table, b)                                                                                      \
    T(table, b + 0), T(table, b + 1), T(table, b + 2), T(table, b + 3), T(table, b + 4), T(table, b + 5),    \
        T(table, b + 6), T(table, b + 7), T(table, b + 8), T(table, b + 9)
const surface_combiner_t s_surface_combiners[KX_INK_COUNT] = {ROW10(s_da_table, 0), ROW10(s_da_table, 10),
                                                              ROW10(s_da_table, 20), ROW10(s_da_table, 30),
                                                              ROW10(s_da_table, 40)};
const surface_combiner_t s_surface_combiners_nda[KX_INK_COUNT] = {
    ROW10(s_nda_table, 0), ROW10(s_nda_table, 10), ROW10(s_nda_table, 20), ROW10(s_nda_table, 30),
    ROW10(s_nda_table, 40)};
#undef ROW10
#undef T

const bool s_is_native_function[26] = {false, false, false, true,  false, false, false, false, false,
                                       false, false, false, false, false, false, false, false, false,
                                       true,  true,  true,  true,  true,  true,  true,  true};
// QuickDraw-style transfer modes: srcCopy 0, then the arithmetic modes 32..39; only the
// entries of native inks are read.
const uint8_t s_native_function_map[26] = {0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,
                                           0, 0, 0, 0, 0, 32, 33, 34, 35, 36, 37, 38, 39};

uint32_t pixel_combine(uint8_t ink, bool dstalpha, uint32_t dst, uint32_t src)
{
    if (ink >= KX_INK_COUNT)
        return dst;
    return dstalpha ? s_inks[ink].da(dst, src) : s_inks[ink].nda(dst, src);
}

surface_combiner_t KXG_inkcombiner(uint8_t ink, bool dstalpha)
{
    if (ink >= KX_INK_COUNT)
        ink = KX_INK_SRCCOPY;
    return dstalpha ? s_surface_combiners[ink] : s_surface_combiners_nda[ink];
}

bool KXG_isnativeink(uint8_t ink)
{
    return ink <= 25 && s_is_native_function[ink];
}

const char *KXG_inkname(uint8_t ink)
{
    return ink < KX_INK_COUNT ? ink_names[ink] : "";
}

int KXG_inkbyname(const char *name, uint32_t length)
{
    for (int i = 0; i < KX_INK_COUNT; i++) {
        const char *n = ink_names[i];
        if (strlen(n) != length)
            continue;
        uint32_t k = 0;
        while (k < length && tolower((unsigned char)n[k]) == tolower((unsigned char)name[k]))
            k++;
        if (k == length)
            return i;
    }
    return -1;
}
