// KXParagraph: the text between two line breaks of a field: one byte buffer that never holds a
// line feed, and the ring of text runs (KXBlock) that tiles it. A field keeps one ring of
// paragraphs per card. This is the paragraph's text and runs, its editing (insert, delete, split,
// join, copy) and the attributes of character ranges, and its record; line layout, the caret
// drawn and the selection made by the user come with the field's layout and events.
#pragma once

#include "dllist.h"
#include "geometry.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "line.h"
#include "object.h"

#include <cstdint>
#include <string>
#include <vector>

class KXBlock;
class KXContext;
class KXField;
class KXStack;
struct KXFontStruct;

// Paragraph state bits.
enum {
    PARA_FRONT = 0x1,       // the selection covers the paragraph from its start
    PARA_BACK = 0x2,        // the selection covers it to its end and the line break after it
    PARA_LINES_STALE = 0x4, // runs changed since the last layout
};

// What a field needs to follow its paragraphs' changes without walking them all: a count of
// paragraphs made, freed or given a field (after any of these a field sums its paragraphs
// again), a count of stale marks that changed the paragraph marked last, and that paragraph
// with its numbers from before the mark (a field adds the difference).
struct KXParagraphChanges {
    uint64_t structure = 0;
    uint64_t marks = 0;
    // Every stale mark, also of a paragraph marked again: no text or line changed while it
    // stays the same.
    uint64_t edits = 0;
    KXParagraph *last = nullptr;
    uint32_t lines = 0;
    uint32_t height = 0;
    uint16_t width = 0;
    uint16_t ascent = 0;
    uint16_t descent = 0;
};
extern KXParagraphChanges KXparagraphchanges;

// The longest a paragraph grows by insertion, and the limit of two joined paragraphs plus one.
const uint16_t PARAGRAPH_MAX_INSERT = 65501;
const uint16_t PARAGRAPH_MAX_JOIN = 65502;

class KXParagraph : public KXDLlist
{
  public:
    KXParagraph() { KXparagraphchanges.structure++; }
    KXParagraph(const KXParagraph &source);
    KXParagraph &operator=(const KXParagraph &) = delete;
    ~KXParagraph() override;

    KXParagraph *next() const { return static_cast<KXParagraph *>(KXDLlist::next()); }
    KXParagraph *prev() const { return static_cast<KXParagraph *>(KXDLlist::prev()); }

    void setparent(KXField *field)
    {
        parent = field;
        KXparagraphchanges.structure++;
    }
    KXField *getparent() const { return parent; }

    // Takes over a new[] buffer of length bytes as the whole text, with one plain run.
    void settext(char *buffer, uint16_t length);
    // Takes over a new[] buffer of length bytes and a ring of runs made for it (their parent
    // this paragraph, tiling the text from its first byte to its last).
    void setruns(char *buffer, uint16_t length, KXBlock *ring);
    // Takes over a new[] buffer keeping the runs: the last run is stretched or cut to the end.
    void resettext(char *buffer, uint16_t length);
    // Makes sure there is a buffer and one plain run over the whole text.
    void inittext();
    // The text buffer (not NUL-terminated; see gettextsize), initialising the runs first.
    const char *gettext();
    uint16_t gettextsize() const { return textsize; }
    // The text as native bytes (UTF-16 runs converted) or, with unicode, as UTF-16 (native runs
    // converted); the caller's buffer holds at least gettextsizeas(unicode) bytes.
    uint32_t gettextsizeas(bool unicode);
    uint32_t gettextas(char *out, bool unicode);
    // The length in characters.
    uint16_t gettextlength() const;
    KXBlock *getblocks() const { return blocks; }

    // Removes empty runs when there is more than one; true when one was removed.
    bool clearzeros();
    // Merges each run into its predecessor while their attributes are the same.
    void defrag();
    void deleteblocks();
    // Drops the laid-out lines (the next layout makes them again).
    void deletelines();

