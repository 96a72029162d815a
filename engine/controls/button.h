// KXButton: the button object. This is the part every object kind shares (its type, its type word and a
// copy for its template); its own properties, drawing and record come with its subsystem.
#pragma once

#include "control.h"

class KXButton : public KXControl
{
  public:
    KXButton() = default;
    KXButton(const KXButton &source) = default;
    ~KXButton() override = default;

    Chunk_term gettype() const override { return CT_BUTTON; }
    const char *gettypestring() override { return "button"; }
    KXControl *clone() const override { return new KXButton(*this); }
    // The record: the tag, then the control's common record; the kind's own fields come with
    // its subsystem (controlrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    bool visit(KXVisitStyle, KXObjectVisitor *visitor) override { return visitor->OnButton(this); }
};
