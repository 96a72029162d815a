// Anti-aliased scan conversion: the fill builder that turns a path into closed polygons
// (flattening curves), the outline builder of strokes, and the scan converter that computes
// each pixel's covered area under the non-zero or even-odd rule and hands rows of coverage to a
// combiner.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "geometry.h"

struct KXCombiner;
struct KXStrokeStyle;

// A growable array of trivially copyable elements with a greatest capacity.
template <class T> struct buffer_t {
    T *items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t limit = 0x80000000u;

    buffer_t() = default;
    buffer_t(const buffer_t &) = delete;
    buffer_t &operator=(const buffer_t &) = delete;
    ~buffer_t() { free(items); }

    bool init(uint32_t room, uint32_t greatest = 0x80000000u)
    {
        limit = greatest;
        count = 0;
        return reserve(room);
    }
    // Room for n more elements; false when the limit or memory does not allow it.
    bool reserve(uint64_t n)
    {
        if (uint64_t(capacity) - count >= n)
            return true;
        uint64_t needed = uint64_t(count) + n;
        if (needed > limit)
            return false;
        uint64_t c = capacity == 0 ? 16 : capacity;
        while (c < needed)
            c *= 2;
        if (c > limit)
            c = limit;
        T *p = static_cast<T *>(realloc(items, size_t(c) * sizeof(T)));
        if (p == nullptr)
            return false;
        items = p;
        capacity = uint32_t(c);
        return true;
    }
    bool push(const T &v)
    {
        if (count == capacity && !reserve(1))
            return false;
        items[count++] = v;
        return true;
    }
    // Hands the elements over (trimmed to their count) and empties the buffer.
    T *take()
    {
        T *p = items;
        if (p != nullptr && count < capacity) {
            T *q = static_cast<T *>(realloc(p, count == 0 ? sizeof(T) : size_t(count) * sizeof(T)));
            if (q != nullptr)
                p = q;
        }
        items = nullptr;
        count = capacity = 0;
        return p;
    }
};

// A list of closed polygons: points in path units, (x, y) pairs, each polygon ending with its
// first point again.
struct polygon_t {
    uint32_t count = 0;
    int32_t *counts = nullptr;
    int32_t *points = nullptr;
    void release()
    {
        free(counts);
        free(points);
        counts = nullptr;
        points = nullptr;
        count = 0;
    }
};

// The fill polygons of a path: 0 with out filled, 1 when memory ran out.
int fill(const uint8_t *commands, const int32_t *points, polygon_t &out);
// The outline polygons of a stroke (width in path units): 0 with out filled, 1 on failure (no
// memory, or a cap or join outside the lists where one is needed).
// With a clip rectangle (pixels), dashes that cannot reach it are passed over without outlines:
// a fine pattern along a long path costs what the clip shows, not the path's length.
int stroke(const uint8_t *commands, const int32_t *points, KXStrokeStyle *style, polygon_t &out,
           const KXRectangle *clip = nullptr);
int dash_stroke(const uint8_t *commands, const int32_t *points, KXStrokeStyle *style, polygon_t &out,
                const KXRectangle *clip = nullptr);
// Whether (px, py) lies within 1/16 pixel of the segment.
bool is_flat(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);
// Paints the polygons into the combiner, clipped to the rectangle.
void antialias(KXCombiner *combiner, const KXRectangle &clip, const polygon_t &polygons, bool evenodd);

// Curve flattening shared by the fill and outline builders: calls emit(x, y) with the end point
// of each flat section, in order. ncontrol is 2 for a cubic, 1 for a quadratic.
template <class Emit> void KXG_flatten(const int32_t *p0, const int32_t *controls, int ncontrol, Emit emit)
{
    struct Section {
        int32_t p[4][2];
    };
    Section stack[16];
    int top = 0;
    int n = ncontrol + 2;
    stack[0].p[0][0] = p0[0];
    stack[0].p[0][1] = p0[1];
    for (int i = 0; i < ncontrol + 1; i++) {
        stack[0].p[i + 1][0] = controls[2 * i];
        stack[0].p[i + 1][1] = controls[2 * i + 1];
    }
    auto mid = [](int32_t a, int32_t b) { return int32_t((int64_t(a) + b) / 2); };
    while (top >= 0) {
        Section &pc = stack[top];
        const int32_t *s = pc.p[0], *e = pc.p[n - 1];
        bool flat = top == 15;
        if (!flat) {
            flat = is_flat(s[0], s[1], e[0], e[1], pc.p[1][0], pc.p[1][1]);
            if (flat && n == 4)
                flat = is_flat(s[0], s[1], e[0], e[1], pc.p[2][0], pc.p[2][1]);
        }
        if (flat) {
            emit(e[0], e[1]);
            top--;
            continue;
        }
        Section a, b;
        for (int k = 0; k < 2; k++) {
            if (n == 4) {
                int32_t p01 = mid(pc.p[0][k], pc.p[1][k]), p12 = mid(pc.p[1][k], pc.p[2][k]),
                        p23 = mid(pc.p[2][k], pc.p[3][k]);
                int32_t p012 = mid(p01, p12), p123 = mid(p12, p23), p0123 = mid(p012, p123);
                a.p[0][k] = pc.p[0][k];
                a.p[1][k] = p01;
                a.p[2][k] = p012;
                a.p[3][k] = p0123;
                b.p[0][k] = p0123;
                b.p[1][k] = p123;
                b.p[2][k] = p23;
                b.p[3][k] = pc.p[3][k];
            } else {
                int32_t p01 = mid(pc.p[0][k], pc.p[1][k]), p12 = mid(pc.p[1][k], pc.p[2][k]);
                int32_t p012 = mid(p01, p12);
                a.p[0][k] = pc.p[0][k];
                a.p[1][k] = p01;
                a.p[2][k] = p012;
                b.p[0][k] = p012;
                b.p[1][k] = p12;
                b.p[2][k] = pc.p[2][k];
            }
        }
        // The half at the start goes on top.
        stack[top] = b;
        stack[++top] = a;
    }
}
