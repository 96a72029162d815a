// An image's picture as plain pixels: read at the control's size, made the stored data again
// (the colour table counted from the pixels, then the compression the paint settings ask for),
// and the whole-picture transforms: flip, rotation and crop.
#include "image.h"

#include "gif.h"
#include "pngjpeg.h"
#include "raster.h"

#include <cmath>
#include <unordered_map>

namespace
{

// Multiplying a byte by 257 repeats it in both halves of the 16-bit channel, so 0 stays 0, 0x80
// becomes 0x8080 and 255 becomes 65,535, the full range.
KXColor colorof(uint32_t v)
{
    KXColor c{};
    c.pixel = v & 0x00FFFFFF;
    c.red = uint16_t(((v >> 16) & 0xFF) * 257);
    c.green = uint16_t(((v >> 8) & 0xFF) * 257);
    c.blue = uint16_t((v & 0xFF) * 257);
    return c;
}

// A 1-bit plane of the stored layout (rows padded to 4 bytes, most significant bit first) with
// a bit wherever set(i) holds, byte run-length coded.
template <typename Test> std::vector<uint8_t> codedplane(uint16_t width, uint16_t height, Test set)
{
    KXBitmap plane{};
    plane.width = width;
    plane.height = height;
    plane.depth = 1;
    plane.bits_per_pixel = 1;
    plane.bytes_per_line = KXU_rasterbytes(width, 1);
    // The extra byte keeps the buffer from being empty even when the picture has no rows.
    std::vector<uint8_t> bits(size_t(plane.bytes_per_line) * height + 1, 0);
    for (size_t y = 0; y < height; y++)
        for (size_t x = 0; x < width; x++)
            if (set(y * width + x))
                bits[y * plane.bytes_per_line + x / 8] |= uint8_t(0x80 >> (x % 8));
    plane.data = bits.data();
    return KXImage::encode_plane(&plane);
}

// The 6 x 6 x 6 colour cube a true-colour picture is reduced to for GIF, with the quantisation
// error carried along each row (odd rows from right to left) unless dither is off.
void cubeindices(const KXPixels &p, bool dither, std::vector<KXColor> &table, std::vector<uint8_t> &indices)
{
    table.clear();
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++)
                table.push_back(colorof(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51)));
    // Picks the nearest of the six levels 0, 51 ... 255. The carried error can push v outside 0 to
    // 255, and the two limits are exactly where the formula would leave 0 to 5: -26 would give -1
    // and 282 would give 6.
    auto level = [](int v) { return v < -25 ? 0 : v > 281 ? 5 : (v * 5 + 128) >> 8; };
    indices.assign(size_t(p.width) * p.height, 0);
    for (int y = 0; y < p.height; y++) {
        // The error starts at zero on each row, so nothing passes from one row to the next.
        int er = 0, eg = 0, eb = 0;
        bool back = dither && (y & 1) != 0;
        for (int n = 0; n < p.width; n++) {
            int x = back ? p.width - 1 - n : n;
            uint32_t v = p.pixels[size_t(y) * p.width + size_t(x)];
            int r = int((v >> 16) & 0xFF) + er, g = int((v >> 8) & 0xFF) + eg, b = int(v & 0xFF) + eb;
            int lr = level(r), lg = level(g), lb = level(b);
            // This index must match the order the table was filled in above, red outermost and
            // blue innermost. The highest is 215.
            indices[size_t(y) * p.width + size_t(x)] = uint8_t(36 * lr + 6 * lg + lb);
            // The whole error goes to the next pixel in the direction of travel. Two reds of 120:
            // the first takes level 2 (102) and leaves 18; the second counts as 138, takes level 3
            // (153) and leaves -15.
            if (dither) {
                er = r - 51 * lr;
                eg = g - 51 * lg;
                eb = b - 51 * lb;
            }
        }
    }
}

// Mixes two channel values, f = 0 giving a and f = 255 giving b. Adding 128 and then t >> 8
// divides by 255 with rounding and without a division: a = 0, b = 255, f = 128 gives 128.
uint8_t blend(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t t = a * (255 - f) + b * f + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

} // namespace

