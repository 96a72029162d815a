// The GIF codec: the LZW decoder with its string table of 4100 entries, frame composition with
// transparency and disposal, and the hashing LZW encoder with the header it writes.
#include "gif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

namespace
{

const int TABLE_SIZE = 4100;
const uint32_t MAX_CODE_READ = 4101;

// Reads little-endian values and byte runs; every read fails when too few bytes remain.
struct Input {
    const uint8_t *data;
    size_t length;
    size_t at = 0;

    bool get(uint8_t &b)
    {
        if (at >= length)
            return false;
        b = data[at++];
        return true;
    }
    bool get16(uint16_t &v)
    {
        if (length - at < 2 || at > length)
            return false;
        v = uint16_t(data[at] | (data[at + 1] << 8));
        at += 2;
        return true;
    }
    bool skip(size_t n)
    {
        if (at > length || length - at < n)
            return false;
        at += n;
        return true;
    }
    // Passes sub-blocks up to and with the zero-length one.
    bool skipblocks()
    {
        uint8_t n;
        for (;;) {
            if (!get(n))
                return false;
            if (n == 0)
                return true;
            if (!skip(n))
                return false;
        }
    }
};

// The LZW decoder of one image's data.
class Lzw
{
  public:
    Lzw(Input &p_in) : in(p_in) {}

    // Decodes into out (at most size bytes); returns the bytes decoded.
    size_t run(uint8_t *out, size_t size)
    {
        target = out;
        targetsize = size;
        growing = nullptr;
        wide = size > UINT32_MAX;
        return decode();
    }

    // Decodes into out, which grows with the bytes decoded up to limit bytes (bytes beyond it
    // are counted, not kept); returns the bytes decoded.
    size_t run(std::vector<uint8_t> &out, size_t limit)
    {
        out.clear();
        target = nullptr;
        targetsize = 0;
        growing = &out;
        growlimit = limit;
        wide = limit > UINT32_MAX;
        size_t n = decode();
        out.resize(n < limit ? n : limit);
        return n;
    }

  private:
    // An entry of the table in one word (made and read whole); length 0: none.
    struct Entry {
        uint64_t word; // where the string was written (entries past the roots, while the table
                       // keeps its lengths) in bits 0 to 31, its length 32 to 47, its first
                       // byte 48 to 55, its last 56 to 63
        static Entry of(uint32_t at, uint32_t length, uint8_t first, uint8_t last)
        {
            return Entry{uint64_t(at) | uint64_t(length) << 32 | uint64_t(first) << 48 |
                         uint64_t(last) << 56};
        }
        uint32_t at() const { return uint32_t(word); }
        uint32_t length() const { return uint16_t(word >> 32); }
        uint8_t first() const { return uint8_t(word >> 48); }
        uint8_t last() const { return uint8_t(word >> 56); }
    };

    Input &in;
    Entry table[TABLE_SIZE];
    int16_t prefixes[TABLE_SIZE];
    uint8_t stack[TABLE_SIZE];
    std::vector<uint8_t> data; // the sub-blocks' bytes in one run, and 3 zero bytes
    size_t nbits = 0;
    size_t bitat = 0;
    size_t firstblock = 0; // where the first sub-block's length is
    uint8_t rootsize = 0;
    uint32_t clearcode = 0;
    uint32_t endcode = 0;
    int nextfree = 0;
    int highest = TABLE_SIZE - 1; // no entry above this one since the last clear
    uint32_t width = 0;
    uint32_t incsize = 0;
    bool ended = false;
    // Entries are only ever made from invalid ones, so a string's length, once known, stays
    // right. Each entry past the roots is the string written before its code was made and
    // the first byte after it, and those bytes are in the output in that order: the string is
    // copied from there. A full table that makes its last entry again changes the strings that
    // run through it: from then until the table is cleared, strings are walked onto the stack
    // as they stand.
    bool lengthsknown = true;
    bool wide = false; // a target whose positions do not fit an entry: strings are walked
    uint8_t *target = nullptr;
    size_t targetsize = 0;
    // The growing buffer's strings are copied eight bytes at a time while the string and
    // eight bytes more fit below this (0: never); the bytes past a string are written again
    // or cut off at the end.
    size_t quickend = 0;
    std::vector<uint8_t> *growing = nullptr;
    size_t growlimit = 0;
    size_t produced = 0;

