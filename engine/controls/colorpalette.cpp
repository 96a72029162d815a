// The colour palette control: the grid of the screen palette's cells, the cell that a click
// picks, and its property selectedColor.
#include "colorpalette.h"
#include "globalsettings.h"

#include "context.h"
#include "controlrecord.h"
#include "error.h"
#include "execpoint.h"
#include "messagenames.h"
#include "proptable.h"
#include "uidc.h"

#include <cstdio>

// Columns times rows is two to the power of the depth at depths 1, 2, 4 and 6, for example 8 by 8,
// or 64 cells, at 6. Every other depth gets the 16 by 16 grid, so a deeper screen still shows 256
// cells. draw and cellat both take their grid from here, which keeps the cell that is drawn and
// the entry that is picked counted in the same way.
void KXColors::gridsize(uint16_t depth, uint16_t &columns, uint16_t &rows)
{
    switch (depth) {
    case 1:
        columns = 2;
        rows = 1;
        break;
    case 2:
        columns = rows = 2;
        break;
    case 4:
        columns = rows = 4;
        break;
    case 6:
        columns = rows = 8;
        break;
    default:
        columns = rows = 16;
        break;
    }
}

KXRectangle KXColors::cellrect(const KXRectangle &area, uint16_t c, uint16_t r, uint16_t columns,
                               uint16_t rows)
{
    // Each edge at its share of the whole, so that the cells tile the area exactly.
    int32_t left = c * area.width / columns, right = (c + 1) * area.width / columns;
    int32_t top = r * area.height / rows, bottom = (r + 1) * area.height / rows;
    return KXRectangle{int16_t(area.x + left), int16_t(area.y + top), uint16_t(right - left),
                       uint16_t(bottom - top)};
}

uint16_t KXColors::cellat(int16_t x, int16_t y) const
{
    uint16_t columns, rows;
    gridsize(KXscreen->getdepth(), columns, rows);
    // The offset is scaled to a cell number, and a rectangle without width or height gives 0
    // rather than a division by zero. With 16 columns, rect.x 10 and width 160, x = 45 gives 16 *
    // 35 / 160 = 3; in row 2 the entry is 3 + 16 * 2 = 35.
    int32_t c = rect.width != 0 ? columns * (int32_t(x) - rect.x) / rect.width : 0;
    int32_t r = rect.height != 0 ? (int32_t(y) - rect.y) * rows / rect.height : 0;
    // A point on the far edge or outside (the mouse moved off while pressed) takes the nearest cell.
    c = c < 0 ? 0 : c >= columns ? columns - 1 : c;
    r = r < 0 ? 0 : r >= rows ? rows - 1 : r;
    return uint16_t(c + columns * r);
}

void KXColors::draw(KXContext *dc, const KXRectangle &, bool isoffscreen)
{
    // Ink, opacity and the begin and end pair apply only when the control draws on screen; the
    // test near the end must match this one, or begin and end lose their balance. A blendlevel of
    // 50 becomes an opacity of 127, and 100 becomes 255.
    if (!isoffscreen) {
        dc->setfunction(ink);
        dc->setopacity(uint8_t(blendlevel * 255 / 100));
        dc->begin(false);
    }
    // The cells are inset by the border width whether or not F_SHOW_BORDER is set, so switching
    // the border on or off does not move them.
    KXRectangle area = KXU_reduce_rect(rect, int16_t(borderwidth));
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    uint16_t columns, rows;
    gridsize(KXscreen->getdepth(), columns, rows);
    bool found = false;
    KXRectangle chosen{0, 0, 0, 0};
    for (uint16_t r = 0; r < rows; r++)
        for (uint16_t c = 0; c < columns; c++) {
            KXColor colour{0, 0, 0, 0, 0};
            KXscreen->getpaletteentry(uint16_t(c + columns * r), colour);
            KXRectangle cell = cellrect(area, c, r, columns, rows);
            dc->setforeground(colour);
            dc->fillrect(cell);
            // The match is by pixel, not by cell number, and several palette entries may share a
            // pixel: only the first of them is marked.
            if (!found && colour.pixel == selected) {
                found = true;
                chosen = cell;
            }
        }
    // The picked cell is drawn sunken, after the cells so that no neighbour covers its frame.
    if (found)
        draw3d(dc, chosen, 2, borderwidth);
    if (getflag(F_SHOW_BORDER)) {
        if (getflag(F_3D))
            draw3d(dc, rect, 2, borderwidth);
        else
            drawborder(dc, rect, borderwidth);
    }
    if (!isoffscreen) {
        dc->end();
        if (state & CS_SELECTED)
            drawselected(dc, KXselectioncolor);
    }
}

