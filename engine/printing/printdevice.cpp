// The printer of this platform: cards are recorded as marks and replayed with cairo onto PDF or
// PostScript pages; a file output writes that document, and the system's printers (CUPS, when
// the engine was built with it and a server answers) get the PDF as a print job. A machine
// without a print server lists no printers and still prints to files.

#include "printdevice.h"

#include "dictionary.h"
#include "files.h"
#include "fontlist.h"
#include "offscreen.h"
#include "osservices.h"
#include "pixmap.h"
#include "raster.h"
#include "region.h"
#include "scalewrapper.h"
#include "sharedlibs.h"
#include "startup.h"
#include "textencoding.h"
#include "uidc.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#ifdef KX_HAVE_CUPS
#include <cups/cups.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The cairo functions the print devices call (with the fontconfig ones that make their font
// patterns), bound when the first job begins, and the CUPS functions, bound when the system's
// printers are first asked for.
#define KX_CAIRO_CALLS(X)                                                                                    \
    X(cairo_arc)                                                                                             \
    X(cairo_arc_negative)                                                                                    \
    X(cairo_clip)                                                                                            \
    X(cairo_close_path)                                                                                      \
    X(cairo_create)                                                                                          \
    X(cairo_curve_to)                                                                                        \
    X(cairo_destroy)                                                                                         \
    X(cairo_fill)                                                                                            \
    X(cairo_font_face_destroy)                                                                               \
    X(cairo_ft_font_face_create_for_pattern)                                                                 \
    X(cairo_image_surface_create)                                                                            \
    X(cairo_image_surface_get_data)                                                                          \
    X(cairo_image_surface_get_stride)                                                                        \
    X(cairo_line_to)                                                                                         \
    X(cairo_matrix_init_translate)                                                                           \
    X(cairo_move_to)                                                                                         \
    X(cairo_new_sub_path)                                                                                    \
    X(cairo_paint)                                                                                           \
    X(cairo_pattern_create_for_surface)                                                                      \
    X(cairo_pattern_destroy)                                                                                 \
    X(cairo_pattern_set_extend)                                                                              \
    X(cairo_pattern_set_matrix)                                                                              \
    X(cairo_pdf_surface_create_for_stream)                                                                   \
    X(cairo_ps_surface_create_for_stream)                                                                    \
    X(cairo_rectangle)                                                                                       \
    X(cairo_restore)                                                                                         \
    X(cairo_save)                                                                                            \
    X(cairo_scale)                                                                                           \
    X(cairo_set_dash)                                                                                        \
    X(cairo_set_fill_rule)                                                                                   \
    X(cairo_set_font_face)                                                                                   \
    X(cairo_set_font_size)                                                                                   \
    X(cairo_set_line_cap)                                                                                    \
    X(cairo_set_line_join)                                                                                   \
    X(cairo_set_line_width)                                                                                  \
    X(cairo_set_source)                                                                                      \
    X(cairo_set_source_rgb)                                                                                  \
    X(cairo_set_source_surface)                                                                              \
    X(cairo_show_page)                                                                                       \
    X(cairo_show_text)                                                                                       \
    X(cairo_status)                                                                                          \
    X(cairo_stroke)                                                                                          \
    X(cairo_surface_destroy)                                                                                 \
    X(cairo_surface_finish)                                                                                  \
    X(cairo_surface_flush)                                                                                   \
    X(cairo_surface_mark_dirty)                                                                              \
    X(cairo_surface_status)                                                                                  \
    X(cairo_toy_font_face_create)                                                                            \
    X(cairo_translate)                                                                                       \
    X(FcPatternAddInteger)                                                                                   \
    X(FcPatternAddString)                                                                                    \
    X(FcPatternCreate)                                                                                       \
    X(FcPatternDestroy)

// The functions of the libraries, bound on first use; cairobound() is true once they all are.
KX_LAZY_TABLE(CairoCalls, api, KX_CAIRO_CALLS, KX_LIBS_CAIRO, cairobound)

#ifdef KX_HAVE_CUPS
#define KX_CUPS_CALLS(X)                                                                                     \
    X(cupsAddOption)                                                                                         \
    X(cupsFreeDests)                                                                                         \
    X(cupsFreeOptions)                                                                                       \
    X(cupsGetDests2)                                                                                         \
    X(cupsPrintFile2)

// The functions of the libraries, bound on first use; cupsbound() is true once they all are.
KX_LAZY_TABLE(CupsCalls, cups, KX_CUPS_CALLS, KX_LIBS_CUPS, cupsbound)
#endif

} // namespace

namespace
{

// Colour components as cairo takes them; without colour, the gray level of the colour.
void setcolour(cairo_t *cr, const KXColor &c, bool colour)
{
    double r = c.red / 65535.0, g = c.green / 65535.0, b = c.blue / 65535.0;
    if (!colour) {
        // The weights add up to 1, so white stays white and black stays black; pure red becomes a
        // gray of 0.3.
        double gray = 0.3 * r + 0.59 * g + 0.11 * b;
        api.cairo_set_source_rgb(cr, gray, gray, gray);
    } else {
        api.cairo_set_source_rgb(cr, r, g, b);
    }
}

// A cairo image of a 32-bit surface (its own copy), turned to gray when printing without colour.
cairo_surface_t *imageof(const KXSurface *s, bool alpha, bool colour)
{
    // Null tells the caller that there is no usable picture: setfill then falls back to the plain
    // colour, and an image mark draws nothing. 32767 is also the largest side of a cairo image.
    if (s == nullptr || s->depth != 32 || s->width == 0 || s->height == 0 || s->width > 32767 ||
        s->height > 32767)
        return nullptr;
    cairo_surface_t *image = api.cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                            int(s->width), int(s->height));
    // cairo reports a failed creation through an error surface, not through null, so the status
    // has to be asked before the pixels are touched.
    if (api.cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        api.cairo_surface_destroy(image);
        return nullptr;
    }
    // cairo wants a flush before its pixels are accessed directly and a mark_dirty afterwards;
    // without the latter it may go on using what it knew of the old contents.
    api.cairo_surface_flush(image);
    uint8_t *data = api.cairo_image_surface_get_data(image);
    int stride = api.cairo_image_surface_get_stride(image);
    for (uint32_t y = 0; y < s->height; y++) {
        const uint32_t *from = s->row(y);
        uint32_t *to = reinterpret_cast<uint32_t *>(data + size_t(stride) * y);
        for (uint32_t x = 0; x < s->width; x++) {
            uint32_t p = from[x];
            if (!colour) {
                uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // The fraction is dropped: pure red 0xFF0000 gives 0.3 * 255 = 76.5, stored as 76
                // in all three components. The top byte is carried over unchanged.
                uint32_t gray = std::min<uint32_t>(255, uint32_t(0.3 * r + 0.59 * g + 0.11 * b));
                p = (p & 0xFF000000u) | (gray << 16) | (gray << 8) | gray;
                if (alpha) {
                    // Keep it premultiplied: gray can't exceed the alpha.
                    uint32_t a = p >> 24;
                    gray = std::min(gray, a);
                    p = (a << 24) | (gray << 16) | (gray << 8) | gray;
                }
            }
            // Without alpha the top byte of the source carries no meaning here, so each pixel is
            // made opaque.
            to[x] = alpha ? p : (p | 0xFF000000u);
        }
    }
    api.cairo_surface_mark_dirty(image);
    return image;
}

