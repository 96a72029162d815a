// The scaling filters of 32-bit pixels: nearest neighbour, bilinear in fixed point, and the
// natural cubic spline applied by rows and then by columns.
#include "resample.h"

#include <cmath>
#include <memory>

void KXI_scale_nearest(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw, uint32_t dh)
{
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    const uint64_t stepx = uint64_t(sw) * 65536 / dw, stepy = uint64_t(sh) * 65536 / dh;
    uint64_t y = 0;
    for (uint32_t i = 0; i < dh; i++, y += stepy) {
        const uint32_t *row = src + size_t(y >> 16) * sw;
        uint64_t x = 0;
        for (uint32_t j = 0; j < dw; j++, x += stepx)
            dst[size_t(i) * dw + j] = row[x >> 16];
    }
}

void KXI_scale_bilinear(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw,
                        uint32_t dh)
{
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    for (uint32_t i = 0; i < dh; i++) {
        // The 24.8 position floor(i x size x 256 / destination size).
        uint64_t py = uint64_t(i) * sh * 256 / dh;
        uint32_t y0 = uint32_t(py >> 8), fy = uint32_t(py & 255);
        uint32_t y1 = y0 + 1 < sh ? y0 + 1 : y0;
        const uint32_t *upper = src + size_t(y0) * sw, *lower = src + size_t(y1) * sw;
        for (uint32_t j = 0; j < dw; j++) {
            uint64_t px = uint64_t(j) * sw * 256 / dw;
            uint32_t x0 = uint32_t(px >> 8), fx = uint32_t(px & 255);
            uint32_t x1 = x0 + 1 < sw ? x0 + 1 : x0;
            uint32_t c = fy * fx + 128;
            c = ((c + c / 256) >> 8) & 255;
            uint32_t br = c, tr = (fx - c) & 255, bl = (fy - c) & 255, tl = (255 - fx - fy + c) & 255;
            uint32_t a = upper[x0], b = upper[x1], d = lower[x0], e = lower[x1];
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t s = ((a >> shift) & 255) * tl + ((b >> shift) & 255) * tr +
                             ((d >> shift) & 255) * bl + ((e >> shift) & 255) * br + 128;
                out |= (((s + (s >> 8)) >> 8) & 255) << shift;
            }
            dst[size_t(i) * dw + j] = out;
        }
    }
}

namespace
{

uint32_t tobyte(double v)
{
    if (v < 0)
        return 0;
    if (v > 1)
        return 255;
    return uint32_t(v * 255 + 0.5);
}

// The walk of the m results of a sequence of n values along the n - 1 segments of its spline
// (n >= 3, m >= 2, n != m), shared by the one-sequence and the many-lane resamplers so that both
// give the same bytes. With more results than values, result i is segment k at t, given to
// at(i, k, t). With fewer, result i is the mean of the spline over its share s = (n - 1) / m of
// the segments: its sum takes tail(k, t) (segment k from t, where the result before stopped,
// to its end), whole(k) (all of segment k) and head(k, t) (segment k from its start to t), and
// mean(i, s) makes the result of it and starts the next sum.
template <typename At, typename Tail, typename Whole, typename Head, typename Mean>
inline void splinewalk(size_t n, size_t m, At at, Tail tail, Whole whole, Head head, Mean mean)
{
    const double s = double(n - 1) / double(m);
    const size_t last = n - 2;
    if (n < m) {
        double pos = 0;
        size_t k = 0;
        for (size_t i = 0; i < m; i++, pos += s) {
            double t = pos - double(k);
            // The test of t first: most results stay on their segment.
            while (t >= 0.99999999) {
                if (k >= last)
                    break;
                k++;
                t -= 1;
            }
            at(i, k, t);
        }
        return;
    }
    size_t k = 0;
    double t0 = 0;
    for (size_t i = 0; i < m; i++) {
        double used = 0;
        if (t0 > 0 && k <= last) {
            tail(k, t0);
            used = 1 - t0;
            k++;
        }
        t0 = 0;
        while (k <= last && used + 1 <= s + 1e-8) {
            whole(k);
            used += 1;
            k++;
        }
        double left = s - used;
        if (left > 1e-8 && k <= last) {
            head(k, left);
            t0 = left;
        }
        mean(i, s);
    }
}

} // namespace

