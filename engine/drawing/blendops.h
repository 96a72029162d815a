// The per-pixel operations of the inks: one function per ink and destination variant (with or
// without a destination alpha channel), pure functions of (destination, source) premultiplied
// 0xAARRGGBB words. The row compositors (inks.cpp) inline them.
#pragma once

#include <cstdint>

// The transparent ink's key: a source whose un-premultiplied colour equals it keeps the
// destination's colour. Never changed.
extern const uint32_t g_current_background_colour;

namespace kxblend
{

// v / 255 rounded to the nearest integer, for 0 <= v <= 65025.
inline uint32_t div255(uint32_t v)
{
    uint32_t t = v + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t byte(uint32_t p, int i)
{
    return (p >> (8 * i)) & 0xFF;
}

inline uint32_t clamp255(int64_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : uint32_t(v);
}

// The un-premultiplied value of a colour byte c under alpha a (0 < a); kept to a byte for
// pixels that are not validly premultiplied.
inline uint32_t unpre(uint32_t c, uint32_t a)
{
    if (a == 255)
        return c;
    uint32_t v = c * 255 / a;
    return v > 255 ? 255 : v;
}

// Family 1: the raster and arithmetic inks, an operation on un-premultiplied bytes.
enum RasterOp {
    OP_CLEAR,
    OP_SRCAND,
    OP_SRCANDREVERSE,
    OP_NOTSRCAND,
    OP_NOOP,
    OP_SRCXOR,
    OP_SRCOR,
    OP_NOTSRCANDREVERSE,
    OP_NOTSRCXOR,
    OP_REVERSE,
    OP_SRCORREVERSE,
    OP_NOTSRCCOPY,
    OP_NOTSRCOR,
    OP_NOTSRCORREVERSE,
    OP_SET,
    OP_BLEND,
    OP_ADDPIN,
    OP_ADDOVER,
    OP_SUBPIN,
    OP_TRANSPARENT,
    OP_ADDMAX,
    OP_SUBOVER,
    OP_ADMIN,
};

template <int OP> inline uint32_t rasterop(uint32_t d, uint32_t s)
{
    switch (OP) {
    case OP_CLEAR:
        return 0;
    case OP_SRCAND:
        return d & s;
    case OP_SRCANDREVERSE:
        return s & (255 - d);
    case OP_NOTSRCAND:
        return d & (255 - s);
    case OP_NOOP:
        return d;
    case OP_SRCXOR:
        return d ^ s;
    case OP_SRCOR:
        return d | s;
    case OP_NOTSRCANDREVERSE:
        return 255 - (d | s);
    case OP_NOTSRCXOR:
        return 255 - (d ^ s);
    case OP_REVERSE:
        return 255 - d;
    case OP_SRCORREVERSE:
        return (255 - d) | s;
    case OP_NOTSRCCOPY:
        return 255 - s;
    case OP_NOTSRCOR:
        return d | (255 - s);
    case OP_NOTSRCORREVERSE:
        return 255 - (d & s);
    case OP_SET:
        return 255;
    case OP_BLEND:
        return (d + s) >> 1;
    case OP_ADDPIN:
        return d + s > 255 ? 255 : d + s;
    case OP_ADDOVER:
        return (d + s) & 0xFF;
    case OP_SUBPIN:
        return s > d ? s - d : 0;
    case OP_ADDMAX:
        return d > s ? d : s;
    case OP_SUBOVER:
        return (s - d) & 0xFF;
    case OP_ADMIN:
        return d < s ? d : s;
    default:
        return s; // the transparent ink chooses s or d for the whole word (below)
    }
}

// The operation's colour bytes op(d, s) for the three channels of un-premultiplied d and s
// (0x00RRGGBB), alpha byte 0.
template <int OP> inline uint32_t rasterword(uint32_t d, uint32_t s, uint32_t u)
{
    if (OP == OP_TRANSPARENT)
        return u == g_current_background_colour ? d : s;
    uint32_t r = 0;
    for (int i = 0; i < 3; i++)
        r |= rasterop<OP>(byte(d, i), byte(s, i)) << (8 * i);
    return r;
}

// Source colour un-premultiplied (0x00RRGGBB) and the word u the transparent ink compares.
inline uint32_t unprecolour(uint32_t p, uint32_t &u)
{
    uint32_t a = p >> 24;
    if (a == 255) {
        u = p;
        return p & 0x00FFFFFF;
    }
    uint32_t r = 0;
    for (int i = 0; i < 3; i++)
        r |= unpre(byte(p, i), a) << (8 * i);
    u = r;
    return r;
}

template <int OP> inline uint32_t raster_nda(uint32_t D, uint32_t S)
{
    uint32_t sa = S >> 24;
    if (sa == 0)
        return D;
    uint32_t u;
    uint32_t s = unprecolour(S, u);
    uint32_t op = rasterword<OP>(D & 0x00FFFFFF, s, u);
    uint32_t r = 0;
    for (int i = 0; i < 3; i++)
        r |= clamp255(div255(byte(D, i) * (255 - sa) + byte(op, i) * sa)) << (8 * i);
    r |= div255(byte(D, 3) * (255 - sa) + 255 * sa) << 24;
    return r;
}

template <int OP> inline uint32_t raster_da(uint32_t D, uint32_t S)
{
    uint32_t sa = S >> 24, da = D >> 24;
    if (sa == 0)
        return D;
    if (da == 0)
        return S;
    uint32_t u, ud;
    uint32_t s = unprecolour(S, u);
    uint32_t d = unprecolour(D, ud);
    uint32_t op = rasterword<OP>(d, s, u);
    uint32_t k = div255(sa * da);
    uint32_t r = 0;
    for (int i = 0; i < 3; i++)
        r |= clamp255(div255(byte(S, i) * (255 - da) + byte(D, i) * (255 - sa)) + div255(k * byte(op, i)))
             << (8 * i);
    r |= clamp255(div255(sa * (255 - da) + da * (255 - sa)) + div255(k * 255)) << 24;
    return r;
}

// Family 2: Porter-Duff operators, plus, multiply and screen, the same formula on every byte.
enum PorterDuffOp {
    PD_CLEAR,
    PD_SRC,
    PD_DST,
    PD_DSTOVER,
    PD_SRCIN,
    PD_DSTIN,
    PD_SRCOUT,
    PD_DSTOUT,
    PD_SRCATOP,
    PD_DSTATOP,
    PD_XOR,
    PD_PLUS,
    PD_MULTIPLY,
    PD_SCREEN,
};

// One byte: sc, dc the bytes, sa, da the alphas (da is 255 for a destination without alpha).
template <int OP, bool DA> inline uint32_t pdbyte(uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da)
{
    switch (OP) {
    case PD_DSTOVER:
        return DA ? dc + div255(sc * (255 - da)) : dc;
    case PD_SRCIN:
        return DA ? div255(sc * da) : sc;
    case PD_DSTIN:
        return div255(dc * sa);
    case PD_SRCOUT:
        return DA ? div255(sc * (255 - da)) : 0;
    case PD_DSTOUT:
        return div255(dc * (255 - sa));
    case PD_SRCATOP:
        return DA ? div255(sc * da + dc * (255 - sa)) : sc + div255(dc * (255 - sa));
    case PD_DSTATOP:
        return DA ? div255(dc * sa + sc * (255 - da)) : div255(dc * sa);
    case PD_XOR:
        return DA ? div255(sc * (255 - da) + dc * (255 - sa)) : div255(dc * (255 - sa));
    case PD_PLUS:
        return sc + dc > 255 ? 255 : sc + dc;
    case PD_MULTIPLY:
        return DA ? div255(sc * dc) + div255(sc * (255 - da) + dc * (255 - sa))
                  : div255(sc * dc) + div255(dc * (255 - sa));
    case PD_SCREEN:
        return dc + div255(sc * (255 - dc));
    default:
        return 0;
    }
}

template <int OP, bool DA> inline uint32_t porterduff(uint32_t D, uint32_t S)
{
    if (OP == PD_CLEAR)
        return 0;
    if (OP == PD_SRC)
        return S;
    if (OP == PD_DST)
        return D;
    uint32_t sa = S >> 24, da = DA ? D >> 24 : 255;
    uint32_t r = 0;
    for (int i = 0; i < 4; i++)
        r |= clamp255(pdbyte<OP, DA>(byte(S, i), byte(D, i), sa, da)) << (8 * i);
    return r;
}

// Family 3: separable blend modes.
enum BlendMode {
    BM_OVERLAY,
    BM_DARKEN,
    BM_LIGHTEN,
    BM_DODGE,
    BM_BURN,
    BM_HARDLIGHT,
    BM_SOFTLIGHT,
    BM_DIFFERENCE,
    BM_EXCLUSION,
};

inline int64_t isqrt(int64_t v)
{
    if (v <= 0)
        return 0;
    int64_t r = 0, bit = int64_t(1) << 30;
    while (bit > v)
        bit >>= 2;
    while (bit != 0) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else
            r >>= 1;
        bit >>= 2;
    }
    return r;
}

template <int OP> inline uint32_t blendbyte(int64_t sc, int64_t dc, int64_t sa, int64_t da)
{
    int64_t base = sc * (255 - da) + dc * (255 - sa);
    int64_t t = 0;
    switch (OP) {
    case BM_OVERLAY:
        t = 2 * dc < da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
        break;
    case BM_DARKEN:
        t = sc * da < dc * sa ? sc * da : dc * sa;
        break;
    case BM_LIGHTEN:
        t = sc * da > dc * sa ? sc * da : dc * sa;
        break;
    case BM_DODGE:
        if (sc * da + dc * sa >= sa * da)
            t = sa * da;
        else
            t = sa - sc > 0 ? sa * (sa * dc) / (sa - sc) : sa * da;
        break;
    case BM_BURN:
        if (sc * da + dc * sa > sa * da)
            t = sc > 0 ? sa * (sc * da + dc * sa - sa * da) / sc : 0;
        else
            t = 0;
        break;
    case BM_HARDLIGHT:
        t = 2 * sc < sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
        break;
    case BM_SOFTLIGHT:
        if (2 * sc < sa)
            t = da == 0 ? 0 : dc * (sa * da + (da - dc) * (sa - 2 * sc)) / da;
        else if (8 * dc < da)
            t = da == 0 ? 0 : dc * (sa * da * da - (2 * sc - sa) * (da - dc) * (3 * da - 8 * dc)) / (da * da);
        else
            t = dc * sa + (isqrt(dc * da) - dc) * (2 * sc - sa);
        break;
    case BM_DIFFERENCE: {
        int64_t m = sc * da < dc * sa ? sc * da : dc * sa;
        return clamp255(sc + dc - 2 * int64_t(div255(uint32_t(m))));
    }
    case BM_EXCLUSION:
        t = sc * da + dc * sa - 2 * sc * dc;
        break;
    }
    int64_t v = base + t;
    if (v < 0)
        v = 0;
    if (v > 65025)
        v = 65025;
    return div255(uint32_t(v));
}

template <int OP, bool DA> inline uint32_t blendmode(uint32_t D, uint32_t S)
{
    uint32_t sa = S >> 24, da = DA ? D >> 24 : 255;
    uint32_t r = 0;
    for (int i = 0; i < 3; i++)
        r |= blendbyte<OP>(byte(S, i), byte(D, i), sa, da) << (8 * i);
    if (DA)
        r |= clamp255(int64_t(sa) + da - div255(sa * da)) << 24;
    return r;
}

} // namespace kxblend
