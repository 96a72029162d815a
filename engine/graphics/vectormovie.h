// KXVectorMovie: a compact vector animation that a graphic of the vector-movie style plays. The
// movie owns a big-endian blob of frames, display lists, colours, stroke styles, transforms and
// paths; it is checked whole before anything in it is believed, turned into host byte order in
// place once, and each frame is drawn anti-aliased into a 32-bit pixmap of the movie's size.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

struct drawable;

class KXVectorMovie
{
  public:
    // Wraps the blob of length bytes (new[], owned from now on) without reading it.
    KXVectorMovie(uint8_t *blob, uint32_t length);
    ~KXVectorMovie();
    KXVectorMovie(const KXVectorMovie &) = delete;
    KXVectorMovie &operator=(const KXVectorMovie &) = delete;

    // Checks and converts the blob and makes the pixmap; a blob that fails the checks leaves the
    // movie closed and untouched. Nothing happens when the movie is open.
    void open();
    void close();
    bool isopened() const { return opencount != 0; }

    const KXRectangle &getviewport() const { return viewport; }
    // A new viewport gets a new pixmap of its size; the frame is drawn again when next asked.
    void setviewport(const KXRectangle &r);

    // The number of frames (0 when the movie cannot be opened).
    uint32_t getframecount();
    // Frame n counted from 1, limited to the frame count; below 1 the first frame.
    void setcurrentframe(uint32_t n);
    // The current frame counted from 0.
    uint32_t getcurrentframe();

    // The pixmap showing the current frame, drawn first when stale; null when not open.
    drawable *getpixmap();
    // Draws the current frame into the pixmap.
    void render();

    // Whether the blob passes every check of opening (it is not changed).
    static bool validate(const uint8_t *blob, uint32_t length);

  private:
    void convert();
    void makepixmap();
    uint16_t word(uint32_t offset) const;

    uint8_t *blob;
    uint32_t length;
    int32_t opencount = 0;
    // Byte offsets into the blob of the tables, made at open.
    uint32_t frames = 0;
    std::vector<uint32_t> lists;
    uint32_t colours = 0;
    uint32_t strokes = 0;
    uint32_t transforms = 0;
    std::vector<uint32_t> paths;
    KXRectangle viewport = {0, 0, 0, 0};
    drawable *pixmap = nullptr;
    int32_t current = 0;
    bool converted = false;
    bool rendered = false;
};
