// The graphic's record: tag 18, the common record, the angle and line size, the fields of its
// style (round radius; markers, arrow size and points; start and arc angle; number of sides),
// the dashes, the label and the property sets. Its part of the extended block holds the miter
// limit, the fill and stroke gradients and the margins, each announced by a bit of its tag.
#include <cstring>
#include <new>

#include "bytestream.h"
#include "controlrecord.h"
#include "gradientfill.h"
#include "graphic.h"
#include "iofile.h"

namespace
{

// The bits of the graphic's tag in the extended block.
enum {
    // These values are stored in saved blocks, so renumbering a bit would misread existing data.
    // The fields follow the tag in ascending bit order; a graphic with only a miter limit and
    // margins has tag 1 + 8 = 9.
    GT_MITER_LIMIT = 1,
    GT_FILL_GRADIENT = 2,
    GT_STROKE_GRADIENT = 4,
    GT_MARGINS = 8,
};

// Whether a version is older than the one given (the first three characters compared).
bool before(const char *version, const char *than)
{
    // Only a difference within the first three characters counts: "2.7.1" against "2.7" compares
    // equal and so is not before it.
    return strncmp(version, than, 3) < 0;
}

// The count goes first because readpoints sizes its array from it; three points make seven
// numbers. A failed write ends the loop through its condition, and with a count of 0 pts is not
// touched.
IO_stat writepoints(const KXPoint *pts, uint16_t count, IO_header *stream)
{
    IO_stat stat = IO_write_uint2(count, stream);
    for (uint16_t i = 0; stat == IO_NORMAL && i < count; i++)
        if ((stat = IO_write_int2(pts[i].x, stream)) == IO_NORMAL)
            stat = IO_write_int2(pts[i].y, stream);
    return stat;
}

// Reads a count and that many points into a new malloc'd array (the old one freed).
IO_stat readpoints(KXPoint *&pts, uint16_t &count, IO_header *stream)
{
    uint16_t n;
    IO_stat stat = IO_read_uint2(&n, stream);
    if (stat != IO_NORMAL)
        return stat;
    // The old array goes only once the new count has been read, so a failure at the count leaves
    // pts and count as they were. Both are cleared together, so an early return never leaves a
    // count paired with freed memory.
    free(pts);
    pts = nullptr;
    count = 0;
    if (n == 0)
        return IO_NORMAL;
    // calloc zeroes the points, so when the stream fails part way, count still matches the array
    // and the points not reached are (0, 0).
    pts = static_cast<KXPoint *>(calloc(n, sizeof(KXPoint)));
    if (pts == nullptr)
        return IO_ERROR;
    count = n;
    for (uint16_t i = 0; i < n; i++)
        if ((stat = IO_read_int2(&pts[i].x, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&pts[i].y, stream)) != IO_NORMAL)
            return stat;
    return IO_NORMAL;
}

} // namespace

struct KXGraphicRecord {
    // Replaces the dashes with the counted list in the stream. It sets F_G_DASHES itself for a
    // non-empty list, because load calls it for records before 1.4 without looking at that flag; a
    // count of 0 leaves the flag as it was.
    static IO_stat readdashes(KXGraphic &g, IO_header *stream)
    {
        uint16_t n;
        IO_stat stat = IO_read_uint2(&n, stream);
        if (stat != IO_NORMAL)
            return stat;
        free(g.dashes);
        g.dashes = nullptr;
        g.ndashes = 0;
        if (n == 0)
            return IO_NORMAL;
        g.flags |= F_G_DASHES;
        g.dashes = static_cast<uint8_t *>(calloc(n, 1));
        if (g.dashes == nullptr)
            return IO_ERROR;
        // Set only after the allocation has succeeded, so that ndashes stays 0 while dashes is
        // null.
        g.ndashes = n;
        for (uint16_t i = 0; i < n; i++)
            if ((stat = IO_read_uint1(&g.dashes[i], stream)) != IO_NORMAL)
                return stat;
        return IO_NORMAL;
    }
};