// UTF-16 units (host order) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16toutf8(const uint16_t *u, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) {
        uint32_t c = u[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            // Each half of the pair gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra step of i keeps the low half from being read again as an
            // unpaired one.
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        KXS_pututf8(out, c);
    }
    return out;
}

// The cairo face of a loaded font: the same font file, opened by cairo itself.
cairo_font_face_t *fontface(KXFontStruct *font)
{
    const char *path = nullptr;
    int index = 0;
    // A font without a known file still prints, in a stock face. Either way the caller gets a face
    // of its own and must destroy it, as drawtextmark does.
    if (font == nullptr || !KXF_fontfile(font, path, index) || path == nullptr)
        return api.cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                              CAIRO_FONT_WEIGHT_NORMAL);
    FcPattern *pattern = api.FcPatternCreate();
    api.FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8 *>(path));
    // One font file may hold several faces, so the path alone does not identify the font; the
    // index picks the face within it.
    api.FcPatternAddInteger(pattern, FC_INDEX, index);
    cairo_font_face_t *face = api.cairo_ft_font_face_create_for_pattern(pattern);
    api.FcPatternDestroy(pattern);
    return face;
}

} // namespace

// ---- the replay of a card's marks ----

KXCairoMetaContext::KXCairoMetaContext(const KXRectangle &clip, cairo_t *page, bool colour_,
                                       double pagescale_)
    : KXMetaContext(clip), cr(page), colour(colour_), pagescale(pagescale_)
{
}

void KXCairoMetaContext::render(const KXPrinterRectangle &source, const KXPrinterRectangle &destination)
{
    if (cr == nullptr)
        return;
    double sw = source.right - source.left, sh = source.bottom - source.top;
    // Both sides are divisors below. Written as a negated comparison, the test also turns away a
    // NaN.
    if (!(sw > 0.0) || !(sh > 0.0))
        return;
    api.cairo_save(cr);
    if (pagescale > 0.0)
        api.cairo_scale(cr, pagescale, pagescale);
    // cairo applies the last transformation first: a point loses the source origin, is scaled to
    // the destination's size, is moved to the destination and is finally multiplied by the page
    // scale. With a source 0 to 400 wide and a destination from 50 to 250, x = 100 lands on 50 +
    // 100 * 0.5 = 100, or on 200 at a page scale of 2.
    api.cairo_translate(cr, destination.left, destination.top);
    api.cairo_scale(cr, (destination.right - destination.left) / sw,
                    (destination.bottom - destination.top) / sh);
    api.cairo_translate(cr, -source.left, -source.top);
    // The marks are replayed inside this save, since domark draws in the card's own coordinates
    // and relies on the matrix just built.
    execute();
    api.cairo_restore(cr);
}

void KXCairoMetaContext::setfill(KXMarkFill *fill, bool)
{
    if (fill == nullptr)
        return;
    // Only style 2 with a pattern is tiled. When no image can be made of the pattern, control
    // drops through to the solid colour at the end, so the mark still has a source of its own.
    if (fill->style == 2 && fill->pattern != nullptr) {
        cairo_surface_t *image = imageof(KXG_pixmap_surface(fill->pattern), false, colour);
        if (image != nullptr) {
            cairo_pattern_t *p = api.cairo_pattern_create_for_surface(image);
            api.cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_matrix_t m;
            // A pattern matrix leads from the drawing to the pattern, the reverse of the usual
            // direction, hence the minus signs: with an origin of 10, x = 10 on the card reads
            // column 0 of the tile.
            api.cairo_matrix_init_translate(&m, -fill->origin_x, -fill->origin_y);
            api.cairo_pattern_set_matrix(p, &m);
            api.cairo_set_source(cr, p);
            // The context holds its own reference to the pattern, and the pattern one to the
            // image, so both can be released here while still in use as the source.
            api.cairo_pattern_destroy(p);
            api.cairo_surface_destroy(image);
            return;
        }
    }
    setcolour(cr, fill->colour, colour);
}

void KXCairoMetaContext::setstroke(KXMarkStroke *stroke)
{
    if (stroke == nullptr) {
        // Marks without a stroke come through here too; they get a plain width, while cap, join
        // and dashes stay as the context has them.
        api.cairo_set_line_width(cr, 1.0);
        return;
    }
    // A width of 0 stands for the thinnest line and is drawn one unit wide; cairo would draw
    // nothing at width 0.
    api.cairo_set_line_width(cr, stroke->width == 0 ? 1.0 : double(stroke->width));
    api.cairo_set_line_cap(cr, stroke->cap == 0   ? CAIRO_LINE_CAP_BUTT
                               : stroke->cap == 1 ? CAIRO_LINE_CAP_ROUND
                                                  : CAIRO_LINE_CAP_SQUARE);
    // The numbers do not run parallel to those of the caps: here 0 is round and 1 is miter, while
    // for caps 0 is butt and 1 is round. Other values fall to bevel here and to square there.
    api.cairo_set_line_join(cr, stroke->join == 1   ? CAIRO_LINE_JOIN_MITER
                                : stroke->join == 0 ? CAIRO_LINE_JOIN_ROUND
                                                    : CAIRO_LINE_JOIN_BEVEL);
    if (stroke->dash_count > 1 && stroke->dashes != nullptr) {
        std::vector<double> dashes(stroke->dashes, stroke->dashes + stroke->dash_count);
        bool any = false;
        for (double d : dashes)
            any = any || d > 0.0;
        // cairo treats a dash list of nothing but zeros as an error, and an error stays in the
        // context and would fail the whole job, so such a list leaves the line solid. No dash is
        // cleared here either: domark's restore ends the dash with the mark.
        if (any)
            api.cairo_set_dash(cr, dashes.data(), int(dashes.size()), stroke->dash_offset);
    }
}

