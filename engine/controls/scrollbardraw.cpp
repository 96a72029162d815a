// Drawing scrollbars, scales and progress bars in the engine's own looks (Motif, Macintosh,
// Windows 95), or through a theme that supports them.
#include "controldraw.h"
#include "fontlist.h"
#include "globalsettings.h"
#include "numconv.h"
#include "scrollbar.h"
#include "startup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// True only for the Macintosh look without a theme. A Macintosh look whose current theme does not
// support this widget is a separate case below: it fails this test, so its horizontal scales, for
// example, go through drawwinscale().
bool ownmaclook()
{
    return KXlook == LF_MAC && KXcurtheme == nullptr;
}

// Lets callers work in plain int. The narrowing to int16_t happens only here, so coordinates must
// already fit 16 bits.
void line(KXContext *dc, int x1, int y1, int x2, int y2)
{
    dc->drawline(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2));
}

void polyline(KXContext *dc, std::initializer_list<KXPoint> points, bool closed = false)
{
    std::vector<KXPoint> p(points);
    dc->drawlines(p.data(), uint16_t(p.size()), closed);
}

KXPoint pt(int x, int y)
{
    return {int16_t(x), int16_t(y)};
}

} // namespace

// Draws the whole scrollbar each time, as the dirty rectangle is not used. A supporting theme
// paints the widget and at most the value text is added here. Otherwise the parts go down in
// painting order: focus border, track, arrows, thumb or progress fill, then the border, each
// covering what lies beneath it.
void KXScrollbar::draw(KXContext *dc, const KXRectangle &, bool isoffscreen)
{
    // Orientation follows the shape at each draw, and a square counts as vertical, so a 20 x 20
    // scrollbar turns vertical here. This must come before ishorizontal() and the geometry calls,
    // which depend on the flag and on barsize.
    uint32_t orientation = rect.width > rect.height ? 1 : 0;
    if ((flags & F_SB_ORIENTATION) != orientation) {
        flags = (flags & ~(uint32_t)F_SB_ORIENTATION) | orientation;
        compute_barsize();
    }
    // An offscreen caller keeps its own ink, opacity and begin/end pairing, and gets no selection
    // marks. The blend level is scaled from 0 .. 100 to 0 .. 255 in whole numbers, so 50 gives
    // 127.
    if (!isoffscreen) {
        dc->setfunction(ink);
        dc->setopacity(uint8_t(blendlevel * 255 / 100));
        dc->begin(false);
    }
    bool showvalue = getflag(F_SB_SHOW_VALUE);
    bool disabled = issbdisabled();
    bool horizontal = ishorizontal();
    bool scale = isscale();
    bool progress = isprogress();
    bool dragging = (state & CS_SCROLL) != 0;
    // The theme gets the full rect and no engine border follows. The thumb is still computed here
    // because drawvalue() places the text relative to it.
    if (KXT_supports(getwidgetthemetype())) {
        KXWidgetInfo info;
        info.type = getwidgetthemetype();
        getwidgetthemeinfo(info);
        KXcurtheme->drawwidget(dc, info, rect);
        if (showvalue)
            drawvalue(dc, compute_thumb(thumbpos));
    } else {
        KXRectangle bar = compute_bar();
        // The negative reduction grows the bar by KXfocuswidth, and the loop then draws one-pixel
        // frames inwards. With a width of 2 the frames lie 2 and 1 pixels outside the bar, so the
        // border of the bar is left untouched.
        if (KXlook == LF_MOTIF && (state & CS_KFOCUSED) && !(extraflags & EF_NO_FOCUS_BORDER)) {
            setforeground(dc, DI_FOCUS, false, false);
            KXRectangle f = KXU_reduce_rect(bar, int16_t(-int16_t(KXfocuswidth)));
            for (uint16_t i = 0; i < KXfocuswidth; i++)
                dc->drawrect(KXU_reduce_rect(f, int16_t(i)));
        }
        // The Macintosh look takes off one pixel whatever borderwidth says; the other looks take
        // off the real border width.
        KXRectangle inner = KXU_reduce_rect(bar, KXlook == LF_MAC ? 1 : int16_t(borderwidth));
        bool plain = !scale && !progress;
        bool vertical = !horizontal;

        // The track.
        if (KXlook == LF_MAC && plain && disabled) {
            KXC_maccolor(dc, 6);
            dc->fillrect(inner);
        } else if (KXlook == LF_WIN95 && plain) {
            // The stipple mixes gray and white, so both colours are needed. Fill style and
            // background are put back straight after, or the arrows and thumb drawn next would
            // come out stippled.
            dc->setforeground(dc->getgray());
            dc->setbackground(dc->getwhite());
            dc->setfillstyle(KX_FILL_OPAQUE_STIPPLED, nullptr, 0, 0);
            dc->fillrect(inner);
            dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
            dc->setbackground(KXColor{0, 0, 0, 0});
        } else if (!disabled && getflag(F_OPAQUE)) {
            // Horizontal scales in the Macintosh and Windows looks are left unfilled here, because
            // drawmacscale() and drawwinscale() draw a groove of their own.
            if (KXlook == LF_MOTIF || progress || vertical || (plain && ownmaclook())) {
                KXC_shadowfill(this, dc);
                dc->fillrect(inner);
            }
            if (ownmaclook() && plain) {
                // t is the side of the square arrow boxes, and first and last are the separator
                // lines just inside them. With along 0, length 100 and t 16 they fall on 16 and
                // 83, the far arrow starts at 84, and the sunken track covers 17 .. 82.
                int t = vertical ? inner.width : inner.height;
                int along = vertical ? inner.y : inner.x;
                int length = vertical ? inner.height : inner.width;
                int first = along + t;
                int last = first + length - 2 * t - 1;
                KXC_solid(dc, dc->getblack());
                if (vertical) {
                    line(dc, inner.x, first, inner.x + inner.width - 1, first);
                    line(dc, inner.x, last, inner.x + inner.width - 1, last);
                } else {
                    line(dc, first, inner.y, first, inner.y + inner.height - 1);
                    line(dc, last, inner.y, last, inner.y + inner.height - 1);
                }
                // The max with 0 matters on a bar too short for two arrows: a negative length
                // would wrap to a huge uint16_t.
                KXRectangle track = vertical
                                        ? KXRectangle{inner.x, int16_t(first + 1), inner.width,
                                                      uint16_t(std::max(0, last - first - 1))}
                                        : KXRectangle{int16_t(first + 1), inner.y,
                                                      uint16_t(std::max(0, last - first - 1)), inner.height};
                draw3d(dc, track, 2, 1);
            }
        }

        // The arrows of a plain scrollbar.
        if (plain) {
            // The arrows are squares as wide as the bar is thick. One is shown pressed only while
            // the scrollbar has the mouse focus and mode names that arrow's line step.
            uint16_t t = vertical ? inner.width : inner.height;
            bool pressed = (state & CS_MFOCUSED) != 0;
            int16_t endx = vertical ? inner.x : int16_t(inner.x + inner.width - t);
            int16_t endy = vertical ? int16_t(inner.y + inner.height - t) : inner.y;
            bool withbox = KXlook != LF_MOTIF;
            // KXC_drawarrow() receives the control itself, so in the Macintosh look the result of
            // issbdisabled() is lent to F_DISABLED for these two calls. The saved value must go
            // back afterwards, or drawing would leave the scrollbar disabled.
            bool wasdisabled = getflag(F_DISABLED);
            if (KXlook == LF_MAC && disabled)
                flags |= F_DISABLED;
            KXC_drawarrow(this, dc, inner.x, inner.y, t, vertical ? AD_UP : AD_LEFT, withbox,
                          pressed && mode == SM_LINEDEC);
            KXC_drawarrow(this, dc, endx, endy, t, vertical ? AD_DOWN : AD_RIGHT, withbox,
                          pressed && mode == SM_LINEINC);
            setflag(wasdisabled, F_DISABLED);
            if (KXlook == LF_MAC && disabled) {
                // These gray lines take the same places as the black separators of the enabled
                // track: 16 and 83 for a bar of 100 with arrows of 16.
                KXC_solid(dc, dc->getgray());
                if (vertical) {
                    line(dc, inner.x, inner.y + t, inner.x + inner.width - 1, inner.y + t);
                    line(dc, inner.x, endy - 1, inner.x + inner.width - 1, endy - 1);
                } else {
                    line(dc, inner.x + t, inner.y, inner.x + t, inner.y + inner.height - 1);
                    line(dc, endx - 1, inner.y, endx - 1, inner.y + inner.height - 1);
                }
            }
        }

        // The thumb.
        if (!progress) {
            // Horizontal scales outside Motif are drawn even when disabled, with a disabled look
            // of their own. Other thumbs are left out when disabled or when compute_thumb() gives
            // an empty rectangle.
            KXRectangle thumb = compute_thumb(thumbpos);
            if (scale && horizontal && KXlook != LF_MOTIF) {
                if (ownmaclook())
                    drawmacscale(dc, inner, thumb);
                else
                    drawwinscale(dc, inner, thumb);
            } else if (!disabled && thumb.width != 0 && thumb.height != 0) {
                // A Windows scrollbar embedded in a field takes its thumb colour from the field's
                // parent, so it matches the surroundings and not the field's own background.
                // Without such a parent it uses its own colour.
                if (KXlook == LF_MOTIF || !getflag(F_OPAQUE))
                    setforeground(dc, DI_BACK, false, false);
                else if (KXlook == LF_MAC)
                    KXC_maccolor(dc, dragging ? 3 : 2);
                else if (parent != nullptr && parent->gettype() == CT_FIELD && parent->getparent() != nullptr)
                    parent->getparent()->setforeground(dc, DI_BACK, false, false);
                else
                    setforeground(dc, DI_BACK, false, false);
                dc->fillrect(thumb);
                // At a depth of one bit there are no shades for a bevel, so the thumb stays a
                // plain filled rectangle.
                if (dc->getdepth() > 1) {
                    if (KXlook == LF_MAC && plain)
                        drawmacthumb(dc, thumb);
                    else if (getflag(F_3D))
                        draw3d(dc, thumb, 1, 2);
                    else
                        drawborder(dc, thumb, 2);
                }
                // From here on the thumb is the area inside its bevel. The centre mark of a scale
                // and the placing of the value text both use this smaller rectangle.
                thumb = KXU_reduce_rect(thumb, 2);
                if (scale) {
                    if (vertical) {
                        // Two adjoining lines in the bottom and top colours mark the middle of the
                        // thumb. For a reduced thumb at y 10 with height 12 they lie on rows 15
                        // and 16, each reaching one pixel beyond the reduced area on both sides.
                        int y = thumb.y + thumb.height / 2;
                        setforeground(dc, DI_TOP, false, false);
                        line(dc, thumb.x - 1, y, thumb.x + thumb.width, y);
                        setforeground(dc, DI_BOTTOM, false, false);
                        line(dc, thumb.x - 1, y - 1, thumb.x + thumb.width, y - 1);
                    } else {
                        int x = thumb.x + thumb.width / 2;
                        setforeground(dc, DI_TOP, false, false);
                        line(dc, x, thumb.y - 1, x, thumb.y + thumb.height);
                        setforeground(dc, DI_BOTTOM, false, false);
                        line(dc, x - 1, thumb.y - 1, x - 1, thumb.y + thumb.height);
                    }
                }
                if (showvalue)
                    drawvalue(dc, thumb);
            }
        } else {
            // The progress bar fills from the left whatever its orientation.
            KXRectangle in = KXU_reduce_rect(inner, 1);
            // An empty range gives an empty bar instead of a division by zero. A reversed range
            // works too, as the signs cancel: from 100 to 0, position 75 gives -25 / -100, a
            // quarter. With in.x 10 and in.width 80 the fill then ends at 30.
            double range = endvalue - startvalue;
            double part = range != 0.0 ? (thumbpos - startvalue) / range : 0.0;
            double fill = in.x + part * in.width;
            // Converting NaN or an out-of-range double to an integer is undefined, so non-finite
            // values fall back to an empty bar and the rest are clamped to 16-bit coordinates
            // before the cast.
            int32_t fillend =
                std::isfinite(fill) ? int32_t(std::trunc(std::max(-32768.0, std::min(32767.0, fill)))) : in.x;
            if (horizontal && ownmaclook())
                drawmacprogress(dc, in, fillend);
            else
                drawwinprogress(dc, in, fillend);
        }

        // The border.
        if (getflag(F_SHOW_BORDER)) {
            // The border comes after the fill and thumb so that it covers their edges. In this
            // look a progress bar gets two nested one-pixel frames, and a horizontal scale gets
            // none because its groove has its own outline.
            if (ownmaclook()) {
                if (progress) {
                    int x0 = bar.x, y0 = bar.y, x1 = bar.x + bar.width - 1, y1 = bar.y + bar.height - 1;
                    if (!getflag(F_DISABLED)) {
                        KXC_maccolor(dc, 0);
                        polyline(dc, {pt(x0, y1), pt(x0, y0), pt(x1, y0)});
                        setforeground(dc, DI_TOP, false, false);
                        polyline(dc, {pt(x0, y1), pt(x1, y1), pt(x1, y0)});
                        KXC_solid(dc, dc->getblack());
                        dc->drawrect(KXU_reduce_rect(bar, 1));
                    } else {
                        setforeground(dc, DI_TOP, false, false);
                        dc->drawrect(bar);
                        KXC_maccolor(dc, 0);
                        dc->drawrect(KXU_reduce_rect(bar, 1));
                    }
                } else if (!(scale && horizontal)) {
                    drawborder(dc, bar, 1);
                }
            } else if (!(KXlook == LF_WIN95 && scale && horizontal)) {
                if (getflag(F_3D))
                    draw3d(dc, bar, 2, borderwidth);
                else
                    drawborder(dc, bar, borderwidth);
            }
        }
    }
    if (!isoffscreen) {
        // Closes the begin() above; both hang on the same isoffscreen test and must stay paired.
        // The selection is drawn after it, outside that group.
        dc->end();
        if (state & CS_SELECTED)
            drawselected(dc, KXselectioncolor);
    }
}