IO_stat KXGraphic::save(IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(OT_GRAPHIC, stream);
    if (stat != IO_NORMAL)
        return stat;
    // These are the tests by which extendedsave picks its tag bits. A field added there needs its
    // test here too, otherwise a graphic that differs from the defaults in that field alone would
    // pass false as ext.
    bool ext = extended || fillgradient != nullptr || strokegradient != nullptr || miterlimit != 10.0f ||
               !hasdefaultmargins();
    // Formats before 2.7 do not know the antialiased bit; it stays set in memory.
    uint32_t kept = flags;
    if (KXstackfileversion < 2700)
        flags &= ~(uint32_t)F_G_ANTI_ALIASED;
    stat = KXControl::save(stream, partid, ext);
    // Restored before stat is looked at, so a failed write does not lose the bit either.
    flags = kept;
    if (stat != IO_NORMAL)
        return stat;
    if ((stat = IO_write_uint2(angle, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(linesize, stream)) != IO_NORMAL)
        return stat;
    // load reads these fields by the same style and in the same order, so a change to one switch
    // has to be matched in the other.
    switch (getstyle()) {
    case GS_ROUNDRECT:
        stat = IO_write_uint2(roundradius, stream);
        break;
    case GS_POLYGON:
        if ((stat = IO_write_uint2(markerlsize, stream)) != IO_NORMAL ||
            (stat = writepoints(markerpoints, nmarkerpoints, stream)) != IO_NORMAL)
            return stat;
        // A polygon's record is its marker fields followed by all that a curve or line has.
        [[fallthrough]];
    case GS_CURVE:
    case GS_LINE:
        if ((stat = IO_write_uint2(arrowsize, stream)) == IO_NORMAL)
            stat = writepoints(points, npoints, stream);
        break;
    case GS_OVAL:
        if ((stat = IO_write_uint2(startangle, stream)) == IO_NORMAL)
            stat = IO_write_uint2(arcangle, stream);
        break;
    case GS_REGULAR:
        stat = IO_write_uint2(nsides, stream);
        break;
    default:
        break;
    }
    if (stat != IO_NORMAL)
        return stat;
    if (flags & F_G_DASHES) {
        if ((stat = IO_write_uint2(ndashes, stream)) != IO_NORMAL)
            return stat;
        for (uint16_t i = 0; i < ndashes; i++)
            if ((stat = IO_write_uint1(dashes[i], stream)) != IO_NORMAL)
                return stat;
    }
    // With the flag set, an empty label is still written, as a null string of length 0, because
    // load decides by the flag alone whether a string is there.
    if (flags & F_G_LABEL)
        if ((stat = IO_write_string(labelsize != 0 ? label : nullptr, labelsize, stream, false, 2)) !=
            IO_NORMAL)
            return stat;
    return savepsets(stream);
}

IO_stat KXGraphic::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    // The tag and size precede the data, so both are worked out in full first. A miter limit and
    // margins alone give 4 + 8 = 12. Each amount added must equal what the matching write below
    // puts out, since extendedload takes the size as the length of the fields.
    uint32_t tag = 0, size = 0;
    if (miterlimit != 10.0f) {
        tag |= GT_MITER_LIMIT;
        size += 4;
    }
    if (fillgradient != nullptr) {
        tag |= GT_FILL_GRADIENT;
        size += KXGradientFillMeasure(fillgradient);
    }
    if (strokegradient != nullptr) {
        tag |= GT_STROKE_GRADIENT;
        size += KXGradientFillMeasure(strokegradient);
    }
    if (!hasdefaultmargins()) {
        tag |= GT_MARGINS;
        size += 8;
    }
    IO_stat stat = stream.WriteTag(tag, size);
    if (stat == IO_NORMAL && (tag & GT_MITER_LIMIT))
        stat = stream.WriteFloat32(miterlimit);
    if (stat == IO_NORMAL && (tag & GT_FILL_GRADIENT))
        stat = KXGradientFillSerialize(fillgradient, stream);
    if (stat == IO_NORMAL && (tag & GT_STROKE_GRADIENT))
        stat = KXGradientFillSerialize(strokegradient, stream);
    // The signed margins go out as their 16-bit patterns: -1 is written as 65535, the pattern that
    // stands for -1 in an int16_t.
    if (stat == IO_NORMAL && (tag & GT_MARGINS))
        for (int16_t m : {leftmargin, topmargin, rightmargin, bottommargin})
            if (stat == IO_NORMAL)
                stat = stream.WriteU16(uint16_t(m));
    if (stat != IO_NORMAL)
        return stat;
    return KXObject::extendedsave(stream, partid);
}

