// KXCdata: the per-card part of a background field or button: one record per card, kept by the
// control in a ring and looked up by card id. A field's record holds its text for that card (its
// paragraphs, or one plain string as older files store it), a button's its hilite. A control
// whose text or hilite is shared keeps one record with id 0.
#pragma once

#include <cstdint>

#include "dllist.h"
#include "kxtypes.h"

class KXObject;
class KXParagraph;

// The record tags in a stack file.
enum {
    CD_BUTTON_TAG = 9,
    CD_FIELD_TAG = 11,
    CD_PARAGRAPH_TAG = 12,
};

// The top bit of the stored id: the text is held as one plain string.
const uint32_t CD_PLAIN_TEXT = 0x80000000u;

struct KXCdata : public KXDLlist {
    explicit KXCdata(uint32_t cardid = 0);
    KXCdata(const KXCdata &source);
    KXCdata &operator=(const KXCdata &) = delete;
    ~KXCdata() override;
    // A new copy of the record, paragraphs and all: virtual, so that a card copies records without
    // linking to their code, which is the fields' (engine/fields/carddata.cpp).
    virtual KXCdata *clone() const;

    // The card id without the plain-text bit; setid keeps that bit.
    uint32_t getid() const { return id & ~CD_PLAIN_TEXT; }
    void setid(uint32_t cardid) { id = (id & CD_PLAIN_TEXT) | (cardid & ~CD_PLAIN_TEXT); }
    // The id as stored, plain-text bit included.
    uint32_t getstoredid() const { return id; }
    // A button's hilite: set or not; the value 0, 1 or 2 (mixed).
    bool getset() const { return hilite != 0; }
    void setset(bool on) { hilite = on ? 1 : 0; }
    uint8_t gethilite() const { return hilite; }
    void sethilite(uint8_t value) { hilite = value; }
    // A field's text held as one plain string (lines separated by line feeds), or null.
    const char *getplaintext() const { return text; }
    // Takes over a new[] string as the plain text (null: none) and sets the plain-text bit.
    void setplaintext(char *string);
    // A field's paragraph ring, never empty: a plain string is first split into one paragraph
    // per line (an empty line an empty paragraph; the string is freed and the plain-text bit
    // cleared), and a record without paragraphs is given one empty paragraph.
    KXParagraph *getparagraphs();
    // The ring as it is (null when there is none or the text is plain), without converting.
    KXParagraph *peekparagraphs() const { return paragraphs; }
    // Takes over a ring (null: none) and clears the plain-text bit; the caller has freed or
    // handed over the previous paragraphs.
    void setparagraphs(KXParagraph *ring);

    // The record (engine/fields, with the rest of this record's code, since its text is the
    // field's paragraphs): the tag (9 button, 11 field), the id
    // (0 when saving one card, whose records alone are written), the hilite or the text.
    IO_stat save(IO_header *stream, uint8_t type, uint32_t partid);
    // Reads a record after its tag; a button owner reads the hilite byte.
    IO_stat load(IO_header *stream, KXObject *owner, const char *version);

    KXCdata *next() const { return static_cast<KXCdata *>(KXDLlist::next()); }
    KXCdata *prev() const { return static_cast<KXCdata *>(KXDLlist::prev()); }

  private:
    uint32_t id;                       // the card id, with CD_PLAIN_TEXT
    char *text;                        // owned plain text, or null
    KXParagraph *paragraphs = nullptr; // owned ring of a field's paragraphs, or null
    uint8_t hilite;                    // a button's hilite: 0, 1 or 2 (mixed)
};
