// KXVideoClip: the videoclip object, the bytes of a movie file kept in a stack with an optional
// frame rate and display scale. Its record is written and read in engine/stackfile
// (cliprecord.cpp); importing and playing a movie come with the players.
#pragma once

#include "object.h"

#include <string>

// Bits of a video clip's flags word.
enum {
    F_VC_FRAMERATE = 0x4000,    // a frame rate is set: the record carries it
    F_VC_SCALE = 0x8000,        // a scale is set: the record carries it
    F_VC_DONTREFRESH = 0x10000, // the dontRefresh property
};

class KXVideoClip : public KXObject
{
  public:
    KXVideoClip() = default;
    // The copy keeps the bytes, the scale and the frame rate.
    KXVideoClip(const KXVideoClip &source);
    ~KXVideoClip() override;
    KXObject *copyclip() const override;

    Chunk_term gettype() const override { return CT_VIDEO_CLIP; }
    KXVideoClip *clone() const { return new KXVideoClip(*this); }

    // The record: tag 21, the object record, the bytes, the frame rate and the scale when set, the
    // property sets.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat load(IO_header *stream, const char *version) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;

    const KXPropTable &proptable() const override;
    // The stack lets the clip go (deleting and cutting), or takes it in (pasting).
    bool del() override;
    void paste() override;

    uint32_t getmoviesize() const { return uint32_t(moviedata.size()); }
    // Reads the whole stream as the movie's bytes; the clip is named after the path's last part.
    // False when the stream cannot be read.
    bool import(const char *name, IO_header *stream);
    // A new temporary file holding the movie's bytes (a new[] native path the caller owns and
    // deletes the file of); null without bytes or when the file cannot be written.
    char *getfile();

    double scale = 1.0;     // display scale of the movie's natural size
    uint16_t framerate = 0; // meaningful while F_VC_FRAMERATE is set
    std::string moviedata;  // the movie file's bytes (their count is moviesize)

  private:
    friend struct KXVideoClipProps; // the functions of the properties' rows
};
