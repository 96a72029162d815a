// The player: its record written by hand from its layout and read back byte for byte, the
// action filter's bookkeeping of time and selection, the messages of a movie run on the scripted
// engine's clock (start, pause, end, looping, the selection played, steps), the script's
// callbacks at movie times, and the movie and its controller drawn into a context.

#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/pngdump.h"
#include "support/recordbytes.h"

#include "card.h"
#include "context.h"
#include "eventloop.h"
#include "execpoint.h"
#include "iofile.h"
#include "messagenames.h"
#include "moviecontroller.h"
#include "movieengine.h"
#include "offscreen.h"
#include "osservices.h"
#include "player.h"
#include "stack.h"
#include "stacklist.h"
#include "stream.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace kxtest;

std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A string with a 2-byte length prefix that counts its closing NUL.
std::string text2(const std::string &s)
{
    uint32_t n = uint32_t(s.size() + 1);
    return std::string{char(n >> 8), char(n)} + s + std::string(1, '\0');
}

const std::string NOTEXT("\0\0", 2);

// ---- the record ----

class PlayerRecordTest : public World
{
};

TEST_F(PlayerRecordTest, NewPlayerWritesItsFieldsUnset)
{
    KXPlayer p;
    p.setid(4);
    // No name, no selection, rate 1 as 1 / 10 of 2^31-1 truncated, no callbacks.
    EXPECT_EQ(saved(p), std::string(1, '\27') + objectrecord(p) + NOTEXT + be32(0xFFFFFFFF) +
                            be32(0xFFFFFFFF) + be32(214748364) + NOTEXT);
}

TEST_F(PlayerRecordTest, FieldsReadBackAndWriteTheSameBytes)
{
    struct Case {
        const char *label;
        std::string name, callbacks; // as stored, with their prefixes
        uint32_t start, end, rate;
        const char *filename, *callbacktext;
        double playrate;
    };
    const Case cases[] = {
        {"a movie with a selection", text2("movie.mov"), text2("10,hi"), 100, 200, 536870911, "movie.mov",
         "10,hi", 536870911 * 10.0 / 2147483647},
        {"empty texts are kept apart from none", text2(""), NOTEXT, 0, 0, 0, "", "", 0.0},
        {"backwards at normal speed", NOTEXT, text2("1,a\n2,b"), 0xFFFFFFFF, 0xFFFFFFFF, uint32_t(-214748364),
         "", "1,a\n2,b", -214748364 * 10.0 / 2147483647},
        {"the fastest rate kept", text2("http://host/m.mov"), NOTEXT, 7, 7, 0x7FFFFFFF, "http://host/m.mov",
         "", 10.0},
    };
    for (const Case &c : cases) {
        KXPlayer source;
        const std::string common = objectrecord(source);
        const std::string fields = c.name + be32(c.start) + be32(c.end) + be32(c.rate) + c.callbacks;
        KXPlayer p;
        uint32_t left = 99;
        ASSERT_EQ(loaded(p, common + fields + '\3', "2.7", left), IO_NORMAL) << c.label;
        EXPECT_EQ(left, 1u) << c.label;
        EXPECT_EQ(std::string(p.getfilename() != nullptr ? p.getfilename() : ""), c.filename) << c.label;
        EXPECT_EQ(p.getcallbacks(), c.callbacktext) << c.label;
        EXPECT_EQ(p.getstarttime(), c.start) << c.label;
        EXPECT_EQ(p.getendtime(), c.end) << c.label;
        EXPECT_DOUBLE_EQ(p.getplayrate(), c.playrate) << c.label;
        EXPECT_EQ(saved(p), std::string(1, '\27') + objectrecord(p) + fields) << c.label;
    }
}

TEST_F(PlayerRecordTest, RatesAreStoredAsTenthsOfTheInt32Range)
{
    // 1.0 is stored as 214748364 and reads back as 0.999999996740371; 2.5 as 536870911.
    KXPlayer p;
    const std::string common = objectrecord(p);
    uint32_t left;
    ASSERT_EQ(loaded(p, common + NOTEXT + be32(0) + be32(0) + be32(214748364) + NOTEXT + '\3', "2.7", left),
              IO_NORMAL);
    EXPECT_NEAR(p.getplayrate(), 0.999999996740371, 1e-15);
    KXPlayer q(p);
    EXPECT_EQ(saved(q).substr(1 + common.size() + 10, 4), be32(214748364));
}

