// Colour texts (names, "#" forms, numbers, palette indexes, colour lists), the colour-name table
// and the standard palette; the screen device's colours and its rasters (making, copying, pixel
// access, scaling).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "colornames.h"
#include "execpoint.h"
#include "object.h"
#include "raster.h"
#include "uidc.h"

namespace
{

// A negative red switches off the component checks for that row, as in the YellowGreen row, which
// only proves that the name is found. When ok or named is false, the name must come back null.
struct ParseCase {
    const char *text;
    bool ok;
    int red, green, blue; // 16-bit components expected when ok
    bool named;           // the name is a copy of the text (name and "#" forms)
};

// Components are 16 bits wide, and an 8-bit value v is widened as v * 257, which repeats its byte:
// 255 gives 65535 and 173 gives 44461.
const int F = 65535;

// Hexadecimal parts are widened by repeating their leading digits: "a" becomes 0xaaaa, "12"
// becomes 0x1212 and "123" becomes 0x1231. Three numbers are components, while a lone number is a
// palette index, so "255" is the dark grey entry 17,17,17 and not a component.
const ParseCase parsecases[] = {
    // Every form of pure red.
    {"255,0,0", true, F, 0, 0, false},
    {"red", true, F, 0, 0, true},
    {"Red", true, F, 0, 0, true},
    {"RED", true, F, 0, 0, true},
    {"#f00", true, F, 0, 0, true},
    {"#ff0000", true, F, 0, 0, true},
    {"#FF0000", true, F, 0, 0, true},
    {"#fff000000", true, F, 0, 0, true},
    {"#ffff00000000", true, F, 0, 0, true},
    {" 255 , 0 , 0 ", true, F, 0, 0, false},
    // The widening of each hexadecimal part to 16 bits.
    {"#abc", true, 0xaaaa, 0xbbbb, 0xcccc, true},
    {"#123456", true, 0x1212, 0x3434, 0x5656, true},
    {"#123456789", true, 0x1231, 0x4564, 0x7897, true},
    {"#123456789abc", true, 0x1234, 0x5678, 0x9abc, true},
    // Names: white space and case do not matter.
    {"Light Blue", true, 173 * 257, 216 * 257, 230 * 257, true},
    {"lightblue", true, 173 * 257, 216 * 257, 230 * 257, true},
    {"LIGHTBLUE", true, 173 * 257, 216 * 257, 230 * 257, true},
    {"light\tblue\n", true, 173 * 257, 216 * 257, 230 * 257, true},
    {"Gray50", true, 116 * 257, 113 * 257, 112 * 257, true},
    {"gray 100", true, F, F, F, true},
    {"Transparent", true, 21 * 257, 5 * 257, 23 * 257, true},
    {"AliceBlue", true, 239 * 257, 247 * 257, F, true},
    {"YellowGreen", true, -1, -1, -1, true}, // the last entry: found
    // Palette indexes: below 1 is entry 1, above 256 is entry 256.
    {"0", true, F, F, F, false},
    {"1", true, F, F, F, false},
    {"-5", true, F, F, F, false},
    {"300", true, 0, 0, 0, false},
    {"256", true, 0, 0, 0, false},
    {"216", true, 238 * 257, 0, 0, false},
    {"2", true, F, F, 204 * 257, false},
    {"215", true, 0, 0, 51 * 257, false},
    {"226", true, 0, 238 * 257, 0, false},
    {"245", true, 0, 0, 17 * 257, false},
    {"246", true, 238 * 257, 238 * 257, 238 * 257, false},
    {"255", true, 17 * 257, 17 * 257, 17 * 257, false},
    // Failures.
    {"255,0", false, 0, 0, 0, false},
    {"#ff00", false, 0, 0, 0, false},
    {"#gg0000", false, 0, 0, 0, false},
    {"#", false, 0, 0, 0, false},
    {"#ff 000", false, 0, 0, 0, false},
    {"", false, 0, 0, 0, false},
    {"   ", false, 0, 0, 0, false},
    {"reddish", false, 0, 0, 0, false},
    {"re", false, 0, 0, 0, false},
    {"Grey", false, 0, 0, 0, false},
    {"12abc", false, 0, 0, 0, false},
};

// KXU_iscolor must accept exactly the texts that KXU_parsecolor accepts, so a form added to one
// has to be added to the other.
TEST(ColourParse, CaseTable)
{
    for (const ParseCase &c : parsecases) {
        KXColor color;
        // No expected component in the table is 1, so a parser that reports success without
        // writing the colour fails the checks below.
        color.red = color.green = color.blue = 1;
        // Starting from a name that is not null shows that number forms and failures clear it too.
        // It has to come from new[], because the parser releases it.
        char *name = new char[2]{'x', '\0'}; // freed by the parser
        bool ok = KXU_parsecolor(KXString(c.text), color, name);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.red >= 0) {
            EXPECT_EQ(color.red, c.red) << c.text;
            EXPECT_EQ(color.green, c.green) << c.text;
            EXPECT_EQ(color.blue, c.blue) << c.text;
        }
        // The flags are compared only for names and "#" forms, since the number forms leave them
        // as they were.
        if (ok && c.named) {
            ASSERT_NE(name, nullptr) << c.text;
            EXPECT_STREQ(name, c.text);
            EXPECT_EQ(color.flags, KX_COLOR_SET) << c.text;
        } else
            EXPECT_EQ(name, nullptr) << c.text;
        EXPECT_EQ(KXU_iscolor(KXString(c.text)), c.ok) << c.text;
        // After a successful name or "#" form the caller owns the copied text. In the other cases
        // name is null and delete[] does nothing.
        delete[] name;
    }
}

