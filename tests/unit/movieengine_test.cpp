// The movie engines: the engine without movies answers "not available" and "0.0"; the scripted
// engine's synthetic movies follow their description and their clock (time at the rate, the end
// stopping a movie or starting it over, tracks enabled and disabled, frames that show the time),
// and refuse names that describe no movie.

#include "movieengine.h"
#include "osservices.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class MovieEngineTest : public ::testing::Test
{
  protected:
    double now = 100.0;
    void SetUp() override
    {
        KXME_clock = [this] { return now; };
    }
    void TearDown() override
    {
        KXME_clock = [] { return KXS_time(); };
        KXME_setengine(nullptr);
    }
};

TEST_F(MovieEngineTest, WithoutMoviesEveryOpenIsNotAvailable)
{
    auto none = KXME_none();
    std::string error;
    EXPECT_FALSE(none->available());
    EXPECT_EQ(none->getversion(), "0.0");
    EXPECT_EQ(none->open("movie.mov", error), nullptr);
    EXPECT_EQ(error, "not available");
}

TEST_F(MovieEngineTest, EnginesAreChosenByName)
{
    EXPECT_FALSE(KXME_make("none")->available());
    EXPECT_TRUE(KXME_make("scripted")->available());
    EXPECT_EQ(KXME_make("something else"), nullptr);
    KXME_setengine(KXME_scripted());
    EXPECT_TRUE(KXME_engine()->available());
}

TEST_F(MovieEngineTest, ScriptedMoviesFollowTheirDescription)
{
    auto engine = KXME_scripted();
    std::string error;
    struct Case {
        const char *name;
        int32_t duration, scale;
        uint32_t width, height;
        size_t tracks;
    };
    const Case cases[] = {
        {"600,600", 600, 600, 320, 240, 1},
        {"3000,1000,64,48", 3000, 1000, 64, 48, 1},
        {"90000,90000,16,8,video+audio+text", 90000, 90000, 16, 8, 3},
        {"1200,600,32,32,audio", 1200, 600, 0, 0, 1}, // no visual track: no size
    };
    for (const Case &c : cases) {
        auto movie = engine->open(c.name, error);
        ASSERT_NE(movie, nullptr) << c.name;
        EXPECT_EQ(movie->getduration(), c.duration) << c.name;
        EXPECT_EQ(movie->gettimescale(), c.scale) << c.name;
        EXPECT_EQ(movie->getwidth(), c.width) << c.name;
        EXPECT_EQ(movie->getheight(), c.height) << c.name;
        EXPECT_EQ(movie->gettracks().size(), c.tracks) << c.name;
        EXPECT_EQ(movie->getcurrenttime(), 0) << c.name;
    }
    for (const char *bad : {"", "600", "x,600", "600,0", "600,600,10", "-5,600", "600,600,99999,10"}) {
        error.clear();
        EXPECT_EQ(engine->open(bad, error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST_F(MovieEngineTest, TimeRunsWithTheClockAndStopsAtTheEnd)
{
    std::string error;
    auto movie = KXME_scripted()->open("1200,600", error);
    ASSERT_NE(movie, nullptr);
    movie->setrate(1.0);
    now += 0.5;
    movie->idle();
    EXPECT_EQ(movie->getcurrenttime(), 300);
    movie->setrate(0.0); // stopped: the clock no longer moves it
    now += 1.0;
    movie->idle();
    EXPECT_EQ(movie->getcurrenttime(), 300);
    movie->setrate(2.0);
    now += 0.25;
    movie->idle();
    EXPECT_EQ(movie->getcurrenttime(), 600);
    now += 10.0;
    movie->idle();
    EXPECT_EQ(movie->getcurrenttime(), 1200);
    EXPECT_EQ(movie->getrate(), 0.0); // the end stopped it
    movie->setrate(-1.0);
    now += 1.0;
    movie->idle();
    EXPECT_EQ(movie->getcurrenttime(), 600);
    now += 5.0;
    movie->idle();
    EXPECT_EQ(movie->getcurrenttime(), 0);
    EXPECT_EQ(movie->getrate(), 0.0);
}

TEST_F(MovieEngineTest, ALoopingMovieStartsOver)
{
    std::string error;
    auto movie = KXME_scripted()->open("600,600", error);
    movie->setlooping(true);
    movie->setcurrenttime(500);
    movie->setrate(1.0);
    now += 0.5; // 500 + 300 = 800: 200 into the second pass
    movie->idle();
    EXPECT_EQ(movie->getcurrenttime(), 200);
    EXPECT_EQ(movie->getrate(), 1.0);
}

TEST_F(MovieEngineTest, TracksAndFrames)
{
    std::string error;
    auto movie = KXME_scripted()->open("100,100,4,2,video+audio", error);
    ASSERT_NE(movie->getframe(), nullptr);
    EXPECT_EQ(movie->getframe()->pixels.size(), 8u);
    // The frame's colour shows the time: blue at the start, red at the end.
    EXPECT_EQ(movie->getframe()->pixels[0], 0xFF0000FFu);
    movie->setcurrenttime(100);
    EXPECT_EQ(movie->getframe()->pixels[7], 0xFFFF0000u);
    EXPECT_FALSE(movie->settrackenabled(9, false));
    ASSERT_TRUE(movie->settrackenabled(1, false));
    EXPECT_EQ(movie->getframe(), nullptr);
    EXPECT_EQ(movie->getwidth(), 0u);
    EXPECT_FALSE(movie->gettracks()[0].enabled);
    EXPECT_TRUE(movie->gettracks()[1].enabled);
    EXPECT_EQ(movie->gettracks()[1].kind, "audio");
}

} // namespace
