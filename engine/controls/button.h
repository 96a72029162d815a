// KXButton: the button object. This is the part every object kind shares (its type, its type word and a
// copy for its template), and the fields a converted stack gives a button: its family, icon, menu
// settings, label and per-card hilites, and reading and setting a hilite. Its properties, drawing
// and record come with its subsystem.
#pragma once

#include "control.h"

#include <string>

// Button flags.
enum {
    F_BUTTON_STYLE = 0x07, // the style
    F_SHARED_HILITE = 0x10000,
};

// Button styles (F_BUTTON_STYLE).
enum {
    BS_CHECKBOX = 3,
    BS_RADIO = 4,
};

// Button state bits, besides the control's.
enum {
    CS_HILITED = 0x40,   // hilited on the current card
    CS_MIXED = 0x100000, // shown mixed on the current card
};

class KXButton : public KXControl
{
  public:
    KXButton() = default;
    KXButton(const KXButton &source);
    ~KXButton() override;

    Chunk_term gettype() const override { return CT_BUTTON; }
    const char *gettypestring() override { return "button"; }
    KXControl *clone() const override { return new KXButton(*this); }
    // The record: the tag, then the control's common record and its property sets; the kind's
    // own fields come with its subsystem (controlrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    bool visit(KXVisitStyle, KXObjectVisitor *visitor) override { return visitor->OnButton(this); }

    uint8_t family = 0;       // radio family, 0 for none
    uint32_t icon = 0;        // the image shown, 0 for none
    uint8_t menumode = 0;     // a Window_mode for menu buttons
    uint16_t menuhistory = 0; // the chosen menu line
    int16_t labelwidth = 0;
    std::string label; // shown instead of the name (with the label flag)

    // The per-card hilites: one record per card, or one with id 0 when the hilite is shared.
    KXCdata *getcarddata() const { return carddata; }
    // Appends a record (taken over).
    void appenddata(KXCdata *record);
    // The record for a card, or null.
    KXCdata *finddata(uint32_t cardid) const;

    // The hilite record of a card (0: the current card; key 0 with sharedHilite), made unhilited
    // when missing.
    KXCdata *getbptr(uint32_t cardid);
    // The hilite on a card (0: the current card): 0 or 1.
    uint8_t gethilite(uint32_t cardid);
    // Stores the hilite for a card; on the current card of an open button the state follows.
    // True when the state changed.
    bool sethilite(uint32_t cardid, uint8_t value);
    // sethilite, and a redraw when the state changed.
    void resethilite(uint32_t cardid, uint8_t value);

  private:
    KXCdata *carddata = nullptr; // owned ring
    // The key of a card's record: 0 with sharedHilite.
    uint32_t hilitekey(uint32_t cardid);
};
