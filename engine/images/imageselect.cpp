// The paint selection: a rectangle of an image's pixels marked by marching ants, made with the
// select tool. Its pixels can be dragged away (moved, or copied with the command key), flipped,
// rotated, cut, copied, deleted or replaced by a pasted image. Once dragged or pasted they float
// above the image in the selection's own buffer until the selection ends, when they are laid
// into the image where they are. One image holds the selection at a time (KXactiveimage).
#include "image.h"

#include "context.h"
#include "dispatch.h"
#include "globalsettings.h"
#include "keywords.h"
#include "messagenames.h"
#include "pendingmessages.h"
#include "pixmap.h"
#include "scriptcontext.h"
#include "sharedstring.h"
#include "stack.h"
#include "transferdata.h"

#include <algorithm>
#include <cstring>

namespace
{

// The selection: its rectangle in image coordinates, the floating pixels (their mask always
// made, their alpha empty when they have none), the tool to return to after a select all or
// paste, and the offset of the ants' dashes.
struct Selection {
    // Image coordinates, not the control's. The rectangle is left as it was when a selection ends,
    // so the closing redraws can still use it; the state bits tell whether it counts.
    KXRectangle r{0, 0, 0, 0};
    KXPixels data;
    // T_UNDEFINED means there is no tool to give back. selimage and pasteimage fill it when they
    // switch from another tool to the select tool.
    Tool oldtool = T_UNDEFINED;
    // Runs from 0 to 7, one full period of the 4 on, 4 off dash pattern.
    uint8_t dashoffset = 0;
};
// Shared by all images, so a method that finds hasselection() true also compares KXactiveimage
// with itself before it takes these values as its own.
Selection sel;

// The part r of the picture (inside it), its mask always made.
KXPixels region(const KXPixels &p, const KXRectangle &r)
{
    // No bounds are checked here: a rectangle that reaches outside p would index past its pixels.
    // Callers cut it with inside() first or build it from valid pixel positions.
    KXPixels q;
    q.width = r.width;
    q.height = r.height;
    const size_t n = size_t(r.width) * r.height;
    q.pixels.resize(n);
    q.mask.resize(n);
    if (!p.alpha.empty())
        q.alpha.resize(n);
    for (uint16_t y = 0; y < r.height; y++)
        for (uint16_t x = 0; x < r.width; x++) {
            // With a picture 10 wide and r at 3, 2 and 4 wide, the pixel x = 1, y = 1 comes from 3
            // * 10 + 4 = 34 and goes to 1 * 4 + 1 = 5.
            const size_t from = size_t(r.y + y) * p.width + size_t(r.x + x), to = size_t(y) * r.width + x;
            q.pixels[to] = p.pixels[from];
            q.mask[to] = p.opaque(from) ? 1 : 0;
            if (!p.alpha.empty())
                q.alpha[to] = p.alpha[from];
        }
    return q;
}

// The rectangle cut to the picture's bounds.
KXRectangle inside(const KXRectangle &r, const KXPixels &p)
{
    return KXU_clip_rect(r, 0, 0, p.width, p.height);
}

// Makes every pixel of the picture carry a mask byte (an empty mask is all opaque).
void needmask(KXPixels &p)
{
    if (p.mask.empty())
        p.mask.assign(p.pixels.size(), 1);
}

// An alpha byte for every pixel: 255 where the mask is set, else 0.
void needalpha(KXPixels &p)
{
    if (!p.alpha.empty())
        return;
    p.alpha.resize(p.pixels.size());
    for (size_t i = 0; i < p.pixels.size(); i++)
        p.alpha[i] = p.opaque(i) ? 255 : 0;
}

// Lays the floating pixels f into p with their top-left at x, y: the opaque ones cover the
// picture, weighted by their alpha when they have one (the picture then takes an alpha too).
void stampinto(KXPixels &p, const KXPixels &f, int32_t x, int32_t y)
{
    // Done before the loop so that the blend below can read and write p.alpha at any index.
    if (!f.alpha.empty())
        needalpha(p);
    for (int32_t j = 0; j < f.height; j++)
        for (int32_t i = 0; i < f.width; i++) {
            const int32_t px = x + i, py = y + j;
            const size_t k = size_t(j) * f.width + size_t(i);
            // Floating pixels may hang over the edge, as a pasted image larger than this one does.
            // What lies outside is skipped, and transparent floating pixels leave the picture as
            // it is.
            if (px < 0 || py < 0 || px >= p.width || py >= p.height || !f.opaque(k))
                continue;
            const size_t d = size_t(py) * p.width + size_t(px);
            // Read before the mask byte is set below; afterwards a transparent destination would
            // pass for opaque and its hidden colour would enter the blend.
            const bool wasopaque = p.opaque(d);
            if (!p.mask.empty())
                p.mask[d] = 1;
            if (f.alpha.empty()) {
                // Without an alpha the floating pixel simply replaces the old one. The top byte is
                // dropped, as a pixel holds its colour in the low three.
                p.pixels[d] = f.pixels[k] & 0x00FFFFFF;
                if (!p.alpha.empty())
                    p.alpha[d] = 255;
                continue;
            }
            // Source over destination, in straight colours.
            const uint32_t sa = f.alpha[k], da = wasopaque ? p.alpha[d] : 0;
            // The resulting alpha. With sa = 128 over an opaque pixel it is 128 + 255 * 127 / 255
            // = 255; a colour of 200 over 100 then gives (25600 + 12700 + 127) / 255 = 150.
            const uint32_t oa = sa + da * (255 - sa) / 255;
            uint32_t out = 0;
            // Two fully transparent pixels give oa = 0, which must not reach the division; the
            // colour then stays 0.
            if (oa != 0)
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t sc = (f.pixels[k] >> shift) & 0xFF, dc = (p.pixels[d] >> shift) & 0xFF;
                    const uint32_t c = (sc * sa + dc * da * (255 - sa) / 255 + oa / 2) / oa;
                    // The limit is needed because oa is rounded down: with sa = da = 1 and both
                    // colours 255, oa is 1 and c comes to 255 + 254 = 509, which would spill into
                    // the next channel.
                    out |= std::min<uint32_t>(c, 255) << shift;
                }
            p.pixels[d] = out;
            p.alpha[d] = uint8_t(oa);
        }
}

