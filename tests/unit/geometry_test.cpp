// Rectangles, points, polygons, outlines, point lists, colours, masks and range lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "execpoint.h"
#include "geometry.h"
#include "numconv.h"
#include "scriptcontext.h"

namespace
{

// Checks the KXU_ geometry helpers against results worked out by hand, from rectangles and point
// lists to hit tests, grid snapping, colours and sorted range lists. R builds the rectangles and
// expect_rect compares all four fields under a label that names the failing case. Rectangles hold
// a corner and a size, whereas their text form holds two corners. Parsed points, outlines and
// range lists come back through a pointer and a count, and the tests release them with free. The
// outline test calls KXU_init before it reads qa_points, and the grid test changes globals that it
// must put back.
KXRectangle R(int x, int y, int w, int h)
{
    KXRectangle r;
    // Positions are signed and sizes unsigned 16-bit values, so a width up to 65535 is kept, while
    // a negative width would turn into a large one.
    KXU_set_rect(r, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h));
    return r;
}

void expect_rect(const KXRectangle &r, int x, int y, int w, int h, const char *what)
{
    EXPECT_EQ(r.x, x) << what;
    EXPECT_EQ(r.y, y) << what;
    EXPECT_EQ(r.width, w) << what;
    EXPECT_EQ(r.height, h) << what;
}

std::string rect_text(const KXRectangle &r)
{
    char buffer[KX_RECT_TEXT_SIZE];
    int n = KXU_rect_to_text(buffer, r);
    // The returned length sets the end of the text, so the comparison does not depend on a
    // terminator in the buffer.
    return std::string(buffer, size_t(n));
}

} // namespace

