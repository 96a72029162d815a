// KXField: plain text as native bytes or UTF-16 (the unicodeText), and the Mac style scrap
// ('styl') that goes with native text on the clipboard, read and written.
#include "field.h"

#include "block.h"
#include "execpoint.h"
#include "fieldconvert.h"
#include "fontlist.h"
#include "paragraph.h"
#include "rtfreader.h"
#include "textatts.h"
#include "uidc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// Gives the text of first to last inclusive, with a line feed between two paragraphs and none
// after the last. The walk follows a ring and ends at last, so last must be reachable from first
// through next(); first and last may be the same paragraph. A null first gives empty text.
void KXField::getparagraphtext(KXExecPoint &ep, KXParagraph *first, KXParagraph *last, bool unicode)
{
    std::string out;
    KXParagraph *p = first;
    while (p != nullptr) {
        if (p != first) {
            if (unicode) {
                // The line feed is appended as a whole host-order unit, so the output stays
                // aligned on two-byte units.
                uint16_t lf = 10;
                out.append(reinterpret_cast<const char *>(&lf), 2);
            } else {
                out += '\n';
            }
        }
        if (p->gettextsize() != 0) {
            p->setparent(this);
            p->open();
            p->defrag();
            size_t at = out.size();
            // gettextsizeas gives the room to reserve and gettextas the bytes it wrote, so the
            // string is grown first and then cut to what was really used.
            out.resize(at + p->gettextsizeas(unicode));
            out.resize(at + p->gettextas(out.data() + at, unicode));
            p->close();
        }
        if (p == last)
            break;
        p = p->next();
    }
    ep.copysvalue(out.data(), uint32_t(out.size()));
}

// The ring's head has the last paragraph as its prev(), so this range covers the whole card. The
// ring is handed back as unchanged.
void KXField::getunicode(uint32_t cardid, KXExecPoint &ep)
{
    KXParagraph *ring = opentext(cardid);
    getparagraphtext(ep, ring, ring->prev(), true);
    closetext(cardid, ring, false);
}

// Cuts the text at units of value 10 and feeds the builder: a block adds a run to the current
// paragraph, a null block ends that paragraph. For "a\n\nb" the builder gets "a", null, null, "b",
// so the empty line in the middle is kept. The run's fonts are left to the field, apart from the
// unicodefont mark.
KXParagraph *KXField::texttoparagraphs(const KXString &text, bool unicode)
{
    KXParagraphBuilder builder(this);
    KXTextBlock block;
    block.is8bit = unicode ? 0 : 1;
    const char *ffname = nullptr;
    uint16_t h, s, st;
    KXFontStruct *f;
    getfontatts(ffname, h, s, st, f);
    block.unicodefont = unicode && ffname != nullptr && strchr(ffname, ',') != nullptr;
    uint32_t unitsize = unicode ? 2 : 1;
    // Whole units only: 5 bytes of UTF-16 give 2 units and the odd byte is dropped.
    uint32_t count = text.length / unitsize;
    // UTF-16 text may sit at any address: it is copied into units first.
    std::vector<uint16_t> units;
    if (unicode) {
        units.resize(count);
        if (count != 0)
            memcpy(units.data(), text.sptr, count * 2);
    }
    uint32_t line = 0;
    // The extra pass at i == count flushes a last line that has no line feed after it; no
    // paragraph end is sent for it.
    for (uint32_t i = 0; i <= count; i++) {
        bool atend = i == count;
        if (!atend) {
            uint16_t c = unicode ? units[i] : uint8_t(text.sptr[i]);
            if (c != 10)
                continue;
        }
        if (i > line) {
            block.text = unicode ? static_cast<const void *>(units.data() + line) : text.sptr + line;
            // The length is in units, not bytes, for UTF-16 as well as native text.
            block.length = i - line;
            KXParagraphBuilder::converter(&builder, &block);
        }
        if (!atend)
            KXParagraphBuilder::converter(&builder, nullptr);
        line = i + 1;
    }
    return builder.finish();
}

