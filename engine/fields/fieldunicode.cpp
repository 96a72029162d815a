// KXField: plain text as native bytes or UTF-16 (the unicodeText), and the Mac style scrap
// ('styl') that goes with native text on the clipboard.
#include "field.h"

#include "block.h"
#include "execpoint.h"
#include "fieldconvert.h"
#include "paragraph.h"
#include "rtfreader.h"
#include "textatts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

void KXField::getparagraphtext(KXExecPoint &ep, KXParagraph *first, KXParagraph *last, bool unicode)
{
    std::string out;
    KXParagraph *p = first;
    while (p != nullptr) {
        if (p != first) {
            if (unicode) {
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

void KXField::getunicode(uint32_t cardid, KXExecPoint &ep)
{
    KXParagraph *ring = opentext(cardid);
    getparagraphtext(ep, ring, ring->prev(), true);
    closetext(cardid, ring, false);
}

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
    uint32_t count = text.length / unitsize;
    // UTF-16 text may sit at any address: it is copied into units first.
    std::vector<uint16_t> units;
    if (unicode) {
        units.resize(count);
        if (count != 0)
            memcpy(units.data(), text.sptr, count * 2);
    }
    uint32_t line = 0;
    for (uint32_t i = 0; i <= count; i++) {
        bool atend = i == count;
        if (!atend) {
            uint16_t c = unicode ? units[i] : uint8_t(text.sptr[i]);
            if (c != 10)
                continue;
        }
        if (i > line) {
            block.text = unicode ? static_cast<const void *>(units.data() + line) : text.sptr + line;
            block.length = i - line;
            KXParagraphBuilder::converter(&builder, &block);
        }
        if (!atend)
            KXParagraphBuilder::converter(&builder, nullptr);
        line = i + 1;
    }
    return builder.finish();
}

bool KXField::setunicode(uint32_t cardid, const KXString &text)
{
    setstate(true, CS_FIELD_CONVERTING);
    KXParagraph *ring = texttoparagraphs(text, true);
    if (KXfoundfield == this)
        clearfound();
    setparagraphs(ring, cardid);
    setstate(false, CS_FIELD_CONVERTING);
    return true;
}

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

const Family families[] = {
    {0, "Chicago"}, {1, "Geneva"},       {2, "New York"}, {3, "Geneva"},        {4, "Monaco"},
    {5, "Venice"},  {6, "London"},       {7, "Athens"},   {8, "San Francisco"}, {9, "Toronto"},
    {11, "Cairo"},  {12, "Los Angeles"}, {20, "Times"},   {21, "Helvetica"},    {22, "Courier"},
    {23, "Symbol"}, {24, "Mobile"},
};

const char *familyname(int16_t id)
{
    for (const Family &f : families)
        if (f.id == id)
            return f.name;
    return nullptr;
}

int16_t getint16(const char *p)
{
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
        if (i < length)
            KXParagraphBuilder::converter(&builder, nullptr);
        line = i + 1;
    }
}

} // namespace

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
        if (i + 1 < count)
            to = std::min<uint32_t>(std::max<int64_t>(getint32(e + ELEMENT), int64_t(from)), length);
        int16_t family = getint16(e + 8);
        if (i == 0 || family != lastfamily)
            fontname = familyname(family);
        lastfamily = family;
        uint8_t face = uint8_t(e[10]);
        uint16_t style = 0x55;
        if (face & 2)
            style = 0x155;
        if (face & 1)
            style = uint16_t((style & ~FA_WEIGHT) | 7);
        if (face & 0x20)
            style = uint16_t((style & ~FA_EXPAND) | 0x30);
        if (face & 0x40)
            style = uint16_t((style & ~FA_EXPAND) | 0x70);
        if (face & 4)
            style |= FA_UNDERLINE;
        KXTextBlock block;
        block.fontname = fontname;
        block.size = uint32_t(std::max<int16_t>(getint16(e + 12), 0));
        block.style = style;
        block.foreground = uint8_t(e[15]) | uint8_t(e[17]) << 8 | uint8_t(e[19]) << 16;
        appendcrtext(block, text.sptr + from, to - from, builder);
        from = to;
    }
    return builder.finish();
}