KXRectangle towindow(const KXRectangle &r, const KXRectangle &control)
{
    // The size stays and only the origin shifts: a selection at 5, 5 in a control at 100, 50 lies
    // at 105, 55. Hit tests, redraws and drawing need this form, pixel access needs the other.
    return KXRectangle{int16_t(r.x + control.x), int16_t(r.y + control.y), r.width, r.height};
}

KXPaintSettings selsettings()
{
    KXPaintSettings s;
    // Without a settings hook the defaults of KXPaintSettings apply.
    if (KXI_paintsettings != nullptr)
        KXI_paintsettings(s);
    return s;
}

// The pixmaps of the floating pixels, made when first drawn after a change.
struct FloatingForm {
    // A cache of sel.data. Code that changes sel.data must call clear(), or drawsel goes on
    // showing the old pixels.
    drawable *image = nullptr;
    drawable *mask = nullptr;
    std::vector<uint8_t> alpha;
    uint32_t alpharow = 0;
    // Tells that the pixmaps were attempted for the present pixels, not that they exist: drawsel
    // sets it after a failure too, so that a failed build is not repeated at each redraw.
    bool current = false;
    void clear()
    {
        if (image != nullptr)
            KXG_pixmap_destroy(image);
        if (mask != nullptr)
            KXG_pixmap_destroy(mask);
        // Nulled so that a second clear, or the destructor after one, does not destroy the same
        // pixmaps twice.
        image = mask = nullptr;
        alpha.clear();
        current = false;
    }
    ~FloatingForm() { clear(); }
};
FloatingForm floating;

int32_t half(int32_t v)
{
    // Halves downwards on both sides of zero: 3 gives 1 and -3 gives -2, where plain division
    // would give -1.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

} // namespace

KXRectangle KXImage::getselrect()
{
    return sel.r;
}

void KXImage::withselection(KXPixels &p) const
{
    // Adds the floating pixels to the caller's picture and leaves the image and the selection
    // alone. A selection that does not float needs nothing, as its pixels are still part of the
    // image.
    if (hasselection() && (state & IS_SEL_FLOATING) && KXactiveimage == this)
        stampinto(p, sel.data, sel.r.x, sel.r.y);
}

// Copies a block between two alpha planes of one byte a pixel. A null plane, a negative offset or
// a start outside either plane copies nothing; a block that is too large is cut to fit both.
void KXImage::copyalphasection(const uint8_t *src, uint16_t srcwidth, uint16_t srcheight, uint8_t *dst,
                               uint16_t dstwidth, uint16_t dstheight, int32_t sx, int32_t sy, int32_t width,
                               int32_t height, int32_t dx, int32_t dy)
{
    if (src == nullptr || dst == nullptr || sx < 0 || sy < 0 || dx < 0 || dy < 0 || sx >= srcwidth ||
        sy >= srcheight || dx >= dstwidth || dy >= dstheight)
        return;
    // Taking 8 columns from 6 of a source 10 wide to 18 of a target 20 wide leaves min(8, 4, 2) =
    // 2.
    width = std::min({width, int32_t(srcwidth) - sx, int32_t(dstwidth) - dx});
    height = std::min({height, int32_t(srcheight) - sy, int32_t(dstheight) - dy});
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            dst[size_t(dy + y) * dstwidth + size_t(dx + x)] = src[size_t(sy + y) * srcwidth + size_t(sx + x)];
}

