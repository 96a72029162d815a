// KXAudioClip: the audioclip object, a sound kept in a stack: its sample bytes with their encoding,
// channel count, sample width and rate, and its play loudness and destination. It imports AU,
// AIFF and WAV files (audioimport.cpp), converts its samples and plays through the process's
// sound channel (audioplay.cpp, audioout.h). Its record is written and read in engine/stackfile
// (cliprecord.cpp).
#pragma once

#include "object.h"

#include <string>

struct IO_header;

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
    KXObject *copyclip() const override;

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
    // Sound playback is available in this process (set by init).
    static bool issupported() { return supported; }
    // At start-up, on the template clip: playback is available, and the template takes the
    // system volume as its loudness.
    void init();

    // Reads the whole stream as a sound file: AU, AIFF, WAV, or anything else as raw signed 8-bit
    // mono samples at 11000 Hz. The name becomes the part of name after its last "/". False
    // when the stream cannot be read, is empty, or is an AU, AIFF or WAV file whose header or
    // chunks point past its end or describe no samples.
    bool import(const char *name, IO_header *stream);
    // The same over bytes in memory.
    bool importbytes(const char *name, std::string bytes);

    // The sample converters. The first three make new samples and keep the unconverted ones in
    // the saved fields; the last two work in place.
    void convert_mulawtoulin8();
    void convert_mulawtolin16();
    void convert_slin8toslin16();
    void convert_slintoulin();
    void convert_ulintoslin();
    // Puts the unconverted samples back when a converted copy is in use (before saving).
    void restoresaved();
    bool hassaved() const { return saved; }

    // Starts or continues playback: true while the clip is (still) sounding. When no channel
    // can be opened, "playStopped" is queued for the computed end of the sound and false given.
    bool play();
    // Stops whatever sounds and cancels the clip's pending messages and timers.
    void stop(bool flag = false);
    static void setlooping(bool on) { looping = on; }
    // The stack that was the default stack when the playing sound started, cleared.
    static KXStack *takestack()
    {
        KXStack *s = mstack;
        mstack = nullptr;
        return s;
    }
    // A stack that goes away is no longer the one to tell that the sound ended.
    static void forgetstack(const KXStack *stack)
    {
        if (mstack == stack)
            mstack = nullptr;
    }
    // The playback poll: message "internal" advances playback, re-arming itself while sounding.
    void timer(const char *mess, KXParameter *params) override;
    // The seconds the samples last: datasize / (channels x samplerate x samplebytes).
    double duration() const;

    std::string data;            // the sample bytes (their count is datasize)
    uint16_t encoding = 0;       // AC_ encodings
    uint16_t channels = 1;       // channel count
    uint16_t samplebytes = 1;    // bytes per sample
    uint16_t samplerate = 8000;  // samples per second
    uint16_t playloudness = 100; // 0..100
    bool disposable = false;     // a clip made for one play, deleted when it stops

    // The unconverted samples while a converted copy is in use.
    std::string saveddata;
    uint16_t savedencoding = 0;
    uint16_t savedchannels = 0;
    uint16_t savedsamplebytes = 0;
    uint16_t savedsamplerate = 0;

  private:
    bool open_audio();
    void keepsaved();

    bool saved = false; // the saved fields hold the unconverted samples
    static bool supported;
    static bool sounding;           // a sound of the process's channel is started and not stopped
    static bool looping;            // the playing clip repeats
    static KXStack *mstack;         // the default stack when playback started
    friend struct KXAudioClipProps; // the functions of the properties' rows
};

// Starts the sound of a visual effect: the stack's audio clip of that name, else a sound file
// imported into a clip that is deleted when it stops (none while file access is off). What
// played before stops.
void KXU_playeffectsound(KXStack *stack, const char *sound);
