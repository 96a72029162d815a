// The graphic's record written out by hand from its layout: the fields of every style, markers,
// dashes and label, the rules of older versions, the antialiased bit in older formats, the
// graphic's part of the extended block; and the gradient's stream of 15 + 6 bytes per stop.

#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "bytestream.h"
#include "gradientfill.h"
#include "graphic.h"
#include "iofile.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace kxtest;

// The tag of a following record, which the reader of property sets looks at and leaves.
const std::string NEXT = "\4";

// Builds a point list as the record holds it: a count word, then an x and a y word for each point.
// Negative coordinates go through uint16_t, so -6 becomes 0xFFFA. An empty list gives only the
// zero count, which the tests use for "no markers".
std::string pts(std::initializer_list<KXPoint> list)
{
    std::string s = u16(uint16_t(list.size()));
    for (const KXPoint &p : list)
        s += u16(uint16_t(p.x)) + u16(uint16_t(p.y));
    return s;
}

// The array must come from malloc, since the setters of Shape release the previous one with free.
// The caller takes ownership.
KXPoint *mallocpoints(std::initializer_list<KXPoint> list)
{
    KXPoint *p = static_cast<KXPoint *>(malloc(sizeof(KXPoint) * list.size()));
    size_t i = 0;
    for (const KXPoint &q : list)
        p[i++] = q;
    return p;
}

// Gives the record's own fields to a test, as the properties and the loader would set them.
struct Shape : KXGraphic {
    // Replaces only the bits under F_G_STYLE, so flags set earlier, such as dashes or label,
    // survive a change of style.
    void style(Graphic_style s) { flags = (flags & ~(uint32_t)F_G_STYLE) | s; }
    // Replaces the array and its count together; the count is held in 16 bits. No flag is raised
    // here, unlike for dashes and labels.
    void setpoints(std::initializer_list<KXPoint> list)
    {
        free(points);
        points = mallocpoints(list);
        npoints = uint16_t(list.size());
    }
    void setmarkers(std::initializer_list<KXPoint> list)
    {
        free(markerpoints);
        markerpoints = mallocpoints(list);
        nmarkerpoints = uint16_t(list.size());
    }
    // Each dash length is a single byte. The flag has to go up with the data, because it marks the
    // graphic as having dashes.
    void setdashes(std::vector<uint8_t> d)
    {
        free(dashes);
        dashes = static_cast<uint8_t *>(malloc(d.size()));
        memcpy(dashes, d.data(), d.size());
        ndashes = uint16_t(d.size());
        flags |= F_G_DASHES;
    }
    // The label is allocated with new[], not malloc as the points and dashes are, so it is
    // released with delete[]. It is stored without a terminator, and labelsize alone says where it
    // ends.
    void setlabel(const char *text)
    {
        delete[] label;
        labelsize = uint16_t(strlen(text));
        label = new char[labelsize];
        memcpy(label, text, labelsize);
        flags |= F_G_LABEL;
    }
    uint16_t &arrows() { return arrowsize; }
    uint16_t &line() { return linesize; }
    uint16_t &corner() { return roundradius; }
    uint16_t &sides() { return nsides; }
    uint16_t &start() { return startangle; }
    uint16_t &arc() { return arcangle; }
    uint16_t &markerline() { return markerlsize; }
    float &miter() { return miterlimit; }
    KXGradientFill *&fill() { return fillgradient; }
    KXGradientFill *&stroke() { return strokegradient; }
    const uint8_t *getdashes() const { return dashes; }
    uint16_t getndashes() const { return ndashes; }
    // Built from the length because the text has no terminator. With a null label this relies on
    // labelsize being 0.
    std::string getlabel() const { return std::string(label != nullptr ? label : "", labelsize); }
};

class GraphicRecordTest : public World
{
  protected:
    void SetUp() override
    {
        World::SetUp();
        // The format version is a global that decides how records are written. 2700 goes with the
        // "2.7" that most tests pass to the reader.
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
    }
    void TearDown() override
    {
        // Tests that switch to 2400 do not switch back themselves, so the global is restored here
        // for whatever runs next.
        KXstackfileversion = 2700;
        World::TearDown();
    }
};

// Uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
// returns a value. The null check covers a stream without bytes, as std::string must not be built
// from a null pointer.
std::string streambytes(const KXGradientFill *g)
{
    KXObjectOutputStream out;
    EXPECT_EQ(KXGradientFillSerialize(g, out), IO_NORMAL);
    return std::string(out.getbytes() != nullptr ? out.getbytes() : "", out.getlength());
}