// A number form leaves flags and pixel alone, so a caller that needs the colour marked as set must
// do that itself. A name leaves pixel alone as well.
TEST(ColourParse, NumberFormsSetOnlyTheComponents)
{
    KXColor color;
    color.pixel = 42;
    color.flags = 0;
    char *name = nullptr;
    ASSERT_TRUE(KXU_parsecolor(KXString("1,2,3"), color, name));
    EXPECT_EQ(color.flags, 0);
    EXPECT_EQ(color.pixel, 42u);
    EXPECT_EQ(color.red, 257);
    EXPECT_EQ(color.green, 514);
    EXPECT_EQ(color.blue, 771);
    ASSERT_TRUE(KXU_parsecolor(KXString("blue"), color, name));
    EXPECT_EQ(color.pixel, 42u);
    delete[] name;
}

// "0,0,128" is the same colour as navy but is still refused: the lookup decides by the form of the
// text, not by whether it denotes a colour.
TEST(ColourParse, LookupTakesOnlyNamesAndHexForms)
{
    KXColor color;
    EXPECT_TRUE(KXU_lookupcolor(KXString("navy"), color));
    EXPECT_EQ(color.blue, 128 * 257);
    EXPECT_TRUE(KXU_lookupcolor(KXString("#000080"), color));
    EXPECT_FALSE(KXU_lookupcolor(KXString("0,0,128"), color));
    EXPECT_FALSE(KXU_lookupcolor(KXString("5"), color));
}

