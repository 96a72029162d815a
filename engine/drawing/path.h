// KXPath: the vector path, a reference-counted block of drawing commands and their points in
// 1/256 pixel, with the shape constructors (their shapes cached for reuse), the stroke style,
// and the rasteriser entry points that stroke or fill a path into a combiner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry.h"

struct KXCombiner;

// Path commands; the points a command takes follow in the point array in command order.
enum {
    KX_PATH_END = 0,   // no point
    KX_PATH_MOVE = 1,  // 1 point: starts a subpath
    KX_PATH_LINE = 2,  // 1 point
    KX_PATH_CUBIC = 3, // 3 points: two control points and the end point
    KX_PATH_QUAD = 4,  // 2 points: the control point and the end point
    KX_PATH_CLOSE = 5, // no point
};

// The stroke parameters. The width is in pixels as a context keeps it, in path units when it
// reaches the outline builder; the dashes are pixels, drawn and skipped alternately, starting
// with a drawn one.
struct KXStrokeStyle {
    uint16_t style = 1; // 2 with a dash count other than 0: dashed
    uint16_t width = 0;
    uint16_t cap = 0;  // 0 butt, 1 round, 2 square
    uint16_t join = 0; // 0 round, 1 miter, 2 bevel
    double miter_limit = 0;
    uint16_t dash_count = 0;
    int32_t *dashes = nullptr;
};

class KXPath
{
  public:
    // A new path with room for the commands (and the end command) and the points, reference
    // count 1; null when memory runs out.
    static KXPath *allocate(uint32_t commands, uint32_t points);

    KXPath *retain();
    void release();

    uint8_t *getcommands() { return commands; }
    int32_t *getpoints() { return points; }
    uint32_t getreferences() const { return references; }

    // The commands up to and including the end command, and the points they take.
    void get_lengths(uint32_t &ncommands, uint32_t &npoints) const;
    // A new path (one reference) with every coordinate multiplied by factor.
    KXPath *copy_scaled(int32_t factor) const;

    // Constructors: one reference for the caller, null when memory runs out. adjust moves
    // coordinates half a pixel so that odd-width strokes fall on pixel centres.
    static KXPath *create_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool adjust);
    static KXPath *create_polyline(KXPoint *points, uint16_t count, bool adjust);
    static KXPath *create_polypolyline(KXSegment *segments, uint16_t count, bool adjust);
    static KXPath *create_polygon(KXPoint *points, uint16_t count, bool adjust);
    // Points whose x is -32768 separate the sub-polygons.
    static KXPath *create_polypolygon(KXPoint *points, uint16_t count, bool adjust);
    static KXPath *create_rectangle(const KXRectangle &rect, bool adjust);
    static KXPath *create_rounded_rectangle(const KXRectangle &rect, uint16_t radius, bool adjust);
    // Angles in degrees from three o'clock, the extent counter-clockwise.
    static KXPath *create_arc(const KXRectangle &rect, uint16_t start, uint16_t extent, bool adjust);
    static KXPath *create_segment(const KXRectangle &rect, uint16_t start, uint16_t extent, bool adjust);
    static KXPath *create_empty();

    // Strokes (with the style, its width in pixels) or fills the path into the combiner,
    // clipped; a null path draws nothing.
    void stroke(KXCombiner *combiner, const KXRectangle &clip, KXStrokeStyle *style);
    void fill(KXCombiner *combiner, const KXRectangle &clip, bool evenodd);
    // The same over raw arrays; the stroke's width is in path units.
    static void stroke(const uint8_t *commands, const int32_t *points, KXCombiner *combiner,
                       const KXRectangle &clip, KXStrokeStyle *style);
    static void fill(const uint8_t *commands, const int32_t *points, KXCombiner *combiner,
                     const KXRectangle &clip, bool evenodd);

  private:
    KXPath() = default;
    uint32_t references;
    uint8_t *commands;
    int32_t *points;
};