IO_stat KXGraphic::load(IO_header *stream, const char *version)
{
    IO_stat stat = KXControl::load(stream, version);
    if (stat != IO_NORMAL)
        return stat;
    if (before(version, "2.7"))
        flags &= ~(uint32_t)F_G_ANTI_ALIASED;
    if ((stat = IO_read_uint2(&angle, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&linesize, stream)) != IO_NORMAL)
        return stat;
    // readdashes may set F_G_DASHES, so the flag cannot tell whether the list has already been
    // consumed. Without this variable the test after the switch would read a second list out of
    // the bytes that follow.
    bool dashesread = false;
    switch (getstyle()) {
    case GS_ROUNDRECT:
        stat = IO_read_uint2(&roundradius, stream);
        break;
    case GS_POLYGON:
        if ((stat = IO_read_uint2(&markerlsize, stream)) != IO_NORMAL ||
            (stat = readpoints(markerpoints, nmarkerpoints, stream)) != IO_NORMAL)
            return stat;
        [[fallthrough]];
    case GS_CURVE:
    case GS_LINE:
        if ((stat = IO_read_uint2(&arrowsize, stream)) != IO_NORMAL ||
            (stat = readpoints(points, npoints, stream)) != IO_NORMAL)
            return stat;
        // The stored arrow size has to be read even for old versions, to get past it, and is then
        // replaced. Version 1.4 itself takes the fixed size but finds its dashes later, by the
        // flag.
        if (strncmp(version, "1.4", 3) > 0)
            break;
        // Version 1.4 and older knew one arrow size; before 1.4 the dashes always follow.
        arrowsize = 3;
        if (before(version, "1.4")) {
            stat = KXGraphicRecord::readdashes(*this, stream);
            dashesread = true;
        }
        break;
    case GS_OVAL:
        if ((stat = IO_read_uint2(&startangle, stream)) == IO_NORMAL)
            stat = IO_read_uint2(&arcangle, stream);
        break;
    case GS_REGULAR:
        stat = IO_read_uint2(&nsides, stream);
        break;
    default:
        break;
    }
    if (stat != IO_NORMAL)
        return stat;
    if (!dashesread && (flags & F_G_DASHES))
        if ((stat = KXGraphicRecord::readdashes(*this, stream)) != IO_NORMAL)
            return stat;
    if (flags & F_G_LABEL) {
        char *bytes = nullptr;
        uint32_t count = 0;
        if ((stat = IO_read_string(bytes, count, stream, false, 2)) != IO_NORMAL)
            return stat;
        // The old label is kept until the new string has been read. The graphic then owns the new
        // bytes, which the next load releases in the same way.
        delete[] label;
        label = bytes;
        labelsize = bytes != nullptr ? uint16_t(count) : 0;
    }
    return loadpsets(stream);
}

IO_stat KXGraphic::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    if (remaining != 0) {
        uint32_t tag, size, headerlength;
        IO_stat stat = stream.ReadTag(tag, size, headerlength);
        if (stat != IO_NORMAL)
            return stat;
        stream.Mark();
        uint32_t used = 0;
        if (tag & GT_MITER_LIMIT) {
            if ((stat = stream.ReadFloat32(miterlimit)) != IO_NORMAL)
                return stat;
            used += 4;
        }
        for (uint32_t bit : {uint32_t(GT_FILL_GRADIENT), uint32_t(GT_STROKE_GRADIENT)}) {
            if (!(tag & bit))
                continue;
            // A reference to the member itself, so the steps below act on the graphic. Clearing it
            // after the free keeps the graphic from holding a dead pointer if no new gradient is
            // made.
            KXGradientFill *&slot = bit == GT_FILL_GRADIENT ? fillgradient : strokegradient;
            KXGradientFillFree(slot);
            slot = nullptr;
            KXGradientFillInit(slot, rect);
            if (slot == nullptr)
                return IO_ERROR;
            if ((stat = KXGradientFillUnserialize(slot, stream)) != IO_NORMAL)
                return stat;
            used += KXGradientFillMeasure(slot);
        }
        if (tag & GT_MARGINS) {
            // All four are read before any is set, so a stream that ends early leaves the old
            // margins in place.
            int16_t m[4];
            for (int16_t &one : m)
                if ((stat = stream.ReadS16(one)) != IO_NORMAL)
                    return stat;
            setmargins(m[0], m[1], m[2], m[3]);
        }
        // A non-zero size replaces the running sum, so data under bits this code does not know
        // still counts towards the block's length.
        if (size != 0) {
            if ((stat = stream.Skip(size)) != IO_NORMAL)
                return stat;
            used = size;
        }
        // The 64-bit sum cannot wrap, and the test keeps the subtraction from going below zero.
        // With 12 bytes used, a header of 8 and 50 remaining, 30 are passed on.
        uint64_t total = uint64_t(used) + headerlength;
        if (total > remaining)
            return IO_ERROR;
        remaining -= uint32_t(total);
    }
    return KXObject::extendedload(stream, version, remaining);
}