bool KXColors::mfocus(int16_t x, int16_t y)
{
    if (!getflag(F_VISIBLE) && !KXshowinvisibles)
        return false;
    if (state & CS_MOVE_OR_SIZE)
        return KXControl::mfocus(x, y);
    // The position is kept because mdown receives only a button number and finds its cell from mx
    // and my.
    mx = x;
    my = y;
    if (KXU_point_in_rect(rect, x, y)) {
        Tool tool = gettool();
        return tool == T_BROWSE || tool == T_POINTER;
    }
    // Outside the rectangle the palette keeps the mouse only while a press that began in it is
    // still held.
    return (state & CS_MFOCUSED) != 0;
}

bool KXColors::mdown(uint16_t which)
{
    // CS_MFOCUSED marks a press in progress: a second button pressed meanwhile is refused, and mup
    // acts only while the mark is set.
    if (state & CS_MFOCUSED)
        return false;
    state |= CS_MFOCUSED;
    if (which != 1) {
        message(KXM_mouse_down, which);
        return true;
    }
    // With CS_NO_MESSAGES set the palette behaves as in the browse tool, whatever tool is chosen.
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
    case T_BROWSE: {
        KXColor colour{0, 0, 0, 0, 0};
        KXscreen->getpaletteentry(cellat(mx, my), colour);
        // The pixel is stored, not the entry's number, and it is set before the message goes out,
        // so a mouseDown handler already reads the new colour.
        selected = colour.pixel;
        redrawme(rect, false);
        message(KXM_mouse_down, KXString("1"));
        return true;
    }
    case T_POINTER:
        start(true);
        return true;
    default:
        return false;
    }
}

bool KXColors::mup(uint16_t which)
{
    if (!(state & CS_MFOCUSED))
        return false;
    // The mark is cleared before any message or end(), so the press is already over when a handler
    // runs.
    state &= ~(uint32_t)CS_MFOCUSED;
    if (which != 1) {
        message(KXM_mouse_up, which);
        return true;
    }
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
    case T_BROWSE:
        message(KXM_mouse_up, KXString("1"));
        return true;
    case T_POINTER:
        // Finishes the pointer tool's action that mdown began with start(true).
        end();
        return true;
    default:
        return false;
    }
}

struct KXColorsProps {
    // The picked colour as red,green,blue (0 to 255 each).
    static Exec_stat get_selectedcolor(KXPropCall &c)
    {
        KXColors &p = c.as<KXColors>();
        // Only the pixel is stored, so the screen is asked for its components. These have 16 bits,
        // and the shift keeps the high byte: 65535 reads as 255.
        KXColor colour{p.selected, 0, 0, 0, 0};
        KXscreen->querycolor(colour, false);
        char buffer[48];
        snprintf(buffer, sizeof buffer, "%d,%d,%d", colour.red >> 8, colour.green >> 8, colour.blue >> 8);
        c.ep.copysvalue(buffer);
        return ES_NORMAL;
    }

    static Exec_stat set_selectedcolor(KXPropCall &c)
    {
        KXColors &p = c.as<KXColors>();
        KXString v = KXP_valueof(c.ep);
        KXColor colour{0, 0, 0, 0, 0};
        char *name = nullptr;
        // The name that parsecolor may hand back is not needed, and it is released before the
        // result is tested so that the error path does not leak it. A value that does not parse
        // leaves the selection as it was.
        bool ok = KXscreen->parsecolor(v, colour, name);
        delete[] name;
        if (!ok)
            return KXP_error(EE_COLORS_BADSELECTED, v);
        KXscreen->alloccolor(colour, false);
        p.selected = colour.pixel;
        KXscreen->freecolor(colour);
        // A palette that is not open has nothing on screen to redraw; the new pixel is simply
        // there for the next draw.
        if (p.opened != 0)
            p.redrawme(p.rect, false);
        return ES_NORMAL;
    }

    static const KXPropTable &table()
    {
        static const KXPropRow rows[] = {
            KXP_rules("selectedcolor", P_SELECTEDCOLOR, get_selectedcolor, set_selectedcolor,
                      EE_COLORS_BADSELECTED),
        };
        // Built once, on the first call, and chained to the common control table, so that names
        // not listed here are looked up among the properties of all controls.
        static const KXPropTable table(rows, &KXControl::controlproperties());
        return table;
    }
};

const KXPropTable &KXColors::proptable() const
{
    return KXColorsProps::table();
}

// The record is the common one with the property sets: a palette has no fields of its own.
IO_stat KXColors::save(IO_header *stream, uint32_t partid, bool extended)
{
    return KXR_savewithsets(this, OT_COLORS, stream, partid, extended);
}

IO_stat KXColors::load(IO_header *stream, const char *version)
{
    return KXR_loadwithsets(this, stream, version);
}
