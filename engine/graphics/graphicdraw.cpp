// Drawing a graphic into a context (fill, outline, arrowheads, markers, label, border and the edit
// tool's handles) and hit-testing a point against its shape.
#include <cmath>
#include <cstdlib>

#include "context.h"
#include "edittool.h"
#include "fontlist.h"
#include "globalsettings.h"
#include "graphic.h"
#include "path.h"
#include "startup.h"
#include "util.h"
#include "vectormovie.h"

namespace
{

// Underline and strikeout in a font style word.
const uint16_t FS_UNDERLINE = 0x1000;
const uint16_t FS_STRIKEOUT = 0x2000;

const uint8_t dotlist[2] = {1, 1};

// Shrinks a rectangle by n on every side. The size stops at zero but the corner still moves the
// full n: a width of 10 inset by 6 gives width 0 with x moved by 6.
KXRectangle inset(const KXRectangle &r, int32_t n)
{
    int32_t w = int32_t(r.width) - 2 * n, h = int32_t(r.height) - 2 * n;
    return {int16_t(r.x + n), int16_t(r.y + n), uint16_t(w < 0 ? 0 : w), uint16_t(h < 0 ? 0 : h)};
}

// Calls f(start, count) for every run of points between break markers.
template <class F> void eachrun(KXPoint *pts, uint16_t count, F f)
{
    uint32_t i = 0;
    while (i < count) {
        while (i < count && KXU_isbreak(pts[i]))
            i++;
        uint32_t start = i;
        while (i < count && !KXU_isbreak(pts[i]))
            i++;
        // Leading, trailing and doubled break markers give no call, so f gets at least one point.
        // A run can be a single point, so callers that need a segment or an area check the count
        // themselves.
        if (i > start)
            f(pts + start, uint16_t(i - start));
    }
}

// Each run is tested by itself, so no segment is imagined between the end of one sub-path and the
// start of the next.
bool online(KXPoint *pts, uint16_t count, int16_t x, int16_t y, uint16_t width)
{
    bool hit = false;
    eachrun(pts, count, [&](KXPoint *run, uint16_t n) {
        if (!hit && KXU_point_on_line(run, n, x, y, width))
            hit = true;
    });
    return hit;
}

// Inside the sub-polygons taken together, holes excluded (even-odd).
bool inpolygons(KXPoint *pts, uint16_t count, int16_t x, int16_t y)
{
    bool inside = false;
    eachrun(pts, count, [&](KXPoint *run, uint16_t n) {
        // Each enclosing run flips the answer: a point in an outer ring and in its hole flips
        // twice and ends outside, while one inside an island within that hole flips three times
        // and ends inside.
        if (KXU_point_in_polygon(run, n, x, y))
            inside = !inside;
    });
    return inside;
}

} // namespace

// Both shaperect() and draw() ask this, so the shape gives up room exactly when the focus border
// is painted.
bool KXGraphic::showsfocusborder() const
{
    return KXlook == LF_MOTIF && (state & CS_KFOCUSED) && !getextraflag(EF_NO_FOCUS_BORDER);
}

// Half of the outline falls outside the path it follows, hence the last inset. A 100 by 60
// rectangle at 0,0 with a shown border of 2 and a line size of 5 becomes 96 by 56 at 2,2 and then
// 92 by 52 at 4,4, since 5 / 2 is 2.
KXRectangle KXGraphic::shaperect() const
{
    KXRectangle d = rect;
    if (showsfocusborder())
        d = inset(d, KXfocuswidth);
    if (flags & F_SHOW_BORDER)
        d = inset(d, borderwidth);
    if (linesize != 0)
        d = inset(d, linesize / 2);
    return d;
}

