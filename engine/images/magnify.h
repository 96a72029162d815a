// KXMagnify: the magnifier control, which a stack named "Magnify" (the magnifier palette) holds.
// It shows the enlarged view of the part of the image being magnified and passes its mouse
// events to that image, which paints where the view's pixel lies. The image side (which part
// is magnified, its frame on the image, the view's drawing and the mouse translation) is
// KXImage's (magnify.cpp).
#pragma once

#include "control.h"

class KXImage;

class KXMagnify : public KXControl
{
  public:
    KXMagnify() = default;
    KXMagnify(const KXMagnify &source) : KXControl(source) {}
    ~KXMagnify() override;

    Chunk_term gettype() const override { return CT_MAGNIFIER; }
    KXControl *clone() const override { return new KXMagnify(*this); }

    // The record: the tag, the common record and the property sets; no fields of its own.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;

    // Open, it is the magnifier (KXmagnifier); closing it ends the magnifying.
    void open() override;
    void close() override;
    // The magnifier never takes the keyboard focus.
    bool kfocusnext(bool) override { return false; }
    bool kfocusprev(bool) override { return false; }
    // The mouse goes to the magnified image; nothing while no image is magnified.
    bool mfocus(int16_t x, int16_t y) override;
    void munfocus() override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    // The enlarged view of the magnified image's part, in window coordinates from the window's
    // top-left.
    void draw(KXContext *context, const KXRectangle &dirty, bool isolated) override;

  private:
    uint16_t cursorset = 0; // the cursor was taken from the image's stack for this visit
};

// The image being magnified, or null.
extern KXImage *KXmagimage;
// The magnifier control that is open, or null.
extern KXMagnify *KXmagnifier;
// Pixels of the view per pixel of the image (8 at start).
extern uint16_t KXmagnification;
