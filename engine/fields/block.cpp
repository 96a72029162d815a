// KXBlock: a text run's attributes, its splitting and comparing, and stepping through its
// characters.
#include "block.h"

#include "charset.h"
#include "dispatch.h"
#include "field.h"
#include "globalsettings.h"
#include "image.h"
#include "kxsanitizer.h"
#include "numconv.h"
#include "paragraph.h"
#include "properties.h"
#include "stack.h"
#include "textatts.h"
#include "textencoding.h"
#include "uidc.h"
#include "util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#if defined(KX_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace
{

KXColor *copycolor(const KXColor *c)
{
    return c != nullptr ? new KXColor(*c) : nullptr;
}

// A record of one run's own with the values of s.
KXTextRunAttributes *copyatts(const KXTextRunAttributes *s)
{
    KXTextRunAttributes *a = new KXTextRunAttributes;
    a->color = copycolor(s->color);
    a->backcolor = copycolor(s->backcolor);
    a->colorname = KXU_newcopy(s->colorname);
    a->backcolorname = KXU_newcopy(s->backcolorname);
    a->linktext = KXU_newcopy(s->linktext);
    a->imagesource = KXU_newcopy(s->imagesource);
    if (s->ownfontname != nullptr) {
        a->ownfontname = KXU_newcopy(s->ownfontname);
        a->fontname = s->fontname == s->ownfontname ? a->ownfontname : s->fontname;
    } else {
        a->fontname = s->fontname;
    }
    a->fontsize = s->fontsize;
    a->fontindex = s->fontindex;
    a->fontstyle = s->fontstyle;
    a->shift = s->shift;
    a->imagex = s->imagex;
    a->imagey = s->imagey;
    return a;
}

// Drops one run's hold on a; the last one frees it.
void releaseatts(KXTextRunAttributes *a)
{
    if (a == nullptr || --a->refs != 0)
        return;
    delete a->color;
    delete a->backcolor;
    delete[] a->colorname;
    delete[] a->backcolorname;
    delete[] a->linktext;
    delete[] a->imagesource;
    delete[] a->ownfontname;
    delete a;
}

bool samergb(const KXColor *a, const KXColor *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

// The memory of runs: slabs of RUNSLAB_BYTES, aligned to their size so that a run finds its
// slab by its address, each a header and cells of one run. A slab with a free cell is on the
// list of partial slabs, which runs are made from first; a slab whose last run is freed goes
// back to the general allocator (one empty slab is kept, so that runs made and freed by turns
// at a slab's edge do not make and free a slab each time). Free cells are poisoned for
// AddressSanitizer, which then reports a freed run used as it reports freed memory.
const size_t RUNSLAB_BYTES = 16384;

struct RunSlab {
    RunSlab *prev;
    RunSlab *next;
    void *free;     // the freed cells, each holding the next
    uint32_t used;  // cells given out
    uint32_t fresh; // the cells from this one on were never given out
};

const size_t RUNCELL_BYTES = (sizeof(KXBlock) + alignof(KXBlock) - 1) / alignof(KXBlock) * alignof(KXBlock);
const size_t RUNCELLS_AT = (sizeof(RunSlab) + alignof(KXBlock) - 1) / alignof(KXBlock) * alignof(KXBlock);
const uint32_t RUNSLAB_CELLS = uint32_t((RUNSLAB_BYTES - RUNCELLS_AT) / RUNCELL_BYTES);

struct RunPool {
    RunSlab *partial = nullptr;
    RunSlab *spare = nullptr;
};
// Constant-initialised and never destroyed: runs freed at exit still find it.
RunPool runpool;

inline void poisoncells(void *p, size_t n)
{
#if defined(KX_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

inline void unpoisoncells(void *p, size_t n)
{
#if defined(KX_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

inline char *slabcells(RunSlab *s)
{
    return reinterpret_cast<char *>(s) + RUNCELLS_AT;
}

// An empty slab: no cell given out, every cell poisoned.
void resetslab(RunSlab *s)
{
    s->prev = s->next = nullptr;
    s->free = nullptr;
    s->used = 0;
    s->fresh = 0;
    poisoncells(slabcells(s), RUNSLAB_CELLS * RUNCELL_BYTES);
}

void linkpartial(RunSlab *s)
{
    s->prev = nullptr;
    s->next = runpool.partial;
    if (runpool.partial != nullptr)
        runpool.partial->prev = s;
    runpool.partial = s;
}

void unlinkpartial(RunSlab *s)
{
    if (s->prev != nullptr)
        s->prev->next = s->next;
    else
        runpool.partial = s->next;
    if (s->next != nullptr)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
}

inline RunSlab *slabof(const void *cell)
{
    return reinterpret_cast<RunSlab *>(reinterpret_cast<uintptr_t>(cell) & ~uintptr_t(RUNSLAB_BYTES - 1));
}

// Up to want cells (at least one), next to each other: a freed cell of the first slab with
// room when it has no fresh ones, else as many of its fresh cells as it has.
char *takecells(uint32_t want, uint32_t &got)
{
    RunSlab *s = runpool.partial;
    if (s == nullptr) {
        if (runpool.spare != nullptr) {
            s = runpool.spare;
            runpool.spare = nullptr;
        } else {
            s = static_cast<RunSlab *>(::operator new(RUNSLAB_BYTES, std::align_val_t(RUNSLAB_BYTES)));
            resetslab(s);
        }
        linkpartial(s);
    }
    char *cells;
    if (s->fresh < RUNSLAB_CELLS) {
        got = std::min(want, RUNSLAB_CELLS - s->fresh);
        cells = slabcells(s) + size_t(s->fresh) * RUNCELL_BYTES;
        s->fresh += got;
    } else {
        got = 1;
        cells = static_cast<char *>(s->free);
        unpoisoncells(cells, RUNCELL_BYTES);
        s->free = *reinterpret_cast<void **>(cells);
    }
    unpoisoncells(cells, got * RUNCELL_BYTES);
    s->used += got;
    if (s->used == RUNSLAB_CELLS)
        unlinkpartial(s);
    return cells;
}

// Puts a cell of slab s (its run ended) on the slab's free list; releasecells counts it out.
inline void freecell(RunSlab *s, void *cell)
{
    *static_cast<void **>(cell) = s->free;
    s->free = cell;
    poisoncells(cell, RUNCELL_BYTES);
}

// Counts n cells freed into slab s out: a full slab has room again, an empty one goes back.
void releasecells(RunSlab *s, uint32_t n)
{
    if (s->used == RUNSLAB_CELLS)
        linkpartial(s);
    s->used -= n;
    if (s->used != 0)
        return;
    unlinkpartial(s);
    if (runpool.spare == nullptr) {
        resetslab(s);
        runpool.spare = s;
    } else {
        ::operator delete(s, std::align_val_t(RUNSLAB_BYTES));
    }
}

// A run's colour takes its pixel on the screen device: a colour given by a script or read from a
// file has only its components until then.
void allocate(KXColor *colour)
{
    if (colour != nullptr)
        KXscreen->alloccolor(*colour, false);
}

} // namespace

void *KXBlock::operator new(size_t size)
{
    if (size != sizeof(KXBlock))
        return ::operator new(size);
    uint32_t got;
    return takecells(1, got);
}

void KXBlock::operator delete(void *p, size_t size)
{
    if (p == nullptr)
        return;
    if (size != sizeof(KXBlock)) {
        ::operator delete(p);
        return;
    }
    RunSlab *s = slabof(p);
    freecell(s, p);
    releasecells(s, 1);
}

KXBlock *KXBlock::makering(KXParagraph *p, const KXRunPlan *plans, uint32_t count, uint32_t made)
{
    // Each run is linked after the last as it is made; the ring is closed at the end.
    KXBlock *head = nullptr;
    KXBlock *last = nullptr;
    uint32_t k = 0;
    while (k < count) {
        if (plans[k].made != nullptr) {
            KXBlock *b = plans[k].made;
            if (last == nullptr)
                head = b;
            else
                b->follow(last);
            last = b;
            k++;
            continue;
        }
        uint32_t want = count - k;
        if (made != 0) {
            want = 1;
            while (k + want < count && plans[k + want].made == nullptr)
                want++;
        }
        uint32_t got;
        char *cell = takecells(want, got);
        const KXRunPlan *e = plans + k;
        const KXRunPlan *end = e + got;
        if (last == nullptr) {
            head = last = ::new (cell) KXBlock(p, e->source, e->flags, e->index, e->size);
            e++;
            cell += RUNCELL_BYTES;
        }
        for (; e != end; e++, cell += RUNCELL_BYTES)
            last = ::new (cell) KXBlock(last, p, e->source, e->flags, e->index, e->size);
        k += got;
    }
    closering(head, last);
    return head;
}

KXBlock::KXBlock(const KXBlock &source)
    : KXDLlist(source), parent(source.parent), flags(source.flags), font(source.font), index(source.index),
      size(source.size)
{
    if (source.haveatts() && source.atts != nullptr)
        atts = takeatts(source.atts);
}

KXTextRunAttributes *KXBlock::copyrecord(const KXTextRunAttributes *a)
{
    return copyatts(a);
}

KXBlock::~KXBlock()
{
    while (opened != 0)
        close();
    closeimage();
    releaseatts(atts);
}

void KXBlock::freering(KXBlock *head)
{
    if (head == nullptr)
        return;
    // The whole ring goes: a run's life ends without its destructor, which would unlink it from
    // runs freed too (closing a run only counts down). Its attribute record is released, and
    // its cell goes back to its slab, counted out once for the neighbours in the same slab.
    const KXBlock *last = head->prev();
    KXBlock *b = head;
    RunSlab *slab = slabof(b);
    uint32_t n = 0;
    while (true) {
        // The next run as a list node: the head, freed already when b is the last, is not
        // looked at as a run (the sanitizer's checked downcast would read it).
        KXDLlist *after = b->KXDLlist::next();
        const bool done = b == last;
        b->closeimage();
        releaseatts(b->atts);
        RunSlab *s = slabof(b);
        if (s != slab) {
            releasecells(slab, n);
            slab = s;
            n = 0;
        }
        freecell(s, b);
        n++;
        if (done)
            break;
        b = static_cast<KXBlock *>(after);
    }
    releasecells(slab, n);
}

bool KXBlock::isunicodefont(const char *fname)
{
    if (fname == nullptr)
        return false;
    // "Family,Language": any language with a character set of its own (",Japanese",
    // ",Russian", ",Unicode" ...) holds its text as UTF-16, as the font list loads such a font.
    const char *comma = strchr(fname, ',');
    return comma != nullptr && KXU_languagetocharset(comma + 1) != 0;
}

KXField *KXBlock::getfield() const
{
    return parent != nullptr ? parent->getparent() : nullptr;
}

KXStack *KXBlock::getfieldstack() const
{
    KXField *field = getfield();
    return field != nullptr ? field->getstack() : nullptr;
}

KXImage *KXBlock::getimage() const
{
    if (!getflag(BF_HAS_IMAGE) || atts == nullptr || atts->image == nullptr || opened == 0)
        return nullptr;
    // A deleted image was closed by its deletion, the run's opening with it: it is not drawn.
    return atts->image->KXObject::getopened() != 0 ? atts->image : nullptr;
}

void KXBlock::openimage()
{
    if (!getflag(BF_HAS_IMAGE) || atts == nullptr || atts->imagesource == nullptr || atts->image != nullptr)
        return;
    KXField *field = getfield();
    if (field == nullptr)
        return;
    KXString source(atts->imagesource);
    KXImage *image = nullptr;
    uint32_t id = 0;
    if (source.length != 0 &&
        std::all_of(source.sptr, source.sptr + source.length, [](char c) { return c >= '0' && c <= '9'; })) {
        if (KXU_stoui4(source, id))
            image = field->resolveimageid(id);
    } else {
        KXStack *stack = field->getstack();
        KXObject *o = stack != nullptr ? stack->getobjname(CT_IMAGE, source) : nullptr;
        if (o != nullptr && o->gettype() == CT_IMAGE)
            image = static_cast<KXImage *>(o);
    }
    if (image == nullptr)
        return;
    // The run's own record holds the image (a shared one is copied first).
    KXTextRunAttributes *a = writeatts();
    a->image = image;
    // Opened with its picture decoded and kept, as it is shown; it tells the run of its frames.
    const bool buffer = KXbufferimages;
    KXbufferimages = true;
    image->open();
    KXbufferimages = buffer;
    image->addneed(this);
}

void KXBlock::closeimage()
{
    if (atts == nullptr || atts->image == nullptr)
        return;
    KXImage *image = atts->image;
    atts->image = nullptr;
    image->close();
    image->removeneed(this);
}

void KXBlock::drawframe(KXContext *)
{
    KXField *field = getfield();
    KXImage *image = getimage();
    if (field == nullptr || image == nullptr)
        return;
    const KXRectangle r = image->getrect();
    field->redrawme({atts->imagex, int16_t(atts->imagey - r.height), r.width, r.height}, false);
}

void KXBlock::removelink(KXObject *object)
{
    if (atts != nullptr && atts->image == object)
        atts->image = nullptr;
}

KXTextRunAttributes *KXBlock::writeatts()
{
    if (atts == nullptr) {
        atts = new KXTextRunAttributes;
    } else if (atts->refs > 1) {
        KXTextRunAttributes *own = copyatts(atts);
        atts->refs--;
        atts = own;
    }
    return atts;
}

void KXBlock::registerfont(const char *fname, uint16_t fsize, uint16_t fstyle)
{
    KXTextRunAttributes *a = writeatts();
    a->fontsize = fsize;
    a->fontstyle = fstyle;
    KXStack *stack = getfieldstack();
    if (stack != nullptr) {
        a->fontindex = stack->loadfont(fname, fsize, fstyle);
        const char *tname;
        stack->lookupfontcache(a->fontindex, tname, a->fontsize, a->fontstyle);
        a->fontname = tname;
        delete[] a->ownfontname;
        a->ownfontname = nullptr;
        font = stack->getfontstruct(a->fontindex);
    } else {
        // No table to register in (a paragraph outside any stack): the record keeps the name.
        char *c = KXU_newcopy(fname != nullptr ? fname : "");
        delete[] a->ownfontname;
        a->ownfontname = c;
        a->fontname = a->ownfontname;
        a->fontindex = 0;
        font = KXdispatcher != nullptr ? KXdispatcher->loadfont(a->ownfontname, fsize, fstyle) : nullptr;
    }
    width = 0;
}

void KXBlock::open()
{
    if (opened++ != 0)
        return;
    if (atts != nullptr) {
        allocate(atts->color);
        allocate(atts->backcolor);
    }
    if (getflag(BF_FONT) && atts != nullptr) {
        KXStack *stack = getfieldstack();
        if (stack != nullptr) {
            // The runs that share a record are in one stack and find the same entry: the record
            // is copied only when the entry says otherwise.
            const char *fname;
            uint16_t fsize, fstyle;
            stack->lookupfontcache(atts->fontindex, fname, fsize, fstyle);
            if (fname != atts->fontname || fsize != atts->fontsize || fstyle != atts->fontstyle) {
                KXTextRunAttributes *a = writeatts();
                a->fontname = fname;
                a->fontsize = fsize;
                a->fontstyle = fstyle;
            }
            font = stack->getfontstruct(atts->fontindex);
        }
    }
    // A Unicode font, the run's own or else the field's, makes its bytes UTF-16 text. A UTF-16
    // run without a Unicode font keeps its bit: dropping it would read its two-byte characters
    // as native text.
    if (getflag(BF_FONT))
        flags |= getencoding() == 1 ? uint32_t(BF_HAS_UNICODE) : 0;
    else
        takeunicodefont();
    openimage();
    width = 0;
}

void KXBlock::takeunicodefont()
{
    // An odd count of bytes is no UTF-16 text, and an image run stands for one character.
    if (getflag(BF_FONT | BF_HAS_UNICODE | BF_HAS_IMAGE) || (size & 1) != 0 || getencoding() != 1)
        return;
    flags |= BF_HAS_UNICODE;
    width = 0;
}

void KXBlock::close()
{
    if (opened != 0 && --opened == 0)
        closeimage();
}

bool KXBlock::getatts(const char *&fname, uint16_t &fsize, uint16_t &fstyle) const
{
    if (!getflag(BF_FONT) || atts == nullptr)
        return false;
    fname = atts->fontname;
    fsize = atts->fontsize;
    fstyle = atts->fontstyle;
    if (fname == nullptr) {
        // Not opened since loading: the table entry gives the values, kept in a record of the
        // run's own.
        KXStack *stack = getfieldstack();
        if (stack != nullptr) {
            stack->lookupfontcache(atts->fontindex, fname, fsize, fstyle);
            if (atts->refs == 1) {
                atts->fontname = fname;
                atts->fontsize = fsize;
                atts->fontstyle = fstyle;
            }
        }
        if (fname == nullptr)
            fname = "";
    }
    return true;
}

bool KXBlock::getcolor(KXColor &c) const
{
    if (!getflag(BF_HAS_COLOR) || atts == nullptr || atts->color == nullptr)
        return false;
    c = *atts->color;
    return true;
}

bool KXBlock::getbackcolor(KXColor &c) const
{
    if (!getflag(BF_HAS_BACK_COLOR) || atts == nullptr || atts->backcolor == nullptr)
        return false;
    c = *atts->backcolor;
    return true;
}

bool KXBlock::getshift(int16_t &s) const
{
    if (!getflag(BF_HAS_SHIFT) || atts == nullptr)
        return false;
    s = atts->shift;
    return true;
}

const char *KXBlock::getlinktext() const
{
    return getflag(BF_HAS_LINK) && atts != nullptr ? atts->linktext : nullptr;
}

const char *KXBlock::getimagesource() const
{
    return getflag(BF_HAS_IMAGE) && atts != nullptr ? atts->imagesource : nullptr;
}

KXFontStruct *KXBlock::getfont(KXFontStruct *given)
{
    if (getflag(BF_FONT) && font != nullptr)
        return font;
    font = given;
    return font;
}

uint8_t KXBlock::getencoding(const char *fname) const
{
    if (opened == 0)
        return 0;
    if (fname == nullptr && getflag(BF_FONT) && atts != nullptr)
        fname = atts->fontname;
    if (fname == nullptr) {
        KXField *field = getfield();
        if (field != nullptr) {
            uint16_t h, s, st;
            KXFontStruct *f;
            field->getfontatts(fname, h, s, st, f);
        }
    }
    return isunicodefont(fname) ? 1 : 0;
}

void KXBlock::sethilite(bool on)
{
    if (on)
        flags |= BF_HILITED;
    else
        flags &= ~BF_HILITED;
}

void KXBlock::setvisited(bool on)
{
    if (on)
        flags |= BF_VISITED;
    else
        flags &= ~BF_VISITED;
}

void KXBlock::setcolor(const KXColor *c, const char *name)
{
    if (c == nullptr) {
        // A shared record keeps its colour for the other runs: the flags hide it from this one.
        if (atts != nullptr && atts->refs == 1) {
            delete atts->color;
            atts->color = nullptr;
            delete[] atts->colorname;
            atts->colorname = nullptr;
        }
        flags &= ~(BF_HAS_COLOR | BF_HAS_COLOR_NAME);
        return;
    }
    KXTextRunAttributes *a = writeatts();
    delete a->color;
    a->color = new KXColor(*c);
    allocate(a->color);
    flags |= BF_HAS_COLOR;
    delete[] a->colorname;
    a->colorname = nullptr;
    flags &= ~BF_HAS_COLOR_NAME;
    if (name != nullptr && *name != '\0' && !getflag(BF_HAS_IMAGE)) {
        a->colorname = KXU_newcopy(name);
        flags |= BF_HAS_COLOR_NAME;
    }
}

void KXBlock::setbackcolor(const KXColor *c, const char *name)
{
    if (c == nullptr) {
        if (atts != nullptr && atts->refs == 1) {
            delete atts->backcolor;
            atts->backcolor = nullptr;
            delete[] atts->backcolorname;
            atts->backcolorname = nullptr;
        }
        flags &= ~(BF_HAS_BACK_COLOR | BF_HAS_BACK_COLOR_NAME);
        return;
    }
    KXTextRunAttributes *a = writeatts();
    delete a->backcolor;
    a->backcolor = new KXColor(*c);
    allocate(a->backcolor);
    flags |= BF_HAS_BACK_COLOR;
    delete[] a->backcolorname;
    a->backcolorname = nullptr;
    flags &= ~BF_HAS_BACK_COLOR_NAME;
    if (name != nullptr && *name != '\0' && !getflag(BF_HAS_IMAGE)) {
        a->backcolorname = KXU_newcopy(name);
        flags |= BF_HAS_BACK_COLOR_NAME;
    }
}

void KXBlock::setshift(int16_t s)
{
    if (s == 0) {
        flags &= ~BF_HAS_SHIFT;
        return;
    }
    writeatts()->shift = s;
    flags |= BF_HAS_SHIFT;
}

void KXBlock::setfontindex(uint16_t i)
{
    if (getflag(BF_FONT) && atts != nullptr) {
        KXTextRunAttributes *a = writeatts();
        a->fontindex = i;
        a->fontname = nullptr;
    }
}

void KXBlock::setatts(Properties which, const KXString &value, uint16_t fsize, uint16_t fstyle)
{
    const KXTextAttRow *row = KXF_textatt(which);
    if (row == nullptr)
        return;
    std::string v(value.sptr != nullptr ? value.sptr : "", value.length);
    switch (row->kind) {
    case TA_LINK:
        if (v.empty()) {
            if (atts != nullptr && atts->linktext != nullptr) {
                KXTextRunAttributes *a = writeatts();
                delete[] a->linktext;
                a->linktext = nullptr;
            }
            flags &= ~BF_HAS_LINK;
        } else {
            KXTextRunAttributes *a = writeatts();
            delete[] a->linktext;
            a->linktext = KXU_newcopy(v.c_str());
            flags |= BF_HAS_LINK;
        }
        return;
    case TA_IMAGE:
        closeimage();
        if (v.empty()) {
            if (getflag(BF_HAS_IMAGE) && atts != nullptr && atts->imagesource != nullptr) {
                KXTextRunAttributes *a = writeatts();
                delete[] a->imagesource;
                a->imagesource = nullptr;
            }
            flags &= ~BF_HAS_IMAGE;
        } else {
            KXTextRunAttributes *a = writeatts();
            delete[] a->imagesource;
            a->imagesource = KXU_newcopy(v.c_str());
            flags |= BF_HAS_IMAGE;
            if (opened != 0)
                openimage();
        }
        width = 0;
        return;
    case TA_FONT:
        if (v.empty()) {
            flags &= ~BF_FONT;
            font = nullptr;
            width = 0;
            return;
        }
        break;
    case TA_SIZE:
    case TA_STYLE:
        break;
    default:
        return;
    }
    const char *ffname = "";
    uint16_t fheight = 0, ffsize = 0, ffstyle = 0;
    KXFontStruct *ffont = nullptr;
    KXField *field = getfield();
    if (field != nullptr)
        field->getfontatts(ffname, fheight, ffsize, ffstyle, ffont);
    std::string name;
    uint16_t nsize, nstyle;
    if (!getflag(BF_FONT)) {
        name = ffname != nullptr ? ffname : "";
        nsize = ffsize;
        nstyle = ffstyle;
        flags |= BF_FONT;
    } else {
        name = atts->fontname != nullptr ? atts->fontname : "";
        nsize = atts->fontsize;
        nstyle = atts->fontstyle;
    }
    if (row->kind == TA_SIZE)
        nsize = fsize != 0 ? fsize : ffsize;
    else if (row->kind == TA_STYLE)
        nstyle = fstyle != 0 ? fstyle : ffstyle;
    else
        name = v;
    registerfont(name.c_str(), nsize, nstyle);
    if (row->kind == TA_FONT) {
        // The UTF-16 bit follows a Unicode font; a run that is not open keeps its bit.
        if (opened != 0) {
            if (getencoding() == 1)
                flags |= BF_HAS_UNICODE;
            else
                flags &= ~BF_HAS_UNICODE;
        }
        settab();
    }
}

void KXBlock::freerefs()
{
    closeimage();
    if (atts != nullptr && (atts->linktext != nullptr || atts->imagesource != nullptr)) {
        KXTextRunAttributes *a = writeatts();
        delete[] a->linktext;
        a->linktext = nullptr;
        delete[] a->imagesource;
        a->imagesource = nullptr;
    }
    flags &= ~(BF_HAS_LINK | BF_HAS_IMAGE);
}

void KXBlock::freeatts()
{
    closeimage();
    releaseatts(atts);
    atts = nullptr;
    flags &= ~BF_ATTRIBUTES;
}

void KXBlock::shareatts(const KXBlock &source)
{
    KXTextRunAttributes *shared =
        source.haveatts() && source.atts != nullptr ? takeatts(source.atts) : nullptr;
    closeimage();
    releaseatts(atts);
    atts = shared;
    flags = (flags & ~uint32_t(BF_ATTRIBUTES)) | (source.flags & BF_ATTRIBUTES);
    font = source.font;
    width = 0;
}

void KXBlock::resetfontindex(KXStack *oldstack)
{
    if (!getflag(BF_FONT) || atts == nullptr || oldstack == nullptr)
        return;
    const char *fname;
    uint16_t fsize, fstyle;
    oldstack->lookupfontcache(atts->fontindex, fname, fsize, fstyle);
    std::string name(fname != nullptr ? fname : "");
    registerfont(name.c_str(), fsize, fstyle);
    if (isunicodefont(name.c_str()))
        flags |= BF_HAS_UNICODE;
    width = 0;
}

bool KXBlock::sameatts(const KXBlock *other) const
{
    if (getflag(BF_HAS_IMAGE) || other->getflag(BF_HAS_IMAGE))
        return false;
    if (atts == other->atts && flags == other->flags)
        return true;
    // Every test must hold: the numbers are compared before the link texts.
    if (flags != other->flags)
        return false;
    if ((flags & BF_ATTRIBUTES) == 0)
        return true;
    if (atts == nullptr || other->atts == nullptr)
        return atts == other->atts;
    if (getflag(BF_FONT)) {
        if (atts->fontindex != other->atts->fontindex)
            return false;
        // Runs outside a stack have no table: their names and values decide.
        if (atts->ownfontname != nullptr || other->atts->ownfontname != nullptr) {
            const char *n1 = atts->fontname != nullptr ? atts->fontname : "";
            const char *n2 = other->atts->fontname != nullptr ? other->atts->fontname : "";
            if (strcmp(n1, n2) != 0 || atts->fontsize != other->atts->fontsize ||
                atts->fontstyle != other->atts->fontstyle)
                return false;
        }
    }
    if (getflag(BF_HAS_COLOR) && !samergb(atts->color, other->atts->color))
        return false;
    if (getflag(BF_HAS_BACK_COLOR) && !samergb(atts->backcolor, other->atts->backcolor))
        return false;
    if (getflag(BF_HAS_SHIFT) && atts->shift != other->atts->shift)
        return false;
    const char *l1 = getlinktext(), *l2 = other->getlinktext();
    return (l1 == nullptr) == (l2 == nullptr) && (l1 == nullptr || strcmp(l1, l2) == 0);
}

KXBlock *KXBlock::split(uint16_t at)
{
    KXBlock *copy = new KXBlock(*this);
    copy->index = at;
    copy->size = uint16_t(index + size - at);
    size = uint16_t(at - index);
    width = 0;
    // Without a tab neither part has one: a long run split line by line is not scanned again.
    if (getflag(BF_HAS_TAB)) {
        settab();
        copy->settab();
    }
    if (opened != 0)
        copy->open();
    append(copy);
    return copy;
}

uint16_t KXBlock::indexincrement(uint16_t i, uint16_t n) const
{
    return uint16_t(i + (getflag(BF_HAS_UNICODE) ? 2 * n : n));
}

uint16_t KXBlock::indexdecrement(uint16_t i, uint16_t n) const
{
    // At a run boundary the character before belongs to the previous run.
    if (i <= index && index != 0 && parent != nullptr && this != parent->getblocks())
        return prev()->indexdecrement(i, n);
    uint16_t step = getflag(BF_HAS_UNICODE) ? uint16_t(2 * n) : n;
    return step > i ? 0 : uint16_t(i - step);
}

KXBlock *KXBlock::advanceindex(uint16_t &i)
{
    if (getflag(BF_HAS_UNICODE) && i < index + size - 1)
        i += 2;
    else
        i += 1;
    KXBlock *head = parent != nullptr ? parent->getblocks() : this;
    KXBlock *b = this;
    while (true) {
        if ((i >= b->index && i < b->index + b->size) || b->size != 0)
            return b;
        b = b->next();
        if (b == head)
            return nullptr;
    }
}

KXBlock *KXBlock::retreatindex(uint16_t &i)
{
    uint16_t step = getflag(BF_HAS_UNICODE) ? 2 : 1;
    i = step > i ? 0 : uint16_t(i - step);
    KXBlock *head = parent != nullptr ? parent->getblocks() : this;
    KXBlock *b = this;
    while (true) {
        if (i >= b->index || b->size != 0)
            return b;
        if (b == head)
            return nullptr;
        b = b->prev();
    }
}

void KXBlock::settab()
{
    flags &= ~BF_HAS_TAB;
    if (parent == nullptr || size == 0)
        return;
    const char *t = parent->gettext();
    if (t == nullptr || index + size > parent->gettextsize())
        return;
    if (textstrchr(t + index, size, '\t') != nullptr)
        flags |= BF_HAS_TAB;
}

void KXBlock::moveindex(int32_t dindex, int32_t dsize)
{
    index = uint16_t(index + dindex);
    if (dsize != 0) {
        size = uint16_t(size + dsize);
        width = 0;
        settab();
    }
    if (size == 0 && getflag(BF_HAS_IMAGE))
        freeatts();
}

void KXBlock::absorb(const KXBlock *following)
{
    size = uint16_t(size + following->size);
    width = 0;
    // The merged run has a tab when either part had one; nothing is scanned again, so that
    // merging the many runs of a long wrapped paragraph stays linear.
    flags |= following->flags & BF_HAS_TAB;
}

void KXBlock::setindex(uint16_t i, uint16_t s)
{
    index = i;
    size = s;
    width = 0;
    settab();
    if (size == 0 && getflag(BF_HAS_IMAGE))
        freeatts();
}

void KXBlock::setindexwithouttab(uint16_t i, uint16_t s)
{
    index = i;
    size = s;
    width = 0;
    flags &= ~BF_HAS_TAB;
    if (size == 0 && getflag(BF_HAS_IMAGE))
        freeatts();
}

uint16_t KXBlock::verifyindex(uint16_t i, bool forward) const
{
    if (getflag(BF_HAS_UNICODE) && i > index && ((i - index) & 1) != 0)
        return forward ? uint16_t(i + 1) : uint16_t(i - 1);
    return i;
}

int32_t KXBlock::getcharatindex(uint16_t i) const
{
    const KXBlock *b = this;
    const KXBlock *head = parent != nullptr ? parent->getblocks() : this;
    while (i >= b->index + b->size) {
        b = b->next();
        if (b == head)
            return -1;
    }
    while (i < b->index) {
        if (b == head)
            return -1;
        b = b->prev();
    }
    if (parent == nullptr)
        return -1;
    const char *t = parent->gettext();
    if (b->getflag(BF_HAS_UNICODE)) {
        if (i + 2 > parent->gettextsize())
            return -1;
        uint16_t u;
        memcpy(&u, t + i, 2);
        return u;
    }
    return KXmacromantounicode[(uint8_t)t[i]];
}

bool KXBlock::textcomparechar(const char *p, uint16_t c) const
{
    if (size == 0)
        return false;
    if (getflag(BF_HAS_UNICODE)) {
        uint16_t u;
        memcpy(&u, p, 2);
        return u == c;
    }
    return (uint8_t)*p == c;
}

const char *KXBlock::textstrchr(const char *s, uint32_t n, uint16_t c) const
{
    return findunit(s, n, c, getflag(BF_HAS_UNICODE));
}

const char *KXBlock::findunit(const char *s, uint32_t n, uint16_t c, bool unicode)
{
    if (unicode) {
        for (uint32_t k = 0; k + 1 < n; k += 2) {
            uint16_t u;
            memcpy(&u, s + k, 2);
            if (u == c)
                return s + k;
        }
        return nullptr;
    }
    if (c > 0xFF || n == 0)
        return nullptr;
    return static_cast<const char *>(memchr(s, c, n));
}

bool KXBlock::textisspace(const char *p) const
{
    if (size == 0)
        return false;
    if (getflag(BF_HAS_UNICODE)) {
        uint16_t u;
        memcpy(&u, p, 2);
        return u == 0x20;
    }
    return isspace((uint8_t)*p) != 0;
}

bool KXBlock::visit(KXVisitStyle, KXObjectVisitor *visitor)
{
    if (!visitor->OnBlock(this))
        return false;
    if (!getflag(BF_FONT))
        return true;
    uint16_t index = getfontindex();
    bool remap = false;
    if (!visitor->OnRunFont(index, remap))
        return false;
    if (remap)
        setfontindex(index);
    return true;
}
