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

struct Bytes16 {
    uint64_t low, high;
};

// Copies n bytes: up to 64 by overlapping loads and stores of their first and last bytes, more
// through memcpy. Most stretches that readers append are a few words long, for which the call
// of memcpy costs more than the copy.
inline void copystretch(char *to, const char *from, uint32_t n)
{
    if (n <= 16) {
        if (n >= 8) {
            uint64_t a, b;
            memcpy(&a, from, 8);
            memcpy(&b, from + n - 8, 8);
            memcpy(to, &a, 8);
            memcpy(to + n - 8, &b, 8);
        } else if (n >= 4) {
            uint32_t a, b;
            memcpy(&a, from, 4);
            memcpy(&b, from + n - 4, 4);
            memcpy(to, &a, 4);
            memcpy(to + n - 4, &b, 4);
        } else if (n != 0) {
            const char a = from[0], b = from[n / 2], c = from[n - 1];
            to[0] = a;
            to[n / 2] = b;
            to[n - 1] = c;
        }
    } else if (n <= 64) {
        Bytes16 a, b, c, d;
        const uint32_t k = n <= 32 ? 0 : 16;
        memcpy(&a, from, 16);
        memcpy(&b, from + k, 16);
        memcpy(&c, from + n - 16 - k, 16);
        memcpy(&d, from + n - 16, 16);
        memcpy(to, &a, 16);
        memcpy(to + k, &b, 16);
        memcpy(to + n - 16 - k, &c, 16);
        memcpy(to + n - 16, &d, 16);
    } else {
        memcpy(to, from, n);
    }
}

} // namespace

