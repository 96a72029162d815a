// KXField: the text field control. Its text is kept per card (one KXCdata record per card, or
// one with id 0 when the text is shared), each record a ring of paragraphs; while the field is
// open the record of the card shown gives the open paragraphs. It adds the first-line indent,
// tab stops, scrollbar children and the field's own flags to the control; line layout, drawing,
// scrolling and editing by the user come with the field's layout and events.
#pragma once

#include "control.h"
#include "fieldtext.h"
#include "keywords.h"
#include "textsort.h"

#include <map>
#include <vector>

class KXParagraph;
class KXScrollbar;
class KXSharedString;
struct KXTextBlock;

// The object state bit of a field whose text is being replaced by a styled-text conversion.
const uint32_t CS_FIELD_CONVERTING = 0x02;
// The object state bit of a field that is the list of a menu panel.
const uint32_t CS_FIELD_MENU = 0x1000000;

class KXButton;

// Field flags (besides the control's own).
enum {
    F_VGRID = 0x1,
    F_HGRID = 0x2,
    F_AUTO_TAB = 0x4000,
    F_FIELD_DONT_SEARCH = 0x8000,
    F_DONT_WRAP = 0x10000,
    F_FIXED_HEIGHT = 0x20000,
    F_LOCK_TEXT = 0x40000,
    F_SHOW_LINES = 0x80000,
    F_FIELD_SHARED_TEXT = 0x100000,
    F_LIST_BEHAVIOR = 0x200000,
    F_FIELD_HSCROLLBAR = 0x400000,
    F_FIELD_VSCROLLBAR = 0x800000,
    F_MULTIPLE_HILITES = 0x1000000,
    F_NONCONTIGUOUS_HILITES = 0x2000000,
    F_TABS = 0x4000000, // the field has its own tab stops (the record carries them)
    F_NO_AUTO_HILITE = 0x10000000,
    F_TOGGLE_HILITES = 0x20000000,
    F_3D_HILITE = 0x40000000,
    F_FIELD_AUTO_ARM = 0x80000000u,
};

class KXField : public KXControl
{
  public:
    // The margins of a new field, and the wide margins.
    static int16_t narrowmargin;
    static int16_t widemargin;

    // An empty field: fixedLineHeight and traversalOn, narrow margins, no text records.
    KXField();
    KXField(const KXField &source);
    ~KXField() override;

