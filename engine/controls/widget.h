// KXWidget: the widget object. This is the part every object kind shares (its type, its type word and a
// copy for its template); its own properties, drawing and record come with its subsystem.
#pragma once

#include "control.h"

class KXWidget : public KXControl
{
  public:
    KXWidget() = default;
    KXWidget(const KXWidget &source) = default;
    ~KXWidget() override = default;

    Chunk_term gettype() const override { return CT_WIDGET; }
    KXControl *clone() const override { return new KXWidget(*this); }
};