// An arc of the ellipse in the rectangle, angles in degrees counter-clockwise from 3 o'clock
// with y downwards.
static void ellipsearc(cairo_t *cr, double x, double y, double w, double h, double start, double angle,
                       bool pie)
{
    // An empty side would make the scale below singular and put the context into a lasting error.
    // No path is added, so the caller's fill or stroke has nothing to draw.
    if (!(w > 0.0) || !(h > 0.0))
        return;
    double cx = x + w / 2.0, cy = y + h / 2.0;
    // The arc is built on a unit circle stretched to the rectangle. The path outlives the restore
    // but the scale does not, so the caller's stroke keeps an even pen width all round the
    // ellipse.
    api.cairo_save(cr);
    api.cairo_translate(cr, cx, cy);
    api.cairo_scale(cr, w / 2.0, h / 2.0);
    // cairo's angles grow clockwise when y points down, so both are negated and the arc runs in
    // the negative direction. A start of 0 and an angle of 90 go from 0 to -pi/2, from 3 o'clock
    // up to 12.
    double a0 = -start * M_PI / 180.0;
    double a1 = -(start + angle) * M_PI / 180.0;
    api.cairo_new_sub_path(cr);
    // Starting at the centre makes cairo join it to the start of the arc with a line; closing the
    // path then draws the second radius.
    if (pie)
        api.cairo_move_to(cr, 0.0, 0.0);
    // For a full turn the start angle makes no difference, so the plain circle is drawn.
    if (angle >= 360.0)
        api.cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
    else
        api.cairo_arc_negative(cr, 0.0, 0.0, 1.0, a0, a1);
    if (pie)
        api.cairo_close_path(cr);
    api.cairo_restore(cr);
}

