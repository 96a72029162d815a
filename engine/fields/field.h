// KXField: the field object. This is the part every object kind shares (its type, its type word and a
// copy for its template), and its texts: one per-card record per card, or one with id 0 when the
// text is shared. Its properties, drawing and record come with its subsystem.
#pragma once

#include "control.h"

class KXField : public KXControl
{
  public:
    KXField() = default;
    KXField(const KXField &source);
    ~KXField() override;

    Chunk_term gettype() const override { return CT_FIELD; }
    const char *gettypestring() override { return "field"; }
    KXControl *clone() const override { return new KXField(*this); }
    // The record: the tag, then the control's common record; the kind's own fields come with
    // its subsystem (controlrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    // The field's paragraphs come with its text; until then the field is all there is to visit.
    bool visit(KXVisitStyle, KXObjectVisitor *visitor) override { return visitor->OnField(this); }

    KXCdata *getcarddata() const { return carddata; }
    // Appends a record (taken over).
    void appenddata(KXCdata *record);
    // The record for a card, or null.
    KXCdata *finddata(uint32_t cardid) const;

  private:
    KXCdata *carddata = nullptr; // owned ring
};
