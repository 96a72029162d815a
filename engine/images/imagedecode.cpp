// The stored data decoded into 32-bit pixels and a mask (true colour, colour indices, colour
// planes and GIF), and pixels coded back as true colour.
#include "image.h"

#include "gif.h"
#include "pngjpeg.h"
#include "raster.h"
#include "resample.h"

#include <cstring>

namespace
{

// The screen gamma PNG data are corrected to.
const double SCREEN_GAMMA = 1.7;

// Whether coded bytes can fill a target: a 2-byte repeat packet gives at most 127 bytes, a
// 5-byte one 127 pixels, so a damaged size never allocates beyond what the bytes can make.
bool canfill(size_t coded, uint64_t bytes)
{
    return bytes <= uint64_t(coded) * 64 + 128;
}

uint32_t rgb(const KXColor &c)
{
    return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

} // namespace

bool KXImage::decodepixels(std::vector<uint32_t> &pixels, std::vector<uint8_t> &mask,
                           std::vector<uint8_t> *alpha)
{
    pixels.clear();
    mask.clear();
    if (alpha != nullptr)
        alpha->clear();
    if (getkind() == F_PNG || getkind() == F_JPEG) {
        KXDecodedPicture picture;
        const std::vector<uint8_t> &b = getblob(0);
        bool png = getkind() == F_PNG;
        if (png ? !KXPNG_decode(b.data(), b.size(), SCREEN_GAMMA, picture)
                : !KXJPEG_decode(b.data(), b.size(), picture))
            return false;
        storedwidth = picture.width;
        storedheight = picture.height;
        if (!picture.indices.empty()) {
            // Colours of a table have no byte above them.
            setcolortable(picture.colors.data(), uint16_t(picture.colors.size()));
            for (uint32_t &v : picture.pixels)
                v &= 0x00FFFFFF;
        } else if (!picture.mask.empty()) {
            // Without a mask every pixel already has 255 above it (JPEG, opaque PNG); with one
            // the alpha is kept apart and the byte above becomes 255.
            for (uint32_t &v : picture.pixels)
                v |= 0xFF000000u;
        }
        pixels = std::move(picture.pixels);
        mask = std::move(picture.mask);
        if (alpha != nullptr)
            *alpha = std::move(picture.alpha);
        return true;
    }
    if (getkind() == F_GIF) {
        // The frames of an open animated image are decoded once and kept: each step of the
        // animation takes its frame from them.
        const bool constantmask = getflag(F_CONSTANT_MASK);
        KXGifPicture decodedgif;
        KXGifPicture *picture = &decodedgif;
        if (gifframes != nullptr && gifgeneration == generation && gifconstantmask == constantmask) {
            picture = gifframes.get();
        } else {
            const std::vector<uint8_t> &b = getblob(0);
            if (!KXGIF_decode(b.data(), b.size(), constantmask, decodedgif))
                return false;
            storedwidth = decodedgif.width;
            storedheight = decodedgif.height;
            setcolortable(decodedgif.colors.data(),
                          uint16_t(decodedgif.colors.size() < 65535 ? decodedgif.colors.size() : 65535));
            nframes = int16_t(decodedgif.frames.size() < 32767 ? decodedgif.frames.size() : 32767);
            if (currentframe >= nframes)
                currentframe = 0;
            // Without a repeat count in the record an animation runs for ever.
            if (!getflag(F_REPEAT_COUNT))
                repeatcount = loopsleft = -1;
            if (opened != 0 && nframes > 1) {
                gifframes = std::make_unique<KXGifPicture>(std::move(decodedgif));
                gifgeneration = generation;
                gifconstantmask = constantmask;
                picture = gifframes.get();
            }
        }
        const KXGifFrame &f = picture->frames[size_t(currentframe)];
        // Colours of a table have no byte above them.
        pixels = f.pixels;
        for (uint32_t &v : pixels)
            v &= 0x00FFFFFF;
        mask = f.mask;
        return true;
    }
    if (getkind() != 0 || !hasstoreddata())
        return false;

    const size_t w = storedwidth, h = storedheight, count = w * h;
    if (count == 0)
        return false;
    if (flags & F_TRUE_COLOR) {
        const std::vector<uint8_t> &b = getblob(0);
        if (!canfill(b.size() / 5 * 2 + 2, uint64_t(count)))
            return false;
        pixels.assign(count, 0);
        true_decode(b.data(), b.size(), pixels.data(), count);
    } else if (ncolors > MAX_PLANES) {
        // Index rows of 4, 8 or 16 bits; one size up for the old files that count black apart.
        bool flip = getflag(F_NEED_FLIP);
        int size = ncolors <= 16 ? 4 : ncolors <= 256 ? 8 : 16;
        if (flip && ncolors == 16)
            size = 8;
        else if (flip && ncolors == 256)
            size = 16;
        size_t rowbytes = size == 4 ? (w + 1) / 2 : w * size_t(size / 8);
        const std::vector<uint8_t> &b = getblob(0);
        if (!canfill(b.size(), uint64_t(rowbytes) * h))
            return false;
        std::vector<uint8_t> rows(rowbytes * h, 0);
        run_decode(b.data(), b.size(), rows.data(), rows.size());
        pixels.assign(count, 0);
        for (size_t y = 0; y < h; y++) {
            const uint8_t *row = rows.data() + y * rowbytes;
            for (size_t x = 0; x < w; x++) {
                uint32_t index;
                if (size == 4)
                    index = (x & 1) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
                else if (size == 8)
                    index = row[x];
                else
                    index = (uint32_t(row[x * 2]) << 8) | row[x * 2 + 1];
                // The index past the table stands for black.
                pixels[y * w + x] = index < ncolors ? rgb(colors[index]) : 0;
            }
        }
    } else {
        if (getnplanes() != ncolors)
            return false;
        pixels.assign(count, 0);
        for (uint16_t i = 0; i < ncolors; i++) {
            const KXBitmap *p = getplane(i);
            if (p == nullptr)
                continue;
            uint32_t colour = rgb(colors[i]);
            for (size_t y = 0; y < h; y++)
                for (size_t x = 0; x < w; x++)
                    if (p->data[y * p->bytes_per_line + x / 8] & (0x80 >> (x % 8)))
                        pixels[y * w + x] |= colour;
        }
    }
    if (!maskblob.empty()) {
        KXBitmap *m = const_cast<KXBitmap *>(getmask());
        if (m != nullptr) {
            mask.assign(count, 0);
            for (size_t y = 0; y < h; y++)
                for (size_t x = 0; x < w; x++)
                    mask[y * w + x] = (m->data[y * m->bytes_per_line + x / 8] & (0x80 >> (x % 8))) != 0;
        }
    }
    return true;
}

bool KXImage::controlpixels(std::vector<uint32_t> &pixels, std::vector<uint8_t> &mask,
                            std::vector<uint8_t> *alpha)
{
    std::vector<uint32_t> stored;
    std::vector<uint8_t> storedmask, storedalpha;
    if (!decodepixels(stored, storedmask, alpha != nullptr ? &storedalpha : nullptr))
        return false;
    size_t sw = storedwidth, sh = storedheight, cw = rect.width, ch = rect.height;
    const bool rotated = angle != 0 && sw != 0 && sh != 0 && stored.size() == sw * sh;
    if (!rotated && sw == cw && sh == ch) {
        pixels = std::move(stored);
        mask = std::move(storedmask);
        if (alpha != nullptr)
            *alpha = std::move(storedalpha);
        return true;
    }
    if (cw == 0 || ch == 0 || sw == 0 || sh == 0) {
        pixels.clear();
        mask.clear();
        return true;
    }
    // Resampled by the resize quality; a picture with transparency is premultiplied by its
    // alpha (or its mask) first and made straight again after. An image with an angle is shown
    // turned counter-clockwise by it (smoothed unless its resize quality is 0), at the control's
    // size; the corners the turn uncovers are transparent, so it has a mask and an alpha.
    bool withalpha = !storedalpha.empty(), withmask = !storedmask.empty();
    const size_t scount = sw * sh, ccount = cw * ch;
    std::vector<uint32_t> source(stored);
    const uint32_t top = stored[0] & 0xFF000000u;
    if (withalpha || withmask || rotated)
        for (size_t i = 0; i < scount; i++) {
            uint32_t a = withalpha                                   ? storedalpha[i]
                         : !storedmask.empty() && storedmask[i] == 0 ? 0
                                                                     : 255,
                     v = source[i], out = a << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t t = ((v >> shift) & 255) * a + 128;
                out |= (((t + (t >> 8)) >> 8) & 255) << shift;
            }
            source[i] = out;
        }
    if (rotated) {
        uint16_t w = 0, h = 0;
        source = rotate_bitmap(source, uint16_t(sw), uint16_t(sh), angle % 360, resizequality != 0, w, h);
        if (source.size() != size_t(w) * h || w == 0 || h == 0) {
            pixels.clear();
            mask.clear();
            return true;
        }
        sw = w;
        sh = h;
        withmask = true;
        withalpha = alpha != nullptr;
    }
    pixels.assign(ccount, 0);
    if (sw == cw && sh == ch)
        pixels = source;
    else
        KXI_scale(source.data(), uint32_t(sw), uint32_t(sh), pixels.data(), uint32_t(cw), uint32_t(ch),
                  resizequality);
    mask.clear();
    if (!withalpha && !withmask)
        return true;
    if (withmask)
        mask.assign(ccount, 0);
    if (alpha != nullptr && withalpha)
        alpha->assign(ccount, 0);
    const uint32_t threshold = withalpha || rotated ? 0 : 127;
    for (size_t i = 0; i < ccount; i++) {
        uint32_t v = pixels[i], a = v >> 24, out = 0;
        if (withmask)
            mask[i] = a > threshold;
        if (alpha != nullptr && withalpha)
            (*alpha)[i] = uint8_t(a);
        if (a != 0)
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t c = ((v >> shift) & 255) * 255 / a;
                out |= (c > 255 ? 255 : c) << shift;
            }
        pixels[i] = top | out;
    }
    return true;
}

