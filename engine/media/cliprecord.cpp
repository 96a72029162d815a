// The records of audio clips (tag 20) and video clips (tag 21): after the tag and the object
// record, the clip's bytes with their 32-bit count and the clip's own numbers, then its property
// sets. The bytes are stored as they are, never scrambled.
#include "audioclip.h"
#include "bytestream.h"
#include "controlrecord.h"
#include "iofile.h"
#include "numconv.h"
#include "videoclip.h"

namespace
{

// An empty string is written as its zero count alone, which readbytes takes back without reading
// further.
IO_stat writebytes(const std::string &bytes, IO_header *stream)
{
    IO_stat stat = IO_write_uint4(uint32_t(bytes.size()), stream);
    if (stat == IO_NORMAL && !bytes.empty())
        stat = IO_write(bytes.data(), 1, uint32_t(bytes.size()), stream);
    return stat;
}

// A count and that many bytes; a count that the rest of the stream cannot hold fails before
// anything is allocated for it.
IO_stat readbytes(std::string &bytes, IO_header *stream)
{
    uint32_t count;
    IO_stat stat = IO_read_uint4(&count, stream);
    if (stat != IO_NORMAL)
        return stat;
    // The old contents go before the zero test, so a record with no bytes empties the string
    // instead of keeping what it held.
    bytes.clear();
    if (count == 0)
        return IO_NORMAL;
    char *block;
    if ((stat = IO_read_block(block, count, stream)) != IO_NORMAL)
        return stat;
    // The block comes from IO_read_block and belongs to this function once the read succeeds, so
    // it is copied into the string and then freed with delete[].
    bytes.assign(block, count);
    delete[] block;
    return IO_NORMAL;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Audio clips

IO_stat KXAudioClip::save(IO_header *stream, uint32_t partid, bool extended)
{
    // The samples as imported are saved, not a copy converted for playing.
    restoresaved();
    IO_stat stat;
    // This order is the record's layout, and load must read the same fields in the same widths.
    // The first failing write ends the chain and its status is returned, leaving a partial record
    // in the stream.
    if ((stat = IO_write_uint1(OT_AUDIO_CLIP, stream)) != IO_NORMAL ||
        (stat = KXObject::save(stream, partid, extended)) != IO_NORMAL ||
        (stat = writebytes(data, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(encoding, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(channels, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(samplebytes, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(samplerate, stream)) != IO_NORMAL)
        return stat;
    // The loudness takes space in the record only when its flag is set. Load tests the same flag,
    // so the two conditions must stay alike or everything after this point is read from the wrong
    // place.
    if (flags & F_AC_LOUDNESS)
        if ((stat = IO_write_uint2(playloudness, stream)) != IO_NORMAL)
            return stat;
    return savepsets(stream);
}

IO_stat KXAudioClip::load(IO_header *stream, const char *version)
{
    IO_stat stat;
    // The tag that save writes first is not read here, so the caller must already have taken it
    // from the stream. Fields are filled directly as they are read, and a failure halfway leaves
    // the clip partly loaded.
    if ((stat = KXObject::load(stream, version)) != IO_NORMAL ||
        (stat = readbytes(data, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&encoding, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&channels, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&samplebytes, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&samplerate, stream)) != IO_NORMAL)
        return stat;
    // The flags have to be in place from KXObject::load before this test. Without the flag,
    // playloudness keeps the value it had.
    if (flags & F_AC_LOUDNESS)
        if ((stat = IO_read_uint2(&playloudness, stream)) != IO_NORMAL)
            return stat;
    return loadpsets(stream);
}

IO_stat KXAudioClip::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    return defaultextendedsave(stream, partid);
}

IO_stat KXAudioClip::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    return defaultextendedload(stream, version, remaining);
}

// ---------------------------------------------------------------------------------------------
// Video clips

IO_stat KXVideoClip::save(IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat;
    // As with audio clips, the order is the layout: tag, object record, movie bytes, then the
    // optional numbers, with the frame rate before the scale.
    if ((stat = IO_write_uint1(OT_VIDEO_CLIP, stream)) != IO_NORMAL ||
        (stat = KXObject::save(stream, partid, extended)) != IO_NORMAL ||
        (stat = writebytes(moviedata, stream)) != IO_NORMAL)
        return stat;
    if (flags & F_VC_FRAMERATE)
        if ((stat = IO_write_uint2(framerate, stream)) != IO_NORMAL)
            return stat;
    // The scale is kept as a floating-point number but stored as a 32-bit integer; load turns it
    // back with KXU_i4tor8, so the two conversions must remain a pair.
    if (flags & F_VC_SCALE)
        if ((stat = IO_write_int4(KXU_r8toi4(scale), stream)) != IO_NORMAL)
            return stat;
    return savepsets(stream);
}

IO_stat KXVideoClip::load(IO_header *stream, const char *version)
{
    IO_stat stat;
    if ((stat = KXObject::load(stream, version)) != IO_NORMAL ||
        (stat = readbytes(moviedata, stream)) != IO_NORMAL)
        return stat;
    if (flags & F_VC_FRAMERATE)
        if ((stat = IO_read_uint2(&framerate, stream)) != IO_NORMAL)
            return stat;
    if (flags & F_VC_SCALE) {
        // The stored word goes through a local variable, so a failed read leaves the scale
        // unchanged.
        int32_t word;
        if ((stat = IO_read_int4(&word, stream)) != IO_NORMAL)
            return stat;
        scale = KXU_i4tor8(word);
    }
    return loadpsets(stream);
}

IO_stat KXVideoClip::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    return defaultextendedsave(stream, partid);
}

IO_stat KXVideoClip::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    return defaultextendedload(stream, version, remaining);
}
