// The paragraph record (tag 12: the text's length with its NUL, the text and the NUL) and the
// text-run record (tag 13: the flags, the attributes they announce, the run's index and size).
// All integers are big-endian; UTF-16 text is stored big-endian and kept in host order in memory.
#include "block.h"
#include "paragraph.h"

#include "field.h"
#include "iofile.h"
#include "scrambler.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"

#include <cstring>

namespace
{

// Both tags are written by the save methods. On reading, a tag is consumed before the matching
// load runs, so neither load reads its own.
const uint8_t PARAGRAPH_TAG = 12;
const uint8_t BLOCK_TAG = 13;

// Only the first three characters are compared, as text, so "2.7.5" counts as at most "2.7". A
// null version answers false here and in versionbelow, and so is read as the newest layout.
bool versionatmost(const char *version, const char *than)
{
    return version != nullptr && strncmp(version, than, 3) <= 0;
}

bool versionbelow(const char *version, const char *than)
{
    return version != nullptr && strncmp(version, than, 3) < 0;
}

// Works in place on count bytes and is its own inverse. With an odd count the last byte stays
// where it is.
void swappairs(char *bytes, uint32_t count)
{
    for (uint32_t k = 0; k + 1 < count; k += 2) {
        char t = bytes[k];
        bytes[k] = bytes[k + 1];
        bytes[k + 1] = t;
    }
}

// A null colour goes out as three zero components, because the flags already written promise six
// bytes here. The fourth member of KXColor is not stored.
IO_stat writergb(const KXColor *c, IO_header *stream)
{
    KXColor zero{0, 0, 0, 0};
    if (c == nullptr)
        c = &zero;
    IO_stat stat = IO_write_uint2(c->red, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint2(c->green, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint2(c->blue, stream);
    return stat;
}

IO_stat readrgb(KXColor *&c, IO_header *stream)
{
    // The old colour is replaced before anything is read, so a failed read still leaves c pointing
    // at a valid object that its holder owns.
    delete c;
    c = new KXColor{0, 0, 0, 0};
    IO_stat stat = IO_read_uint2(&c->red, stream);
    if (stat == IO_NORMAL)
        stat = IO_read_uint2(&c->green, stream);
    if (stat == IO_NORMAL)
        stat = IO_read_uint2(&c->blue, stream);
    return stat;
}

} // namespace

// The optional fields carry no marks of their own: the flags alone tell which follow, so their
// order and conditions here must match load.
IO_stat KXBlock::save(IO_header *stream, uint32_t)
{
    IO_stat stat = IO_write_uint1(BLOCK_TAG, stream);
    // BF_VISITED is masked out of the stored word only; the block in memory keeps it.
    if (stat == IO_NORMAL)
        stat = IO_write_uint4(flags & ~BF_VISITED, stream);
    // Stands in when a flag announces an attribute but atts is null, so that the promised field is
    // still written, with its default value.
    const KXTextRunAttributes empty;
    const KXTextRunAttributes *a = atts != nullptr ? atts : &empty;
    if (stat == IO_NORMAL && getflag(BF_FONT))
        stat = IO_write_uint2(a->fontindex, stream);
    if (stat == IO_NORMAL && getflag(BF_HAS_COLOR)) {
        stat = writergb(a->color, stream);
        // A name is nested under its colour: without the colour flag, a name flag adds nothing to
        // the record.
        if (stat == IO_NORMAL && getflag(BF_HAS_COLOR_NAME))
            stat = IO_write_string(a->colorname, stream, 2);
    }
    if (stat == IO_NORMAL && getflag(BF_HAS_BACK_COLOR)) {
        stat = writergb(a->backcolor, stream);
        if (stat == IO_NORMAL && getflag(BF_HAS_BACK_COLOR_NAME))
            stat = IO_write_string(a->backcolorname, stream, 2);
    }
    if (stat == IO_NORMAL && getflag(BF_HAS_SHIFT))
        stat = IO_write_int2(a->shift, stream);
    if (stat == IO_NORMAL && getflag(BF_HAS_LINK))
        stat = IO_write_string(a->linktext, stream, 2);
    if (stat == IO_NORMAL && getflag(BF_HAS_IMAGE))
        stat = IO_write_string(a->imagesource, stream, 2);
    if (stat == IO_NORMAL)
        stat = IO_write_uint2(index, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint2(size, stream);
    return stat;
}

IO_stat KXBlock::load(IO_header *stream, const char *version)
{
    IO_stat stat = IO_read_uint4(&flags, stream);
    if (stat != IO_NORMAL)
        return stat;
    // Must come before the reads below, which go through atts without testing it.
    writeatts();
    if (getflag(BF_FONT)) {
        // Up to 1.3 the record holds the font's name, size and style in place of a table index.
        // They are handed to registerfont, and fname, null until read, is freed whether or not the
        // reads succeed.
        if (versionatmost(version, "1.3")) {
            char *fname = nullptr;
            uint16_t fsize = 0, fstyle = 0;
            stat = IO_read_string(fname, stream, 2);
            if (stat == IO_NORMAL)
                stat = IO_read_uint2(&fsize, stream);
            if (stat == IO_NORMAL)
                stat = IO_read_uint2(&fstyle, stream);
            if (stat == IO_NORMAL)
                registerfont(fname, fsize, fstyle);
            delete[] fname;
        } else {
            stat = IO_read_uint2(&atts->fontindex, stream);
        }
        if (stat != IO_NORMAL)
            return stat;
    }
    if (getflag(BF_HAS_COLOR)) {
        if ((stat = readrgb(atts->color, stream)) != IO_NORMAL)
            return stat;
        if (getflag(BF_HAS_COLOR_NAME) && (stat = IO_read_string(atts->colorname, stream, 2)) != IO_NORMAL)
            return stat;
    }
    if (getflag(BF_HAS_BACK_COLOR)) {
        if ((stat = readrgb(atts->backcolor, stream)) != IO_NORMAL)
            return stat;
        // Before 2.0 the name follows the background colour whatever the flags say. Setting the
        // flag when a string arrives makes a later save write the name too.
        if (versionbelow(version, "2.0") || getflag(BF_HAS_BACK_COLOR_NAME)) {
            if ((stat = IO_read_string(atts->backcolorname, stream, 2)) != IO_NORMAL)
                return stat;
            if (atts->backcolorname != nullptr)
                flags |= BF_HAS_BACK_COLOR_NAME;
        }
    }
    if (getflag(BF_HAS_SHIFT) && (stat = IO_read_int2(&atts->shift, stream)) != IO_NORMAL)
        return stat;
    if (getflag(BF_HAS_LINK) && (stat = IO_read_string(atts->linktext, stream, 2)) != IO_NORMAL)
        return stat;
    if (getflag(BF_HAS_IMAGE) && (stat = IO_read_string(atts->imagesource, stream, 2)) != IO_NORMAL)
        return stat;
    if ((stat = IO_read_uint2(&index, stream)) != IO_NORMAL)
        return stat;
    return IO_read_uint2(&size, stream);
}

// Tells whether the runs can be left out of the file. The blocks form a ring, so a lone block is
// its own next; an empty ring counts as plain as well.
bool KXParagraph::singleplainrun() const
{
    return blocks == nullptr ||
           (blocks->next() == blocks && !blocks->haveatts() && !blocks->getflag(BF_HAS_UNICODE));
}

void KXParagraph::swapunicode()
{
    for (KXBlock *b : KXRing(blocks)) {
        if (!b->getflag(BF_HAS_UNICODE))
            continue;
        uint16_t i, s;
        b->getindex(i, s);
        // A run reaching past the text is passed over, which keeps the swap inside the buffer.
        if (uint32_t(i) + s <= textsize)
            swappairs(text + i, s);
    }
}

IO_stat KXParagraph::save(IO_header *stream, uint32_t part)
{
    // Done before the runs are examined, since plain and swapped are worked out once and relied on
    // to the end.
    defrag();
    bool plain = singleplainrun();
    bool swapped = !plain && KXswapbytes;
    // The text itself is swapped, not a copy, so everything up to the second swapunicode must
    // neither return early nor change the runs.
    if (swapped)
        swapunicode();
    // Three bytes of text give n = 4, counting the NUL; an empty text gives 0 and no bytes follow,
    // not even a NUL.
    uint16_t n = textsize != 0 ? uint16_t(textsize + 1) : 0;
    IO_stat stat = IO_write_uint1(PARAGRAPH_TAG, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint2(n, stream);
    if (stat == IO_NORMAL && textsize != 0) {
        if (KXencryptstring != nullptr) {
            char *scrambled = KXX_passen(text, textsize, KXencryptstring);
            stat = IO_write(scrambled, 1, n, stream);
            delete[] scrambled;
        } else {
            // A text that fills its buffer has no room for the NUL, so the buffer grows first.
            if (textsize >= buffersize)
                ensurecapacity(uint32_t(textsize) + 1);
            text[textsize] = '\0';
            stat = IO_write(text, 1, n, stream);
        }
    }
    if (stat == IO_NORMAL && !plain)
        for (KXBlock *b : KXRing(blocks))
            if ((stat = b->save(stream, part)) != IO_NORMAL)
                break;
    // Reached after a failed write too, so the text in memory returns to host order either way.
    if (swapped)
        swapunicode();
    return stat;
}

IO_stat KXParagraph::load(IO_header *stream, const char *version)
{
    uint16_t n;
    IO_stat stat = IO_read_uint2(&n, stream);
    if (stat != IO_NORMAL)
        return stat;
    deleteblocks();
    delete[] text;
    // The pointer and both sizes are reset together, so a failure while reading the text leaves an
    // empty paragraph and no pointer to freed memory.
    text = nullptr;
    buffersize = textsize = 0;
    if (n != 0) {
        char *buffer = new char[n];
        uint32_t count = n;
        stat = IO_read(buffer, 1, count, stream);
        // A short read that still reports IO_NORMAL is turned into an error.
        if (stat == IO_NORMAL && count != n)
            stat = IO_EOF;
        if (stat != IO_NORMAL) {
            delete[] buffer;
            return stat;
        }
        // Unscrambling precedes the byte swap below, the reverse of the order in save.
        if (KXencryptstring != nullptr)
            KXX_passde(buffer, KXencryptstring, n);
        text = buffer;
        buffersize = n;
        textsize = versionatmost(version, "2.7") ? uint16_t(n - 1) : n;
    }
    while (true) {
        uint8_t tag;
        if ((stat = IO_read_uint1(&tag, stream)) != IO_NORMAL)
            return stat;
        // No count of runs is stored: the first other tag ends them, and stepping back one byte
        // leaves it for the caller. A read failure here, the end of the stream included, fails the
        // load.
        if (tag != BLOCK_TAG) {
            if ((stat = KXS_seek_cur(stream, -1)) != IO_NORMAL)
                return stat;
            break;
        }
        KXBlock *b = new KXBlock;
        b->setparent(this);
        if ((stat = b->load(stream, version)) != IO_NORMAL) {
            // The block joins the ring only once fully read; until then it has to be freed here.
            delete b;
            return stat;
        }
        b->appendto(blocks);
    }
    // Runs that do not tile the text exactly (a damaged record) are dropped: the text stays
    // whole as one plain run.
    uint32_t expected = 0;
    bool tiled = blocks != nullptr;
    for (KXBlock *b : KXRing(blocks)) {
        uint16_t i, s;
        b->getindex(i, s);
        // With ten bytes of text, runs (0, 4) and (4, 6) pass, while (0, 4) and (5, 5) fail
        // because 5 is not the expected 4. An odd size would split a UTF-16 unit.
        if (i != expected || (b->getflag(BF_HAS_UNICODE) && (s & 1) != 0)) {
            tiled = false;
            break;
        }
        expected += s;
    }
    if (tiled && expected != textsize)
        tiled = false;
    if (blocks != nullptr && !tiled)
        deleteblocks();
    // This waits for the tiling check, which guarantees that each remaining run lies inside the
    // text.
    if (blocks == nullptr) {
        if (KXtranslatechars && textsize != 0)
            IO_iso_to_mac(text, textsize);
    } else {
        for (KXBlock *b : KXRing(blocks)) {
            uint16_t i, s;
            b->getindex(i, s);
            if (b->getflag(BF_HAS_UNICODE)) {
                // UTF-16 runs are only swapped, never translated, as a character mapping applied
                // to single bytes would corrupt their units.
                if (KXswapbytes)
                    swappairs(text + i, s);
            } else if (KXtranslatechars) {
                IO_iso_to_mac(text + i, s);
            }
        }
    }
    // After a successful load text is never null, even for an empty paragraph, whose textsize
    // stays 0.
    if (text == nullptr) {
        text = new char[1];
        buffersize = 1;
    }
    if (blocks == nullptr)
        inittext();
    return IO_NORMAL;
}