    // The data sub-blocks up to the terminator (or the end of the bytes) into one run.
    void gather()
    {
        firstblock = in.at;
        size_t total = 0;
        for (size_t at = in.at; at < in.length;) {
            size_t n = in.data[at];
            if (n == 0)
                break;
            at++;
            size_t have = in.length - at < n ? in.length - at : n;
            total += have;
            at += have;
        }
        data.resize(total + 3);
        size_t filled = 0;
        uint8_t n;
        while (in.get(n) && n != 0) {
            size_t have = in.length - in.at < n ? in.length - in.at : n;
            memcpy(data.data() + filled, in.data + in.at, have);
            filled += have;
            in.at += have;
        }
        data[filled] = data[filled + 1] = data[filled + 2] = 0;
        nbits = filled * 8;
        bitat = 0;
    }

    // Where the input is left after the codes: past the terminator (or at the end of the bytes)
    // when the codes ran out; otherwise as a reader that takes the sub-blocks' bytes one at a
    // time as the codes need them leaves it, having then passed the rest of its sub-block and
    // the sub-blocks after it. In damaged data that is not always past the terminator: a last
    // sub-block that claims more bytes than follow cannot be passed, and the bytes after its
    // length are read as what follows the image.
    void leave()
    {
        if (ended)
            return;
        size_t consumed = (bitat + 7) / 8;
        size_t at = firstblock, left = 0;
        while (consumed > 0) {
            size_t n = in.data[at];
            size_t have = in.length - (at + 1) < n ? in.length - (at + 1) : n;
            if (consumed <= have) {
                left = n - consumed;
                at += 1 + consumed;
                break;
            }
            consumed -= have;
            at += 1 + have;
        }
        in.at = at;
        if (left != 0)
            in.skip(left);
        in.skipblocks();
    }

    size_t decode()
    {
        uint8_t root;
        if (!in.get(root) || root > 11)
            return 0;
        rootsize = root;
        gather();
        decodecodes();
        leave();
        return produced;
    }

