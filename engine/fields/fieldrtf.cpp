// KXField: the rtfText of a card's text or of a range of paragraphs, and reading RTF into
// paragraphs with the RTF reader.
#include "field.h"

#include "block.h"
#include "execpoint.h"
#include "fieldconvert.h"
#include "paragraph.h"
#include "rtfreader.h"
#include "textatts.h"
#include "unicodenative.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct RtfFont {
    std::string name;
    uint8_t charset;
};

struct RtfColor {
    uint8_t red, green, blue;
};

// The preset colours every conversion starts with.
const RtfColor presetcolors[16] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
};

// The tables hold 256 entries; a font or colour beyond them takes entry 0.
const size_t TABLE_SIZE = 256;

// The bytes the writer escapes: controls, bytes above 127, the backslash and the braces.
struct Escapes {
    bool escape[256] = {};
    constexpr Escapes()
    {
        for (int b = 0; b < 256; b++)
            escape[b] = b < 32 || b > 127 || b == '\\' || b == '{' || b == '}';
    }
};
constexpr Escapes escapes;

struct RtfWriter {
    std::vector<RtfFont> fonts{{"MS Sans-Serif", 0}};
    std::vector<RtfColor> colors{presetcolors, presetcolors + 16};
    bool fontwritten = false;
    bool colorwritten = false;
    std::string body;

    size_t fontindex(const char *name, uint8_t charset)
    {
        for (size_t i = 0; i < fonts.size(); i++)
            if (fonts[i].name == name)
                return i;
        if (fonts.size() == TABLE_SIZE)
            return 0;
        fonts.push_back({name, charset});
        return fonts.size() - 1;
    }
    size_t colorindex(const KXColor &c)
    {
        RtfColor r{uint8_t(c.red >> 8), uint8_t(c.green >> 8), uint8_t(c.blue >> 8)};
        for (size_t i = 0; i < colors.size(); i++)
            if (colors[i].red == r.red && colors[i].green == r.green && colors[i].blue == r.blue)
                return i;
        if (colors.size() == TABLE_SIZE)
            return 0;
        colors.push_back(r);
        return colors.size() - 1;
    }
    // A control word and its number with the character after it ("\\fs24 ", "\\u-3?").
    void word(const char *w, long n, char after = ' ')
    {
        char buffer[32];
        char *e = buffer + sizeof buffer;
        char *d = e;
        *--d = after;
        unsigned long u = n < 0 ? 0ul - (unsigned long)n : (unsigned long)n;
        do
            *--d = char('0' + u % 10);
        while ((u /= 10) != 0);
        if (n < 0)
            *--d = '-';
        body += w;
        body.append(d, size_t(e - d));
    }
    static bool escaped(uint8_t c) { return escapes.escape[c]; }
    void nativebyte(uint8_t c)
    {
        if (escaped(c)) {
            static const char hex[] = "0123456789ABCDEF";
            char e[4] = {'\\', '\'', hex[c >> 4], hex[c & 15]};
            body.append(e, 4);
        } else {
            body += char(c);
        }
    }
    // Native text: stretches that need no escape go in at once.
    void nativetext(const char *t, uint32_t n)
    {
        uint32_t i = 0;
        while (i < n) {
            uint32_t j = i;
            while (j < n && !escaped(uint8_t(t[j])))
                j++;
            if (j > i) {
                body.append(t + i, j - i);
                i = j;
                continue;
            }
            nativebyte(uint8_t(t[i]));
            i++;
        }
    }
};

void subtractstyles(std::string &out, uint16_t open, uint16_t style)
{
    if ((open & FA_ITALIC) && !(style & FA_ITALIC))
        out += "\\i0 ";
    if ((open & FA_WEIGHT) == 7 && (style & FA_WEIGHT) != 7)
        out += "\\b0 ";
    if ((open & FA_STRIKEOUT) && !(style & FA_STRIKEOUT))
        out += "\\strike0 ";
    if ((open & FA_UNDERLINE) && !(style & FA_UNDERLINE))
        out += "\\ul0 ";
}

bool samecolor(bool hasa, const KXColor &a, bool hasb, const KXColor &b)
{
    if (hasa != hasb)
        return false;
    return !hasa || ((a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
                     (a.blue >> 8) == (b.blue >> 8));
}

} // namespace