// Takes ints so that values above 127 can be listed without a narrowing error; each is then cut to
// one byte.
std::string hex(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

TEST(GradientStream, DefaultGradientBytesAndBothFormsAgree)
{
    KXGradientFill *g = nullptr;
    KXGradientFillInit(g, {0, 0, 100, 50});
    // The high half of 0x30 is kind 3, then come repeat 1 and two stops. Three points follow as
    // words, high byte first: (50, 25), the centre of the 100 by 50 rectangle, then (87, 25) and
    // (50, 43). Each stop is an offset word and a four-byte colour: 0 with 0xFF000000 and 0xFFFF
    // with 0xFFFFFFFF.
    const std::string expected =
        hex({0x30, 0x01, 0x02, 0x00, 0x32, 0x00, 0x19, 0x00, 0x57, 0x00, 0x19, 0x00, 0x32, 0x00,
             0x2B, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // 15 bytes of header and points plus 2 stops of 6 bytes.
    EXPECT_EQ(KXGradientFillMeasure(g), 27u);
    EXPECT_EQ(streambytes(g), expected);
    uint32_t size = 0;
    // This form returns a buffer that the caller must free. It is kept until the read below has
    // used it.
    uint8_t *buffer = KXGradientFillSerialize(g, size);
    ASSERT_EQ(size, 27u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), size), expected);

    // Read back into a gradient of other values, from the buffer and from a stream.
    KXGradientFill *b = nullptr;
    KXGradientFillInit(b, {10, 10, 10, 10});
    // Values that differ from the stream, so that a field the reader failed to overwrite would
    // show when the bytes are compared again.
    b->kind = 7;
    b->mirror = 1;
    uint32_t used = 0;
    KXGradientFillUnserialize(b, buffer, used);
    EXPECT_EQ(used, 27u);
    EXPECT_EQ(streambytes(b), expected);
    // The difference is not in the stream, so comparing bytes cannot check it; the reader has to
    // work it out again. The stops lie 65535 apart, and the integer division gives 65280.
    EXPECT_EQ(b->ramp[0].difference, 0xFF000000u / 65535);
    free(buffer);

    KXGradientFill *c = nullptr;
    KXGradientFillInit(c, {0, 0, 1, 1});
    c->wrap = 1;
    KXObjectInputStream in(expected.data(), uint32_t(expected.size()));
    EXPECT_EQ(KXGradientFillUnserialize(c, in), IO_NORMAL);
    EXPECT_EQ(streambytes(c), expected);
    // Also absent from the 27 bytes: after a read, old_origin has to hold this value whatever the
    // stream said.
    EXPECT_EQ(c->old_origin.x, INT16_MIN);
    KXGradientFillFree(g);
    KXGradientFillFree(b);
    KXGradientFillFree(c);
}

TEST(GradientStream, NoStopsAndEveryFieldRoundTrip)
{
    // flags: kind 4 radial, quality 1, mirror, wrap; repeat 9; no stops.
    const std::string empty = hex({0x47, 9, 0, 0xFF, 0xFE, 0, 1, 0, 2, 0, 3, 0x80, 0, 0x7F, 0xFF});
    KXGradientFill *g = nullptr;
    KXGradientFillInit(g, {0, 0, 10, 10});
    KXObjectInputStream in(empty.data(), uint32_t(empty.size()));
    ASSERT_EQ(KXGradientFillUnserialize(g, in), IO_NORMAL);
    EXPECT_EQ(g->kind, 4u);
    EXPECT_EQ(g->quality, 1u);
    EXPECT_EQ(g->mirror, 1u);
    EXPECT_EQ(g->wrap, 1u);
    EXPECT_EQ(g->repeat, 9);
    // The new gradient had two stops; reading a count of zero must leave none.
    EXPECT_EQ(g->ramp_length, 0);
    // 0xFFFE read as a signed word. The secondary point below uses both ends of the signed range,
    // 0x8000 and 0x7FFF.
    EXPECT_EQ(g->origin.x, -2);
    EXPECT_EQ(g->secondary.x, -32768);
    EXPECT_EQ(g->secondary.y, 32767);
    EXPECT_EQ(KXGradientFillMeasure(g), 15u);
    EXPECT_EQ(streambytes(g), empty);
    KXGradientFillFree(g);
}

TEST(GradientStream, StreamEndingInsideTheStopsKeepsTheOldFlags)
{
    // The header promises three stops, which would need 33 bytes, but only 22 are there: the 15
    // fixed ones, one whole stop and the first byte of the second.
    const std::string cut = hex({0x47, 9, 3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0xFF, 0, 0, 0, 0x80});
    KXGradientFill *g = nullptr;
    KXGradientFillInit(g, {0, 0, 10, 10});
    KXObjectInputStream in(cut.data(), uint32_t(cut.size()));
    EXPECT_EQ(KXGradientFillUnserialize(g, in), IO_EOF);
    // The byte 0x47 was available in full before the stream ran out, yet its kind 4, quality 1 and
    // mirror must not reach the gradient when the read fails.
    EXPECT_EQ(g->kind, 3u); // linear, as before the read
    EXPECT_EQ(g->quality, 0u);
    EXPECT_EQ(g->mirror, 0u);
    KXGradientFillFree(g);
}

TEST_F(GraphicRecordTest, NewGraphicDefaults)
{
    KXGraphic g;
    EXPECT_FALSE(g.getflag(F_TRAVERSAL_ON | F_OPAQUE | F_SHOW_BORDER));
    EXPECT_TRUE(g.getflag(F_G_ANTI_ALIASED));
    EXPECT_TRUE(g.getflag(F_G_CAP_ROUND));
    // Alignment and fill rule are fields within the flags word, so they are masked out and
    // compared as values instead of being tested as single flags.
    EXPECT_EQ(g.getflags() & F_G_LABEL_ALIGN, uint32_t(F_G_LABEL_CENTER));
    EXPECT_EQ(g.getflags() & F_G_FILL_RULE, uint32_t(F_G_FILL_RULE_NONE));
    EXPECT_EQ(g.getstyle(), GS_RECTANGLE);
    EXPECT_EQ(g.getlinesize(), 1);
    EXPECT_EQ(g.getmiterlimit(), 10.0f);
}

// The fields after the control record, style by style.
TEST_F(GraphicRecordTest, EveryStyleWritesItsFieldsAndReadsBack)
{
    struct Case {
        Graphic_style style;
        std::string fields; // after the angle and line size
    };
    // Every case runs on a graphic with the same values set, so the strings show which of them a
    // style writes. A rectangle has points and a corner radius in memory but writes neither. A
    // polygon writes the marker line size 1 and an empty marker list before the arrow size 5 and
    // its points; a curve or line starts at the arrow size. A break between points is stored as an
    // ordinary pair.
    const std::vector<Case> cases = {
        {GS_RECTANGLE, ""},
        {GS_ROUNDRECT, u16(22)},
        {GS_POLYGON,
         u16(1) + pts({}) + u16(5) + pts({{1, 2}, {30, 4}, {KX_BREAK_MARKER, KX_BREAK_MARKER}, {5, -6}})},
        {GS_CURVE, u16(5) + pts({{1, 2}, {30, 4}, {KX_BREAK_MARKER, KX_BREAK_MARKER}, {5, -6}})},
        {GS_OVAL, u16(45) + u16(90)},
        {GS_REGULAR, u16(7)},
        {GS_LINE, u16(5) + pts({{1, 2}, {30, 4}, {KX_BREAK_MARKER, KX_BREAK_MARKER}, {5, -6}})},
        {GS_VECTORMOVIE, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.style));
        Shape g;
        g.setid(7);
        g.style(c.style);
        g.arrows() = 5;
        g.corner() = 22;
        g.start() = 45;
        g.arc() = 90;
        g.sides() = 7;
        g.line() = 2;
        g.setpoints({{1, 2}, {30, 4}, {KX_BREAK_MARKER, KX_BREAK_MARKER}, {5, -6}});
        std::string bytes = saved(g);
        // The octal 22 is the record's tag byte. After the control record come angle 0 and line
        // size 2, then the fields of the style.
        EXPECT_EQ(bytes, std::string(1, '\22') + objectrecord(g) + u16(0) + u16(2) + c.fields);

        Shape back;
        uint32_t left;
        // The tag is cut off because the reader starts after it. One byte left over means that it
        // consumed exactly the record and stopped before NEXT.
        ASSERT_EQ(loaded(back, bytes.substr(1) + NEXT, "2.7", left), IO_NORMAL);
        EXPECT_EQ(left, 1u);
        // Saving again checks every written field at once, including those that have no check of
        // their own here.
        EXPECT_EQ(saved(back), bytes);
    }
}

