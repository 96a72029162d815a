// The EPS object's record: tag 19, the common record, the text with its 32-bit count (stored as
// it is, never scrambled), the prolog, the scales (x 65535 in 32 bits; the y scale only when the
// scales are independent), the angle, offsets and extents, the retained image's own record, the
// current page, the page list and the property sets. Files up to 1.3 end before the pages.
#include "bytestream.h"
#include "controlrecord.h"
#include "eps.h"
#include "image.h"
#include "iofile.h"

#include <cmath>
#include <cstring>

namespace
{

// A scale as the record keeps it: times 65535 (so 65535 is 1.0), truncated toward zero.
int32_t scaletofile(double scale)
{
    double v = std::trunc(scale * 65535.0);
    if (!(v >= double(INT32_MIN)))
        return std::isnan(v) ? 0 : INT32_MIN;
    return v > double(INT32_MAX) ? INT32_MAX : int32_t(v);
}

} // namespace

IO_stat KXEPS::save(IO_header *stream, uint32_t partid, bool extended)
{
    // Nothing has rendered an image to keep: the record then says there is none, so that it
    // can be read back.
    bool noimage = getflag(F_RETAIN_IMAGE) && image == nullptr;
    if (noimage)
        flags &= ~(uint32_t)F_RETAIN_IMAGE;
    IO_stat stat = IO_write_uint1(OT_EPS, stream);
    if (stat == IO_NORMAL)
        stat = KXControl::save(stream, partid, extended);
    if (noimage)
        flags |= F_RETAIN_IMAGE;
    if (stat != IO_NORMAL)
        return stat;
    if ((stat = IO_write_uint4(size, stream)) != IO_NORMAL)
        return stat;
    if (size != 0 && (stat = IO_write(postscript, 1, size, stream)) != IO_NORMAL)
        return stat;
    if ((stat = IO_write_string(prolog, stream, 2)) != IO_NORMAL ||
        (stat = IO_write_int4(scaletofile(xscale), stream)) != IO_NORMAL)
        return stat;
    if (getflag(F_SCALE_INDEPENDENTLY) && (stat = IO_write_int4(scaletofile(yscale), stream)) != IO_NORMAL)
        return stat;
    if ((stat = IO_write_int2(angle, stream)) != IO_NORMAL ||
        (stat = IO_write_int2(tx, stream)) != IO_NORMAL || (stat = IO_write_int2(ty, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(ex, stream)) != IO_NORMAL || (stat = IO_write_uint2(ey, stream)) != IO_NORMAL)
        return stat;
    if (getflag(F_RETAIN_IMAGE) && image != nullptr &&
        (stat = image->save(stream, partid, extended)) != IO_NORMAL)
        return stat;
    if ((stat = IO_write_uint2(curpage, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(pagecount, stream)) != IO_NORMAL)
        return stat;
    for (uint16_t i = 0; i < pagecount; i++)
        if ((stat = IO_write_uint4(pageindex != nullptr ? pageindex[i] : 0, stream)) != IO_NORMAL)
            return stat;
    return savepsets(stream);
}

IO_stat KXEPS::load(IO_header *stream, const char *version)
{
    IO_stat stat = KXControl::load(stream, version);
    if (stat != IO_NORMAL)
        return stat;
    uint32_t count;
    if ((stat = IO_read_uint4(&count, stream)) != IO_NORMAL)
        return stat;
    // The count is checked against what the stream still holds before anything is allocated.
    char *text;
    if ((stat = IO_read_block(text, count, stream)) != IO_NORMAL)
        return stat;
    delete[] postscript;
    postscript = text;
    size = count;
    delete[] prolog;
    prolog = nullptr;
    if ((stat = IO_read_string(prolog, stream, 2)) != IO_NORMAL)
        return stat;
    int32_t scale;
    if ((stat = IO_read_int4(&scale, stream)) != IO_NORMAL)
        return stat;
    xscale = yscale = scale / 65535.0;
    if (getflag(F_SCALE_INDEPENDENTLY)) {
        if ((stat = IO_read_int4(&scale, stream)) != IO_NORMAL)
            return stat;
        yscale = scale / 65535.0;
    }
    if ((stat = IO_read_int2(&angle, stream)) != IO_NORMAL ||
        (stat = IO_read_int2(&tx, stream)) != IO_NORMAL || (stat = IO_read_int2(&ty, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&ex, stream)) != IO_NORMAL || (stat = IO_read_uint2(&ey, stream)) != IO_NORMAL)
        return stat;
    if (getflag(F_RETAIN_IMAGE)) {
        uint8_t tag;
        if ((stat = IO_read_uint1(&tag, stream)) != IO_NORMAL)
            return stat;
        if (tag != OT_IMAGE)
            return IO_ERROR;
        delete image;
        image = new KXImage;
        image->setparent(this);
        if ((stat = image->load(stream, version)) != IO_NORMAL)
            return stat;
    }
    if (strncmp(version, "1.3", 3) > 0) {
        uint16_t n;
        if ((stat = IO_read_uint2(&curpage, stream)) != IO_NORMAL ||
            (stat = IO_read_uint2(&n, stream)) != IO_NORMAL)
            return stat;
        delete[] pageindex;
        pageindex = nullptr;
        pagecount = 0;
        if (n != 0) {
            uint32_t *pages = new uint32_t[n];
            for (uint16_t i = 0; i < n; i++)
                if ((stat = IO_read_uint4(&pages[i], stream)) != IO_NORMAL) {
                    delete[] pages;
                    return stat;
                }
            pageindex = pages;
            pagecount = n;
        }
    }
    return loadpsets(stream);
}