void KXI_resize_seq(const uint32_t *src, size_t n, size_t srcstep, uint32_t *dst, size_t m, size_t dststep,
                    int shift, double *diag, double *rhs)
{
    if (n == 0 || m == 0)
        return;
    auto value = [&](size_t k) { return double((src[k * srcstep] >> shift) & 255) / 255.0; };
    auto put = [&](size_t k, double v) { dst[k * dststep] |= tobyte(v) << shift; };
    if (n == m) {
        for (size_t k = 0; k < n; k++)
            dst[k * dststep] |= ((src[k * srcstep] >> shift) & 255) << shift;
        return;
    }
    if (n == 1) {
        for (size_t k = 0; k < m; k++)
            put(k, value(0));
        return;
    }
    if (m == 1) {
        double sum = 0;
        for (size_t k = 0; k < n; k++)
            sum += value(k);
        put(0, sum / double(n));
        return;
    }
    if (n == 2) {
        double first = value(0), second = value(1);
        for (size_t k = 0; k < m; k++)
            put(k, first + double(k) * (second - first) / double(m - 1));
        return;
    }

    // The derivatives of the natural spline, solved from the end; rhs then holds them.
    diag[n - 1] = 2;
    rhs[n - 1] = 3 * (value(n - 1) - value(n - 2));
    for (size_t k = n - 2; k >= 1; k--) {
        diag[k] = 4 - 1 / diag[k + 1];
        rhs[k] = 3 * (value(k + 1) - value(k - 1)) - rhs[k + 1] / diag[k + 1];
    }
    diag[0] = 2 - 1 / diag[1];
    rhs[0] = 3 * (value(1) - value(0)) - rhs[1] / diag[1];
    rhs[0] = rhs[0] / diag[0];
    for (size_t k = 0; k + 1 < n; k++)
        rhs[k + 1] = (rhs[k + 1] - rhs[k]) / diag[k + 1];

    struct Cubic {
        double a, b, c, d;
        double at(double t) const { return ((d * t + c) * t + b) * t + a; }
        double integral(double t) const { return ((((d / 4) * t + c / 3) * t + b / 2) * t + a) * t; }
    };
    auto segment = [&](size_t k) {
        double v0 = value(k), v1 = value(k + 1), d0 = rhs[k], d1 = rhs[k + 1];
        return Cubic{v0, d0, 3 * (v1 - v0) - 2 * d0 - d1, 2 * (v0 - v1) + d0 + d1};
    };
    double sum = 0;
    splinewalk(
        n, m, [&](size_t i, size_t k, double t) { put(i, segment(k).at(t)); },
        [&](size_t k, double t) {
            Cubic p = segment(k);
            sum += p.integral(1) - p.integral(t);
        },
        [&](size_t k) { sum += segment(k).integral(1); },
        [&](size_t k, double t) { sum += segment(k).integral(t); },
        [&](size_t i, double s) {
            put(i, sum / s);
            sum = 0;
        });
}

