// The run-length codings of an image's stored data: bytes (colour planes, index rows and the
// mask) and 32-bit pixel values.
#include "image.h"

#include "raster.h"

#include <cstring>

namespace
{

// Packs image data into packets and unpacks it again. Each packet starts with a control byte: the
// top bit set means one value to repeat, clear means literal values follow, and the low seven bits
// hold the count, which is why a packet stops at 127. Bytes and 32-bit pixels use the same scheme,
// differing in the size of a value. One-bit planes are first copied into rows of a uniform length,
// then coded as one byte stream, and decoding reverses both steps.
const size_t MAX_PACKET = 127;

} // namespace

// Alternates between runs and literals by looking at the next two bytes. The input 5 5 5 7 8
// becomes 0x83 5 for the run, then 0x02 7 8 for the literals.
std::vector<uint8_t> KXImage::run_encode(const uint8_t *in, size_t length)
{
    std::vector<uint8_t> out;
    // The costliest mix is a single byte between pairs, where three bytes become four, so this
    // reserve is enough without regrowth.
    out.reserve(length + length / 2 + 1);
    size_t i = 0;
    while (i < length) {
        if (i + 1 < length && in[i] == in[i + 1]) {
            // A run of equal bytes, at most a packet's worth.
            size_t n = 2;
            while (n < MAX_PACKET && i + n < length && in[i + n] == in[i])
                n++;
            out.push_back(uint8_t(0x80 | n));
            out.push_back(in[i]);
            i += n;
        } else {
            // Literal bytes up to the next pair of equal bytes.
            size_t n = 1;
            while (n < MAX_PACKET && i + n < length && !(i + n + 1 < length && in[i + n] == in[i + n + 1]))
                n++;
            out.push_back(uint8_t(n));
            out.insert(out.end(), in + i, in + i + n);
            i += n;
        }
    }
    out.shrink_to_fit();
    return out;
}

// Returns the number of bytes written, which is less than size when the input ends early. The rest
// of out is left untouched, so callers clear it beforehand.
size_t KXImage::run_decode(const uint8_t *in, size_t length, uint8_t *out, size_t size)
{
    size_t at = 0;
    size_t i = 0;
    while (i < length && at < size) {
        uint8_t control = in[i++];
        size_t n = control & 0x7F;
        if (control & 0x80) {
            if (i >= length)
                break;
            uint8_t value = in[i++];
            size_t k = n < size - at ? n : size - at;
            memset(out + at, value, k);
            at += k;
        } else {
            // A literal count is cut to the input left and then to the room left, so neither
            // buffer is overrun.
            size_t available = length - i < n ? length - i : n;
            size_t k = available < size - at ? available : size - at;
            memcpy(out + at, in + i, k);
            at += k;
            i += available;
        }
    }
    return at;
}

// Rows are repacked to the length KXU_rasterbytes gives, so the coded data does not depend on the
// bitmap's own bytes_per_line. A null plane gives an empty result.
std::vector<uint8_t> KXImage::encode_plane(const KXBitmap *plane)
{
    if (plane == nullptr)
        return {};
    uint32_t rowbytes = KXU_rasterbytes(plane->width, 1);
    std::vector<uint8_t> rows(size_t(rowbytes) * plane->height, 0);
    uint32_t full = plane->width / 8;
    // Mask for the byte holding the last pixels: width 10 leaves two bits, and 0xFF00 >> 2 cut to
    // a byte is 0xC0. For a multiple of 8 it is 0, which clears the first padding byte.
    uint8_t tail = uint8_t(0xFF00 >> (plane->width % 8));
    uint32_t copy = rowbytes < plane->bytes_per_line ? rowbytes : plane->bytes_per_line;
    for (uint32_t y = 0; y < plane->height; y++) {
        uint8_t *row = rows.data() + size_t(y) * rowbytes;
        memcpy(row, plane->data + size_t(y) * plane->bytes_per_line, copy);
        // The padding bits past the width are zero.
        if (full < rowbytes) {
            row[full] &= tail;
            memset(row + full + 1, 0, rowbytes - full - 1);
        }
    }
    // The rows are coded as one stream, so a run may cross from one row into the next.
    return run_encode(rows.data(), rows.size());
}