    void open();
    void close();
    uint16_t getopened() const { return opened; }
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor);
    void resetfontindex(KXStack *oldstack);

    // The caret and the selection: byte offsets, 0xFFFF for none.
    uint16_t getfocusedindex() const { return focusedindex; }
    void setfocusedindex(uint16_t i) { focusedindex = i; }
    void getselectionindex(uint16_t &si, uint16_t &ei) const
    {
        si = startindex;
        ei = endindex;
    }
    void setselectionindex(uint16_t si, uint16_t ei, bool front, bool back);
    uint16_t getstate() const { return state; }

    // Inserts bytes at the caret; line feeds split the paragraph unless nosplit. True when the
    // paragraph was split or the text went in pieces.
    bool finsert(const KXString &text, bool nosplit);
    // Deletes [si, ei); nothing when ei lies beyond the text.
    void deletestring(uint16_t si, uint16_t ei);
    void deleteselection();
    // Cuts the paragraph at the caret; the new paragraph is linked after this one.
    void split();
    // Appends the next paragraph of the ring; false (nothing done) when the two together would
    // pass the length limit, so that no text is lost.
    bool join();
    // A new paragraph (not linked) holding [si, ei) with its runs.
    KXParagraph *copystring(uint16_t si, uint16_t ei);
    KXParagraph *copyselection() { return copystring(startindex, endindex); }
    // Splits at the caret and unlinks the following part, which is returned; null at the end.
    KXParagraph *cutline();
    // The run of an index; forinsert: the run whose attributes inserted text takes.
    KXBlock *indextoblock(uint16_t i, bool forinsert);
    // Word boundaries by the word-break rules: the index of the first character of the word
    // holding the character at i, and of its last character.
    uint16_t findwordbreakbefore(uint16_t i);
    uint16_t findwordbreakafter(uint16_t i);

    // Sets an attribute on [si, ei): foreColor, backColor, textShift, imageSource, textFont,
    // textSize, textStyle or linkText.
    void setatts(uint16_t si, uint16_t ei, Properties which, const KXString &value, uint16_t fsize,
                 uint16_t fstyle, const KXColor *color, const char *colorname, int16_t shift,
                 bool imageplaceholder);
    // The attributes over [si, ei): fname, fsize and fstyle come in as the field's defaults.
    // mixed: 1 name, 2 size, 4 style, 8 colours, 0x10 shift differ. True when any run had one.
    bool getatts(uint16_t si, uint16_t ei, const char *&fname, uint16_t &fsize, uint16_t &fstyle,
                 KXColor &color, KXColor &backcolor, int16_t &shift, uint16_t &mixed);
    void setvisited(uint16_t si, uint16_t ei, bool visited);
    bool getvisited(uint16_t i);
    const char *getlinktext(uint16_t i);
    const char *getimagesource(uint16_t i);

    // ---- line layout (paragraphlayout.cpp) ----
    // align is the field's textAlign bits (0 left, 0x200 center, 0x400 right, 0x600 justify);
    // fixedheight, when not 0, is the height of every line. Queries lay the paragraph out
    // first when its lines are missing or stale.
    // Wraps the runs into lines of the field's text width, reusing the lines there are: only
    // lines whose runs or width changed become dirty.
    void flow(KXFontStruct *font);
    // One line for the whole paragraph.
    void noflow(KXFontStruct *font);
    // Lays the paragraph out as its field wants (flow, or noflow with dontWrap) when it has no
    // lines or they are stale.
    void layout();
    // Marks the lines stale: the next layout fills them again (reusing them).
    void markstale();
    bool linesstale() const { return linecount == 0 || (state & PARA_LINES_STALE) != 0; }
    // The lines, one array from the first (null without lines). A line pointer stays valid
    // until the next layout.
    KXLine *getlines() { return lines.empty() ? nullptr : lines.data(); }
    uint32_t getlinecount() const { return linecount; }
    bool islastline(const KXLine *line) const { return !lines.empty() && line == &lines.back(); }
    KXLine *indextoline(uint16_t i);
    void marklines(uint16_t si, uint16_t ei);
    // The band of the dirty lines relative to the paragraph's top left: from the top of the
    // first dirty line to the bottom of the last, as wide as the widest dirty width (the
    // first line's with the indent), placed by the alignment. Empty when every line is clean.
    KXRectangle getdirty(uint16_t align, uint16_t fixedheight);
    void clean();
    // The x of index i from the start of line.
    int32_t getlinecursorx(const KXLine *line, uint16_t i, KXFontStruct *font);
    // The index under x from the start of line: the run under x (runs passed while x exceeds
    // their width), then the index in it (chunk: the character under x, else the nearest
    // boundary).
    uint16_t getlinecursorindex(const KXLine *line, int32_t x, bool chunk, KXFontStruct *font);
    // Draws the runs of line from x, the baseline at y; si, ei: the selection. The font name,
    // size, style and font are the field's.
    void drawline(KXContext *context, const KXLine *line, int32_t x, int32_t y, uint16_t si, uint16_t ei,
                  const char *fname, uint16_t fsize, uint16_t fstyle, KXFontStruct *font);
    // The x of index i on its line, with the alignment offset (the indent on the first line).
    int32_t getx(uint16_t i, KXLine *line, int32_t textwidth, KXFontStruct *font, uint16_t align);
    void indextoloc(uint16_t i, uint16_t align, uint16_t fixedheight, int32_t &x, int32_t &y,
                    KXFontStruct *font);
    int32_t getyextent(uint16_t i, uint16_t fixedheight);
    // The caret rectangle of index i (relative to the paragraph).
    KXRectangle getcursorrect(uint16_t i, uint16_t align, uint16_t fixedheight, KXFontStruct *font);
    // Fits lines from line (the first when null) into left pixels: true when all fit (line
    // becomes null), else false with line the first that does not.
    bool pageheight(uint16_t fixedheight, int32_t &left, KXLine *&line);
    void getmaxline(uint16_t &width, uint16_t &ascent, uint16_t &descent)
    {
        if (linesstale())
            layout();
        width = linesmaxwidth;
        ascent = linesmaxascent;
        descent = linesmaxdescent;
    }
    uint16_t getwidth()
    {
        if (linesstale())
            layout();
        return linesmaxwidth;
    }
    uint32_t getheight(uint16_t fixedheight)
    {
        if (linesstale())
            layout();
        return fixedheight != 0 ? uint32_t(fixedheight) * linecount : linesheight;
    }
    // The text as native bytes with the last byte of every line but the last replaced by a
    // line feed (the length stays the same), appended to out.
    void getformattedtext(std::string &out);
    // The index under the point x, y (relative to the paragraph); chunk: the character under
    // it, else the nearest boundary.
    uint16_t getindexat(int32_t x, int32_t y, uint16_t align, uint16_t fixedheight, bool chunk,
                        KXFontStruct *font);
    static const uint16_t cursorwidth = 1;

    // ---- drawing (paragraphdraw.cpp) ----
    // Draws the lines that meet the context's clip with the paragraph's top left at x, y:
    // the selection fill, the runs, the found box [foundstart, foundend) and the composition
    // underline. fixedascent, when not 0, makes every line fixedascent + fixeddescent high;
    // left and width are the band the selection fills. The font is the field's.
    void draw(KXContext *context, int32_t x, int32_t y, uint16_t align, uint16_t fixedascent,
              uint16_t fixeddescent, uint16_t foundstart, uint16_t foundend, uint16_t composestart,
              uint16_t composeend, uint16_t convertstart, uint16_t convertend, int32_t left, int32_t width,
              const char *fname, uint16_t fsize, uint16_t fstyle, KXFontStruct *font);
    void fillselect(KXContext *context, KXLine *line, int32_t x, int32_t top, int32_t height, int32_t left,
                    int32_t width, KXFontStruct *font);
    void drawfound(KXContext *context, KXLine *line, int32_t x, int32_t top, int32_t height, uint16_t fs,
                   uint16_t fe, KXFontStruct *font);
    void drawcomposition(KXContext *context, KXLine *line, int32_t x, int32_t top, int32_t height,
                         uint16_t cs, uint16_t ce, uint16_t ccs, uint16_t cce, KXFontStruct *font);

    // The paragraph record (tag 12) and its run records (tag 13): save writes the tag; load
    // reads after it and leaves the first tag that is not a run's in the stream.
    IO_stat save(IO_header *stream, uint32_t part);
    IO_stat load(IO_header *stream, const char *version);

  private:
    // Fills line, which starts at index s in run first (the run holding s, or an empty run at s),
    // with at most width pixels (a word longer than the line runs on); answers the run that
    // holds the start of the next line, or null when every run is placed.
    KXBlock *fitline(KXBlock *first, uint16_t s, uint16_t width, KXFontStruct *font, KXLine &line);
    // The first run of line.
    KXBlock *linefirstrun(const KXLine *line) const;
    // Calls part(run, from, to) for each run of line in order with the part of it on the line
    // (lineparts.h).
    template <class F> void forlineparts(const KXLine *line, F part) const;
    // Sums the lines' numbers after a layout.
    void summarize();
    // Sets the lines-stale bit, noting the change in KXparagraphchanges.
    void notestale();
    // The x where a line starts: by the alignment, the indent on the first line.
    int32_t linex(KXLine *line, int32_t x, int32_t textwidth, uint16_t align);
    void ensurecapacity(uint32_t needed);
    // Brings the bytes of every UTF-16 run from host order to big-endian order or back.
    void swapunicode();
    bool singleplainrun() const;

    // What a walk over a field's paragraphs reads comes first, near the ring's links.
    uint16_t state = 0;
    uint16_t textsize = 0;
    // The lines' sums, kept by layout so that a field's sizes cost one look per paragraph.
    uint32_t linecount = 0;
    uint32_t linesheight = 0;
    uint16_t linesmaxwidth = 0;
    uint16_t linesmaxascent = 0;
    uint16_t linesmaxdescent = 0;
    uint16_t buffersize = 0;
    KXField *parent = nullptr;
    char *text = nullptr;
    KXBlock *blocks = nullptr;
    std::vector<KXLine> lines;
    uint16_t focusedindex = 0;
    uint16_t startindex = 0xFFFF;
    uint16_t endindex = 0xFFFF;
    uint16_t originalindex = 0xFFFF;
    uint16_t opened = 0;
};
