// KXAudioClip: the audioclip object. This is the part every object kind shares (its type, its type word and a
// copy for its template); its own properties, drawing and record come with its subsystem.
#pragma once

#include "object.h"

class KXAudioClip : public KXObject
{
  public:
    KXAudioClip() = default;
    KXAudioClip(const KXAudioClip &source) = default;
    ~KXAudioClip() override = default;

    Chunk_term gettype() const override { return CT_AUDIO_CLIP; }
    const char *gettypestring() override { return "audioclip"; }
};