// Fills out with the picture by one of two ways: from the opened form for an open image or one
// that shows a file, otherwise from the stored data through controlpixels. When it returns false,
// out may be partly filled and must not be used.
bool KXImage::getpixels(KXPixels &out)
{
    out = KXPixels();
    // An open image gives its kept picture; a closed one is opened for the moment, which also
    // reads the file it shows.
    if (opened != 0 || getflag(F_HAS_FILENAME)) {
        std::unique_ptr<Opened> once;
        Opened *o = useopened(once);
        if (o == nullptr || !o->ok)
            return false;
        // A picture opened just for this call can be moved out, as it is about to be destroyed.
        // The one an open image keeps has to be copied.
        if (once != nullptr)
            out = std::move(once->pixels);
        else
            out = o->pixels;
        return true;
    }
    std::vector<uint8_t> alpha;
    if (!controlpixels(out.pixels, out.mask, &alpha))
        return false;
    out.width = rect.width;
    out.height = rect.height;
    if (out.pixels.size() != size_t(out.width) * out.height)
        return false;
    // A mask or alpha of the wrong length is dropped rather than kept, because the code that uses
    // them indexes them by pixel number.
    if (out.mask.size() != out.pixels.size())
        out.mask.clear();
    if (alpha.size() == out.pixels.size())
        out.alpha = std::move(alpha);
    return true;
}

// Builds the table in order of first appearance and gives each pixel its place in it. Pixels that
// aren't opaque add no colour and keep index 0, so an index of 0 alone doesn't prove that a pixel
// has the first colour. One colour beyond maximum empties both results and returns false.
bool KXImage::countcolors(const KXPixels &p, uint16_t maximum, std::vector<KXColor> &table,
                          std::vector<uint16_t> &indices)
{
    table.clear();
    indices.assign(p.pixels.size(), 0);
    std::unordered_map<uint32_t, uint16_t> seen;
    for (size_t i = 0; i < p.pixels.size(); i++) {
        if (!p.opaque(i))
            continue;
        uint32_t v = p.pixels[i] & 0x00FFFFFF;
        auto found = seen.find(v);
        if (found == seen.end()) {
            if (table.size() >= maximum) {
                table.clear();
                indices.clear();
                return false;
            }
            found = seen.emplace(v, uint16_t(table.size())).first;
            table.push_back(colorof(v));
        }
        indices[i] = found->second;
    }
    return true;
}

