// EPS objects: the bounding box, preview and pages found in a document's text (DOS EPS binary
// files too), the scale that fits the box into the rectangle, the record written out by hand
// from its layout (every version, the retained image, damaged records), import, and the
// placeholder drawn into a small memory context. KX_DRAWING_PNG=folder writes the picture.
#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/pngdump.h"
#include "support/recordbytes.h"

#include "context.h"
#include "eps.h"
#include "image.h"
#include "offscreen.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace kxtest;

// The tag of a following record, which the reader of property sets looks at and leaves.
const std::string NEXT = "\4";

// Packs a value lowest byte first, the order used by the header of a DOS EPS file: le32(30) gives
// the bytes 1E 00 00 00.
std::string le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// Fixture for EPS objects. Its static helpers reach an object in two ways: text() and textof() go
// straight to the stored PostScript, while set() and get() go through the property calls, with
// their parsing and error results.
class EPSTest : public CardWorld
{
  protected:
    void SetUp() override
    {
        CardWorld::SetUp();
        // The saved layout follows this global, and one test lowers it for a moment, so each test
        // starts again from the same version.
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
    }

    // The text must be in place before setextents(), which works out the box from it. Passing
    // pointer and length keeps NUL bytes, which the DOS binary cases contain.
    static void text(KXEPS &eps, const std::string &s)
    {
        eps.setpostscript(s.data(), uint32_t(s.size()));
        eps.setextents();
    }
    static std::string textof(const KXEPS &eps) { return std::string(eps.getpostscript(), eps.getsize()); }
    static std::string box(const KXEPS &eps)
    {
        return std::to_string(eps.getxoffset()) + "," + std::to_string(eps.getyoffset()) + " " +
               std::to_string(eps.getxextent()) + "x" + std::to_string(eps.getyextent());
    }
    // ASSERT_EQ needs a function returning void and leaves only this helper, so after a failed set
    // the calling test runs on; the value is printed to show which call it was.
    static void set(KXEPS &eps, Properties which, const std::string &value)
    {
        KXExecPoint ep;
        ep.copysvalue(value.data(), uint32_t(value.size()));
        ASSERT_EQ(eps.setprop(0, which, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL) << value;
    }
    // Returns a string, so it can only use EXPECT_EQ; a failed read is reported and the text of ep
    // is still returned.
    static std::string get(KXEPS &eps, Properties which)
    {
        KXExecPoint ep;
        EXPECT_EQ(eps.getprop(0, which, ep, KXString("", 0), false), ES_NORMAL);
        return kxtest::text(ep.textvalue());
    }
};

TEST_F(EPSTest, BoundingBoxComments)
{
    // Offsets are cut toward zero, and extents are subtracted before the fraction is dropped:
    // 110.2 - 10.7 = 99.5 gives 99, where cutting first would give 100. Likewise 80 + 20.9 = 100.9
    // gives 100. Values out of range are held at the limits of the 16-bit fields, -32768 for an
    // offset and 65535 for an extent.
    struct Case {
        const char *name;
        std::string text;
        std::string box;
    } cases[] = {
        {"none", "%!PS\nnewpath\n", "0,0 612x792"},
        {"plain", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n", "0,0 200x100"},
        {"any case, offsets, fractions", "%!PS\n%%boundingbox: 10.7 -20.9 110.2 80\n", "10,-20 99x100"},
        {"at the end", "%!PS\n%%BoundingBox: (atend)\nx\n%%BoundingBox: 5 10 105 60\n", "5,10 100x50"},
        {"three numbers keep the defaults", "%!PS\n%%BoundingBox: 1 2 3\n", "0,0 612x792"},
        {"not at a line start", "%!PS %%BoundingBox: 0 0 20 20\n", "0,0 612x792"},
        {"an empty box is one point", "%!PS\n%%BoundingBox: 5 5 5 5\n", "5,5 1x1"},
        {"numbers out of range", "%!PS\n%%BoundingBox: -1e9 0 1e9 1e300\n", "-32768,0 65535x65535"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KXEPS eps;
        text(eps, c.text);
        EXPECT_EQ(box(eps), c.box);
    }
}

TEST_F(EPSTest, PreviewIsCutAndDosBinaryReducedToItsPostScript)
{
    KXEPS eps;
    text(eps, "%!PS\n%%BeginPreview: 1 1 1 1\n%FF\n%%EndPreview\n%%BoundingBox: 0 0 8 9\n");
    // The lines that begin and end the preview go with it, and the box comment after it is still
    // found.
    EXPECT_EQ(textof(eps), "%!PS\n%%BoundingBox: 0 0 8 9\n");
    EXPECT_EQ(box(eps), "0,0 8x9");

    // A DOS EPS binary file: the header names the PostScript section after it.
    const std::string ps = "%!PS\n%%BoundingBox: 1 2 31 42\n";
    // Magic, offset and length take 12 bytes; zeros fill the header up to 30, the offset it names
    // for the PostScript. Whatever follows the named length, here the preview bytes, is dropped as
    // well.
    std::string header = std::string("\xC5\xD0\xD3\xC6", 4) + le32(30) + le32(uint32_t(ps.size()));
    header += std::string(30 - header.size(), '\0');
    KXEPS dos;
    text(dos, header + ps + "TIFF preview bytes");
    EXPECT_EQ(textof(dos), ps);
    EXPECT_EQ(box(dos), "1,2 30x40");

    // A header naming bytes beyond the file is not followed.
    std::string bad =
        std::string("\xC5\xD0\xD3\xC6", 4) + le32(30) + le32(0xFFFFFFF0u) + std::string(22, '\0');
    KXEPS lying;
    // The sum of offset and length wraps in 32 bits: 30 + 0xFFFFFFF0 comes to 14, which looks as
    // if it were inside the file. A bounds check must therefore not rely on a plain 32-bit
    // addition.
    text(lying, bad + ps);
    // The whole input is kept as the text, header included, and the box is still found because its
    // comment begins a line.
    EXPECT_EQ(lying.getsize(), bad.size() + ps.size());
    EXPECT_EQ(box(lying), "1,2 30x40");
}

TEST_F(EPSTest, PagesAndTheCurrentPage)
{
    KXEPS eps;
    const std::string doc = "%!PS\n%%Pages: 3\n%%Page: 1 1\nA\n%%page: 2 2\nB\n%%Page: 3 3\nC\n";
    text(eps, doc);
    // Three page comments are counted, in either case of letters; the %%Pages line is not one of
    // them.
    ASSERT_EQ(eps.getpagecount(), 3);
    // Offsets are byte positions in the stored text, counted from 0: here 16 for the first page
    // and 30 for the second.
    EXPECT_EQ(eps.getpageoffsets()[0], doc.find("%%Page: 1"));
    EXPECT_EQ(eps.getpageoffsets()[1], doc.find("%%page: 2"));
    EXPECT_EQ(get(eps, P_PAGECOUNT), "3");
    EXPECT_EQ(get(eps, P_CURRENTPAGE), "1");
    set(eps, P_CURRENTPAGE, "5");
    // A page number outside 1 to 3 is no error but is moved to the nearest end: 5 becomes 3, and 0
    // becomes 1 below.
    EXPECT_EQ(get(eps, P_CURRENTPAGE), "3");
    set(eps, P_CURRENTPAGE, "0");
    EXPECT_EQ(get(eps, P_CURRENTPAGE), "1");
    set(eps, P_CURRENTPAGE, "3");
    // A new text with fewer pages keeps the current page inside it.
    set(eps, P_POSTSCRIPT, "%!PS\n%%Page: 1 1\nA\n%%Page: 2 2\nB\n");
    EXPECT_EQ(get(eps, P_CURRENTPAGE), "2");
    set(eps, P_POSTSCRIPT, "%!PS\n%%Page: 1 1\nA\n");
    EXPECT_EQ(get(eps, P_PAGECOUNT), "1");
    set(eps, P_POSTSCRIPT, "%!PS\n");
    // Without page comments the stored count is 0 while the property reports 1, so the two must
    // not be used for each other.
    EXPECT_EQ(eps.getpagecount(), 0);
    EXPECT_EQ(get(eps, P_PAGECOUNT), "1");
}

TEST_F(EPSTest, PropertiesAndTheirErrors)
{
    KXEPS eps;
    EXPECT_EQ(get(eps, P_BOUNDINGBOX), "0,0,612,792");
    EXPECT_EQ(get(eps, P_RETAINPOSTSCRIPT), "true");
    EXPECT_EQ(get(eps, P_RETAINIMAGE), "false");
    EXPECT_EQ(get(eps, P_SCALE), "0.5");
    set(eps, P_POSTSCRIPT, "%!PS\n%%BoundingBox: 0 0 200 100\n");
    // 5 bytes for the first line, 27 for the box comment and 1 for the NUL. getsize() leaves the
    // NUL out.
    EXPECT_EQ(get(eps, P_SIZE), "33"); // the text and its NUL
    EXPECT_EQ(get(eps, P_POSTSCRIPT), "%!PS\n%%BoundingBox: 0 0 200 100\n");
    EXPECT_EQ(get(eps, P_BOUNDINGBOX), "0,0,200,100");
    set(eps, P_BOUNDINGBOX, "10,10,10,10");
    EXPECT_EQ(get(eps, P_XEXTENT) + " " + get(eps, P_YEXTENT), "1 1");
    set(eps, P_BOUNDINGBOX, "-5,7,95,57");
    EXPECT_EQ(get(eps, P_XOFFSET) + " " + get(eps, P_YOFFSET) + " " + get(eps, P_XEXTENT), "-5 7 100");
    set(eps, P_PROLOG, "/x 1 def");
    set(eps, P_ANGLE, "-90");
    EXPECT_EQ(get(eps, P_PROLOG) + "|" + get(eps, P_ANGLE), "/x 1 def|-90");

    // Each row is a value that its property must refuse, with the error code expected: 354 where a
    // number is wanted, 352 for true or false, and 356 for a rectangle of three numbers.
    struct Bad {
        Properties which;
        const char *value;
        const char *code;
    } bad[] = {
        {P_BOUNDINGBOX, "1,2,3", "356"}, {P_ANGLE, "steep", "354"},
        {P_XSCALE, "big", "354"},        {P_SCALE, "", "354"},
        {P_RETAINIMAGE, "maybe", "352"}, {P_SCALEINDEPENDENTLY, "2", "352"},
        {P_CURRENTPAGE, "next", "354"},  {P_XEXTENT, "wide", "354"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.value);
        std::string before = get(eps, P_BOUNDINGBOX) + get(eps, P_ANGLE) + get(eps, P_XSCALE);
        // Errors left from the row before would otherwise show up in codes() and spoil the
        // comparison.
        KXeerror->clear();
        KXExecPoint ep;
        ep.copysvalue(b.value);
        EXPECT_EQ(eps.setprop(0, b.which, ep, KXString("", 0), KXString("", 0), false), ES_ERROR);
        EXPECT_EQ(codes(KXeerror), b.code);
        // A refused value must leave the object as it was; the box, the angle and the horizontal
        // scale stand for its state.
        EXPECT_EQ(get(eps, P_BOUNDINGBOX) + get(eps, P_ANGLE) + get(eps, P_XSCALE), before);
    }
    KXExecPoint ep;
    ep.copysvalue("5");
    // The size follows from the text, so setting it fails even with a valid number.
    EXPECT_EQ(eps.setprop(0, P_SIZE, ep, KXString("", 0), KXString("", 0), false), ES_ERROR);
}

TEST_F(EPSTest, ScaleFitsTheBoxIntoTheRectangle)
{
    KXEPS eps;
    // With both flags off nothing is taken from the rectangle, and the expected scales can use its
    // full width and height.
    eps.setflag(false, F_TRAVERSAL_ON | F_SHOW_BORDER);
    set(eps, P_BOUNDINGBOX, "0,0,400,100");
    // 200 x 100 against 400 x 100: the width decides.
    eps.setrect({0, 0, 200, 100});
    // The smaller ratio wins: 200/400 is 0.5 and 100/100 is 1, so the whole box fits.
    EXPECT_DOUBLE_EQ(eps.getxscale(), 200 * KXEPS::xf / 400);
    EXPECT_DOUBLE_EQ(eps.getyscale(), eps.getxscale());
    // 200 x 10: the height decides (the horizontal factor is used for both).
    eps.setrect({0, 0, 200, 10});
    // Here 10/100 = 0.1 is below 200/400 = 0.5.
    EXPECT_DOUBLE_EQ(eps.getxscale(), 10 * KXEPS::xf / 100);
    // A move keeps the scale.
    set(eps, P_SCALE, "3");
    eps.setrect({50, 50, 200, 10});
    EXPECT_EQ(get(eps, P_XSCALE), "3");
    // Independent scales; the border and focus border are taken off first.
    set(eps, P_SCALEINDEPENDENTLY, "true");
    // Switching the property on works out both scales at once, replacing the 3 set above; each
    // axis now has its own ratio and its own factor, xf or yf.
    EXPECT_DOUBLE_EQ(eps.getxscale(), 200 * KXEPS::xf / 400);
    EXPECT_DOUBLE_EQ(eps.getyscale(), 10 * KXEPS::yf / 100);
    set(eps, P_BORDERWIDTH, "2");
    set(eps, P_SHOWBORDER, "true");
    // A border of 2 on both sides leaves 200 - 4 = 196 for the picture.
    EXPECT_DOUBLE_EQ(eps.getxscale(), 196 * KXEPS::xf / 400);
    // Setting one axis's scale moves that extent to match the rectangle.
    set(eps, P_XSCALE, "0.5");
    // This is the scale formula solved for the extent, rounded to the nearest whole number. It
    // takes the full width of 200, border included.
    EXPECT_EQ(eps.getxextent(), uint16_t(200 * KXEPS::xf / 0.5 + 0.5));
    EXPECT_EQ(get(eps, P_XSCALE), "0.5");
}

TEST_F(EPSTest, RecordBytesAndRoundTrip)
{
    KXEPS eps;
    eps.setid(12);
    text(eps, "%!PS\n%%BoundingBox: 1 2 31 42\n%%Page: 1 1\nA\n%%Page: 2 2\nB\n");
    set(eps, P_PROLOG, "/p{}def");
    set(eps, P_ANGLE, "45");
    set(eps, P_CURRENTPAGE, "2");
    set(eps, P_SCALE, "0.5");
    std::string ps = textof(eps);
    // Order of the fields: text length and text, prolog, scale, angle, the two offsets, the two
    // extents, current page, page count, then one offset for each page. A scale is stored times
    // 65535 with the fraction cut, so 0.5 becomes 32767.
    std::string fields = u32(uint32_t(ps.size())) + ps + s2("/p{}def") + u32(32767) + u16(45) + u16(1) +
                         u16(2) + u16(30) + u16(40) + u16(2) + u16(2) + u32(uint32_t(ps.find("%%Page: 1"))) +
                         u32(uint32_t(ps.find("%%Page: 2")));
    std::string bytes = saved(eps);
    EXPECT_EQ(bytes, std::string(1, '\23') + objectrecord(eps) + fields);

    KXEPS back;
    uint32_t left;
    // loaded() takes the record without its leading tag byte. One byte left over, the tag in NEXT,
    // shows that the reader took exactly the record and no more.
    ASSERT_EQ(loaded(back, bytes.substr(1) + NEXT, "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_DOUBLE_EQ(back.getxscale(), 32767 / 65535.0);
    EXPECT_EQ(textof(back), ps);
    // The record holds no NUL after the text, so the reader has to add one beyond the counted
    // size.
    EXPECT_EQ(back.getpostscript()[back.getsize()], '\0');
    EXPECT_EQ(back.getcurrentpage(), 2);
    // The scale read back is slightly under 0.5, yet it must be written as 32767 again, so that
    // repeated saving does not change the file.
    EXPECT_EQ(saved(back), bytes);

    // Independent scales add the y scale; a file of 1.3 has no pages.
    set(eps, P_SCALEINDEPENDENTLY, "true");
    set(eps, P_XSCALE, "1");
    set(eps, P_YSCALE, "2");
    std::string two = saved(eps);
    std::string control = objectrecord(eps);
    // Skips the tag, the common object part, the 4-byte length, the text and the 10 bytes of the
    // prolog (2 of length, 7 characters, a NUL). The scales 1 and 2 are then stored as 65535 and
    // 131070.
    EXPECT_EQ(two.substr(1 + control.size() + 4 + ps.size() + 10, 8), u32(65535) + u32(131070));
    // The common object part is also laid out by version, so it is built under the older number;
    // the current one is put back straight after.
    KXstackfileversion = 2400;
    std::string oldcontrol = objectrecord(eps);
    KXstackfileversion = 2700;
    // The object part comes from eps, which has independent scales, so two scales follow the empty
    // prolog. The record ends with the extents, and the reader must supply page 1 and a count of 0
    // itself.
    std::string old = oldcontrol + u32(2) + "AB" + s2(nullptr) + u32(65535) + u32(32767) + u16(0) + u16(0) +
                      u16(0) + u16(10) + u16(20);
    KXEPS v13;
    ASSERT_EQ(loaded(v13, old + NEXT, "1.3", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(textof(v13), "AB");
    EXPECT_DOUBLE_EQ(v13.getyscale(), 32767 / 65535.0);
    EXPECT_EQ(v13.getcurrentpage(), 1);
    EXPECT_EQ(v13.getpagecount(), 0);
}

TEST_F(EPSTest, RetainedImageTravelsWithItsOwnRecord)
{
    KXEPS eps;
    eps.setid(3);
    set(eps, P_RETAINIMAGE, "true");
    // No image was ever rendered: the record says none, and the setting stays in memory.
    std::string none = saved(eps);
    KXEPS plain;
    uint32_t left;
    ASSERT_EQ(loaded(plain, none.substr(1) + NEXT, "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_FALSE(plain.getflag(F_RETAIN_IMAGE));
    // Saving clears the flag only in the written record; the object being saved must still have it
    // afterwards.
    EXPECT_TRUE(eps.getflag(F_RETAIN_IMAGE));

    // A record with an image: tag 14 and the image's record after the extents.
    KXImage picture;
    picture.setid(4);
    std::string image = saved(picture);
    ASSERT_EQ(image[0], '\16');
    std::string control;
    {
        // A throwaway object with the flag set supplies the common part that announces an image.
        // It is never saved itself, having no image to write.
        KXEPS shape;
        shape.setid(3);
        shape.setflag(true, F_RETAIN_IMAGE);
        control = objectrecord(shape);
    }
    std::string record = control + u32(0) + s2(nullptr) + u32(32767) + u16(0) + u16(0) + u16(0) + u16(612) +
                         u16(792) + image + u16(1) + u16(0);
    KXEPS with;
    ASSERT_EQ(loaded(with, record + NEXT, "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    ASSERT_NE(with.getimage(), nullptr);
    EXPECT_EQ(with.getimage()->getparent(), &with);
    // Reading and saving again gives the same bytes, so the image's own record passes through
    // unchanged too.
    EXPECT_EQ(saved(with), "\23" + record);
    // A copy has its own image.
    KXEPS copy(with);
    // Each object holds a separate image whose parent is that object; a shared one could name only
    // one of them.
    ASSERT_NE(copy.getimage(), nullptr);
    EXPECT_NE(copy.getimage(), with.getimage());
    EXPECT_EQ(copy.getimage()->getparent(), &copy);

    // Another tag where the image should be is a damaged record.
    std::string wrong = record;
    // The image's tag sits 20 bytes after the common part: 4 for the empty text's length, 2 for
    // the empty prolog, 4 for the single scale and 10 for angle, offsets and extents.
    wrong[control.size() + 4 + 2 + 4 + 10] = '\12';
    KXEPS damaged;
    EXPECT_NE(loaded(damaged, wrong + NEXT, "2.7", left), IO_NORMAL);
}

TEST_F(EPSTest, DamagedRecordsFailWithoutCrashing)
{
    KXEPS eps;
    eps.setid(6);
    text(eps, "%!PS\n%%Page: 1 1\nA\n%%Page: 2 2\nB\n");
    set(eps, P_PROLOG, "pro");
    set(eps, P_SCALEINDEPENDENTLY, "true");
    std::string bytes = saved(eps).substr(1);
    // Cuts the record at every possible length, so each field in turn is the one that ends early.
    // Two pages and independent scales are set above so that those optional fields are covered as
    // well.
    for (size_t n = 0; n < bytes.size(); n++) {
        KXEPS back;
        uint32_t left;
        EXPECT_NE(loaded(back, bytes.substr(0, n), "2.7", left), IO_NORMAL) << n;
    }
    // A count of text bytes far beyond the record fails before allocating for it.
    KXEPS big;
    uint32_t left;
    EXPECT_NE(loaded(big, objectrecord(eps) + u32(0xFFFFFFF0u) + "abc", "2.7", left), IO_NORMAL);

    // Page offsets beyond the text are drawn as the text's end, not read past it.
    std::string control = objectrecord(eps);
    // The common part comes from eps with its independent scales, hence two scale fields. The text
    // is 4 bytes long, while the first page offset lies far outside it.
    std::string lies = control + u32(4) + "%!PS" + s2(nullptr) + u32(65535) + u32(65535) + u16(0) + u16(0) +
                       u16(0) + u16(10) + u16(10) + u16(2) + u16(2) + u32(0xFFFFFF00u) + u32(3);
    KXEPS liar;
    // Such offsets do not make loading fail, so the drawing code has to limit them itself.
    ASSERT_EQ(loaded(liar, lies + NEXT, "2.7", left), IO_NORMAL);
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(16, 16, false, false, KXG_defaultcolors()));
    liar.setrect({0, 0, 10, 10});
    // No pixel is checked; the test passes if drawing returns without reading outside the text.
    liar.draw(dc.get(), liar.getrect(), false);
}

TEST_F(EPSTest, ImportReadsTheFileNamesAndSizesTheObject)
{
    const std::string doc = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\nshowpage\n";
    IO_header *stream = KXS_fakeopen(doc.data(), uint32_t(doc.size()));
    KXEPS eps;
    eps.setflag(true, F_SHOW_BORDER);
    // Without the focus border only the ordinary border adds to the size. Both settings must come
    // before the import, which works out the rectangle from them.
    eps.setflag(false, F_TRAVERSAL_ON);
    set(eps, P_BORDERWIDTH, "2");
    ASSERT_TRUE(eps.import("some/folder/chart.eps", stream));
    KXS_close(stream);
    // Only the part after the last slash becomes the name.
    EXPECT_STREQ(eps.getname(), "chart.eps");
    EXPECT_EQ(textof(eps), doc);
    EXPECT_EQ(eps.getsize(), doc.size());
    // The fit formula turned round: extent times the default scale of 0.5, divided by the axis
    // factor, plus 2 for the border on each side. The result is cut to a whole number.
    EXPECT_EQ(eps.getrect().width, uint16_t(200 * 0.5 / KXEPS::xf + 4));
    EXPECT_EQ(eps.getrect().height, uint16_t(100 * 0.5 / KXEPS::yf + 4));
}

TEST_F(EPSTest, DrawsAPlaceholderBoxWithBorder)
{
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(40, 30, false, false, KXG_defaultcolors()));
    KXColor white = {0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 7};
    dc->setforeground(white);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    // Fills everything with white first, so that the pixels outside the object have a known colour
    // to be compared with.
    dc->fillrect({0, 0, 40, 30});
    KXEPS *eps = new KXEPS;
    stack->appendcontrol(eps);
    card->newcontrol(eps, false);
    eps->open();
    // Without the focus border and the 3D look, the border is one flat pixel wide and lies right
    // at the edge of the rectangle.
    eps->setflag(false, F_TRAVERSAL_ON | F_3D);
    eps->setflag(true, F_SHOW_BORDER | F_OPAQUE);
    set(*eps, P_BORDERWIDTH, "1");
    set(*eps, P_FORECOLOR, "255,0,0");
    set(*eps, P_BACKCOLOR, "0,0,255");
    set(*eps, P_BORDERCOLOR, "0,255,0");
    eps->setrect({4, 4, 32, 22});
    eps->draw(dc.get(), eps->getrect(), false);
    KXBitmap *b = dc->lock();
    pngdump::write("eps-placeholder", reinterpret_cast<uint32_t *>(b->data), b->width, b->height,
                   b->bytes_per_line);
    // Rows are bytes_per_line apart, so the row is found in bytes before the pixel is indexed. The
    // mask drops the top byte and leaves red, green and blue. Valid only between lock() and
    // unlock().
    auto at = [b](int x, int y) {
        return reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(4, 4), 0x00FF00u);   // the border
    // The last pixel inside is at 4 + 32 - 1 = 35 and 4 + 22 - 1 = 25, so (36, 26) below is the
    // first one outside.
    EXPECT_EQ(at(35, 25), 0x00FF00u); // its opposite corner
    EXPECT_EQ(at(5, 5), 0xFF0000u);   // the box inside the border, in the foreground colour
    EXPECT_EQ(at(34, 5), 0xFF0000u);
    EXPECT_EQ(at(5, 15), 0xFF0000u);
    EXPECT_EQ(at(12, 15), 0x0000FFu); // the opaque background
    EXPECT_EQ(at(3, 3), 0xFFFFFFu);   // outside
    EXPECT_EQ(at(36, 26), 0xFFFFFFu);
    dc->unlock(b);
}

} // namespace
