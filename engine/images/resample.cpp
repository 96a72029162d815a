// The scaling filters of 32-bit pixels: nearest neighbour, bilinear in fixed point, and the
// natural cubic spline applied by rows and then by columns.
#include "resample.h"

#include <cmath>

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
    const double s = double(n - 1) / double(m);
    const size_t last = n - 2;
    if (n < m) {
        double pos = 0;
        size_t k = 0;
        for (size_t i = 0; i < m; i++, pos += s) {
            double t = pos - double(k);
            while (t >= 0.99999999 && k < last) {
                k++;
                t -= 1;
            }
            put(i, segment(k).at(t));
        }
        return;
    }
    size_t k = 0;
    double t0 = 0;
    for (size_t i = 0; i < m; i++) {
        double sum = 0, used = 0;
        if (t0 > 0 && k <= last) {
            Cubic p = segment(k);
            sum += p.integral(1) - p.integral(t0);
            used = 1 - t0;
            k++;
        }
        t0 = 0;
        while (k <= last && used + 1 <= s + 1e-8) {
            sum += segment(k).integral(1);
            used += 1;
            k++;
        }
        double left = s - used;
        if (left > 1e-8 && k <= last) {
            sum += segment(k).integral(left);
            t0 = left;
        }
        put(i, sum / s);
    }
}

void KXI_scale_bicubic(const uint32_t *src, uint32_t sw, uint32_t sh, uint32_t *dst, uint32_t dw, uint32_t dh)
{
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    std::vector<uint32_t> buffer(size_t(dw) * sh, 0);
    std::vector<double> diag(sw > sh ? sw : sh), rhs(diag.size());
    for (size_t i = 0; i < size_t(dw) * dh; i++)
        dst[i] = 0;
    static const int shifts[] = {16, 8, 0, 24};
    for (uint32_t y = 0; y < sh; y++)
        for (int shift : shifts)
            KXI_resize_seq(src + size_t(y) * sw, sw, 1, buffer.data() + size_t(y) * dw, dw, 1, shift,
                           diag.data(), rhs.data());
    for (uint32_t x = 0; x < dw; x++)
        for (int shift : shifts)
            KXI_resize_seq(buffer.data() + x, sh, dw, dst + x, dh, dw, shift, diag.data(), rhs.data());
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