// Replaces the stored picture with p. It counts the colours, resets the fields that described the
// old data, then writes either a PNG, JPEG or GIF, or the plain layouts: one plane for each
// colour, 4-bit indices, 8-bit indices or true colour. Callers must have read the old picture
// first, since the colour table, the file name and the angle are gone afterwards.
void KXImage::storepixels(const KXPixels &p, const KXCompression &how)
{
    const uint16_t w = p.width, h = p.height;
    const size_t count = size_t(w) * h;
    bool holes = false;
    // A mask counts only if it has one entry for each pixel and at least one of them is zero. A
    // mask that is opaque throughout is not stored.
    if (p.mask.size() == count)
        for (size_t i = 0; i < count && !holes; i++)
            holes = p.mask[i] == 0;
    KXPixels src;
    src.width = w;
    src.height = h;
    src.pixels = p.pixels;
    src.pixels.resize(count, 0);
    if (holes)
        src.mask = p.mask;
    const bool withalpha = p.alpha.size() == count;

    std::vector<KXColor> table;
    std::vector<uint16_t> indices;
    // The count runs even when true colour is asked for, so table and indices may be filled while
    // indexed is false. Later steps must test indexed, not the table.
    bool indexed = countcolors(src, 256, table, indices) && !how.truecolor;

    freeraw();
    setcolortable(nullptr, 0);
    flags &=
        ~uint32_t(F_COMPRESSION | F_NEED_FLIP | F_HAS_FILENAME | F_IMAGE_PAD | F_HAS_ANGLE | F_TRUE_COLOR);
    flags |= 4;
    filename.clear();
    angle = 0;
    storedwidth = w;
    storedheight = h;
    // With the location locked, the control keeps its size even if the picture's differs.
    if (!getflag(F_LOCK_LOCATION)) {
        rect.width = w;
        rect.height = h;
    }
    if (count == 0)
        return;

    std::vector<std::vector<uint8_t>> blobs(1);
    std::vector<uint8_t> maskblob;
    const uint16_t format = how.format;
    // Alpha overrides the chosen format: of the layouts written here, only PNG keeps partial
    // transparency. Without alpha, 7 gives PNG, 5 JPEG and 4 GIF.
    if (withalpha || format == 4 || format == 5 || format == 7) {
        std::vector<uint8_t> small(indices.begin(), indices.end());
        if (withalpha || format == 7) {
            // A PNG palette has at most 256 entries, so a picture with 256 colours and holes as
            // well is written as full pixels instead.
            if (indexed && !withalpha && !table.empty() && (table.size() < 256 || !holes)) {
                blobs[0] = KXPNG_encodeindexed(small.data(), w, h, table.data(), uint16_t(table.size()),
                                               holes ? src.mask.data() : nullptr);
            } else {
                std::vector<uint32_t> argb(count);
                for (size_t i = 0; i < count; i++) {
                    // Where alpha is given it decides alone and the mask isn't looked at;
                    // otherwise the mask becomes 255 or 0.
                    uint32_t a = withalpha ? p.alpha[i] : src.opaque(i) ? 255 : 0;
                    argb[i] = (a << 24) | (src.pixels[i] & 0x00FFFFFF);
                }
                blobs[0] = KXPNG_encode(argb.data(), w, h, withalpha || holes);
            }
            flags |= F_PNG;
        } else if (format == 5) {
            // JPEG has no transparency, so a hole ends up as whatever colour its pixel holds.
            std::vector<uint32_t> rgb(count);
            for (size_t i = 0; i < count; i++)
                rgb[i] = src.pixels[i] & 0x00FFFFFF;
            blobs[0] = KXJPEG_encode(rgb.data(), w, h, how.quality);
            flags |= F_JPEG;
        } else {
            // Reached with more than 256 colours or when true colour was asked for. The cube
            // replaces whatever table and indices the count left behind.
            if (!indexed) {
                cubeindices(src, !getflag(F_DONT_DITHER), table, small);
            } else if (table.empty()) {
                // With nothing opaque the indices are all 0, and this single black entry gives
                // them something to point to.
                table.push_back(colorof(0));
            }
            blobs[0] = KXGIF_encode(small.data(), w, h, table.data(), uint16_t(table.size()),
                                    holes ? src.mask.data() : nullptr);
            flags |= F_GIF;
        }
        setstoreddata(std::move(blobs), {});
        return;
    }

    if (!indexed) {
        flags |= F_TRUE_COLOR;
        blobs[0] = true_encode(src.pixels.data(), count);
    } else if (table.empty()) {
        // Nothing opaque: no colours, no data.
        return;
    } else if (table.size() <= MAX_PLANES) {
        blobs.assign(table.size(), {});
        // The opaque test is needed because holes carry index 0 and would otherwise be drawn in
        // the plane of the first colour.
        for (size_t c = 0; c < table.size(); c++)
            blobs[c] = codedplane(w, h, [&](size_t i) { return indices[i] == c && src.opaque(i); });
    } else if (table.size() <= 16) {
        // Two pixels share a byte, the even column in the low half. Indices 3 and 10 make 0xA3,
        // and a row of 5 pixels takes 3 bytes.
        size_t rowbytes = (size_t(w) + 1) / 2;
        std::vector<uint8_t> rows(rowbytes * h, 0);
        for (size_t y = 0; y < h; y++)
            for (size_t x = 0; x < w; x++) {
                uint8_t v = uint8_t(indices[y * w + x]);
                rows[y * rowbytes + x / 2] |= (x & 1) ? uint8_t(v << 4) : v;
            }
        blobs[0] = run_encode(rows.data(), rows.size());
    } else {
        std::vector<uint8_t> rows(indices.begin(), indices.end());
        blobs[0] = run_encode(rows.data(), rows.size());
    }
    if (holes)
        maskblob = codedplane(w, h, [&](size_t i) { return src.mask[i] != 0; });
    // Only the plain layouts get here. The PNG and GIF branches have already returned, having
    // passed their table to the encoder instead.
    if (indexed)
        setcolortable(table.data(), uint16_t(table.size()));
    setstoreddata(std::move(blobs), std::move(maskblob));
}