// The converting state covers both the building of the paragraphs and their installation, and is
// taken off again before returning.
bool KXField::setunicode(uint32_t cardid, const KXString &text)
{
    setstate(true, CS_FIELD_CONVERTING);
    KXParagraph *ring = texttoparagraphs(text, true);
    // The found mark is kept as offsets into the text being replaced, and would point at unrelated
    // characters afterwards.
    if (KXfoundfield == this)
        clearfound();
    setparagraphs(ring, cardid);
    setstate(false, CS_FIELD_CONVERTING);
    return true;
}

// Stops at the first run flagged BF_HAS_UNICODE. Empty paragraphs are passed over, so a flag on
// their run does not count. As in getparagraphtext, last must be reachable from first.
bool KXField::getparagraphshasunicode(KXParagraph *first, KXParagraph *last)
{
    KXParagraph *p = first;
    while (p != nullptr) {
        if (p->gettextsize() != 0) {
            for (KXBlock *b : KXRing(p->getblocks()))
                if (b->getflag(BF_HAS_UNICODE))
                    return true;
        }
        if (p == last)
            break;
        p = p->next();
    }
    return false;
}

namespace
{

// The names of the classic font family numbers a style scrap may carry.
struct Family {
    int16_t id;
    const char *name;
};

// The order matters: Geneva is listed under 1 and 3, and familynumber keeps the last match, so
// entry 3 must stay after entry 1.
const Family families[] = {
    {0, "Chicago"}, {1, "Geneva"},       {2, "New York"}, {3, "Geneva"},        {4, "Monaco"},
    {5, "Venice"},  {6, "London"},       {7, "Athens"},   {8, "San Francisco"}, {9, "Toronto"},
    {11, "Cairo"},  {12, "Los Angeles"}, {20, "Times"},   {21, "Helvetica"},    {22, "Courier"},
    {23, "Symbol"}, {24, "Mobile"},
};

// Null for a number that is not in the table; the style reader then leaves the block's font name
// null.
const char *familyname(int16_t id)
{
    for (const Family &f : families)
        if (f.id == id)
            return f.name;
    return nullptr;
}

// The classic number of a family name, so that a scrap names its fonts as other programs and
// the reader above know them; Geneva is 3 (1, the application font, is Geneva too).
bool familynumber(const char *name, int16_t &id)
{
    bool found = false;
    if (name != nullptr)
        for (const Family &f : families)
            if (strcasecmp(f.name, name) == 0) {
                // There is no break, so a later entry overrides an earlier one: "geneva" sets 1,
                // then 3. Without a match id is untouched, and the caller's default stands.
                id = f.id;
                found = true;
            }
    return found;
}

// Low byte first on any host, matching getint16. The cast to unsigned keeps the sign out of the
// shift: -2 is written as FE FF.
void putint16(char *p, int16_t v)
{
    p[0] = char(uint16_t(v) & 0xFF);
    p[1] = char(uint16_t(v) >> 8);
}

void putint32(char *p, int32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

int16_t getint16(const char *p)
{
    // Each byte goes through uint8_t because a signed char of 0x80 or more would extend its sign
    // over the other byte.
    return int16_t(uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8));
}

int32_t getint32(const char *p)
{
    return int32_t(uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
                   uint32_t(uint8_t(p[3])) << 24);
}

// Native text with CR line ends as 8-bit runs: each CR ends a paragraph.
void appendcrtext(KXTextBlock &block, const char *text, uint32_t length, KXParagraphBuilder &builder)
{
    block.is8bit = 1;
    uint32_t line = 0;
    for (uint32_t i = 0; i <= length; i++) {
        if (i < length && text[i] != '\r')
            continue;
        if (i > line) {
            block.text = text + line;
            block.length = i - line;
            KXParagraphBuilder::converter(&builder, &block);
        }
        // The end of the slice does not end the paragraph, so a paragraph can run on over several
        // calls. "ab\rcd" with a style change at 1 comes as "a" and "b\rcd", and gives "ab" in two
        // runs, then "cd". An empty slice adds nothing.
        if (i < length)
            KXParagraphBuilder::converter(&builder, nullptr);
        line = i + 1;
    }
}

} // namespace