void KXField::getparagraphrtf(KXExecPoint &ep, KXParagraph *first, KXParagraph *last)
{
    const char *dname = nullptr;
    uint16_t dheight, dsize, dstyle;
    KXFontStruct *dfont;
    getfontatts(dname, dheight, dsize, dstyle, dfont);
    if (dname == nullptr)
        dname = "";
    std::string defaultname(dname);
    uint8_t dcharset = KXF_fontcharset(defaultname.c_str());

    RtfWriter w;
    // Room for the text and some control words at once: a megabyte grown step by step is copied
    // over and over, each copy touching fresh pages.
    size_t estimate = 0;
    for (KXParagraph *q = first; q != nullptr; q = q == last ? nullptr : q->next())
        estimate += q->gettextsize() + q->gettextsize() / 4 + 16;
    w.body.reserve(estimate);
    KXParagraph *p = first;
    while (p != nullptr) {
        if (p != first)
            w.body += "\n\\par ";
        if (p->gettextsize() != 0) {
            p->setparent(this);
            p->open();
            p->defrag();
            const char *text = p->gettext();
            // The state of the paragraph: the open group (its font, size, charset and colours),
            // the open style and the shift written.
            bool groupopen = false;
            std::string gname = defaultname;
            uint16_t gsize = dsize;
            uint8_t gcharset = dcharset;
            bool ghascolor = false, ghasback = false;
            KXColor gcolor{}, gback{};
            uint16_t openstyle = dstyle;
            uint16_t groupstyle = dstyle; // the open style when the group was opened
            uint16_t shiftstyle = dstyle; // and when the shift group was
            int16_t writtenshift = 0;
            const char *lastname = nullptr;
            std::string name;
            uint8_t charset = 0;
            for (KXBlock *b : KXRing(p->getblocks())) {
                const char *n;
                uint16_t size, style;
                if (!b->getatts(n, size, style)) {
                    n = defaultname.c_str();
                    size = dsize;
                    style = dstyle;
                }
                // Runs of one font share its name in the stack's table: the same pointer, the same name.
                if (n == nullptr || n != lastname) {
                    name.assign(n != nullptr ? n : "");
                    charset = KXF_fontcharset(name.c_str());
                    lastname = n;
                }
                KXColor color{}, back{};
                bool hascolor = b->getcolor(color);
                bool hasback = b->getbackcolor(back);
                int16_t shift = 0;
                b->getshift(shift);

                // A closed group gives back the style it was opened with, as the reader's group
                // states do; the shift group is kept innermost, so that each "}" closes the
                // group meant.
                if (shift != writtenshift && writtenshift != 0) {
                    w.body += "}";
                    writtenshift = 0;
                    openstyle = shiftstyle;
                }
                if (style != openstyle)
                    subtractstyles(w.body, openstyle, style);
                bool samegroup = name == gname && size == gsize && charset == gcharset &&
                                 samecolor(hascolor, color, ghascolor, gcolor) &&
                                 samecolor(hasback, back, ghasback, gback);
                if (!samegroup) {
                    if (writtenshift != 0) {
                        w.body += "}";
                        writtenshift = 0;
                        openstyle = shiftstyle;
                    }
                    if (groupopen) {
                        w.body += "}";
                        groupopen = false;
                        gname = defaultname;
                        gsize = dsize;
                        gcharset = dcharset;
                        ghascolor = ghasback = false;
                        openstyle = groupstyle;
                    }
                    if (style != openstyle)
                        subtractstyles(w.body, openstyle, style);
                    if (name != defaultname || charset != gcharset || size != dsize || hascolor || hasback) {
                        w.body += "{";
                        if (name != defaultname || charset != gcharset) {
                            w.word("\\f", long(w.fontindex(name.c_str(), charset)));
                            w.fontwritten = true;
                        }
                        if (size != dsize)
                            w.word("\\fs", 2L * size - 8);
                        if (hascolor) {
                            w.word("\\cf", long(w.colorindex(color)));
                            w.colorwritten = true;
                        }
                        if (hasback) {
                            w.word("\\highlight", long(w.colorindex(back)));
                            w.colorwritten = true;
                        }
                        groupopen = true;
                        groupstyle = openstyle;
                        gname = name;
                        gsize = size;
                        gcharset = charset;
                        ghascolor = hascolor;
                        gcolor = color;
                        ghasback = hasback;
                        gback = back;
                    }
                }
                if (style != openstyle) {
                    if ((style & FA_UNDERLINE) && !(openstyle & FA_UNDERLINE))
                        w.body += "\\ul ";
                    if ((style & FA_STRIKEOUT) && !(openstyle & FA_STRIKEOUT))
                        w.body += "\\strike ";
                    if ((style & FA_WEIGHT) == 7 && (openstyle & FA_WEIGHT) != 7)
                        w.body += "\\b ";
                    if ((style & FA_ITALIC) && !(openstyle & FA_ITALIC))
                        w.body += "\\i ";
                    openstyle = style;
                }
                if (shift != writtenshift) {
                    w.body += shift > 0 ? "{\\dn " : "{\\up ";
                    writtenshift = shift;
                    shiftstyle = openstyle;
                }

                if (b->getimagesource() != nullptr)
                    continue;
                uint16_t bi, bs;
                b->getindex(bi, bs);
                if (!b->getflag(BF_HAS_UNICODE)) {
                    w.nativetext(text + bi, bs);
                    continue;
                }
                std::vector<uint16_t> units(bs / 2);
                memcpy(units.data(), text + bi, units.size() * 2);
                std::vector<uint8_t> native(units.size());
                const uint16_t *u = units.data();
                uint32_t count = uint32_t(units.size());
                while (count != 0) {
                    uint32_t used = 0, made = 0;
                    KXTextRunnify(u, count, native.data(), used, made);
                    if (used == 0)
                        break;
                    if (made != 0)
                        for (uint32_t i = 0; i < made; i++)
                            w.nativebyte(native[i]);
                    else
                        for (uint32_t i = 0; i < used; i++)
                            w.word("\\u", long(int16_t(u[i])), '?');
                    u += used;
                    count -= used;
                }
            }
            if (writtenshift != 0) {
                w.body += "}";
                openstyle = shiftstyle;
            }
            if (openstyle != dstyle)
                subtractstyles(w.body, openstyle, dstyle);
            if (groupopen)
                w.body += "}";
            p->close();
        }
        if (p == last)
            break;
        p = p->next();
    }

    std::string out = "{\\rtf\\mac ";
    if (w.fontwritten) {
        out += "{\\fonttbl";
        char buffer[48];
        for (size_t i = 0; i < w.fonts.size(); i++) {
            snprintf(buffer, sizeof buffer, "{\\f%d\\fnil \\fcharset77 ", int(i));
            out += buffer;
            const std::string &name = w.fonts[i].name;
            size_t comma = name.find(',');
            out += name.empty() ? std::string("nil") : name.substr(0, comma);
            out += ";}";
        }
        out += "}";
    }
    if (w.colorwritten) {
        out += "{\\colortbl";
        char buffer[48];
        for (const RtfColor &c : w.colors) {
            snprintf(buffer, sizeof buffer, "\\red%d\\green%d\\blue%d;", c.red, c.green, c.blue);
            out += buffer;
        }
        out += "}";
    }
    out += "\n";
    // The header and the body go into the value's own buffer: one copy of the body.
    size_t length = out.size() + w.body.size() + 1;
    char *buffer = new char[length];
    memcpy(buffer, out.data(), out.size());
    memcpy(buffer + out.size(), w.body.data(), w.body.size());
    buffer[length - 1] = '}';
    ep.grabbuffer(buffer, uint32_t(length));
}

void KXField::getrtf(uint32_t cardid, KXExecPoint &ep)
{
    KXParagraph *ring = opentext(cardid);
    getparagraphrtf(ep, ring, ring->prev());
    closetext(cardid, ring, false);
}

KXParagraph *KXField::rtftoparagraphs(const KXString &text)
{
    KXParagraphBuilder builder(this);
    RTFRead(text.sptr, text.length, KXParagraphBuilder::converter, &builder, nullptr, true);
    return builder.finish();
}

bool KXField::setrtf(uint32_t cardid, const KXString &text)
{
    setstate(true, CS_FIELD_CONVERTING);
    KXParagraph *ring = rtftoparagraphs(text);
    if (KXfoundfield == this)
        clearfound();
    setparagraphs(ring, cardid);
    setstate(false, CS_FIELD_CONVERTING);
    return true;
}