// A press inside the selection starts a drag of its pixels; elsewhere it ends this image's
// selection and, unless a tool was given back, starts a new rectangle that selmove stretches.
void KXImage::selpress(int16_t x, int16_t y)
{
    KXPixels *p = paintpixels();
    if (p == nullptr)
        return;
    const int16_t sx = KXU_snap(x), sy = KXU_snap(y);
    if (hasselection() && KXactiveimage == this) {
        const KXRectangle w = towindow(sel.r, rect);
        // The right and bottom edges are outside: a selection at 10 and 5 wide takes presses from
        // 10 to 14. The test uses the unsnapped mouse, while the drag starts from the snapped
        // point.
        if (x >= w.x && y >= w.y && x < w.x + w.width && y < w.y + w.height) {
            startx = sx;
            starty = sy;
            startseldrag();
            return;
        }
        // A press outside ends the selection; after a select all or paste it takes the tool
        // back and does nothing more.
        const Tool back = sel.oldtool;
        if (back != T_UNDEFINED)
            KXcurtool = back;
        // endsel resets sel.oldtool, which is why the tool was copied first and the test below
        // uses the copy.
        endsel();
        if (back != T_UNDEFINED) {
            state &= ~uint32_t(IS_PAINTING);
            return;
        }
    }
    startx = sx;
    starty = sy;
    // One pixel at the press, kept within the image. If the mouse is released without moving,
    // selrelease finds it too small and drops it.
    sel.r = KXU_bound_rect(KXRectangle{int16_t(sx - rect.x), int16_t(sy - rect.y), 1, 1}, 0, 0, p->width,
                           p->height);
    sel.data = KXPixels();
    floating.clear();
    state |= IS_SELECTION | IS_PAINTING;
    KXactiveimage = this;
    // Starts the marching ants; timer() then sets itself again for as long as the selection lasts.
    KXscreen_addtimer(this, KXM_internal, KXmovespeed);
}

void KXImage::selmove(int16_t x, int16_t y)
{
    KXPixels *p = paintpixels();
    if (p == nullptr || !hasselection())
        return;
    const int16_t sx = KXU_snap(x), sy = KXU_snap(y);
    // Taken before the rectangle changes, so that the redraw at the end covers the old place as
    // well as the new one.
    const KXRectangle old = towindow(sel.r, rect);
    if (!(state & IS_SEL_DRAGGING)) {
        // The rubber band from the press: a square with the shift key, about the press with
        // centered; inside the control.
        KXPoint a{startx, starty}, b{sx, sy};
        // The longer side is cut to the shorter, keeping its direction: a press at 10, 10 with the
        // mouse at 30, 15 moves b.x to 15 and gives a side of 5.
        if (KXmodifierstate & 1) {
            const int32_t dx = b.x - a.x, dy = b.y - a.y;
            if (std::abs(dy) < std::abs(dx))
                b.x = int16_t(dx < 0 ? a.x - std::abs(dy) : a.x + std::abs(dy));
            else
                b.y = int16_t(dy < 0 ? a.y - std::abs(dx) : a.y + std::abs(dx));
        }
        // Mirrors the corner through the press: a press at 10, 10 with b at 15, 15 puts a at 5, 5.
        // This comes after the shift step so that a square stays square.
        if (selsettings().centered)
            a = KXPoint{int16_t(2 * a.x - b.x), int16_t(2 * a.y - b.y)};
        KXRectangle box = KXU_compute_rect(a.x, a.y, b.x, b.y);
        box = KXU_clip_rect(box, rect.x, rect.y, rect.width, rect.height);
        sel.r = KXRectangle{int16_t(box.x - rect.x), int16_t(box.y - rect.y), box.width, box.height};
    } else {
        // The selection follows the mouse and stays inside the image; the mouse keeps its grip.
        KXRectangle moved{int16_t(sel.r.x + sx - startx), int16_t(sel.r.y + sy - starty), sel.r.width,
                          sel.r.height};
        KXRectangle bounded = KXU_bound_rect(moved, 0, 0, p->width, p->height);
        // Takes back what the edge refused. If startx is 50, the mouse goes to 60 and the
        // selection is held at 90 instead of 100, startx stays 60 + 90 - 100 = 50, so the mouse
        // must return to 50 before the selection leaves the edge.
        startx = int16_t(sx + bounded.x - moved.x);
        starty = int16_t(sy + bounded.y - moved.y);
        sel.r = bounded;
    }
    KXRectangle changed = KXU_union_rect(old, towindow(sel.r, rect));
    redrawme(changed, true);
}

