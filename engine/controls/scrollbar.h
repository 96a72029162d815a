// KXScrollbar: the scrollbar object, which is also a scale (a slider) or a progress bar, and the
// embedded scrollbars of fields and groups. It holds a value range, a thumb position and size
// and the line and page increments; input moves the thumb and announces every change with a
// message. The class (scrollbar.cpp), its properties (scrollbarprops.cpp), its drawing
// (scrollbardraw.cpp) and its record (engine/stackfile/scrollbarrecord.cpp).
#pragma once

#include "control.h"
#include "theme.h"

#include <string>

// Scrollbar flags.
enum : uint32_t {
    F_SB_ORIENTATION = 0x07,   // 1 horizontal, 0 vertical (set at every draw)
    F_SB_SAVE_VALUES = 0x4000, // the record carries the thumb values
    F_SB_SCALE = 0x8000,
    F_SB_HAS_VALUES = 0x10000, // the record carries the range texts and the number format
    F_SB_SHOW_VALUE = 0x20000,
    F_SB_PROGRESS = 0x40000,
};

// The scrollbar's state bit while its thumb is dragged.
enum : uint32_t {
    CS_SCROLL = 0x2000,
};

// The action of the scrollbar being pressed (KXScrollbar::mode).
enum Scrollbar_mode {
    SM_CLEARED = 0, // none, or dragging the thumb
    SM_BEGINNING = 1,
    SM_END = 2,
    SM_LINEDEC = 3,
    SM_LINEINC = 4,
    SM_PAGEDEC = 5,
    SM_PAGEINC = 6,
};

class KXScrollbar : public KXControl
{
  public:
    // A new scrollbar: 20 x 20, traversalOn and horizontal until it is first drawn.
    KXScrollbar();
    KXScrollbar(const KXScrollbar &source);
    ~KXScrollbar() override;

    Chunk_term gettype() const override { return CT_SCROLLBAR; }
    KXControl *clone() const override { return new KXScrollbar(*this); }
    // The record (tag 15): the common record, the thumb values scaled to 0 .. 65535, the range
    // texts and the number format, the property sets (scrollbarrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    const KXPropTable &proptable() const override;
    friend struct KXScrollbarProps;

    void open() override;
    bool kdown(const char *string, uint32_t key) override;
    bool mfocus(int16_t x, int16_t y) override;
    void munfocus() override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    // "internal" (the first repeat) and "internal2" step the pressed action.
    void timer(const char *mess, KXParameter *params) override;
    void setrect(const KXRectangle &nrect) override;
    // Draws the scrollbar, scale or progress bar (scrollbardraw.cpp).
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;

    // The timers of the pressed action.
    static const char *const firsttimer;
    static const char *const repeattimer;
    // The action of the scrollbar being pressed and the position a thumb drag started from.
    static uint16_t mode;
    static double markpos;

    // ---- what fields and groups drive ----
    void getthumb(double &position) const override { position = thumbpos; }
    // Position, size (also the page increment), line increment, start 0 and the end: no
    // messages, no drawing.
    void setthumb(double position, double size, double lineinc, double endvalue) override;
    // Moves the thumb without messages, redrawing what changed.
    void movethumb(double position) override;
    // A new border width, keeping the long side.
    void setborderwidth(uint8_t width);

    // The one way input changes the position: clamped into the range, then the named message
    // (and "scrollbarDrag" when that is not handled) with the new position.
    void update(double position, const char *message);
    // Back to the default range 0 .. 65535, without range texts.
    void reset();

    // ---- geometry ----
    KXRectangle compute_bar();
    void compute_barsize();
    KXRectangle compute_thumb(double position);
    uint16_t getbarsize() const { return barsize; }
    bool issbdisabled() const;
    bool ishorizontal() const { return (flags & F_SB_ORIENTATION) != 0; }
    bool isscale() const { return getflag(F_SB_SCALE); }
    bool isprogress() const { return !getflag(F_SB_SCALE) && getflag(F_SB_PROGRESS); }
    // Redraws the arrow square of mode 3 (the first) or 4 (the last).
    void redrawarrow(uint16_t arrowmode);

    // ---- the theme ----
    uint32_t getwidgetthemetype();
    void getwidgetthemeinfo(KXWidgetInfo &info);

    double getstartvalue() const { return startvalue; }
    double getendvalue() const { return endvalue; }
    double getthumbsize() const { return thumbsize; }
    double getlineinc() const { return lineinc; }
    double getpageinc() const { return pageinc; }
    const char *getstartstring() const { return startstring; }
    const char *getendstring() const { return endstring; }
    // The position as text in the scrollbar's number format.
    std::string formatvalue(double value) const;

  private:
    double thumbpos = 0.0;
    double thumbsize = 8192.0;
    double lineinc = 512.0;
    double pageinc = 8192.0;
    uint16_t barsize = 0;
    uint16_t nffw = 0; // number format: width, trailing digits, forced digits
    uint16_t nftrailing = 0;
    uint16_t nfforce = 0;
    char *startstring = nullptr; // the range texts as set (new[]), or null
    char *endstring = nullptr;
    double startvalue = 0.0;
    double endvalue = 65535.0;
    uint8_t hover_part = 0;

    // The rectangle with the Motif focus border taken off.
    KXRectangle focusreduced();
    // The parts of the drawing.
    void drawvalue(KXContext *dc, const KXRectangle &thumb);
    void drawticks(KXContext *dc, const KXRectangle &thumb);
    void drawmacthumb(KXContext *dc, const KXRectangle &thumb);
    void drawwinscale(KXContext *dc, const KXRectangle &inner, const KXRectangle &thumb);
    void drawmacscale(KXContext *dc, const KXRectangle &inner, const KXRectangle &thumb);
    void drawwinprogress(KXContext *dc, const KXRectangle &inner, int32_t fillend);
    void drawmacprogress(KXContext *dc, const KXRectangle &inner, int32_t fillend);
};