static void roundedrect(cairo_t *cr, double x, double y, double w, double h, double radius)
{
    // The radius argument is really the diameter of the corner, and each half is held to half the
    // side: 20 on a rectangle of 100 by 12 gives rx = 10 and ry = 6, an elliptical corner.
    double rx = std::min(radius / 2.0, w / 2.0), ry = std::min(radius / 2.0, h / 2.0);
    // A corner of zero or less means square corners. A stroked mark with radius 0 arrives here as
    // -1 and takes this way.
    if (!(rx > 0.0) || !(ry > 0.0)) {
        api.cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // About 0.5523, the handle length with which one Bezier curve closely follows a quarter of a
    // circle of radius 1.
    const double k = 36195.0 / 65536.0;
    api.cairo_new_sub_path(cr);
    // The outline runs clockwise from the end of the top left corner, one line and one curve for
    // each side, and ends where it began.
    api.cairo_move_to(cr, x + rx, y);
    api.cairo_line_to(cr, x + w - rx, y);
    api.cairo_curve_to(cr, x + w - rx + k * rx, y, x + w, y + ry - k * ry, x + w, y + ry);
    api.cairo_line_to(cr, x + w, y + h - ry);
    api.cairo_curve_to(cr, x + w, y + h - ry + k * ry, x + w - rx + k * rx, y + h, x + w - rx, y + h);
    api.cairo_line_to(cr, x + rx, y + h);
    api.cairo_curve_to(cr, x + rx - k * rx, y + h, x, y + h - ry + k * ry, x, y + h - ry);
    api.cairo_line_to(cr, x, y + ry);
    api.cairo_curve_to(cr, x, y + ry - k * ry, x + rx - k * rx, y, x + rx, y);
    api.cairo_close_path(cr);
}

void KXCairoMetaContext::drawtextmark(KXMark *mark)
{
    KXFontStruct *font = mark->text.font;
    const char *data = mark->text.data;
    uint16_t length = mark->text.length;
    if (data == nullptr || length == 0)
        return;
    // Either the mark or its font may say that the bytes are UTF-16 units; length counts bytes in
    // both cases.
    bool unicode = mark->text.unicode != 0 || (font != nullptr && font->unicode != 0);
    // The background needs the font for its measurements, so without one it is left out. The
    // mark's y is the baseline: the box starts the ascent above it and ends the descent below.
    if (mark->text.background != nullptr && font != nullptr) {
        int32_t w = KXF_textwidth(font, data, length, false);
        setcolour(cr, mark->text.background->colour, colour);
        api.cairo_rectangle(cr, mark->text.x, mark->text.y - font->ascent, w, font->ascent + font->descent);
        api.cairo_fill(cr);
    }
    // The text colour is set only now because filling the background replaced the context's
    // source; domark leaves setfill to this method for the same reason.
    setfill(mark->fill, false);
    cairo_font_face_t *face = fontface(font);
    api.cairo_set_font_face(cr, face);
    api.cairo_set_font_size(cr, font != nullptr && font->size != 0 ? font->size : 12);
    if (unicode) {
        // The bytes are copied because a char pointer need not be aligned for 16-bit reads. An odd
        // last byte is dropped: 7 bytes give 3 units.
        std::vector<uint16_t> units(length / 2);
        std::memcpy(units.data(), data, units.size() * 2);
        std::string utf8 = utf16toutf8(units.data(), units.size());
        api.cairo_move_to(cr, mark->text.x, mark->text.y);
        api.cairo_show_text(cr, utf8.c_str());
    } else {
        // One character at a time, each where the screen layout put it.
        double x = mark->text.x;
        for (uint16_t i = 0; i < length; i++) {
            char utf8[8];
            // The room given is one byte less than the buffer, so that the terminating zero fits
            // behind whatever length comes back in n.
            uint32_t n = sizeof(utf8) - 1;
            KXS_nativetoutf8(data + i, 1, utf8, n);
            utf8[n] = '\0';
            // Spaces and control characters draw nothing but still move x on by their width. The
            // widths are the font's exact ones, or 7 for each character when there is no font.
            if (uint8_t(data[i]) > 0x20) {
                api.cairo_move_to(cr, x, mark->text.y);
                api.cairo_show_text(cr, utf8);
            }
            x += font != nullptr ? font->exactwidths[uint8_t(data[i])] : 7;
        }
    }
    api.cairo_font_face_destroy(face);
}

void KXCairoMetaContext::domark(KXMark *mark)
{
    // The marks from line to image in the enumeration are drawn and others are ignored. After a
    // failed job cr is null and nothing is drawn at all.
    if (cr == nullptr || mark == nullptr || mark->type < MARK_TYPE_LINE || mark->type > MARK_TYPE_IMAGE)
        return;
    // Each mark is drawn between a save and the restore at the end. cairo_clip can only shrink the
    // clip, so without the restore the clip of one mark would also cut the next ones; matrix, dash
    // and source changes end there too.
    api.cairo_save(cr);
    api.cairo_rectangle(cr, mark->clip.x, mark->clip.y, mark->clip.width, mark->clip.height);
    api.cairo_clip(cr);
    // The presence of a stroke decides between outline and fill for the polygon, rectangle, round
    // rectangle and arc marks below.
    bool stroked = mark->stroke != nullptr;
    setstroke(mark->stroke);
    if (mark->type != MARK_TYPE_TEXT)
        setfill(mark->fill, stroked);
    switch (mark->type) {
    case MARK_TYPE_LINE:
        // Half a unit moves the path to the middle of the unit squares, so a line one unit wide at
        // y = 10 covers 10 to 11 instead of 9.5 to 10.5.
        api.cairo_move_to(cr, mark->line.x1 + 0.5, mark->line.y1 + 0.5);
        api.cairo_line_to(cr, mark->line.x2 + 0.5, mark->line.y2 + 0.5);
        api.cairo_stroke(cr);
        break;
    case MARK_TYPE_POLYGON:
        if (mark->polygon.count > 0 && mark->polygon.points != nullptr) {
            const double off = stroked ? 0.5 : 0.0;
            bool pen = false;
            for (uint16_t i = 0; i < mark->polygon.count; i++) {
                const KXPoint &p = mark->polygon.points[i];
                // An x of -32768 is no point but a break: the next real point starts a new
                // sub-path. This lets one mark hold several separate figures, which are painted
                // together by the single fill or stroke below.
                if (p.x == -32768) {
                    pen = false;
                    continue;
                }
                if (!pen)
                    api.cairo_move_to(cr, p.x + off, p.y + off);
                else
                    api.cairo_line_to(cr, p.x + off, p.y + off);
                pen = true;
            }
            if (stroked) {
                api.cairo_stroke(cr);
            } else {
                // Only the filled form is closed here; a stroked list of points stays an open line
                // unless its last point returns to the first.
                api.cairo_close_path(cr);
                api.cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                api.cairo_fill(cr);
            }
        }
        break;
    case MARK_TYPE_RECTANGLE: {
        const KXRectangle &r = mark->rectangle.bounds;
        if (stroked) {
            // The pen straddles the path, so the outline is drawn half a unit inside: with x = 0
            // and a width of 10 it runs from 0.5 to 9.5, and a pen one unit wide covers exactly 0
            // to 10.
            api.cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0);
            api.cairo_stroke(cr);
        } else {
            api.cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            api.cairo_fill(cr);
        }
        break;
    }
    case MARK_TYPE_ROUND_RECTANGLE: {
        const KXRectangle &r = mark->round_rectangle.bounds;
        if (stroked) {
            // The path lies half a unit inside the bounds on each side, so the corner's diameter
            // shrinks by 1 along with the width and height.
            roundedrect(cr, r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0,
                        mark->round_rectangle.radius - 1.0);
            api.cairo_stroke(cr);
        } else {
            roundedrect(cr, r.x, r.y, r.width, r.height, mark->round_rectangle.radius);
            api.cairo_fill(cr);
        }
        break;
    }
    case MARK_TYPE_ARC: {
        const KXRectangle &r = mark->arc.bounds;
        // More than a full turn counts as one. A filled arc of less than that is a slice that
        // reaches the centre; an outlined one gets its two radii only when the mark is complete.
        double angle = std::min<double>(mark->arc.angle, 360.0);
        double start = mark->arc.start % 360;
        if (!stroked) {
            ellipsearc(cr, r.x, r.y, r.width, r.height, start, angle, angle < 360.0);
            api.cairo_fill(cr);
        } else {
            ellipsearc(cr, r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0, start, angle,
                       mark->arc.complete != 0 && angle < 360.0);
            api.cairo_stroke(cr);
        }
        break;
    }
    case MARK_TYPE_TEXT:
        drawtextmark(mark);
        break;
    case MARK_TYPE_IMAGE: {
        const KXRectangle &src = mark->image.source;
        const KXRectangle &dst = mark->image.destination;
        KXSurface *pixels = KXG_pixmap_surface(mark->image.pixels);
        // The source's sides are divisors below and an empty destination shows nothing. These
        // breaks leave only the switch, so the restore at the end still runs.
        if (pixels == nullptr || src.width == 0 || src.height == 0 || dst.width == 0 || dst.height == 0)
            break;
        // A mask or alpha with the mark makes the top byte of the pixels count; without either the
        // image is painted as fully opaque.
        cairo_surface_t *image =
            imageof(pixels, mark->image.mask != nullptr || mark->image.alpha != nullptr, colour);
        if (image == nullptr)
            break;
        double sx = double(dst.width) / src.width, sy = double(dst.height) / src.height;
        // The whole image is placed so that its source part falls on the destination, and this
        // clip hides the rest of it.
        api.cairo_rectangle(cr, dst.x, dst.y, dst.width, dst.height);
        api.cairo_clip(cr);
        // With a source from x = 10, 20 wide, and a destination from x = 100, 40 wide, sx is 2 and
        // the shift is 100 - 20 = 80, so source column 10 lands on 80 + 10 * 2 = 100.
        api.cairo_translate(cr, dst.x - src.x * sx, dst.y - src.y * sy);
        api.cairo_scale(cr, sx, sy);
        api.cairo_set_source_surface(cr, image, 0.0, 0.0);
        api.cairo_paint(cr);
        api.cairo_surface_destroy(image);
        break;
    }
    default:
        break;
    }
    api.cairo_restore(cr);
}