void KXImage::selrelease()
{
    if (state & IS_SEL_DRAGGING)
        state &= ~uint32_t(IS_SEL_DRAGGING);
    // Both sides must exceed 2: a selection of 3 by 3 stays, one of 2 by 50 goes.
    if (!hasselection() || (sel.r.width > 2 && sel.r.height > 2))
        return;
    // A click or a tiny drag makes no selection.
    if (state & IS_SEL_FLOATING)
        stampsel();
    // Emptied after stampsel, which still needs these pixels to lay them into the image.
    sel.data = KXPixels();
    floating.clear();
    state &= ~uint32_t(IS_SELECTION | IS_SEL_FLOATING);
    if (KXactiveimage == this)
        KXactiveimage = nullptr;
    redrawme(towindow(sel.r, rect), true);
    sel.oldtool = T_UNDEFINED;
}

// The first drag lifts the pixels, leaving a hole for a move or the original for a copy. A later
// drag just moves what already floats, unless the command key first stamps a copy where it lies.
void KXImage::startseldrag()
{
    state |= IS_SEL_DRAGGING;
    const bool command = (KXmodifierstate & 2) != 0;
    if (!(state & IS_SEL_FLOATING))
        getsel(!command);
    else if (command)
        stampsel(); // a copy stays behind
}

void KXImage::getsel(bool cut)
{
    KXPixels *p = paintpixels();
    if (p == nullptr)
        return;
    // Needed because region() does not check bounds; the stored rectangle is cut too, so that it
    // matches the size of the lifted pixels.
    sel.r = inside(sel.r, *p);
    sel.data = region(*p, sel.r);
    floating.clear();
    // The pixels must be copied out before this clears them in the image.
    if (cut)
        cutoutsel();
    // Set after cutoutsel, which with this bit on would blank the lifted pixels instead of the
    // image.
    state |= IS_SEL_FLOATING;
}

// Makes the selected pixels transparent without ending the selection. When they float, the
// floating copy is blanked and the image under it is untouched, so a later stamp lays down
// nothing.
void KXImage::cutoutsel()
{
    if (state & IS_SEL_FLOATING) {
        std::fill(sel.data.pixels.begin(), sel.data.pixels.end(), 0);
        sel.data.mask.assign(sel.data.pixels.size(), 0);
        sel.data.alpha.clear();
        floating.clear();
        return;
    }
    KXPixels *p = paintpixels();
    if (p == nullptr)
        return;
    const KXRectangle r = inside(sel.r, *p);
    // An image without a mask counts as all opaque, so it needs one before a part can be made
    // transparent.
    needmask(*p);
    for (int32_t y = r.y; y < r.y + r.height; y++)
        for (int32_t x = r.x; x < r.x + r.width; x++) {
            const size_t i = size_t(y) * p->width + size_t(x);
            p->pixels[i] = 0;
            p->mask[i] = 0;
            if (!p->alpha.empty())
                p->alpha[i] = 0;
        }
    painted(towindow(r, rect));
}

// Leaves the pixels floating, so that one selection can be stamped in several places; dropping
// them is left to endsel and selrelease.
void KXImage::stampsel()
{
    KXPixels *p = paintpixels();
    if (p == nullptr || !(state & IS_SEL_FLOATING))
        return;
    stampinto(*p, sel.data, sel.r.x, sel.r.y);
    painted(towindow(sel.r, rect));
}

// Floating pixels are laid into the image before they are dropped. The tool is not changed here: a
// caller that wants to return to sel.oldtool must read it before the call, as it is reset below.
void KXImage::endsel()
{
    if (!hasselection())
        return;
    if (state & IS_SEL_FLOATING)
        stampsel();
    sel.data = KXPixels();
    floating.clear();
    state &= ~uint32_t(IS_SELECTION | IS_SEL_FLOATING | IS_SEL_DRAGGING);
    if (KXactiveimage == this)
        KXactiveimage = nullptr;
    redrawme(towindow(sel.r, rect), true);
    sel.oldtool = T_UNDEFINED;
}

