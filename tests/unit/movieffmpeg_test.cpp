// The FFmpeg movie engine on a small movie the ffmpeg program makes for the test (a test
// pattern at 10 frames a second and a sine tone, one second, in AVI, whose video time base is
// the frame rate): its duration and time scale, frames at their times, the sound handed to the
// sound channel, the end of play, and a player drawing its frames; garbage and missing files are
// refused, and a URL whose server never answers is given up. Skipped with a message when the engine is not
// built or the program is missing.

#include "support/objecttree.h"

#include "audioout.h"
#include "card.h"
#include "eventloop.h"
#include "execpoint.h"
#include "moviecontroller.h"
#include "movieengine.h"
#include "offscreen.h"
#include "osservices.h"
#include "player.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

class FFmpegMovieTest : public kxtest::CardWorld
{
  protected:
    double now = 500.0;
    KXWavFileOutput *sink = nullptr;
    // The movie is made once for the tests of this file.
    static std::string folder, movie;

    static void SetUpTestSuite()
    {
        if (KXME_ffmpeg() == nullptr || system("command -v ffmpeg >/dev/null 2>&1") != 0)
            return;
        char name[] = "/tmp/kxmovieXXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        folder = name;
        std::string command = "ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -f lavfi -i "
                              "sine=frequency=440:duration=1:sample_rate=8000 -c:v mpeg4 -c:a pcm_s16le "
                              "-shortest '" +
                              folder + "/m.avi' </dev/null";
        if (system(command.c_str()) == 0)
            movie = folder + "/m.avi";
    }

    static void TearDownTestSuite()
    {
        if (!folder.empty())
            system(("rm -rf '" + folder + "'").c_str());
        folder.clear();
        movie.clear();
    }

    void SetUp() override
    {
        CardWorld::SetUp();
        if (KXME_ffmpeg() == nullptr)
            GTEST_SKIP() << "built without FFmpeg: movies take the not-available path";
        if (movie.empty())
            GTEST_SKIP() << "the ffmpeg program is not installed or failed: no movie to play";
        KXME_clock = [this] { return now; };
        auto out = std::make_unique<KXWavFileOutput>(folder + "/sound.wav");
        sink = out.get();
        KXAO_setoutput(std::move(out));
    }

    void TearDown() override
    {
        KXME_clock = [] { return KXS_time(); };
        KXME_setengine(nullptr);
        KXAO_setoutput(nullptr);
        CardWorld::TearDown();
        delete KXeventloop;
        KXeventloop = nullptr;
    }

    // Idles the movie until its frame is there (the decoding runs on its own thread).
    static const KXMovieFrame *frameof(KXMovieSource &m)
    {
        for (int i = 0; i < 200; i++) {
            m.idle();
            if (const KXMovieFrame *f = m.getframe())
                return f;
            usleep(5000);
        }
        return nullptr;
    }
};

std::string FFmpegMovieTest::folder;
std::string FFmpegMovieTest::movie;

TEST_F(FFmpegMovieTest, ATinyMoviePlaysToItsEnd)
{
    auto engine = KXME_ffmpeg();
    std::string error;
    auto m = engine->open(movie, error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->gettimescale(), 10); // the stream's own: a tenth of a second
    EXPECT_EQ(m->getduration(), 10);
    EXPECT_EQ(m->getwidth(), 64u);
    EXPECT_EQ(m->getheight(), 48u);
    ASSERT_EQ(m->gettracks().size(), 2u);
    EXPECT_EQ(m->gettracks()[0].kind, "video");
    EXPECT_EQ(m->gettracks()[1].kind, "audio");
    const KXMovieFrame *f = frameof(*m);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->pixels.size(), 64u * 48u);
    // The test pattern moves: the frame half a second in differs from the first.
    std::vector<uint32_t> first = f->pixels;
    // The sound is ready once decoded; play starts it from the movie's time.
    for (int i = 0; i < 200 && sink->starts == 0; i++) {
        m->setrate(1.0);
        if (sink->starts == 0) {
            m->setrate(0.0);
            usleep(5000);
        }
    }
    EXPECT_EQ(sink->starts, 1u);
    EXPECT_EQ(sink->channels, 1);
    EXPECT_EQ(sink->rate, 8000u);
    EXPECT_EQ(sink->samplebytes, 2);
    EXPECT_EQ(sink->samples.size(), 16000u);
    now += 0.55;
    m->idle();
    EXPECT_EQ(m->getcurrenttime(), 5);
    bool moved = false;
    for (int i = 0; i < 200 && !moved; i++) {
        m->idle();
        f = m->getframe();
        moved = f != nullptr && f->pixels != first;
        if (!moved)
            usleep(5000);
    }
    EXPECT_TRUE(moved);
    now += 1.0;
    m->idle();
    EXPECT_EQ(m->getcurrenttime(), 10);
    EXPECT_EQ(m->getrate(), 0.0);
}