    void decodecodes()
    {
        highest = TABLE_SIZE - 1;
        clear();
        ended = false;
        produced = 0;
        // The loop keeps its state in locals, written back around the calls that use the
        // members: a byte written through the target could be a member's, so the members
        // would otherwise be read again after every write.
        const uint8_t *const bytes = data.data();
        const size_t nb = nbits;
        const uint32_t clearing = clearcode, ending = endcode;
        size_t bit = 0;
        uint32_t w = width, inc = incsize;
        uint8_t *out = target;
        size_t pos = 0, quick = quickend;
        int free = nextfree, top = highest;
        bool known = lengthsknown;
        auto sync = [&] {
            bitat = bit;
            width = w;
            incsize = inc;
            produced = pos;
            nextfree = free;
            highest = top;
            lengthsknown = known;
        };
        auto load = [&] {
            w = width;
            inc = incsize;
            out = target;
            pos = produced;
            quick = quickend;
            free = nextfree;
            top = highest;
            known = lengthsknown;
        };
        // The next code, least significant bit first; the end code when the data run out.
        auto readcode = [&]() __attribute__((always_inline))->uint32_t
        {
            if (nb - bit < w) {
                ended = true;
                return ending;
            }
            const uint8_t *p = bytes + (bit >> 3);
            uint32_t window = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            uint32_t code = (window >> (bit & 7)) & ((1u << w) - 1);
            bit += w;
            if (code >= MAX_CODE_READ)
                return ending;
            if (code == inc && w <= 11) {
                w++;
                inc = code * 2 + 1;
            }
            return code;
        };
        auto define = [&](int code, int prefix, uint32_t byte, size_t at) __attribute__((always_inline))
        {
            if (table[code].length() != 0)
                known = false;
            // Past a known length only "an entry" counts: the length stops short of wrapping.
            const Entry p = table[prefix];
            uint32_t length = p.length() + (p.length() != UINT16_MAX);
            table[code] = Entry::of(uint32_t(at), length, p.first(), uint8_t(byte));
            prefixes[code] = int16_t(prefix);
            if (code > top)
                top = code;
        };
        // A new string: the previous string and a byte, at the next free entry.
        auto add = [&](int prefix, uint32_t byte, size_t at) __attribute__((always_inline))
        {
            while (free < TABLE_SIZE && table[free].length() != 0)
                free++;
            int code = free;
            if (free >= TABLE_SIZE) {
                // A full table reuses its last entry while data remain.
                if (ended)
                    return false;
                code = TABLE_SIZE - 1;
            } else if (uint32_t(free) == inc && w < 12) {
                inc = inc * 2 + 1;
                w++;
            }
            define(code, prefix, byte, at);
            return true;
        };
        // Writes the string of a code; false for a string longer than the table.
        auto emit = [&](uint32_t code) __attribute__((always_inline))
        {
            const Entry e = table[code];
            size_t n = e.length();
            if (known && pos + n + 8 <= quick) {
                uint8_t *to = out + pos;
                if (n == 1) {
                    *to = e.last();
                } else {
                    // From where the string was written; it may run on into these bytes (the
                    // code being made), so the copy goes forward, by eight where they do not
                    // overlap.
                    const uint8_t *from = out + e.at();
                    if (size_t(to - from) >= 8)
                        for (size_t i = 0; i < n; i += 8)
                            memcpy(to + i, from + i, 8);
                    else
                        for (size_t i = 0; i < n; i++)
                            to[i] = from[i];
                }
                pos += n;
                return true;
            }
            sync();
            bool written = emitexactly(int(code));
            load();
            return written;
        };

        size_t prevat = 0; // where the string of the previous code was written
        int prev = -1;
        uint32_t code = readcode();
        while (code == clearing)
            code = readcode();
        if (code != ending && code < uint32_t(TABLE_SIZE) && table[code].length() != 0 && emit(code)) {
            prev = int(code);
            for (;;) {
                code = readcode();
                if (code == ending)
                    break;
                if (code == clearing) {
                    sync();
                    clear();
                    load();
                    do
                        code = readcode();
                    while (code == clearing);
                    if (code == ending || code >= uint32_t(TABLE_SIZE) || table[code].length() == 0)
                        break;
                    prevat = pos;
                    if (!emit(code))
                        break;
                    prev = int(code);
                    continue;
                }
                if (code >= uint32_t(TABLE_SIZE))
                    break;
                size_t at = pos;
                if (table[code].length() != 0) {
                    if (!emit(code))
                        break;
                    if (!add(prev, table[code].first(), prevat))
                        break;
                } else {
                    // A code not yet in the table: the previous string and its own first byte.
                    define(int(code), prev, table[prev].first(), prevat);
                    if (!emit(code))
                        break;
                }
                prevat = at;
                prev = int(code);
            }
        }
        sync();
    }

    void clear()
    {
        uint32_t roots = 1u << rootsize;
        for (int i = int(roots); i <= highest; i++)
            table[i] = Entry{0};
        for (uint32_t i = 0; i < roots; i++) {
            table[i] = Entry::of(0, 1, uint8_t(i), uint8_t(i));
            prefixes[i] = -1;
        }
        highest = int(roots) - 1;
        clearcode = roots;
        endcode = roots + 1;
        nextfree = int(roots + 2);
        width = rootsize + 1u;
        incsize = (1u << width) - 1;
        lengthsknown = true;
    }

    // Room for n more bytes at the end of what was produced: true when they all fit.
    bool room(size_t n)
    {
        if (growing != nullptr && targetsize < growlimit && produced + n > targetsize) {
            // At first room for four bytes a byte of data (far from what the data can make,
            // enough for most pictures), then twice as much at each step.
            size_t want = targetsize == 0 ? std::max(size_t(4096), nbits / 2) : targetsize * 2;
            if (want < produced + n)
                want = produced + n;
            if (want > growlimit)
                want = growlimit;
            growing->resize(want);
            target = growing->data();
            targetsize = want;
            quickend = wide ? 0 : targetsize;
        }
        return produced + n <= targetsize;
    }