void KXImage::flipsel(bool horizontal)
{
    if (!hasselection())
        return;
    if (state & IS_SEL_FLOATING) {
        sel.data = flip_bitmap(sel.data, horizontal);
        floating.clear();
    } else {
        KXPixels *p = paintpixels();
        if (p == nullptr)
            return;
        const KXRectangle r = inside(sel.r, *p);
        const bool hadmask = !p->mask.empty();
        KXPixels turned = flip_bitmap(region(*p, r), horizontal);
        // An image without a mask is given one only when the flipped part has a transparent pixel
        // to record.
        if (hadmask || std::find(turned.mask.begin(), turned.mask.end(), 0) != turned.mask.end())
            needmask(*p);
        for (int32_t y = 0; y < r.height; y++)
            for (int32_t x = 0; x < r.width; x++) {
                const size_t from = size_t(y) * r.width + size_t(x);
                const size_t to = size_t(r.y + y) * p->width + size_t(r.x + x);
                p->pixels[to] = turned.pixels[from];
                if (!p->mask.empty())
                    p->mask[to] = turned.mask[from];
                // region() made an alpha for the part because the image has one, so both are
                // indexed alike.
                if (!p->alpha.empty())
                    p->alpha[to] = turned.alpha[from];
            }
    }
    painted(rect);
}