TEST_F(PlayerRecordTest, TruncatedRecordsFailAtTheirFirstMissingField)
{
    KXPlayer source;
    const std::string whole =
        objectrecord(source) + text2("m.mov") + be32(1) + be32(2) + be32(214748364) + text2("5,x");
    for (size_t cut = objectrecord(source).size(); cut < whole.size(); cut++) {
        KXPlayer p;
        uint32_t left;
        EXPECT_NE(loaded(p, whole.substr(0, cut), "2.7", left), IO_NORMAL) << cut;
    }
}

TEST_F(PlayerRecordTest, APlayCommandPlayerWritesOnlyItsPropertySets)
{
    KXPlayer p;
    char *file = new char[6];
    strcpy(file, "x.mov");
    p.setfilename("x.mov", file, false);
    EXPECT_EQ(saved(p), "");
}

// ---- movies on the scripted engine ----

class PlayerTest : public CardWorld
{
  protected:
    double now = 1000.0;
    KXPlayer *player = nullptr;

    void SetUp() override
    {
        CardWorld::SetUp();
        KXME_clock = [this] { return now; };
        KXME_setengine(KXME_scripted());
        KXstacks = new KXStacklist;
        KXdefaultstackptr = stack;
        player = new KXPlayer;
        player->setname_cstring("P");
        player->setflag(false, F_SHOW_BORDER);
        player->setrect({10, 10, 100, 100});
        stack->appendcontrol(player);
        card->newcontrol(player, false);
        stack->open();
        KXstacks->add(stack);
        std::string script;
        for (const char *m : {"playStarted", "playPaused", "playStopped", "selectionChanged", "at", "atEnd"})
            script += "on " + std::string(m) + " p\nglobal gLog\nput \"" + m +
                      "\" && p & \",\" after gLog\nend " + m + "\n";
        script += "on currentTimeChanged t\nglobal gLog\nput \"time\" && t & \",\" after gLog\nend "
                  "currentTimeChanged\n";
        setscript(player, script);
        clearlog();
    }

    void TearDown() override
    {
        KXME_clock = [] { return KXS_time(); };
        KXME_setengine(nullptr);
        delete KXstacks;
        KXstacks = nullptr;
        delete KXPlayer::s_ephemeral_player;
        CardWorld::TearDown();
        delete KXeventloop;
        KXeventloop = nullptr;
    }

    void open(const char *movie)
    {
        setprop(P_FILENAME, movie);
        ASSERT_TRUE(player->getstate(CS_PL_PREPARED)) << movie;
    }

    void setprop(Properties which, const std::string &value)
    {
        KXExecPoint ep(player);
        ep.copysvalue(value.data(), uint32_t(value.size()));
        EXPECT_EQ(player->setprop(0, which, ep, KXString(""), KXString(""), false), ES_NORMAL) << value;
    }

    // The clock moves on by the seconds; the movies get their time and queued messages are
    // delivered.
    void run(double seconds)
    {
        now += seconds;
        KXPlayer::idleall();
        deliver();
    }

    static void deliver()
    {
        double t = KXS_time() + 0.001, e = t;
        while (KXeventloop->handlepending(t, e, true))
            t = e = KXS_time() + 0.001;
    }
};

// ---- movies named by URL ----