    Chunk_term gettype() const override { return CT_FIELD; }
    KXControl *clone() const override { return new KXField(*this); }
    // The record (fieldrecord.cpp): tag 10, the common record, the margins, the first indent,
    // the tab stops, the property sets, the card-data records and the scrollbars.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    // The field, then (or first) the paragraphs of the text shown or last shown.
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor) override;

    // Opening takes the paragraphs of the card shown (0 with sharedText); closing hands them
    // back to that card's record.
    void open() override;
    void close() override;

    // Per-card data of copied and pasted cards, and dropping records no card needs.
    KXCdata *getdata(uint32_t cardid, bool clone) override;
    void replacedata(KXCdata *&data, uint32_t cardid) override;
    void bindcopieddata(uint32_t cardid) override;
    void compactdata() override;
    void resetfontindex(KXStack *oldstack) override;
    // Without sharedText, the record under id 0 takes the pasted card's id.
    void setpasteddataid(uint32_t cardid) override;

    // The ring of per-card records, the record now shown (or last shown) first.
    KXCdata *getcarddata() const { return carddata; }
    // The record of a card (0 whatever was asked with sharedText); with create a missing one is
    // appended; else null.
    KXCdata *getcarddata(uint32_t cardid, bool create);
    // Appends a record (taken over).
    void appenddata(KXCdata *record);
    // The record for a card, or null.
    KXCdata *finddata(uint32_t cardid) const;

    // The open paragraphs, or null while closed.
    KXParagraph *getparagraphs() const { return paras; }
    // The paragraphs of a card's text (0: the current card's; the shared text with sharedText):
    // the open paragraphs when that text is shown, else the record's (made when missing).
    KXParagraph *getparagraphsof(uint32_t cardid);
    // Replaces a card's paragraphs by the ring given (taken over).
    void setparagraphs(KXParagraph *ring, uint32_t cardid);

    // ---- the text (fieldtext.cpp) ----
    // Offsets address the text of one card as one byte string: the lines in order with one line
    // feed between two lines; ranges are [start, end). cardid 0 means the current card of the
    // field's stack; a field with sharedText always uses its one shared text.
    // The whole text of the card.
    void gettext(uint32_t cardid, KXExecPoint &ep);
    // Replaces the whole text of the card; formatted: a single line feed is a space and two end
    // a line (the formattedText form); unicode: the text is UTF-16 (in host order), cut at its
    // line feeds. Always true.
    bool settext(uint32_t cardid, const KXString &text, bool formatted, bool unicode = false);
    // Replaces [start, end) of the card's text by text (clamped to the text). Always true.
    bool settextindex(uint32_t cardid, int32_t start, int32_t end, const KXString &text, bool keepundo);
    // [start, end) of the current card's text.
    void returntext(KXExecPoint &ep, int32_t start, int32_t end);
    // The text of the whole paragraphs that hold the lines line (counted from 0) to line + count - 1
    // (fewer at the end of the text), from the paragraph in which that line starts, into ep;
    // offset gets the offset of that paragraph's first character and before the number of lines
    // before it; toend tells whether they are the last paragraphs. False (ep unchanged) when the
    // text has fewer lines.
    bool getlinestext(uint32_t cardid, int64_t line, int64_t count, KXExecPoint &ep, int32_t &offset,
                      int64_t &before, bool &toend);
    // The text of whole paragraphs of the card's text from its start (or, fromend, up to its
    // end), as many as hold at least atleast bytes with their line ends, into ep. True when
    // that is the whole text.
    bool gettextpart(uint32_t cardid, bool fromend, uint32_t atleast, KXExecPoint &ep);
    // The whole text of the card, joined once and kept by the field until a paragraph anywhere
    // changes, so that a script reading a field's chunks one after another does not join the
    // text again for each. stamp identifies the state read (a number no variable value has had):
    // positions found in the text may be remembered under it. The text stays valid until the
    // next change of any paragraph or the next call; copy what is kept beyond that.
    KXString getheldtext(uint32_t cardid, uint64_t &stamp);
    // Whether the field keeps the card's text joined as it is now.
    bool holdstext(uint32_t cardid);
    // The length of the card's text.
    int32_t gettextlength(uint32_t cardid);
    // The number of lines of the card's text (split at line feeds): 0 for an empty text, and a
    // line feed that ends the text starts no further line.
    int64_t getlinecount(uint32_t cardid);
    // "char %d to %d of field %d" (the card field form in a stack with HyperCard addressing).
    void returnchunk(KXExecPoint &ep, int32_t start, int32_t end);
    // "line %d of field %d" or "line %d to %d of field %d" (and the card field forms).
    void returnline(KXExecPoint &ep, int32_t start, int32_t end);
    // The range of the last find: false (0, 0) when the field holds none; wholelines widens it
    // to the lines it lies in.
    bool foundmark(bool wholelines, int32_t &start, int32_t &end);
    // The length of the current card's text plus one.
    int32_t getpgsize();

    // The text attributes of [start, end) of the card's text (fieldatts.cpp): set from value, or
    // read into ep ("mixed" when the runs differ); ES_ERROR after an error.
    Exec_stat settextatts(uint32_t cardid, Properties which, const KXString &value, int32_t start,
                          int32_t end);
    Exec_stat gettextatts(uint32_t cardid, Properties which, KXExecPoint &ep, bool effective, int32_t start,
                          int32_t end);

    // The card's ring of paragraphs itself (as getparagraphsof gives it), to read or edit in
    // place; closetext takes it back: with changed, a ring whose head changed or that was
    // replaced becomes the card's text. The ring may not be used after it.
    KXParagraph *opentext(uint32_t cardid);
    void closetext(uint32_t cardid, KXParagraph *&ring, bool changed);

    int16_t getfirstindent() const { return firstindent; }
    void setfirstindent(int16_t indent) { firstindent = indent; }
    const std::vector<uint16_t> &gettabstops() const { return tabstops; }
    // Sets the tab stops (flag F_TABS follows whether there are any).
    void settabstops(const std::vector<uint16_t> &stops);
    uint16_t getsbwidth() const { return sbwidth; }
    KXScrollbar *getvscrollbar() const;
    KXScrollbar *gethscrollbar() const;
    // Takes over a scrollbar as the vertical one (owner the field, no messages).
    void setvscrollbar(KXScrollbar *sb);
    const char *getlabel() const { return labeltext; }
    void setlabel(const KXString &label);

    // ---- as a part of a menu button (fieldmenu.cpp) ----
    // Makes the field the list of a menu panel: a locked list whose hilite follows the pointer,
    // lines of lineheight, with a vertical scrollbar when asked, holding text.
    void setupmenu(const KXString &text, uint16_t lineheight, bool scrollbar, bool unicode);
    // Makes the field the entry of a combo box: owned by the button, with its id and name,
    // holding text.
    void setupentry(KXButton *button, const KXString &text, bool unicode);

    // The field's properties (fieldprops.cpp).
    const KXPropTable &proptable() const override;

    // The find command's search of one card's text (the shared text with sharedText), paragraph
    // by paragraph from the start (or, with record, after the found range), without wrapping.
    // mode is a find word number (1 normal, 2 whole, 3 word, 4 characters, 5 string). With
    // record a match becomes the field's found range and the field KXfoundfield.
    bool find(KXExecPoint &ep, uint32_t cardid, Find_word mode, const KXString &text, bool record);
    // Drops the found range (and KXfoundfield when it is this field).
    void clearfound();
    // The found range: its offset from the start of the text and its length (0: none).
    uint32_t getfoundstart() const { return foundstart; }
    uint16_t getfoundlen() const { return foundlen; }

    // ---- layout (fieldlayout.cpp) ----
    // The width and height of the text area, or 0 when they are not in 1..65534.
    uint16_t getfwidth() const;
    uint16_t getfheight() const;
    // The first-line indent (0 with dontWrap) and the left plus right margins.
    int16_t getindent() const { return getflag(F_DONT_WRAP) ? 0 : firstindent; }
    int32_t getmarginwidth() const { return int32_t(leftmargin) + rightmargin; }
    // The tab stops (one default stop of 8 spaces without any); columns: vGrid.
    void gettabs(const uint16_t *&tabs, uint16_t &count, bool &columns);
    // Lays out every paragraph of the open text again and sums the content's sizes; nothing
    // while closed.
    void recompute() override;
    // Lays out the paragraphs whose lines are stale (all of them when the text width, the
    // font or the line height changed since the last layout) and sums the content's sizes.
    void layout();
    // After a change of how the open field is drawn (its scrollbars, lines, grid, tab stops,
    // style, margins): laid out again (every paragraph when reflow), its scroll offsets kept
    // within the content, its scrollbars set, and its rectangle redrawn. Nothing while closed.
    void changedlook(bool reflow);
    uint32_t getcontentheight() const { return contentheight; }
    uint16_t getcontentwidth() const { return contentwidth; }
    uint16_t getlinestep() const { return linestep; }
    // The formattedWidth and formattedHeight of the open field (0 while closed) and its
    // pageHeights (empty while closed).
    int32_t getformattedwidth();
    int32_t getformattedheight();
    void getpageheights(KXExecPoint &ep);
    // The window position ("x,y") of the top left of the character at offset of the text
    // shown; empty while the field is closed.
    void returnloc(KXExecPoint &ep, int32_t offset);

    // ---- scrolling (fieldscroll.cpp) ----
    // The text area: the rectangle without the border, the shadow, the scrollbars and the
    // focus border.
    KXRectangle getfrect() const;
    // The x offset of the text by its alignment: the left margin (left, justify), left less
    // right margin (center), minus the right margin (right).
    int16_t getalignoffset() const;
    // Stores the rectangle and places the scrollbars.
    void setrect(const KXRectangle &nrect) override;
    // Move the scroll offsets by delta, kept within the content; a change redraws (doredraw)
    // and sends "scrollbarDrag" with the new offset.
    Exec_stat hscroll(int32_t delta, bool doredraw) override;
    Exec_stat vscroll(int32_t delta, bool doredraw) override;
    void readscrollbars() override;
    // Places the scrollbars along the right and bottom edges, then resetscrollbars.
    void setsbrects() override;
    // Keeps the scroll offsets within the content.
    void resetscrollbars(bool move) override;
    int32_t getscrollx() const { return scrollx; }

    // ---- drawing (fielddraw.cpp) ----
    // The border, the text area and the shadow, as one group at the field's ink and blend
    // level unless isoffscreen.
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;
    // The text area: background, ruled lines, the paragraphs that meet the dirty rectangle
    // with the selection and the found box, the grid and the caret.
    void drawrect(KXContext *context, const KXRectangle &dirty);
    // The scrollbars, within the field's rectangle and the dirty rectangle.
    void drawscrollbars(KXContext *context, const KXRectangle &dirty);
    // The three-D frame of a hilited line (threeDHilite only).
    void draw3dhilite(KXContext *context, const KXRectangle &r);
    int32_t getscrolly() const { return scrolly; }

    // ---- styled text: HTML (fieldhtml.cpp), RTF (fieldrtf.cpp), UTF-16 and Mac styled text
    // (fieldunicode.cpp). The get forms write the paragraphs first to last (a range of one ring)
    // into ep; the set forms replace a card's text; the toparagraphs forms make a new ring whose
    // paragraphs belong to the field. ----
    // The htmlText: false (with the result set) while another conversion of this field runs.
    void gethtml(uint32_t cardid, KXExecPoint &ep);
    bool sethtml(uint32_t cardid, const KXString &text);
    void getparagraphhtml(KXExecPoint &ep, KXParagraph *first, KXParagraph *last);
    KXParagraph *htmltoparagraphs(const KXString &text);
    // The rtfText.
    void getrtf(uint32_t cardid, KXExecPoint &ep);
    bool setrtf(uint32_t cardid, const KXString &text);
    void getparagraphrtf(KXExecPoint &ep, KXParagraph *first, KXParagraph *last);
    KXParagraph *rtftoparagraphs(const KXString &text);
    // The unicodeText (UTF-16 in host order), and plain text as native bytes or UTF-16.
    void getunicode(uint32_t cardid, KXExecPoint &ep);
    bool setunicode(uint32_t cardid, const KXString &text);
    void getparagraphtext(KXExecPoint &ep, KXParagraph *first, KXParagraph *last, bool unicode);
    KXParagraph *texttoparagraphs(const KXString &text, bool unicode);
    // Whether a paragraph of the range holds UTF-16 text.
    bool getparagraphshasunicode(KXParagraph *first, KXParagraph *last);
    // The htmlText, rtfText or unicodeText of [start, end) of a card's text (fieldstyledrange.cpp):
    // read (empty for an empty range), or set, replacing the range by the converted text.
    bool getrangestyled(uint32_t cardid, Properties which, KXExecPoint &ep, int32_t start, int32_t end);
    bool setrangestyled(uint32_t cardid, Properties which, const KXString &value, int32_t start, int32_t end);
    // A copy of the paragraphs of [start, end) (parts of the first and last), with their runs.
    KXParagraph *copyparagraphs(uint32_t cardid, int32_t start, int32_t end);
    // Replaces [start, end) by the ring (taken over), joining its first and last paragraphs to
    // the text around the range; the caret goes after it.
    void insertparagraphs(uint32_t cardid, KXParagraph *ring, int32_t start, int32_t end);
    // The styled text of [start, end) of the text shown as a pickle (null when it cannot be made).
    KXSharedString *pickleselection(int32_t start, int32_t end);
    // Replaces the selection by styled paragraphs (taken over), as pastetext does with text.
    bool pastestyled(KXParagraph *ring);
    // Paragraphs from native text with CR line ends and its Mac style scrap ('styl').
    KXParagraph *macstyletexttoparagraphs(const KXString &text, const KXString &scrap);
    // The Mac style scrap ('styl') of the paragraphs first to last: one element per run, its start
    // counted in UTF-16 units when unicodeoffsets is set.
    void getparagraphmacstyles(KXExecPoint &ep, KXParagraph *first, KXParagraph *last, bool unicodeoffsets);

    friend struct KXFieldProps;

  private:
    // Where the last lookup of an offset or a line in a card's text stopped (see KXTextPlace).
    KXTextPlace textplace;
    // The number of lines last counted, the ring counted and the paragraph changes then: kept
    // while no paragraph changed.
    int64_t linecount = 0;
    KXParagraph *linecountring = nullptr;
    uint64_t linecountstructure = 0;
    uint64_t linecountedits = 0;
    // The text getheldtext joined, the ring it was joined from, the paragraph changes then and
    // its stamp (0: none held).
    std::string heldtext;
    KXParagraph *heldring = nullptr;
    uint64_t heldstructure = 0;
    uint64_t heldedits = 0;
    uint64_t heldstamp = 0;
    // The ring whose paragraphs were last all given this field as their parent, and the count of
    // paragraph changes then: while it is the same, none of them can have another parent.
    KXParagraph *parentedring = nullptr;
    uint64_t parentedstructure = 0;
    // The area the scroll limits are measured against (vertical: for vscroll).
    KXRectangle getscrollview(bool vertical) const;
    Exec_stat scrolled(int32_t offset);
    // The caret of the text area f, when the field has the text focus and no range selected.
    void drawcursor(KXContext *context, const KXRectangle &f);
    // The selection of a field that is not a list, as the paragraph's own (start: its offset).
    void syncselection(KXParagraph *p, int32_t start);
    // The search of find over one card's paragraphs.
    bool search(KXExecPoint &ep, KXParagraph *ring, Find_word mode, const KXString &text, bool record);
    // The id of the card whose text is shown: 0 with sharedText, else the current card's.
    uint32_t shownid();
    void openparagraphs();
    static void closeparagraphs(KXParagraph *ring);
    // Hands the open paragraphs to the head record (it keeps them while the field is open).
    void storeparagraphs();
    // A field with a vertical scrollbar keeps its vertical scroll per card: the scroll is kept
    // for the card (a card without a kept scroll gets one only when it is not 0).
    void storescroll(uint32_t cardid);

    KXCdata *carddata = nullptr;      // owned ring of per-card records
    KXCdata *prevcardtext = nullptr;  // during a card change: the record of the card left
    KXParagraph *paras = nullptr;     // the open paragraphs (owned by the head record)
    KXParagraph *prevparas = nullptr; // during a card change: the paragraphs of the card left
    int32_t scrollx = 0;
    int32_t scrolly = 0;
    std::map<uint32_t, int32_t> cardscrolls; // the vertical scroll kept per card id
    int16_t firstindent = 0;
    uint16_t sbwidth;
    std::vector<uint16_t> tabstops;
    KXControl *vbar = nullptr; // owned scrollbars, driven as controls, or null
    KXControl *hbar = nullptr;
    char *labeltext = nullptr;
    uint32_t foundstart = 0;
    uint16_t foundlen = 0;
    // The laid-out content: its height and widest line, the largest line ascent and descent,
    // the fixed line height (0: lines as tall as their contents), and what the last layout
    // used (a change lays every paragraph out again).
    uint32_t contentheight = 0;
    uint16_t contentwidth = 0;
    uint16_t maxascent = 0;
    uint16_t maxdescent = 0;
    uint16_t linestep = 0;
    uint16_t laidwidth = 0;
    int32_t laidmargins = 0;
    int16_t laidindent = 0;
    uint32_t laidflags = 0;
    KXFontStruct *laidfont = nullptr;
    // The sums follow the paragraphs' changes (KXparagraphchanges) made since they were taken:
    // none, one paragraph re-laid (its difference is added) or more (every paragraph summed).
    uint64_t laidstructure = 0;
    uint64_t laidmarks = 0;
    KXParagraph *laidparas = nullptr;
    uint16_t laidstep = 0;
    bool sumsvalid = false;
    // The first paragraph the last drawing showed, its top in the content and its first
    // character's offset: the next drawing looks for its first paragraph from there.
    KXParagraph *anchorpara = nullptr;
    int64_t anchortop = 0;
    int32_t anchorstart = 0;
    uint64_t anchorstructure = 0;
    uint64_t anchormarks = 0;
    bool anchorvalid() const;
    // Adds the difference the one paragraph re-laid since the last sums made; false when the
    // paragraphs must be summed again.
    bool addchange();
    // The content's widest line and tallest line ascent and descent count the paragraphs that
    // reach them, so that taking paragraphs away tells when a maximum may have shrunk (and the
    // paragraphs must be summed again). The ascent is not followed with fixed line heights.
    uint16_t topascent = 0;
    uint32_t widecount = 0;
    uint32_t tallcount = 0;
    uint32_t deepcount = 0;
    void addsizes(uint16_t width, uint16_t ascent, uint16_t descent);
    // Takes away wide, tall and deep paragraphs that were at the maxima width, ascent and
    // descent before the paragraphs that replace them were added; false when a maximum they
    // held may have shrunk.
    bool dropsizes(uint16_t width, uint16_t ascent, uint16_t descent, uint32_t wide, uint32_t tall,
                   uint32_t deep);
    // An edit of the open text followed paragraph by paragraph: the paragraphs it replaces, their
    // start, top, heights and how many of them hold a maximum, and the first paragraph after
    // them (null: none), taken before the edit.
    struct KXShownEdit {
        KXParagraph *first = nullptr;
        KXParagraph *after = nullptr;
        int32_t start = 0;
        int64_t top = 0;
        uint64_t height = 0;
        int32_t length = 0;
        uint16_t width = 0;
        uint16_t ascent = 0;
        uint16_t descent = 0;
        uint32_t wide = 0;
        uint32_t tall = 0;
        uint32_t deep = 0;
        int32_t last = 0; // the start of the last paragraph replaced
        bool anchored = false;
    };
    // Before an edit of [start, end) of the open text, laid out and summed: takes what the edit
    // will replace; false when the field's sums are not to be followed.
    bool beginedit(int32_t start, int32_t end, KXShownEdit &edit);
    // After it: lays out the paragraphs that replaced them, brings the sums, the drawing's first
    // paragraph and the spot up to date and sets the area the edit changed in the window.
    void endedit(const KXShownEdit &edit);
    // The window area an edit of the open text changed, for the redraw that follows it.
    KXRectangle editarea = {0, 0, 0, 0};
    bool editareaset = false;
    // The paragraph of the open text last looked for by an offset, its first character's offset
    // and its top in the content, and the text's length: kept while no paragraph of any field
    // changed (KXparagraphchanges) since, or brought up to date by the edit that changed one.
    // The next look starts from there: typing and the caret stay near it.
    KXParagraph *spotpara = nullptr;
    KXParagraph *spotring = nullptr; // the open paragraphs the spot and the length were taken in
    KXParagraph *lengthring = nullptr;
    int32_t spotstart = 0;
    int64_t spottop = 0;
    uint64_t spotstructure = 0;
    uint64_t spotedits = 0;
    uint16_t spotstep = 0;
    int32_t spotlength = -1;
    uint64_t lengthstructure = 0;
    uint64_t lengthedits = 0;
    bool spotvalid() const;
    // The open paragraph holding offset (the first whose end is at or after it, else the last),
    // the offset of its start and its top in the content (the paragraphs before it laid out).
    KXParagraph *locate(int32_t offset, int32_t &start, int64_t &top);
    // Replaces [start, end) inside the one open paragraph p (starting at offset ps, its top at
    // top) by text without line feeds: the paragraph alone is laid out again and only its lines
    // that changed are drawn again (from the first of them to the bottom of the text area when
    // the paragraph's height changed). Answers the offset after the inserted text.
    int32_t replaceinparagraph(KXParagraph *p, int32_t ps, int64_t top, int32_t start, int32_t end,
                               const KXString &text);
    std::vector<uint16_t> defaulttab;
    // Set while the scrollbars take the content's new size, so that their own scrolling does
    // not start it again.
    bool resettingbars = false;

    // ---- the selection, the chunks of the found and selected text, copying and pasting text
    // (fieldselect.cpp) and sorting lines and items (fieldsort.cpp) ----
  public:
    // Selects [start, end) of the current card's text (start = end: the caret there), clamped
    // to the text; with focus the field takes the keyboard focus. Nothing happens while the
    // field is closed or its traversalOn is false. The field becomes KXactivefield.
    void seltext(int32_t start, int32_t end, bool focus);
    // Removes the selection (a caret stays at its moving end); forget (or, for the active field,
    // not having the keyboard focus) also ends the field's being KXactivefield.
    void unselect(bool forget, bool release);
    // The selection: false when there is none to report (a closed field, or, unless force, a
    // field that is not KXactivefield). wholelines widens it to its lines (with their line ends
    // but the last); includelineend adds the line end a selection stops at.
    bool selectedmark(bool wholelines, int32_t &start, int32_t &end, bool force, bool includelineend);
    // The text, chunk and line of the selection and of the found range; empty when none.
    void selectedtext(KXExecPoint &ep);
    void selectedchunk(KXExecPoint &ep);
    void selectedline(KXExecPoint &ep);
    void foundtext(KXExecPoint &ep);
    void foundchunk(KXExecPoint &ep);
    void foundline(KXExecPoint &ep);
    // The window position of the selection's or the found range's start ("x,y"): empty while the
    // field is closed or there is none. Always true.
    bool selectedloc(KXExecPoint &ep);
    bool foundloc(KXExecPoint &ep);
    // Shows the found range: the caret goes to its middle character (without a window there is
    // nothing to scroll or draw).
    void centerfound();
    // The selection to the clipboard as text (nothing without a range); cut then deletes it.
    void copytext();
    void cuttext();
    // Selects [start, end) of the card's text, then copies or cuts it; only for the text shown.
    void copytextindex(uint32_t cardid, int32_t start, int32_t end);
    void cuttextindex(uint32_t cardid, int32_t start, int32_t end);
    // Replaces the selection by the text (the caret after it); false when the field takes no
    // text (lockText, a locked stack, a closed field) or the text is empty.
    bool pastetext(const KXString &text);
    // Deletes the selected range (the caret stays at its start); nothing with only a caret.
    void deleteselection();
    // After the text of a card changed: when it is the text shown, the selection gives way to
    // the caret at caret (clamped to the text) and the field keeps being the active one.
    void textreplaced(uint32_t cardid, int32_t caret);
    // Sorts the lines (paragraphs, with their styles; a last empty line stays last) or the items
    // (chunk CT_ITEM: the text rewritten plainly) of the card's text. False when memory runs out.
    bool sort(KXExecPoint &ep, uint32_t cardid, Chunk_term chunk, Sort_type direction, Sort_type form,
              KXExpression *by);

    // ---- the user's caret and selection (fieldcaret.cpp) ----
    // Points are window coordinates. The offset of the text shown nearest the point (chunk: the
    // character under it); where is -1 above the text, 1 below it, else 0.
    int32_t indexatpoint(int32_t x, int32_t y, bool chunk, int8_t &where);
    // The caret, or the selection's moving end.
    int32_t getcaret() const { return selanchor == selstart ? selend : selstart; }
    int32_t getselstart() const { return selstart; }
    int32_t getselend() const { return selend; }
    // Moves the caret (or with extend the selection's moving end) to the point.
    void setfocus(int32_t x, int32_t y);
    // The mouse selection: a press (words: a double click), the mouse moving, the release.
    void startselection(int32_t x, int32_t y, bool words);
    void extendselection(int32_t x, int32_t y);
    void endselection();
    bool isselecting() const { return selecting; }
    // Shows the caret at the moving end (scroll: brings it into view; remember: its x is the
    // goal of the line moves), or hides it.
    void replacecursor(bool scroll, bool remember);
    void removecursor();
    // Scrolls the text so that a rectangle (window coordinates) lies in the text area, and
    // horizontally too when asked; true when it scrolled.
    bool scrollintoview(const KXRectangle &r, bool horizontal);
    // Scrolls a line of the text (0-based) into view with a little room above and below.
    void showline(int32_t line);
    // The caret's rectangle in window coordinates (empty while closed).
    KXRectangle getcaretrect();
    // The rectangle of the caret at an offset (window coordinates).
    KXRectangle indexrect(int32_t offset);
    // The range under the mouse (or at the last click): its whole line (line), its word, or its
    // character; inside: only over text. False when there is none.
    bool locmark(bool line, bool word, bool click, bool inside, int32_t &start, int32_t &end);
    // The click and mouse functions: the text, chunk, character chunk, character or line there.
    enum Loc_kind { LOC_TEXT, LOC_CHUNK, LOC_CHARCHUNK, LOC_CHAR, LOC_LINE };
    void locfunction(KXExecPoint &ep, Loc_kind kind, bool click);
    // formattedLeft, formattedTop, formattedWidth, formattedHeight or formattedRect of [start,
    // end) of the text shown (0 while closed).
    bool getformattedrange(Properties which, KXExecPoint &ep, int32_t start, int32_t end);
    // Hilites the listed lines (1-based) of a list field's text shown and no others; the first
    // listed becomes the focused line, scrolled into view with show.
    void sethilitedlines(const std::vector<uint16_t> &lines, bool show = false);
    // The word around an offset: [start, end); nothing (start = end) on a space.
    void wordaround(int32_t at, int32_t &start, int32_t &end);
    // The line of a list field at a window point (0-based), or -1 outside the lines.
    int32_t lineatpoint(int32_t x, int32_t y);

    // ---- the field's events (fieldinput.cpp) ----
    void kfocus() override;
    void kunfocus() override;
    // The active field that is not a list gives up its text selection.
    void focusmovingaway() override;
    bool kdown(const char *string, uint32_t key) override;
    bool mfocus(int16_t x, int16_t y) override;
    void munfocus() override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    void timer(const char *mess, KXParameter *params) override;
    void select() override;
    void undo(_Ustruct *us) override;

    // ---- text drag and drop (fielddrag.cpp) ----
    // A drag starts: "dragStart" for a locked field or a press inside the selection; unless a
    // handler took it, the selection goes into the drag data as styled text.
    bool mdrag() override;
    // A drag carrying text came over the field: it shows the drop caret (true) unless the field
    // is locked or the drag holds no text.
    bool dragenter() override;
    // The drop caret follows the mouse; the drag action is move for the engine's own drag
    // without the option key when move is allowed, else copy.
    void dragtext();
    // The drop caret goes; the field no longer shows a drag over it.
    void dragleave() override;
    // The character index the drop caret stands at (-1: none).
    int32_t getdropindex() const { return dropindex; }
    // Whether the running drag is this field's selection.
    bool isdragsource() const { return dragsourcetext; }
    void setdragsource(bool on) { dragsourcetext = on; }
    // Puts the paragraphs (taken over) at the index and selects them; with move, the field's
    // selection is taken away first (a drop inside it changes nothing). False when the field
    // takes no text.
    bool droptext(KXParagraph *ring, int32_t index, bool move);
    // Takes [start, end) of the text shown away (a move's source), leaving the active field as
    // it is.
    void deletetext(int32_t start, int32_t end);

    // ---- editing actions (fieldedit.cpp) ----
    // The action of a key: the key tables' lookup (0 also for a key without a row).
    static uint8_t translatekey(uint32_t key, bool control, bool command);
    // Carries out an editing action (the key tables' numbers) for a key and its text.
    void doaction(uint8_t action, const char *string, uint32_t key);
    // Inserts text at the selection as typing does (one undo step with the typing around it).
    void finsert(const KXString &text);
    // The same for UTF-16 text (host order), which goes in as Unicode runs: the input method's
    // characters that the native set lacks.
    void finsertunicode(const KXString &utf16);
    // Deletes by a delete action (1 previous char, 2 previous word, 3 next char, 4 next word).
    void fdel(uint8_t action);
    // Return: splits the paragraph at the caret.
    void freturn();
    // Tab: "tabKey", then a focus move or a tab character.
    void ftab(const char *string);
    // Moves the caret by a move action (17 to 34).
    void fmove(uint8_t action);
    // Scrolls by a wheel action (36 to 39).
    void fscroll(uint8_t action);
    // Deletes the selection as an edit (an undo record); force: true even with only a caret.
    bool deleteselectionedit(bool force);
    // Types text as keys: "keyDown" and "keyUp" per character for short text, then inserts
    // what the handlers left.
    void typetext(const KXString &text);
    // Whether the text changed since the field took the focus.
    bool textchanged() const { return changed; }

    // ---- input-method composition (fieldedit.cpp) ----
    void startcomposition();
    // Replaces the composed text by text (the marked text of the input method).
    void setcomposition(const KXString &text);
    void stopcomposition(bool del, bool notify);
    void deletecomposition();
    void setcompositioncursoroffset(uint16_t offset) { composecursorindex = offset; }
    void setcompositionconvertingrange(uint8_t si, uint8_t ei)
    {
        composeconvertingsi = si;
        composeconvertingei = ei;
    }
    bool getcompositionrect(KXRectangle &r, int32_t offset);
    // The keyboard follows the script of the text at the selection's start: the charset of the
    // font there (a field without text to show: none, 255); a change ends the composition.
    void synckeyboardtofont();
    static bool iscomposing() { return composing; }

    // The field whose caret shows, and whether it shows now (the blink).
    static KXField *cursorfield;
    static bool cursoron;
    // The last click in a field (window coordinates).
    static int16_t clickx;
    static int16_t clicky;

  private:
    // The length of the current card's text.
    int32_t textlength();
    // Sets the selection: anchor is its fixed end, caret its moving end.
    void setrange(int32_t anchor, int32_t caret);
    // Saves an undo record of an edit of this field (after dropping the last edit's).
    void saveundo(uint8_t kind, int32_t index, uint32_t count, KXParagraph *text, bool newline);
    // Replaces [start, end) of the text shown as the user's edit: the caret goes after the text,
    // the field redraws, and the text counts as changed.
    void replaceedit(int32_t start, int32_t end, const KXString &text);
    // A list field's click on a line.
    void listclick(int32_t line);

    int32_t selstart = 0; // the selection (or the caret at selstart = selend) of the text shown
    int32_t selend = 0;
    int32_t selanchor = 0; // the selection's fixed end
    int32_t unitstart = 0; // the word or line first chosen by a double or triple click
    int32_t unitend = 0;
    bool selecting = false;      // a mouse selection runs
    bool changed = false;        // the text changed while focused
    bool dragclick = false;      // a press inside the selection: a drag may follow
    bool dragsourcetext = false; // the engine's drag of this field's selection runs
    int32_t dropindex = -1;      // where the drop caret of a drag over the field stands
    bool ibeam = false;          // the I-beam shows over the text area

    // Shows or hides the text cursor over the text area (through the stack's count).
    void showibeam(bool on);
    // The link group around the character at offset at: the runs around it with the link style
    // and the same link text; false when the character is in no link.
    bool linkgroup(int32_t at, int32_t &start, int32_t &end);
    // Every run of the pressed link takes the hilite (and, with visit, is marked visited); the
    // link's rectangle is drawn again.
    void hilitelink(bool on, bool visit);

    // The link pressed in a locked field (or with Command held): its field (none when no link
    // is pressed), its range of text offsets, whether it shows hilited and the rectangle it
    // covers in the window.
    static KXField *linkfield;
    static int32_t linksi;
    static int32_t linkei;
    static bool linkhilited;
    static KXRectangle linkrect;

    static int32_t goalx;
    static bool extend;
    static bool extendwords;
    static bool extendlines;
    static bool contiguous;
    static bool composing;
    static int32_t composeoffset;
    static uint16_t composelength;
    static uint16_t composecursorindex;
    static uint8_t composeconvertingsi;
    static uint8_t composeconvertingei;
};

// The field that holds the found range of the last find, or null.
extern KXField *KXfoundfield;