namespace
{

// The bytes 0 to 255 as the spline's values v / 255.
struct ByteValues {
    double v[256];
    ByteValues()
    {
        for (int i = 0; i < 256; i++)
            v[i] = double(i) / 255.0;
    }
};
const ByteValues bytevalues;

// The diagonal of the natural spline's system depends only on the count of values; it is
// worked out once for a pass, as KXI_resize_seq works it out for each sequence.
void splinediagonal(std::vector<double> &diag, size_t n)
{
    diag.resize(n);
    diag[n - 1] = 2;
    for (size_t k = n - 2; k >= 1; k--)
        diag[k] = 4 - 1 / diag[k + 1];
    diag[0] = 2 - 1 / diag[1];
}

// Two lanes of doubles in one register (SSE2 on x86-64); the arithmetic is per lane, in IEEE
// double precision as the scalar code's.
typedef double Pair __attribute__((vector_size(16)));

inline Pair splat(double x)
{
    return Pair{x, x};
}

// 2 x P sequences at once (four channels of a few rows or columns), each lane going through
// the same arithmetic as KXI_resize_seq in the same order, so the bytes are the same; the lanes
// are independent, so the divisions of the system overlap instead of waiting on each other.
// v holds n x P pairs of values (pair p of value k at k x P + p), D n x P pairs of
// derivatives, out m x P pairs of results. Needs n >= 3, m >= 2 and n != m.
template <size_t P>
void splinelanes(const Pair *__restrict v, size_t n, size_t m, const double *diag, Pair *__restrict D,
                 Pair *__restrict out)
{
    const Pair three = splat(3), two = splat(2);
    for (size_t p = 0; p < P; p++)
        D[(n - 1) * P + p] = three * (v[(n - 1) * P + p] - v[(n - 2) * P + p]);
    for (size_t k = n - 2; k >= 1; k--) {
        const Pair dk = splat(diag[k + 1]);
        for (size_t p = 0; p < P; p++)
            D[k * P + p] = three * (v[(k + 1) * P + p] - v[(k - 1) * P + p]) - D[(k + 1) * P + p] / dk;
    }
    for (size_t p = 0; p < P; p++) {
        D[p] = three * (v[P + p] - v[p]) - D[P + p] / splat(diag[1]);
        D[p] = D[p] / splat(diag[0]);
    }
    for (size_t k = 0; k + 1 < n; k++) {
        const Pair dk = splat(diag[k + 1]);
        for (size_t p = 0; p < P; p++)
            D[(k + 1) * P + p] = (D[(k + 1) * P + p] - D[k * P + p]) / dk;
    }

    // The coefficients of segment k, pair p, as KXI_resize_seq's segment().
    struct Cubic {
        Pair a, b, c, d;
    };
    auto segment = [&](size_t k, size_t p) {
        Pair v0 = v[k * P + p], v1 = v[(k + 1) * P + p], d0 = D[k * P + p], d1 = D[(k + 1) * P + p];
        return Cubic{v0, d0, three * (v1 - v0) - two * d0 - d1, two * (v0 - v1) + d0 + d1};
    };
    auto integral = [&](const Cubic &c, Pair t) {
        return ((((c.d / splat(4)) * t + c.c / three) * t + c.b / two) * t + c.a) * t;
    };
    const Pair one = splat(1);
    Pair sum[P];
    for (size_t p = 0; p < P; p++)
        sum[p] = splat(0);
    splinewalk(
        n, m,
        [&](size_t i, size_t k, double t) {
            const Pair tt = splat(t);
            for (size_t p = 0; p < P; p++) {
                Cubic c = segment(k, p);
                out[i * P + p] = ((c.d * tt + c.c) * tt + c.b) * tt + c.a;
            }
        },
        [&](size_t k, double t) {
            for (size_t p = 0; p < P; p++) {
                Cubic c = segment(k, p);
                sum[p] += integral(c, one) - integral(c, splat(t));
            }
        },
        [&](size_t k) {
            for (size_t p = 0; p < P; p++)
                sum[p] += integral(segment(k, p), one);
        },
        [&](size_t k, double t) {
            for (size_t p = 0; p < P; p++)
                sum[p] += integral(segment(k, p), splat(t));
        },
        [&](size_t i, double s) {
            for (size_t p = 0; p < P; p++)
                out[i * P + p] = sum[p] / splat(s);
            for (size_t p = 0; p < P; p++)
                sum[p] = splat(0);
        });
}

// The channels in the order of the filter: red, green, blue, then alpha.
const int channelshifts[4] = {16, 8, 0, 24};

// G sequences of n words (sequence g starts at src + g x seqstep, its words every step words)
// resampled to m words each (at dst + g x dstseq, every dststep words). Sequences past count
// read the last one and write nothing.
template <size_t G>
void splinepass(const uint32_t *src, size_t count, size_t seqstep, size_t n, size_t step, uint32_t *dst,
                size_t dstseq, size_t m, size_t dststep, const std::vector<double> &diag,
                std::vector<Pair> &work)
{
    constexpr size_t P = 2 * G;
    work.resize((2 * n + m) * P);
    Pair *v = work.data(), *D = v + n * P, *out = D + n * P;
    for (size_t k = 0; k < n; k++)
        for (size_t g = 0; g < G; g++) {
            const uint32_t w = src[(g < count ? g : count - 1) * seqstep + k * step];
            for (size_t c = 0; c < 4; c++)
                v[k * P + g * 2 + c / 2][c % 2] = bytevalues.v[(w >> channelshifts[c]) & 255];
        }
    splinelanes<P>(v, n, m, diag.data(), D, out);
    for (size_t g = 0; g < G && g < count; g++)
        for (size_t i = 0; i < m; i++) {
            uint32_t w = 0;
            for (size_t c = 0; c < 4; c++)
                w |= tobyte(out[i * P + g * 2 + c / 2][c % 2]) << channelshifts[c];
            dst[g * dstseq + i * dststep] = w;
        }
}

// count sequences resampled from n to m words, G at a time; what the lanes do not handle (fewer
// than three values, one result, the same count) goes through KXI_resize_seq.
template <size_t G>
void resamplepass(const uint32_t *src, size_t count, size_t seqstep, size_t n, size_t step, uint32_t *dst,
                  size_t dstseq, size_t m, size_t dststep)
{
    if (n < 3 || m < 2 || n == m) {
        std::vector<double> diag(n), rhs(n);
        for (size_t q = 0; q < count; q++) {
            for (size_t i = 0; i < m; i++)
                dst[q * dstseq + i * dststep] = 0;
            for (int shift : channelshifts)
                KXI_resize_seq(src + q * seqstep, n, step, dst + q * dstseq, m, dststep, shift, diag.data(),
                               rhs.data());
        }
        return;
    }
    std::vector<double> diag;
    std::vector<Pair> work;
    splinediagonal(diag, n);
    for (size_t q = 0; q < count; q += G)
        splinepass<G>(src + q * seqstep, count - q, seqstep, n, step, dst + q * dstseq, dstseq, m, dststep,
                      diag, work);
}

} // namespace

void KXI_scale_bicubic(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw, uint32_t dh)
{
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // Every word of the buffer is written by the first pass.
    std::unique_ptr<uint32_t[]> buffer(new uint32_t[size_t(dw) * sh]);
    // Rows two at a time, then columns eight at a time, so that a pass over the buffer's rows
    // reads whole cache lines.
    resamplepass<2>(src, sh, sw, sw, 1, buffer.get(), dw, dw, 1);
    resamplepass<8>(buffer.get(), dw, 1, sh, dw, dst, 1, dh, dw);
}

void KXI_scale(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw, uint32_t dh,
               uint8_t quality)
{
    switch (quality) {
    case 1:
        KXI_scale_bilinear(src, sw, sh, dst, dw, dh);
        break;
    case 2:
        KXI_scale_bicubic(src, sw, sh, dst, dw, dh);
        break;
    default:
        KXI_scale_nearest(src, sw, sh, dst, dw, dh);
        break;
    }
}