// The scrap is a 16-bit count followed by 20-byte elements, each beginning with the text offset
// where its style starts. Each element styles the text up to the next one's start, the last up to
// the end of the text. A scrap too short for a count leaves all the text plain.
KXParagraph *KXField::macstyletexttoparagraphs(const KXString &text, const KXString &scrap)
{
    KXParagraphBuilder builder(this);
    const uint32_t ELEMENT = 20;
    int32_t count = scrap.length >= 2 ? getint16(scrap.sptr) : 0;
    if (count < 0)
        return builder.finish();
    // A count that says more than the scrap holds reads the elements there are.
    count = std::min<int32_t>(count, int32_t((scrap.length - std::min<uint32_t>(scrap.length, 2)) / ELEMENT));
    uint32_t length = text.length;
    KXTextBlock plain;
    // Text before the first element's start goes in without a style; with no elements that is the
    // whole text.
    uint32_t first =
        count > 0 ? std::min<uint32_t>(uint32_t(std::max(getint32(scrap.sptr + 2), 0)), length) : length;
    appendcrtext(plain, text.sptr, first, builder);
    int16_t lastfamily = 0;
    const char *fontname = nullptr;
    uint32_t from = first;
    for (int32_t i = 0; i < count; i++) {
        const char *e = scrap.sptr + 2 + uint32_t(i) * ELEMENT;
        // Starts run forward only and stay within the text.
        uint32_t to = length;
        // With 10 bytes of text and from at 4, a next start of 2 gives 4 (an empty slice) and one
        // of 50 gives 10.
        if (i + 1 < count)
            to = std::min<uint32_t>(std::max<int64_t>(getint32(e + ELEMENT), int64_t(from)), length);
        int16_t family = getint16(e + 8);
        // The test for i == 0 is needed because lastfamily starts at 0, which is also a real
        // family number; without it a first run in family 0 would get no name.
        if (i == 0 || family != lastfamily)
            fontname = familyname(family);
        lastfamily = family;
        uint8_t face = uint8_t(e[10]);
        // 5 in both the weight and the expand bits is the neutral value that getparagraphmacstyles
        // compares against.
        uint16_t style = 0x55;
        // This replaces the whole value, so it has to come before the tests below, which change
        // only their own bits.
        if (face & 2)
            style = 0x155;
        if (face & 1)
            style = uint16_t((style & ~FA_WEIGHT) | 7);
        if (face & 0x20)
            style = uint16_t((style & ~FA_EXPAND) | 0x30);
        // When both expand bits of the face are set, this one wins, since it clears what the test
        // before it put in.
        if (face & 0x40)
            style = uint16_t((style & ~FA_EXPAND) | 0x70);
        if (face & 4)
            style |= FA_UNDERLINE;
        KXTextBlock block;
        block.fontname = fontname;
        block.size = uint32_t(std::max<int16_t>(getint16(e + 12), 0));
        block.style = style;
        // The components are 16 bits, low byte first, so bytes 15, 17 and 19 are their high bytes.
        // Red 0xFFFF, green 0x8000 and blue 0 give 0x0080FF, with red lowest.
        block.foreground = uint8_t(e[15]) | uint8_t(e[17]) << 8 | uint8_t(e[19]) << 16;
        appendcrtext(block, text.sptr + from, to - from, builder);
        from = to;
    }
    return builder.finish();
}