TEST_F(GraphicRecordTest, PolygonWithMarkersDashesAndLabel)
{
    Shape g;
    g.setid(9);
    g.style(GS_POLYGON);
    g.markerline() = 2;
    g.setmarkers({{-2, -2}, {2, -2}, {0, 2}});
    g.setpoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // 255 is the largest dash length and would turn negative if the bytes were treated as signed.
    g.setdashes({4, 2, 255});
    g.setlabel("Sun\nMoon");
    std::string bytes = saved(g);
    // The label's length word is 9: eight characters and the terminator, which is written although
    // it is not held in memory. Reading takes it off again, so the label compares equal below.
    EXPECT_EQ(bytes, std::string(1, '\22') + objectrecord(g) + u16(0) + u16(1) + u16(2) +
                         pts({{-2, -2}, {2, -2}, {0, 2}}) + u16(3) +
                         pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}) + u16(3) + "\4\2\377" + u16(9) +
                         "Sun\nMoon" + '\0');
    Shape back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + NEXT, "2.7", left), IO_NORMAL);
    EXPECT_EQ(back.getnummarkerpoints(), 3);
    EXPECT_EQ(back.getnumpoints(), 5);
    ASSERT_EQ(back.getndashes(), 3);
    EXPECT_EQ(back.getdashes()[2], 255);
    EXPECT_EQ(back.getlabel(), "Sun\nMoon");
    EXPECT_EQ(saved(back), bytes);
}