// Works backwards: for each target pixel it looks up the source pixel to copy. In a row 4 wide, a
// horizontal flip makes column 0 read column 3. The mask and alpha must each be empty or as long
// as the pixels; empty ones stay empty.
KXPixels KXImage::flip_bitmap(const KXPixels &p, bool horizontal)
{
    KXPixels q;
    q.width = p.width;
    q.height = p.height;
    const size_t w = p.width, h = p.height;
    auto from = [&](size_t x, size_t y) { return horizontal ? y * w + (w - 1 - x) : (h - 1 - y) * w + x; };
    q.pixels.resize(p.pixels.size());
    q.mask.resize(p.mask.size());
    q.alpha.resize(p.alpha.size());
    for (size_t y = 0; y < h; y++)
        for (size_t x = 0; x < w; x++) {
            size_t i = y * w + x, j = from(x, y);
            q.pixels[i] = p.pixels[j];
            if (!p.mask.empty())
                q.mask[i] = p.mask[j];
            if (!p.alpha.empty())
                q.alpha[i] = p.alpha[j];
        }
    return q;
}

namespace
{

// blend() of the two channels in the halves of 0x00XX00YY words at once: each half's sum stays
// below 65,536, so the halves never carry into each other.
inline uint32_t blendhalves(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t t = a * (255 - f) + b * f + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// The four samples blended down each column by fy, then across by fx, channel by channel.
inline uint32_t blendfour(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx, uint32_t fy)
{
    const uint32_t m = 0x00FF00FFu;
    uint32_t rb = blendhalves(blendhalves(tl & m, bl & m, fy), blendhalves(tr & m, br & m, fy), fx);
    // Alpha and green are shifted down into the same halves that red and blue use, blended there,
    // and shifted back on return.
    uint32_t ag = blendhalves(blendhalves((tl >> 8) & m, (bl >> 8) & m, fy),
                              blendhalves((tr >> 8) & m, (br >> 8) & m, fy), fx);
    return rb | (ag << 8);
}

} // namespace

// Turns by a degrees, counterclockwise on screen, in two stages: an exact quarter or half turn
// brings the angle near zero, then a general rotation does the rest. For example, 100 becomes a
// quarter turn plus 10, and 46 a quarter turn minus 44. Angles above 315 go straight to the
// general stage. The range expected is 0 to 359.
std::vector<uint32_t> KXImage::rotate_bitmap(const std::vector<uint32_t> &pixels, uint16_t width,
                                             uint16_t height, int a, bool smooth, uint16_t &newwidth,
                                             uint16_t &newheight)
{
    size_t w = width, h = height;
    std::vector<uint32_t> turned;
    if (a > 45 && a <= 135) {
        turned.resize(w * h);
        for (size_t y = 0; y < h; y++)
            for (size_t x = 0; x < w; x++)
                turned[(w - 1 - x) * h + y] = pixels[y * w + x];
        std::swap(w, h);
        a -= 90;
    } else if (a > 135 && a <= 225) {
        turned.resize(w * h);
        for (size_t y = 0; y < h; y++)
            for (size_t x = 0; x < w; x++)
                turned[(h - 1 - y) * w + (w - 1 - x)] = pixels[y * w + x];
        a -= 180;
    } else if (a > 225 && a <= 315) {
        turned.resize(w * h);
        for (size_t y = 0; y < h; y++)
            for (size_t x = 0; x < w; x++)
                turned[x * h + (h - 1 - y)] = pixels[y * w + x];
        std::swap(w, h);
        a -= 270;
    }
    newwidth = uint16_t(w);
    newheight = uint16_t(h);
    // Multiples of 90 end here, their pixels moved but never resampled.
    if (a == 0)
        return turned.empty() ? pixels : turned;
    // Without a quarter turn the general rotation reads the pixels given.
    const uint32_t *source = turned.empty() ? pixels.data() : turned.data();

    const double rad = a * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    // The size of the upright box around the turned picture, rounded up: 100 x 50 at 30 degrees
    // needs 111.6 x 93.3, so 112 x 94.
    const uint16_t W = uint16_t(std::ceil(std::fabs(c) * double(w) + std::fabs(s) * double(h)));
    const uint16_t H = uint16_t(std::ceil(std::fabs(s) * double(w) + std::fabs(c) * double(h)));
    // Sine and cosine in 1/256ths, cut toward zero: the cosine of 45 degrees becomes 181. All
    // source positions below use this scale.
    const int32_t C = int32_t(256 * c), S = int32_t(256 * s);
    std::vector<uint32_t> out(size_t(W) * H, 0);
    const int32_t iw = int32_t(w), ih = int32_t(h);
    auto sample = [&](int32_t x, int32_t y) -> uint32_t {
        return x < 0 || y < 0 || x >= iw || y >= ih ? 0 : source[size_t(y) * w + size_t(x)];
    };
    for (int32_t i = 0; i < H; i++) {
        // Each result pixel is traced back to its place in the source, so the result has no gaps.
        // The offset from the result's centre is turned and added to the source's centre, 128 * iw
        // being half the width in 1/256ths. One step right then only adds C to x and S to y.
        int32_t x = C * (0 - W / 2) - S * (i - H / 2) + 128 * iw;
        int32_t y = S * (0 - W / 2) + C * (i - H / 2) + 128 * ih;
        uint32_t *row = out.data() + size_t(i) * W;
        for (int32_t j = 0; j < W; j++, x += C, y += S) {
            if (!smooth) {
                if (x >= 0 && (x >> 8) < iw && y >= 0 && (y >> 8) < ih)
                    row[j] = source[size_t(y >> 8) * w + size_t(x >> 8)];
                continue;
            }
            // The shift rounds down for negative positions too, so x = -64 gives column -1 with
            // fraction 192, mostly the edge column 0.
            const int32_t x0 = x >> 8, y0 = y >> 8;
            const uint32_t fx = uint32_t(x & 255), fy = uint32_t(y & 255);
            // As unsigned numbers, negative positions become huge, so one comparison checks both
            // ends. The limit is one short of the size because the right and lower neighbours are
            // read as well.
            if (uint32_t(x0) < uint32_t(iw - 1) && uint32_t(y0) < uint32_t(ih - 1)) {
                // All four samples inside the source.
                const uint32_t *top = source + size_t(y0) * w + size_t(x0);
                row[j] = blendfour(top[0], top[1], top[w], top[w + 1], fx, fy);
                continue;
            }
            if (x < -256 || x0 >= iw || y < -256 || y0 >= ih)
                continue;
            // Samples outside the source count as 0, so the border fades into transparency instead
            // of ending in steps.
            row[j] = blendfour(sample(x0, y0), sample(x0 + 1, y0), sample(x0, y0 + 1), sample(x0 + 1, y0 + 1),
                               fx, fy);
        }
    }
    newwidth = W;
    newheight = H;
    return out;
}

// Gives the size rotate_bitmap would produce without needing any pixels. The angle ranges and the
// rounding must stay the same in both, or the control's size would no longer fit the turned
// picture.
void KXImage::rotatedsize(uint16_t width, uint16_t height, int a, uint16_t &newwidth, uint16_t &newheight)
{
    // As rotate_bitmap: quarter turns first, then the rest by the general rotation.
    double w = width, h = height;
    if ((a > 45 && a <= 135) || (a > 225 && a <= 315))
        std::swap(w, h);
    if (a > 45 && a <= 135)
        a -= 90;
    else if (a > 135 && a <= 225)
        a -= 180;
    else if (a > 225 && a <= 315)
        a -= 270;
    newwidth = uint16_t(w);
    newheight = uint16_t(h);
    if (a == 0)
        return;
    const double rad = a * M_PI / 180.0, c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    newwidth = uint16_t(std::ceil(c * w + s * h));
    newheight = uint16_t(std::ceil(s * w + c * h));
}

// Records the angle to show and refits the control; the stored pixels aren't touched. Any whole
// number of degrees is accepted: -30 becomes 330.
void KXImage::setangleshown(int32_t a)
{
    a %= 360;
    if (a < 0)
        a += 360;
    angle = uint16_t(a);
    setflag(a != 0, F_HAS_ANGLE);
    if (getflag(F_LOCK_LOCATION) || storedwidth == 0 || storedheight == 0)
        return;
    // The new size comes from the stored size, not from the present rect, so repeated turns don't
    // make the control grow, and angle 0 brings back the stored size.
    uint16_t w = storedwidth, h = storedheight;
    if (a != 0)
        rotatedsize(storedwidth, storedheight, a, w, h);
    // The control keeps its centre: it moves by half the difference (toward minus infinity),
    // one more when that difference and the old size are both odd.
    auto shift = [](int32_t oldsize, int32_t newsize) {
        const int32_t d = oldsize - newsize;
        // From 100 to 113 the difference is -13 and the shift -7. From 101 to 114 the difference
        // is again -13, but the old size is odd, so the shift is -6.
        return (d >= 0 ? d / 2 : -((-d + 1) / 2)) + ((d & 1) != 0 && (oldsize & 1) != 0 ? 1 : 0);
    };
    // The position has to be worked out before the width and height are overwritten, as the shift
    // depends on the old size.
    rect.x = int16_t(rect.x + shift(rect.width, w));
    rect.y = int16_t(rect.y + shift(rect.height, h));
    rect.width = w;
    rect.height = h;
}

bool KXImage::flip(bool horizontal, const KXCompression &how)
{
    KXPixels p;
    if (!getpixels(p))
        return false;
    storepixels(flip_bitmap(p, horizontal), how);
    return true;
}

// Rotates the pixels themselves, unlike setangleshown, which only records an angle. The result is
// placed in a new picture around the old centre, trimmed, stored, and the control's rectangle is
// set to match.
bool KXImage::rotatepixels(int a, const KXCompression &how)
{
    KXPixels p;
    if (!getpixels(p))
        return false;
    const size_t count = p.pixels.size();
    // Premultiplied by the alpha (from the mask when there is none), rotated, then straight again.
    std::vector<uint32_t> argb(count);
    // Without premultiplying, smooth rotation would mix the hidden colours of transparent pixels
    // into the visible edge.
    for (size_t i = 0; i < count; i++) {
        uint32_t al = !p.alpha.empty() ? p.alpha[i] : p.opaque(i) ? 255 : 0;
        uint32_t v = p.pixels[i];
        uint32_t r = blend(0, (v >> 16) & 0xFF, al), g = blend(0, (v >> 8) & 0xFF, al),
                 b = blend(0, v & 0xFF, al);
        argb[i] = (al << 24) | (r << 16) | (g << 8) | b;
    }
    uint16_t W = 0, H = 0;
    std::vector<uint32_t> turned = rotate_bitmap(argb, p.width, p.height, a, resizequality != 0, W, H);
    if (turned.size() != size_t(W) * H)
        return false;

    const int32_t w = p.width, h = p.height, left = rect.x, top = rect.y;
    int32_t rx, ry, rw, rh, ox = 0, oy = 0, nw = w, nh = h, nleft = left, ntop = top;
    if (!getflag(F_LOCK_LOCATION)) {
        // The control grows about the picture's centre to hold the result.
        int32_t x = left + ((w - W) >> 1), y = top + ((h - H) >> 1);
        // gl and gt are how far the result sticks out to the left and above. A picture 100 wide
        // whose result is 141 wide starts at left - 21, so gl is 21, nw is 120 + 21 = 141 and rx
        // is 0. A narrower result leaves nw at 100 and sits in the middle.
        int32_t gl = std::max(0, left - x), gt = std::max(0, top - y);
        nw = std::max(W + x - left, w) + gl;
        nh = std::max(H + y - top, h) + gt;
        nleft = left - gl;
        ntop = top - gt;
        rx = x - nleft;
        ry = y - ntop;
        rw = W;
        rh = H;
    } else {
        // A locked control keeps its size, so only the middle of a larger result is used: with 100
        // and 141, rx is 0, rw is 100 and ox skips 20 columns.
        rx = std::max(0, (w - W) >> 1);
        ry = std::max(0, (h - H) >> 1);
        rw = std::min<int32_t>(W, w - rx);
        rh = std::min<int32_t>(H, h - ry);
        ox = (W - rw) >> 1;
        oy = (H - rh) >> 1;
    }
    KXPixels q;
    q.width = uint16_t(nw);
    q.height = uint16_t(nh);
    const size_t n = size_t(nw) * size_t(nh);
    q.pixels.assign(n, 0);
    q.mask.assign(n, 0);
    // Since q has alpha for each pixel, storepixels writes a non-empty result as PNG, whatever
    // format how names.
    q.alpha.assign(n, 0);
    for (int32_t y = 0; y < rh; y++)
        for (int32_t x = 0; x < rw; x++) {
            int32_t dx = rx + x, dy = ry + y;
            if (dx < 0 || dy < 0 || dx >= nw || dy >= nh)
                continue;
            uint32_t v = turned[size_t(oy + y) * W + size_t(ox + x)];
            uint32_t al = v >> 24;
            size_t at = size_t(dy) * size_t(nw) + size_t(dx);
            q.alpha[at] = uint8_t(al);
            q.mask[at] = al != 0;
            if (al != 0) {
                // Undoes the premultiplying, rounded to nearest and capped at 255. The round trip
                // can lose a little: 200 at alpha 128 is stored as 100 and returns as 199. Alpha 0
                // is excluded above, as it would divide by zero.
                auto straight = [al](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + al / 2) / al); };
                q.pixels[at] =
                    straight((v >> 16) & 0xFF) << 16 | straight((v >> 8) & 0xFF) << 8 | straight(v & 0xFF);
            }
        }
    // As the paint selection's rotation ends: the picture is trimmed to its opaque pixels.
    int32_t minx = nw, miny = nh, maxx = -1, maxy = -1;
    for (int32_t y = 0; y < nh; y++)
        for (int32_t x = 0; x < nw; x++)
            if (q.mask[size_t(y) * size_t(nw) + size_t(x)] != 0) {
                minx = std::min(minx, x);
                maxx = std::max(maxx, x);
                miny = std::min(miny, y);
                maxy = std::max(maxy, y);
            }
    const bool trim = maxx >= 0 && (minx != 0 || miny != 0 || maxx != nw - 1 || maxy != nh - 1);
    if (trim) {
        KXPixels t;
        t.width = uint16_t(maxx - minx + 1);
        t.height = uint16_t(maxy - miny + 1);
        for (int32_t y = miny; y <= maxy; y++) {
            const size_t from = size_t(y) * size_t(nw) + size_t(minx), count = t.width;
            t.pixels.insert(t.pixels.end(), q.pixels.begin() + from, q.pixels.begin() + from + count);
            t.mask.insert(t.mask.end(), q.mask.begin() + from, q.mask.begin() + from + count);
            t.alpha.insert(t.alpha.end(), q.alpha.begin() + from, q.alpha.begin() + from + count);
        }
        q = std::move(t);
        // The corner moves by what was cut off, so the visible pixels stay where they were.
        nleft += minx;
        ntop += miny;
        nw = q.width;
        nh = q.height;
    }
    bool locked = getflag(F_LOCK_LOCATION);
    storepixels(q, how);
    // storepixels never moves the control, and sets its size only when unlocked, so the position
    // is set here. A trimmed picture resizes even a locked control, since the stored picture is
    // now smaller than before.
    if (!locked || trim) {
        rect.x = int16_t(nleft);
        rect.y = int16_t(ntop);
        rect.width = uint16_t(nw);
        rect.height = uint16_t(nh);
    }
    return true;
}

