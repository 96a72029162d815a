// KXBlock: a text run, the stretch of a paragraph's text in which every character has the same
// attributes (font, size and style, colours, baseline shift, link text, image source). The runs
// of a paragraph form a ring that tiles its text from the first to the last byte. This is the
// attribute side of a run and its record; measuring and drawing come with the field's layout.
#pragma once

#include "dllist.h"
#include "geometry.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "object.h"

#include <cstddef>
#include <cstdint>

class KXContext;
class KXParagraph;
class KXField;
class KXImage;
class KXStack;
struct KXFontStruct;

// Run flags.
enum {
    BF_FONT = 0x00000008,           // own font: fontname, fontsize, fontstyle, fontindex valid
    BF_HAS_COLOR = 0x00004000,      // own foreground colour
    BF_RESERVED = 0x00008000,       // an attribute with no field, carried from load to save
    BF_HAS_SHIFT = 0x00010000,      // baseline shift
    BF_HAS_BACK_COLOR = 0x00020000, // own background colour
    BF_HAS_COLOR_NAME = 0x00040000, // the foreground colour has a name
    BF_HAS_TAB = 0x00080000,        // the run holds a tab character
    BF_HAS_BACK_COLOR_NAME = 0x00100000,
    BF_HAS_LINK = 0x00200000,    // link text
    BF_HAS_IMAGE = 0x00400000,   // image source: the run stands for an image
    BF_HILITED = 0x08000000,     // a pressed link
    BF_VISITED = 0x10000000,     // a visited link (never stored)
    BF_HAS_UNICODE = 0x20000000, // UTF-16 text, two bytes a character in host order
    BF_ATTRIBUTES = 0x0077C008,
};

// The attributes of a run that has any. Runs with equal attributes share one record (a copied
// run shares its source's): the record counts its runs, and a run takes a copy of its own before
// it changes one of them. The run's flags say which of the values are in force.
struct KXTextRunAttributes {
    KXColor *color = nullptr;
    KXColor *backcolor = nullptr;
    char *colorname = nullptr;
    char *backcolorname = nullptr;
    char *linktext = nullptr;
    char *imagesource = nullptr;
    // The stack's font table entry's name (not owned), or ownfontname.
    const char *fontname = nullptr;
    // Without a stack to register in, the record's own copy of the font name.
    char *ownfontname = nullptr;
    uint16_t fontsize = 0;
    uint16_t fontindex = 0;
    uint16_t fontstyle = 0;
    int16_t shift = 0;
    // Where the image was last drawn: its left and the baseline (for its frames' redraws).
    int16_t imagex = 0;
    int16_t imagey = 0;
    uint32_t refs = 1; // the runs that share the record
    // The image the run shows while it is open, opened by the run and told of it as one of its
    // users (not owned). A record with an image is its run's alone: it is never shared.
    KXImage *image = nullptr;
};

class KXBlock;

// A run for KXBlock::makering to make: as KXBlock's constructor from a source takes it, or a
// run made already.
struct KXRunPlan {
    const KXBlock *source;
    KXBlock *made; // a run made already, linked as it is (source, flags, index and size unread)
    uint32_t flags;
    uint16_t index;
    uint16_t size;
};

class KXBlock final : public KXDLlist
{
  public:
    // An animated image's new frame: the field redraws the image's box where it was drawn.
    void drawframe(KXContext *context) override;
    // The image goes: the run forgets it.
    void removelink(KXObject *object) override;

    KXBlock() = default;
    KXBlock(const KXBlock &source);
    // A run of paragraph p over [i, i + s) made at once with the attributes of source (sharing
    // its record and font, as a copy of it would), or with none when source is null; flags: its
    // BF_HAS_UNICODE and BF_HAS_TAB bits (the others come from source).
    KXBlock(KXParagraph *p, const KXBlock *source, uint32_t flags, uint16_t i, uint16_t s);
    KXBlock &operator=(const KXBlock &) = delete;
    ~KXBlock() override;

