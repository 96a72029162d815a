// Colour palettes: the grid by screen depth, cells that tile the area exactly, the cells drawn
// from the screen's palette into a small memory context with the picked cell sunken, a click
// that picks a cell and reports it, selectedColor and its error, copies, and the record.
// KX_DRAWING_PNG=folder writes the picture.
#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/pngdump.h"
#include "support/recordbytes.h"
#include "support/screendevice.h"

#include "colornames.h"
#include "colorpalette.h"
#include "context.h"
#include "kinds.h"
#include "offscreen.h"
#include "stackfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace kxtest;

// A screen of a chosen depth, 32 to begin with (the base device answers 0).
class DepthScreen : public ScreenDevice
{
  public:
    DepthScreen() { setdepth(32); }
    void setdepth(uint16_t depth)
    {
        memory->facts.depth = depth;
        show();
    }
};

class PaletteTest : public CardWorld
{
  protected:
    DepthScreen *screen = nullptr;
    KXColors *palette = nullptr;

    void SetUp() override
    {
        CardWorld::SetUp();
        delete KXscreen;
        KXscreen = screen = new DepthScreen;
        KXlook = 4;
        KXstackfileversion = 2700;
        palette = new KXColors;
        stack->appendcontrol(palette);
        card->newcontrol(palette, false);
        palette->open();
    }

    static std::string get(KXColors &p)
    {
        KXExecPoint ep;
        EXPECT_EQ(p.getprop(0, P_SELECTEDCOLOR, ep, KXString("", 0), false), ES_NORMAL);
        return text(ep.textvalue());
    }
    static Exec_stat set(KXColors &p, const char *value)
    {
        KXExecPoint ep;
        ep.copysvalue(value);
        return p.setprop(0, P_SELECTEDCOLOR, ep, KXString("", 0), KXString("", 0), false);
    }
    // Entry n of the standard palette as red,green,blue.
    static std::string entry(int n)
    {
        KXColor c{0, 0, 0, 0, 0};
        KXU_paletteentry(n + 1, c);
        return std::to_string(c.red >> 8) + "," + std::to_string(c.green >> 8) + "," +
               std::to_string(c.blue >> 8);
    }
};

TEST_F(PaletteTest, GridByDepthAndCellsTileTheArea)
{
    struct Case {
        uint16_t depth, columns, rows;
    } cases[] = {{1, 2, 1},   {2, 2, 2},    {4, 4, 4},    {6, 8, 8},
                 {8, 16, 16}, {24, 16, 16}, {32, 16, 16}, {0, 16, 16}};
    for (const Case &c : cases) {
        uint16_t columns, rows;
        KXColors::gridsize(c.depth, columns, rows);
        EXPECT_EQ(columns, c.columns) << c.depth;
        EXPECT_EQ(rows, c.rows) << c.depth;
    }
    // 100 pixels over 16 columns: cells of 6 or 7 pixels, edge to edge, covering exactly 100.
    KXRectangle area{10, 5, 100, 3};
    int16_t next = 10;
    for (uint16_t c = 0; c < 16; c++) {
        KXRectangle cell = KXColors::cellrect(area, c, 0, 16, 1);
        EXPECT_EQ(cell.x, next) << c;
        EXPECT_TRUE(cell.width == 6 || cell.width == 7) << c;
        EXPECT_EQ(cell.y, 5);
        EXPECT_EQ(cell.height, 3);
        next = int16_t(cell.x + cell.width);
    }
    EXPECT_EQ(next, 110);
}

TEST_F(PaletteTest, DrawsThePaletteWithThePickedCellSunken)
{
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(44, 44, false, false, KXG_defaultcolors()));
    screen->setdepth(4);
    palette->setflag(false, F_SHOW_BORDER);
    palette->setrect({0, 0, 44, 44});
    // A click in the second cell of the second row (entry 5) picks it.
    palette->setmouse(15, 15);
    ASSERT_TRUE(palette->mdown(1));
    ASSERT_TRUE(palette->mup(1));
    EXPECT_EQ(get(*palette), entry(5));
    palette->draw(dc.get(), palette->getrect(), false);
    KXBitmap *b = dc->lock();
    pngdump::write("colour-palette", reinterpret_cast<uint32_t *>(b->data), b->width, b->height,
                   b->bytes_per_line);
    auto at = [b](int x, int y) {
        uint32_t p = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x];
        return std::to_string((p >> 16) & 0xFF) + "," + std::to_string((p >> 8) & 0xFF) + "," +
               std::to_string(p & 0xFF);
    };
    // The area is the rectangle less the 2-pixel border width: cells of 10 x 10 from 2,2.
    EXPECT_EQ(at(2, 2), entry(0));
    EXPECT_EQ(at(11, 11), entry(0));
    EXPECT_EQ(at(12, 2), entry(1));
    EXPECT_EQ(at(41, 41), entry(15));
    EXPECT_EQ(at(32, 22), entry(11));
    EXPECT_EQ(at(17, 17), entry(5)); // inside the picked cell
    // Its 2-pixel frame is drawn over the cell's edge.
    EXPECT_NE(at(12, 12), entry(5));
    EXPECT_NE(at(13, 13), entry(5));
    EXPECT_NE(at(21, 21), entry(5));
    dc->unlock(b);
}

