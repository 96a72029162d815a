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
    const char *gettypestring() override { return "player"; }
    KXControl *clone() const override { return new KXPlayer(*this); }
};
