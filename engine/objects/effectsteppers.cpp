// The built-in visual effect steppers. Progress is an unsigned integer division of elapsed x size
// by duration; a stepper whose progress did not move draws nothing and says so.

#include "effectsteppers.h"

#include "pixmap.h"

#include <algorithm>
#include <cstring>

namespace
{

// The progress of the effect that runs (one at a time), reset by each stepper at elapsed 0.
struct StepState {
    // Shrink stores the height of the last image drawn here, counting down from the area's height;
    // stretch counts up from 0.
    uint32_t previous = 0;           // the previous call's progress (pixels, rows or phase)
    // Kept in the area's own coordinates. A zero size means that no rectangle has been drawn yet.
    KXRectangle rect = {0, 0, 0, 0}; // iris: the previous rectangle
    // Owned here: created at elapsed 0 and destroyed by the step whose elapsed reaches the
    // duration, or by the next shrink or stretch that starts.
    KXSurface *scratch = nullptr;    // shrink and stretch: the scaled image
} state;

// The order in which the dissolve replaces the columns of each group of 16.
const uint8_t dissolve_array[16] = {13, 2, 10, 7, 14, 8, 11, 3, 0, 5, 12, 9, 1, 6, 4, 15};

// Maps elapsed time to a distance from 0 to size, rounding down. With elapsed 250, size 150 and
// duration 1000 it gives 37. An elapsed time past the duration counts as the duration, so the
// result never exceeds size.
uint32_t progress(uint32_t elapsed, uint32_t size, uint32_t duration)
{
    // A zero duration counts as finished, which also keeps the division below from dividing by
    // zero.
    if (duration == 0)
        return size;
    // The product is formed in 64 bits because elapsed x size can exceed 32 bits before the
    // division brings it back to at most size.
    return uint32_t(uint64_t(std::min(elapsed, duration)) * size / duration);
}

// Copies from an image (coordinates within the area) to the target at an offset in the area.
void put(const KXRectangle &area, KXSurface *image, int32_t sx, int32_t sy, int32_t w, int32_t h,
         KXSurface *target, int32_t dx, int32_t dy)
{
    // Only the destination is moved by the area's origin: the images have their pixel (0, 0) at
    // the area's top-left corner, while the target is addressed in its own coordinates.
    KXU_effectcopy(image, sx, sy, w, h, target, area.x + dx, area.y + dy);
}

void freescratch()
{
    // Clearing the pointer afterwards lets the steppers call this at both the start and the end of
    // an effect without destroying the surface twice.
    if (state.scratch != nullptr)
        KXG_surface_destroy(state.scratch);
    state.scratch = nullptr;
}

// The step common to push, reveal and scroll: the progress along the direction's axis.
uint32_t slideprogress(const KXRectangle &area, uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    // Any direction other than left and right is measured along the height, which matches the
    // default branch of the steppers' switches, where such a direction moves downwards.
    bool horizontal = direction == KX_EFFECT_LEFT || direction == KX_EFFECT_RIGHT;
    return progress(elapsed, horizontal ? area.width : area.height, duration);
}

// Fills the scratch image's rows [0, n) from the image scaled vertically (row i from image row
// i * H / n) and copies them to the area at the offset.
void scaledrows(const KXRectangle &area, KXSurface *image, KXSurface *target, uint32_t n, uint32_t offset)
{
    uint32_t W = area.width, H = area.height;
    // Without a scratch surface there is nowhere to scale into, and n is the divisor below.
    if (n == 0 || state.scratch == nullptr)
        return;
    for (uint32_t i = 0; i < n && i < state.scratch->height; i++) {
        // Picks the nearest earlier image row, without blending. With H 100 and n 40, row 1 comes
        // from image row 2 and row 39 from image row 97.
        uint32_t from = uint32_t(uint64_t(i) * H / n);
        if (from >= image->height)
            break;
        // An image narrower than the area fills only its own width, so the copy never reads past
        // the end of its row.
        std::memcpy(state.scratch->row(i), image->row(from), size_t(std::min(W, image->width)) * 4);
    }
    put(area, state.scratch, 0, 0, int32_t(W), int32_t(n), target, 0, int32_t(offset));
}

} // namespace