// Makes r, in the same coordinates as rect, the new extent of the picture. It may reach beyond the
// old one, and the added area is transparent. If the picture can't be read, a wholly transparent
// one of that size is stored.
void KXImage::crop(KXRectangle r, const KXCompression &how)
{
    if (r.width == 0)
        r.width = 1;
    if (r.height == 0)
        r.height = 1;
    KXPixels p;
    bool have = getpixels(p);
    KXPixels q;
    q.width = r.width;
    q.height = r.height;
    const size_t n = size_t(r.width) * r.height;
    q.pixels.assign(n, 0);
    q.mask.assign(n, 0);
    if (have && !p.alpha.empty())
        q.alpha.assign(n, 0);
    // The offset from the new corner to the old: with r.x at 30 and rect.x at 20, new column 0
    // reads old column 10.
    const int32_t dx0 = int32_t(r.x) - rect.x, dy0 = int32_t(r.y) - rect.y;
    for (int32_t y = 0; have && y < r.height; y++)
        for (int32_t x = 0; x < r.width; x++) {
            int32_t sx = x + dx0, sy = y + dy0;
            if (sx < 0 || sy < 0 || sx >= p.width || sy >= p.height)
                continue;
            size_t from = size_t(sy) * p.width + size_t(sx), to = size_t(y) * r.width + size_t(x);
            q.pixels[to] = p.pixels[from];
            q.mask[to] = p.opaque(from);
            if (!q.alpha.empty())
                q.alpha[to] = p.alpha[from];
        }
    // A hot spot in the middle of the picture stays in the middle.
    if (xhot == storedwidth / 2)
        xhot = int16_t(r.width / 2);
    if (yhot == storedheight / 2)
        yhot = int16_t(r.height / 2);
    storepixels(q, how);
    // Set last, because storepixels may change the size in rect but not its position, and leaves a
    // locked control's size alone.
    rect = r;
}