TEST_F(FFmpegMovieTest, GarbageAndMissingFilesAreRefused)
{
    auto engine = KXME_ffmpeg();
    std::string garbage = folder + "/garbage.mov";
    FILE *f = fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 4096; i++)
        fputc((i * 7919) & 0xFF, f);
    fclose(f);
    // A movie cut short keeps what it has or is refused, never more.
    std::string cut = folder + "/cut.avi";
    ASSERT_EQ(system(("head -c 3000 '" + movie + "' > '" + cut + "'").c_str()), 0);
    for (const std::string &name : {garbage, folder + "/none.mov", std::string(""), cut}) {
        std::string error;
        auto m = engine->open(name, error);
        if (m == nullptr) {
            EXPECT_FALSE(error.empty()) << name;
            continue;
        }
        m->setrate(1.0);
        now += 2.0;
        m->idle();
        m->getframe();
        EXPECT_EQ(m->getrate(), 0.0) << name;
    }
}

TEST_F(FFmpegMovieTest, AFileNameCannotChooseAnotherProtocol)
{
    // Names that the codec library would otherwise read with a protocol of their own (joining
    // files, a part of a file, the process's input) are file names: none of those files exists,
    // so each is refused, while the movie itself opens as a file URL.
    auto engine = KXME_ffmpeg();
    for (const std::string &name :
         {"concat:" + movie, "subfile,,start,0,end,4096,,:" + movie, std::string("pipe:0")}) {
        std::string error;
        EXPECT_EQ(engine->open(name, error), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    std::string error;
    EXPECT_NE(engine->open("file:" + movie, error), nullptr) << error;
}

TEST_F(FFmpegMovieTest, AUrlThatDoesNotAnswerIsGivenUp)
{
    // A server that takes the connection and never says a word: the opening gives up after its
    // bound instead of holding the engine.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/m.avi";
    std::string error;
    auto m = KXME_ffmpeg()->open(url, error);
    EXPECT_EQ(m, nullptr);
    EXPECT_FALSE(error.empty());
    close(listener);
}

TEST_F(FFmpegMovieTest, APlayerDrawsItsFramesAndStops)
{
    KXME_setengine(KXME_ffmpeg());
    KXstacks = new KXStacklist;
    KXdefaultstackptr = stack;
    KXPlayer *p = new KXPlayer;
    p->setname_cstring("P");
    p->setflag(false, F_SHOW_BORDER);
    p->setrect({0, 0, 64, 48});
    stack->appendcontrol(p);
    card->newcontrol(p, false);
    stack->open();
    KXstacks->add(stack);
    kxtest::setscript(p, "on playStopped\nglobal gLog\nput \"stopped,\" after gLog\nend playStopped\n");
    kxtest::clearlog();
    {
        KXExecPoint ep(p);
        ep.copysvalue(movie.data(), uint32_t(movie.size()));
        ASSERT_EQ(p->setprop(0, P_FILENAME, ep, KXString(""), KXString(""), false), ES_NORMAL);
    }
    ASSERT_TRUE(p->getstate(CS_PL_PREPARED));
    EXPECT_EQ(p->getduration(), 10u);
    EXPECT_EQ(p->gettimescale(), 10u);
    const KXMovieFrame *f = frameof(*p->getcontroller()->getmovie());
    ASSERT_NE(f, nullptr);
    std::vector<uint32_t> frame = f->pixels;
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(64, 48, false, false, KXG_defaultcolors()));
    p->draw(dc.get(), p->getrect(), false);
    // The player is the movie's natural size: its pixels are the frame's.
    KXBitmap *b = dc->lock();
    for (int y : {0, 20, 47})
        for (int x : {0, 31, 63})
            EXPECT_EQ(reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] & 0xFFFFFF,
                      frame[size_t(y) * 64 + x] & 0xFFFFFF)
                << x << "," << y;
    dc->unlock(b);
    p->playstart("");
    now += 1.5;
    KXPlayer::idleall();
    double t = KXS_time() + 0.001, e = t;
    while (KXeventloop->handlepending(t, e, true))
        t = e = KXS_time() + 0.001;
    EXPECT_EQ(p->getmoviecurtime(), 10u);
    EXPECT_EQ(kxtest::logtext(), "stopped,");
    delete KXstacks;
    KXstacks = nullptr;
    delete KXPlayer::s_ephemeral_player;
}

} // namespace