void KXGraphic::makerealpoints()
{
    // The shape's rectangle also follows the focus, the look and the border, which change no
    // property of the graphic: the cache is checked against what it was made for.
    KXRectangle d = shaperect();
    if (realpoints != nullptr) {
        if (d.x == realrect.x && d.y == realrect.y && d.width == realrect.width &&
            d.height == realrect.height && angle == realangle && nsides == realsides)
            return;
        delpoints();
    }
    // At least three sides, and few enough that the count with the closing point still fits 16
    // bits: 65535 sides become 65534, stored as 65535 points.
    uint32_t n = uint32_t(std::max<uint16_t>(nsides, 3));
    if (n >= UINT16_MAX)
        n = UINT16_MAX - 1;
    // Without memory the cache stays null: draw() then leaves the polygon out and maskrect()
    // accepts the whole rectangle.
    realpoints = static_cast<KXPoint *>(malloc(sizeof(KXPoint) * (n + 1)));
    if (realpoints == nullptr)
        return;
    nrealpoints = uint16_t(n + 1);
    realrect = d;
    realangle = angle;
    // The side count is kept as set, not as clamped in n. With nsides at 2 the cache has three
    // sides, and storing 3 here would make the comparison above fail and rebuild the cache on
    // every call.
    realsides = nsides;
    int32_t rx = d.width / 2, ry = d.height / 2;
    int32_t cx = d.x + rx, cy = d.y + ry;
    double a0 = angle * 2 * M_PI / 360;
    for (uint32_t i = 0; i < n; i++) {
        // Vertices are spaced evenly on the ellipse that fits d, starting at the graphic's angle.
        // The radii are one less so that the points stay inside d: four sides at angle 0 in a 100
        // by 100 rectangle at 0,0 give (99,50), (50,99), (1,50) and (50,1).
        double a = 2 * M_PI / n * i + a0;
        realpoints[i].x = int16_t(int32_t(std::cos(a) * (rx - 1)) + cx);
        realpoints[i].y = int16_t(int32_t(std::sin(a) * (ry - 1)) + cy);
    }
    // The repeated first point makes the closing side an ordinary segment of the list.
    realpoints[n] = realpoints[0];
}

void KXGraphic::setcolorslot(KXContext *context, uint16_t slot)
{
    setforeground(context, slot, false, false);
}

void KXGraphic::draw_arrow(KXContext *context, KXPoint from, KXPoint to)
{
    // Two equal points have no direction; atan2 would give 0 and the arrow would point right.
    if (arrowsize == 0 || (from.x == to.x && from.y == to.y))
        return;
    double a = std::atan2(double(to.y) - from.y, double(to.x) - from.x);
    double s = get_arrow_size();
    KXPoint tri[3];
    // One corner lies ahead of the end point and two lie behind it, 135 degrees to either side.
    // For a line running right to (100,50) with size 10 the corners are (110,50), (93,57) and
    // (93,43), so the tip reaches beyond the end point.
    double angles[3] = {a, a + 3 * M_PI / 4, a - 3 * M_PI / 4};
    for (int i = 0; i < 3; i++)
        tri[i] = {int16_t(to.x + int32_t(s * std::cos(angles[i]))),
                  int16_t(to.y + int32_t(s * std::sin(angles[i])))};
    context->fillpolygon(tri, 3);
}

void KXGraphic::draw_lines(KXContext *context, KXPoint *pts, uint16_t count)
{
    bool closed = (flags & F_G_FILLED) != 0;
    eachrun(pts, count, [&](KXPoint *run, uint16_t n) {
        if (n >= 2)
            context->drawlines(run, n, closed);
    });
}