// The order ignores case and is strict between neighbours, so two names that differ only in case
// cannot both be in the table.
TEST(ColourNames, TableIsSortedAndEveryNameIsFound)
{
    ASSERT_EQ(KXU_ncolornames(), 552);
    EXPECT_STREQ(KXU_colorname(0), "AliceBlue");
    EXPECT_STREQ(KXU_colorname(551), "YellowGreen");
    // An index equal to the count is the first one out of range and gives null.
    EXPECT_EQ(KXU_colorname(552), nullptr);
    for (uint16_t i = 0; i < KXU_ncolornames(); i++) {
        const char *n = KXU_colorname(i);
        if (i > 0) {
            EXPECT_LT(strcasecmp(KXU_colorname(uint16_t(i - 1)), n), 0) << n;
        }
        KXColor color;
        EXPECT_TRUE(KXU_lookupcolor(KXString(n), color)) << n;
    }
    // Digits sort as characters.
    int g1 = -1;
    for (uint16_t i = 0; i < KXU_ncolornames(); i++)
        if (strcmp(KXU_colorname(i), "Gray1") == 0)
            g1 = i;
    // Stops the test when Gray1 is missing; otherwise g1 would still be -1 and the lines below
    // would compare the wrong rows.
    ASSERT_GE(g1, 0);
    // A shorter name sorts before a longer one that begins with it, and '0' before '1', so Gray100
    // comes between Gray10 and Gray11 rather than after Gray99.
    EXPECT_STREQ(KXU_colorname(uint16_t(g1 + 1)), "Gray10");
    EXPECT_STREQ(KXU_colorname(uint16_t(g1 + 2)), "Gray100");
    EXPECT_STREQ(KXU_colorname(uint16_t(g1 + 3)), "Gray11");
}

// Several rows are not what the name suggests: Magenta is 244,62,255, Gray10 equals Gray1, and
// Gray50 has three unequal parts. Taking values from another colour table would fail here.
TEST(ColourNames, TellingRows)
{
    struct Row {
        const char *name;
        int r, g, b;
    } rows[] = {
        {"Black", 0, 0, 0},
        {"White", 255, 255, 255},
        {"Red", 255, 0, 0},
        {"Green", 0, 255, 0},
        {"Blue", 0, 0, 255},
        {"Yellow", 255, 255, 0},
        {"Cyan", 0, 255, 255},
        {"Magenta", 244, 62, 255},
        {"Orange", 248, 122, 23},
        {"Brown", 152, 5, 23},
        {"Purple", 142, 53, 239},
        {"Pink", 250, 175, 190},
        {"Navy", 0, 0, 128},
        {"DarkGreen", 0, 100, 0},
        {"LightBlue", 173, 216, 230},
        {"Gray", 190, 190, 190},
        {"Gray0", 0, 0, 0},
        {"Gray1", 21, 5, 23},
        {"Gray10", 21, 5, 23},
        {"Gray25", 52, 40, 38},
        {"Gray50", 116, 113, 112},
        {"Gray75", 185, 184, 182},
        {"Gray100", 255, 255, 255},
        {"Transparent", 21, 5, 23},
        {"AliceBlue", 239, 247, 255},
        {"AntiqueWhite", 249, 232, 210},
        {"AntiqueWhite1", 254, 237, 214},
        {"AntiqueWhite2", 235, 219, 197},
        {"AntiqueWhite3", 200, 185, 166},
        {"AntiqueWhite4", 129, 116, 104},
    };
    for (const Row &r : rows) {
        KXColor c;
        ASSERT_TRUE(KXU_lookupcolor(KXString(r.name), c)) << r.name;
        EXPECT_EQ(c.red, r.r * 257) << r.name;
        EXPECT_EQ(c.green, r.g * 257) << r.name;
        EXPECT_EQ(c.blue, r.b * 257) << r.name;
    }
}

