// Building a field's paragraphs from styled runs, and the run converter of the RTF reader and
// the importers.
#include "fieldconvert.h"

#include "block.h"
#include "charset.h"
#include "field.h"
#include "fieldtext.h"
#include "paragraph.h"
#include "properties.h"
#include "rtfreader.h"
#include "unicodenative.h"

#include <algorithm>
#include <cstring>

namespace
{

bool samergb(const KXColor &a, const KXColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

bool KXRunAtts::operator==(const KXRunAtts &o) const
{
    return fontname == o.fontname && size == o.size && style == o.style && shift == o.shift &&
           hascolor == o.hascolor && hasbackcolor == o.hasbackcolor &&
           (!hascolor || samergb(color, o.color)) && (!hasbackcolor || samergb(backcolor, o.backcolor)) &&
           linktext == o.linktext && imagesource == o.imagesource;
}

KXColor KXF_unpackcolor(int32_t packed)
{
    KXColor c{};
    c.red = uint16_t((packed & 0xFF) * 257);
    c.green = uint16_t(((packed >> 8) & 0xFF) * 257);
    c.blue = uint16_t(((packed >> 16) & 0xFF) * 257);
    return c;
}

uint8_t KXF_fontcharset(const char *fontname)
{
    if (fontname == nullptr)
        return 0;
    const char *comma = strchr(fontname, ',');
    return comma != nullptr ? KXU_languagetocharset(comma + 1) : 0;
}

KXParagraphBuilder::KXParagraphBuilder(KXField *f) : field(f) {}

KXParagraphBuilder::~KXParagraphBuilder()
{
    KXF_freeparagraphs(ring);
    for (Template &t : templates)
        delete t.block;
}

void KXParagraphBuilder::setatts(const KXRunAtts &atts)
{
    if (atts == current)
        return;
    current = atts;
    currentused = false;
}

void KXParagraphBuilder::append(const char *bytes, uint32_t length, bool unicode)
{
    uint32_t room = KXF_MAX_CONVERTED - uint32_t(text.size());
    if (length > room)
        length = unicode ? room & ~1u : room;
    if (length == 0)
        return;
    if (runs.empty() || runs.back().unicode != unicode || !currentused) {
        if (!currentused) {
            attslist.push_back(current);
            currentused = true;
        }
        runs.push_back({uint32_t(text.size()), 0, unicode, uint32_t(attslist.size() - 1)});
    }
    text.append(bytes, length);
    runs.back().size += length;
}

void KXParagraphBuilder::appendunicode(const uint16_t *units, uint32_t count, bool whole)
{
    if (!whole) {
        // ASCII units are native bytes as they are: the text goes in as native text at once.
        uint32_t i = 0;
        while (i < count && units[i] < 0x80)
            i++;
        if (i == count) {
            narrow.resize(count);
            for (uint32_t k = 0; k < count; k++)
                narrow[k] = char(units[k]);
            append(narrow.data(), count, false);
            return;
        }
    }
    KXRunAtts saved = current;
    KXRunAtts wide = current;
    const char *fname = current.fontname.c_str();
    if (current.fontname.empty() && field != nullptr) {
        const char *ffname = nullptr;
        uint16_t h, s, st;
        KXFontStruct *f;
        field->getfontatts(ffname, h, s, st, f);
        fname = ffname != nullptr ? ffname : "";
    }
    // A name that already holds a comma names its character set (",Unicode" itself, when the
    // text came in as UTF-16 already).
    wide.fontname = fname;
    if (strchr(fname, ',') == nullptr)
        wide.fontname += ",Unicode";
    if (whole) {
        setatts(wide);
        append(reinterpret_cast<const char *>(units), count * 2, true);
        setatts(saved);
        return;
    }
    std::vector<uint8_t> native(count);
    while (count != 0) {
        uint32_t used = 0, made = 0;
        KXTextRunnify(units, count, native.data(), used, made);
        if (used == 0)
            break;
        if (made != 0) {
            setatts(saved);
            append(reinterpret_cast<const char *>(native.data()), made, false);
        } else {
            setatts(wide);
            append(reinterpret_cast<const char *>(units), used * 2, true);
        }
        units += used;
        count -= used;
    }
    setatts(saved);
}

void KXParagraphBuilder::truncate(uint32_t offset)
{
    if (offset >= text.size())
        return;
    text.resize(offset);
    while (!runs.empty() && runs.back().start >= offset)
        runs.pop_back();
    if (!runs.empty())
        runs.back().size = offset - runs.back().start;
}

void KXParagraphBuilder::applyatts(KXBlock *b, const KXRunAtts &a)
{
    if (!a.fontname.empty())
        b->setatts(P_TEXTFONT, KXString(a.fontname.c_str()), 0, 0);
    if (a.size != 0)
        b->setatts(P_TEXTSIZE, KXString(), a.size, 0);
    if (a.style != 0)
        b->setatts(P_TEXTSTYLE, KXString(), 0, a.style);
    if (a.hascolor)
        b->setcolor(&a.color, nullptr);
    if (a.hasbackcolor)
        b->setbackcolor(&a.backcolor, nullptr);
    if (a.shift != 0)
        b->setshift(a.shift);
    if (!a.linktext.empty())
        b->setatts(P_LINKTEXT, KXString(a.linktext.c_str()), 0, 0);
    if (!a.imagesource.empty())
        b->setatts(P_IMAGESOURCE, KXString(a.imagesource.c_str()), 0, 0);
}

const KXBlock *KXParagraphBuilder::runtemplate(KXParagraph *p, const KXRunAtts &a, bool unicode)
{
    // The colours must match in every member, as the run keeps them whole.
    auto samecolor = [](const KXColor &x, const KXColor &y) {
        return x.pixel == y.pixel && x.red == y.red && x.green == y.green && x.blue == y.blue &&
               x.flags == y.flags;
    };
    // The numbers first, the names last: most templates differ in a number.
    for (const Template &t : templates) {
        const KXRunAtts &b = t.atts;
        if (t.unicode == unicode && b.size == a.size && b.style == a.style && b.shift == a.shift &&
            b.hascolor == a.hascolor && b.hasbackcolor == a.hasbackcolor && samecolor(b.color, a.color) &&
            samecolor(b.backcolor, a.backcolor) && b.fontname == a.fontname && b.linktext == a.linktext &&
            b.imagesource == a.imagesource)
            return t.block;
    }
    // An empty run outside any paragraph's ring, made as a run of p would be.
    KXBlock *b = new KXBlock;
    b->setparent(p);
    b->setunicode(unicode);
    b->setindex(0, 0);
    applyatts(b, a);
    templates.push_back({a, unicode, b});
    return b;
}

void KXParagraphBuilder::makeparagraph()
{
    uint16_t length = uint16_t(text.size());
    char *buffer = new char[length != 0 ? length : 1];
    memcpy(buffer, text.data(), length);
    KXParagraph *p = new KXParagraph;
    p->setparent(field);
    p->settext(buffer, length);
    KXBlock *previous = nullptr;
    for (const Run &r : runs) {
        const KXRunAtts &a = attslist[r.atts];
        // A later run with attributes is a copy of the first run made with the same ones: its
        // font is looked up in the stack's table once for the whole text.
        KXBlock *b = nullptr;
        if (previous != nullptr && a.imagesource.empty() && a != KXRunAtts()) {
            b = new KXBlock(*runtemplate(p, a, r.unicode));
            b->setparent(p);
            b->setunicode(r.unicode);
            b->setindex(uint16_t(r.start), uint16_t(r.size));
        } else {
            b = previous == nullptr ? p->getblocks() : new KXBlock;
            b->setparent(p);
            b->setunicode(r.unicode);
            b->setindex(uint16_t(r.start), uint16_t(r.size));
            applyatts(b, a);
        }
        if (previous != nullptr)
            previous->append(b);
        previous = b;
    }
    p->defrag();
    p->appendto(ring);
    text.clear();
    runs.clear();
    attslist.clear();
    currentused = false;
}

void KXParagraphBuilder::endparagraph()
{
    makeparagraph();
}

KXParagraph *KXParagraphBuilder::finish()
{
    makeparagraph();
    KXParagraph *r = ring;
    ring = nullptr;
    return r;
}

bool KXParagraphBuilder::converter(void *context, const KXTextBlock *block)
{
    KXParagraphBuilder *builder = static_cast<KXParagraphBuilder *>(context);
    if (block == nullptr) {
        builder->endparagraph();
        return true;
    }
    if (block->length == 0 || block->text == nullptr)
        return true;
    KXRunAtts atts;
    if (block->fontname != nullptr)
        atts.fontname = block->fontname;
    atts.size = uint16_t(block->size);
    atts.style = uint16_t(block->style);
    atts.shift = int16_t(block->shift);
    if (block->foreground != -1) {
        atts.hascolor = true;
        atts.color = KXF_unpackcolor(block->foreground);
    }
    if (block->background != -1) {
        atts.hasbackcolor = true;
        atts.backcolor = KXF_unpackcolor(block->background);
    }
    builder->setatts(atts);
    if (block->is8bit)
        builder->append(static_cast<const char *>(block->text), block->length, false);
    else
        builder->appendunicode(static_cast<const uint16_t *>(block->text), block->length,
                               block->unicodefont != 0);
    return true;
}