// Copies a rectangle of pixels row by row, clipped to both surfaces. A missing surface, a depth
// other than 32 or an empty size makes it do nothing; the steppers rely on this when a strip
// shrinks to zero, such as W - s on the last frame of a push.
void KXU_effectcopy(KXSurface *source, int32_t sx, int32_t sy, int32_t width, int32_t height, KXSurface *dest,
                    int32_t dx, int32_t dy)
{
    if (source == nullptr || dest == nullptr || source->depth != 32 || dest->depth != 32 || width <= 0 ||
        height <= 0)
        return;
    // Clip the source rectangle to the source, moving the destination with it, then to the
    // destination.
    int64_t x0 = sx, y0 = sy, x1 = int64_t(sx) + width, y1 = int64_t(sy) + height;
    // The offset from source to destination coordinates. Clipping moves only the source bounds,
    // and adding the offset gives the matching destination. The 64-bit sums cannot overflow with
    // 32-bit inputs.
    int64_t ox = int64_t(dx) - sx, oy = int64_t(dy) - sy;
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, source->width);
    y1 = std::min<int64_t>(y1, source->height);
    // A destination left of or above the surface cuts the start of the source instead. With sx 0
    // and dx -5 the offset is -5, so x0 becomes 5 and lands on destination column 0.
    x0 = std::max<int64_t>(x0, -ox);
    y0 = std::max<int64_t>(y0, -oy);
    x1 = std::min<int64_t>(x1, int64_t(dest->width) - ox);
    y1 = std::min<int64_t>(y1, int64_t(dest->height) - oy);
    if (x0 >= x1 || y0 >= y1)
        return;
    size_t bytes = size_t(x1 - x0) * 4;
    for (int64_t y = y0; y < y1; y++)
        std::memmove(dest->row(uint32_t(y + oy)) + (x0 + ox), source->row(uint32_t(y)) + x0, bytes);
}

// Draws just the columns gained since the previous call, in two strips that mirror each other. The
// target must therefore keep its pixels between calls. The start image is not used.
bool barneffect_step(const KXRectangle &area, KXSurface *target, KXSurface *, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.previous = 0;
    int32_t W = area.width, H = area.height;
    int32_t h = W >> 1;
    int32_t s = int32_t(progress(elapsed, uint32_t(h), duration));
    int32_t p = int32_t(state.previous);
    if (s <= p)
        return false;
    // With W 100, p 10 and s 15, closing draws columns 10 to 14 and 85 to 89, moving in from the
    // edges; opening draws 35 to 39 and 60 to 64, moving out from the middle.
    int32_t d = s - p;
    if (direction == KX_EFFECT_CLOSE) {
        put(area, end, p, 0, d, H, target, p, 0);
        put(area, end, W - p - d, 0, d, H, target, W - p - d, 0);
    } else {
        put(area, end, h - p - d, 0, d, H, target, h - p - d, 0);
        put(area, end, h + p, 0, d, H, target, h + p, 0);
    }
    state.previous = uint32_t(s);
    return true;
}

// Both images move together, so the whole area is redrawn on every step that made progress. Moving
// left with W 200 and s 50, start columns 50 to 199 go to 0 to 149 and end columns 0 to 49 follow
// at 150 to 199.
bool pusheffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.previous = 0;
    int32_t W = area.width, H = area.height;
    uint32_t u = slideprogress(area, direction, elapsed, duration);
    if (u == state.previous)
        return false;
    int32_t s = int32_t(u);
    switch (direction) {
    case KX_EFFECT_LEFT:
        put(area, start, s, 0, W - s, H, target, 0, 0);
        put(area, end, 0, 0, s, H, target, W - s, 0);
        break;
    case KX_EFFECT_RIGHT:
        put(area, start, 0, 0, W - s, H, target, s, 0);
        put(area, end, W - s, 0, s, H, target, 0, 0);
        break;
    case KX_EFFECT_UP:
        put(area, start, 0, s, W, H - s, target, 0, 0);
        put(area, end, 0, 0, W, s, target, 0, H - s);
        break;
    default:
        put(area, start, 0, 0, W, H - s, target, 0, s);
        put(area, end, 0, H - s, W, s, target, 0, 0);
        break;
    }
    state.previous = u;
    return true;
}