// Six levels per component give 216 colours, less black, so the cube fills entries 1 to 215. Four
// ramps of ten entries follow (red from 216, green from 226, blue from 236, grey from 246), and
// black is entry 256.
TEST(ColourPalette, CubeRampsAndBlack)
{
    // Entry n of the cube: red changes slowest, blue fastest, black omitted.
    static const int cube[6] = {255, 204, 153, 102, 51, 0};
    for (int n = 1; n <= 215; n++) {
        KXColor c;
        KXU_paletteentry(n, c);
        int i = n - 1;
        // The zero-based index is read as three base-6 digits. For n = 215, i is 214 and the
        // digits are 5, 5 and 4, giving 0,0,51; the next step would be black.
        EXPECT_EQ(c.red, cube[i / 36] * 257) << n;
        EXPECT_EQ(c.green, cube[(i / 6) % 6] * 257) << n;
        EXPECT_EQ(c.blue, cube[i % 6] * 257) << n;
    }
    KXColor c;
    // Entries 225 and 235 are the dark ends of the red and green ramps, and 236 is the bright
    // start of the blue one, so these checks pin the borders between ramps.
    KXU_paletteentry(225, c);
    EXPECT_EQ(c.red, 17 * 257);
    KXU_paletteentry(235, c);
    EXPECT_EQ(c.green, 17 * 257);
    EXPECT_EQ(c.red, 0);
    KXU_paletteentry(236, c);
    EXPECT_EQ(c.blue, 238 * 257);
    KXU_paletteentry(256, c);
    EXPECT_EQ(c.red + c.green + c.blue, 0);
}

TEST(ColourLists, LinesEmptyLinesAndFailures)
{
    KXColor colors[4];
    char *names[4] = {};
    // A flag value other than 0 shows that the parser itself clears the entries for empty lines
    // and for those past the end of the list.
    for (KXColor &c : colors)
        c.flags = 9;
    ASSERT_TRUE(KXU_parsecolors(KXString("red\n\n1,2,3"), colors, names, 4));
    EXPECT_EQ(colors[0].flags, KX_COLOR_SET);
    EXPECT_STREQ(names[0], "red");
    // An empty line keeps its place in the list: entry 1 is marked unset and "1,2,3" still goes to
    // entry 2.
    EXPECT_EQ(colors[1].flags, 0);
    EXPECT_EQ(names[1], nullptr);
    // Here a number form is marked as set, unlike in KXU_parsecolor, because flags is what tells a
    // filled entry from an empty line.
    EXPECT_EQ(colors[2].flags, KX_COLOR_SET);
    EXPECT_EQ(colors[2].blue, 3 * 257);
    EXPECT_EQ(names[2], nullptr);
    EXPECT_EQ(colors[3].flags, 0); // beyond the last line

    // Lines beyond the count are ignored, even when they are not colours.
    ASSERT_TRUE(KXU_parsecolors(KXString("blue\ngreen\nnot a colour"), colors, names, 2));
    EXPECT_STREQ(names[0], "blue");
    EXPECT_STREQ(names[1], "green");

    // A bad line fails the call and frees the names gathered so far.
    EXPECT_FALSE(KXU_parsecolors(KXString("white\nblack\n1,2"), colors, names, 4));
    for (char *n : names)
        EXPECT_EQ(n, nullptr);
    // Colours are not rolled back on failure. The previous call left blue here, with red 0, so
    // 65535 can only come from "white"; a caller that needs its old colours must keep a copy.
    EXPECT_EQ(colors[0].red, 65535); // parsed before the failure
}

// ---- the screen device ----

std::string value(KXExecPoint &ep)
{
    // The value has to be turned into text before its string is read, since it may be held as a
    // number.
    ep.tos();
    KXString v = ep.getsvalue();
    // An empty value may have a null pointer, which std::string must not be given. The length is
    // passed along, so the text need not end in a zero byte.
    return std::string(v.getstring() != nullptr ? v.getstring() : "", v.getlength());
}

