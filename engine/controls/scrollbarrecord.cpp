// The scrollbar's record: tag 15, the common record, then with F_SB_SAVE_VALUES the thumb
// position, thumb size, line and page increments scaled to the range 0 .. 65535 (uint16 each),
// with F_SB_HAS_VALUES as well the start and end texts (2-byte lengths) and the number format's
// width, trailing and forced digits (uint16 each), and last the property sets.
#include "controlrecord.h"
#include "iofile.h"
#include "kxstring.h"
#include "numconv.h"
#include "scrollbar.h"

#include <cmath>
#include <cstring>

namespace
{

// The value scaled and truncated toward zero, kept as its low 16 bits. A product that is an
// integer but for the rounding of the scaling is taken as that integer, so a value read from a
// record is written back unchanged.
uint16_t scaled(double value, double factor)
{
    double v = value * factor;
    if (!std::isfinite(v))
        return 0;
    double near = std::round(v);
    v = std::fabs(v - near) < 1e-6 ? near : std::trunc(v);
    v = std::fmod(v, 65536.0);
    return uint16_t(int64_t(v) & 0xFFFF);
}

// Whether a version is the one given or older (the first three characters compared).
bool atorbefore(const char *version, const char *than)
{
    return strncmp(version, than, 3) <= 0;
}

} // namespace

IO_stat KXScrollbar::save(IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(OT_SCROLLBAR, stream);
    if (stat == IO_NORMAL)
        stat = KXControl::save(stream, partid, extended);
    if (stat == IO_NORMAL && getflag(F_SB_SAVE_VALUES)) {
        double factor = endvalue == startvalue ? 0.0 : 65535.0 / (endvalue - startvalue);
        for (double v : {thumbpos - startvalue, thumbsize, lineinc, pageinc})
            if (stat == IO_NORMAL)
                stat = IO_write_uint2(scaled(v, factor), stream);
        if (stat == IO_NORMAL && getflag(F_SB_HAS_VALUES)) {
            if ((stat = IO_write_string(startstring, stream, 2)) == IO_NORMAL)
                stat = IO_write_string(endstring, stream, 2);
            for (uint16_t v : {nffw, nftrailing, nfforce})
                if (stat == IO_NORMAL)
                    stat = IO_write_uint2(v, stream);
        }
    }
    if (stat == IO_NORMAL)
        stat = savepsets(stream);
    return stat;
}

IO_stat KXScrollbar::load(IO_header *stream, const char *version)
{
    IO_stat stat = KXControl::load(stream, version);
    if (stat != IO_NORMAL)
        return stat;
    if (getflag(F_SB_SAVE_VALUES)) {
        uint16_t v[4];
        for (uint16_t &one : v)
            if ((stat = IO_read_uint2(&one, stream)) != IO_NORMAL)
                return stat;
        thumbpos = v[0];
        thumbsize = v[1];
        lineinc = v[2];
        pageinc = v[3];
        if (getflag(F_SB_HAS_VALUES)) {
            delete[] startstring;
            startstring = nullptr;
            delete[] endstring;
            endstring = nullptr;
            if ((stat = IO_read_string(startstring, stream, 2)) != IO_NORMAL ||
                (stat = IO_read_string(endstring, stream, 2)) != IO_NORMAL)
                return stat;
            double d;
            if (startstring != nullptr && KXU_stor8(KXString(startstring), d))
                startvalue = d;
            if (endstring != nullptr && KXU_stor8(KXString(endstring), d))
                endvalue = d;
            double o = (endvalue - startvalue) / 65535.0;
            thumbpos = startvalue + o * thumbpos;
            thumbsize *= o;
            lineinc *= o;
            pageinc *= o;
            for (uint16_t *one : {&nffw, &nftrailing, &nfforce})
                if ((stat = IO_read_uint2(one, stream)) != IO_NORMAL)
                    return stat;
        }
    }
    // Older files kept the focus border in the rectangle.
    if (atorbefore(version, "2.0")) {
        if (getflag(F_TRAVERSAL_ON))
            rect = KXU_reduce_rect(rect, int16_t(KXfocuswidth));
        if (ishorizontal() && getflag(F_SB_SHOW_VALUE))
            rect = KXU_reduce_rect(rect, 4);
    }
    return loadpsets(stream);
}
