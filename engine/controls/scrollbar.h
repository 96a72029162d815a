// KXScrollbar: the scrollbar object. This is the part every object kind shares (its type, its type word and a
// copy for its template); its own properties, drawing and record come with its subsystem.
#pragma once

#include "control.h"

class KXScrollbar : public KXControl
{
  public:
    // A new scrollbar is 20 pixels wide and high.
    KXScrollbar()
    {
        rect.width = 20;
        rect.height = 20;
    }
    KXScrollbar(const KXScrollbar &source) = default;
    ~KXScrollbar() override = default;

    Chunk_term gettype() const override { return CT_SCROLLBAR; }
    KXControl *clone() const override { return new KXScrollbar(*this); }
    // The record: the tag, then the control's common record and its property sets; the kind's
    // own fields come with its subsystem (controlrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
};