void KXGraphic::fill_polygons(KXContext *context, KXPoint *pts, uint16_t count)
{
    // With a fill rule and anti-aliasing the sub-paths go into one path, so that the rule can
    // decide where they overlap. Otherwise each run is filled as a polygon of its own.
    if (getfillrule() != GR_NONE && (flags & F_G_ANTI_ALIASED)) {
        KXPath *path = KXPath::create_polypolygon(pts, count, false);
        if (path != nullptr) {
            context->fillpath(path, getfillrule() == GR_EVENODD);
            path->release();
        }
        // This returns even when no path could be made; the runs are not filled separately in its
        // place.
        return;
    }
    eachrun(pts, count, [&](KXPoint *run, uint16_t n) {
        if (n <= 2)
            return;
        // A run whose points share one x or one y has no area and is skipped: (5,0), (5,10),
        // (5,20) leaves xvaries false.
        bool xvaries = false, yvaries = false;
        for (uint16_t i = 1; i < n; i++) {
            xvaries = xvaries || run[i].x != run[0].x;
            yvaries = yvaries || run[i].y != run[0].y;
        }
        if (xvaries && yvaries)
            context->fillpolygon(run, n);
    });
}

void KXGraphic::drawlabel(KXContext *context, const KXRectangle &d)
{
    KXString text = getlabeltext();
    if (text.empty())
        return;
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    if (font == nullptr)
        return;
    context->setfont(fname, size, style, font);
    setcolorslot(context, DI_FORE);
    bool unicode = font->unicode != 0;
    KXString *lines = nullptr;
    uint16_t nlines = 0;
    KXU_break_string(text, lines, nlines, unicode);
    if (lines == nullptr)
        return;
    int32_t lineheight = height != 0 ? height : font->ascent + font->descent;
    // A single line is centred by its ascent alone, several lines by their full line heights.
    int32_t textheight = nlines == 1 ? font->ascent : nlines * lineheight;
    // The baseline of the first line, centred between the margins. With d.y 0, height 40, both
    // margins 4 and ascent 12, one line gets 4 + 16 - 6 + 12 = 26; three lines of height 15 start
    // at 4 + 16 - 22 + 12 = 10.
    int32_t y =
        d.y + topmargin + (int32_t(d.height) - topmargin - bottommargin) / 2 - textheight / 2 + font->ascent;
    bool etched = (flags & F_DISABLED) && KXlook != LF_MOTIF;
    int32_t firstx = 0, firstwidth = 0;
    for (uint16_t i = 0; i < nlines; i++) {
        const KXString &line = lines[i];
        // The length is passed on as a 16-bit number, so a longer line is cut at 65535 bytes
        // rather than wrapping round.
        uint16_t length = uint16_t(std::min<uint32_t>(line.getlength(), UINT16_MAX));
        int32_t w = context->textwidth(font, line.getstring(), length, unicode);
        int32_t x;
        // Centred, a text 30 wide in a shape 100 wide at x 0 with margins of 4 starts at 4 + 46 -
        // 15 = 35. With neither alignment bit set, or both, the label goes to the left.
        switch (flags & F_G_LABEL_ALIGN) {
        case F_G_LABEL_CENTER:
            x = d.x + leftmargin + (int32_t(d.width) - leftmargin - rightmargin) / 2 - w / 2;
            break;
        case F_G_LABEL_RIGHT:
            x = d.x + int32_t(d.width) - rightmargin - w - borderwidth + 2;
            break;
        default:
            x = d.x + leftmargin - 2 + borderwidth;
            break;
        }
        if (i == 0) {
            firstx = x;
            firstwidth = w;
        }
        // An etched label is drawn twice, first one pixel right and down, then in place in the
        // DI_BOTTOM colour. Other labels start at pass 1 and are drawn once.
        for (int pass = etched ? 0 : 1; pass < 2; pass++) {
            int16_t tx = int16_t(x + (pass == 0 ? 1 : 0)), ty = int16_t(y + (pass == 0 ? 1 : 0));
            if (pass == 1 && etched)
                setcolorslot(context, DI_BOTTOM);
            context->drawtext(tx, ty, line.getstring(), length, font, false, unicode);
            if (style & FS_UNDERLINE)
                context->drawline(tx, int16_t(ty + 1), int16_t(tx + w), int16_t(ty + 1));
            if (style & FS_STRIKEOUT)
                context->drawline(tx, int16_t(ty - font->ascent / 2), int16_t(tx + w),
                                  int16_t(ty - font->ascent / 2));
        }
        y += lineheight;
    }
    if (state & CS_KFOCUSED) {
        context->setlineatts(0, KX_LINE_ON_OFF_DASH, KX_CAP_BUTT, KX_JOIN_BEVEL);
        context->setdashes(0, dotlist, 2);
        if (nlines == 1) {
            // By now y has moved past the last line, so the baseline is worked out again. This
            // expression must stay the same as the one that set y, or the focus rectangle leaves
            // the text.
            int32_t base = d.y + topmargin + (int32_t(d.height) - topmargin - bottommargin) / 2 -
                           textheight / 2 + font->ascent;
            context->drawrect({int16_t(firstx - 1), int16_t(base - font->ascent), uint16_t(firstwidth + 2),
                               uint16_t(font->ascent + font->descent)});
        } else {
            context->drawrect(inset(d, 3));
        }
        context->setlineatts(0, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    }
    // The array of lines belongs to this method once KXU_break_string has filled it in; a return
    // added above would have to free it too.
    delete[] lines;
}

// Paints from back to front: focus border, fill, outline with arrowheads, markers, label, border,
// and last the selection and handles. The dirty rectangle is not used, so the whole graphic is
// drawn each time.
void KXGraphic::draw(KXContext *context, const KXRectangle &, bool isoffscreen)
{
    Graphic_style s = getstyle();
    if (s == GS_VECTORMOVIE) {
        // The movie's current frame, composited at the graphic's corner; nothing else is drawn.
        if (movie) {
            // A movie is opened when it is first drawn; if there is still no frame after that,
            // nothing is composited.
            if (!movie->isopened())
                movie->open();
            drawable *frame = movie->getpixmap();
            const KXRectangle &viewport = movie->getviewport();
            if (frame != nullptr) {
                // Percent to a byte: 100 gives 255 and 50 gives 127.
                context->setopacity(uint8_t(blendlevel * 255 / 100));
                context->setfunction(ink);
                context->combine(frame, rect.x, rect.y, 0, 0, viewport.width, viewport.height);
            }
        }
        if (state & CS_SELECTED)
            drawselected(context, KXselectioncolor);
        return;
    }
    context->setquality((flags & F_G_ANTI_ALIASED) ? KX_QUALITY_ANTIALIASED : KX_QUALITY_NORMAL);
    // Opacity, ink and the begin/end pair are left out for an offscreen drawing. The begin here is
    // matched by the end near the bottom under the same condition, so no return may be put between
    // them.
    if (!isoffscreen) {
        context->setopacity(uint8_t(blendlevel * 255 / 100));
        context->setfunction(ink);
        context->begin(strokegradient != nullptr ||
                       (fillgradient != nullptr && context->gettype() == KX_CONTEXT_PRINTER));
    }
    if (showsfocusborder())
        drawfocus(context, rect, KXfocuswidth);
    KXRectangle d = shaperect();
    // Made before the fill, because fill and outline both use the cached points.
    if (s == GS_REGULAR)
        makerealpoints();

    if (flags & F_G_FILLED) {
        setcolorslot(context, DI_BACK);
        if (fillgradient != nullptr)
            context->setgradient(fillgradient, rect);
        switch (s) {
        case GS_RECTANGLE:
            context->fillrect(d);
            break;
        case GS_ROUNDRECT:
            context->fillroundrect(d, roundradius);
            break;
        case GS_POLYGON:
        case GS_CURVE:
            fill_polygons(context, points, npoints);
            break;
        case GS_OVAL:
            context->fillarc(d, startangle, arcangle);
            break;
        case GS_REGULAR:
            if (realpoints != nullptr)
                context->fillpolygon(realpoints, nrealpoints);
            break;
        default:
            break;
        }
        // Takes the fill's gradient off again, so that the outline is not painted with it.
        context->setgradient(nullptr, rect);
    }

    // The arrowheads are drawn within this branch, so a line size of 0 hides them as well.
    if (linesize != 0) {
        setcolorslot(context, DI_FORE);
        if (strokegradient != nullptr)
            context->setgradient(strokegradient, rect);
        uint16_t linestyle = KX_LINE_SOLID;
        if ((flags & F_G_DASHES) && ndashes != 0) {
            linestyle = KX_LINE_ON_OFF_DASH;
            context->setdashes(0, dashes, ndashes);
        }
        switch (s) {
        case GS_RECTANGLE:
            context->setlineatts(linesize, linestyle, KX_CAP_BUTT, KX_JOIN_MITER);
            context->setmiterlimit(0);
            context->drawrect(d);
            break;
        case GS_ROUNDRECT:
            context->setlineatts(linesize, linestyle, KX_CAP_BUTT, KX_JOIN_BEVEL);
            context->drawroundrect(d, roundradius);
            break;
        case GS_POLYGON:
        case GS_CURVE:
        case GS_LINE: {
            bool arrows = (flags & (F_G_START_ARROW | F_G_END_ARROW)) != 0;
            // With an arrow at either end the caps are butt whatever the cap style says, so the
            // line stops at its end point and no cap spreads around the arrowhead.
            context->setlineatts(linesize, linestyle,
                                 arrows ? uint16_t(KX_CAP_BUTT) : uint16_t(getcapstyle()),
                                 uint16_t(getjoinstyle()));
            if (getjoinstyle() == GJ_MITER)
                context->setmiterlimit(miterlimit);
            draw_lines(context, points, npoints);
            // Each arrow points outwards, from the neighbouring point to the end point, so it
            // takes two points to give a direction.
            if (npoints >= 2) {
                if (flags & F_G_START_ARROW)
                    draw_arrow(context, points[1], points[0]);
                if (flags & F_G_END_ARROW)
                    draw_arrow(context, points[npoints - 2], points[npoints - 1]);
            }
            break;
        }
        case GS_OVAL:
            context->setlineatts(linesize, linestyle, KX_CAP_BUTT, KX_JOIN_BEVEL);
            if (!(flags & F_G_FILLED) || arcangle == 360)
                context->drawarc(d, startangle, arcangle);
            else
                context->drawsegment(d, startangle, arcangle);
            break;
        case GS_REGULAR:
            context->setlineatts(linesize, linestyle, KX_CAP_BUTT, KX_JOIN_ROUND);
            if (realpoints != nullptr)
                context->drawlines(realpoints, nrealpoints, true);
            break;
        default:
            break;
        }
        context->setgradient(nullptr, rect);
    }

    if (s == GS_POLYGON && (flags & F_G_MARKER_DRAWN) && npoints != 0 && nmarkerpoints != 0 &&
        markerlsize != 0) {
        context->setlineatts(markerlsize, KX_LINE_SOLID, KX_CAP_ROUND, KX_JOIN_ROUND);
        for (uint16_t i = 0; i < npoints; i++) {
            if (KXU_isbreak(points[i]))
                continue;
            // The marker is moved to the vertex in place, drawn, and moved back: for a vertex at
            // (30,40) a marker point (-2,-2) becomes (28,38) and then (-2,-2) again. Leaving the
            // loop body before the second offset would shift the markers for good.
            KXU_offset_points(markerpoints, nmarkerpoints, points[i].x, points[i].y);
            if (flags & F_G_MARKER_FILLED) {
                setcolorslot(context, DI_BORDER);
                fill_polygons(context, markerpoints, nmarkerpoints);
            }
            setcolorslot(context, DI_HILITE);
            draw_lines(context, markerpoints, nmarkerpoints);
            KXU_offset_points(markerpoints, nmarkerpoints, int16_t(-points[i].x), int16_t(-points[i].y));
        }
    }

    if (flags & F_G_SHOW_NAME)
        drawlabel(context, d);

    // Clears the outline's or markers' width, dashes and anti-aliasing before the border is drawn.
    context->setlineatts(0, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    context->setquality(KX_QUALITY_NORMAL);
    if (flags & F_SHOW_BORDER) {
        if (flags & F_3D)
            draw3d(context, rect, 0, borderwidth);
        else
            drawborder(context, rect, borderwidth);
    }
    if (!isoffscreen) {
        context->end();
        if (state & CS_SELECTED)
            drawselected(context, KXselectioncolor);
        if (edittool != nullptr)
            edittool->drawhandles(context);
        context->setquality(KX_QUALITY_NORMAL);
    }
}

// Rejects what misses the rectangle, accepts what needs no exact test, and only then tests the
// shape itself at the corner of r.
bool KXGraphic::maskrect(const KXRectangle &r)
{
    if (!(flags & F_VISIBLE) && !KXshowinvisibles)
        return false;
    KXRectangle meet = KXU_intersect_rect(r, rect);
    if (meet.width == 0 || meet.height == 0)
        return false;
    // An overlap of more than 2 in either direction counts as an area and hits without looking at
    // the shape: 3 by 1 is accepted here, 2 by 2 goes on. A selected graphic is hit anywhere in
    // its rectangle.
    if ((state & CS_SELECTED) || meet.width > 2 || meet.height > 2)
        return true;
    // A handle can lie over an empty part of the shape, where the tests below would answer no.
    if (edittool != nullptr && edittool->handle_under_point(r.x, r.y) != -1)
        return true;
    int16_t px = r.x, py = r.y;
    uint16_t w = linesize;
    bool filled = (flags & F_G_FILLED) != 0;
    switch (getstyle()) {
    case GS_POLYGON:
    case GS_CURVE:
        // Fewer than two points make no segment to hit, so the whole rectangle answers and the
        // graphic can still be reached.
        if (npoints < 2)
            return true;
        if (filled && inpolygons(points, npoints, px, py))
            return true;
        return online(points, npoints, px, py, w);
    case GS_LINE:
        return online(points, npoints, px, py, w);
    case GS_OVAL: {
        // The added 1 keeps the divisors above zero for an empty rectangle and widens the oval
        // slightly.
        double a = rect.width / 2 + 1, b = rect.height / 2 + 1;
        double dx = std::fabs(px - (rect.x + a)), dy = std::fabs(py - (rect.y + b));
        if ((dx / a) * (dx / a) + (dy / b) * (dy / b) > 1)
            return false;
        if (filled)
            return true;
        // The inner edge of the outline's ring. A width and height of 100 give a = 51, and a line
        // size of 4 gives ia = 45: level with the centre, 48 away is between the two and hits, 40
        // away is in the hollow and misses.
        double ia = a - w - 2, ib = b - w - 2;
        // The outline is thick enough to leave no hollow: a width of 10 with line size 4 gives 6 -
        // 4 - 2 = 0.
        if (ia <= 0 || ib <= 0)
            return true;
        return (dx / ia) * (dx / ia) + (dy / ib) * (dy / ib) > 1;
    }
    case GS_REGULAR: {
        makerealpoints();
        if (realpoints == nullptr)
            return true;
        if (KXU_point_on_line(realpoints, nrealpoints, px, py, w))
            return true;
        return filled && KXU_point_in_polygon(realpoints, nrealpoints, px, py);
    }
    case GS_VECTORMOVIE:
        return true;
    default: {
        if (filled)
            return true;
        // Unfilled, only a band along the edges is hit. A line size of 2, a gettransient() of 4
        // and a shown border of 3 make it 9 deep. Rounded rectangles come here too and are tested
        // with square corners.
        int32_t n = w + gettransient() + ((flags & F_SHOW_BORDER) ? borderwidth : 0);
        return !KXU_point_in_rect(inset(rect, n), px, py);
    }
    }
}
