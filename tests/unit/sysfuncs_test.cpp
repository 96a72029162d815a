// The screen functions over a device with displays (the rectangles, location, depth, colours,
// visual class, name and vendor it reports), and the system functions against what the kernel
// reports.

#include "devicefuncs.h"
#include "execpoint.h"
#include "property.h"
#include "support/screendevice.h"
#include "sysfuncs.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{

std::string text(KXExecPoint &ep)
{
    ep.tos();
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// A desktop of two screens side by side, the first with a menu bar and a dock taken from its
// working area; an odd width and height show the integer halves of screenLoc. The screen's
// pixels are 32 deep, of the visual class 4, on the display "test:0" of "Test Vendor".
class TwoScreens : public kxtest::ScreenDevice
{
  public:
    TwoScreens()
    {
        memory->facts.viewports = {{0, 0, 1281, 801}, {1281, -100, 1024, 768}};
        memory->facts.workareas = {{0, 22, 1281, 730}, {1281, -100, 1024, 768}};
        memory->facts.depth = 32;
        memory->facts.vclass = 4;
        memory->facts.name = "test:0";
        memory->facts.vendor = "Test Vendor";
        show();
    }
    void setdepth(uint16_t depth)
    {
        memory->facts.depth = depth;
        show();
    }
    void setvclass(uint16_t vclass)
    {
        memory->facts.vclass = vclass;
        show();
    }
    void setviewport(size_t index, const KXRectangle &rect)
    {
        memory->facts.viewports[index] = rect;
        show();
    }
    void removedisplays()
    {
        memory->facts.viewports.clear();
        memory->facts.workareas.clear();
        show();
    }
};

class ScreenFunctions : public ::testing::Test
{
  protected:
    TwoScreens screen;
    KXUIDC *saved = nullptr;

    void SetUp() override
    {
        saved = KXscreen;
        KXscreen = &screen;
    }
    void TearDown() override { KXscreen = saved; }

    template <class F> std::string eval()
    {
        F f;
        KXExecPoint ep;
        EXPECT_EQ(f.eval(ep), ES_NORMAL);
        return text(ep);
    }
};

TEST_F(ScreenFunctions, RectanglesOfEveryDisplayAndOfTheFirst)
{
    EXPECT_EQ(eval<KXScreenRects>(), "0,0,1281,801\n1281,-100,2305,668");
    EXPECT_EQ(eval<KXScreenRect>(), "0,0,1281,801");

    // The working areas, as "the working screenRect(s)" reads them.
    KXExecPoint ep;
    ASSERT_EQ(KXF_screenrects(ep, true, true), ES_NORMAL);
    EXPECT_EQ(text(ep), "0,22,1281,752\n1281,-100,2305,668");
    ASSERT_EQ(KXF_screenrects(ep, true, false), ES_NORMAL);
    EXPECT_EQ(text(ep), "0,22,1281,752");
}

TEST_F(ScreenFunctions, LocationIsTheCentreOfTheFirstDisplay)
{
    EXPECT_EQ(eval<KXScreenLoc>(), "640,400");
    screen.setviewport(0, {-200, 50, 101, 3});
    EXPECT_EQ(eval<KXScreenLoc>(), "-150,51");
}

TEST_F(ScreenFunctions, NoDisplayGivesEmptyValues)
{
    screen.removedisplays();
    EXPECT_EQ(eval<KXScreenRects>(), "");
    EXPECT_EQ(eval<KXScreenRect>(), "");
    EXPECT_EQ(eval<KXScreenLoc>(), "");
    KXExecPoint ep;
    ep.copysvalue("stale", 5);
    ASSERT_EQ(KXF_screenrects(ep, true, true), ES_NORMAL);
    EXPECT_EQ(text(ep), "");
}

TEST_F(ScreenFunctions, DepthColoursTypeNameAndVendor)
{
    EXPECT_EQ(eval<KXScreenDepth>(), "32");
    EXPECT_EQ(eval<KXScreenColors>(), "4294967296");
    screen.setdepth(8);
    EXPECT_EQ(eval<KXScreenColors>(), "256");
    EXPECT_EQ(eval<KXScreenName>(), "test:0");
    EXPECT_EQ(eval<KXScreenVendor>(), "Test Vendor");

    const char *names[] = {"StaticGray",  "GrayScale", "StaticColor", "PseudoColor", "TrueColor",
                           "DirectColor", ""};
    for (uint16_t c = 0; c <= 6; c++) {
        screen.setvclass(c);
        EXPECT_EQ(eval<KXScreenType>(), names[c]) << "visual class " << c;
    }
    screen.setvclass(65535);
    EXPECT_EQ(eval<KXScreenType>(), "");
}

TEST(SystemFunctions, AnswersComeFromTheKernel)
{
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    KXExecPoint ep;

    KXMachine machine;
    ASSERT_EQ(machine.eval(ep), ES_NORMAL);
    EXPECT_EQ(text(ep), u.machine);

    KXProcessor processor;
    ASSERT_EQ(processor.eval(ep), ES_NORMAL);
    std::string m = u.machine;
    bool x86 = m == "x86_64" || m == "amd64" || m == "i386" || m == "i486" || m == "i586" || m == "i686";
    EXPECT_EQ(text(ep), x86 ? std::string("x86") : m);

    // The first three numbers of the kernel's release ("6.1.0-18-amd64" gives "6.1.0").
    KXSystemVersion version;
    ASSERT_EQ(version.eval(ep), ES_NORMAL);
    std::string release = u.release;
    std::string got = text(ep);
    EXPECT_EQ(release.compare(0, got.size(), got), 0) << got << " of " << release;
    EXPECT_EQ(std::count(got.begin(), got.end(), '.'), 2) << got;

    KXPid pid;
    ASSERT_EQ(pid.eval(ep), ES_NORMAL);
    EXPECT_EQ(text(ep), std::to_string(getpid()));
}

} // namespace
