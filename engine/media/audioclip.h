// KXAudioClip: the audioclip object, a sound kept in a stack: its sample bytes with their encoding,
// channel count, sample width and rate, and its play loudness and destination. Its record is
// written and read in engine/stackfile (cliprecord.cpp); importing and playing a sound come with
// the sound services.
#pragma once

#include "object.h"

#include <string>

// Bits of an audio clip's flags word.
enum {
    F_AC_LOUDNESS = 0x4000, // the loudness is not 100: the record carries it
    F_AC_EXTERNAL = 0x8000, // the play destination is "external"
};

// The encodings of the samples.
enum {
    AC_SIGNED_LINEAR = 0,   // 16-bit samples big-endian
    AC_MULAW = 1,           // 8-bit mu-law
    AC_UNSIGNED_LINEAR = 2, // 16-bit samples as WAV files store them (little-endian signed)
};

class KXAudioClip : public KXObject
{
  public:
    KXAudioClip() = default;
    // The copy keeps the samples, their description and the loudness; it is never temporary.
    KXAudioClip(const KXAudioClip &source);
    ~KXAudioClip() override;

    Chunk_term gettype() const override { return CT_AUDIO_CLIP; }

    // The record: tag 20, the object record, the samples and their description, the loudness when
    // it is not 100, the property sets.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat load(IO_header *stream, const char *version) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;

    const KXPropTable &proptable() const override;
    // The stack lets the clip go (deleting and cutting), or takes it in (pasting).
    bool del() override;
    void paste() override;

    uint32_t getdatasize() const { return uint32_t(data.size()); }
    void setdisposable() { disposable = true; }
    bool isdisposable() const { return disposable; }
    // Sound playback is available in this process: no sound service is, so far.
    static bool issupported() { return supported; }

    std::string data;            // the sample bytes (their count is datasize)
    uint16_t encoding = 0;       // AC_ encodings
    uint16_t channels = 1;       // channel count
    uint16_t samplebytes = 1;    // bytes per sample
    uint16_t samplerate = 8000;  // samples per second
    uint16_t playloudness = 100; // 0..100
    bool disposable = false;     // a clip made for one play, deleted when it stops

  private:
    static bool supported;
    friend struct KXAudioClipProps; // the functions of the properties' rows
};
