// KXPlayer: the player object. This is the part every object kind shares (its type, its type word and a
// copy for its template); its own properties, drawing and record come with its subsystem.
#pragma once

#include "control.h"

class KXPlayer : public KXControl
{
  public:
    KXPlayer() = default;
    KXPlayer(const KXPlayer &source) = default;
    ~KXPlayer() override = default;

    Chunk_term gettype() const override { return CT_PLAYER; }
    KXControl *clone() const override { return new KXPlayer(*this); }
    // The record: the tag, then the control's common record and its property sets; the kind's
    // own fields come with its subsystem (controlrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
};