// The start image slides away as in a push, but the end image stays still: its strip is read from
// the same coordinates it is drawn to.
bool revealeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                       uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.previous = 0;
    int32_t W = area.width, H = area.height;
    uint32_t u = slideprogress(area, direction, elapsed, duration);
    if (u == state.previous)
        return false;
    int32_t s = int32_t(u);
    switch (direction) {
    case KX_EFFECT_LEFT:
        put(area, start, s, 0, W - s, H, target, 0, 0);
        put(area, end, W - s, 0, s, H, target, W - s, 0);
        break;
    case KX_EFFECT_RIGHT:
        put(area, start, 0, 0, W - s, H, target, s, 0);
        put(area, end, 0, 0, s, H, target, 0, 0);
        break;
    case KX_EFFECT_UP:
        put(area, start, 0, s, W, H - s, target, 0, 0);
        put(area, end, 0, H - s, W, s, target, 0, H - s);
        break;
    default:
        put(area, start, 0, 0, W, H - s, target, 0, s);
        put(area, end, 0, 0, W, s, target, 0, 0);
        break;
    }
    state.previous = u;
    return true;
}

// The end image slides in over whatever the target already shows. The start image is never drawn
// here, so the target must hold it beforehand.
bool scrolleffect_step(const KXRectangle &area, KXSurface *target, KXSurface *, KXSurface *end,
                       uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.previous = 0;
    int32_t W = area.width, H = area.height;
    uint32_t u = slideprogress(area, direction, elapsed, duration);
    if (u == state.previous)
        return false;
    int32_t s = int32_t(u);
    switch (direction) {
    case KX_EFFECT_LEFT:
        put(area, end, 0, 0, s, H, target, W - s, 0);
        break;
    case KX_EFFECT_RIGHT:
        put(area, end, W - s, 0, s, H, target, 0, 0);
        break;
    case KX_EFFECT_UP:
        put(area, end, 0, 0, W, s, target, 0, H - s);
        break;
    default:
        put(area, end, 0, H - s, W, s, target, 0, 0);
        break;
    }
    state.previous = u;
    return true;
}

// Uncovers the end image in place, drawing only the strip between the previous and the present
// edge. Moving left with W 100, p 20 and s 30, that is columns 70 to 79.
bool wipeeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.previous = 0;
    int32_t W = area.width, H = area.height;
    bool horizontal = direction == KX_EFFECT_LEFT || direction == KX_EFFECT_RIGHT;
    int32_t s = int32_t(progress(elapsed, horizontal ? area.width : area.height, duration));
    int32_t p = int32_t(state.previous);
    // A progress that stands still or goes back would give an empty or negative strip.
    if (s <= p)
        return false;
    switch (direction) {
    case KX_EFFECT_LEFT:
        put(area, end, W - s, 0, s - p, H, target, W - s, 0);
        break;
    case KX_EFFECT_RIGHT:
        put(area, end, p, 0, s - p, H, target, p, 0);
        break;
    case KX_EFFECT_DOWN:
        put(area, end, 0, p, W, s - p, target, 0, p);
        break;
    default:
        put(area, end, 0, H - s, W, s - p, target, 0, H - s);
        break;
    }
    state.previous = uint32_t(s);
    return true;
}

bool venetianeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *, KXSurface *end, uint16_t,
                         uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.previous = 0;
    int32_t W = area.width, H = area.height;
    // The progress is the number of rows uncovered in each blind, so all blinds open together
    // however high the area is.
    int32_t s = int32_t(progress(elapsed, KX_VENETIAN_SIZE, duration));
    int32_t p = int32_t(state.previous);
    if (s <= p)
        return false;
    int32_t d = s - p;
    // Starts at row p of the first blind and repeats at the same place in each following one,
    // adding the d rows gained since the previous call.
    for (int32_t r = p; r <= H - d; r += int32_t(KX_VENETIAN_SIZE))
        put(area, end, 0, r, W, d, target, 0, r);
    state.previous = uint32_t(s);
    return true;
}

bool checkerboardeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *, KXSurface *end,
                             uint16_t, uint32_t elapsed, uint32_t duration)
{
    const int32_t K = int32_t(KX_CHECKER_SIZE);
    int32_t W = area.width, H = area.height;
    if (elapsed == 0) {
        state.previous = 0;
        return true;
    }
    // The phase runs over two squares' height: the first half fills one colour of the board from
    // the top of each square down, the second half fills the other.
    int32_t s = int32_t(progress(elapsed, 2 * KX_CHECKER_SIZE, duration));
    int32_t p = int32_t(state.previous);
    if (s <= p)
        return false;
    // Every row between the two phases is visited, so a late call catches up on what it skipped.
    for (int32_t r = p; r < s; r++)
        for (int32_t b = -1; b * K < H; b++) {
            // Band -1 begins one square above the area. Its rows are negative in the first half
            // and are skipped; in the second half they fill the top squares of the odd columns, so
            // phase K + 3 reaches row 3 there.
            int32_t row = r + b * K;
            if (row < 0 || row >= H)
                continue;
            for (int32_t i = 0; i * K < W; i++)
                if (((i + b) & 1) == 0)
                    put(area, end, i * K, row, K, 1, target, i * K, row);
        }
    state.previous = uint32_t(s);
    return true;
}