// Lifts the source, clears its place, turns it with its colours multiplied by alpha, fits the
// result by growing the control or cropping, writes it back and trims the control. Both the
// image's size and the selection's rectangle can change.
void KXImage::rotatesel(int degrees)
{
    KXPixels *p = paintpixels();
    if (p == nullptr || !hasselection())
        return;
    const bool floats = (state & IS_SEL_FLOATING) != 0;
    // The image takes an alpha from its mask; the source is the floating pixels or the part of
    // the image under the selection.
    needalpha(*p);
    // From here on the image has both planes, which the growing, writing back and trimming below
    // index without testing for empty ones.
    needmask(*p);
    sel.r = floats ? sel.r : inside(sel.r, *p);
    KXPixels source = floats ? sel.data : region(*p, sel.r);
    // The source was copied above, so its old place can be cleared before the turned pixels
    // arrive.
    cutoutsel();
    const KXRectangle r = sel.r;
    const size_t count = source.pixels.size();
    std::vector<uint32_t> argb(count);
    for (size_t i = 0; i < count; i++) {
        // Colours are multiplied by their alpha so that smoothing does not mix in the hidden
        // colour of transparent pixels: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
        const uint32_t al = !source.alpha.empty() ? source.alpha[i] : source.opaque(i) ? 255 : 0;
        const uint32_t v = source.opaque(i) ? source.pixels[i] : 0;
        uint32_t out = (source.opaque(i) ? al : 0) << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            out |= ((((v >> shift) & 0xFF) * al + 127) / 255) << shift;
        argb[i] = out;
    }
    // Smoothed (bilinear) unless the image's resize quality is the plain one.
    uint16_t W = 0, H = 0;
    std::vector<uint32_t> turned = rotate_bitmap(argb, r.width, r.height, degrees, resizequality != 0, W, H);
    if (turned.size() != size_t(W) * H || W == 0 || H == 0)
        return;

    // The old origin and size, kept because rect and *p may be replaced below while the sums still
    // refer to them.
    const int32_t left = rect.x, top = rect.y, cw = p->width, ch = p->height;
    KXRectangle nr = r;
    int32_t ox = 0, oy = 0;
    bool grew = false;
    if (!getflag(F_LOCK_LOCATION) && !floats) {
        // The control grows to hold the result, centred on the old selection.
        const int32_t x = left + r.x + half(int32_t(r.width) - W),
                      y = top + r.y + half(int32_t(r.height) - H);
        // How far the result sticks out at the left and top. A 40 by 10 part at 0, 5 of a 50 by 20
        // control at 100, 100, turned upright, lands at 115, 90: gl is 0, gt is 10, and the new
        // size is 50 by 40.
        const int32_t gl = std::max(0, left - x), gt = std::max(0, top - y);
        const int32_t nw = std::max(W + x - left, cw) + gl, nh = std::max(H + y - top, ch) + gt;
        if (nw != cw || nh != ch) {
            if (nw > 32767 || nh > 32767)
                return;
            KXPixels bigger;
            bigger.width = uint16_t(nw);
            bigger.height = uint16_t(nh);
            bigger.pixels.assign(size_t(nw) * nh, 0);
            bigger.mask.assign(size_t(nw) * nh, 0);
            bigger.alpha.assign(size_t(nw) * nh, 0);
            for (int32_t j = 0; j < ch; j++)
                for (int32_t i = 0; i < cw; i++) {
                    const size_t from = size_t(j) * cw + size_t(i), to = size_t(j + gt) * nw + size_t(i + gl);
                    bigger.pixels[to] = p->pixels[from];
                    bigger.mask[to] = p->mask[from];
                    bigger.alpha[to] = p->alpha[from];
                }
            const KXRectangle oldrect = rect;
            *p = std::move(bigger);
            // The origin moves back by as much as the old pixels were shifted in the larger
            // picture, so they stay in place in the window.
            rect = KXRectangle{int16_t(left - gl), int16_t(top - gt), uint16_t(nw), uint16_t(nh)};
            storedwidth = rect.width;
            storedheight = rect.height;
            openform->width = openform->storedwidth = rect.width;
            openform->height = openform->storedheight = rect.height;
            grew = true;
            redrawme(oldrect, true);
        }
        // Measured from the control's new origin, which may just have moved.
        nr = KXRectangle{int16_t(x - rect.x), int16_t(y - rect.y), W, H};
    } else {
        // A floating selection or a locked control does not grow: the result is centred, pushed
        // back to 0 if needed and cropped at the far edges.
        nr.x = int16_t(std::max(0, r.x + half(int32_t(r.width) - W)));
        nr.y = int16_t(std::max(0, r.y + half(int32_t(r.height) - H)));
        nr.width = uint16_t(std::max(0, std::min<int32_t>(W, cw - nr.x)));
        nr.height = uint16_t(std::max(0, std::min<int32_t>(H, ch - nr.y)));
        // Crops equally from both sides: a result 60 wide in an image 50 wide at 0 leaves out the
        // first 5 columns.
        ox = (W - nr.width) / 2;
        oy = (H - nr.height) / 2;
    }
    sel.r = nr;
    // The used part, its colours straight again, into the floating pixels or the image.
    KXPixels used;
    used.width = nr.width;
    used.height = nr.height;
    const size_t n = size_t(nr.width) * nr.height;
    used.pixels.assign(n, 0);
    used.mask.assign(n, 0);
    used.alpha.assign(n, 0);
    for (int32_t y = 0; y < nr.height; y++)
        for (int32_t x = 0; x < nr.width; x++) {
            const uint32_t v = turned[size_t(oy + y) * W + size_t(ox + x)];
            const uint32_t al = v >> 24;
            const size_t at = size_t(y) * nr.width + size_t(x);
            used.alpha[at] = uint8_t(al);
            used.mask[at] = al != 0;
            // Divides the alpha out again, which is impossible at 0. The earlier 100 at alpha 128
            // returns as (25500 + 64) / 128 = 199, one off through rounding.
            if (al != 0)
                for (int shift = 0; shift <= 16; shift += 8)
                    used.pixels[at] |= std::min<uint32_t>(255, (((v >> shift) & 0xFF) * 255 + al / 2) / al)
                                       << shift;
        }
    if (floats) {
        sel.data = std::move(used);
        floating.clear();
    } else {
        for (int32_t y = 0; y < nr.height; y++)
            for (int32_t x = 0; x < nr.width; x++) {
                const int32_t px = nr.x + x, py = nr.y + y;
                if (px < 0 || py < 0 || px >= p->width || py >= p->height)
                    continue;
                const size_t from = size_t(y) * nr.width + size_t(x), to = size_t(py) * p->width + size_t(px);
                p->pixels[to] = used.pixels[from];
                p->mask[to] = used.mask[from];
                p->alpha[to] = used.alpha[from];
            }
    }
    // The control is trimmed to the image's opaque pixels.
    int32_t minx = p->width, miny = p->height, maxx = -1, maxy = -1;
    for (int32_t y = 0; y < p->height; y++)
        for (int32_t x = 0; x < p->width; x++)
            if (p->mask[size_t(y) * p->width + size_t(x)] != 0) {
                minx = std::min(minx, x);
                maxx = std::max(maxx, x);
                miny = std::min(miny, y);
                maxy = std::max(maxy, y);
            }
    // maxx is still -1 when no pixel is opaque; such an image keeps its size, as there is nothing
    // to trim to.
    if (maxx >= 0 && (minx != 0 || miny != 0 || maxx != p->width - 1 || maxy != p->height - 1)) {
        const KXRectangle keep{int16_t(minx), int16_t(miny), uint16_t(maxx - minx + 1),
                               uint16_t(maxy - miny + 1)};
        KXPixels trimmed = region(*p, keep);
        const KXRectangle oldrect = rect;
        *p = std::move(trimmed);
        rect = KXRectangle{int16_t(rect.x + keep.x), int16_t(rect.y + keep.y), keep.width, keep.height};
        storedwidth = rect.width;
        storedheight = rect.height;
        openform->width = openform->storedwidth = rect.width;
        openform->height = openform->storedheight = rect.height;
        // Offsets the move of the control: with 3 columns trimmed at the left, a control at 100
        // goes to 103 and a selection at 10 to 7, still 110 in the window.
        sel.r.x = int16_t(sel.r.x - keep.x);
        sel.r.y = int16_t(sel.r.y - keep.y);
        grew = true;
        redrawme(oldrect, true);
    }
    // After a change of size the undo copy is of the new size.
    if (grew)
        saveundo();
    painted(rect);
}

