// KXColors: the colour palette control, a grid of cells that shows the screen's palette and
// lets the user pick a colour: the picked colour's pixel is the selectedColor property (never
// saved). The class, drawing, mouse and record (colorpalette.cpp): the record is the common
// record with the property sets.
#pragma once

#include "control.h"

#include <cstdint>

class KXColors : public KXControl
{
  public:
    KXColors() = default;
    // A copy starts with pixel 0 selected.
    KXColors(const KXColors &source) : KXControl(source) {}
    ~KXColors() override = default;

    Chunk_term gettype() const override { return CT_COLOR_PALETTE; }
    KXControl *clone() const override { return new KXColors(*this); }
    // The record (tag 17): the common record and the property sets.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    const KXPropTable &proptable() const override;
    friend struct KXColorsProps;

    bool mfocus(int16_t x, int16_t y) override;
    // Button 1 in the browse tool picks the cell under the mouse, then "mouseDown".
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;

    // The columns and rows of the grid at a screen depth.
    static void gridsize(uint16_t depth, uint16_t &columns, uint16_t &rows);
    // Cell (column, row) of a grid tiling the area exactly.
    static KXRectangle cellrect(const KXRectangle &area, uint16_t column, uint16_t row, uint16_t columns,
                                uint16_t rows);
    // The palette entry of the cell at the point (window coordinates), counted along the rows.
    uint16_t cellat(int16_t x, int16_t y) const;

    uint32_t getselected() const { return selected; }

  private:
    uint32_t selected = 0; // the picked colour's pixel
};