    // The same as emit, without writing past the string, and through the table where the
    // strings' places are not known.
    __attribute__((noinline)) bool emitexactly(int code)
    {
        if (lengthsknown && !wide) {
            const Entry e = table[code];
            size_t n = e.length();
            if (room(n)) {
                uint8_t *to = target + produced;
                if (n == 1) {
                    *to = e.last();
                } else {
                    const uint8_t *from = target + e.at();
                    for (size_t i = 0; i < n; i++)
                        to[i] = from[i];
                }
                produced += n;
                return true;
            }
        }
        int n = 0;
        for (int c = code; c >= 0; c = prefixes[c]) {
            if (n >= TABLE_SIZE || table[c].length() == 0)
                return false;
            stack[n++] = table[c].last();
        }
        room(size_t(n));
        while (n > 0) {
            uint8_t b = stack[--n];
            if (produced < targetsize)
                target[produced] = b;
            produced++;
        }
        return true;
    }
};

// The pixels of a run of indices through a palette of 256, as an iterator, so that a picture
// is made from them without being cleared first.
struct PixelsOf {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const uint32_t *;
    using reference = uint32_t;

    const uint8_t *at;
    const uint32_t *palette;

    uint32_t operator*() const { return palette[*at]; }
    PixelsOf &operator++()
    {
        at++;
        return *this;
    }
    PixelsOf &operator--()
    {
        at--;
        return *this;
    }
    PixelsOf &operator+=(difference_type n)
    {
        at += n;
        return *this;
    }
    bool operator==(const PixelsOf &other) const { return at == other.at; }
    bool operator!=(const PixelsOf &other) const { return at != other.at; }
    difference_type operator-(const PixelsOf &other) const { return at - other.at; }
};

uint32_t pixelof(const std::vector<KXColor> &table, uint8_t index)
{
    if (index >= table.size())
        return 0xFF000000u;
    const KXColor &c = table[index];
    return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

bool readtable(Input &in, size_t count, std::vector<KXColor> &table)
{
    if (in.at > in.length || (in.length - in.at) / 3 < count)
        return false;
    table.resize(count);
    for (size_t i = 0; i < count; i++) {
        const uint8_t *p = in.data + in.at + i * 3;
        table[i] = KXColor{uint32_t(i), uint16_t(p[0] * 257), uint16_t(p[1] * 257), uint16_t(p[2] * 257)};
    }
    in.at += count * 3;
    return true;
}

// The row of the screen that the n-th row of an interlaced image goes to.
uint32_t interlacedrow(uint32_t n, uint32_t height)
{
    static const uint32_t starts[4] = {0, 4, 2, 1};
    static const uint32_t steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++) {
        uint32_t rows = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (n < rows)
            return starts[pass] + n * steps[pass];
        n -= rows;
    }
    // Past the fourth pass the rows start again from the top.
    return n;
}

enum {
    DISPOSE_BACKGROUND = 8,
    DISPOSE_PREVIOUS = 12,
};

} // namespace

size_t KXGIF_lzwdecode(const uint8_t *data, size_t length, size_t &at, uint8_t *out, size_t size)
{
    Input in{data, length, at};
    Lzw *lzw = new (std::nothrow) Lzw(in);
    if (lzw == nullptr)
        return 0;
    size_t n = lzw->run(out, size);
    delete lzw;
    at = in.at;
    return n;
}

