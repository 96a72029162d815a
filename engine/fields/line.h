// KXLine: one laid-out line of a paragraph, the runs from a first to a last run in ring order,
// with its width, ascent, descent and the width that needs redrawing (0: clean).
#pragma once

#include "dllist.h"

#include <cstdint>

class KXBlock;
class KXContext;
class KXParagraph;
struct KXFontStruct;

class KXLine : public KXDLlist
{
  public:
    explicit KXLine(KXParagraph *p) : parent(p) {}

    KXLine *next() const { return static_cast<KXLine *>(KXDLlist::next()); }
    KXLine *prev() const { return static_cast<KXLine *>(KXDLlist::prev()); }

    // Fills the line from run first with at most width pixels (a word longer than the line
    // runs on), splitting the run where the line breaks; answers the run that starts the next
    // line, or head when every run is placed.
    KXBlock *fitblocks(KXBlock *first, KXBlock *head, uint16_t width, KXFontStruct *font);
    // Takes every run from first to the one before it in the ring.
    void appendall(KXBlock *first, KXFontStruct *font);
    // Takes other's runs and numbers (dirty when they differ); other is emptied.
    void takebreaks(KXLine *other);
    // Raises the ascent and descent to the run's.
    void setscents(KXBlock *b, KXFontStruct *font);

    KXBlock *getfirstblock() const { return firstblock; }
    KXBlock *getlastblock() const { return lastblock; }
    // The first index and the length in bytes.
    void getindex(uint16_t &i, uint16_t &n) const;
    uint16_t getwidth() const { return width; }
    uint16_t getascent() const { return ascent; }
    uint16_t getdescent() const { return descent; }
    uint16_t getheight() const { return uint16_t(ascent + descent); }
    uint16_t getdirtywidth() const { return dirtywidth; }
    void clean() { dirtywidth = 0; }
    void makedirty() { dirtywidth = width != 0 ? width : 1; }

    // Draws the runs from x, the baseline at y; si, ei: the paragraph's selection. The font
    // name, size, style and font are the field's.
    void draw(KXContext *context, int32_t x, int32_t y, uint16_t si, uint16_t ei, const char *fname,
              uint16_t fsize, uint16_t fstyle, KXFontStruct *font);

    // The x of index i from the line's start.
    int32_t getcursorx(uint16_t i, KXFontStruct *font);
    // The index under x (chunk: the character under it, else the nearest boundary).
    uint16_t getcursorindex(int32_t x, bool chunk, KXFontStruct *font);

  private:
    void add(uint16_t w);

    KXParagraph *parent;
    KXBlock *firstblock = nullptr;
    KXBlock *lastblock = nullptr;
    uint16_t start = 0; // the range of text the line held when it was filled
    uint16_t length = 0;
    uint16_t width = 0;
    uint16_t ascent = 0;
    uint16_t descent = 0;
    uint16_t dirtywidth = 0;
};
