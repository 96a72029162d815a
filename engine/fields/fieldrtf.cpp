// KXField: the rtfText of a card's text or of a range of paragraphs, and reading RTF into
// paragraphs with the RTF reader.
#include "field.h"

#include "block.h"
#include "execpoint.h"
#include "fieldconvert.h"
#include "paragraph.h"
#include "rtfconverter.h"
#include "rtfreader.h"
#include "textatts.h"
#include "textout.h"
#include "unicodenative.h"

#include <algorithm>
#include <cstdint>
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

struct RtfWriter {
    RtfWriter(size_t reserve, KXWriterRuns &runs) : body(reserve), runs(runs) {}

    std::vector<RtfFont> fonts{{"MS Sans-Serif", 0}};
    std::vector<RtfColor> colors{presetcolors, presetcolors + 16};
    bool fontwritten = false;
    bool colorwritten = false;
    KXTextOut body;
    // The runs of the paragraph written; the font table's index of each font name's number (-1:
    // not asked yet).
    KXWriterRuns &runs;
    std::vector<int> fontof;
    // The colour asked last and its index.
    RtfColor lastcolor{};
    size_t lastcolorindex = SIZE_MAX;
    // The UTF-16 units of a run and their native bytes.
    std::vector<uint16_t> units;
    std::vector<uint8_t> native;

    // The font table's index of the name numbered name: the first entry of that name, else a new
    // one with the charset.
    size_t fontindex(uint32_t name, uint8_t charset)
    {
        if (name >= fontof.size())
            fontof.resize(name + 1, -1);
        if (fontof[name] < 0) {
            const std::string &n = runs.font(name).name;
            size_t i = 0;
            while (i < fonts.size() && fonts[i].name != n)
                i++;
            if (i == fonts.size()) {
                if (fonts.size() == TABLE_SIZE) {
                    i = 0;
                } else {
                    fonts.push_back({n, charset});
                }
            }
            fontof[name] = int(i);
        }
        return size_t(fontof[name]);
    }
    size_t colorindex(const KXColor &c)
    {
        RtfColor r{uint8_t(c.red >> 8), uint8_t(c.green >> 8), uint8_t(c.blue >> 8)};
        if (lastcolorindex != SIZE_MAX && r.red == lastcolor.red && r.green == lastcolor.green &&
            r.blue == lastcolor.blue)
            return lastcolorindex;
        size_t i = 0;
        while (i < colors.size() &&
               !(colors[i].red == r.red && colors[i].green == r.green && colors[i].blue == r.blue))
            i++;
        if (i == colors.size()) {
            if (colors.size() == TABLE_SIZE)
                i = 0;
            else
                colors.push_back(r);
        }
        lastcolor = r;
        lastcolorindex = i;
        return i;
    }
    // A control word and its number with the character after it ("\\fs24 ", "\\u-3?").
    template <size_t N> void word(const char (&w)[N], long n, char after = ' ')
    {
        body.lit(w);
        body.decimal(n);
        body.put(after);
    }
    // Controls, bytes above 127, the backslash and the braces are escaped.
    void nativebyte(uint8_t c)
    {
        if (c < 32 || c > 127 || c == '\\' || c == '{' || c == '}') {
            static const char hex[] = "0123456789ABCDEF";
            char e[4] = {'\\', '\'', hex[c >> 4], hex[c & 15]};
            body.put(e, 4);
        } else {
            body.put(char(c));
        }
    }
    // A paragraph read by runs.
    void paragraph(const KXWriterRuns::Paragraph &p, uint16_t dsize, uint16_t dstyle);
};

void subtractstyles(KXTextOut &out, uint16_t open, uint16_t style)
{
    if ((open & FA_ITALIC) && !(style & FA_ITALIC))
        out.lit("\\i0 ");
    if ((open & FA_WEIGHT) == 7 && (style & FA_WEIGHT) != 7)
        out.lit("\\b0 ");
    if ((open & FA_STRIKEOUT) && !(style & FA_STRIKEOUT))
        out.lit("\\strike0 ");
    if ((open & FA_UNDERLINE) && !(style & FA_UNDERLINE))
        out.lit("\\ul0 ");
}

