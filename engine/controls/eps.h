// KXEPS: the EPS object. It keeps an Encapsulated PostScript document (the text, a prolog, the
// bounding box and the page list found in the text), the scale and angle it is shown at and,
// when asked, a rendered image of itself. It draws by handing the current page to the drawing
// context, which renders it or draws a placeholder. The class, import and drawing (eps.cpp),
// its properties (epsprops.cpp) and its record (engine/stackfile/epsrecord.cpp).
#pragma once

#include "control.h"

#include <cstdint>

class KXImage;
struct IO_header;

// EPS flags.
enum : uint32_t {
    F_RETAIN_IMAGE = 0x4000,
    F_RETAIN_POSTSCRIPT = 0x8000,
    F_SCALE_INDEPENDENTLY = 0x10000,
};

class KXEPS : public KXControl
{
  public:
    // A new EPS: an empty text, scale 0.5, a US letter page (612 x 792 points), retainPostscript.
    KXEPS();
    // Copies the text, the prolog, the page list and the retained image (whose owner becomes
    // the copy).
    KXEPS(const KXEPS &source);
    ~KXEPS() override;

    Chunk_term gettype() const override { return CT_EPS; }
    KXControl *clone() const override { return new KXEPS(*this); }
    // The record (tag 19): the common record, the text with its count, the prolog, the scales,
    // angle, offsets and extents, the retained image, the pages and the property sets
    // (epsrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    const KXPropTable &proptable() const override;
    friend struct KXEPSProps;

    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    // Stores the rectangle; a new size recomputes the scale, a move keeps it.
    void setrect(const KXRectangle &nrect) override;
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;

    // Reads the whole stream as the document, names the object after the last component of
    // the path and sizes it to the bounding box at the current scale. False on a short read
    // (the text read so far is kept) or a file too large to hold.
    bool import(const char *path, IO_header *stream);

    // Finds the bounding box and the pages in the text: a DOS EPS binary file is first reduced
    // to its PostScript section and a preview section is cut out.
    void setextents();
    // The scale that fits the bounding box into the rectangle (less the focus border and the
    // border).
    void resetscale();

    // Points per screen pixel, horizontally and vertically, from the screen's size; every
    // constructor computes them.
    static double xf;
    static double yf;

    uint32_t getsize() const { return size; }
    // The text: size bytes followed by a NUL.
    const char *getpostscript() const { return postscript; }
    const char *getprolog() const { return prolog; }
    double getxscale() const { return xscale; }
    double getyscale() const { return yscale; }
    int16_t getangle() const { return angle; }
    int16_t getxoffset() const { return tx; }
    int16_t getyoffset() const { return ty; }
    uint16_t getxextent() const { return ex; }
    uint16_t getyextent() const { return ey; }
    uint16_t getcurrentpage() const { return curpage; }
    uint16_t getpagecount() const { return pagecount; }
    const uint32_t *getpageoffsets() const { return pageindex; }
    KXImage *getimage() const { return image; }

    // Replaces the text with size bytes (a NUL is kept after them).
    void setpostscript(const char *bytes, uint32_t count);

    // The rectangle inside the focus border (traversalOn) and the border (showBorder).
    KXRectangle innerrect() const;

  private:
    uint32_t size = 0;
    char *postscript = nullptr; // new[], size + 1 bytes
    char *prolog = nullptr;     // new[] NUL-terminated text
    double xscale = 0.5;
    double yscale = 0.5;
    int16_t angle = 0;
    int16_t tx = 0; // the lower-left corner of the bounding box
    int16_t ty = 0;
    uint16_t ex = 612; // the bounding box's size in points
    uint16_t ey = 792;
    uint16_t curpage = 1;
    uint16_t pagecount = 0;
    uint32_t *pageindex = nullptr; // new[], pagecount offsets of the pages' "%%Page:" comments
    KXImage *image = nullptr;      // owned: the retained image, or null

    // Where the text of page n (1-based) starts and how long it is.
    void pagetext(uint16_t n, const char *&start, uint32_t &length) const;
    static void computefactors();
};