// Writes the current position as text beside the thumb. The rectangle passed in only places the
// text; the number itself comes from thumbpos, through formatvalue().
void KXScrollbar::drawvalue(KXContext *dc, const KXRectangle &thumb)
{
    const char *fname;
    uint16_t height = 0, size = 0, style = 0;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    if (font == nullptr)
        return;
    int32_t ascent = font->ascent;
    // The text is dropped unless the height left over by the thumb exceeds the font's ascent. With
    // a rect 30 high, a thumb of 16 and an ascent of 12, 14 pixels remain and the text is drawn;
    // at a height of 28 it is not.
    if (int32_t(rect.height) - int32_t(thumb.height) <= ascent)
        return;
    std::string text = formatvalue(thumbpos);
    dc->setfont(fname, size, style, font);
    setforeground(dc, DI_FORE, false, false);
    int32_t tw = dc->textwidth(font, text.data(), uint16_t(text.size()), false);
    bool focusborder = KXlook == LF_MOTIF && (state & CS_KFOCUSED) && !(extraflags & EF_NO_FOCUS_BORDER);
    int32_t x, y;
    if (!ishorizontal()) {
        // Centres the text in the room to the right of the thumb: a rect 60 wide, a thumb of 20
        // and text of 24 leave a gap of 8. The baseline sits half an ascent below the middle of
        // the thumb.
        x = thumb.x + thumb.width + ((int32_t(rect.width) - thumb.width - tw) >> 1);
        if (focusborder)
            x -= KXfocuswidth;
        y = thumb.y + (thumb.height + ascent) / 2;
    } else {
        // Centres the text on the thumb, then keeps it inside rect. Text 30 wide over a thumb at
        // 90 .. 99 would start at 80 and is moved to 70 in a rect of 0 .. 99. The right limit is
        // applied last, so text wider than rect sticks out on the left.
        x = thumb.x + (thumb.width - tw) / 2;
        x = std::max<int32_t>(x, rect.x);
        x = std::min<int32_t>(x, rect.x + rect.width - tw);
        // Motif puts the value at the top of the rect, below any focus border; the other looks put
        // it at the bottom, raised by the descent so that descenders stay inside.
        if (KXlook == LF_MOTIF)
            y = rect.y + ascent + (focusborder ? KXfocuswidth : 0);
        else
            y = rect.y + rect.height - font->descent;
    }
    dc->drawtext(int16_t(x), int16_t(y), text.data(), uint16_t(text.size()), font, 0, false);
}