bool KXGIF_decode(const uint8_t *data, size_t length, bool constantmask, KXGifPicture &out)
{
    out = KXGifPicture();
    Input in{data, length};
    uint8_t packed, ignored;
    if (!in.skip(6) || !in.get16(out.width) || !in.get16(out.height) || !in.get(packed) || !in.get(ignored) ||
        !in.get(ignored))
        return false;
    size_t globalcount = size_t(2) << (packed & 7);
    if (packed & 0x80) {
        if (!readtable(in, globalcount, out.colors))
            return false;
    } else {
        out.colors.assign(globalcount, KXColor{0, 0, 0, 0});
        for (size_t i = 0; i < globalcount; i++)
            out.colors[i].pixel = uint32_t(i);
    }
    std::vector<KXColor> table = out.colors;

    const uint32_t W = out.width, H = out.height;
    const size_t screen = size_t(W) * H;
    std::vector<uint32_t> composed;   // the composition picture from the second frame on
    std::vector<uint8_t> runningmask; // made the first time a frame has transparency
    bool transparent = false;
    uint8_t transparentindex = 0;
    uint8_t disposal = 0;
    uint32_t delay = 1;
    uint64_t spent = 0;
    std::vector<uint8_t> indices;

    uint8_t introducer;
    while (in.get(introducer) && introducer != 0x3B) {
        if (introducer == 0x21) {
            uint8_t label;
            if (!in.get(label))
                break;
            if (label == 0xF9) {
                uint8_t size, flags, index;
                uint16_t d;
                if (!in.get(size) || size != 4 || !in.get(flags) || !in.get16(d) || !in.get(index))
                    break;
                transparent = (flags & 1) != 0;
                if (transparent)
                    transparentindex = index;
                disposal = flags & 0x1C;
                delay = d;
            }
            if (!in.skipblocks())
                break;
            continue;
        }
        if (introducer != 0x2C)
            continue;

        uint16_t left, top, fw, fh;
        uint8_t fpacked;
        if (!in.get16(left) || !in.get16(top) || !in.get16(fw) || !in.get16(fh) || !in.get(fpacked))
            break;
        if (int16_t(left) < 0 || int16_t(top) < 0 || uint32_t(left) + fw > W || uint32_t(top) + fh > H)
            break;
        if (fpacked & 0x80) {
            if (!readtable(in, size_t(2) << (fpacked & 7), table))
                break;
        }
        bool interlaced = (fpacked & 0x40) != 0;

        // The indices as decoded: the buffer grows with what the data give, never beyond the frame.
        const size_t fpixels = size_t(fw) * fh;
        std::vector<uint8_t> decoded;
        {
            Lzw *lzw = new (std::nothrow) Lzw(in);
            if (lzw == nullptr)
                break;
            lzw->run(decoded, fpixels);
            delete lzw;
        }

        // The screen and the pictures are made once the data prove enough of them.
        if (screen > KXGIF_FREE_SCREEN && decoded.size() < screen / 4)
            break;
        uint64_t cost = screen < 64 ? 64 : screen;
        if (spent + cost > KXGIF_FRAME_BUDGET)
            break;
        spent += cost;

        if (!interlaced) {
            // Rows in order: what was decoded is the start of the frame.
            decoded.resize(fpixels, 0);
            indices.swap(decoded);
        } else {
            indices.assign(fpixels, 0);
            for (size_t n = 0; fw != 0 && n * fw < decoded.size(); n++) {
                size_t row = interlacedrow(uint32_t(n), fh), count = decoded.size() - n * fw;
                if (row < fh)
                    memcpy(&indices[row * fw], &decoded[n * fw], count < fw ? count : fw);
            }
        }
        // The colours of the table in force as pixels.
        uint32_t palette[256];
        for (int i = 0; i < 256; i++)
            palette[i] = pixelof(table, uint8_t(i));

        KXGifFrame frame;
        frame.delay = delay < 2 ? 1 : delay;
        bool first = out.frames.empty();

        // The mask.
        std::vector<uint8_t> keptmask;
        if (transparent) {
            if (runningmask.empty())
                runningmask.assign(screen, 0);
            if (disposal == DISPOSE_PREVIOUS)
                keptmask = runningmask;
            for (uint32_t y = 0; y < fh; y++)
                for (uint32_t x = 0; x < fw; x++)
                    runningmask[size_t(top + y) * W + left + x] =
                        indices[size_t(y) * fw + x] != transparentindex;
            frame.mask = runningmask;
            if (disposal == DISPOSE_PREVIOUS)
                runningmask = keptmask;
            else if (disposal == DISPOSE_BACKGROUND)
                for (uint32_t y = 0; y < fh; y++)
                    memset(&runningmask[size_t(top + y) * W + left], 0, fw);
        }

        auto place = [&](std::vector<uint32_t> &picture, bool throughmask) {
            for (uint32_t y = 0; y < fh; y++) {
                const size_t at = size_t(top + y) * W + left;
                const uint8_t *from = indices.data() + size_t(y) * fw;
                uint32_t *to = picture.data() + at;
                if (!throughmask) {
                    for (uint32_t x = 0; x < fw; x++)
                        to[x] = palette[from[x]];
                } else {
                    const uint8_t *mask = frame.mask.data() + at;
                    for (uint32_t x = 0; x < fw; x++)
                        if (mask[x])
                            to[x] = palette[from[x]];
                }
            }
        };
        if (first && fpixels == screen) {
            // A first frame that covers the screen: the pixels are made from the indices
            // straight away, not cleared first.
            frame.pixels.assign(PixelsOf{indices.data(), palette},
                                PixelsOf{indices.data() + screen, palette});
        } else if (first) {
            frame.pixels.assign(screen, 0);
            place(frame.pixels, false);
        } else {
            if (composed.empty())
                composed = out.frames[0].pixels;
            std::vector<uint32_t> saved;
            if (transparent && disposal == DISPOSE_PREVIOUS)
                saved = composed;
            if (!transparent) {
                frame.pixels = composed;
                place(frame.pixels, false);
            } else {
                place(composed, true);
                frame.pixels = composed;
                if (constantmask)
                    frame.mask = out.frames[0].mask;
            }
            if (disposal == DISPOSE_BACKGROUND) {
                for (uint32_t y = 0; y < fh; y++)
                    for (uint32_t x = 0; x < fw; x++)
                        composed[size_t(top + y) * W + left + x] = 0;
            } else if (disposal == DISPOSE_PREVIOUS && transparent) {
                composed = saved;
            } else if (!transparent) {
                place(composed, false);
            }
        }
        // Pixels outside the mask are blank.
        if (!frame.mask.empty())
            for (size_t i = 0; i < screen; i++)
                if (!frame.mask[i])
                    frame.pixels[i] = 0;
        out.frames.push_back(std::move(frame));
        transparent = false;
    }

    // A control extension that no image followed removes its transparent colour.
    if (transparent && transparentindex < out.colors.size())
        out.colors.erase(out.colors.begin() + transparentindex);
    return !out.frames.empty();
}

