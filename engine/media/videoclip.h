// KXVideoClip: the videoclip object. This is the part every object kind shares (its type, its type word and a
// copy for its template); its own properties, drawing and record come with its subsystem.
#pragma once

#include "object.h"

class KXVideoClip : public KXObject
{
  public:
    KXVideoClip() = default;
    KXVideoClip(const KXVideoClip &source) = default;
    ~KXVideoClip() override = default;

    Chunk_term gettype() const override { return CT_VIDEO_CLIP; }
    const char *gettypestring() override { return "videoclip"; }
};
