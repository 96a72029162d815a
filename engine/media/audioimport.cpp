// Importing a sound file into an audio clip (AU, AIFF, WAV, or raw bytes) and the converters
// between its sample encodings.
#include "audioclip.h"

#include "numconv.h"
#include "stream.h"

#include <array>
#include <cstring>

namespace
{

uint32_t be32(const std::string &d, size_t at)
{
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
           uint32_t(uint8_t(d[at + 2])) << 8 | uint8_t(d[at + 3]);
}

uint16_t be16(const std::string &d, size_t at)
{
    return uint16_t(uint8_t(d[at]) << 8 | uint8_t(d[at + 1]));
}

uint32_t le32(const std::string &d, size_t at)
{
    return uint32_t(uint8_t(d[at + 3])) << 24 | uint32_t(uint8_t(d[at + 2])) << 16 |
           uint32_t(uint8_t(d[at + 1])) << 8 | uint8_t(d[at]);
}

uint16_t le16(const std::string &d, size_t at)
{
    return uint16_t(uint8_t(d[at + 1]) << 8 | uint8_t(d[at]));
}

bool has(const std::string &d, size_t at, const char *tag)
{
    return d.size() >= at + 4 && memcmp(d.data() + at, tag, 4) == 0;
}

// G.711 mu-law decoding of one byte to a 16-bit sample.
constexpr int16_t mulaw(uint8_t byte)
{
    int u = ~byte & 0xFF;
    int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
    return int16_t((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

constexpr std::array<int16_t, 256> makeulawtable()
{
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 256; i++)
        t[size_t(i)] = mulaw(uint8_t(i));
    return t;
}

constexpr std::array<int16_t, 256> ulaw_table = makeulawtable();

} // namespace

bool KXAudioClip::import(const char *newname, IO_header *stream)
{
    uint64_t size = KXS_fsize(stream);
    if (size == 0 || size > 0xFFFFFFFFu)
        return false;
    std::string bytes;
    try {
        bytes.resize(size_t(size));
    } catch (...) {
        return false;
    }
    uint32_t count = uint32_t(size);
    if (KXS_read(&bytes[0], 1, count, stream) != IO_NORMAL || count != size)
        return false;
    return importbytes(newname, std::move(bytes));
}

bool KXAudioClip::importbytes(const char *newname, std::string d)
{
    if (d.empty())
        return false;
    // A new sound replaces any converted copy of the old one.
    saved = false;
    saveddata.clear();
    uint16_t enc = 0, nchannels = 1, width = 1, rate = 8000;
    size_t start = 0, length = d.size();
    if (has(d, 0, ".snd")) {
        // AU: big-endian header words; the samples start at the data offset.
        if (d.size() < 24)
            return false;
        uint32_t offset = be32(d, 4);
        if (offset < 24 || offset > d.size())
            return false;
        uint32_t auenc = be32(d, 12);
        rate = uint16_t(be32(d, 16));
        nchannels = uint16_t(be32(d, 20));
        switch (auenc) {
        case 0:
        case 1:
            width = 1;
            enc = AC_MULAW;
            break;
        case 2:
            width = 1;
            break;
        case 3:
            width = 2;
            break;
        case 4:
        case 5:
            width = 3;
            break;
        default:
            break;
        }
        start = offset;
        length = d.size() - offset;
    } else if (has(d, 0, "FORM") || has(d, 8, "AIFF")) {
        // AIFF: big-endian chunks from byte 12, each padded to an even size; the walk ends at
        // the samples ("SSND"), which must be there and lie inside the data.
        bool found = false;
        size_t at = 12;
        while (at + 8 <= d.size()) {
            uint32_t chunk = be32(d, at + 4);
            if (uint64_t(at) + 8 + chunk > d.size())
                return false;
            if (has(d, at, "COMM")) {
                if (chunk < 18)
                    return false;
                nchannels = be16(d, at + 8);
                width = be16(d, at + 14) / 8;
                // The rate truncated to 16 bits; a rate that is no finite number in 0..2^32 is
                // none (and fails the import below).
                double r = KXU_stoIEEE(d.data() + at + 16);
                rate = r >= 0.0 && r < 4294967296.0 ? uint16_t(uint32_t(r)) : 0;
            } else if (has(d, at, "SSND")) {
                if (chunk < 8)
                    return false;
                start = at + 16;
                length = chunk - 8;
                found = true;
                break;
            }
            at += 8 + uint64_t(chunk) + (chunk & 1);
        }
        if (!found)
            return false;
    } else if (has(d, 0, "RIFF") && has(d, 8, "WAVE")) {
        // WAV: little-endian chunks from byte 12, not padded; a chunk running past the end of
        // the data fails the import, and so does a file without samples.
        bool found = false;
        size_t at = 12;
        while (at + 8 <= d.size()) {
            uint32_t chunk = le32(d, at + 4);
            if (uint64_t(at) + 8 + chunk > d.size())
                return false;
            if (has(d, at, "fmt ")) {
                if (chunk < 16)
                    return false;
                nchannels = le16(d, at + 10);
                width = le16(d, at + 22) / 8;
                rate = uint16_t(le32(d, at + 12));
            } else if (has(d, at, "data")) {
                start = at + 8;
                length = chunk;
                enc = AC_UNSIGNED_LINEAR;
                found = true;
                break;
            }
            at += 8 + uint64_t(chunk);
        }
        if (!found)
            return false;
    } else {
        // Anything else: raw signed 8-bit mono samples.
        rate = 11000;
    }
    // A description without channels, width or rate describes no samples that can be timed.
    if (nchannels == 0 || width == 0 || rate == 0)
        return false;
    if (start != 0)
        d.erase(0, start);
    d.resize(length);
    data = std::move(d);
    encoding = enc;
    channels = nchannels;
    samplebytes = width;
    samplerate = rate;
    const char *base = strrchr(newname, '/');
    setname_cstring(base != nullptr ? base + 1 : newname);
    return true;
}

void KXAudioClip::keepsaved()
{
    if (saved)
        return;
    saveddata = data;
    savedencoding = encoding;
    savedchannels = channels;
    savedsamplebytes = samplebytes;
    savedsamplerate = samplerate;
    saved = true;
}

void KXAudioClip::restoresaved()
{
    if (!saved)
        return;
    data = std::move(saveddata);
    saveddata.clear();
    encoding = savedencoding;
    channels = savedchannels;
    samplebytes = savedsamplebytes;
    samplerate = savedsamplerate;
    saved = false;
}

void KXAudioClip::convert_mulawtoulin8()
{
    keepsaved();
    std::string out(data.size(), '\0');
    for (size_t i = 0; i < data.size(); i++)
        out[i] = char(uint8_t((uint16_t(ulaw_table[uint8_t(data[i])]) >> 8) + 128));
    data = std::move(out);
    encoding = AC_UNSIGNED_LINEAR;
}

void KXAudioClip::convert_mulawtolin16()
{
    keepsaved();
    std::string out(data.size() * 2, '\0');
    for (size_t i = 0; i < data.size(); i++) {
        uint16_t v = uint16_t(ulaw_table[uint8_t(data[i])]);
        out[2 * i] = char(v >> 8);
        out[2 * i + 1] = char(v & 0xFF);
    }
    data = std::move(out);
    encoding = AC_SIGNED_LINEAR;
    samplebytes = 2;
}

void KXAudioClip::convert_slin8toslin16()
{
    keepsaved();
    std::string out(data.size() * 2, '\0');
    for (size_t i = 0; i < data.size(); i++)
        out[2 * i] = data[i]; // sample x 256: the byte becomes the high byte
    data = std::move(out);
    encoding = AC_SIGNED_LINEAR;
    samplebytes = 2;
}

// 8-bit: the sign bit flips (+128 mod 256); 16-bit: the two bytes of each sample swap.
static void flipsamples(std::string &data, uint16_t samplebytes)
{
    if (samplebytes == 2) {
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    } else if (samplebytes == 1) {
        for (char &c : data)
            c = char(uint8_t(c) + 128);
    }
}

void KXAudioClip::convert_slintoulin()
{
    flipsamples(data, samplebytes);
    encoding = AC_UNSIGNED_LINEAR;
}

void KXAudioClip::convert_ulintoslin()
{
    flipsamples(data, samplebytes);
    encoding = AC_SIGNED_LINEAR;
}