// ---------------------------------------------------------------------------------------------
// Encoding

namespace
{

const int HASH_SIZE = 5003;
const int MAX_BITS = 12;
const int MAX_MAX_CODE = 1 << MAX_BITS;

class LzwEncoder
{
  public:
    LzwEncoder(std::vector<uint8_t> &p_out) : out(p_out) {}

    void run(const uint8_t *pixels, size_t count, uint8_t codesize)
    {
        initbits = codesize + 1;
        nbits = initbits;
        maxcode = (1 << nbits) - 1;
        clearcode = 1 << codesize;
        endcode = clearcode + 1;
        freecode = clearcode + 2;
        clearflag = false;
        for (int32_t &h : htab)
            h = -1;
        output(clearcode);
        if (count == 0) {
            output(endcode);
            return;
        }
        int ent = pixels[0];
        for (size_t k = 1; k < count; k++) {
            int c = pixels[k];
            int32_t fcode = (int32_t(c) << MAX_BITS) + ent;
            int i = (c << 4) ^ ent;
            bool found = false;
            if (htab[i] == fcode) {
                ent = codetab[i];
                continue;
            }
            if (htab[i] >= 0) {
                int disp = i == 0 ? 1 : HASH_SIZE - i;
                do {
                    i -= disp;
                    if (i < 0)
                        i += HASH_SIZE;
                    if (htab[i] == fcode) {
                        ent = codetab[i];
                        found = true;
                        break;
                    }
                } while (htab[i] >= 0);
            }
            if (found)
                continue;
            output(ent);
            ent = c;
            if (freecode < MAX_MAX_CODE) {
                codetab[i] = uint16_t(freecode++);
                htab[i] = fcode;
            } else {
                for (int32_t &h : htab)
                    h = -1;
                freecode = clearcode + 2;
                clearflag = true;
                output(clearcode);
            }
        }
        output(ent);
        output(endcode);
    }