TEST_F(GraphicRecordTest, OlderVersionsOfPointStyles)
{
    // Before 1.4 the dash count follows the points with or without the flag; up to 1.4 the
    // arrow size read becomes 3.
    KXstackfileversion = 2400;
    Shape g;
    g.setid(3);
    g.style(GS_POLYGON);
    // Cleared because objectrecord writes the flags as they stand, and this control record has to
    // look like one from an old format.
    g.setflag(false, F_G_ANTI_ALIASED);
    std::string control = objectrecord(g);
    // In order: angle 0, line size 1, marker line size 1, no markers, arrow size 9 and two points.
    // The 9 shows below whether the version rule replaced it.
    std::string fields = u16(0) + u16(1) + u16(1) + pts({}) + u16(9) + pts({{1, 1}, {8, 8}});
    std::string older = control + fields + u16(2) + "\3\1";
    Shape back;
    uint32_t left;
    // The version string given to the reader selects the rules, while the global stays at 2400.
    // The control record does not have F_G_DASHES set, so the reader must raise it on finding the
    // two dashes.
    ASSERT_EQ(loaded(back, older + NEXT, "1.3", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_TRUE(back.getflag(F_G_DASHES));
    EXPECT_EQ(back.getndashes(), 2);
    EXPECT_EQ(back.arrows(), 3);

    Shape v14;
    // The same bytes without a dash count. If the reader still looked for one it would run into
    // NEXT, and the single byte left shows that it does not.
    ASSERT_EQ(loaded(v14, control + fields + NEXT, "1.4", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_FALSE(v14.getflag(F_G_DASHES));
    EXPECT_EQ(v14.arrows(), 3);

    Shape v20;
    // Past 1.4 the arrow size is kept as read, so 9 survives.
    ASSERT_EQ(loaded(v20, control + fields + NEXT, "2.0", left), IO_NORMAL);
    EXPECT_EQ(v20.arrows(), 9);
}

TEST_F(GraphicRecordTest, AntialiasedBitOnlyInNewFormats)
{
    Shape g;
    g.setid(4);
    ASSERT_TRUE(g.getflag(F_G_ANTI_ALIASED));
    KXstackfileversion = 2400;
    // The bytes are cast to uint8_t before they are joined below, since a negative char would
    // spread its sign over the higher bits. The tag and six bytes of id and empty name put the
    // flags at index 7.
    std::string old = saved(g);
    EXPECT_TRUE(g.getflag(F_G_ANTI_ALIASED)); // kept in memory
    // The flags word follows the id and the empty name.
    uint32_t written = uint32_t(uint8_t(old[7])) << 24 | uint32_t(uint8_t(old[8])) << 16 |
                       uint32_t(uint8_t(old[9])) << 8 | uint8_t(old[10]);
    EXPECT_EQ(written, g.getflags() & ~uint32_t(F_G_ANTI_ALIASED));

    // A 2.7 file's bit is read; an older file's bit is dropped.
    KXstackfileversion = 2700;
    std::string now = saved(g);
    Shape a, b;
    uint32_t left;
    ASSERT_EQ(loaded(a, now.substr(1) + NEXT, "2.7", left), IO_NORMAL);
    EXPECT_TRUE(a.getflag(F_G_ANTI_ALIASED));
    KXstackfileversion = 2400;
    // Put together by hand because saved would leave the bit out at this version, and the test
    // needs an old record that has it set.
    std::string forced = objectrecord(g) + u16(0) + u16(1);
    ASSERT_EQ(loaded(b, forced + NEXT, "2.4", left), IO_NORMAL);
    EXPECT_FALSE(b.getflag(F_G_ANTI_ALIASED));
}

TEST_F(GraphicRecordTest, ExtendedPartHoldsMiterGradientsAndMargins)
{
    Shape g;
    g.setid(5);
    g.style(GS_OVAL);
    // Nothing of its own: no extended block unless asked for, and then an empty tag.
    {
        // A new oval starts at angle 0 and has an arc of 360.
        std::string plain = saved(g);
        EXPECT_EQ(plain, std::string(1, '\22') + objectrecord(g) + u16(0) + u16(1) + u16(0) + u16(360));
        KXObjectOutputStream part, objectpart;
        ASSERT_EQ(g.extendedsave(part, 0), IO_NORMAL);
        // The qualified call skips the graphic's override and gives the object's part alone, which
        // the graphic's version appends to its own. The bytes before it are then the graphic's:
        // here a zero word.
        ASSERT_EQ(g.KXObject::extendedsave(objectpart, 0), IO_NORMAL);
        EXPECT_EQ(std::string(part.getbytes(), part.getlength()),
                  u32(0) + std::string(objectpart.getbytes(), objectpart.getlength()));
    }
    // 2.5 is 0x40200000 as a 32-bit float, the word expected right after the tag.
    g.miter() = 2.5f;
    KXGradientFillInit(g.fill(), {0, 0, 100, 50});
    KXGradientFillInit(g.stroke(), {0, 0, 100, 50});
    // One stop instead of two makes the stroke 15 + 6 = 21 bytes against the fill's 27, so swapped
    // gradients or a fixed size would be noticed.
    g.stroke()->ramp_length = 1;
    g.stroke()->kind = 4;
    // Four different values, so that margins written in the wrong order change the bytes.
    g.setmargins(1, 2, 3, 4);
    KXObjectOutputStream part, objectpart;
    ASSERT_EQ(g.extendedsave(part, 0), IO_NORMAL);
    ASSERT_EQ(g.KXObject::extendedsave(objectpart, 0), IO_NORMAL);
    // Tag 15 with the size 4 + 27 + 21 + 8 in one word.
    std::string expected = u32(15u | (60u << 8)) + u32(0x40200000) + streambytes(g.fill()) +
                           streambytes(g.stroke()) + u16(1) + u16(2) + u16(3) + u16(4) +
                           std::string(objectpart.getbytes(), objectpart.getlength());
    EXPECT_EQ(std::string(part.getbytes(), part.getlength()), expected);

    std::string bytes = saved(g);
    Shape back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + NEXT, "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(back.miter(), 2.5f);
    ASSERT_NE(back.fill(), nullptr);
    ASSERT_NE(back.stroke(), nullptr);
    EXPECT_EQ(back.stroke()->kind, 4u);
    EXPECT_EQ(back.stroke()->ramp_length, 1);
    EXPECT_EQ(back.getleftmargin(), 1);
    EXPECT_EQ(back.getbottommargin(), 4);
    EXPECT_EQ(saved(back), bytes);
}

TEST_F(GraphicRecordTest, TruncatedRecordsFailWithoutCrashing)
{
    // Markers, points, dashes, label and a gradient are all present, so that the cuts below fall
    // inside each of these parts.
    Shape g;
    g.setid(6);
    g.style(GS_POLYGON);
    g.setmarkers({{1, 1}, {2, 2}});
    g.setpoints({{0, 0}, {10, 0}, {10, 10}});
    g.setdashes({1, 2});
    g.setlabel("x");
    KXGradientFillInit(g.fill(), {0, 0, 10, 10});
    std::string bytes = saved(g).substr(1);
    // Tries each length from nothing to one byte short of the whole record. Each attempt has a
    // fresh Shape, whose destructor then has to cope with whatever the failed read left in it. The
    // length is printed with a failure to show where the cut was.
    for (size_t n = 0; n < bytes.size(); n++) {
        Shape back;
        uint32_t left;
        EXPECT_NE(loaded(back, bytes.substr(0, n), "2.7", left), IO_NORMAL) << n;
    }
}

} // namespace