TEST(DeviceColours, NamesListAndFixedTable)
{
    KXUIDC dc;
    KXExecPoint ep;
    dc.getcolornames(ep);
    std::string names = value(ep);
    EXPECT_EQ(names.compare(0, 24, "AliceBlue\nAntiqueWhite\nA"), 0);
    // The last newline is directly followed by the last name, so the list has no newline at its
    // end.
    EXPECT_EQ(names.size() - names.rfind('\n'), strlen("\nYellowGreen"));
    // Counting starts at 1 because newlines separate the names: 551 newlines make 552 lines.
    size_t lines = 1;
    for (char c : names)
        lines += c == '\n';
    EXPECT_EQ(lines, 552u);
    // Not a colour-mapped screen: the table is "fixed" and cannot be set.
    dc.getcolors(ep);
    EXPECT_EQ(value(ep), "fixed");
    EXPECT_FALSE(dc.setcolors(KXString("red")));
    KXColor c;
    char *name = nullptr;
    EXPECT_TRUE(dc.parsecolor(KXString("Gray50"), c, name));
    EXPECT_STREQ(name, "Gray50");
    delete[] name;
    EXPECT_FALSE(dc.lookupcolor(KXString("1,2,3"), c));
}

TEST(DeviceColours, ChangingAColourSetting)
{
    KXColor c;
    c.red = c.green = c.blue = 0;
    char *name = nullptr;
    KXExecPoint ep;
    ep.copysvalue("Light Blue", 10);
    ASSERT_EQ(KXU_change_color(c, name, ep, 1, 1), ES_NORMAL);
    EXPECT_STREQ(name, "Light Blue");
    EXPECT_EQ(c.red, 173 * 257);
    ep.copysvalue("0,0,255", 7);
    ASSERT_EQ(KXU_change_color(c, name, ep, 1, 1), ES_NORMAL);
    // A number form has no name to keep, so the "Light Blue" of the earlier call is dropped.
    // Otherwise the setting would go on showing a name that no longer matches its colour.
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(c.blue, 65535);
    EXPECT_EQ(c.red, 0);
    // A text that is not a colour changes nothing.
    ep.copysvalue("bogus", 5);
    EXPECT_EQ(KXU_change_color(c, name, ep, 1, 1), ES_ERROR);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(c.blue, 65535);
    // A value held as a number works as a palette index: 216 is the first red ramp entry, 238,0,0.
    ep.setint(216);
    ASSERT_EQ(KXU_change_color(c, name, ep, 1, 1), ES_NORMAL);
    EXPECT_EQ(c.red, 238 * 257);
}

TEST(DeviceColours, DropperWithoutAScreenPicksPixelZero)
{
    KXUIDC dc;
    KXColor c;
    // The pixel and components start at other values, so the zeros below prove that dropper wrote
    // them.
    c.pixel = 99;
    c.red = c.green = c.blue = 7;
    dc.dropper(nullptr, 5, 5, &c);
    EXPECT_EQ(c.pixel, 0u);
    EXPECT_EQ(c.red + c.green + c.blue, 0);
}

// ---- rasters ----

struct Raster {
    // The device is held by reference and used in the destructor, so it must outlive the raster.
    // Declaring the KXUIDC first in each test ensures this, as locals are destroyed in reverse
    // order.
    KXUIDC &dc;
    KXBitmap *b;
    Raster(KXUIDC &d, KXBitmap *image) : dc(d), b(image) {}
    // Each bitmap belongs to one Raster, which gives it back to the device even when an ASSERT
    // leaves the test early.
    ~Raster() { dc.destroyimage(b); }
};