    // Runs are made and freed by the tens of thousands (a styled text read in, the text it
    // replaces freed): their memory comes from slabs of many runs each (block.cpp), not from the
    // general allocator one by one. Runs are made and freed on the engine's thread only.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);
    // Frees every run of the ring whose head is given (a paragraph's runs, all at once).
    static void freering(KXBlock *head);
    // Makes the runs of paragraph p from count plans (count > 0), made of which are runs made
    // already, linked in their order, and answers the first. Their memory is taken from a
    // slab's fresh cells together where it has them, not run by run.
    static KXBlock *makering(KXParagraph *p, const KXRunPlan *plans, uint32_t count, uint32_t made);

    KXBlock *next() const { return static_cast<KXBlock *>(KXDLlist::next()); }
    KXBlock *prev() const { return static_cast<KXBlock *>(KXDLlist::prev()); }

    void setparent(KXParagraph *p) { parent = p; }
    KXParagraph *getparent() const { return parent; }
    uint32_t getflags() const { return flags; }
    bool getflag(uint32_t f) const { return (flags & f) != 0; }
    const KXTextRunAttributes *getattributes() const { return atts; }

    // Opening takes the own font from the stack's table again; the open count is kept so that
    // the run is closed as often as it was opened.
    void open();
    void close();
    uint16_t getopened() const { return opened; }

    // Attribute access.
    bool getatts(const char *&fname, uint16_t &size, uint16_t &style) const;
    bool getcolor(KXColor &c) const;
    bool getbackcolor(KXColor &c) const;
    bool getshift(int16_t &s) const;
    const char *getlinktext() const;
    const char *getimagesource() const;
    // The run's own font when it has one; else stores and returns the given one.
    KXFontStruct *getfont(KXFontStruct *given);
    void getindex(uint16_t &i, uint16_t &s) const
    {
        i = index;
        s = size;
    }
    uint16_t getcharsize() const { return getflag(BF_HAS_UNICODE) ? 2 : 1; }
    uint16_t getlength() const { return getflag(BF_HAS_UNICODE) ? size >> 1 : size; }
    // 0 when not open; else 1 for a Unicode font (a language with a character set after its
    // first comma), else 0.
    uint8_t getencoding(const char *fname = nullptr) const;
    // Whether a font name names a Unicode font: the language after its first comma has a
    // character set of its own (",Unicode", ",Japanese", ",Russian" ..., any case).
    static bool isunicodefont(const char *fname);
    void sethilite(bool on);
    // Marks the run's bytes as UTF-16 text (or native text).
    void setunicode(bool on) { flags = on ? flags | BF_HAS_UNICODE : flags & ~uint32_t(BF_HAS_UNICODE); }
    void setvisited(bool on);
    // A run without a font of its own holds UTF-16 text while the field's font is a Unicode
    // font: an open run of an even count of bytes takes the bit (and keeps it afterwards).
    void takeunicodefont();
    bool haveatts() const { return (flags & BF_ATTRIBUTES) != 0; }
    void reset() { width = 0; }
    uint16_t getwidth() const { return width; }
    // A null colour removes it; a name is kept only when not empty and the run has no image.
    void setcolor(const KXColor *c, const char *name);
    void setbackcolor(const KXColor *c, const char *name);
    void setshift(int16_t s);
    // linkText, imageSource, textFont, textSize or textStyle (property numbers).
    void setatts(Properties which, const KXString &value, uint16_t fsize, uint16_t fstyle);
    void freerefs();
    void freeatts();
    // Takes the attributes of source as a copy of it would have them (sharing its record), for
    // a run made before its attributes were known.
    void shareatts(const KXBlock &source);
    // For a field moved to another stack: takes the own font from oldstack's table into the
    // table of the field's stack.
    void resetfontindex(KXStack *oldstack);
    // The own font's index in the stack's font table (0 without an own font); setting it points
    // the run at another entry (an unpickled run at its new stack's table).
    uint16_t getfontindex() const { return getflag(BF_FONT) && atts != nullptr ? atts->fontindex : 0; }
    void setfontindex(uint16_t i);
    // Attributes equal for merging (colour and font names are not compared). Runs that share
    // their record and flags are equal at once.
    bool sameatts(const KXBlock *other) const;
    // A copy takes [at, end) and is linked after this run, which keeps [index, at).
    KXBlock *split(uint16_t at);