KXContext *KXCairoMetaContext::begincomposite(const KXRectangle &area)
{
    if (area.width == 0 || area.height == 0)
        return nullptr;
    // The group is drawn into pixels at four times the card's scale, so an area of 100 by 50 gets
    // 400 by 200 pixels. The cap keeps each side within the 16 bits of the parameter.
    KXContext *offscreen = KXscreen->creatememorycontext(
        uint16_t(std::min(4 * area.width, 65535)), uint16_t(std::min(4 * area.height, 65535)), true, true);
    if (offscreen == nullptr)
        return nullptr;
    if (KXQuickDrawContext *q = dynamic_cast<KXQuickDrawContext *>(offscreen))
        q->setprinting();
    // The wrapper is what the caller draws on and hands back, but the pixels belong to the context
    // beneath it, so that one is kept here for endcomposite. There is one such slot, so a
    // composite has to be ended before the next begins.
    composite = offscreen;
    compositearea = area;
    KXContextScaleWrapper *wrapper = new KXContextScaleWrapper(offscreen, 4);
    // With the origin set, the caller goes on using card coordinates while the pixels of the
    // memory context start at the area's corner.
    wrapper->setorigin(area.x, area.y);
    return wrapper;
}

void KXCairoMetaContext::endcomposite(KXContext *context, void *region)
{
    // The group's pixels, four to a point, carry their own coverage in their alpha: painting them
    // limits the group to what it drew.
    if (composite != nullptr && cr != nullptr) {
        KXBitmap *bits = composite->lock();
        if (bits != nullptr) {
            // The view only points into the locked bits. imageof copies them, so they can be
            // unlocked before anything is painted.
            KXSurface view;
            view.pixels = reinterpret_cast<uint32_t *>(bits->data);
            view.width = bits->width;
            view.height = bits->height;
            view.stride = bits->bytes_per_line;
            cairo_surface_t *image = imageof(&view, true, colour);
            composite->unlock(bits);
            if (image != nullptr) {
                api.cairo_save(cr);
                api.cairo_rectangle(cr, compositearea.x, compositearea.y, compositearea.width,
                                    compositearea.height);
                api.cairo_clip(cr);
                api.cairo_translate(cr, compositearea.x, compositearea.y);
                // Undoes the factor of 4 from begincomposite; the image goes back to the size and
                // place of the saved area.
                api.cairo_scale(cr, 0.25, 0.25);
                api.cairo_set_source_surface(cr, image, 0.0, 0.0);
                api.cairo_paint(cr);
                api.cairo_restore(cr);
                api.cairo_surface_destroy(image);
            }
        }
    }
    // The region and the wrapper are handed over by the caller and are released here even when
    // nothing was painted. The wrapper goes before the context it was built on.
    KXG_region_destroy(static_cast<KXRegionRects *>(region));
    delete context;
    if (composite != nullptr)
        KXscreen->freecontext(composite);
    composite = nullptr;
}

// ---- the device of one job ----

KXCairoPrintDevice::~KXCairoPrintDevice()
{
    // Cleans up after a job that did not run to its end. Destroying the surface can still send
    // bytes through writeout, so the descriptor is closed after it. Finish clears temppath once
    // the document has its final name, so a completed file is not removed here.
    if (cr != nullptr)
        api.cairo_destroy(cr);
    if (surface != nullptr)
        api.cairo_surface_destroy(surface);
    if (fd >= 0)
        close(fd);
    if (!temppath.empty())
        unlink(temppath.c_str());
    if (!jobfile.empty())
        unlink(jobfile.c_str());
}