// Works in two passes over the same range: the first opens the paragraphs and counts their runs,
// the second writes an element for each run and closes the paragraphs. Both skip empty paragraphs
// by the same test, which keeps open and close paired.
void KXField::getparagraphmacstyles(KXExecPoint &ep, KXParagraph *first, KXParagraph *last,
                                    bool unicodeoffsets)
{
    const uint32_t ELEMENT = 20;
    const char *dname = nullptr;
    uint16_t dheight, dsize, dstyle;
    KXFontStruct *dfont = nullptr;
    getfontatts(dname, dheight, dsize, dstyle, dfont);

    // The runs of the paragraphs with text, each paragraph opened for its fonts.
    uint32_t runs = 0;
    for (KXParagraph *p = first; p != nullptr; p = p == last ? nullptr : p->next())
        if (p->gettextsize() != 0) {
            p->setparent(this);
            p->open();
            // Done before the counting, so that the runs counted are the ones the second pass
            // walks.
            p->defrag();
            for (KXBlock *b : KXRing(p->getblocks())) {
                (void)b;
                runs++;
            }
        }
    // The count field holds 16 bits; runs beyond that get no element.
    const uint32_t count = std::min<uint32_t>(runs, 65535);
    // Three runs take 62 bytes. The zero fill also supplies byte 11 of each element, which is not
    // set below.
    std::string out(2 + size_t(count) * ELEMENT, '\0');
    putint16(&out[0], int16_t(uint16_t(count)));

    const KXColor black = KXscreen->getblack();
    uint32_t element = 0;
    int32_t offset = 0;
    for (KXParagraph *p = first; p != nullptr; p = p == last ? nullptr : p->next()) {
        // Counted before the test for empty text, so that empty paragraphs still move the offset:
        // in "ab", "", "c" the run of "c" starts at 4.
        if (p != first)
            offset += unicodeoffsets ? 2 : 1;
        if (p->gettextsize() == 0)
            continue;
        for (KXBlock *b : KXRing(p->getblocks())) {
            // Past the limit the loop goes on without writing, and the paragraph is still closed
            // below.
            if (element < count) {
                char *e = &out[2 + size_t(element) * ELEMENT];
                uint16_t index, size;
                b->getindex(index, size);
                KXFontStruct *font = b->getfont(dfont);
                const char *name = dname;
                uint16_t fsize = dsize, style = dstyle;
                b->getatts(name, fsize, style);
                // The font's own number, or 0 without a font, is only the fallback; a name in the
                // table replaces it in the next call.
                int16_t family = font != nullptr ? font->family : 0;
                familynumber(name, family);
                int32_t ascent = font != nullptr ? font->ascent : 0;
                int32_t descent = font != nullptr ? font->descent : 0;
                uint8_t face = 0;
                if ((style & FA_WEIGHT) > 5)
                    face |= 1;
                if ((style & (FA_ITALIC | FA_OBLIQUE)) != 0)
                    face |= 2;
                if ((style & FA_UNDERLINE) != 0)
                    face |= 4;
                if (((style & FA_EXPAND) >> 4) < 5)
                    face |= 0x20;
                if (((style & FA_EXPAND) >> 4) > 5)
                    face |= 0x40;
                KXColor color;
                if (!b->getcolor(color))
                    color = black;
                putint32(e, int32_t(index) + offset);
                putint16(e + 4, int16_t(ascent + descent));
                putint16(e + 6, int16_t(ascent));
                putint16(e + 8, family);
                e[10] = char(face);
                // The size of the font in use comes before the size the run asks for, which serves
                // only when there is no font.
                putint16(e + 12, int16_t(font != nullptr ? font->size : fsize));
                putint16(e + 14, int16_t(color.red));
                putint16(e + 16, int16_t(color.green));
                putint16(e + 18, int16_t(color.blue));
            }
            element++;
        }
        // Moves past this paragraph's characters, at two offsets each when unicodeoffsets is set;
        // its line end is added when the next paragraph begins.
        offset += int32_t(p->gettextlength()) * (unicodeoffsets ? 2 : 1);
        p->close();
    }
    ep.copysvalue(out.data(), uint32_t(out.size()));
}