TEST(Rasters, MakeCopyAndRead)
{
    KXUIDC dc;
    Raster r(dc, dc.createimage(8, 10, 2, true, 255, false, false));
    ASSERT_NE(r.b, nullptr);
    // Rows are padded to whole 32-bit units: 10 pixels of 8 bits need 10 bytes and take 12.
    EXPECT_EQ(r.b->bytes_per_line, 12u);
    EXPECT_EQ(r.b->depth, 8);
    EXPECT_EQ(r.b->bits_per_pixel, 8);
    EXPECT_EQ(r.b->format, 1);
    EXPECT_EQ(r.b->bitmap_unit, 32);
    EXPECT_EQ(r.b->bitmap_pad, 32);
    // 24 bytes are two rows of 12, so the fill value must reach the padding as well.
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(r.b->data[i], 255) << i;
    // 33 pixels of one bit are one more than a 32-bit unit holds, so the row takes two units, 8
    // bytes.
    Raster one(dc, dc.createimage(1, 33, 1, true, 0, false, false));
    EXPECT_EQ(one.b->bytes_per_line, 8u);

    r.b->data[3] = 0x0F;
    // The true argument asks for an inverted copy: 0x0F becomes 0xF0 and 255 becomes 0. The copy
    // has its own buffer, so both rasters can be destroyed.
    Raster copy(dc, dc.copyimage(r.b, true));
    ASSERT_NE(copy.b, nullptr);
    EXPECT_NE(copy.b->data, r.b->data);
    EXPECT_EQ(copy.b->bytes_per_line, 12u);
    EXPECT_EQ(copy.b->data[3], 0xF0);
    EXPECT_EQ(copy.b->data[0], 0);

    // With no drawable the result is still a raster of the asked size, filled with zeros: 5 pixels
    // padded to 8 bytes, times 3 rows.
    Raster got(dc, dc.getimage(nullptr, 3, 4, 5, 3, false));
    ASSERT_NE(got.b, nullptr);
    EXPECT_EQ(got.b->width, 5);
    EXPECT_EQ(got.b->bits_per_pixel, 8);
    EXPECT_EQ(got.b->bytes_per_line, 8u);
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(got.b->data[i], 0);
}

TEST(Rasters, PixelAccessByBitsPerPixel)
{
    KXUIDC dc;
    Raster b8(dc, dc.createimage(8, 4, 2, true, 0, false, false));
    // Only the low 8 bits fit, so 0x1ab is stored as 0xab. A row of 4 pixels takes 4 bytes, which
    // puts pixel 2 of row 1 at byte 4 + 2.
    dc.setpixel(b8.b, 2, 1, 0x1ab);
    EXPECT_EQ(dc.getpixel(b8.b, 2, 1), 0xabu);
    EXPECT_EQ(b8.b->data[4 + 2], 0xab);

    Raster b32(dc, dc.createimage(32, 3, 2, true, 0, false, false));
    dc.setpixel(b32.b, 1, 1, 0x11223344);
    EXPECT_EQ(dc.getpixel(b32.b, 1, 1), 0x11223344u);
    Raster b16(dc, dc.createimage(16, 3, 2, true, 0, false, false));
    dc.setpixel(b16.b, 2, 0, 0xbeef);
    EXPECT_EQ(dc.getpixel(b16.b, 2, 0), 0xbeefu);

    // One bit, most significant first; set and cleared in the first plane only.
    Raster b1(dc, dc.createimage(1, 16, 1, true, 0, false, false));
    // Pixel 1 is bit 0x40 of byte 0 and pixel 9 is the same bit of byte 1. The value 5 still sets
    // just that one bit.
    dc.setpixel(b1.b, 1, 0, 5);
    dc.setpixel(b1.b, 9, 0, 1);
    EXPECT_EQ(b1.b->data[0], 0x40);
    EXPECT_EQ(b1.b->data[1], 0x40);
    dc.setpixel(b1.b, 1, 0, 0);
    EXPECT_EQ(b1.b->data[0], 0);

    // Two planes of one bit: the first plane is the most significant bit.
    Raster planes(dc, dc.createimage(1, 8, 1, true, 0, false, false));
    // The raster was made with one plane of 4 bytes, so a buffer of 8 replaces it when depth
    // becomes 2, and the second plane starts at byte 4. The new buffer is released with the
    // raster.
    planes.b->depth = 2;
    delete[] planes.b->data;
    planes.b->data = new uint8_t[8]{0x80, 0, 0, 0, 0xC0, 0, 0, 0};
    EXPECT_EQ(dc.getpixel(planes.b, 0, 0), 3u);
    // Pixel 1 is bit 0x40: clear in 0x80 and set in 0xC0, so the planes give 0 then 1, which is 1.
    EXPECT_EQ(dc.getpixel(planes.b, 1, 0), 1u);
    EXPECT_EQ(dc.getpixel(planes.b, 2, 0), 0u);

    // Two and four bits: the first pixel of a byte in its lowest bits; setting does nothing.
    Raster b2(dc, dc.createimage(2, 8, 1, true, 0, false, false));
    // 0xE4 is 11 10 01 00 in binary; read from the lowest pair up, that gives 0, 1, 2, 3.
    b2.b->data[0] = 0xE4; // pixels 0,1,2,3
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(dc.getpixel(b2.b, int16_t(x), 0), uint32_t(x));
    dc.setpixel(b2.b, 0, 0, 3);
    EXPECT_EQ(b2.b->data[0], 0xE4);
    Raster b4(dc, dc.createimage(4, 4, 1, true, 0, false, false));
    b4.b->data[0] = 0x5A;
    EXPECT_EQ(dc.getpixel(b4.b, 0, 0), 0xAu);
    EXPECT_EQ(dc.getpixel(b4.b, 1, 0), 0x5u);

    // Any other depth: 0, reported on standard error.
    Raster b24(dc, dc.createimage(24, 2, 1, true, 7, false, false));
    // Capturing has to begin before getpixel runs, or the message would escape to the real
    // standard error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dc.getpixel(b24.b, 0, 0), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "KXImage: ERROR unsupported depth 24\n");
}

