// The vector movie: checking and converting its blob, and drawing its frames into a pixmap.
//
// The blob's tables follow each other with no padding, so its 16- and 32-bit words need not be
// aligned: every word is read and written through memcpy.
#include "vectormovie.h"

#include <cstring>
#include <new>

#include "combiner.h"
#include "path.h"
#include "pixmap.h"
#include "raster.h"
#include "uidc.h"

namespace
{

// Sizes in bytes within the blob. An item is four 16-bit words, a transform six 32-bit ones.
// Display lists and paths also start with a 4-byte header each, which the code below adds as a
// plain 4.
enum {
    HEADER = 20,    // the fixed header before the frame table
    ITEM = 8,       // a display-list item
    COLOUR = 4,     // a colour
    STROKE = 8,     // a stroke style
    TRANSFORM = 24, // a transform
};

// Reads the blob's original big-endian order on any host: bytes 0x01 0x2C give 256 + 44 = 300. Use
// it before a word is converted and load16 afterwards.
uint16_t be16(const uint8_t *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint16_t load16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

int32_t load32(const uint8_t *p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Leaves the word in the host's own order. On a little-endian host a second call would undo the
// first, so each word must pass through here exactly once.
void swap16(uint8_t *p)
{
    uint16_t v = be16(p);
    memcpy(p, &v, 2);
}

void swap32(uint8_t *p)
{
    // The bytes are widened to unsigned before the shift, since a top byte of 128 or more shifted
    // by 24 would not fit a signed int.
    uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    memcpy(p, &v, 4);
}

// The points a path command takes; -1 for a code that is not a command.
int commandpoints(uint8_t op)
{
    switch (op) {
    case KX_PATH_END:
    case KX_PATH_CLOSE:
        return 0;
    case KX_PATH_MOVE:
    case KX_PATH_LINE:
        return 1;
    case KX_PATH_CUBIC:
        return 3;
    case KX_PATH_QUAD:
        return 2;
    default:
        return -1;
    }
}

// The movie's colour painter: rows of the pixmap, each pixel mixed with one opaque colour by the
// coverage. The viewport's corner is pixel (0, 0) of the pixmap.
struct MovieCombiner : KXCombiner {
    uint32_t colour;
    uint32_t *pixels; // the pixmap's first row
    int32_t left;
    int32_t top;
    uint32_t *current; // the row begin or advance reached
    int32_t y;
};

void movie_begin(KXCombiner *self, uint32_t y)
{
    MovieCombiner *c = static_cast<MovieCombiner *>(self);
    c->y = int32_t(y);
    // y counts in the viewport's coordinates and stride in pixels, not bytes. With top at 10, y =
    // 12 gives the third row, pixels + 2 * stride.
    c->current = c->pixels + ptrdiff_t(c->y - c->top) * c->stride;
}

void movie_advance(KXCombiner *self, int32_t rows)
{
    MovieCombiner *c = static_cast<MovieCombiner *>(self);
    c->y += rows;
    c->current = c->pixels + ptrdiff_t(c->y - c->top) * c->stride;
}

// Paints the half-open span from x0 up to but not including x1, on the row that movie_begin or
// movie_advance last set.
void movie_blend(KXCombiner *self, uint32_t x0, uint32_t x1, uint8_t coverage)
{
    MovieCombiner *c = static_cast<MovieCombiner *>(self);
    if (coverage == 0)
        return;
    uint32_t *row = c->current;
    // Signed, so that the subtraction from x below is done in signed arithmetic and does not wrap.
    const ptrdiff_t left = c->left;
    if (coverage == 255) {
        for (uint32_t x = x0; x < x1; x++)
            row[ptrdiff_t(x) - left] = c->colour;
        return;
    }
    // Each byte becomes the colour scaled by the coverage plus the pixel scaled by the rest, each
    // rounded on its own; the two never add up past 255.
    const uint32_t ink = KXG_scalepixel(c->colour, coverage);
    // The two weights add up to 255: at coverage 128 the colour counts 128 parts and the old pixel
    // 127.
    for (uint32_t x = x0; x < x1; x++)
        row[ptrdiff_t(x) - left] = ink + KXG_scalepixel(row[ptrdiff_t(x) - left], 255u - coverage);
}

// Nothing is left to finish, as movie_blend writes straight into the pixels.
void movie_end(KXCombiner *) {}

} // namespace

// The movie takes ownership of data, which must come from new[] because the destructor uses
// delete[]. The contents are not looked at until open.
KXVectorMovie::KXVectorMovie(uint8_t *data, uint32_t size) : blob(data), length(size) {}

KXVectorMovie::~KXVectorMovie()
{
    if (opencount != 0) {
        // Forces the count to its last step, so that close frees the pixmap whatever the count
        // was.
        opencount = 1;
        close();
    }
    delete[] blob;
}

// Gives a right value only after convert, and does not check the offset; callers take their
// offsets from tables that validate has walked.
uint16_t KXVectorMovie::word(uint32_t offset) const
{
    return load16(blob + offset);
}

// Works on the blob in its original byte order, so it must run before convert. Each table's extent
// is tested before anything in it is read; bytes left over after the last path are accepted.
bool KXVectorMovie::validate(const uint8_t *b, uint32_t size)
{
    if (b == nullptr || size < HEADER)
        return false;
    const uint32_t nframes = be16(b + 6), nlists = be16(b + 8), ncolours = be16(b + 10),
                   nstrokes = be16(b + 12), ntransforms = be16(b + 14), npaths = be16(b + 16);
    // Offsets are 64-bit so that no count, however large, can wrap past the end.
    uint64_t at = HEADER;
    if (at + 2ull * nframes > size)
        return false;
    for (uint32_t i = 0; i < nframes; i++)
        if (be16(b + HEADER + 2 * i) > nlists)
            return false;
    at += 2ull * nframes;
    for (uint32_t l = 0; l < nlists; l++) {
        if (at + 4 > size)
            return false;
        const uint32_t n = be16(b + at);
        if (at + 4 + uint64_t(ITEM) * n > size)
            return false;
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t *item = b + at + 4 + ITEM * uint64_t(i);
            const uint32_t path = be16(item), transform = be16(item + 2), fill = be16(item + 4),
                           stroke = be16(item + 6);
            // All four numbers count from 1. The path is required, while 0 for the transform, fill
            // or stroke means the item has none.
            if (path < 1 || path > npaths || transform > ntransforms || fill > ncolours || stroke > nstrokes)
                return false;
        }
        at += 4 + uint64_t(ITEM) * n;
    }
    at += uint64_t(COLOUR) * ncolours + uint64_t(STROKE) * nstrokes + uint64_t(TRANSFORM) * ntransforms;
    if (at > size)
        return false;
    for (uint32_t p = 0; p < npaths; p++) {
        if (at + 4 > size)
            return false;
        const uint32_t ncommands = be16(b + at), npoints = be16(b + at + 2);
        // An odd number of command bytes is padded to keep the points on an even distance: 3
        // commands and 4 points take 4 + 4 + 16 = 24 bytes.
        const uint64_t total = 4 + uint64_t(ncommands + (ncommands & 1)) + 4ull * npoints;
        if (at + total > size)
            return false;
        // The end command must come within the path's commands, and the commands before it may
        // take no more points than the path holds.
        const uint8_t *commands = b + at + 4;
        uint32_t taken = 0;
        bool ended = false;
        for (uint32_t i = 0; i < ncommands && !ended; i++) {
            int k = commandpoints(commands[i]);
            if (k < 0)
                return false;
            taken += uint32_t(k);
            ended = commands[i] == KX_PATH_END;
        }
        // A path without commands fails here too, as ended stays false. Points beyond those the
        // commands take are allowed.
        if (!ended || taken > npoints)
            return false;
        at += total;
    }
    return true;
}

// Puts the words in host order, in place. It relies on validate for all its bounds and must run
// once only, which converted records.
void KXVectorMovie::convert()
{
    // The counts are taken before the header is swapped, because be16 would misread them
    // afterwards. Lists and paths below follow the same order.
    const uint32_t nframes = be16(blob + 6), nlists = be16(blob + 8), ncolours = be16(blob + 10),
                   nstrokes = be16(blob + 12), ntransforms = be16(blob + 14), npaths = be16(blob + 16);
    for (uint32_t i = 0; i < 10; i++)
        if (i != 2 && i != 9)
            swap16(blob + 2 * i);
    uint32_t at = HEADER;
    for (uint32_t i = 0; i < nframes; i++, at += 2)
        swap16(blob + at);
    for (uint32_t l = 0; l < nlists; l++) {
        const uint32_t n = be16(blob + at);
        swap16(blob + at);
        // Steps over the list's second word as well, which is not swapped.
        at += 4;
        for (uint32_t i = 0; i < 4 * n; i++, at += 2)
            swap16(blob + at);
    }
    // Colours are single bytes and need no conversion; of a stroke style only the 16-bit width at
    // offset 4 does.
    at += COLOUR * ncolours;
    for (uint32_t s = 0; s < nstrokes; s++, at += STROKE)
        swap16(blob + at + 4);
    for (uint32_t t = 0; t < ntransforms; t++, at += TRANSFORM)
        for (uint32_t k = 0; k < 6; k++)
            swap32(blob + at + 4 * k);
    for (uint32_t p = 0; p < npaths; p++) {
        const uint32_t ncommands = be16(blob + at), npoints = be16(blob + at + 2);
        swap16(blob + at);
        swap16(blob + at + 2);
        at += 4 + ncommands + (ncommands & 1);
        for (uint32_t i = 0; i < 2 * npoints; i++, at += 2)
            swap16(blob + at);
    }
    converted = true;
}

// Does not free an earlier pixmap: a caller that holds one has to release it first, as setviewport
// does.
void KXVectorMovie::makepixmap()
{
    pixmap = KXscreen->createpixmap(viewport.width, viewport.height, 32, false);
}

void KXVectorMovie::open()
{
    // A repeated call changes nothing, which lets the frame methods below call open each time they
    // run.
    if (opencount != 0)
        return;
    // The blob stays converted after close, and validate would misread it then, so reopening skips
    // both steps. A blob that fails leaves opencount at 0.
    if (!converted) {
        if (!validate(blob, length))
            return;
        convert();
    }
    const uint32_t nlists = word(8), ncolours = word(10), nstrokes = word(12), ntransforms = word(14),
                   npaths = word(16);
    // The tables were checked when the blob was converted; walk them for the pointer arrays.
    uint32_t at = HEADER + 2 * uint32_t(word(6));
    frames = HEADER;
    lists.clear();
    paths.clear();
    lists.reserve(nlists);
    for (uint32_t l = 0; l < nlists; l++) {
        lists.push_back(at);
        at += 4 + ITEM * uint32_t(word(at));
    }
    colours = at;
    strokes = colours + COLOUR * ncolours;
    transforms = strokes + STROKE * nstrokes;
    at = transforms + TRANSFORM * ntransforms;
    paths.reserve(npaths);
    for (uint32_t p = 0; p < npaths; p++) {
        paths.push_back(at);
        const uint32_t ncommands = word(at);
        at += 4 + ncommands + (ncommands & 1) + 4 * uint32_t(word(at + 2));
    }
    opencount = 1;
    rendered = false;
    // Must come before makepixmap, which takes its size from the viewport.
    viewport = {0, 0, word(0), word(2)};
    current = 0;
    makepixmap();
}

void KXVectorMovie::close()
{
    if (opencount == 0 || --opencount != 0)
        return;
    KXscreen->freepixmap(pixmap);
    pixmap = nullptr;
    // Swapping with an empty vector releases the storage, which clear would keep.
    std::vector<uint32_t>().swap(lists);
    std::vector<uint32_t>().swap(paths);
    frames = colours = strokes = transforms = 0;
    rendered = false;
}

void KXVectorMovie::setviewport(const KXRectangle &r)
{
    if (r.x == viewport.x && r.y == viewport.y && r.width == viewport.width && r.height == viewport.height)
        return;
    viewport = r;
    if (pixmap != nullptr)
        KXscreen->freepixmap(pixmap);
    makepixmap();
    // The new pixmap holds no drawing yet. A mere move needs a redraw as well, since the
    // viewport's corner decides which pixel a point falls on.
    rendered = false;
}

uint32_t KXVectorMovie::getframecount()
{
    open();
    return isopened() ? word(6) : 0;
}

void KXVectorMovie::setcurrentframe(uint32_t n)
{
    open();
    if (!isopened())
        return;
    const int32_t count = word(6);
    int32_t wanted = int32_t(n);
    if (wanted > count)
        wanted = count;
    // n counts from 1 and current from 0. With 5 frames, n = 9 is cut to 5 and stored as 4; both 0
    // and 1 give 0.
    const int32_t next = wanted < 1 ? 0 : wanted - 1;
    // Only a change of display list calls for a redraw, so frames that share a list keep the drawn
    // pixmap. The count is tested first because an empty movie has no frame table to read.
    if (count != 0 && word(frames + 2 * uint32_t(current)) != word(frames + 2 * uint32_t(next)))
        rendered = false;
    current = next;
}

uint32_t KXVectorMovie::getcurrentframe()
{
    open();
    return isopened() ? uint32_t(current) : 0;
}

// Draws only when something has changed since the last drawing. The movie keeps ownership of the
// pixmap, and close or a new viewport frees it, so callers should not hold on to it.
drawable *KXVectorMovie::getpixmap()
{
    if (!isopened())
        return nullptr;
    if (!rendered)
        render();
    return pixmap;
}

void KXVectorMovie::render()
{
    if (!isopened() || pixmap == nullptr || rendered)
        return;
    void *data = nullptr;
    uint32_t stride = 0;
    KXBitmap *image = nullptr;
    // Drawing goes straight into the pixmap's memory if it can be locked, otherwise into an image
    // copy that is put back at the end.
    bool locked = KXscreen->lockpixmap(pixmap, data, stride);
    if (!locked) {
        image = KXscreen->getimage(pixmap, 0, 0, viewport.width, viewport.height, false);
        if (image != nullptr) {
            data = image->data;
            stride = image->bytes_per_line;
        }
    }
    if (data != nullptr) {
        // Clears every pixel to zero, alpha included, so what no item covers stays transparent.
        memset(data, 0, size_t(viewport.height) * stride);
        const uint32_t list = word(6) == 0 ? 0 : word(frames + 2 * uint32_t(current));
        MovieCombiner c;
        c.begin = movie_begin;
        c.advance = movie_advance;
        c.blend = movie_blend;
        c.combine = nullptr;
        c.end = movie_end;
        c.bits = static_cast<uint32_t *>(data);
        // The screen gives the stride in bytes; the combiner steps through 32-bit pixels.
        c.stride = stride / 4;
        c.pixels = static_cast<uint32_t *>(data);
        c.left = viewport.x;
        c.top = viewport.y;
        c.current = c.pixels;
        c.y = viewport.y;
        c.colour = 0xFF000000u;
        const uint32_t nitems = list == 0 ? 0 : word(lists[list - 1]);
        // Items are painted in list order, so later ones cover earlier ones.
        for (uint32_t i = 0; i < nitems; i++) {
            const uint32_t item = lists[list - 1] + 4 + ITEM * i;
            const uint32_t path = paths[word(item) - 1];
            const uint32_t transform = word(item + 2), fill = word(item + 4), stroke = word(item + 6);
            const uint32_t ncommands = word(path), npoints = word(path + 2);
            const uint8_t *commands = blob + path + 4;
            const uint8_t *source = commands + ncommands + (ncommands & 1);
            // When memory runs out the loop is left rather than the method, so the unlock or the
            // image's release below still happens.
            int32_t *points = new (std::nothrow) int32_t[2 * size_t(npoints) + 1];
            if (points == nullptr)
                break;
            // The identity in 16.16 fixed point, where 1 << 16 stands for 1.0. The translation is
            // added after the shift and so is in whole units: a = 131072 (2.0), x = 10, cc = 0 and
            // tx = 5 give 20 + 5 = 25.
            int64_t a = 1 << 16, b = 0, cc = 0, d = 1 << 16, tx = 0, ty = 0;
            if (transform != 0) {
                const uint8_t *t = blob + transforms + TRANSFORM * (transform - 1);
                a = load32(t);
                b = load32(t + 4);
                cc = load32(t + 8);
                d = load32(t + 12);
                tx = load32(t + 16);
                ty = load32(t + 20);
            }
            for (uint32_t k = 0; k < npoints; k++) {
                // Coordinates are signed, so the unsigned word is cast to int16_t before widening:
                // 0xFFFF becomes -1.
                const int64_t x = int16_t(load16(source + 4 * k)), y = int16_t(load16(source + 4 * k + 2));
                if (transform == 0) {
                    points[2 * k] = int32_t(x);
                    points[2 * k + 1] = int32_t(y);
                } else {
                    // Products and sums in 64 bits, shifted arithmetically, kept in 32.
                    points[2 * k] = int32_t(uint32_t(uint64_t(((a * x + cc * y) >> 16) + tx)));
                    points[2 * k + 1] = int32_t(uint32_t(uint64_t(((b * x + d * y) >> 16) + ty)));
                }
            }
            if (fill != 0) {
                const uint8_t *rgb = blob + colours + COLOUR * (fill - 1);
                // The bytes are red, green and blue, and alpha is forced to opaque: 255, 128, 0
                // gives 0xFFFF8000. The fourth byte is not used.
                c.colour = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
                KXPath::fill(commands, points, &c, viewport, false);
            }
            // Drawn after the fill, so that an item with both has its outline on top.
            if (stroke != 0) {
                const uint8_t *style = blob + strokes + STROKE * (stroke - 1);
                c.colour = 0xFF000000u | uint32_t(style[0]) << 16 | uint32_t(style[1]) << 8 | style[2];
                KXStrokeStyle line;
                line.style = 1;
                // Only the width comes from the blob; the other settings are the same for each
                // stroke.
                line.width = load16(style + 4);
                line.cap = 0;
                line.join = 2;
                KXPath::stroke(commands, points, &c, viewport, &line);
            }
            delete[] points;
        }
    }
    if (locked) {
        KXscreen->unlockpixmap(pixmap, data, stride);
    } else if (image != nullptr) {
        KXscreen->putimage(pixmap, image, 0, 0, 0, 0, viewport.width, viewport.height);
        KXscreen->destroyimage(image);
    }
    rendered = true;
}
