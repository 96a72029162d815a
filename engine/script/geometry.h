// Plain geometric records (rectangles, points, segments, colours, ranges), their text forms in
// scripts and the KXU_ functions on them: rectangle arithmetic, polygon and polyline hit tests,
// the rounded-rectangle outline, grid snapping, point lists, colour text, mask shifts and the
// sorted disjoint range lists of the printRanges property.
#pragma once

#include <cstdint>

#include "kxstring.h"
#include "kxtypes.h"

// A point is inside when x <= px < x + width and y <= py < y + height; a rectangle with width
// or height 0 is empty. In scripts: "left,top,right,bottom" with right = x + width and
// bottom = y + height.
struct KXRectangle {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

// In scripts: "x,y". In point lists the point (-32768, -32768) separates sub-paths; only its x
// is tested.
struct KXPoint {
    int16_t x;
    int16_t y;
};

// The x of a point that marks a break between sub-paths of a point list.
const int16_t KX_BREAK_MARKER = INT16_MIN;

inline bool KXU_isbreak(const KXPoint &p)
{
    return p.x == KX_BREAK_MARKER;
}

struct KXSegment {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
};

// A colour: the pixel value the screen device allocates, and 16-bit components. An 8-bit
// component v is stored as v * 257 and read back as the high byte of the 16-bit one. flags 7:
// all three components are set (KX_COLOR_SET, colornames.h).
struct KXColor {
    uint32_t pixel;
    uint16_t red;
    uint16_t green;
    uint16_t blue;
    uint8_t flags = 0;
};

// An inclusive range; range lists are arrays sorted by from and disjoint.
struct KXRange {
    int32_t from;
    int32_t to;
};

// Grid snapping (the grid and gridSize properties).
extern bool KXgrid;
extern uint16_t KXgridsize;

// Size of the buffers that the text forms below need, terminating NUL included.
const int KX_RECT_TEXT_SIZE = 32;
const int KX_POINT_TEXT_SIZE = 16;

// The script text forms: "%d,%d,%d,%d" (left, top, right, bottom) and "%d,%d". They return the
// length written (without the NUL).
int KXU_rect_to_text(char *buffer, const KXRectangle &r);
int KXU_point_to_text(char *buffer, const KXPoint &p);

// Rectangles.
void KXU_set_rect(KXRectangle &r, int16_t x, int16_t y, uint16_t w, uint16_t h);
bool KXU_point_in_rect(const KXRectangle &r, int16_t x, int16_t y);
bool KXU_rect_in_rect(const KXRectangle &a, const KXRectangle &b);
KXRectangle KXU_compute_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
KXRectangle KXU_center_rect(const KXRectangle &outer, const KXRectangle &inner);
KXRectangle KXU_bound_rect(const KXRectangle &r, int16_t x, int16_t y, uint16_t w, uint16_t h);
KXRectangle KXU_clip_rect(const KXRectangle &r, int16_t x, int16_t y, uint16_t w, uint16_t h);
KXRectangle KXU_intersect_rect(const KXRectangle &a, const KXRectangle &b);
KXRectangle KXU_union_rect(const KXRectangle &a, const KXRectangle &b);
KXRectangle KXU_subtract_rect(const KXRectangle &a, const KXRectangle &b);
KXRectangle KXU_reduce_rect(const KXRectangle &r, int16_t n);
KXRectangle KXU_scale_rect(const KXRectangle &r, int16_t n);
// Card coordinates to screen coordinates of the stack's window (object model).
KXRectangle KXU_recttoroot(KXStack *stack, const KXRectangle &r);

// Points, polygons and lines.
void KXU_offset_points(KXPoint *points, uint16_t npoints, int16_t dx, int16_t dy);
bool KXU_point_in_polygon(KXPoint *points, uint16_t npoints, int16_t x, int16_t y);
double KXU_squared_distance_from_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t px, int16_t py);
bool KXU_point_on_line(const KXPoint *points, uint16_t npoints, int16_t x, int16_t y, uint16_t width);
// Makes points (a malloc'd array, freed and replaced) the 41-point outline of a rounded
// rectangle; npoints becomes 41.
void KXU_roundrect(KXPoint *&points, uint16_t &npoints, const KXRectangle &r, uint16_t radius);
int16_t KXU_snap(int16_t v);
bool KXU_parsepoint(KXPoint &point, const KXString &text);
// Reads a point list into points (a malloc'd array, grown with realloc; freed by the caller).
bool KXU_parsepoints(KXPoint *&points, uint16_t &npoints, const KXString &text);
void KXU_unparsepoints(const KXPoint *points, uint16_t npoints, KXExecPoint &ep);

// Colours and masks.
void KXU_get_color(KXExecPoint &ep, const char *name, const KXColor &color);
// Parses the exec point's text through the screen device and allocates the colour (object
// model: needs the screen device).
Exec_stat KXU_change_color(KXColor &color, char *&name, KXExecPoint &ep, uint16_t line, uint16_t column);
void KXU_getshift(uint32_t mask, uint8_t &shift, uint8_t &width);

// Ranges. ranges is a malloc'd array of count entries (null when count is 0).
bool KXU_disjointrangeinclude(KXRange *&ranges, int &count, int32_t from, int32_t to);
bool KXU_disjointrangecontains(const KXRange *ranges, int count, int32_t v);