void KXImage::selimage()
{
    if (KXcurtool != T_SELECT) {
        sel.oldtool = KXcurtool;
        KXcurtool = T_SELECT;
    }
    if (KXactiveimage != nullptr)
        KXactiveimage->endsel();
    KXPixels *p = paintpixels();
    if (p == nullptr)
        return;
    state |= IS_SELECTION | IS_EDITED;
    // Covers the whole image but lifts nothing; the pixels stay in the image until a drag calls
    // getsel.
    sel.r = KXRectangle{0, 0, p->width, p->height};
    sel.data = KXPixels();
    floating.clear();
    KXscreen_addtimer(this, KXM_internal, KXrepeatrate);
    KXactiveimage = this;
    KXeditingimage = this;
    saveundo(true);
    redrawme(rect, false);
}

void KXImage::pasteimage(KXImage *source)
{
    if (source == nullptr)
        return;
    KXPixels from;
    // Checked before the tool or the selection is touched, so a source without pixels changes
    // nothing.
    if (!source->getpixels(from) || from.width == 0 || from.height == 0)
        return;
    if (KXcurtool != T_SELECT) {
        sel.oldtool = KXcurtool;
        KXcurtool = T_SELECT;
    }
    KXPixels *p = paintpixels();
    if (p == nullptr)
        return;
    // Centred on the selection (which ends), else on the image.
    KXRectangle frame{0, 0, p->width, p->height};
    if (KXactiveimage != nullptr) {
        frame = sel.r;
        KXImage *holder = KXactiveimage;
        // endsel resets sel.oldtool, so the tool noted above is carried across the call.
        const Tool keep = sel.oldtool;
        holder->endsel();
        sel.oldtool = keep;
        // Fetched again because endsel may have painted into this same image.
        p = paintpixels();
        if (p == nullptr)
            return;
    }
    state |= IS_SELECTION | IS_SEL_FLOATING | IS_EDITED;
    // The rectangle takes the pasted image's full size even when that is larger than this image;
    // stampinto leaves out what falls outside.
    sel.r = KXU_center_rect(frame, KXRectangle{0, 0, from.width, from.height});
    KXscreen_addtimer(this, KXM_internal, KXrepeatrate);
    // The pasted pixels are all opaque, whatever the source's mask; its alpha carries over.
    from.mask.assign(from.pixels.size(), 1);
    sel.data = std::move(from);
    floating.clear();
    KXactiveimage = this;
    redrawme(rect, false);
}

void KXImage::delimage()
{
    cutoutsel();
    redrawme(rect, true);
}

namespace
{

// The pixels as PNG bytes in a new shared string; null when there are none.
KXSharedString *pngdata(const KXPixels &picture)
{
    if (picture.width == 0 || picture.height == 0)
        return nullptr;
    // A temporary image does the encoding: the pixels are stored in it and then exported as bytes.
    KXImage copy;
    KXCompression how;
    how.format = 7;
    copy.storepixels(picture, how);
    std::vector<uint8_t> bytes;
    if (copy.exportimage(bytes, nullptr, 7, 100) != IO_NORMAL || bytes.empty())
        return nullptr;
    // The caller owns the reference and must release it, as copyimage does.
    return KXSharedString::Create(reinterpret_cast<const char *>(bytes.data()), uint32_t(bytes.size()));
}

} // namespace

void KXImage::copyimage()
{
    KXPixels picture;
    if (hasselection() && KXactiveimage == this) {
        KXPixels *p = paintpixels();
        if (p == nullptr)
            return;
        // Floating pixels are taken from the selection's buffer, since the image holds something
        // else beneath them.
        picture = (state & IS_SEL_FLOATING) ? sel.data : region(*p, inside(sel.r, *p));
    } else {
        recompress();
        if (!getpixels(picture))
            return;
    }
    if (KXclipboarddata == nullptr)
        return;
    KXSharedString *data = pngdata(picture);
    if (data == nullptr)
        return;
    KXclipboarddata->Store(TRANSFER_TYPE_IMAGE, data);
    data->Release();
}