namespace
{

// cairo's way back into the device: closure is the device that begin passed along. A refusal
// becomes a write error that stays in the surface, where Finish finds it.
cairo_status_t writeout(void *closure, const unsigned char *data, unsigned int length)
{
    return static_cast<KXCairoPrintDevice *>(closure)->writebytes(data, length) ? CAIRO_STATUS_SUCCESS
                                                                                : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool KXCairoPrintDevice::writebytes(const unsigned char *data, unsigned int length)
{
    if (writefailed)
        return false;
    pending.insert(pending.end(), data, data + length);
    // Bytes are gathered until there are 65536 or more and then written in one go. A smaller rest
    // waits for closefile, so a result of true does not yet mean that the bytes reached the file.
    return pending.size() < 65536 || flush();
}

// Opens the output in one of three ways: a new temporary file for a print job, the target itself
// when it cannot be replaced, or a temporary file beside the target. Then begin sets up cairo on
// the open descriptor. On any failure Fail undoes what was made so far and leaves the message for
// Error.
KXPrinterResult KXCairoPrintDevice::Start(const std::string &path, bool tojob, bool postscript, double width,
                                          double height, bool colour_, double pagescale_)
{
    colour = colour_;
    pagescale = pagescale_;
    // The sizes are in points, 72 to the inch, so the upper limit is 200 inches. The negated
    // comparisons also refuse a NaN.
    if (!(width >= 1.0) || !(height >= 1.0) || width > 14400.0 || height > 14400.0)
        return Fail("unable to begin document");
    // Without the cairo library no document can be made.
    if (!cairobound())
        return Fail("unable to begin document");
    if (tojob) {
        // A new file that nobody can name in advance, made by this job alone (a name already
        // there, a link included, is never opened).
        std::string name = path + "/kinetrix-print-XXXXXX.pdf";
        // The 4 is the length of ".pdf", which follows the six characters that mkostemps replaces
        // in name itself. The path is recorded in jobfile only once the file exists, so Fail does
        // not remove a file that this job did not make.
        fd = mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd < 0)
            return Fail("unable to begin document");
        jobfile = name;
        return begin(postscript, width, height);
    }
    finalpath = path;
    // A link is written through: the document replaces the file it names, not the link.
    struct stat st;
    bool direct = false;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char *real = realpath(path.c_str(), nullptr);
        if (real != nullptr) {
            // realpath allocates its answer with malloc, so it is copied and then freed.
            finalpath = real;
            free(real);
        } else {
            direct = true; // a dangling link: opening it makes the file it names
        }
    }
    // Something other than a regular file (a device, a pipe) is written in place, and its
    // refusals fail the job: renaming a document over it would replace the device itself.
    if (!direct && stat(finalpath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        direct = true;
    // Otherwise written beside the final file and renamed when complete, so that a failed or
    // cancelled job leaves no partial document and an older file of that name intact. The
    // temporary file is made new and exclusively: a link planted in the folder is never
    // followed.
    if (direct) {
        // Opened without waiting: a named pipe that nobody reads fails the job at once instead
        // of holding the engine for ever. The writes then wait as for any file.
        fd = open(finalpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
        int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
        if (fd >= 0 && (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1))
            return Fail("unable to begin document");
    } else {
        // The temporary file has to be in the same folder because rename does not work across file
        // systems. "/home/out.pdf" gives "/home/.kxprint-XXXXXX", and a name without a slash gives
        // a file in the current folder.
        size_t slash = finalpath.rfind('/');
        std::string name =
            (slash == std::string::npos ? std::string() : finalpath.substr(0, slash + 1)) + ".kxprint-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            // Recorded before the permissions are set, so that a failure there removes the file
            // again.
            temppath = name;
            // The document gets the permissions of a file the engine makes.
            if (fchmod(fd, mode_t(0666 & ~KXS_getumask())) != 0)
                return Fail("unable to begin document");
        }
    }
    if (fd < 0)
        return Fail("unable to begin document");
    return begin(postscript, width, height);
}

// Both constructors receive this device as the closure, so it must stay where it is for as long as
// the surface lives. Creation errors show up only in the status of the surface and of the context.
KXPrinterResult KXCairoPrintDevice::begin(bool postscript, double width, double height)
{
    // The document goes through the device's own writes, so that every refusal of the file (a
    // full disk, a device that takes nothing) is seen and fails the job.
    surface = postscript ? api.cairo_ps_surface_create_for_stream(writeout, this, width, height)
                         : api.cairo_pdf_surface_create_for_stream(writeout, this, width, height);
    if (api.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return Fail("unable to begin document");
    cr = api.cairo_create(surface);
    if (api.cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return Fail("unable to begin document");
    return PRINTER_RESULT_SUCCESS;
}

bool KXCairoPrintDevice::flush()
{
    size_t done = 0;
    while (!writefailed && done < pending.size()) {
        // write may take only part of the data, so the loop goes on from what is done. An
        // interrupted call is repeated; any other error, and a write of 0 bytes, counts as
        // failure, so the loop cannot run on without progress.
        ssize_t n = write(fd, pending.data() + done, pending.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            writefailed = true;
    }
    // The bytes are dropped even after a failure; writefailed stays set and makes every later
    // writebytes and flush fail.
    pending.clear();
    return !writefailed;
}

bool KXCairoPrintDevice::closefile()
{
    if (fd < 0)
        return false;
    bool ok = flush();
    // Some file systems report a failed write only at close, so its result counts as well. The
    // descriptor is forgotten in either case and is not closed twice.
    if (close(fd) != 0)
        ok = false;
    fd = -1;
    return ok;
}

// Tears the job down and returns failure, so that callers can return its result directly. A null
// message keeps the earlier text. Since cr is null afterwards, later calls to Show, Begin, End,
// Finish and Cancel find no job and report success; the failure itself is reported once.
KXPrinterResult KXCairoPrintDevice::Fail(const char *message)
{
    if (message != nullptr)
        error = message;
    if (cr != nullptr)
        api.cairo_destroy(cr);
    cr = nullptr;
    if (surface != nullptr) {
        // Finishing makes cairo write the end of the document through writeout, so it comes before
        // the descriptor is closed. The temporary file or job file that received it is removed
        // just below; a target written in place stays.
        api.cairo_surface_finish(surface);
        api.cairo_surface_destroy(surface);
    }
    surface = nullptr;
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (!temppath.empty())
        unlink(temppath.c_str());
    temppath.clear();
    if (!jobfile.empty())
        unlink(jobfile.c_str());
    jobfile.clear();
    return PRINTER_RESULT_FAILURE;
}

const char *KXCairoPrintDevice::Error() const
{
    return error.empty() ? nullptr : error.c_str();
}

KXPrinterResult KXCairoPrintDevice::Cancel()
{
    // A job that has already failed or finished has nothing left to cancel.
    if (cr == nullptr)
        return PRINTER_RESULT_SUCCESS;
    // Used only for the tearing down: the null message sets no error text, and its failure result
    // gives way to the cancel result.
    Fail(nullptr);
    return PRINTER_RESULT_CANCEL;
}

KXPrinterResult KXCairoPrintDevice::Show()
{
    if (cr == nullptr)
        return PRINTER_RESULT_SUCCESS;
    // Sends the page out and starts an empty one. Clearing pageopen tells Finish that no drawing
    // waits to be shown, so it adds no blank page.
    api.cairo_show_page(cr);
    pageopen = false;
    pages++;
    if (api.cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return Fail("unable to end page");
    return PRINTER_RESULT_SUCCESS;
}

KXPrinterResult KXCairoPrintDevice::Begin(const KXPrinterRectangle &source,
                                          const KXPrinterRectangle &destination, KXContext *&context)
{
    context = nullptr;
    if (cr == nullptr)
        return PRINTER_RESULT_SUCCESS;
    pageopen = true;
    // The clip is widened to whole units so that no edge is lost: a source from 10.2 to 20.5 gives
    // left = 10 and a width of 21 - 10 = 11.
    double left = std::floor(source.left), top = std::floor(source.top);
    double w = std::ceil(source.right) - left, h = std::ceil(source.bottom) - top;
    // Converting a double that does not fit a 16-bit integer is undefined, so the values are held
    // to the range first.
    auto fit = [](double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; };
    KXRectangle clip = {int16_t(fit(left, -32768, 32767)), int16_t(fit(top, -32768, 32767)),
                        uint16_t(fit(w, 0, 65535)), uint16_t(fit(h, 0, 65535))};
    context = new KXCairoMetaContext(clip, cr, colour, pagescale);
    // The exact rectangles are kept for End, which maps the card by them and not by the rounded
    // clip. Each Begin overwrites them, so it needs its End before the next Begin.
    from = source;
    to = destination;
    return PRINTER_RESULT_SUCCESS;
}

KXPrinterResult KXCairoPrintDevice::End(KXContext *context)
{
    KXCairoMetaContext *meta = static_cast<KXCairoMetaContext *>(context);
    // Until now the card's marks were only recorded; this is where they are drawn on the page. The
    // context is deleted even when the job is over.
    if (cr != nullptr && meta != nullptr)
        meta->render(from, to);
    delete meta;
    // cairo keeps the first error in the context and ignores further drawing, so one check after
    // the replay covers every mark in it.
    if (cr != nullptr && api.cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return Fail("unable to render card");
    return PRINTER_RESULT_SUCCESS;
}

KXPrinterResult KXCairoPrintDevice::Finish()
{
    if (cr == nullptr)
        return PRINTER_RESULT_SUCCESS;
    // Shows a page that was begun but not shown, and gives a job without pages one blank page, so
    // that the document has at least one.
    if (pageopen || pages == 0) {
        api.cairo_show_page(cr);
        pages++;
    }
    api.cairo_destroy(cr);
    cr = nullptr;
    // Finishing writes the rest of the document, so the status is read after it and before the
    // surface is destroyed.
    api.cairo_surface_finish(surface);
    cairo_status_t st = api.cairo_surface_status(surface);
    api.cairo_surface_destroy(surface);
    surface = nullptr;
    // closefile stands first so that the remaining bytes are written and the file is closed
    // whatever cairo's status is.
    if (!closefile() || st != CAIRO_STATUS_SUCCESS)
        return Fail("unable to end document");
    // The target gets its new contents in one step. If that fails, temppath is still set and Fail
    // removes the temporary file; once it succeeds the path is cleared so that the destructor
    // leaves the document alone. A job file has no temppath and stays for DoEndPrint.
    if (!temppath.empty() && rename(temppath.c_str(), finalpath.c_str()) != 0)
        return Fail("unable to end document");
    temppath.clear();
    return PRINTER_RESULT_SUCCESS;
}

// ---- the printer ----

namespace
{

// The settings blob has two entries: the printer's name with its terminating zero, and a line of
// text with the page and job settings. DoResetSettings refuses a blob that lacks either.
const uint32_t key_name = KX_DICTIONARY_KEY('N', 'M', 'E', 'A');
const uint32_t key_settings = KX_DICTIONARY_KEY('L', 'N', 'X', 'S');

} // namespace

void KXP_listprinters(std::vector<std::string> &names)
{
    names.clear();
#ifdef KX_HAVE_CUPS
    if (!cupsbound())
        return;
    cups_dest_t *dests = nullptr;
    int n = cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // An instance is a saved set of options for a queue that is also listed without one, so
    // counting instances would repeat names.
    for (int i = 0; i < n; i++)
        if (dests[i].instance == nullptr)
            names.push_back(dests[i].name);
    cups.cupsFreeDests(n, dests);
#endif
}

namespace
{

// The system's default printer, or empty.
std::string defaultprinter()
{
#ifdef KX_HAVE_CUPS
    if (!cupsbound())
        return std::string();
    cups_dest_t *dests = nullptr;
    int n = cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string name;
    for (int i = 0; i < n; i++)
        if (dests[i].is_default && dests[i].instance == nullptr)
            name = dests[i].name;
    cups.cupsFreeDests(n, dests);
    return name;
#else
    return std::string();
#endif
}

} // namespace

void KXCairoPrinter::DoInitialize()
{
    name.clear();
    DoReset(nullptr);
}

void KXCairoPrinter::DoFinalize()
{
    name.clear();
}

bool KXCairoPrinter::DoReset(const char *printer)
{
    std::string chosen;
    if (printer != nullptr && *printer != '\0') {
        std::vector<std::string> names;
        KXP_listprinters(names);
        // The comparison ignores case but the system's own spelling is kept, because DoBeginPrint
        // later looks for the name by exact comparison.
        for (const std::string &n : names)
            if (strcasecmp(n.c_str(), printer) == 0)
                chosen = n;
        // An unknown printer leaves the present one and its settings as they were.
        if (chosen.empty())
            return false;
    } else {
        // This may be empty, and that is no failure: output to a file needs no printer, and
        // DoBeginPrint refuses only a job meant for one.
        chosen = defaultprinter();
    }
    name = chosen;
    SetDeviceFeatures(PRINTER_FEATURE_COLLATE | PRINTER_FEATURE_COPIES | PRINTER_FEATURE_COLOR);
    SetDeviceRectangle({0, 0, uint16_t(std::max(0, std::min(GetPageWidth(), 65535))),
                        uint16_t(std::max(0, std::min(GetPageHeight(), 65535)))});
    return true;
}

bool KXCairoPrinter::DoResetSettings(const KXString &blob)
{
    KXDictionary dictionary;
    if (!dictionary.Unpickle(blob.getstring(), blob.getlength()))
        return false;
    KXString nm, settings;
    // The name is passed on below as a C string, so its last byte has to be the terminating zero.
    if (!dictionary.Get(key_name, nm) || !dictionary.Get(key_settings, settings) || nm.getlength() == 0 ||
        nm.getstring()[nm.getlength() - 1] != '\0')
        return false;
    int width, height, orient, copies, collate, duplex;
    double scale;
    // The stored text carries no terminating zero, which sscanf needs, so it is copied into a
    // string.
    std::string text(settings.getstring(), settings.getlength());
    // All seven values must be there. "page 595 842 0 1 copies 2 1 duplex 0" means 595 by 842
    // points, orientation 0, scale 1, two collated copies and duplex mode 0.
    if (std::sscanf(text.c_str(), "page %d %d %d %lf copies %d %d duplex %d", &width, &height, &orient,
                    &scale, &copies, &collate, &duplex) != 7 ||
        orient < 0 || orient > 3 || duplex < 0 || duplex > 2 || copies < 0 || !(scale > 0.0))
        return false;
    // Nothing has been changed up to here, so a malformed blob or an unknown printer leaves the
    // settings untouched. The range checks above also keep the casts to the two enumerations below
    // within the expected values.
    if (!DoReset(nm.getstring()))
        return false;
    SetPageSize(width, height);
    SetPageOrientation(KXPrinterOrientation(orient));
    SetPageScale(scale);
    SetJobCopies(uint32_t(copies));
    SetJobCollate(collate != 0);
    SetJobDuplex(KXPrinterDuplexMode(duplex));
    return true;
}

const char *KXCairoPrinter::DoFetchName()
{
    return name.c_str();
}

void KXCairoPrinter::DoFetchSettings(void *&blob, uint32_t &length)
{
    char text[160];
    // Seventeen significant digits bring the scale back as exactly the same double. The layout has
    // to match the format that DoResetSettings reads.
    int n = std::snprintf(text, sizeof text, "page %d %d %d %.17g copies %u %d duplex %d",
                          int(GetPageWidth()), int(GetPageHeight()), int(GetPageOrientation()),
                          GetPageScale(), GetJobCopies(), GetJobCollate() ? 1 : 0, int(GetJobDuplex()));
    KXDictionary dictionary;
    dictionary.Set(key_settings, KXString(text, uint32_t(n)));
    // The added 1 stores the terminating zero that DoResetSettings asks for.
    dictionary.Set(key_name, KXString(name.c_str(), uint32_t(name.size() + 1)));
    dictionary.Pickle(blob, length);
}

KXPrinterDialogResult KXCairoPrinter::DoPrinterSetup(bool, KXWindowptr)
{
    // There is no dialog here, and page setup below answers in the same way.
    return PRINTER_DIALOG_RESULT_ERROR;
}

KXPrinterDialogResult KXCairoPrinter::DoPageSetup(bool, KXWindowptr)
{
    return PRINTER_DIALOG_RESULT_ERROR;
}

namespace
{

// While a job runs, memory freed at the top of the heap is kept instead of being handed back at
// once: cairo makes and frees each page's buffers there, and giving them back and taking them
// again at every page costs the process more than drawing the page (the shrinking heap makes
// every processor that runs one of its threads flush its address cache). After the job the
// usual threshold returns and what is free is handed back.
const int JOB_TRIM_THRESHOLD = 32 << 20;
const int USUAL_TRIM_THRESHOLD = 128 * 1024;

void keepfreedmemory(bool keep)
{
#if defined(__GLIBC__)
    // Setting the threshold by hand also stops glibc from adjusting it by itself. It applies to
    // the whole process, so each job that raises it needs the DoEndPrint that puts it back.
    mallopt(M_TRIM_THRESHOLD, keep ? JOB_TRIM_THRESHOLD : USUAL_TRIM_THRESHOLD);
    if (!keep)
        malloc_trim(0);
#else
    (void)keep;
#endif
}

} // namespace

KXPrinterResult KXCairoPrinter::DoBeginPrint(const char *title, KXPrinterDevice *&device)
{
    // Stays null on the early failures below, so the caller can tell that no device was made and
    // there is none to end.
    device = nullptr;
    // Every job writes a file: none is begun while file access is off.
    if (KXnofiles)
        return PRINTER_RESULT_FAILURE;
    std::string path;
    bool postscript = false;
    bool tojob = false;
    if (GetDeviceOutputType() == PRINTER_OUTPUT_FILE) {
        if (GetDeviceOutputLocation() == nullptr || *GetDeviceOutputLocation() == '\0')
            return PRINTER_RESULT_FAILURE;
        path = GetDeviceOutputLocation();
        size_t dot = path.rfind('.');
        std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
        // The ending alone decides the format, in either case of letters: "out.PS" and "out.eps"
        // become PostScript, and any other name, or one without an ending, becomes PDF.
        postscript = strcasecmp(ext.c_str(), ".ps") == 0 || strcasecmp(ext.c_str(), ".eps") == 0;
    } else {
        // The system's printers take the job as a PDF file made in the temporary folder.
        if (name.empty())
            return PRINTER_RESULT_FAILURE;
        // A printer that has gone since it was chosen fails the job before anything is drawn.
        std::vector<std::string> names;
        KXP_listprinters(names);
        if (std::find(names.begin(), names.end(), name) == names.end())
            return PRINTER_RESULT_FAILURE;
        const char *tmp = getenv("TMPDIR");
        path = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        tojob = true;
    }
    double w = GetPageWidth(), h = GetPageHeight();
    // The page size is kept as for upright paper, so the landscape orientations exchange the
    // sides: 595 by 842 becomes 842 by 595.
    if (GetPageOrientation() == PRINTER_ORIENTATION_LANDSCAPE ||
        GetPageOrientation() == PRINTER_ORIENTATION_REVERSE_LANDSCAPE)
        std::swap(w, h);
    keepfreedmemory(true);
    KXCairoPrintDevice *d = new KXCairoPrintDevice;
    d->title = title != nullptr ? title : "";
    // Handed over before Start, so that the caller can read the error text of a job that failed to
    // start. DoEndPrint deletes the device and also takes back keepfreedmemory.
    device = d;
    return d->Start(path, tojob, postscript, w, h, GetJobColor(), GetPageScale());
}

KXPrinterResult KXCairoPrinter::DoEndPrint(KXPrinterDevice *device)
{
    KXCairoPrintDevice *d = static_cast<KXCairoPrintDevice *>(device);
    if (d == nullptr)
        return PRINTER_RESULT_SUCCESS;
    // After a failed or cancelled job Finish has nothing to do and returns success, but jobfile is
    // empty by then, so nothing is sent to the printer.
    KXPrinterResult r = d->Finish();
    if (r == PRINTER_RESULT_SUCCESS && !d->jobfile.empty()) {
#ifdef KX_HAVE_CUPS
        if (!cupsbound()) {
            r = PRINTER_RESULT_FAILURE;
        } else {
            cups_option_t *options = nullptr;
            int n = 0;
            // cupsAddOption returns the new number of options and may move the array, so both n
            // and options are carried from call to call.
            n = cups.cupsAddOption("copies", std::to_string(GetJobCopies()).c_str(), n, &options);
            if (GetJobCollate())
                n = cups.cupsAddOption("multiple-document-handling", "separate-documents-collated-copies", n,
                                       &options);
            // One-sided printing sends no option, which leaves the choice to the printer's own
            // default.
            if (GetJobDuplex() != PRINTER_DUPLEX_MODE_SIMPLEX)
                n = cups.cupsAddOption("sides",
                                       GetJobDuplex() == PRINTER_DUPLEX_MODE_SHORT_EDGE
                                           ? "two-sided-short-edge"
                                           : "two-sided-long-edge",
                                       n, &options);
            // The printer may have gone since it was chosen: the job then fails.
            int job = cups.cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), d->jobfile.c_str(),
                                          d->title.c_str(), n, options);
            cups.cupsFreeOptions(n, options);
            // CUPS answers with the number of the new job, and 0 means that it took none.
            if (job == 0)
                r = PRINTER_RESULT_FAILURE;
        }
#else
        r = PRINTER_RESULT_FAILURE;
#endif
        // The print call has handed the document over by the time it returns, so the file is no
        // longer needed, whether or not the job was accepted.
        unlink(d->jobfile.c_str());
        d->jobfile.clear();
    }
    // The device goes first so that the memory it frees is among what keepfreedmemory gives back
    // to the system.
    delete d;
    keepfreedmemory(false);
    return r;
}

KXPrinter *KXP_newprinter()
{
    return new KXCairoPrinter;
}