TEST_F(PaletteTest, StandardPaletteOnADeepScreen)
{
    // 16 x 16 cells of 2 x 2 pixels: entry 215 is 238,0,0 and the last entry is black.
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(32, 32, false, false, KXG_defaultcolors()));
    palette->setflag(false, F_SHOW_BORDER);
    palette->setrect({0, 0, 32, 32});
    KXExecPoint ep;
    ep.copysvalue("0");
    ASSERT_EQ(palette->setprop(0, P_BORDERWIDTH, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    palette->draw(dc.get(), palette->getrect(), false);
    KXBitmap *b = dc->lock();
    auto at = [b](int x, int y) {
        return reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(7 * 2 + 1, 13 * 2), 0xEE0000u);
    EXPECT_EQ(at(31, 31), 0u);
    dc->unlock(b);
    // A click in the top-left cell selects entry 0.
    palette->setmouse(0, 0);
    ASSERT_TRUE(palette->mdown(1));
    palette->mup(1);
    EXPECT_EQ(get(*palette), "255,255,255");
}

TEST_F(PaletteTest, ClicksSendTheirMessagesByTool)
{
    setscript(palette, "on mouseDown b\nglobal gLog\nput \"down\" && b & \",\" after gLog\nend mouseDown\n"
                       "on mouseUp b\nglobal gLog\nput \"up\" && b & \",\" after gLog\nend mouseUp\n");
    palette->setrect({0, 0, 32, 32});
    ASSERT_EQ(set(*palette, "red"), ES_NORMAL);
    palette->setmouse(31, 31);
    EXPECT_TRUE(palette->mdown(1));
    EXPECT_FALSE(palette->mdown(1)); // already pressed
    EXPECT_TRUE(palette->mup(1));
    EXPECT_FALSE(palette->mup(1));     // not pressed
    EXPECT_EQ(get(*palette), "0,0,0"); // the last cell: black
    EXPECT_TRUE(palette->mdown(3));
    EXPECT_TRUE(palette->mup(3));
    EXPECT_EQ(logtext(), "down 1,up 1,down 3,up 3,");
    // The pointer is over the palette in the browse tool; while pressed it keeps the mouse.
    EXPECT_TRUE(palette->mfocus(5, 5));
    EXPECT_FALSE(palette->mfocus(40, 40));
    palette->setflag(false, F_VISIBLE);
    EXPECT_FALSE(palette->mfocus(5, 5));
}

TEST_F(PaletteTest, SelectedColorSetCopiedAndNotSaved)
{
    ASSERT_EQ(set(*palette, "red"), ES_NORMAL);
    EXPECT_EQ(get(*palette), "255,0,0");
    ASSERT_EQ(set(*palette, "#102030"), ES_NORMAL);
    EXPECT_EQ(get(*palette), "16,32,48");
    KXeerror->clear();
    EXPECT_EQ(set(*palette, "no such colour"), ES_ERROR);
    EXPECT_EQ(codes(KXeerror), "109");
    EXPECT_EQ(get(*palette), "16,32,48");

    KXColors copy(*palette);
    EXPECT_EQ(copy.getselected(), 0u);

    // The record: the tag, the common record and the property sets; the selection is not in it.
    palette->setid(8);
    std::string bytes = saved(*palette);
    EXPECT_EQ(bytes, "\21" + objectrecord(*palette));
    KXColors back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + "\4", "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(back.getselected(), 0u);
    EXPECT_EQ(saved(back), bytes);
    // A stack file's palette is made from its tag.
    KXControl *made = KXR_newcontrol(17);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gettype(), CT_COLOR_PALETTE);
    delete made;
}

} // namespace
