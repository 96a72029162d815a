// The text attributes of character ranges of a field's text.
#include "fieldatts.h"

#include "block.h"
#include "colornames.h"
#include "error.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "field.h"
#include "fieldtext.h"
#include "numconv.h"
#include "paragraph.h"
#include "textatts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// The offset snapped to the start (or, forward, the end) of the character it falls in.
uint16_t snapindex(KXParagraph *p, int32_t i, bool forward)
{
    if (i <= 0)
        return 0;
    if (i >= p->gettextsize())
        return p->gettextsize();
    KXBlock *b = p->indextoblock(uint16_t(i), false);
    return b != nullptr ? b->verifyindex(uint16_t(i), forward) : uint16_t(i);
}

// The range [si, ei) of a paragraph clamped to its text.
void paragraphrange(KXParagraph *p, int32_t start, int32_t end, uint16_t &si, uint16_t &ei)
{
    int32_t length = p->gettextsize();
    si = uint16_t(std::clamp(start, 0, length));
    ei = uint16_t(std::clamp(end, int32_t(si), length));
}

// Which of the colours and the shift a run of [si, ei) carries, walking the runs as
// KXParagraph::getatts does.
void rangecarries(KXParagraph *p, uint16_t si, uint16_t ei, bool &color, bool &backcolor, bool &shift)
{
    color = backcolor = shift = false;
    KXBlock *first = p->getblocks();
    KXBlock *b = p->indextoblock(si, false);
    uint16_t bi, bs;
    b->getindex(bi, bs);
    if (si == ei && b != first && bi == si && bs != 0)
        b = b->prev();
    while (true) {
        color |= b->getflag(BF_HAS_COLOR);
        backcolor |= b->getflag(BF_HAS_BACK_COLOR);
        shift |= b->getflag(BF_HAS_SHIFT);
        b->getindex(bi, bs);
        if (bi + bs >= ei)
            break;
        b = b->next();
        if (b == first)
            break;
    }
}

