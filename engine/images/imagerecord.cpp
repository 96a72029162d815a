// The image's record: tag 14, the control's record (adjusted for what the image keeps itself),
// the file name or the stored data (blobs, mask blob, stored size), the hot spot, the angle and
// the property sets; the extended block holds the resize quality.
#include <cstring>

#include "bytestream.h"
#include "controlrecord.h"
#include "image.h"
#include "iofile.h"

namespace
{

// The blend ink that formats before 2.7 store as an ink byte with the opacity.
const uint8_t INK_BLEND_SOURCE_OVER = 29;
const uint8_t INK_BLEND_OLD = 18;

IO_stat writeblob(const std::vector<uint8_t> &blob, IO_header *stream)
{
    IO_stat stat = IO_write_uint4(uint32_t(blob.size()), stream);
    if (stat == IO_NORMAL && !blob.empty())
        stat = IO_write(blob.data(), 1, uint32_t(blob.size()), stream);
    return stat;
}

// A size and its bytes; a size past the end of the data fails before anything is allocated.
IO_stat readblob(std::vector<uint8_t> &blob, IO_header *stream)
{
    blob.clear();
    uint32_t size;
    IO_stat stat = IO_read_uint4(&size, stream);
    if (stat != IO_NORMAL || size == 0)
        return stat;
    char *bytes = nullptr;
    if ((stat = IO_read_block(bytes, size, stream)) != IO_NORMAL)
        return stat;
    blob.assign(reinterpret_cast<uint8_t *>(bytes), reinterpret_cast<uint8_t *>(bytes) + size);
    delete[] bytes;
    return IO_NORMAL;
}

} // namespace

IO_stat KXImage::save(IO_header *stream, uint32_t partid, bool extended)
{
    // What was painted is saved.
    recompress();
    IO_stat stat = IO_write_uint1(OT_IMAGE, stream);
    if (stat != IO_NORMAL)
        return stat;

    // The adjustments of the common record, undone once it is written.
    bool showsfile = (flags & F_HAS_FILENAME) != 0;
    uint32_t kind = getkind();
    if (kind == 0 && hasstoreddata() && (storedwidth != rect.width || storedheight != rect.height))
        flags |= F_SAVE_SIZE;
    uint32_t oldflags = flags;
    uint16_t oldncolors = ncolors;
    uint16_t olddflags = dflags;
    uint8_t oldink = ink;
    if (showsfile || kind == F_GIF || kind == F_PNG) {
        ncolors = 0;
        dflags &= 0xFF00;
    }
    if (showsfile)
        flags &= ~uint32_t(F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP);
    if (KXstackfileversion < 2700 && ink == INK_BLEND_SOURCE_OVER)
        ink = blendlevel == 50 ? INK_BLEND_OLD : uint8_t(128 + (100 - blendlevel));
    stat = KXControl::save(stream, partid, extended || resizequality != 0);
    flags = oldflags;
    ncolors = oldncolors;
    dflags = olddflags;
    ink = oldink;
    if (stat != IO_NORMAL)
        return stat;

    if (showsfile) {
        if ((stat = IO_write_string(filename.empty() ? nullptr : filename.c_str(), stream, 2)) != IO_NORMAL)
            return stat;
    } else if (hasstoreddata()) {
        if (singleblob()) {
            if ((flags & F_REPEAT_COUNT) && (stat = IO_write_int2(repeatcount, stream)) != IO_NORMAL)
                return stat;
            if ((stat = writeblob(getblob(0), stream)) != IO_NORMAL)
                return stat;
        } else {
            for (uint16_t i = 0; i < ncolors; i++)
                if ((stat = writeblob(getblob(i), stream)) != IO_NORMAL)
                    return stat;
        }
        if ((stat = writeblob(maskblob, stream)) != IO_NORMAL)
            return stat;
        if (flags & F_SAVE_SIZE)
            if ((stat = IO_write_uint2(storedwidth, stream)) != IO_NORMAL ||
                (stat = IO_write_uint2(storedheight, stream)) != IO_NORMAL)
                return stat;
    }
    if ((stat = IO_write_int2(xhot, stream)) != IO_NORMAL ||
        (stat = IO_write_int2(yhot, stream)) != IO_NORMAL)
        return stat;
    if ((flags & F_HAS_ANGLE) && (stat = IO_write_uint2(angle, stream)) != IO_NORMAL)
        return stat;
    return savepsets(stream);
}