bool KXRunAtts::operator==(const KXRunAtts &o) const
{
    // The numbers first, the names last: most sets of attributes differ in a number.
    return size == o.size && style == o.style && shift == o.shift && hascolor == o.hascolor &&
           hasbackcolor == o.hasbackcolor && (!hascolor || samergb(color, o.color)) &&
           (!hasbackcolor || samergb(backcolor, o.backcolor)) && fontname == o.fontname &&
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

KXParagraphBuilder::KXParagraphBuilder(KXField *f) : field(f), text(new char[KXF_MAX_CONVERTED]), plans(1)
{
    current = intern(KXRunAtts());
}

KXParagraphBuilder::~KXParagraphBuilder()
{
    delete[] text;
    KXF_freeparagraphs(ring);
    for (const Kind &k : kinds)
        delete k.run;
}

void KXParagraphBuilder::setatts(const KXRunAtts &atts)
{
    if (attslist[current] != atts)
        current = intern(atts);
}

uint32_t KXParagraphBuilder::intern(const KXRunAtts &a)
{
    // Styled text mostly goes back and forth between a few sets: the last ones used are looked
    // at first.
    for (uint32_t i : recent)
        if (i < attslist.size() && attslist[i] == a)
            return i;
    uint32_t found = lookup(a);
    recent[recentnext] = found;
    recentnext = (recentnext + 1) % (sizeof recent / sizeof *recent);
    return found;
}

uint32_t KXParagraphBuilder::lookup(const KXRunAtts &a)
{
    // The hash takes what operator== compares (the colours by their red, green and blue).
    size_t h = std::hash<std::string>()(a.fontname);
    auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(a.size);
    mix(a.style);
    mix(size_t(uint16_t(a.shift)));
    if (a.hascolor)
        mix(size_t(a.color.red) | size_t(a.color.green) << 16 | size_t(a.color.blue) << 32);
    if (a.hasbackcolor)
        mix(~(size_t(a.backcolor.red) | size_t(a.backcolor.green) << 16 | size_t(a.backcolor.blue) << 32));
    if (!a.linktext.empty())
        mix(std::hash<std::string>()(a.linktext));
    if (!a.imagesource.empty())
        mix(std::hash<std::string>()(a.imagesource));
    auto range = attsindex.equal_range(h);
    for (auto i = range.first; i != range.second; ++i)
        if (attslist[i->second] == a)
            return i->second;
    attslist.push_back(a);
    // The set without any attribute is class 0 and has no template; a set with an image never
    // merges, and its runs take attributes of their own.
    Kind k;
    if (attslist.size() == 1)
        k.mergeclass = 0;
    else if (!a.imagesource.empty())
        k.mergeclass = NOMERGE;
    kinds.push_back(k);
    kinds.push_back(k);
    uint32_t index = uint32_t(attslist.size() - 1);
    attsindex.emplace(h, index);
    return index;
}

void KXParagraphBuilder::append(const char *bytes, uint32_t length, bool unicode)
{
    // One test for the rare cases (nothing to append, more than fits, no room for a new run);
    // the usual one calls nothing but the copy, last.
    const uint32_t used = textsize;
    const uint32_t kind = current * 2 + (unicode ? 1 : 0);
    if (length - 1 >= KXF_MAX_CONVERTED - used || (kind != lastkind && runcount == runroom)) {
        appendrare(bytes, length, unicode);
        return;
    }
    if (kind != lastkind) {
        // The run's plan as it is to be made, unless it may merge or is not known yet.
        const Kind &k = kinds[kind];
        const uint32_t c = k.mergeclass;
        if (c >= UNKNOWN || c == lastclass)
            planned = false;
        lastclass = c;
        plans[runcount] = {k.run, nullptr, unicode ? uint32_t(BF_HAS_UNICODE) : 0, uint16_t(used),
                           uint16_t(length)};
        runkinds[runcount++] = kind;
        lastkind = kind;
    } else {
        plans[runcount - 1].size = uint16_t(plans[runcount - 1].size + length);
    }
    textsize = used + length;
    copystretch(text + used, bytes, length);
}

void KXParagraphBuilder::appendrare(const char *bytes, uint32_t length, bool unicode)
{
    // Clips what does not fit and makes room for a run; append then takes its usual path.
    const uint32_t used = textsize;
    if (length > KXF_MAX_CONVERTED - used)
        length = unicode ? (KXF_MAX_CONVERTED - used) & ~1u : KXF_MAX_CONVERTED - used;
    if (length == 0)
        return;
    if (runcount == runroom) {
        runroom = std::max<uint32_t>(64, runroom * 2);
        runkinds.resize(runroom);
        plans.resize(runroom + 1);
    }
    append(bytes, length, unicode);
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
    const uint32_t saved = current;
    KXRunAtts wide = attslist[current];
    const char *fname = attslist[current].fontname.c_str();
    if (attslist[current].fontname.empty() && field != nullptr) {
        const char *ffname = nullptr;
        uint16_t h, s, st;
        KXFontStruct *f;
        field->getfontatts(ffname, h, s, st, f);
        fname = ffname != nullptr ? ffname : "";
    }
    // A name that already holds a comma names its character set (",Unicode" itself, when the
    // text came in as UTF-16 already).
    std::string widename = fname;
    if (strchr(fname, ',') == nullptr)
        widename += ",Unicode";
    wide.fontname = std::move(widename);
    setatts(wide);
    const uint32_t wideindex = current;
    if (whole) {
        append(reinterpret_cast<const char *>(units), count * 2, true);
        current = saved;
        return;
    }
    std::vector<uint8_t> native(count);
    while (count != 0) {
        uint32_t used = 0, made = 0;
        KXTextRunnify(units, count, native.data(), used, made);
        if (used == 0)
            break;
        if (made != 0) {
            current = saved;
            append(reinterpret_cast<const char *>(native.data()), made, false);
        } else {
            current = wideindex;
            append(reinterpret_cast<const char *>(units), used * 2, true);
        }
        units += used;
        count -= used;
    }
    current = saved;
}

void KXParagraphBuilder::truncate(uint32_t offset)
{
    if (offset >= textsize)
        return;
    textsize = offset;
    while (runcount != 0 && plans[runcount - 1].index >= offset)
        runcount--;
    lastkind = NORUN;
    lastclass = UNKNOWN;
    if (runcount != 0) {
        KXRunPlan &last = plans[runcount - 1];
        last.size = uint16_t(offset - last.index);
        lastkind = runkinds[runcount - 1];
        lastclass = kinds[lastkind].mergeclass;
    }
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

uint32_t KXParagraphBuilder::findclass(KXParagraph *p, uint32_t atts, bool unicode)
{
    // An empty run outside any paragraph's ring, made as a run of p would be.
    KXBlock *t = new KXBlock;
    t->setparent(p);
    t->setunicode(unicode);
    t->setindex(0, 0);
    applyatts(t, attslist[atts]);
    Kind &k = kinds[atts * 2 + (unicode ? 1 : 0)];
    k.run = t;
    // A run without attribute flags is the same as a run without attributes.
    if (!t->haveatts()) {
        k.mergeclass = 0;
        return 0;
    }
    // The hash takes what KXBlock::sameatts compares (a font by its index in the stack's table;
    // without a stack every index is 0 and the names decide).
    size_t h = t->getflags();
    auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(t->getfontindex());
    KXColor color;
    if (t->getcolor(color))
        mix(size_t(color.red) | size_t(color.green) << 16 | size_t(color.blue) << 32);
    if (t->getbackcolor(color))
        mix(~(size_t(color.red) | size_t(color.green) << 16 | size_t(color.blue) << 32));
    int16_t shift;
    if (t->getshift(shift))
        mix(size_t(uint16_t(shift)));
    if (const char *link = t->getlinktext())
        mix(std::hash<std::string>()(link));
    std::unordered_multimap<size_t, uint32_t> &index = classindex[unicode ? 1 : 0];
    auto range = index.equal_range(h);
    for (auto i = range.first; i != range.second; ++i) {
        const KXBlock *other = kinds[i->second * 2 + (unicode ? 1 : 0)].run;
        if (other->getflags() == t->getflags() && other->sameatts(t)) {
            k.mergeclass = i->second;
            return k.mergeclass;
        }
    }
    index.emplace(h, atts);
    k.mergeclass = atts;
    return atts;
}

void KXParagraphBuilder::makeparagraph()
{
    const uint16_t length = uint16_t(textsize);
    char *buffer = new char[length != 0 ? length : 1];
    memcpy(buffer, text, length);
    KXParagraph *p = new KXParagraph;
    p->setparent(field);
    // Without a tab byte in the text no run holds a tab (nor a UTF-16 tab): none is scanned.
    const bool tabs = length != 0 && memchr(buffer, '\t', length) != nullptr;
    // Each run is made once with its final attributes: a run with attributes shares the record
    // of its set's template. Neighbours that the paragraph's defrag would merge (the same flags
    // and merge class) are made as one run, which takes the first one's attributes. The runs
    // are made together once they are known (at most one for each run appended, or one for an
    // empty paragraph), linked in order, and given to the paragraph with its text.
    KXRunPlan *plan = plans.data();
    uint32_t images = 0;
    if (planned && !tabs) {
        plan += runcount;
    } else {
        // The plans are written again in place from the runs (a plan is read before it or a
        // later one is written). lastclass: the merge class of the last plan; UNKNOWN (no
        // run's class) when there is none or it is an image's.
        uint32_t lastclass = UNKNOWN;
        for (uint32_t i = 0; i < runcount; i++) {
            const uint32_t kind = runkinds[i];
            const uint16_t start = plans[i].index;
            const uint16_t size = plans[i].size;
            const Kind &k = kinds[kind];
            const bool unicode = (kind & 1) != 0;
            const uint32_t c = k.mergeclass != UNKNOWN ? k.mergeclass : findclass(p, kind >> 1, unicode);
            uint32_t flags = unicode ? BF_HAS_UNICODE : 0;
            if (tabs && KXBlock::findunit(buffer + start, size, '\t', unicode) != nullptr)
                flags |= BF_HAS_TAB;
            if (c == lastclass && flags == plan[-1].flags) {
                plan[-1].size = uint16_t(plan[-1].size + size);
                continue;
            }
            if (c == NOMERGE) {
                // An image run takes attributes of its own, in the order of the runs (fonts go
                // into the stack's table in that order).
                KXBlock *image = new KXBlock(p, nullptr, flags, start, size);
                applyatts(image, attslist[kind >> 1]);
                *plan++ = {nullptr, image, 0, 0, 0};
                images++;
                lastclass = UNKNOWN;
                continue;
            }
            // The sets without any attribute (attslist[0]) have no template: nothing to give.
            *plan++ = {k.run, nullptr, flags, start, size};
            lastclass = c;
        }
    }
    if (plan == plans.data())
        *plan++ = {nullptr, nullptr, 0, 0, 0};
    p->setruns(buffer, length, KXBlock::makering(p, plans.data(), uint32_t(plan - plans.data()), images));
    p->appendto(ring);
    textsize = 0;
    runcount = 0;
    lastkind = NORUN;
    lastclass = UNKNOWN;
    planned = true;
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
    const char *fontname = block->fontname != nullptr ? block->fontname : "";
    const BlockAtts *known = nullptr;
    for (const BlockAtts &r : builder->recentblocks)
        if (r.valid && r.foreground == block->foreground && r.background == block->background &&
            r.size == block->size && r.style == block->style && r.shift == block->shift &&
            strcmp(r.fontname.c_str(), fontname) == 0) {
            known = &r;
            break;
        }
    if (known != nullptr) {
        builder->current = known->index;
    } else {
        KXRunAtts atts;
        atts.fontname = fontname;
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
        BlockAtts &r = builder->recentblocks[builder->nextblock];
        builder->nextblock =
            (builder->nextblock + 1) % (sizeof builder->recentblocks / sizeof *builder->recentblocks);
        r.valid = true;
        r.foreground = block->foreground;
        r.background = block->background;
        r.size = block->size;
        r.style = block->style;
        r.shift = block->shift;
        r.fontname = fontname;
        r.index = builder->current;
    }
    if (block->is8bit)
        builder->append(static_cast<const char *>(block->text), block->length, false);
    else
        builder->appendunicode(static_cast<const uint16_t *>(block->text), block->length,
                               block->unicodefont != 0);
    return true;
}