bool samecolor(bool hasa, const KXColor &a, bool hasb, const KXColor &b)
{
    if (hasa != hasb)
        return false;
    return !hasa || ((a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
                     (a.blue >> 8) == (b.blue >> 8));
}

void RtfWriter::paragraph(const KXWriterRuns::Paragraph &p, uint16_t dsize, uint16_t dstyle)
{
    // The bytes written as they are (nativebyte's others).
    static const KXPlainBytes plain(127, "\\{}");
    const char *text = p.text;
    const uint32_t textsize = p.textsize;
    const uint8_t dcharset = runs.font(0).charset;
    // The state of the paragraph: the open group (its font, size, charset and colours), the open
    // style and the shift written.
    bool groupopen = false;
    uint32_t gname = 0; // the number of the group's font name
    uint16_t gsize = dsize;
    uint8_t gcharset = dcharset;
    bool ghascolor = false, ghasback = false;
    KXColor gcolor{}, gback{};
    uint16_t openstyle = dstyle;
    uint16_t groupstyle = dstyle; // the open style when the group was opened
    uint16_t shiftstyle = dstyle; // and when the shift group was
    int16_t writtenshift = 0;
    // The bytes before plainend from where the search started are plain: one search covers the
    // runs it reaches.
    uint32_t plainend = 0;
    const KXWriterRuns::Run *all = runs.runs().data();
    for (const KXWriterRuns::Run *at = all + p.first; at != all + p.end; at++) {
        const KXWriterRuns::Run &r = *at;
        const KXRunView &v = runs.view(r);
        const uint32_t name = v.font;
        const uint16_t size = v.size, style = v.style;
        const uint8_t charset = v.charset;
        const KXColor &color = v.color, &back = v.back;
        const bool hascolor = v.hascolor, hasback = v.hasback;
        const int16_t shift = v.shift;

        // A closed group gives back the style it was opened with, as the reader's group states
        // do; the shift group is kept innermost, so that each "}" closes the group meant.
        if (shift != writtenshift && writtenshift != 0) {
            body.put('}');
            writtenshift = 0;
            openstyle = shiftstyle;
        }
        if (style != openstyle)
            subtractstyles(body, openstyle, style);
        bool samegroup = name == gname && size == gsize && charset == gcharset &&
                         samecolor(hascolor, color, ghascolor, gcolor) &&
                         samecolor(hasback, back, ghasback, gback);
        if (!samegroup) {
            if (writtenshift != 0) {
                body.put('}');
                writtenshift = 0;
                openstyle = shiftstyle;
            }
            if (groupopen) {
                body.put('}');
                groupopen = false;
                gname = 0;
                gsize = dsize;
                gcharset = dcharset;
                ghascolor = ghasback = false;
                openstyle = groupstyle;
            }
            if (style != openstyle)
                subtractstyles(body, openstyle, style);
            if (name != 0 || charset != gcharset || size != dsize || hascolor || hasback) {
                body.put('{');
                if (name != 0 || charset != gcharset) {
                    word("\\f", long(fontindex(name, charset)));
                    fontwritten = true;
                }
                if (size != dsize)
                    word("\\fs", 2L * size - 8);
                if (hascolor) {
                    word("\\cf", long(colorindex(color)));
                    colorwritten = true;
                }
                if (hasback) {
                    word("\\highlight", long(colorindex(back)));
                    colorwritten = true;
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
                body.lit("\\ul ");
            if ((style & FA_STRIKEOUT) && !(openstyle & FA_STRIKEOUT))
                body.lit("\\strike ");
            if ((style & FA_WEIGHT) == 7 && (openstyle & FA_WEIGHT) != 7)
                body.lit("\\b ");
            if ((style & FA_ITALIC) && !(openstyle & FA_ITALIC))
                body.lit("\\i ");
            openstyle = style;
        }
        if (shift != writtenshift) {
            if (shift > 0)
                body.lit("{\\dn ");
            else
                body.lit("{\\up ");
            writtenshift = shift;
            shiftstyle = openstyle;
        }

        if (v.image != nullptr)
            continue;
        const uint16_t bi = r.index, bs = r.size;
        if (!r.block->getflag(BF_HAS_UNICODE)) {
            // Stretches that need no escape go in at once.
            plain.write(body, text, textsize, bi, uint32_t(bi) + bs, plainend,
                        [&](uint8_t c) { nativebyte(c); });
            continue;
        }
        units.resize(bs / 2);
        if (!units.empty())
            memcpy(units.data(), text + bi, units.size() * 2);
        native.resize(units.size());
        const uint16_t *u = units.data();
        uint32_t count = uint32_t(units.size());
        while (count != 0) {
            uint32_t used = 0, made = 0;
            KXTextRunnify(u, count, native.data(), used, made);
            if (used == 0)
                break;
            if (made != 0)
                for (uint32_t i = 0; i < made; i++)
                    nativebyte(native[i]);
            else
                for (uint32_t i = 0; i < used; i++)
                    word("\\u", long(int16_t(u[i])), '?');
            u += used;
            count -= used;
        }
        // An odd byte at the end (native text given a UTF-16 font, one byte alone included) is
        // a native character.
        if ((bs & 1) != 0)
            nativebyte(uint8_t(text[bi + bs - 1]));
    }
    if (writtenshift != 0) {
        body.put('}');
        openstyle = shiftstyle;
    }
    if (openstyle != dstyle)
        subtractstyles(body, openstyle, dstyle);
    if (groupopen)
        body.put('}');
}

} // namespace

void KXField::getparagraphrtf(KXExecPoint &ep, KXParagraph *first, KXParagraph *last)
{
    const char *dname = nullptr;
    uint16_t dheight, dsize, dstyle;
    KXFontStruct *dfont;
    getfontatts(dname, dheight, dsize, dstyle, dfont);

    // Room for the text and some control words at once: a megabyte grown step by step is copied
    // over and over, each copy touching fresh pages.
    size_t estimate = 0;
    for (KXParagraph *q = first; q != nullptr; q = q == last ? nullptr : q->next())
        estimate += q->gettextsize() + q->gettextsize() / 4 + 16;
    KXWriterRuns runs(this, dname, dsize, dstyle);
    runs.read(first, last);
    RtfWriter w(estimate + 4096, runs);
    // The font and colour tables go before the text. The text asks for each font and colour
    // first at the first run that has it, and the views come in the order of the runs that first
    // have them: the tables are made from the views, in that order.
    const uint8_t dcharset = runs.font(0).charset;
    for (const KXRunView &v : runs.allviews()) {
        if (v.font != 0 || v.charset != dcharset) {
            w.fontindex(v.font, v.charset);
            w.fontwritten = true;
        }
        if (v.hascolor) {
            w.colorindex(v.color);
            w.colorwritten = true;
        }
        if (v.hasback) {
            w.colorindex(v.back);
            w.colorwritten = true;
        }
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
    w.body.put(out);

    for (const KXWriterRuns::Paragraph &p : runs.paragraphs()) {
        if (&p != runs.paragraphs().data())
            w.body.lit("\n\\par ");
        if (p.textsize != 0)
            w.paragraph(p, dsize, dstyle);
    }
    w.body.put('}');
    // The value takes the writer's buffer as it is.
    uint32_t length = uint32_t(w.body.size());
    ep.grabbuffer(w.body.release(), length);
}

void KXField::getrtf(uint32_t cardid, KXExecPoint &ep)
{
    KXParagraph *ring = opentext(cardid);
    getparagraphrtf(ep, ring, ring->prev());
    closetext(cardid, ring, false);
}

KXParagraph *KXField::rtftoparagraphs(const KXString &text)
{
    KXRtfConverter converter(this);
    RTFRead(text.sptr, text.length, converter, true);
    return converter.builder.finish();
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
