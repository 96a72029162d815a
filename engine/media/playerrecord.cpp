// The player's record: tag 23, the common record, the file name (2-byte length), the selection's
// start and end (uint32 each, 0xFFFFFFFF unset), the play rate as a signed 32-bit fraction of
// 10, the callbacks (2-byte length) and the property sets. A play-command player writes only its
// property sets.
#include "controlrecord.h"
#include "iofile.h"
#include "player.h"

#include <cmath>
#include <cstdint>

namespace
{

const double RATE_UNIT = 2147483647.0;

// The stored form of a rate: trunc(rate / 10 x 2^31-1), kept within the signed 32-bit range. A
// product that is an integer but for the rounding of the scaling is taken as that integer, so a
// rate read from a record is written back unchanged.
int32_t storedrate(double rate)
{
    double v = rate / 10.0 * RATE_UNIT;
    if (!std::isfinite(v))
        return 0;
    double near = std::round(v);
    v = std::fabs(v - near) < 1e-6 ? near : std::trunc(v);
    if (v > RATE_UNIT)
        return INT32_MAX;
    if (v < -RATE_UNIT - 1.0)
        return INT32_MIN;
    return int32_t(v);
}

IO_stat writetext(const std::string &text, bool present, IO_header *stream)
{
    return IO_write_string(present ? text.data() : nullptr, uint32_t(text.size()), stream, false, 2);
}

IO_stat readtext(std::string &text, bool &present, IO_header *stream)
{
    char *bytes = nullptr;
    uint32_t count = 0;
    IO_stat stat = IO_read_string(bytes, count, stream, false, 2);
    present = bytes != nullptr;
    text.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? count : 0);
    delete[] bytes;
    return stat;
}

} // namespace

IO_stat KXPlayer::save(IO_header *stream, uint32_t partid, bool extended)
{
    if (disposable)
        return savepsets(stream);
    IO_stat stat = IO_write_uint1(OT_PLAYER, stream);
    if (stat == IO_NORMAL)
        stat = KXControl::save(stream, partid, extended);
    if (stat == IO_NORMAL)
        stat = writetext(filename, hasfilename, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint4(starttime, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint4(endtime, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_int4(storedrate(playrate), stream);
    if (stat == IO_NORMAL)
        stat = writetext(callbacks, hascallbacks, stream);
    if (stat == IO_NORMAL)
        stat = savepsets(stream);
    return stat;
}

IO_stat KXPlayer::load(IO_header *stream, const char *version)
{
    IO_stat stat = KXControl::load(stream, version);
    if (stat == IO_NORMAL)
        stat = readtext(filename, hasfilename, stream);
    if (stat == IO_NORMAL)
        stat = IO_read_uint4(&starttime, stream);
    if (stat == IO_NORMAL)
        stat = IO_read_uint4(&endtime, stream);
    int32_t rate = 0;
    if (stat == IO_NORMAL && (stat = IO_read_int4(&rate, stream)) == IO_NORMAL)
        playrate = rate * 10.0 / RATE_UNIT;
    if (stat == IO_NORMAL)
        stat = readtext(callbacks, hascallbacks, stream);
    if (stat == IO_NORMAL)
        stat = loadpsets(stream);
    return stat;
}