IO_stat KXImage::load(IO_header *stream, const char *version)
{
    resizequality = 0;
    freeraw();
    IO_stat stat = KXControl::load(stream, version);
    if (stat != IO_NORMAL)
        return stat;
    if ((ink & 0x80) && strncmp(version, "2.7", 3) < 0) {
        blendlevel = uint8_t(100 - (ink & 0x7F));
        ink = INK_BLEND_SOURCE_OVER;
    }
    storedwidth = rect.width;
    storedheight = rect.height;

    if (flags & F_HAS_FILENAME) {
        char *text = nullptr;
        if ((stat = IO_read_string(text, stream, 2)) != IO_NORMAL)
            return stat;
        filename = text != nullptr ? text : "";
        delete[] text;
    } else if (hasstoreddata()) {
        std::vector<std::vector<uint8_t>> newblobs;
        if (singleblob()) {
            if ((flags & F_REPEAT_COUNT) && (stat = IO_read_int2(&repeatcount, stream)) != IO_NORMAL)
                return stat;
            loopsleft = repeatcount;
            newblobs.resize(1);
            if ((stat = readblob(newblobs[0], stream)) != IO_NORMAL)
                return stat;
        } else {
            // A plane that fails to read leaves the others without a blob.
            newblobs.resize(ncolors);
            for (uint16_t i = 0; i < ncolors; i++)
                if ((stat = readblob(newblobs[i], stream)) != IO_NORMAL) {
                    for (uint16_t k = i; k < ncolors; k++)
                        newblobs[k].clear();
                    setstoreddata(std::move(newblobs), {});
                    return stat;
                }
        }
        std::vector<uint8_t> newmask;
        stat = readblob(newmask, stream);
        setstoreddata(std::move(newblobs), std::move(newmask));
        if (stat != IO_NORMAL)
            return stat;
        if (flags & F_SAVE_SIZE)
            if ((stat = IO_read_uint2(&storedwidth, stream)) != IO_NORMAL ||
                (stat = IO_read_uint2(&storedheight, stream)) != IO_NORMAL)
                return stat;
        // Stacks of 1.4 use the index past the table for black: with exactly 16 or 256 colours
        // and no black among them, the indices are one size larger.
        if (strncmp(version, "1.4", 3) == 0 && singleblob() && (ncolors == 16 || ncolors == 256)) {
            bool black = false;
            for (uint16_t i = 0; i < ncolors && !black; i++)
                black = colors[i].red == 0 && colors[i].green == 0 && colors[i].blue == 0;
            if (!black)
                flags |= F_NEED_FLIP;
        }
    }
    if ((stat = IO_read_int2(&xhot, stream)) != IO_NORMAL ||
        (stat = IO_read_int2(&yhot, stream)) != IO_NORMAL)
        return stat;
    if ((flags & F_HAS_ANGLE) && (stat = IO_read_uint2(&angle, stream)) != IO_NORMAL)
        return stat;
    return loadpsets(stream);
}

IO_stat KXImage::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    IO_stat stat = stream.WriteU8(resizequality);
    if (stat != IO_NORMAL)
        return stat;
    return defaultextendedsave(stream, partid);
}

IO_stat KXImage::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    if (remaining == 0)
        return IO_NORMAL;
    IO_stat stat = stream.ReadU8(resizequality);
    if (stat != IO_NORMAL)
        return stat;
    return defaultextendedload(stream, version, remaining - 1);
}