// Replaces a sixteenth of the columns of every row per phase. The result builds up in the start
// image itself, which is overwritten and holds the end image's pixels once all 16 phases are done.
// Both images must be present, as they are read without a null check.
bool dissolveeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                         uint16_t, uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.previous = 0;
    uint32_t s = progress(elapsed, 16, duration);
    uint32_t p = state.previous;
    if (s <= p)
        return false;
    // The rows are accessed directly here, without the clipping of KXU_effectcopy, so the bounds
    // are the smallest of the area and both images.
    uint32_t W = std::min<uint32_t>({area.width, start->width, end->width});
    uint32_t H = std::min<uint32_t>({area.height, start->height, end->height});
    for (uint32_t i = p; i < s; i++)
        for (uint32_t r = 0; r < H; r++) {
            uint32_t *to = start->row(r);
            const uint32_t *from = end->row(r);
            // The row number shifts the choice, so neighbouring rows change different columns. In
            // phase 0, row 0 takes columns 6, 22, 38 and so on, and row 1 takes 4, 20, 36. The
            // table holds each of 0 to 15 once, so no column is missed or repeated over the 16
            // phases.
            for (uint32_t c = dissolve_array[(dissolve_array[i] + r) & 15]; c < W; c += 16)
                to[c] = from[c];
        }
    put(area, start, 0, 0, area.width, area.height, target, 0, 0);
    state.previous = s;
    return true;
}

// Opening grows a centred rectangle of the end image; any other direction shrinks a centred
// rectangle of the start image and fills the ring around it from the end image.
bool iriseffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                     uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    if (elapsed == 0)
        state.rect = {0, 0, 0, 0};
    int32_t W = area.width, H = area.height;
    int32_t w, h;
    if (direction == KX_EFFECT_OPEN) {
        w = int32_t(progress(elapsed, uint32_t(W), duration));
        h = int32_t(progress(elapsed, uint32_t(H), duration));
    } else {
        w = W - int32_t(progress(elapsed, uint32_t(W), duration));
        h = H - int32_t(progress(elapsed, uint32_t(H), duration));
    }
    const KXRectangle O = state.rect;
    if (w == O.width && h == O.height)
        return false;
    // N in the area's own coordinates.
    int32_t nx = (W - w) >> 1, ny = (H - h) >> 1;
    if (direction == KX_EFFECT_OPEN) {
        put(area, end, nx, ny, w, h, target, nx, ny);
    } else {
        // The ring between the old and new rectangles, as four strips that do not overlap: left
        // and right at the old height, top and bottom only as wide as the new rectangle. Going
        // from 80 x 80 to 60 x 60 in a 100 x 100 area, each is 10 pixels thick. The first frame
        // has no old rectangle and skips this.
        if (O.width != 0 && O.height != 0) {
            int32_t ox = O.x, oy = O.y, ow = O.width, oh = O.height;
            put(area, end, ox, oy, nx - ox, oh, target, ox, oy);
            put(area, end, nx + w, oy, ox + ow - (nx + w), oh, target, nx + w, oy);
            put(area, end, nx, oy, w, ny - oy, target, nx, oy);
            put(area, end, nx, ny + h, w, oy + oh - (ny + h), target, nx, ny + h);
        }
        put(area, start, nx, ny, w, h, target, nx, ny);
    }
    state.rect = {int16_t(nx), int16_t(ny), uint16_t(w), uint16_t(h)};
    return true;
}