// The target has four spare bytes of 0xEE, and one of them is returned after the dw pixels, so a
// scaler that writes past its width shows up in the comparison.
std::vector<int> row8(KXUIDC &dc, std::vector<uint8_t> src, uint16_t dw)
{
    std::vector<uint8_t> dst(dw + 4, 0xEE);
    dc.scaleline8(src.data(), dst.data(), uint16_t(src.size()), dw);
    return std::vector<int>(dst.begin(), dst.begin() + dw + 1);
}

TEST(Rasters, RowScaling)
{
    KXUIDC dc;
    // Doubling does not give each pixel exactly two places: 30 takes three and 40 only one. The
    // expected row fixes this rounding.
    EXPECT_EQ(row8(dc, {10, 20, 30, 40}, 8), (std::vector<int>{10, 10, 20, 20, 30, 30, 30, 40, 0xEE}));
    // Shrinking drops pixels without averaging: of each pair the first is kept, 10 and 30.
    EXPECT_EQ(row8(dc, {10, 20, 30, 40}, 2), (std::vector<int>{10, 30, 0xEE}));
    EXPECT_EQ(row8(dc, {10, 20, 30, 40}, 4), (std::vector<int>{10, 20, 30, 40, 0xEE}));
    EXPECT_EQ(row8(dc, {7}, 3), (std::vector<int>{7, 7, 7, 0xEE}));

    uint32_t src32[4] = {0x01010101, 0x02020202, 0x03030303, 0x04040404}, dst32[2] = {};
    dc.scaleline32((const uint8_t *)src32, (uint8_t *)dst32, 4, 2);
    EXPECT_EQ(dst32[0], 0x01010101u);
    EXPECT_EQ(dst32[1], 0x03030303u);

    // One bit: 1,0,1,1 to 8 pixels in one byte, most significant first.
    uint8_t bits = 0xB0, out[2] = {0xFF, 0xEE};
    // 0xB0 starts with the bits 1,0,1,1. Doubled they are 1,1,0,0,1,1,1,1, which is 0xCF, and the
    // 0xEE after it must survive.
    dc.scaleline1(&bits, out, 4, 8);
    EXPECT_EQ(out[0], 0xCF);
    EXPECT_EQ(out[1], 0xEE);
    // A last partial byte gets its low bits 0.
    uint8_t part[1] = {0xFF};
    // Six pixels leave two bits over in the byte. It starts as 0xFF, so zeros there show that they
    // were cleared.
    dc.scaleline1(&bits, part, 4, 6);
    EXPECT_EQ(part[0] & 0x03, 0);
    // Equal widths copy the row unchanged.
    uint8_t same[1] = {0};
    dc.scaleline1(&bits, same, 4, 4);
    EXPECT_EQ(same[0], 0xB0);
}