void KXScrollbar::drawticks(KXContext *dc, const KXRectangle &thumb)
{
    KXC_solid(dc, dc->getblack());
    int32_t tw = ownmaclook() ? 27 : thumb.width;
    int32_t left = ownmaclook() ? rect.x + 1 : rect.x;
    int32_t half = tw / 2;
    // One tick interval covers pageinc minus lineinc. The defaults give 8192 - 512 = 7680, and
    // 65535 / 7680 makes 8 whole steps plus one, so 9 intervals. Equal increments give a single
    // interval, which has end ticks only.
    double steps = pageinc - lineinc;
    double span = std::trunc(std::fabs(endvalue - startvalue));
    double count = steps != 0.0 ? std::trunc(span / steps) + 1 : 1;
    // Ticks closer than a pixel apart are not told apart: at most one per pixel (and one when
    // the values give no count, NaN from a damaged record say).
    if (!(count >= 1.0))
        count = 1.0;
    // The minimum is taken in double before the cast, so even an enormous or infinite count
    // becomes a valid int32_t.
    int32_t n = int32_t(std::min<double>(count, std::max<int32_t>(1, rect.width)));
    int32_t base = thumb.y + thumb.height;
    // Inner ticks are spread over the path of the thumb's centre. With left 0, a rect 100 wide, a
    // thumb of 11 and 9 intervals they stand at 15, 25 and so on to 85, between the end ticks at 5
    // and 95.
    for (int32_t i = 1; i < n; i++) {
        int32_t x = left + half + i * (int32_t(rect.width) - tw + 1) / n;
        line(dc, x, base + 2, x, base + 5);
    }
    // The end ticks are one pixel longer than the inner ones and are drawn even when there is only
    // one interval.
    line(dc, left + half, base + 2, left + half, base + 6);
    line(dc, left + rect.width - half, base + 2, left + rect.width - half, base + 6);
}