// Squeezes the start image into ever fewer rows and fills the rows it gives up from the end image.
// The call at elapsed 0 must come first, since it creates the scratch surface; if that fails,
// every step answers false.
bool shrinkeffect_step(const KXRectangle &area, KXSurface *target, KXSurface *start, KXSurface *end,
                       uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    uint32_t W = area.width, H = area.height;
    if (elapsed == 0) {
        freescratch();
        state.scratch = KXG_surface_create(W, H);
        state.previous = H;
    }
    bool changed = false;
    uint32_t n = H - progress(elapsed, H, duration);
    uint32_t q = state.previous;
    if (state.scratch != nullptr && n != 0 && n != q) {
        // Where the squeezed image begins: against the bottom, centred, or at the top for any
        // other direction.
        uint32_t offset = direction == KX_EFFECT_BOTTOM   ? H - n
                          : direction == KX_EFFECT_CENTER ? (H - n) >> 1
                                                          : 0;
        scaledrows(area, start, target, n, offset);
        int32_t Hs = int32_t(H), ns = int32_t(n), qs = int32_t(q);
        if (direction == KX_EFFECT_BOTTOM) {
            put(area, end, 0, Hs - qs, int32_t(W), qs - ns, target, 0, Hs - qs);
        } else if (direction == KX_EFFECT_CENTER) {
            // The extra row makes up for halving an odd difference. With H 100, q 80 and n 75,
            // rows 10 to 11 and 87 to 89 become free; w is 3, which covers the larger side.
            int32_t w = ((qs - ns) >> 1) + 1;
            int32_t top = (Hs - qs) >> 1, bottom = (ns + Hs) >> 1;
            put(area, end, 0, top, int32_t(W), w, target, 0, top);
            put(area, end, 0, bottom, int32_t(W), w, target, 0, bottom);
        } else {
            put(area, end, 0, ns, int32_t(W), qs - ns, target, 0, ns);
        }
        state.previous = n;
        changed = true;
    }
    if (elapsed >= duration)
        freescratch();
    return changed;
}

// The reverse of shrink: the end image is scaled to a growing height. Each frame covers the one
// before it, so no rows need filling, and those not yet reached keep what the target shows.
bool stretcheffect_step(const KXRectangle &area, KXSurface *target, KXSurface *, KXSurface *end,
                        uint16_t direction, uint32_t elapsed, uint32_t duration)
{
    uint32_t H = area.height;
    if (elapsed == 0) {
        freescratch();
        state.scratch = KXG_surface_create(area.width, H);
        state.previous = 0;
    }
    bool changed = false;
    uint32_t n = progress(elapsed, H, duration);
    if (state.scratch != nullptr && n != state.previous) {
        uint32_t offset = direction == KX_EFFECT_BOTTOM   ? H - n
                          : direction == KX_EFFECT_CENTER ? (H - n) >> 1
                                                          : 0;
        scaledrows(area, end, target, n, offset);
        state.previous = n;
        changed = true;
    }
    // The check on elapsed is outside the drawing branch, so the scratch surface is released even
    // when the last call draws nothing.
    if (elapsed >= duration)
        freescratch();
    return changed;
}

// Gives null for a kind without a built-in stepper, so callers must test the result. The steppers
// share one state: run one effect at a time and call it first with elapsed 0.
KXEffectStepper KXU_effectstepper(uint16_t kind)
{
    switch (kind) {
    case KX_EFFECT_BARN:
        return barneffect_step;
    case KX_EFFECT_CHECKERBOARD:
        return checkerboardeffect_step;
    case KX_EFFECT_DISSOLVE:
        return dissolveeffect_step;
    case KX_EFFECT_IRIS:
        return iriseffect_step;
    case KX_EFFECT_PUSH:
        return pusheffect_step;
    case KX_EFFECT_REVEAL:
        return revealeffect_step;
    case KX_EFFECT_SCROLL:
        return scrolleffect_step;
    case KX_EFFECT_SHRINK:
        return shrinkeffect_step;
    case KX_EFFECT_STRETCH:
        return stretcheffect_step;
    case KX_EFFECT_VENETIAN:
        return venetianeffect_step;
    case KX_EFFECT_WIPE:
        return wipeeffect_step;
    default:
        return nullptr;
    }
}

uint32_t KXU_effectduration(uint16_t kind, uint16_t speed, uint16_t rate)
{
    // "very" alone (29) would divide by zero: it takes the very slow duration.
    int32_t divisor = speed <= KX_EFFECT_VERY ? 1 : int32_t(speed) - KX_EFFECT_VERY;
    // A higher speed divides the rate further: speed 31 gives divisor 2, so a rate of 1000 becomes
    // 500. The result is raised to at least 1, so a zero or small rate never yields a zero
    // duration.
    int32_t d = int32_t(rate) / divisor;
    if (d < 1)
        d = 1;
    // Doubled after the minimum is applied, so a dissolve lasts at least 2.
    if (kind == KX_EFFECT_DISSOLVE)
        d *= 2;
    return uint32_t(d);
}