void KXImage::decode_plane(const uint8_t *in, size_t length, KXBitmap *plane)
{
    if (plane == nullptr)
        return;
    uint32_t rowbytes = KXU_rasterbytes(plane->width, 1);
    size_t size = size_t(plane->bytes_per_line) * plane->height;
    // With equal row lengths the data can be decoded straight into the plane; otherwise it goes
    // through a packed buffer and is copied row by row.
    if (rowbytes == plane->bytes_per_line) {
        // Clearing first leaves zero bits wherever short data doesn't reach.
        memset(plane->data, 0, size);
        run_decode(in, length, plane->data, size);
        return;
    }
    std::vector<uint8_t> rows(size_t(rowbytes) * plane->height, 0);
    run_decode(in, length, rows.data(), rows.size());
    memset(plane->data, 0, size);
    uint32_t copy = rowbytes < plane->bytes_per_line ? rowbytes : plane->bytes_per_line;
    for (uint32_t y = 0; y < plane->height; y++)
        memcpy(plane->data + size_t(y) * plane->bytes_per_line, rows.data() + size_t(y) * rowbytes, copy);
}

// Works like run_encode, but counts are in pixels, and each value takes four bytes.
std::vector<uint8_t> KXImage::true_encode(const uint32_t *pixels, size_t count)
{
    std::vector<uint8_t> out;
    out.reserve(count * 4 + count / MAX_PACKET + 1);
    // Values are written high byte first, so the stored data is the same whatever the machine's
    // byte order.
    auto put = [&out](uint32_t v) {
        out.push_back(uint8_t(v >> 24));
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    size_t i = 0;
    while (i < count) {
        if (i + 1 < count && pixels[i] == pixels[i + 1]) {
            size_t n = 2;
            while (n < MAX_PACKET && i + n < count && pixels[i + n] == pixels[i])
                n++;
            out.push_back(uint8_t(0x80 | n));
            put(pixels[i]);
            i += n;
        } else {
            // Literal values up to the next pair of equal values, leaving a last value alone.
            size_t n = 1;
            // Because the test looks one value ahead, the last value gets its own packet: 1 2 3 is
            // coded as a literal of two, then a literal of one.
            while (n < MAX_PACKET && i + n + 1 < count && pixels[i + n] != pixels[i + n + 1])
                n++;
            out.push_back(uint8_t(n));
            for (size_t k = 0; k < n; k++)
                put(pixels[i + k]);
            i += n;
        }
    }
    out.shrink_to_fit();
    return out;
}

// Returns the number of pixels written, at most count; both kinds of packet are cut off once out
// is full.
size_t KXImage::true_decode(const uint8_t *in, size_t length, uint32_t *out, size_t count)
{
    auto get = [in](size_t at) {
        return (uint32_t(in[at]) << 24) | (uint32_t(in[at + 1]) << 16) | (uint32_t(in[at + 2]) << 8) |
               uint32_t(in[at + 3]);
    };
    size_t at = 0;
    size_t i = 0;
    while (i < length && at < count) {
        uint8_t control = in[i++];
        size_t n = control & 0x7F;
        if (control & 0x80) {
            if (length - i < 4)
                break;
            uint32_t v = get(i);
            i += 4;
            for (size_t k = 0; k < n && at < count; k++)
                out[at++] = v;
        } else {
            // Checking for four remaining bytes before each value keeps get from reading past the
            // input.
            for (size_t k = 0; k < n && at < count && length - i >= 4; k++, i += 4)
                out[at++] = get(i);
        }
    }
    return at;
}