TEST(GeometryRect, PointInsideIncludesLeftTopExcludesRightBottom)
{
    // A width of 10 from x = 0 covers 0 to 9, so 9 is inside and 10 is already outside.
    KXRectangle r = R(0, 0, 10, 10);
    struct {
        int x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {9, 9, true}, {10, 0, false}, {0, 10, false}, {-1, 5, false}, {5, -1, false}};
    for (auto &c : cases)
        EXPECT_EQ(KXU_point_in_rect(r, int16_t(c.x), int16_t(c.y)), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(KXU_point_in_rect(R(5, 5, 0, 10), 5, 6)) << "an empty rectangle holds no point";
    // Edges near the 16-bit limit do not wrap.
    EXPECT_TRUE(KXU_point_in_rect(R(32000, 0, 2000, 10), 32767, 5));
}

TEST(GeometryRect, RectInRectAllowsCoincidingEdges)
{
    // The first argument is the inner rectangle. R(10, 10, 90, 90) ends exactly at 100 and fits;
    // one more unit of width ends at 101 and does not.
    KXRectangle outer = R(0, 0, 100, 100);
    EXPECT_TRUE(KXU_rect_in_rect(outer, outer));
    EXPECT_TRUE(KXU_rect_in_rect(R(0, 0, 100, 1), outer));
    EXPECT_TRUE(KXU_rect_in_rect(R(10, 10, 90, 90), outer));
    EXPECT_FALSE(KXU_rect_in_rect(R(10, 10, 91, 90), outer));
    EXPECT_FALSE(KXU_rect_in_rect(R(-1, 0, 10, 10), outer));
    EXPECT_FALSE(KXU_rect_in_rect(outer, R(10, 10, 10, 10)));
}

TEST(GeometryRect, ComputeRectSpansBothCorners)
{
    // Both corners belong to the result, so the width is the distance plus one: from 1 to 5 gives
    // 5, and a single point gives a 1 by 1 rectangle. The order of the corners does not matter.
    expect_rect(KXU_compute_rect(5, 5, 1, 1), 1, 1, 5, 5, "reversed corners");
    expect_rect(KXU_compute_rect(1, 5, 5, 1), 1, 1, 5, 5, "mixed corners");
    expect_rect(KXU_compute_rect(3, 4, 3, 4), 3, 4, 1, 1, "one point");
    expect_rect(KXU_compute_rect(-2, -3, 2, 3), -2, -3, 5, 7, "negative");
}

TEST(GeometryRect, CenterRect)
{
    // The second rectangle keeps its size and moves by half the difference: x = 10 + (100 - 20) /
    // 2 = 50 and y = 20 + (50 - 10) / 2 = 40.
    expect_rect(KXU_center_rect(R(10, 20, 100, 50), R(0, 0, 20, 10)), 50, 40, 20, 10, "smaller inside");
    // The height difference is 10 - 15 = -5; shifting it right by one gives -3, where a division
    // would truncate to -2.
    expect_rect(KXU_center_rect(R(0, 0, 10, 10), R(0, 0, 20, 15)), -5, -3, 20, 15,
                "larger: arithmetic shift");
    expect_rect(KXU_center_rect(R(0, 0, 11, 11), R(0, 0, 2, 2)), 4, 4, 2, 2, "odd difference");
}

TEST(GeometryRect, BoundRectLeftAndTopEdgesWin)
{
    // The right edge 90 + 20 = 110 is 10 past the limit, so the rectangle moves back to 80. Its
    // size is not changed, here or in the other cases.
    expect_rect(KXU_bound_rect(R(90, 90, 20, 20), 0, 0, 100, 100), 80, 80, 20, 20, "pushed back in");
    expect_rect(KXU_bound_rect(R(-5, -7, 20, 20), 0, 0, 100, 100), 0, 0, 20, 20, "pushed right and down");
    // Fitting the right edge would put x at 100 - 200 = -100; the left limit is then restored,
    // which leaves the overhang on the right and at the bottom.
    expect_rect(KXU_bound_rect(R(50, 50, 200, 300), 0, 0, 100, 100), 0, 0, 200, 300, "too large: left wins");
    expect_rect(KXU_bound_rect(R(10, 10, 20, 20), 0, 0, 100, 100), 10, 10, 20, 20, "inside: unchanged");
}

TEST(GeometryRect, ClipRectNeverBelowZero)
{
    // Cutting off the left moves x but keeps the right edge: -10 + 30 = 20, so the width drops
    // from 30 to 20.
    expect_rect(KXU_clip_rect(R(-10, -10, 30, 30), 0, 0, 100, 100), 0, 0, 20, 20, "clipped at top left");
    expect_rect(KXU_clip_rect(R(90, 95, 30, 30), 0, 0, 100, 100), 90, 95, 10, 5, "clipped at bottom right");
    // With the start already past the limit the size would come out negative; it stops at 0 and
    // the position stays where it was.
    expect_rect(KXU_clip_rect(R(200, 200, 10, 10), 0, 0, 100, 100), 200, 200, 0, 0, "outside");
}

TEST(GeometryRect, IntersectRect)
{
    // Only the width is zero, which is enough to count as empty. The empty rectangle comes back
    // whole, with its own position and its height of 5.
    KXRectangle empty = R(7, 8, 0, 5);
    expect_rect(KXU_intersect_rect(empty, R(0, 0, 100, 100)), 7, 8, 0, 5, "empty first gives it");
    expect_rect(KXU_intersect_rect(R(0, 0, 100, 100), empty), 7, 8, 0, 5, "empty second gives it");
    expect_rect(KXU_intersect_rect(R(0, 0, 10, 10), R(5, 5, 10, 10)), 5, 5, 5, 5, "overlap");
    expect_rect(KXU_intersect_rect(R(0, 0, 10, 10), R(2, 2, 3, 3)), 2, 2, 3, 3, "contained");
    // These two share their rows and differ only in x, so just the width is required to be zero;
    // the position of such a result is not fixed here.
    KXRectangle apart = KXU_intersect_rect(R(0, 0, 10, 10), R(20, 0, 10, 10));
    EXPECT_EQ(apart.width, 0);
    KXRectangle below = KXU_intersect_rect(R(0, 0, 10, 10), R(0, 10, 10, 10));
    EXPECT_EQ(below.height, 0) << "touching edges do not meet";
}

TEST(GeometryRect, UnionRectSkipsEmptyRectangles)
{
    expect_rect(KXU_union_rect(R(100, 100, 0, 0), R(1, 2, 3, 4)), 1, 2, 3, 4, "empty first");
    // If the empty rectangle counted, its corner at -50,-50 would stretch the result far to the
    // left and up.
    expect_rect(KXU_union_rect(R(1, 2, 3, 4), R(-50, -50, 10, 0)), 1, 2, 3, 4, "empty second");
    // The right edge is the larger of 10 and 25, the bottom the larger of 10 and 35; the gap
    // between the two becomes part of the result.
    expect_rect(KXU_union_rect(R(0, 0, 10, 10), R(20, 30, 5, 5)), 0, 0, 25, 35, "bounding");
    expect_rect(KXU_union_rect(R(-10, 5, 5, 5), R(0, 0, 1, 1)), -10, 0, 11, 10, "negative");
}

TEST(GeometryRect, SubtractRect)
{
    // The result is a single rectangle, so b is only taken off when it spans the full width or
    // height of a and leaves one strip. For a b in the middle the remainder is no rectangle, and a
    // comes back whole.
    KXRectangle a = R(0, 0, 100, 100);
    expect_rect(KXU_subtract_rect(a, R(0, 60, 100, 40)), 0, 0, 100, 60, "full width, part above");
    // b reaches from -10 to 30, so the strip left over starts at 30 and is 70 high.
    expect_rect(KXU_subtract_rect(a, R(0, -10, 100, 40)), 0, 30, 100, 70, "full width, part below");
    expect_rect(KXU_subtract_rect(a, R(70, 0, 30, 100)), 0, 0, 70, 100, "full height, part left");
    expect_rect(KXU_subtract_rect(a, R(-10, 0, 30, 100)), 20, 0, 80, 100, "full height, part right");
    expect_rect(KXU_subtract_rect(a, R(10, 10, 10, 10)), 0, 0, 100, 100, "otherwise a");
    // The remaining part never reaches outside a.
    expect_rect(KXU_subtract_rect(a, R(0, -10, 100, 200)), 0, 100, 100, 0, "b covers the rest");
    expect_rect(KXU_subtract_rect(a, R(0, 300, 100, 10)), 0, 0, 100, 100, "b below a");
}

TEST(GeometryRect, ReduceAndScale)
{
    // The size would be 10 - 2 * 6 = -2 and is held at 0, but the corner still moves by the full
    // 6.
    expect_rect(KXU_reduce_rect(R(0, 0, 10, 10), 6), 6, 6, 0, 0, "reduced past zero");
    expect_rect(KXU_reduce_rect(R(0, 0, 10, 20), 2), 2, 2, 6, 16, "reduced");
    expect_rect(KXU_reduce_rect(R(5, 5, 10, 10), -3), 2, 2, 16, 16, "negative enlarges");
    // A negative factor divides by its absolute value and a positive one multiplies, so -2 halves
    // and 3 triples. Position and size are both scaled.
    expect_rect(KXU_scale_rect(R(10, -20, 30, 40), -2), 5, -10, 15, 20, "halved");
    expect_rect(KXU_scale_rect(R(-7, 7, 7, 9), -2), -3, 3, 3, 4, "toward zero");
    expect_rect(KXU_scale_rect(R(1, -2, 3, 4), 3), 3, -6, 9, 12, "tripled");
}

TEST(GeometryText, RectangleAndPointForms)
{
    EXPECT_EQ(rect_text(R(10, 20, 30, 40)), "10,20,40,60") << "left,top,right,bottom";
    // The extreme case for the sums: -32768 + 65535 = 32767, so the right edge has to be computed
    // in more than 16 bits.
    EXPECT_EQ(rect_text(R(-32768, -5, 65535, 5)), "-32768,-5,32767,0");
    char buffer[KX_POINT_TEXT_SIZE];
    KXPoint p = {-3, 17};
    int n = KXU_point_to_text(buffer, p);
    EXPECT_EQ(std::string(buffer, size_t(n)), "-3,17");

    // The forms read back with the readers of scripts.
    int16_t l, t, r, b;
    ASSERT_TRUE(KXU_stoi2x4(KXString("10,20,40,60"), l, t, r, b));
    EXPECT_EQ(l, 10);
    // The fourth number is the bottom edge 20 + 40 = 60, not the height.
    EXPECT_EQ(b, 60);
    KXPoint q;
    ASSERT_TRUE(KXU_parsepoint(q, KXString("-3,17")));
    EXPECT_EQ(q.x, -3);
    EXPECT_EQ(q.y, 17);
}

TEST(GeometryText, ParsePoint)
{
    KXPoint p = {0, 0};
    EXPECT_TRUE(KXU_parsepoint(p, KXString(" 12 , 34")));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
    EXPECT_FALSE(KXU_parsepoint(p, KXString("12")));
    EXPECT_FALSE(KXU_parsepoint(p, KXString("a,b")));
    EXPECT_FALSE(KXU_parsepoint(p, KXString("")));
    EXPECT_FALSE(KXU_parsepoint(p, KXString("1.5,2"))) << "no fraction";
}

TEST(GeometryPoints, ParsePointListWithBreak)
{
    KXPoint *points = nullptr;
    uint16_t n = 0;
    // The empty line is stored as a break marker between the two points and makes the result
    // false, although both points are read. A caller that allows breaks therefore cannot take
    // false to mean that the list is useless.
    EXPECT_FALSE(KXU_parsepoints(points, n, KXString("1,2\n\n3,4")));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(points[0].x, 1);
    EXPECT_EQ(points[0].y, 2);
    EXPECT_TRUE(KXU_isbreak(points[1]));
    EXPECT_EQ(points[2].x, 3);
    EXPECT_EQ(points[2].y, 4);
    free(points);
}

TEST(GeometryPoints, ParsePointLists)
{
    KXPoint *points = nullptr;
    // The 99 shows that the call sets the count itself, even for an empty text, instead of adding
    // to what it finds.
    uint16_t n = 99;
    EXPECT_TRUE(KXU_parsepoints(points, n, KXString("")));
    EXPECT_EQ(n, 0);

    // The same pointer goes into each call and the count restarts each time: 3 here, then 2. The
    // test frees the array once, at the end.
    EXPECT_TRUE(KXU_parsepoints(points, n, KXString("1,2\n-3,4\n5,-6")));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(points[1].x, -3);
    EXPECT_EQ(points[2].y, -6);

    // Pairs may also follow one another on a line.
    EXPECT_TRUE(KXU_parsepoints(points, n, KXString("1,2,3,4")));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(points[1].x, 3);

    // What lies between pairs and cannot start a number is skipped.
    EXPECT_TRUE(KXU_parsepoints(points, n, KXString("1,2\nx,y\n3,4")));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(points[1].x, 3);
    EXPECT_EQ(points[1].y, 4);

    // A pair that does not read is a break marker and the result is false; nothing hangs.
    EXPECT_FALSE(KXU_parsepoints(points, n, KXString("1,2\n3")));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(points[0].x, 1);
    EXPECT_TRUE(KXU_isbreak(points[1]));
    // Broken input must both report failure and come to an end, even when a number stops at a
    // letter or, as in the next case, signs have no digits behind them.
    EXPECT_FALSE(KXU_parsepoints(points, n, KXString("1x")));
    EXPECT_FALSE(KXU_parsepoints(points, n, KXString("--,++")));
    free(points);
}

TEST(GeometryPoints, UnparsePoints)
{
    KXPoint pts[] = {{1, 2}, {KX_BREAK_MARKER, KX_BREAK_MARKER}, {-30000, 32767}};
    KXExecPoint ep;
    // Points are joined by newlines and the marker contributes nothing between its two, which
    // gives the empty line that KXU_parsepoints turns back into a marker. No newline follows the
    // last point.
    KXU_unparsepoints(pts, 3, ep);
    const KXString &s = ep.getsvalue();
    EXPECT_EQ(std::string(s.getstring(), s.getlength()), "1,2\n\n-30000,32767");
    // Zero points must replace the earlier text with an empty one, not leave it standing.
    KXU_unparsepoints(pts, 0, ep);
    EXPECT_EQ(ep.getsvalue().getlength(), 0u);
}

TEST(GeometryPoints, OffsetSkipsBreakMarkers)
{
    KXPoint pts[] = {{1, 2}, {KX_BREAK_MARKER, KX_BREAK_MARKER}, {3, 4}};
    // Adding 10 and -1 to a marker would change its value and the two outlines would run together,
    // so both of its coordinates are checked below.
    KXU_offset_points(pts, 3, 10, -1);
    EXPECT_EQ(pts[0].x, 11);
    EXPECT_EQ(pts[0].y, 1);
    EXPECT_TRUE(KXU_isbreak(pts[1]));
    EXPECT_EQ(pts[1].y, KX_BREAK_MARKER);
    EXPECT_EQ(pts[2].x, 13);
}

TEST(GeometryPoints, PointInPolygonEvenOdd)
{
    // A closed square: the first point repeated at the end.
    KXPoint closed[] = {{10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // The edges crossed to the right of the point are counted, and an odd count is inside: (5, 5)
    // crosses just the right side, (-5, 5) crosses left and right, and (15, 5) crosses none.
    EXPECT_TRUE(KXU_point_in_polygon(closed, 5, 5, 5));
    EXPECT_FALSE(KXU_point_in_polygon(closed, 5, 15, 5));
    EXPECT_FALSE(KXU_point_in_polygon(closed, 5, -5, 5));
    EXPECT_FALSE(KXU_point_in_polygon(closed, 5, 5, 15));
    // Without the repeated point the closing edge (the right side here) is missing.
    EXPECT_FALSE(KXU_point_in_polygon(closed, 4, 5, 5));
    // The points are given back unchanged.
    EXPECT_EQ(closed[2].x, 0);
    EXPECT_EQ(closed[2].y, 10);
    // One point or none makes no edge, so nothing can be crossed.
    EXPECT_FALSE(KXU_point_in_polygon(closed, 1, 5, 5));
    EXPECT_FALSE(KXU_point_in_polygon(closed, 0, 5, 5));

    // A triangle with a slanted edge: the crossing is computed.
    KXPoint tri[] = {{0, 0}, {20, 20}, {0, 20}, {0, 0}};
    // The slanted edge is y = x. At y = 15 it lies at x = 15, to the right of 5, which is one
    // crossing; in the next check it lies at x = 5, to the left of 15, which is none.
    EXPECT_TRUE(KXU_point_in_polygon(tri, 4, 5, 15));
    EXPECT_FALSE(KXU_point_in_polygon(tri, 4, 15, 5));

    // Far points do not wrap around in 16 bits.
    KXPoint far[] = {{30000, -100}, {30000, 100}};
    // The distance in x is 30000 + 30000 = 60000, more than a signed 16-bit value holds. One edge
    // to the right is an odd count, so the point is inside.
    EXPECT_TRUE(KXU_point_in_polygon(far, 2, -30000, 0));
}

TEST(GeometryPoints, SquaredDistanceFromLine)
{
    // Both ends coincide, so there is no direction to project on and the distance to the point
    // itself counts: 3 * 3 + 4 * 4 = 25.
    EXPECT_DOUBLE_EQ(KXU_squared_distance_from_line(0, 0, 0, 0, 3, 4), 25.0);
    EXPECT_DOUBLE_EQ(KXU_squared_distance_from_line(0, 0, 10, 0, 5, 3), 9.0);
    // The foot point is held within the segment, here at (0, 0); on the endless line the result
    // would be 16.
    EXPECT_DOUBLE_EQ(KXU_squared_distance_from_line(0, 0, 10, 0, -3, 4), 25.0) << "before the start";
    EXPECT_DOUBLE_EQ(KXU_squared_distance_from_line(0, 0, 10, 0, 13, 4), 25.0) << "past the end";
    // The foot point is truncated: t = 0.5 on (0,0)-(3,3) gives (1.5, 1.5) -> (1, 1).
    EXPECT_DOUBLE_EQ(KXU_squared_distance_from_line(0, 0, 3, 3, 2, 1), 1.0);
}

TEST(GeometryPoints, PointOnLineLimit)
{
    // Width 4: limit (4/2)^2 + 16 = 20, so a squared distance of 19 is on the line and 20 is not.
    KXPoint line[] = {{0, 0}, {100, 0}, {100, 100}};
    KXPoint probe_in[] = {{50, 4}, {96, 50}};    // 16 from either segment
    KXPoint probe_out[] = {{50, -5}, {105, 50}}; // 25 from either segment
    for (auto &p : probe_in)
        EXPECT_TRUE(KXU_point_on_line(line, 3, p.x, p.y, 4)) << p.x << "," << p.y;
    for (auto &p : probe_out)
        EXPECT_FALSE(KXU_point_on_line(line, 3, p.x, p.y, 4)) << p.x << "," << p.y;
    // Beyond an end point: (103, -3) is 3^2 + 3^2 = 18 from (100, 0); (0-4, 0-2): 16 + 4 = 20.
    EXPECT_TRUE(KXU_point_on_line(line, 3, 103, -3, 4));
    EXPECT_FALSE(KXU_point_on_line(line, 3, -4, -2, 4)) << "20 is refused";
    EXPECT_TRUE(KXU_point_on_line(line, 3, -3, -3, 4)) << "18 is accepted";
    // Second segment alike: (100+4, 100+2) from (100, 100) is 20.
    EXPECT_FALSE(KXU_point_on_line(line, 3, 104, 102, 4));
    EXPECT_TRUE(KXU_point_on_line(line, 3, 103, 103, 4));
    // The probe lies exactly on the only point and is still refused, because a line needs a
    // segment.
    EXPECT_FALSE(KXU_point_on_line(line, 1, 0, 0, 4)) << "fewer than two points";
    // A wide line does not overflow: width 1000 reaches 500 away.
    EXPECT_TRUE(KXU_point_on_line(line, 3, 50, 400, 1000));
}

TEST(GeometryPoints, RoundRectOutline)
{
    // This has to run before qa_points is read.
    KXU_init();
    EXPECT_EQ(qa_points[0].x, 0);
    EXPECT_EQ(qa_points[0].y, 0);
    EXPECT_EQ(qa_points[5].x, 23169); // 32767 sin(pi/4) = 23169.77
    // The y values run the other way, from 0 at the start of the arc, which leaves 32767 - 23169 =
    // 9598 here.
    EXPECT_EQ(qa_points[5].y, 32767 - 23169);

    KXPoint *points = nullptr;
    uint16_t n = 0;
    KXU_roundrect(points, n, R(10, 20, 101, 51), 10);
    // Four corners of 10 points each, plus the first point repeated to close the outline. Indexes
    // 0 to 19 run down the right side and 20 to 39 up the left.
    ASSERT_EQ(n, 41);
    // rx = ry = 10; R = 10 + 101 - 1 - 10 = 100, B = 20 + 51 - 1 = 70, L = 20.
    EXPECT_EQ(points[0].x, 100);
    EXPECT_EQ(points[0].y, 20);
    EXPECT_EQ(points[19].x, 100);
    EXPECT_EQ(points[19].y, 70);
    EXPECT_EQ(points[20].x, 20);
    EXPECT_EQ(points[20].y, 70);
    EXPECT_EQ(points[39].x, 20);
    EXPECT_EQ(points[39].y, 20);
    EXPECT_EQ(points[40].x, points[0].x);
    EXPECT_EQ(points[40].y, points[0].y);
    // k = 5: 10 * 23169 / 32767 = 7 across, 10 * 9598 / 32767 = 2 down.
    EXPECT_EQ(points[5].x, 107);
    EXPECT_EQ(points[5].y, 22);
    // The lower right corner runs through the arc backwards, so index 14 mirrors index 5: again 7
    // across, and 70 - 2 = 68 down.
    EXPECT_EQ(points[14].x, 107);
    EXPECT_EQ(points[14].y, 68);

    // A small rectangle limits the radius to (size - 1) / 2.
    KXU_roundrect(points, n, R(0, 0, 5, 9), 100);
    ASSERT_EQ(n, 41);
    EXPECT_EQ(points[0].x, 2); // rx = 2: R = 0 + 5 - 1 - 2
    EXPECT_EQ(points[20].x, 2);
    free(points);
}

TEST(GeometrySnap, SnapToGrid)
{
    // Grid and size are globals that other code reads too. They are saved here and restored at the
    // end, which is reached even after a failed check because EXPECT does not leave the test.
    bool grid = KXgrid;
    uint16_t size = KXgridsize;
    KXgrid = true;
    KXgridsize = 4;
    // Rounds to the nearest multiple with halves going up: 5 gives 4, while 6 lies midway between
    // 4 and 8 and gives 8.
    EXPECT_EQ(KXU_snap(5), 4);
    EXPECT_EQ(KXU_snap(6), 8);
    EXPECT_EQ(KXU_snap(0), 0);
    KXgridsize = 10;
    EXPECT_EQ(KXU_snap(14), 10);
    EXPECT_EQ(KXU_snap(15), 20);
    // A grid size of 0 must not be divided by; the value passes through as if the grid were off.
    KXgridsize = 0;
    EXPECT_EQ(KXU_snap(7), 7);
    KXgrid = false;
    KXgridsize = 10;
    EXPECT_EQ(KXU_snap(14), 14);
    KXgrid = grid;
    KXgridsize = size;
}

TEST(GeometryColor, ComponentsAndText)
{
    // An 8-bit component v is stored as v * 257 and read back as the high byte.
    KXColor c = {0, uint16_t(255 * 257), uint16_t(128 * 257), 0};
    KXExecPoint ep;
    KXU_get_color(ep, nullptr, c);
    const KXString &s = ep.getsvalue();
    EXPECT_EQ(std::string(s.getstring(), s.getlength()), "255,128,0");

    // Only the high byte counts, without rounding: 0x01FF gives 1 and 0x00FF gives 0. The first
    // field of the colour does not appear in the text.
    KXColor odd = {0, 0x01FF, 0xFF00, 0x00FF};
    KXU_get_color(ep, nullptr, odd);
    const KXString &s2 = ep.getsvalue();
    EXPECT_EQ(std::string(s2.getstring(), s2.getlength()), "1,255,0");

    const char *name = "red";
    KXU_get_color(ep, name, c);
    // Compares addresses, not characters: the value points at the caller's name, which must
    // therefore live as long as the value is used.
    EXPECT_EQ(ep.getsvalue().getstring(), name) << "the name is borrowed";
    EXPECT_EQ(ep.getsvalue().getlength(), 3u);
    KXU_get_color(ep, "", c);
    EXPECT_EQ(ep.getsvalue().getlength(), 0u) << "an empty name gives the empty string";
}

TEST(GeometryColor, GetShift)
{
    // The shift counts the zero bits below the lowest one bit, and the width counts the ones that
    // follow without a gap. 0x0000F0F0 gives 4 and 4, as its upper group is ignored; an empty mask
    // gives 32 and 0.
    struct {
        uint32_t mask;
        int shift, width;
    } cases[] = {{0x00FF0000, 16, 8}, {0, 32, 0},         {0xFF, 0, 8},       {0x80000000, 31, 1},
                 {0xFFFFFFFF, 0, 32}, {0x0000F0F0, 4, 4}, {0xFF000000, 24, 8}};
    for (auto &c : cases) {
        // Starting from 99 shows that both results are written in every case, also for the empty
        // mask.
        uint8_t shift = 99, width = 99;
        KXU_getshift(c.mask, shift, width);
        EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(width, c.width) << std::hex << c.mask;
    }
}

namespace
{

// Adds the pairs in the given order to a list that starts out null, then copies the result into a
// vector so that whole lists can be compared and the array can be freed here.
std::vector<std::pair<int, int>> include_all(std::initializer_list<std::pair<int, int>> adds)
{
    KXRange *ranges = nullptr;
    int count = 0;
    for (auto &a : adds)
        EXPECT_TRUE(KXU_disjointrangeinclude(ranges, count, a.first, a.second));
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; i++)
        out.emplace_back(ranges[i].from, ranges[i].to);
    free(ranges);
    return out;
}

using RL = std::vector<std::pair<int, int>>;

} // namespace

TEST(GeometryRanges, IncludeMergesOverlappingAndTouching)
{
    // Touching is treated differently on the two sides, so the order of adding matters: 3 lies
    // right before the new 4 and joins, but in the next case the existing 4 follows the new 3 and
    // stays separate.
    EXPECT_EQ(include_all({{1, 3}, {4, 5}}), (RL{{1, 5}})) << "a range ending right before from joins";
    EXPECT_EQ(include_all({{4, 6}, {1, 3}}), (RL{{1, 3}, {4, 6}})) << "a range starting right after to stays";
    EXPECT_EQ(include_all({{1, 3}, {2, 5}}), (RL{{1, 5}}));
    EXPECT_EQ(include_all({{10, 12}, {1, 2}, {5, 6}}), (RL{{1, 2}, {5, 6}, {10, 12}})) << "kept sorted";
    // The new 3 to 9 touches 1 to 2, covers 5 to 6 and overlaps 9 to 10, so all three collapse
    // into one entry. With 4 to 7 below, just the middle one is absorbed.
    EXPECT_EQ(include_all({{1, 2}, {5, 6}, {9, 10}, {3, 9}}), (RL{{1, 10}})) << "absorbs several";
    EXPECT_EQ(include_all({{1, 2}, {5, 6}, {9, 10}, {4, 7}}), (RL{{1, 2}, {4, 7}, {9, 10}}));
    EXPECT_EQ(include_all({{1, 10}, {3, 4}}), (RL{{1, 10}})) << "inside an existing range";
    EXPECT_EQ(include_all({{3, 4}, {1, 10}}), (RL{{1, 10}})) << "covering an existing range";
    EXPECT_EQ(include_all({{5, 5}, {5, 5}}), (RL{{5, 5}}));
    // A test for "right before from" written as from - 1 would overflow at INT32_MIN. The two
    // ranges have three values between them and must stay apart.
    EXPECT_EQ(include_all({{INT32_MIN, INT32_MIN + 1}, {INT32_MIN + 5, INT32_MIN + 6}}),
              (RL{{INT32_MIN, INT32_MIN + 1}, {INT32_MIN + 5, INT32_MIN + 6}}));
}

TEST(GeometryRanges, Contains)
{
    // Both ends of a range belong to it, so {7, 7} holds exactly one value. The list is sorted and
    // free of overlaps, as KXU_disjointrangeinclude leaves it.
    KXRange ranges[] = {{1, 3}, {7, 7}, {10, 20}};
    struct {
        int v;
        bool in;
    } cases[] = {{0, false}, {1, true},  {3, true},  {4, false}, {7, true},
                 {8, false}, {10, true}, {15, true}, {20, true}, {21, false}};
    for (auto &c : cases)
        EXPECT_EQ(KXU_disjointrangecontains(ranges, 3, c.v), c.in) << c.v;
    // A list that has never been filled is a null pointer with count 0, and it contains nothing.
    EXPECT_FALSE(KXU_disjointrangecontains(nullptr, 0, 1));
}