KXSharedString *KXImage::getclipboardimage()
{
    uint32_t kind = getkind();
    // Data already stored in one of these formats is handed over byte for byte, without decoding
    // and encoding again. Images shown from a file and the other kinds go out as PNG.
    if (!getflag(F_HAS_FILENAME) && (kind == F_GIF || kind == F_JPEG || kind == F_PNG || kind == F_PICT)) {
        const std::vector<uint8_t> &blob = getblob(0);
        if (!blob.empty())
            return KXSharedString::Create(reinterpret_cast<const char *>(blob.data()), uint32_t(blob.size()));
    }
    recompress();
    KXPixels picture;
    if (!getpixels(picture))
        return nullptr;
    return pngdata(picture);
}

void KXImage::cutimage()
{
    // The copy comes first, as cutoutsel clears the very pixels it takes.
    copyimage();
    cutoutsel();
    redrawme(rect, false);
}

void KXImage::drawsel(KXContext *context)
{
    if (!hasselection() || KXactiveimage != this)
        return;
    const KXRectangle w = towindow(sel.r, rect);
    if ((state & IS_SEL_FLOATING) && sel.data.width != 0 && sel.data.height != 0) {
        if (!floating.current) {
            floating.clear();
            Opened o;
            o.pixels = sel.data;
            if (makepixmaps(o)) {
                floating.image = o.image;
                floating.mask = o.mask;
                floating.alpha = std::move(o.alpha);
                floating.alpharow = o.alpharow;
                // The pixmaps now belong to the cache, so the local form gives up its pointers.
                o.image = o.mask = nullptr;
            }
            floating.current = true;
        }
        if (floating.image != nullptr) {
            KXBitmap alpha{};
            if (!floating.alpha.empty()) {
                alpha.width = sel.data.width;
                alpha.height = sel.data.height;
                alpha.depth = 8;
                alpha.bits_per_pixel = 8;
                alpha.bytes_per_line = floating.alpharow;
                // Points into the cache's own bytes without a copy, so they must stay unchanged
                // until the draw call below returns.
                alpha.data = floating.alpha.data();
            }
            context->drawalphaimage(nullptr, floating.alpha.empty() ? nullptr : &alpha, floating.mask,
                                    floating.image, 0, 0, sel.data.width, sel.data.height, w.x, w.y);
        }
    }
    if (KXdragging)
        return;
    // The ants: dashes of 4 in black over white, moved by the dash offset.
    static const uint8_t dashes[2] = {4, 4};
    context->setlineatts(0, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
    // The solid white rectangle goes first; the black dashes drawn over it leave white in their
    // gaps.
    context->setforeground(context->getwhite());
    context->drawrect(w);
    context->setforeground(context->getblack());
    context->setdashes(sel.dashoffset, dashes, 2);
    context->setlineatts(0, KX_LINE_ON_OFF_DASH, KX_CAP_BUTT, KX_JOIN_BEVEL);
    context->drawrect(w);
    // Back to solid lines, so that what is drawn next with this context is not dashed.
    context->setlineatts(0, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
}

void KXImage::timer(const char *mess, KXParameter *params)
{
    // The pointers are compared first, then the text, so an equal name held in another buffer
    // matches too. A null message must not reach strcmp.
    if (mess == KXM_internal2 || (mess != nullptr && strcmp(mess, KXM_internal2) == 0)) {
        magtimer();
        return;
    }
    if (mess != KXM_internal && (mess == nullptr || strcmp(mess, KXM_internal) != 0)) {
        KXControl::timer(mess, params);
        return;
    }
    // The ants step one dash while the selection lasts; otherwise the timer is the animation's.
    if (!hasselection() || KXactiveimage != this) {
        animate();
        return;
    }
    // The pattern repeats after 4 + 4 = 8, so going from 7 back to 0 shows no jump.
    sel.dashoffset = uint8_t((sel.dashoffset + 1) % 8);
    redrawme(towindow(sel.r, rect), true);
    // Set again at each step; once the selection is gone the branch above is taken and the ants'
    // timer is not renewed.
    KXscreen_addtimer(this, KXM_internal, KXmovespeed);
}

bool KXImage::pastebytes(KXSharedString *bytes)
{
    KXImage source;
    // Bytes that cannot be read as an image return false before the selection or the tool is
    // touched.
    if (source.importbytes("", reinterpret_cast<const uint8_t *>(bytes->GetBytes()), bytes->GetLength(),
                           nullptr, 0, KXCompression()) != IO_NORMAL)
        return false;
    // The local image may go afterwards, as pasteimage takes the pixels into a buffer of its own.
    pasteimage(&source);
    return true;
}