// An engine whose URLs take their time: an open waits until the caller gives it up, or until
// the delay has passed and then gives a scripted movie. Files open at once.
class SlowURLs : public KXMovieEngine
{
  public:
    double delay = 10.0;
    std::unique_ptr<KXMovieEngine> scripted = KXME_scripted();
    bool available() override { return true; }
    std::string getversion() override { return "1.0.0"; }
    std::unique_ptr<KXMovieSource> open(const std::string &name, std::string &error) override
    {
        double until = KXS_time() + delay;
        while (name.compare(0, 5, "http:") == 0 && KXS_time() < until) {
            if (cancel) {
                error = "given up";
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return scripted->open("600,600,16,16", error);
    }
};

// An event loop whose waits count the turns the windows were served, and whose user aborts at
// the turn given (0: never).
class CountingLoop : public KXEventLoop
{
  public:
    int turns = 0;
    int abortat = 0;
    bool turn(double, bool dispatch, bool, bool &abort) override
    {
        EXPECT_FALSE(dispatch);
        turns++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        abort = abortat != 0 && turns >= abortat;
        return false;
    }
};

TEST_F(PlayerTest, AURLOpensWhileTheWindowsAreServedAndAnAbortGivesItUp)
{
    auto owned = std::make_unique<SlowURLs>();
    SlowURLs *engine = owned.get();
    KXME_setengine(std::move(owned));
    CountingLoop device;
    KXEventLoop *oldloop = KXeventloop;
    KXeventloop = &device;
    bool oldnoui = KXnoui;
    KXnoui = false;

    // The user gives up a URL that does not answer: no movie, the player's error, and the open
    // ended at once rather than at the server's leisure.
    device.abortat = 3;
    double t0 = KXS_time();
    setprop(P_FILENAME, "http://host.invalid/movie.mov");
    EXPECT_LT(KXS_time() - t0, 5.0);
    EXPECT_FALSE(player->getstate(CS_PL_PREPARED));
    EXPECT_EQ(text(KXresult->value.getsvalue()), "could not create movie reference");
    EXPECT_GE(device.turns, 3);
    EXPECT_FALSE(engine->cancel);

    // One that answers after a while opens; the windows were served meanwhile.
    device.turns = 0;
    device.abortat = 0;
    engine->delay = 0.05;
    setprop(P_FILENAME, "http://host.invalid/other.mov");
    EXPECT_TRUE(player->getstate(CS_PL_PREPARED));
    EXPECT_GE(device.turns, 2);

    // A file name is opened at once, without turns.
    player->playstop();
    device.turns = 0;
    setprop(P_FILENAME, "600,600,16,16");
    EXPECT_TRUE(player->getstate(CS_PL_PREPARED));
    EXPECT_EQ(device.turns, 0);

    player->playstop();
    KXeventloop = oldloop;
    KXnoui = oldnoui;
}

TEST_F(PlayerTest, AMovieThatRunsToItsEndStartsAndStopsOnce)
{
    open("600,600,16,16"); // one second
    EXPECT_EQ(player->gettimescale(), 600u);
    EXPECT_EQ(player->getduration(), 600u);
    EXPECT_TRUE(player->ispaused());
    EXPECT_TRUE(player->playstart(""));
    deliver();
    EXPECT_FALSE(player->ispaused());
    run(0.5);
    EXPECT_EQ(player->getmoviecurtime(), 300u);
    run(0.6);
    EXPECT_EQ(player->getmoviecurtime(), 600u);
    EXPECT_TRUE(player->ispaused());
    EXPECT_EQ(logtext(), "playStarted ,playStopped ,");
    // Closing a movie that ended sends no second playStopped; one closed early does, with its name.
    clearlog();
    EXPECT_TRUE(player->playstop());
    deliver();
    EXPECT_EQ(logtext(), "");
    player->playstart(""); // opens the same movie again

    run(0.25);
    player->playstop();
    deliver();
    EXPECT_EQ(logtext(), "playStarted ,playStopped P,playPaused ,");
}

TEST_F(PlayerTest, APlayCommandPlayerGoesWithItsCard)
{
    // A card that is deleted while the play command's movie plays on it: the player stops and
    // is discarded, and nothing reaches for the card afterwards.
    KXCard *other = new KXCard;
    other->setparent(stack);
    KXPlayer *movie = new KXPlayer;
    const char name[] = "6000,600,16,16";
    char *file = new char[sizeof name];
    memcpy(file, name, sizeof name);
    movie->setfilename("M", file, false);
    movie->setparent(other);
    movie->open();
    ASSERT_TRUE(movie->playstart(""));
    ASSERT_EQ(KXplayers, movie);
    delete other;
    EXPECT_EQ(KXplayers, nullptr);
    run(0.5);
    EXPECT_EQ(logtext(), "");
    ASSERT_EQ(KXtodelete, movie);
    movie->remove(KXtodelete);
    delete movie;
}

TEST_F(PlayerTest, PausingLoopingAndThePlayedSelection)
{
    struct Case {
        const char *label;
        bool looping, playselection;
        double seconds;
        uint32_t time;
        const char *log;
    };
    const Case cases[] = {
        {"paused half-way", false, false, 0.5, 300, "playStarted ,playPaused ,"},
        {"looping starts over", true, false, 1.25, 150, "playStarted ,playPaused ,"},
        {"the selection's end pauses", false, true, 0.9, 400, "playStarted ,playPaused ,"},
        {"a looping selection starts over at its begin", true, true, 0.5, 100, "playStarted ,playPaused ,"},
    };
    for (const Case &c : cases) {
        clearlog();
        player->setflag(c.looping, F_PL_LOOPING);
        player->setflag(c.playselection, F_PL_PLAY_SELECTION);
        open("600,600,16,16");
        setprop(P_STARTTIME, "100");
        setprop(P_ENDTIME, "400");
        player->playstart("");
        run(c.seconds);
        if (c.looping && c.playselection)
            run(0.25); // 100 + 300 reaches the end, then 150 more from the begin: 250
        player->playpause(true);
        deliver();
        uint32_t expected = c.looping && c.playselection ? 250 : c.time;
        EXPECT_EQ(player->getmoviecurtime(), expected) << c.label;
        EXPECT_EQ(logtext(), c.log) << c.label;
        setprop(P_FILENAME, "");
    }
}

TEST_F(PlayerTest, StepsMoveAFrameAndStopAPlayingMovie)
{
    open("600,600,16,16"); // 600 a second: a frame is 20
    player->setcurtime(100);
    player->playstepforward();
    EXPECT_EQ(player->getmoviecurtime(), 120u);
    player->playstepback();
    player->playstepback();
    EXPECT_EQ(player->getmoviecurtime(), 80u);
    player->playstart("");
    deliver();
    clearlog();
    player->playstepforward();
    deliver();
    EXPECT_EQ(player->getmoviecurtime(), 100u);
    EXPECT_TRUE(player->ispaused());
    EXPECT_EQ(logtext(), "time 100,playPaused ,");
}

TEST_F(PlayerTest, TheFilterKeepsTheSelectionAndTheTime)
{
    open("6000,600,16,16");
    KXMovieController *mc = player->getcontroller();
    ASSERT_NE(mc, nullptr);
    struct Case {
        const char *label;
        uint16_t action;
        double value;
        uint32_t start, end;
        const char *log;
    };
    const Case cases[] = {
        {"a begin", MC_SET_SELECTION_BEGIN, 1000, 1000, 0xFFFFFFFF, "selectionChanged ,"},
        {"the same begin", MC_SET_SELECTION_BEGIN, 1000, 1000, 0xFFFFFFFF, ""},
        {"a duration", MC_SET_SELECTION_DURATION, 500, 1000, 1500, "selectionChanged ,"},
        {"the same duration", MC_SET_SELECTION_DURATION, 500, 1000, 1500, ""},
        {"a negative duration", MC_SET_SELECTION_DURATION, -300, 700, 1000, "selectionChanged ,"},
        {"a time", MC_GOTO_TIME, 2500, 700, 1000, "time 2500,"},
        {"the same time", MC_GOTO_TIME, 2500, 700, 1000, ""},
    };
    for (const Case &c : cases) {
        clearlog();
        mc->doaction(c.action, c.value);
        EXPECT_EQ(player->getstarttime(), c.start) << c.label;
        EXPECT_EQ(player->getendtime(), c.end) << c.label;
        EXPECT_EQ(logtext(), c.log) << c.label;
    }
    // A selection a script sets sends nothing.
    clearlog();
    setprop(P_STARTTIME, "10");
    EXPECT_EQ(logtext(), "");
    // Times beyond the movie's range (a record's selection may hold any) are kept within it.
    mc->doaction(MC_SET_SELECTION_BEGIN, 4294967000.0);
    EXPECT_EQ(player->getstarttime(), 4294967000u);
    EXPECT_EQ(mc->getselectionbegin(), 2147483647);
    mc->doaction(MC_SET_SELECTION_DURATION, -1e300);
    EXPECT_EQ(mc->getselectionbegin(), 0);
    mc->doaction(MC_GOTO_TIME, std::nan(""));
    EXPECT_EQ(player->getmoviecurtime(), 0u);
    // Clicks and suspends are swallowed for a movie that is not interactive.
    KXMCParam p;
    for (uint16_t a : {MC_DEACTIVATE, MC_MOVIE_CLICK, MC_SUSPEND, MC_RESUME})
        EXPECT_TRUE(player->filter(a, p)) << a;
}

TEST_F(PlayerTest, CallbacksFireOnceAtTheirTimes)
{
    setprop(P_CALLBACKS, "100,at\n300,at three hundred\n500,atEnd\nno comma here\n550,at late");
    open("600,600,16,16");
    player->playstart("");
    run(0.2); // 120
    run(0.4); // 360
    EXPECT_EQ(logtext(), "playStarted ,at 100,at three hundred,");
    run(0.5); // to the end
    EXPECT_EQ(logtext(), "playStarted ,at 100,at three hundred,atEnd 500,playStopped ,");
    // Starting again from the middle arms only the callbacks after the current time; from the
    // end, all of them.
    clearlog();
    player->setcurtime(200);
    player->playstart("");
    run(1.0);
    EXPECT_EQ(logtext(), "playStarted ,at three hundred,atEnd 500,playStopped ,");
    clearlog();
    player->playstart("");
    run(1.0);
    EXPECT_EQ(logtext(), "playStarted ,at 100,at three hundred,atEnd 500,playStopped ,");
}

TEST_F(PlayerTest, ATrackClickMovesTheTimeAndThePlayButtonPlays)
{
    player->setflag(true, F_PL_SHOW_CONTROLLER);
    open("600,600,100,84");
    KXMovieController *mc = player->getcontroller();
    ASSERT_NE(mc, nullptr);
    // The bar is the last 16 rows; its track runs from 20 to 4 pixels before the end.
    const KXRectangle &r = player->getrect();
    EXPECT_EQ(r.height, 100);
    player->setmouse(int16_t(r.x + 20 + 38), int16_t(r.y + 92)); // 38 of 76 pixels: half-way
    player->mdown(1);
    player->mup(1);
    deliver();
    EXPECT_EQ(player->getmoviecurtime(), 300u);
    EXPECT_EQ(logtext(), "time 300,");
    clearlog();
    player->setmouse(int16_t(r.x + 8), int16_t(r.y + 92));
    player->mdown(1);
    player->mup(1);
    deliver();
    EXPECT_FALSE(player->ispaused());
    EXPECT_EQ(logtext(), "playStarted ,");
}

TEST_F(PlayerTest, TheMovieAndItsBarAreDrawnInTheRectangle)
{
    player->setflag(true, F_PL_SHOW_CONTROLLER);
    player->setrect({0, 0, 40, 40});
    open("600,600,8,8"); // the frame is blue at time 0, red at the end
    const KXRectangle &r = player->getrect();
    ASSERT_EQ(r.width, 8);
    ASSERT_EQ(r.height, 24);
    player->setflag(true, F_LOCK_LOCATION);
    player->setrect({2, 2, 60, 40});
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(64, 48, false, false, KXG_defaultcolors()));
    auto at = [&](int x, int y) {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] & 0xFFFFFF;
        dc->unlock(b);
        return v;
    };
    player->draw(dc.get(), player->getrect(), false);
    {
        KXBitmap *b = dc->lock();
        pngdump::write("player", reinterpret_cast<uint32_t *>(b->data), b->width, b->height,
                       b->bytes_per_line);
        dc->unlock(b);
    }
    EXPECT_EQ(at(10, 10), 0x0000FFu); // the frame, scaled to the 60 x 24 above the bar
    EXPECT_EQ(at(61, 25), 0x0000FFu);
    EXPECT_EQ(at(30, 36), 0xDDDDDDu); // the bar
    EXPECT_EQ(at(2, 26), 0x808080u);  // its frame
    EXPECT_EQ(at(9, 34), 0x000000u);  // the play triangle
    EXPECT_EQ(at(22, 34), 0x000000u); // the thumb at the track's start
    EXPECT_EQ(at(0, 0), at(63, 47));  // outside: untouched
    player->setcurtime(600);
    player->draw(dc.get(), player->getrect(), false);
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(57, 34), 0x000000u); // the thumb at the track's end
}

} // namespace
