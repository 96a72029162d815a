// KXImage: the image object. This is the part every object kind shares (its type, its type word and a
// copy for its template), and the pixels it holds as 1-bit rasters: a mask (set where the image
// is opaque) and one plane per colour (set where the pixel has that colour). Its other properties,
// drawing and record come with its subsystem.
#pragma once

#include "control.h"
#include "geometry.h"

struct KXBitmap;

class KXImage : public KXControl
{
  public:
    // The image's colours: at most two planes.
    static const uint16_t MAX_PLANES = 2;

    KXImage() = default;
    KXImage(const KXImage &source);
    ~KXImage() override;

    Chunk_term gettype() const override { return CT_IMAGE; }
    KXControl *clone() const override { return new KXImage(*this); }
    // The record: the tag, then the control's common record and its property sets; the kind's
    // own fields come with its subsystem (controlrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;

    // Takes over the mask (null: every pixel opaque) and the colour planes with their colours
    // (count at most MAX_PLANES), replacing what the image held.
    void setpixels(KXBitmap *newmask, KXBitmap *const *newplanes, const KXColor *newcolors, uint16_t count);
    const KXBitmap *getmask() const { return mask; }
    uint16_t getnplanes() const { return nplanes; }
    const KXBitmap *getplane(uint16_t i) const { return i < nplanes ? planes[i] : nullptr; }
    const KXColor &getplanecolor(uint16_t i) const { return planecolors[i < MAX_PLANES ? i : 0]; }
    // The colour-slot bits of the planes: one bit a colour.
    uint8_t getcmasks() const { return uint8_t((1u << nplanes) - 1); }
    int16_t getxhot() const { return xhot; }
    int16_t getyhot() const { return yhot; }
    void sethotspot(int16_t x, int16_t y)
    {
        xhot = x;
        yhot = y;
    }

  private:
    KXBitmap *mask = nullptr;
    KXBitmap *planes[MAX_PLANES] = {nullptr, nullptr};
    KXColor planecolors[MAX_PLANES] = {};
    uint16_t nplanes = 0;
    int16_t xhot = 1;
    int16_t yhot = 1;

    void freepixels();
};