TEST(Rasters, ImageScaling)
{
    KXUIDC dc;
    Raster src(dc, dc.createimage(8, 2, 2, true, 0, false, false));
    src.b->data[0] = 1;
    src.b->data[1] = 2;
    // The second source row starts at byte 4, because the 2-pixel row is padded to 4 bytes.
    src.b->data[4] = 3;
    src.b->data[5] = 4;
    // Two rows to four: rows 1,1,2,2; two pixels to four.
    Raster big(dc, dc.createimage(8, 4, 4, true, 0xEE, false, false));
    dc.scaleimage(src.b, big.b);
    std::vector<int> rows;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            rows.push_back(dc.getpixel(big.b, int16_t(x), int16_t(y)));
    EXPECT_EQ(rows, (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    // Four rows back to one: the first row is kept.
    Raster small(dc, dc.createimage(8, 4, 1, true, 0xEE, false, false));
    // The widths are equal here, so only rows are dropped and the whole first row 1,1,2,2 arrives.
    dc.scaleimage(big.b, small.b);
    EXPECT_EQ(small.b->data[0], 1);
    EXPECT_EQ(small.b->data[3], 2);
}

// ---- placing an object relative to a rectangle ----

TEST(PositionRelative, AcrossAndDown)
{
    // Centring subtracts half the excess size: (100 - 31) / 2 is 34, so x is 10 - 34 = -24.
    // OP_LEFT puts the object outside the rect, 10 - 100 = -90, while OP_ALIGN_RIGHT makes the
    // right edges meet, 10 + 31 - 100 = -59.
    struct Case {
        Object_pos across, down;
        int x, y;
    } cases[] = {
        // A 100 x 20 object against the rect (10, 50, 31, 16).
        {OP_CENTER, OP_BOTTOM, -24, 66},       {OP_LEFT, OP_TOP, -90, 30},
        {OP_ALIGN_LEFT, OP_ALIGN_TOP, 10, 50}, {OP_ALIGN_RIGHT, OP_ALIGN_BOTTOM, -59, 46},
        {OP_RIGHT, OP_MIDDLE, 41, 48},         {OP_NONE, OP_NONE, 7, 8},
        {Object_pos(11), Object_pos(0), 7, 8},
    };
    for (const Case &c : cases) {
        KXObject o;
        // Starting at 7,8 makes an axis that is not moved visible: OP_NONE and values outside the
        // known positions must leave it there.
        o.setrect(KXRectangle{7, 8, 100, 20});
        o.positionrel(KXRectangle{10, 50, 31, 16}, c.across, c.down);
        EXPECT_EQ(o.getrect().x, c.x) << c.across << "," << c.down;
        EXPECT_EQ(o.getrect().y, c.y) << c.across << "," << c.down;
        EXPECT_EQ(o.getrect().width, 100);
        EXPECT_EQ(o.getrect().height, 20);
    }
    // A narrower object centred: half the (negative) difference rounded toward minus infinity.
    KXObject o;
    o.setrect(KXRectangle{0, 0, 10, 5});
    o.positionrel(KXRectangle{0, 0, 31, 10}, OP_CENTER, OP_MIDDLE);
    // (10 - 31) / 2 rounds down to -11 and is subtracted, giving 11; down the page (5 - 10) / 2
    // becomes -3, giving 3. Division that truncates toward zero would give 10 and 2.
    EXPECT_EQ(o.getrect().x, 11);
    EXPECT_EQ(o.getrect().y, 3);
}

} // namespace