    // Character stepping over byte offsets in the paragraph's text.
    uint16_t indexincrement(uint16_t i, uint16_t n) const;
    uint16_t indexdecrement(uint16_t i, uint16_t n) const;
    KXBlock *advanceindex(uint16_t &i);
    KXBlock *retreatindex(uint16_t &i);
    void moveindex(int32_t dindex, int32_t dsize);
    // Takes the following run's text (the two are adjacent) into this one.
    void absorb(const KXBlock *following);
    void setindex(uint16_t i, uint16_t s);
    // The same for a run whose text is known to hold no tab: the text is not scanned for one.
    void setindexwithouttab(uint16_t i, uint16_t s);
    uint16_t verifyindex(uint16_t i, bool forward) const;
    // The character at paragraph index i (a UTF-16 unit, or a native byte mapped to Unicode);
    // -1 when no run holds it.
    int32_t getcharatindex(uint16_t i) const;
    bool textcomparechar(const char *p, uint16_t c) const;
    const char *textstrchr(const char *s, uint32_t n, uint16_t c) const;
    // The first unit c of the n bytes at s: UTF-16 units when unicode, bytes otherwise.
    static const char *findunit(const char *s, uint32_t n, uint16_t c, bool unicode);
    bool textisspace(const char *p) const;

    // OnBlock, then OnRunFont for a run with a font of its own, which may point the run at
    // another entry of the font table (pickling and unpickling map the fonts).
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor);

    // ---- measuring (blockmeasure.cpp) ----
    // x is the run's start from its line's start (it matters for tabs). The font is the run's
    // own or, without one, the one given, which the run records. Text is measured with the
    // screen device; widths past 65535 are held as 65535.
    uint16_t getascent(KXFontStruct *f);
    uint16_t getdescent(KXFontStruct *f);
    uint16_t getwidth(int32_t x, KXFontStruct *f);
    // The width of n bytes from index i, tabs included.
    int32_t getsubwidth(int32_t x, uint16_t i, uint16_t n, KXFontStruct *f);
    // The width of the tab at index i that starts at x: to the field's next tab stop (its tab
    // columns with vGrid); never 0.
    int32_t gettabwidth(int32_t x, const char *text, uint16_t i);
    // The x of index i from the run's start.
    int32_t getcursorx(int32_t x, uint16_t i, KXFontStruct *f) { return getcursorx(x, i, f, index); }
    // The same from index from inside the run (a line that starts inside it).
    int32_t getcursorx(int32_t x, uint16_t i, KXFontStruct *f, uint16_t from);
    // The index for a point cx pixels right of the run's start: with chunk the character under
    // it, else the nearest boundary; last: the run ends a wrapped line.
    uint16_t getcursorindex(int32_t x, int32_t cx, bool chunk, bool last, KXFontStruct *f)
    {
        return getcursorindex(x, cx, chunk, last, f, index, uint16_t(index + size));
    }
    // The same over the part [from, to) of the run that lies on a line. With last (the part
    // ends a line that is not the paragraph's last) a point past its end answers the index
    // before its last character.
    uint16_t getcursorindex(int32_t x, int32_t cx, bool chunk, bool last, KXFontStruct *f, uint16_t from,
                            uint16_t to);
    // Whether the run fits in avail pixels; breakindex is where its line may end, found whether
    // that break lies within avail.
    bool fit(int32_t x, int32_t avail, KXFontStruct *f, uint16_t &breakindex, bool &found)
    {
        return fit(x, avail, f, breakindex, found, index);
    }
    // The same for the rest of the run from index from (a line that starts inside it).
    bool fit(int32_t x, int32_t avail, KXFontStruct *f, uint16_t &breakindex, bool &found, uint16_t from);
    // The width of the part [from, to) of the run at x: the cached width for the whole run.
    int32_t getpartwidth(int32_t x, uint16_t from, uint16_t to, KXFontStruct *f);
    // The image an image run stands for while it is open, or null: its source names an image
    // (an id of the field's stack or its behaviours', or an image's name in the stack), which
    // the run opens (openimage) and uses until it closes (closeimage). A deleted image, closed
    // by its deletion, is not drawn.
    KXImage *getimage() const;
    void openimage();
    void closeimage();

    // ---- drawing (blockdraw.cpp) ----
    // n bytes from index s with the baseline's left end at x (cx: the same from the line's
    // start, for tabs); tabs are not drawn, and with vGrid each cell is clipped to its column.
    void drawstring(KXContext *context, int32_t x, int32_t cx, int32_t y, uint16_t s, uint16_t n,
                    KXFontStruct *f, bool opaque);
    // The run at x (cx from the line's start) on the baseline y, with its colours, the part of
    // the selection [si, ei) in it, underline, strikeout and boxes. The font name, size, style
    // and font are the field's.
    void draw(KXContext *context, int32_t x, int32_t cx, int32_t y, uint16_t si, uint16_t ei,
              const char *fname, uint16_t fsize, uint16_t fstyle, KXFontStruct *font)
    {
        draw(context, x, cx, y, si, ei, fname, fsize, fstyle, font, index, uint16_t(index + size));
    }
    // The same for the part [from, to) of the run that lies on one line.
    void draw(KXContext *context, int32_t x, int32_t cx, int32_t y, uint16_t si, uint16_t ei,
              const char *fname, uint16_t fsize, uint16_t fstyle, KXFontStruct *font, uint16_t from,
              uint16_t to);

    // The run record (tag 13): save writes the tag; load reads after it.
    IO_stat save(IO_header *stream, uint32_t part);
    IO_stat load(IO_header *stream, const char *version);

  private:
    // A run made as KXBlock(p, source, f, i, s) is, as the one after prev in a ring being made.
    KXBlock(KXBlock *prev, KXParagraph *p, const KXBlock *source, uint32_t f, uint16_t i, uint16_t s);
    // What both of those constructors take from source and f.
    void takefrom(const KXBlock *source, uint32_t f);
    // The record a run made from a run with record a takes: a itself, one more run sharing it,
    // or a copy of its own when a holds an open image.
    static KXTextRunAttributes *takeatts(KXTextRunAttributes *a);
    static KXTextRunAttributes *copyrecord(const KXTextRunAttributes *a);
    // Whether the part [from, to) of the run is wider than avail pixels at x: the widths are
    // summed only until they pass avail, so that the lines of a long run cost their own length.
    bool widerthan(int32_t x, int32_t avail, KXFontStruct *f, uint16_t from, uint16_t to);
    // The character at byte index i of the paragraph's text in this run's encoding.
    uint16_t charat(const char *text, uint16_t i) const;
    int32_t charwidth(const char *text, uint16_t i, KXFontStruct *f) const;
    // The run's record to change: made when it has none, copied when it is shared.
    KXTextRunAttributes *writeatts();
    void settab();
    KXField *getfield() const;
    KXStack *getfieldstack() const;
    // Registers the own font in the field's stack's table and stores the index.
    void registerfont(const char *fname, uint16_t fsize, uint16_t fstyle);

    KXParagraph *parent = nullptr;
    uint32_t flags = 0;
    KXFontStruct *font = nullptr;
    KXTextRunAttributes *atts = nullptr;
    uint16_t index = 0;
    uint16_t size = 0;
    uint16_t width = 0;
    uint16_t opened = 0;
};

inline void KXBlock::takefrom(const KXBlock *source, uint32_t f)
{
    const uint32_t own = BF_HAS_UNICODE | BF_HAS_TAB;
    flags = f & own;
    if (source != nullptr) {
        flags |= source->flags & ~own;
        font = source->font;
        if (source->haveatts() && source->atts != nullptr)
            atts = takeatts(source->atts);
    }
}

inline KXTextRunAttributes *KXBlock::takeatts(KXTextRunAttributes *a)
{
    if (a->image != nullptr)
        return copyrecord(a);
    a->refs++;
    return a;
}

inline KXBlock::KXBlock(KXParagraph *p, const KXBlock *source, uint32_t f, uint16_t i, uint16_t s)
    : parent(p), index(i), size(s)
{
    takefrom(source, f);
}

inline KXBlock::KXBlock(KXBlock *prev, KXParagraph *p, const KXBlock *source, uint32_t f, uint16_t i,
                        uint16_t s)
    : KXDLlist(prev), parent(p), index(i), size(s)
{
    takefrom(source, f);
}