void KXImage::compresstruecolor(const std::vector<uint32_t> &pixels, uint16_t width, uint16_t height,
                                const std::vector<uint8_t> &mask)
{
    std::vector<std::vector<uint8_t>> coded(1);
    coded[0] = true_encode(pixels.data(), pixels.size());
    std::vector<uint8_t> codedmask;
    if (!mask.empty()) {
        KXBitmap plane{};
        plane.width = width;
        plane.height = height;
        plane.depth = 1;
        plane.bits_per_pixel = 1;
        plane.bytes_per_line = KXU_rasterbytes(width, 1);
        std::vector<uint8_t> bits(size_t(plane.bytes_per_line) * height, 0);
        for (size_t y = 0; y < height; y++)
            for (size_t x = 0; x < width; x++)
                if (mask[y * width + x] != 0)
                    bits[y * plane.bytes_per_line + x / 8] |= uint8_t(0x80 >> (x % 8));
        plane.data = bits.data();
        codedmask = encode_plane(&plane);
    }
    setcolortable(nullptr, 0);
    flags &= ~uint32_t(F_COMPRESSION | F_NEED_FLIP | F_HAS_FILENAME | F_IMAGE_PAD | F_HAS_ANGLE);
    flags |= F_TRUE_COLOR | 4;
    filename.clear();
    angle = 0;
    storedwidth = width;
    storedheight = height;
    setstoreddata(std::move(coded), std::move(codedmask));
}