void KXScrollbar::drawmacthumb(KXContext *dc, const KXRectangle &thumb)
{
    // While the thumb is dragged, d moves each of the shade numbers used below up by one, so grip
    // and bevel change together with the face colour chosen in draw().
    int d = (state & CS_SCROLL) ? 1 : 0;
    int x = thumb.x, y = thumb.y, w = thumb.width, h = thumb.height;
    if (!ishorizontal()) {
        if (h < 5)
            return;
        // The grip is at most 10 pixels long and made of two-pixel pairs centred on the thumb. For
        // h 30, n is 10 and four pairs fill rows y + 11 to y + 18; a short thumb gets fewer pairs
        // or none.
        int n = std::min(10, h - 4);
        int gy = y + 1 + (h - n) / 2;
        for (int i = 0; i < n / 2 - 1; i++, gy += 2) {
            KXC_maccolor(dc, 1 + d);
            line(dc, x + w / 4, gy, x + w - 2 - w / 4, gy);
            KXC_maccolor(dc, 4 + d);
            line(dc, x + w / 4 + 1, gy + 1, x + w - 1 - w / 4, gy + 1);
        }
        KXC_solid(dc, dc->getblack());
        // Black lines close off both ends of the thumb. The rectangle is then shortened by those
        // two rows, so the bevel below lands inside them and does not paint over them.
        line(dc, x, y, x + w - 1, y);
        line(dc, x, y + h - 1, x + w - 1, y + h - 1);
        y += 1;
        h -= 2;
    } else {
        if (h < 7)
            return;
        int n = std::min(10, w - 6);
        int gx = x + 1 + (w - n) / 2;
        for (int i = 0; i < n / 2 - 1; i++, gx += 2) {
            KXC_maccolor(dc, 1 + d);
            line(dc, gx, y + h / 4, gx, y + h - 2 - h / 4);
            KXC_maccolor(dc, 4 + d);
            line(dc, gx + 1, y + h / 4 + 1, gx + 1, y + h - 1 - h / 4);
        }
        KXC_solid(dc, dc->getblack());
        line(dc, x, y, x, y + h - 1);
        line(dc, x + w - 1, y, x + w - 1, y + h - 1);
        x += 1;
        w -= 2;
    }
    // The bevel lines run from x + 1 to x + w - 1 and likewise downwards, so less than two pixels
    // either way leaves them no room.
    if (w < 2 || h < 2)
        return;
    KXC_maccolor(dc, 1 + d);
    polyline(dc, {pt(x, y + h - 1), pt(x, y), pt(x + w - 1, y)});
    KXC_maccolor(dc, 3 + d);
    // Starting one pixel in from the lower left and upper right corners leaves those two pixels in
    // the first shade.
    polyline(dc, {pt(x + 1, y + h - 1), pt(x + w - 1, y + h - 1), pt(x + w - 1, y + 1)});
}

