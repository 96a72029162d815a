// KXField: the field object. This is the part every object kind shares (its type, its type word and a
// copy for its template), and its texts: one per-card record per card, or one with id 0 when the
// text is shared. Its properties, drawing and record come with its subsystem.
#pragma once

#include "control.h"
#include "keywords.h"

// Field flags (besides the control's own).
enum {
    F_FIELD_DONT_SEARCH = 0x8000,
    F_FIELD_SHARED_TEXT = 0x100000,
};

class KXField : public KXControl
{
  public:
    KXField() = default;
    KXField(const KXField &source);
    ~KXField() override;

    Chunk_term gettype() const override { return CT_FIELD; }
    const char *gettypestring() override { return "field"; }
    KXControl *clone() const override { return new KXField(*this); }
    // The record: the tag, then the control's common record and its property sets; the kind's
    // own fields come with its subsystem (controlrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    // The field's paragraphs come with its text; until then the field is all there is to visit.
    bool visit(KXVisitStyle, KXObjectVisitor *visitor) override { return visitor->OnField(this); }

    KXCdata *getcarddata() const { return carddata; }
    // Appends a record (taken over).
    void appenddata(KXCdata *record);
    // The record for a card, or null.
    KXCdata *finddata(uint32_t cardid) const;

    // ---- the text (fieldtext.cpp) ----
    // Offsets address the text of one card as one byte string: the lines in order with one line
    // feed between two lines; ranges are [start, end). cardid 0 means the current card of the
    // field's stack; a field with sharedText always uses its one shared text.
    // The whole text of the card.
    void gettext(uint32_t cardid, KXExecPoint &ep);
    // Replaces the whole text of the card; formatted: a single line feed is a space and two end
    // a line (the formattedText form). Always true.
    bool settext(uint32_t cardid, const KXString &text, bool formatted);
    // Replaces [start, end) of the card's text by text (clamped to the text). Always true.
    bool settextindex(uint32_t cardid, int32_t start, int32_t end, const KXString &text, bool undoing);
    // [start, end) of the current card's text.
    void returntext(KXExecPoint &ep, int32_t start, int32_t end);
    // "char %d to %d of field %d" (the card field form in a stack with HyperCard addressing).
    void returnchunk(KXExecPoint &ep, int32_t start, int32_t end);
    // "line %d of field %d" or "line %d to %d of field %d" (and the card field forms).
    void returnline(KXExecPoint &ep, int32_t start, int32_t end);
    // The range of the last find: false (0, 0) when the field holds none; wholelines widens it
    // to the lines it lies in.
    bool foundmark(bool wholelines, int32_t &start, int32_t &end);
    // The length of the current card's text.
    int32_t getpgsize();
    // The text property and the properties of the control.
    const KXPropTable &proptable() const override;

    // The text attributes of [start, end) of the card's text (fieldatts.cpp): set from value, or
    // read into ep ("mixed" when the runs differ); ES_ERROR after an error.
    Exec_stat settextatts(uint32_t cardid, Properties which, const KXString &value, int32_t start,
                          int32_t end);
    Exec_stat gettextatts(uint32_t cardid, Properties which, KXExecPoint &ep, bool effective, int32_t start,
                          int32_t end);

    // The card's text as a ring of paragraphs; closetext hands it back (with changed, as the
    // card's new text) and the ring may not be used after it.
    KXParagraph *opentext(uint32_t cardid);
    void closetext(uint32_t cardid, KXParagraph *&ring, bool changed);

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

  private:
    // The search of find over one card's paragraphs.
    bool search(KXExecPoint &ep, KXParagraph *ring, Find_word mode, const KXString &text, bool record);

    KXCdata *carddata = nullptr; // owned ring
    uint32_t foundstart = 0;
    uint16_t foundlen = 0;
};

// The field that holds the found range of the last find, or null.
extern KXField *KXfoundfield;