  private:
    std::vector<uint8_t> &out;
    int32_t htab[HASH_SIZE];
    uint16_t codetab[HASH_SIZE];
    int initbits = 0;
    int nbits = 0;
    int maxcode = 0;
    int clearcode = 0;
    int endcode = 0;
    int freecode = 0;
    bool clearflag = false;
    uint32_t accumulator = 0;
    int bits = 0;
    uint8_t block[255];
    int blocklength = 0;

    void put(uint8_t b)
    {
        block[blocklength++] = b;
        if (blocklength >= 254)
            flush();
    }

    void flush()
    {
        if (blocklength > 0) {
            out.push_back(uint8_t(blocklength));
            out.insert(out.end(), block, block + blocklength);
            blocklength = 0;
        }
    }

    void output(int code)
    {
        accumulator |= uint32_t(code) << bits;
        bits += nbits;
        while (bits >= 8) {
            put(uint8_t(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
        // The width grows when the free code passes the current largest, and returns after a clear.
        if (freecode > maxcode || clearflag) {
            if (clearflag) {
                nbits = initbits;
                maxcode = (1 << nbits) - 1;
                clearflag = false;
            } else {
                nbits++;
                maxcode = nbits == MAX_BITS ? MAX_MAX_CODE : (1 << nbits) - 1;
            }
        }
        if (code == endcode) {
            while (bits > 0) {
                put(uint8_t(accumulator & 0xFF));
                accumulator >>= 8;
                bits -= 8;
            }
            bits = 0;
            accumulator = 0;
            flush();
        }
    }
};

void put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

} // namespace

void KXGIF_lzwencode(const uint8_t *pixels, size_t count, uint8_t codesize, std::vector<uint8_t> &out)
{
    if (codesize < 2)
        codesize = 2;
    out.push_back(codesize);
    LzwEncoder *encoder = new (std::nothrow) LzwEncoder(out);
    if (encoder != nullptr) {
        encoder->run(pixels, count, codesize);
        delete encoder;
    }
    out.push_back(0);
}

std::vector<uint8_t> KXGIF_encode(const uint8_t *indices, uint16_t width, uint16_t height,
                                  const KXColor *colors, uint16_t ncolors, const uint8_t *mask)
{
    if (ncolors > 256)
        ncolors = 256;
    size_t count = size_t(width) * height;
    bool transparent = mask != nullptr && ncolors < 256;
    std::vector<uint8_t> pixels(indices, indices + count);
    if (transparent)
        for (size_t i = 0; i < count; i++)
            if (mask[i] == 0)
                pixels[i] = uint8_t(ncolors);
    unsigned n = ncolors + (transparent ? 1 : 0);
    uint8_t bits = 1;
    while (bits < 8 && (1u << bits) < n)
        bits++;

    std::vector<uint8_t> out;
    out.reserve(32 + 3 * 256 + count / 2);
    for (const char *p = transparent ? "GIF89a" : "GIF87a"; *p != '\0'; p++)
        out.push_back(uint8_t(*p));
    put16(out, width);
    put16(out, height);
    out.push_back(uint8_t(0x80 | ((bits - 1) << 5) | (bits - 1)));
    out.push_back(0);
    out.push_back(0);
    for (unsigned i = 0; i < (1u << bits); i++) {
        if (i < ncolors) {
            out.push_back(uint8_t(colors[i].red >> 8));
            out.push_back(uint8_t(colors[i].green >> 8));
            out.push_back(uint8_t(colors[i].blue >> 8));
        } else if (transparent && i == ncolors) {
            out.insert(out.end(), {255, 255, 255});
        } else {
            out.insert(out.end(), {0, 0, 0});
        }
    }
    if (transparent)
        out.insert(out.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, uint8_t(ncolors), 0x00});
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    out.push_back(0);
    KXGIF_lzwencode(pixels.data(), count, bits, out);
    out.push_back(0x3B);
    return out;
}
