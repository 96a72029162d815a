// HyperCard bitmaps: the BMAP block with its mask and image rasters, the raster decompression,
// icons and cursors of the resource fork, and the images made from them.
#include "hcparts.h"

#include "image.h"
#include "raster.h"
#include "startup.h"
#include "uidc.h"

#include <algorithm>
#include <cstring>
#include <new>

// Turns HyperCard's 1-bit pictures into images. For a BMAP block, parse measures the mask and
// image rasters, charges them to the stack's raster budget and has convert_bitmap decompress them;
// icon and cursor copy raw resource bits instead. One of these fills the object, then build merges
// the rasters into a new KXImage and frees them. Two kinds of state outlive a single bitmap: the
// decoder's pattern table, and the static positions below, which lay icons and cursors out in a
// grid.
int16_t KXHcbmap::iconx = 0;
int16_t KXHcbmap::icony = 0;
int16_t KXHcbmap::cursorx = 0;
int16_t KXHcbmap::cursory = 0;

namespace
{

// The decoder's pattern bytes: one table for the process; what one bitmap stores stays for the
// next.
uint8_t patterns[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// Rasters wider or higher than this are not HyperCard's.
const uint16_t MAX_SIDE = 4096;
// Spare rows below a raster that absorb the writes of a last opcode running over.
const uint32_t SPARE_ROWS = 64;

// A 1-bit raster of that size, cleared, with room for extra rows below it; null without memory.
KXBitmap *newbitmap(uint16_t width, uint16_t height, uint32_t extra)
{
    return KXG_newraster(1, width, height, 1, 1, KXU_rasterbytes(width, 1), extra);
}

// Deletes the pixel data, then the structure, and nulls the caller's pointer, so that freeing
// again does nothing; the destructor relies on this after build has already released both rasters.
void freebitmap(KXBitmap *&b)
{
    if (b != nullptr)
        delete[] b->data;
    delete b;
    b = nullptr;
}

// Every bit XORed with the transformed bit one (table 0) or two (table 1) places to its left,
// from the left edge of the byte.
struct XorTables {
    // The first index is the distance less one. For the byte 0x80, table 0 gives 0xFF, as the set
    // bit carries into each following place, and table 1 gives 0xAA, as it carries into every
    // second one.
    uint8_t t[2][256];
    XorTables()
    {
        for (int v = 0; v < 256; v++)
            for (int k = 0; k < 2; k++) {
                int distance = k + 1;
                uint8_t out = 0;
                for (int bit = 7; bit >= 0; bit--) {
                    uint8_t in = (v >> bit) & 1;
                    int left = bit + distance;
                    // Reads the output, not the input: bits are made from the left, so the bit at
                    // the left is already transformed. Places beyond the left edge count as 0; the
                    // caller feeds in the previous byte's bits instead.
                    uint8_t prev = left <= 7 ? (out >> left) & 1 : 0;
                    out |= uint8_t((in ^ prev) << bit);
                }
                t[k][v] = out;
            }
    }
};

const XorTables &xortables()
{
    static const XorTables tables;
    return tables;
}

void xorrow(uint8_t *row, const uint8_t *above, uint32_t bpl)
{
    for (uint32_t i = 0; i < bpl; i++)
        row[i] ^= above[i];
}

// The transform of a finished row by the decoder's mode.
void rowend(uint8_t mode, uint8_t *raster, uint32_t bpl, uint32_t n)
{
    // Works in place on row n, counted from 0. The rows above must already be in their final form,
    // as several modes XOR with them. Mode 0x89, the starting one, falls to the default and leaves
    // the row as it is.
    uint8_t *row = raster + size_t(n) * bpl;
    const XorTables &tables = xortables();
    switch (mode) {
    case 0x88:
        if (n != 0)
            for (uint32_t i = 0; i + 2 < bpl; i++)
                row[i + 2] ^= row[i];
        break;
    case 0x8A:
        if (n >= 1)
            xorrow(row, row - bpl, bpl);
        break;
    case 0x8B:
        if (n >= 2)
            xorrow(row, row - 2 * size_t(bpl), bpl);
        break;
    case 0x8C:
    case 0x8D: {
        uint8_t carry = 0;
        for (uint32_t i = 0; i < bpl; i++) {
            // The last bit of the finished byte enters the next one at the top, which makes the
            // XOR run across the whole row: 0x01 0x00 becomes 0x01 0xFF.
            row[i] = tables.t[0][row[i] ^ uint8_t(carry << 7)];
            carry = row[i] & 1;
        }
        // The XOR with the row above comes after the horizontal pass, since the carry must be
        // taken from bytes not yet mixed with that row.
        if (mode == 0x8D && n >= 1)
            xorrow(row, row - bpl, bpl);
        break;
    }
    case 0x8E: {
        uint8_t carry = 0;
        for (uint32_t i = 0; i < bpl; i++) {
            // With a distance of two, the last two bits carry over and land in the top two places
            // of the next byte.
            row[i] = tables.t[1][row[i] ^ uint8_t(carry << 6)];
            carry = row[i] & 3;
        }
        if (n >= 2)
            xorrow(row, row - 2 * size_t(bpl), bpl);
        break;
    }
    case 0x8F:
        if (n != 0)
            for (uint32_t i = 0; i + 1 < bpl; i++)
                row[i + 1] ^= row[i];
        break;
    default:
        break;
    }
}

} // namespace

// Restores the starting patterns. Opcode 0x83 overwrites entries that later bitmaps would
// otherwise inherit, so decoding would depend on what was decoded before.
void KXHc_resetpatterns()
{
    static const uint8_t start[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    memcpy(patterns, start, sizeof patterns);
}

// Decodes until the raster is full or something runs out. Null means only that memory was lacking;
// damaged data is logged and the rows decoded so far are still returned, the rest staying clear.
// Opcodes either write part of a row, write whole rows, or set the state (mode, repeat) for later
// ones.
KXBitmap *convert_bitmap(KXHcstak &stak, const KXHcbytes &data, uint16_t width, uint16_t height)
{
    KXBitmap *b = newbitmap(width, height, SPARE_ROWS);
    if (b == nullptr)
        return nullptr;
    uint8_t *raster = b->data;
    const uint32_t bpl = b->bytes_per_line;
    const size_t end = size_t(bpl) * height;
    const size_t capacity = size_t(bpl) * (size_t(height) + SPARE_ROWS);
    size_t wp = 0; // write position
    size_t dp = 0; // data position
    uint8_t mode = 0x89;
    uint32_t repeat = 1;
    uint32_t patindex = 0;
    bool overrun = false; // the data or the spare rows ran out

    // The writes: each stops the decoding rather than leave the raster or the data.
    auto zeros = [&](size_t count, uint8_t value) {
        // wp never exceeds capacity, so the subtraction can't wrap; the same holds for dp and
        // data.n in copy.
        if (count > capacity - wp) {
            overrun = true;
            count = capacity - wp;
        }
        memset(raster + wp, value, count);
        wp += count;
    };
    auto copy = [&](size_t count) {
        if (count > data.n - dp) {
            overrun = true;
            count = data.n - dp;
        }
        if (count > capacity - wp) {
            overrun = true;
            count = capacity - wp;
        }
        memcpy(raster + wp, data.p + dp, count);
        wp += count;
        dp += count;
    };
    auto fromabove = [&](size_t rows, size_t distance) {
        for (size_t r = 0; r < rows && !overrun; r++)
            for (uint32_t i = 0; i < bpl; i++) {
                if (wp >= capacity) {
                    overrun = true;
                    break;
                }
                // Goes byte by byte because later rows may copy rows written by this same call:
                // with a repeat of 3 and a distance of 2, the third row copies the first. Source
                // places above the raster read as 0.
                raster[wp] = wp >= distance * bpl ? raster[wp - distance * bpl] : 0;
                wp++;
            }
    };

    while (wp < end && !overrun) {
        size_t row = wp / bpl;
        if (dp >= data.n) {
            overrun = true;
            break;
        }
        uint8_t op = data.p[dp++];
        // A single zero byte is skipped and the byte after it is taken as the opcode.
        if (op == 0) {
            if (dp >= data.n) {
                overrun = true;
                break;
            }
            op = data.p[dp++];
        }
        bool step = false;
        if (op < 0x80) {
            // The low four bits count zero bytes and the high three count data bytes that follow
            // them: 0x23 writes three zeros, then copies two bytes.
            zeros(op & 0x0F, 0);
            copy(op >> 4);
            step = true;
        } else if (op >= 0xA0 && op <= 0xBF) {
            // Sets how many rows the next whole-row opcode writes: 0xA3 followed by 0x82 gives
            // three rows of 0xFF. Whole-row opcodes and mode changes put it back to 1.
            repeat = op & 0x1F;
        } else if (op >= 0xC0 && op <= 0xDF) {
            copy(size_t(op & 0x1F) * 8);
            step = true;
        } else if (op >= 0xE0) {
            zeros(size_t(op & 0x1F) * 16, 0);
            step = true;
        } else if (op >= 0x88 && op <= 0x8F) {
            mode = op;
            repeat = 1;
        } else {
            switch (op) {
            case 0x80:
                copy(bpl);
                repeat = 1;
                break;
            case 0x81:
            case 0x82:
                zeros(size_t(repeat) * bpl, op == 0x81 ? 0x00 : 0xFF);
                repeat = 1;
                break;
            case 0x83:
            case 0x84:
                if (op == 0x83) {
                    if (dp >= data.n) {
                        overrun = true;
                        break;
                    }
                    // The new pattern is stored at the current index before use, so 0x84 can reuse
                    // it once the index has come round again.
                    patterns[patindex] = data.p[dp++];
                }
                for (uint32_t r = 0; r < repeat && !overrun; r++) {
                    zeros(bpl, patterns[patindex]);
                    // The index advances with each row written and wraps after eight; it starts at
                    // 0 for each bitmap, though the table itself carries over.
                    patindex = (patindex + 1) % 8;
                }
                repeat = 1;
                break;
            case 0x85:
            case 0x86:
                fromabove(repeat, op == 0x85 ? 1 : 2);
                repeat = 1;
                break;
            default: // 0x87, 0x90-0x9F
                stak.addlog("Unknown BMAP opcode %x at offset %d, line %d", op, int(dp), int(row));
                return b;
            }
        }
        // Only the partial-row opcodes set step, so copied, filled and repeated rows are not
        // transformed. The position must lie exactly on a row boundary; the finished row is then
        // the one just before it.
        if (step && wp != 0 && wp % bpl == 0 && !overrun)
            rowend(mode, raster, bpl, uint32_t(wp / bpl - 1));
    }
    // Ending past the last row means an opcode wrote into the spare rows. This is only logged; the
    // raster is still used.
    if (wp > end || overrun)
        stak.addlog("Error: ran off end of image at offset %d line %d", int(dp),
                    int(wp / (bpl != 0 ? bpl : 1)));
    return b;
}

KXHcbmap::~KXHcbmap()
{
    freebitmap(mask);
    freebitmap(image);
}

namespace
{

// A stored rectangle (top, left, bottom, right): left rounded down to a multiple of 32, the
// width rounded to whole multiples of 32.
KXRectangle bitmaprect(const KXHcbytes &block, size_t at)
{
    int32_t top = block.s16(at), left = block.s16(at + 2), bottom = block.s16(at + 4),
            right = block.s16(at + 6);
    // For left 37 and right 100, left becomes 32 and the width (100 - 32 + 31) & ~31 = 96.
    // Negative lefts round down too: -5 becomes -32.
    left &= ~31;
    int32_t width = (right - left + 31) & ~31;
    int32_t height = bottom - top;
    KXRectangle r;
    r.x = int16_t(left);
    r.y = int16_t(top);
    // An empty, inverted or oversized side becomes 0, which parse takes as no raster at all.
    r.width = uint16_t(width > 0 && width <= MAX_SIDE ? width : 0);
    r.height = uint16_t(height > 0 && height <= MAX_SIDE ? height : 0);
    return r;
}

} // namespace

// False means the budget or memory ran out. True doesn't promise an image: with an empty rectangle
// it stays null, and build then returns null.
bool KXHcbmap::parse(KXHcstak &stak, const KXHcbytes &block)
{
    id = block.u32(8);
    stak.raiseid(id);
    // In level 1 stacks the fields read below, and the data itself, lie four bytes earlier.
    bool one = stak.level == 1;
    maskrect = bitmaprect(block, one ? 28 : 32);
    rect = bitmaprect(block, one ? 36 : 40);
    uint32_t masksize = block.u32(one ? 52 : 56);
    size_t start = one ? 60 : 64;
    KXHcbytes data = block.from(start);

    auto charge = [&](size_t size) {
        // Compared before subtracting, so the budget can't wrap round. What is charged is not
        // given back.
        if (size > stak.rasterbudget)
            return false;
        stak.rasterbudget -= size;
        return true;
    };
    auto budget = [&](const KXRectangle &r) {
        return charge(size_t(KXU_rasterbytes(r.width, 1)) * (size_t(r.height) + SPARE_ROWS));
    };
    // With both rasters the image is built over their union, three rasters of its size: two
    // small rectangles far apart would otherwise claim a huge one. A union wider or higher
    // than a rectangle can hold is refused.
    if (masksize != 0 && maskrect.width != 0 && maskrect.height != 0 && rect.width != 0 && rect.height != 0) {
        int32_t left = std::min(maskrect.x, rect.x), top = std::min(maskrect.y, rect.y);
        int32_t right = std::max(maskrect.x + maskrect.width, rect.x + rect.width);
        int32_t bottom = std::max(maskrect.y + maskrect.height, rect.y + rect.height);
        if (right - left > 65535 || bottom - top > 65535 ||
            !charge(3 * size_t(KXU_rasterbytes(uint32_t(right - left), 1)) * size_t(bottom - top)))
            return false;
    }
    if (masksize != 0 && maskrect.width != 0 && maskrect.height != 0) {
        if (!budget(maskrect))
            return false;
        // The mask's data comes first and takes masksize bytes; the image's data follows directly
        // and runs to the end of the block.
        mask = convert_bitmap(stak, data.from(0, masksize), maskrect.width, maskrect.height);
        if (mask == nullptr)
            return false;
    }
    if (rect.width != 0 && rect.height != 0) {
        if (!budget(rect))
            return false;
        image = convert_bitmap(stak, data.from(masksize), rect.width, rect.height);
        if (image == nullptr)
            return false;
    }
    return true;
}

void KXHcbmap::icon(int16_t resid, const std::string &resname, const KXHcbytes &data)
{
    // Going through 16 unsigned bits keeps negative resource ids within 65535: -1 becomes 65535.
    id = uint32_t(uint16_t(resid));
    name = resname;
    rect = KXRectangle{iconx, icony, 32, 32};
    iconx += 32;
    // Sixteen icons fill a row of 512 pixels, then the next row starts 32 lower.
    if (iconx >= 512) {
        iconx = 0;
        icony += 32;
    }
    image = newbitmap(32, 32, 0);
    if (image != nullptr)
        memcpy(image->data, data.p, std::min<size_t>(data.n, 128));
}

void KXHcbmap::cursor(int16_t resid, const std::string &resname, const KXHcbytes &data)
{
    id = uint32_t(uint16_t(resid));
    name = resname;
    rect = KXRectangle{cursorx, cursory, 16, 16};
    maskrect = rect;
    cursorx += 16;
    if (cursorx >= 512) {
        cursorx = 0;
        cursory += 16;
    }
    // Rows of 16 pixels stored in 2 bytes; the rasters keep 4 bytes a row.
    image = newbitmap(16, 16, 0);
    mask = newbitmap(16, 16, 0);
    // The resource holds 32 bytes of image, 32 of mask, then the hot spot, vertical coordinate
    // first. Either raster may be null for lack of memory and is then left out.
    for (size_t row = 0; row < 16; row++)
        for (size_t i = 0; i < 2; i++) {
            if (image != nullptr)
                image->data[row * image->bytes_per_line + i] = data.u8(row * 2 + i);
            if (mask != nullptr)
                mask->data[row * mask->bytes_per_line + i] = data.u8(32 + row * 2 + i);
        }
    yhot = data.s16(64);
    xhot = data.s16(66);
}

// Returns a new image owned by the caller, or null without an image raster or memory. It works
// once per bitmap: success frees the source rasters, so a second call returns null.
KXImage *KXHcbmap::build()
{
    if (image == nullptr)
        return nullptr;
    KXImage *result = KXtemplateimage != nullptr ? new KXImage(*KXtemplateimage) : new KXImage;
    result->setid(id);

    KXRectangle r = rect;
    KXBitmap *planes[2] = {nullptr, nullptr};
    KXColor colors[2] = {KXColor{0, 0, 0, 0}, KXColor{0, 65535, 65535, 65535}};
    uint16_t count;
    KXBitmap *newmask;
    if (mask != nullptr) {
        r = KXU_union_rect(maskrect, rect);
        KXBitmap *m = newbitmap(r.width, r.height, 0);
        KXBitmap *im = newbitmap(r.width, r.height, 0);
        KXBitmap *white = newbitmap(r.width, r.height, 0);
        if (m == nullptr || im == nullptr || white == nullptr) {
            freebitmap(m);
            freebitmap(im);
            freebitmap(white);
            delete result;
            return nullptr;
        }
        // Each raster at its place in the union (lefts are multiples of 32: whole bytes).
        auto place = [&](KXBitmap *to, const KXBitmap *from, const KXRectangle &fr) {
            // The union starts at or before each rectangle, so neither offset can be negative.
            uint32_t dy = uint32_t(fr.y - r.y);
            uint32_t dx = uint32_t(fr.x - r.x) / 8;
            for (uint32_t y = 0; y < from->height && dy + y < to->height; y++) {
                uint32_t n =
                    std::min(from->bytes_per_line, to->bytes_per_line - std::min(dx, to->bytes_per_line));
                memcpy(to->data + size_t(dy + y) * to->bytes_per_line + dx,
                       from->data + size_t(y) * from->bytes_per_line, n);
            }
        };
        place(m, mask, maskrect);
        place(im, image, rect);
        size_t size = size_t(r.height) * m->bytes_per_line;
        for (size_t i = 0; i < size; i++) {
            // The mask is widened by the image, so black pixels outside the stored mask still
            // show. White is what the mask covers and black doesn't: mask 0xF0 and image 0x3C give
            // a mask of 0xFC and white 0xC0.
            m->data[i] |= im->data[i];
            white->data[i] = m->data[i] ^ im->data[i];
        }
        newmask = m;
        planes[0] = im;
        planes[1] = white;
        count = 2;
    } else {
        // Without a mask the image serves as its own: set pixels are black and all others
        // transparent, so one plane is enough.
        newmask = newbitmap(r.width, r.height, 0);
        planes[0] = newbitmap(r.width, r.height, 0);
        if (newmask == nullptr || planes[0] == nullptr) {
            freebitmap(newmask);
            freebitmap(planes[0]);
            delete result;
            return nullptr;
        }
        size_t size = size_t(r.height) * image->bytes_per_line;
        memcpy(newmask->data, image->data, size);
        memcpy(planes[0]->data, image->data, size);
        count = 1;
    }
    // Both branches have copied the bits by now, so the sources can go.
    freebitmap(mask);
    freebitmap(image);
    result->setpixels(newmask, planes, colors, count);
    result->setrect(r);
    result->setflag(visible, F_VISIBLE);
    // The flags carry the scanline pad in bytes.
    uint16_t pad = KXscreen->getpad();
    result->setflag(true, uint32_t(pad / 8));
    result->setname_cstring(name.empty() ? nullptr : name.c_str());
    result->sethotspot(xhot, yhot);
    return result;
}