// Draws the groove across the full width of rect, then the pointed thumb over it, and last the
// value or the ticks. The face is filled before its edges because the edge lines run along and
// beyond its outline.
void KXScrollbar::drawwinscale(KXContext *dc, const KXRectangle &inner, const KXRectangle &thumb)
{
    int k = inner.height < 26 ? inner.height / 26 : 1;
    int g = std::min(8, k * rect.height / 4 + 1);
    int x0 = rect.x, x1 = rect.x + rect.width - 1;
    KXC_solid(dc, dc->getgray());
    line(dc, x0, rect.y + g, x1, rect.y + g);
    KXC_solid(dc, dc->getblack());
    line(dc, x0, rect.y + g + 1, x1, rect.y + g + 1);
    setforeground(dc, DI_TOP, false, false);
    line(dc, x0, rect.y + g + 2, x1, rect.y + g + 2);
    line(dc, x0, rect.y + g + 3, x1, rect.y + g + 3);

    int x = thumb.x, y = thumb.y, w = thumb.width, h = thumb.height;
    // c is the centre column and p the row where the straight sides end. For a thumb 11 wide and
    // 21 high, p is y + 15 and the tip is at y + 20, five rows down over five columns, which makes
    // the slanted edges run at 45 degrees.
    int c = x + w / 2, p = y + h - w / 2 - 1;
    KXPoint shape[6] = {pt(x + 2, y + 2), pt(x + w - 2, y + 2), pt(x + w - 2, p),
                        pt(c, y + h - 2), pt(x + 2, p),         pt(x + 2, y + 2)};
    setforeground(dc, issbdisabled() ? DI_BACK : DI_SHADOW, false, false);
    dc->fillpolygon(shape, 6);
    setforeground(dc, DI_BACK, false, false);
    polyline(dc, {pt(x + w - 2, y + 1), pt(x + 1, y + 1), pt(x + 1, p), pt(c - 1, y + h - 3)});
    KXC_solid(dc, dc->getgray());
    polyline(dc, {pt(x + w - 2, y + 1), pt(x + w - 2, p), pt(c, y + h - 2)});
    KXC_solid(dc, dc->getblack());
    // The outer edge lies one pixel outside the two lines before it. Black takes the right side
    // including the top right corner, and the last polyline stops one pixel short of that corner
    // to keep it black.
    polyline(dc, {pt(x + w - 1, y), pt(x + w - 1, p), pt(c, y + h - 1)});
    setforeground(dc, DI_TOP, false, false);
    polyline(dc, {pt(x + w - 2, y), pt(x, y), pt(x, p), pt(c - 1, y + h - 2)});
    if (getflag(F_SB_SHOW_VALUE))
        drawvalue(dc, thumb);
    else
        drawticks(dc, thumb);
}