bool samecolor(const KXColor &a, const KXColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void setcolortext(KXExecPoint &ep, const KXColor &c)
{
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%d,%d,%d", c.red >> 8, c.green >> 8, c.blue >> 8);
    ep.copysvalue(buffer, uint32_t(strlen(buffer)));
}

// The values a range's runs give, gathered over its paragraphs.
struct Rangeatts {
    const char *fontname = nullptr;
    uint16_t size = 0;
    uint16_t style = 0;
    KXColor color{};
    KXColor backcolor{};
    int16_t shift = 0;
    bool hascolor = false;
    bool hasbackcolor = false;
    bool hasshift = false;
};

bool samename(const char *a, const char *b)
{
    return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

} // namespace

bool KXF_setrangeatts(KXField *field, KXParagraph *ring, Properties which, const KXString &value,
                      int32_t start, int32_t end, KXTextPlace *place)
{
    const KXTextAttRow *row = KXF_textatt(which);
    if (row == nullptr || (row->holders & TA_RUN) == 0) {
        KXE_execerror(EE_FIELD_BADTEXTATTS, 0, 0);
        return false;
    }
    if (end < start)
        end = start;
    if (row->kind == TA_IMAGE) {
        // An image stands for one character.
        if (start == end)
            return true;
        end = start + 1;
    }

    // The value first: nothing changes when it is bad.
    KXColor color{};
    bool hascolor = false;
    char *colorname = nullptr;
    uint16_t size = 0;
    uint16_t style = FA_PLAIN;
    int16_t shift = 0;
    bool visited = false;
    switch (row->kind) {
    case TA_FORECOLOR:
    case TA_BACKCOLOR:
        if (value.length != 0) {
            if (!KXU_parsecolor(value, color, colorname)) {
                delete[] colorname;
                return false;
            }
            color.pixel = 0;
            hascolor = true;
        }
        break;
    case TA_FONT:
    case TA_SIZE:
    case TA_STYLE: {
        uint32_t flags = 0;
        uint16_t height = 0;
        char *fontname = nullptr;
        bool ok = KXF_parsetextatts(which, value, flags, fontname, height, size, style);
        delete[] fontname; // the runs take the name from the value
        if (!ok)
            return false;
        break;
    }
    case TA_SHIFT:
        if (!KXU_stoi2(value, shift)) {
            KXE_execerror(row->error, 0, 0, value);
            return false;
        }
        break;
    case TA_VISITED:
        if (!KXU_stob(value, visited)) {
            KXE_execerror(row->error, 0, 0, value);
            return false;
        }
        break;
    default:
        break;
    }

    KXParagraph *p = place != nullptr ? KXF_indextoparagraph(ring, start, end, *place)
                                      : KXF_indextoparagraph(ring, start, end);
    start = snapindex(p, start, false);
    if (row->kind == TA_VISITED) {
        // Set at once on the part of the range in its first paragraph.
        uint16_t si, ei;
        paragraphrange(p, start, end, si, ei);
        p->setvisited(si, ei, visited);
    }
    while (true) {
        int32_t span = int32_t(p->gettextsize()) + 1;
        if (span > start) {
            uint16_t si, ei;
            paragraphrange(p, start, end, si, ei);
            ei = snapindex(p, ei, true);
            if (p->getparent() != field)
                p->setparent(field);
            p->setatts(si, ei, which, value, size, style, hascolor ? &color : nullptr, colorname, shift,
                       false);
            // Fonts, shifts and images change the lines' sizes even where no run was split.
            if (row->relayout)
                p->markstale();
        }
        bool more = end > span;
        start = std::max(0, start - span);
        end -= span;
        p = p->next();
        if (!more || p == ring)
            break;
    }
    delete[] colorname;
    // Runs changed, the text did not.
    if (place != nullptr)
        place->kept();
    return true;
}

bool KXF_getrangeatts(KXField *field, KXParagraph *ring, uint32_t cardid, Properties which, KXExecPoint &ep,
                      bool effective, int32_t start, int32_t end, KXTextPlace *place)
{
    if (end < start)
        end = start;
    KXParagraph *p = place != nullptr ? KXF_indextoparagraph(ring, start, end, *place)
                                      : KXF_indextoparagraph(ring, start, end);
    uint16_t at = snapindex(p, start, false);
    const KXTextAttRow *row = KXF_textatt(which);
    if (row == nullptr || (row->holders & TA_RUN) == 0) {
        KXE_execerror(EE_FIELD_BADTEXTATTS, 0, 0);
        return false;
    }
    switch (row->kind) {
    case TA_VISITED:
        ep.setsvalue(KXString(p->getvisited(at) ? "true" : "false"));
        return true;
    case TA_LINK:
    case TA_IMAGE: {
        const char *text = row->kind == TA_LINK ? p->getlinktext(at) : p->getimagesource(at);
        if (text == nullptr)
            ep.clear();
        else
            ep.copysvalue(text, uint32_t(strlen(text)));
        return true;
    }
    default:
        break;
    }

    // The field's own font attributes are the defaults of runs without their own.
    const char *dname;
    uint16_t dheight, dsize, dstyle;
    KXFontStruct *font;
    field->getfontatts(dname, dheight, dsize, dstyle, font);

    Rangeatts ref;
    bool have = false;
    uint16_t flags = 0;
    int32_t s = at;
    int32_t e = end;
    KXParagraph *q = p;
    do {
        uint16_t si, ei;
        paragraphrange(q, s, e, si, ei);
        Rangeatts r;
        r.fontname = dname;
        r.size = dsize;
        r.style = dstyle;
        uint16_t mixed = 0;
        q->open();
        bool got = q->getatts(si, ei, r.fontname, r.size, r.style, r.color, r.backcolor, r.shift, mixed);
        rangecarries(q, si, ei, r.hascolor, r.hasbackcolor, r.hasshift);
        q->close();
        if (got && !have) {
            ref = r;
            have = true;
            flags = mixed;
        } else if (got) {
            flags |= mixed;
            if (!samename(r.fontname, ref.fontname))
                flags |= TA_DIFF_FONT;
            if (r.size != ref.size)
                flags |= TA_DIFF_SIZE;
            if (r.style != ref.style)
                flags |= TA_DIFF_STYLE;
            if (r.hascolor != ref.hascolor || (r.hascolor && !samecolor(r.color, ref.color)) ||
                r.hasbackcolor != ref.hasbackcolor ||
                (r.hasbackcolor && !samecolor(r.backcolor, ref.backcolor)))
                flags |= TA_DIFF_COLOR;
            if (r.hasshift != ref.hasshift || (r.hasshift && r.shift != ref.shift))
                flags |= TA_DIFF_SHIFT;
        } else if (have) {
            // Runs of the field's own attributes after runs of their own.
            if (!samename(ref.fontname, dname))
                flags |= TA_DIFF_FONT;
            if (ref.size != dsize)
                flags |= TA_DIFF_SIZE;
            if (ref.style != dstyle)
                flags |= TA_DIFF_STYLE;
            if (ref.hascolor || ref.hasbackcolor)
                flags |= TA_DIFF_COLOR;
            if (ref.hasshift)
                flags |= TA_DIFF_SHIFT;
        }
        e -= int32_t(q->gettextsize()) + 1;
        s = 0;
        q = q->next();
    } while (e > 0 && q != ring);

    if (!have) {
        if (!effective) {
            ep.clear();
            return true;
        }
        return field->getprop(cardid, which, ep, KXString(), true) == ES_NORMAL;
    }
    static const KXString mixedtext("mixed", 5);
    bool hascolor = row->kind == TA_FORECOLOR ? ref.hascolor : ref.hasbackcolor;
    // A colour reads empty when the runs carry none, however they differ.
    if ((flags & row->mixed) != 0 && (row->mixed != TA_DIFF_COLOR || hascolor)) {
        ep.setsvalue(mixedtext);
        return true;
    }
    switch (row->kind) {
    case TA_SHIFT:
        ep.setint(ref.shift);
        return true;
    case TA_FORECOLOR:
    case TA_BACKCOLOR:
        if (hascolor)
            setcolortext(ep, row->kind == TA_FORECOLOR ? ref.color : ref.backcolor);
        else
            ep.clear();
        return true;
    default:
        KXF_unparsetextatts(which, ep, 0, ref.fontname, 0, ref.size, ref.style);
        // The font name belongs to the stack's font table: the value keeps a copy.
        if (row->kind == TA_FONT)
            ep.grabsvalue();
        return true;
    }
}

Exec_stat KXField::settextatts(uint32_t cardid, Properties which, const KXString &value, int32_t start,
                               int32_t end)
{
    if (which == P_HTMLTEXT || which == P_RTFTEXT || which == P_UNICODETEXT)
        return setrangestyled(cardid, which, value, start, end) ? ES_NORMAL : ES_ERROR;
    // The ring itself stays as it is: only runs change. In the text shown only the paragraphs
    // the range lies in are laid out again, and only what of them is in view is drawn again.
    KXParagraph *ring = opentext(cardid);
    KXShownEdit edit;
    bool follow = ring != nullptr && ring == paras && beginedit(start, end, edit);
    bool ok = KXF_setrangeatts(this, ring, which, value, start, end, &textplace);
    closetext(cardid, ring, false);
    if (follow)
        endedit(edit);
    bool narrow = editareaset;
    editareaset = false;
    if (!ok)
        return ES_ERROR;
    // The text shown is drawn again with its new runs (at the unlock when the screen is locked).
    if (paras != nullptr && (getflag(F_FIELD_SHARED_TEXT) || cardid == 0 || cardid == shownid())) {
        if (!narrow)
            redrawme(rect, false);
        else if (editarea.width != 0 && editarea.height != 0)
            redrawme(editarea, false);
    }
    return ES_NORMAL;
}

Exec_stat KXField::gettextatts(uint32_t cardid, Properties which, KXExecPoint &ep, bool effective,
                               int32_t start, int32_t end)
{
    if (which == P_HTMLTEXT || which == P_RTFTEXT || which == P_UNICODETEXT)
        return getrangestyled(cardid, which, ep, start, end) ? ES_NORMAL : ES_ERROR;
    if (which >= P_FORMATTEDLEFT && which <= P_FORMATTEDRECT)
        return getformattedrange(which, ep, start, end) ? ES_NORMAL : ES_ERROR;
    KXParagraph *ring = opentext(cardid);
    bool ok = KXF_getrangeatts(this, ring, cardid, which, ep, effective, start, end, &textplace);
    // Reading opens and closes the paragraphs, which marks their lines stale: no text changed.
    textplace.kept();
    closetext(cardid, ring, false);
    return ok ? ES_NORMAL : ES_ERROR;
}
