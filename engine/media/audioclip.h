// KXAudioClip: the audioclip object. This is the part every object kind shares (its type, its type word and a
// copy for its template), and its sound: the sample bytes and how to play them. Its properties,
// playing and record come with its subsystem.
#pragma once

#include "object.h"

#include <string>

class KXAudioClip : public KXObject
{
  public:
    KXAudioClip() = default;
    KXAudioClip(const KXAudioClip &source) = default;
    ~KXAudioClip() override = default;

    Chunk_term gettype() const override { return CT_AUDIO_CLIP; }
    const char *gettypestring() override { return "audioclip"; }

    std::string samples;   // the sample bytes
    uint32_t nsamples = 0; // samples per channel
    uint16_t format = 0;   // 0: signed linear samples
    uint16_t nchannels = 1;
    uint16_t swidth = 1;   // bytes per sample
    uint16_t rate = 22050; // samples a second
};