// Draws a groove three pixels high with a fixed 15-pixel pointer on it. Only thumb.x places the
// pointer; its rows are counted from the groove, from gy - 5 to gy + 10. The thumb rectangle is
// otherwise needed only for the value or the ticks.
void KXScrollbar::drawmacscale(KXContext *dc, const KXRectangle &inner, const KXRectangle &thumb)
{
    bool disabled = issbdisabled();
    bool dragging = (state & CS_SCROLL) != 0;
    int gx = inner.x + 2, gy = inner.y + 4, gw = inner.width - 2;
    setforeground(dc, DI_SHADOW, false, false);
    dc->fillrect({int16_t(gx), int16_t(gy), uint16_t(std::max(0, gw)), 3});
    KXC_solid(dc, disabled ? dc->getgray() : dc->getblack());
    // The outline runs just around the groove with its corners cut off, which gives it rounded
    // ends.
    polyline(dc, {pt(gx + 1, gy), pt(gx + 1, gy + 2), pt(gx + 2, gy + 3), pt(gx + gw - 2, gy + 3),
                  pt(gx + gw - 1, gy + 2), pt(gx + gw - 1, gy), pt(gx + gw - 2, gy - 1), pt(gx + 2, gy - 1)});
    if (!disabled) {
        setforeground(dc, DI_TOP, false, false);
        polyline(dc, {pt(gx + 2, gy + 4), pt(gx + gw - 2, gy + 4), pt(gx + gw, gy + 2), pt(gx + gw, gy)});
        KXC_solid(dc, dc->getgray());
        line(dc, gx + 2, gy, gx + gw - 2, gy);
    }
    int x0 = thumb.x;
    // The last point repeats the first, so the same array serves as a closed shape for the fill
    // and for the outline. The outline comes second because the fill would cover part of it.
    KXPoint shape[11] = {pt(x0, gy - 2),      pt(x0, gy - 4),      pt(x0 + 1, gy - 5),  pt(x0 + 13, gy - 5),
                         pt(x0 + 14, gy - 4), pt(x0 + 14, gy + 4), pt(x0 + 8, gy + 10), pt(x0 + 6, gy + 10),
                         pt(x0 + 1, gy + 5),  pt(x0, gy + 4),      pt(x0, gy - 2)};
    if (disabled)
        setforeground(dc, DI_BACK, false, false);
    else
        KXC_maccolor(dc, dragging ? 3 : 2);
    dc->fillpolygon(shape, 11);
    KXC_solid(dc, disabled ? dc->getgray() : dc->getblack());
    dc->drawlines(shape, 11, true);
    if (!disabled) {
        int d = dragging ? 1 : 0;
        KXC_maccolor(dc, 1);
        polyline(dc, {pt(x0 + 1, gy + 4), pt(x0 + 1, gy - 4), pt(x0 + 13, gy - 4)});
        KXC_maccolor(dc, 3);
        polyline(dc, {pt(x0 + 13, gy - 3), pt(x0 + 13, gy + 4), pt(x0 + 8, gy + 9)});
        // Three pairs of grip lines fill columns 4 to 9 of the pointer, the second line of each
        // pair set one pixel lower. Dragging shifts their shades, while the bevel above keeps its
        // own.
        for (int gxx : {4, 6, 8}) {
            KXC_maccolor(dc, 1 + d);
            line(dc, x0 + gxx, gy - 2, x0 + gxx, gy + 3);
            KXC_maccolor(dc, 4 + d);
            line(dc, x0 + gxx + 1, gy - 1, x0 + gxx + 1, gy + 4);
        }
    }
    if (getflag(F_SB_SHOW_VALUE))
        drawvalue(dc, thumb);
    else
        drawticks(dc, thumb);
}

void KXScrollbar::drawwinprogress(KXContext *dc, const KXRectangle &inner, int32_t fillend)
{
    uint16_t index;
    // Only the result of the lookup counts here, not the index. If it succeeds, the bar is filled
    // as one continuous area instead of blocks, so a pattern is not broken by gaps. The test on
    // fillend keeps a negative width from wrapping.
    if (getpindex(DI_HILITE, index)) {
        setforeground(dc, DI_HILITE, false, false);
        if (fillend > inner.x)
            dc->fillrect({inner.x, inner.y, uint16_t(fillend - inner.x), inner.height});
        return;
    }
    if (getcindex(DI_HILITE, index))
        setforeground(dc, DI_HILITE, false, false);
    else
        KXC_solid(dc, KXaccentcolor);
    // Blocks are two thirds as wide as the bar is high, with gaps of 2. A height of 12 gives
    // blocks of 8 starting every 10 pixels, so a fillend 25 pixels in shows three. Each block is
    // drawn whole, so the bar advances in steps.
    int32_t w = std::max<int32_t>(1, 2 * int32_t(inner.height) / 3);
    for (int32_t x = inner.x; x < fillend; x += w + 2)
        dc->fillrect({int16_t(x), inner.y, uint16_t(w), inner.height});
}

void KXScrollbar::drawmacprogress(KXContext *dc, const KXRectangle &inner, int32_t fillend)
{
    // The caller's rectangle was reduced by one pixel, and the filled part takes that pixel back
    // on the left, top and bottom. With inner.x 10 and fillend 30 it covers columns 9 .. 29, which
    // leaves column 30 for the closing line.
    KXRectangle filled = {int16_t(inner.x - 1), int16_t(inner.y - 1),
                          uint16_t(std::max(0, fillend - inner.x + 1)), uint16_t(inner.height + 2)};
    if (getflag(F_DISABLED)) {
        KXC_maccolor(dc, 2);
        dc->fillrect(filled);
        KXC_maccolor(dc, 0);
        line(dc, fillend, filled.y, fillend, filled.y + filled.height - 1);
        return;
    }
    int32_t right = inner.x + inner.width - 1;
    int32_t bottom = inner.y + inner.height - 1;
    // The part still empty gets a sunken edge, starting beyond the closing line. It is skipped
    // once the fill reaches the last column.
    if (fillend < right) {
        KXC_solid(dc, dc->getgray());
        polyline(dc, {pt(fillend + 1, bottom), pt(fillend + 1, inner.y), pt(right, inner.y)});
        setforeground(dc, DI_TOP, false, false);
        polyline(dc, {pt(fillend + 2, bottom), pt(right, bottom), pt(right, inner.y + 1)});
    }
    int32_t rings = filled.height / 2;
    for (int32_t i = 0; i < rings && filled.width > 2 * i; i++) {
        // Nested frames run from shade 5 at the rim to 1 in the middle, giving the fill a rounded
        // look. A filled height of 14 gives 5, 5, 4, 3, 2, 1, 1. Heights of 2 and 3 would make the
        // divisor 0, hence the minimum of 1.
        int32_t denominator = std::max(1, filled.height / 2 - 1);
        KXC_maccolor(dc, std::max<int32_t>(1, 5 - 5 * i / denominator));
        dc->drawrect({int16_t(filled.x + i), int16_t(filled.y + i), uint16_t(filled.width - 2 * i),
                      uint16_t(std::max<int32_t>(1, filled.height - 2 * i))});
    }
    int32_t stripes = std::min<int32_t>(filled.height / 8, filled.width);
    for (int32_t i = 0; i < stripes; i++) {
        KXC_maccolor(dc, i % 2 == 0 ? 3 : 2);
        line(dc, filled.x + i, filled.y + 1, filled.x + i, filled.y + filled.height - 2);
    }
    if (inner.width >= inner.height && filled.width > 0) {
        setforeground(dc, DI_TOP, false, false);
        int32_t mid = filled.y + filled.height / 2;
        line(dc, filled.x + 1, mid, filled.x + filled.width - 2, mid);
    }
    // The closing line is drawn after the frames so that it stays on top. The second line beside
    // it appears only when something is filled: at fillend equal to inner.x the width is 1 and the
    // black line stands alone.
    KXC_solid(dc, dc->getblack());
    line(dc, fillend, filled.y, fillend, filled.y + filled.height - 1);
    if (filled.width > 1) {
        KXC_maccolor(dc, 0);
        line(dc, fillend + 1, filled.y, fillend + 1, filled.y + filled.height - 1);
    }
}
