// Audio clips: importing AU, AIFF, WAV and raw bytes (and refusing headers that lie), the sample
// converters, and playback through the WAV-file output and the null output: the samples handed
// to the channel, "playStopped" at the computed end, and a second sound stopping the first.

#include "support/objecttree.h"

#include "audioclip.h"
#include "audioout.h"
#include "eventloop.h"
#include "messagenames.h"
#include "pendingmessages.h"
#include "stacklist.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

using namespace kxtest;

// Most significant byte first, as AU and AIFF headers store numbers. Each cast to char keeps the
// low 8 bits of the shifted value.
std::string be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// Takes 32 bits but writes only the low 16; a larger value is cut without notice.
std::string be16(uint32_t v)
{
    return {char(v >> 8), char(v)};
}
// Least significant byte first, the order of WAV headers.
std::string le32(uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string le16(uint32_t v)
{
    return {char(v), char(v >> 8)};
}
// Takes int so that values such as 0xFF can be listed without a narrowing error, and appends one
// by one so that zero bytes are kept.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(char(b));
    return s;
}

// An AU file: header of 24 bytes (or a given data offset), then the samples.
std::string au(uint32_t encoding, uint32_t rate, uint32_t channels, const std::string &samples,
               uint32_t offset = 24)
{
    // Six fields of four bytes make the 24 bytes: magic, data offset, data size, encoding, rate
    // and channels.
    std::string h =
        ".snd" + be32(offset) + be32(uint32_t(samples.size())) + be32(encoding) + be32(rate) + be32(channels);
    // A longer offset is filled with zeros up to the samples. An offset below 24 still leaves the
    // whole header in place.
    h.resize(offset < 24 ? 24 : offset, '\0');
    return h + samples;
}

// The 80-bit extended form of 22050: exponent 16383 + 14, mantissa 22050 << 49.
std::string ext22050()
{
    // 16383 + 14 is 0x400D. 22050 is 0x5622, and shifting it by 49 puts its highest bit at the top
    // of the mantissa, which makes the first two mantissa bytes 0xAC44.
    return bytes({0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
}

std::string aiff(uint16_t channels, uint16_t bits, const std::string &samples, bool withssnd = true)
{
    // The chunk size 18 is 2 for channels, 4 for the length, 2 for bits and 10 for the rate.
    std::string comm =
        "COMM" + be32(18) + be16(channels) + be32(uint32_t(samples.size())) + be16(bits) + ext22050();
    // An odd-sized chunk before the samples checks the padding to an even size.
    std::string odd = "NAME" + be32(3) + "abc" + std::string(1, '\0');
    // The chunk size includes the two zero words, offset and block size, that stand before the
    // samples; hence the 8.
    std::string ssnd =
        withssnd ? "SSND" + be32(uint32_t(samples.size()) + 8) + be32(0) + be32(0) + samples : "";
    std::string body = "AIFF" + comm + odd + ssnd;
    return "FORM" + be32(uint32_t(body.size())) + body;
}

std::string wav(uint16_t channels, uint16_t bits, uint32_t rate, const std::string &samples)
{
    // The 16 bytes are format 1 (PCM), channels, rate, bytes per second, bytes per frame and bits.
    // For 16-bit stereo at 44100 Hz that is 44100 * 2 * 16 / 8 = 176400 bytes per second and 4
    // bytes per frame.
    std::string fmt = "fmt " + le32(16) + le16(1) + le16(channels) + le32(rate) +
                      le32(rate * channels * bits / 8) + le16(channels * bits / 8) + le16(bits);
    std::string body = "WAVE" + fmt + "data" + le32(uint32_t(samples.size())) + samples;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

// The WAV-file output that, while held, sounds on whatever it was given: a test that looks at
// a clip while it plays does not race the few samples it handed over.
class HeldWavOutput : public KXWavFileOutput
{
  public:
    using KXWavFileOutput::KXWavFileOutput;
    bool held = false;
    // Clearing held does not end the sound by itself; the base class then decides again.
    bool busy() override { return held || KXWavFileOutput::busy(); }
};

class AudioClipTest : public ::testing::Test
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    HeldWavOutput *sink = nullptr;
    std::string wavpath;

    void SetUp() override
    {
        KXresetglobals();
        openscripting();
        KXscreen = KXU_newnouidevice();
        KXstacks = new KXStacklist;
        KXtemplateaudio = new KXAudioClip;
        stack = liststack("home");
        card = numberedcards(stack, 1)[0];
        stack->open();
        KXstacks->add(stack);
        KXdefaultstackptr = stack;
        // The handler appends "stopped <name>," to gLog, so the tests can read from the log which
        // sounds ended and in which order.
        setscript(
            card,
            "on playStopped n\nglobal gLog\nput \"stopped \" & n & \",\" after gLog\nend playStopped\n");
        clearlog();
        // A writable array, because mkstemp replaces the X characters in place. Only the unique
        // name is wanted, so the descriptor is closed at once.
        char name[] = "/tmp/kxsinkXXXXXX";
        int fd = mkstemp(name);
        close(fd);
        wavpath = name;
        auto out = std::make_unique<HeldWavOutput>(wavpath);
        // The plain pointer is taken before ownership moves to KXAO_setoutput. It is good only
        // while this output stays set.
        sink = out.get();
        KXAO_setoutput(std::move(out));
    }
    void TearDown() override
    {
        // The sound is stopped first, while the output, the stacks and the screen that stopping
        // may need are still there.
        KXU_play_stop();
        // The output is dropped before its file is unlinked.
        KXAO_setoutput(nullptr);
        unlink(wavpath.c_str());
        delete KXstacks;
        KXstacks = nullptr;
        closeengine(true);
        delete KXeventloop;
        KXeventloop = nullptr;
        delete KXscreen;
        KXscreen = KXU_idledevice();
        delete KXtemplateaudio;
        KXtemplateaudio = nullptr;
        freeglobals();
    }

    // Imports from memory through a stream over the bytes of the file. The default name has a
    // folder in front so that the tests can check that only its last part becomes the clip's name.
    static bool import(KXAudioClip &clip, const std::string &file, const char *name = "folder/snd")
    {
        IO_header *s = KXS_fakeopen(file.data(), uint32_t(file.size()));
        bool ok = clip.import(name, s);
        KXS_close(s);
        return ok;
    }

    // Fires every pending entry due by the given time.
    static void runpending(double until)
    {
        double now = until, eventtime = until;
        // Both times are set back to the limit after each entry, so every round judges by the same
        // moment and no real waiting is needed.
        while (KXeventloop->handlepending(now, eventtime, true))
            now = eventtime = until;
    }
};

TEST_F(AudioClipTest, ImportReadsTheHeaderOfEachFormat)
{
    struct Case {
        const char *label;
        std::string file;
        std::string samples;
        uint16_t encoding, channels, samplebytes, samplerate;
    };
    const std::string s4 = bytes({1, 2, 3, 4});
    // WAV samples are stored as read and marked AC_UNSIGNED_LINEAR even at 16 bits, where the mark
    // stands for little-endian order; convert_ulintoslin swaps them later. Input with no known
    // header becomes signed 8-bit mono at 11000 Hz. A rate of 0x10000 + 500 is cut to 500 because
    // samplerate has 16 bits.
    const Case cases[] = {
        {"AU mu-law (1)", au(1, 8012, 1, s4), s4, AC_MULAW, 1, 1, 8012},
        {"AU 8-bit linear (2)", au(2, 11025, 2, s4), s4, AC_SIGNED_LINEAR, 2, 1, 11025},
        {"AU 16-bit linear (3)", au(3, 44100, 2, s4), s4, AC_SIGNED_LINEAR, 2, 2, 44100},
        {"AU with a longer header", au(3, 48000, 1, s4, 40), s4, AC_SIGNED_LINEAR, 1, 2, 48000},
        {"AU rate above 16 bits keeps its low half", au(2, 0x10000 + 500, 1, s4), s4, AC_SIGNED_LINEAR, 1, 1,
         500},
        {"AIFF 16-bit stereo", aiff(2, 16, s4), s4, AC_SIGNED_LINEAR, 2, 2, 22050},
        {"WAV 16-bit stereo", wav(2, 16, 44100, s4), s4, AC_UNSIGNED_LINEAR, 2, 2, 44100},
        {"WAV 8-bit mono", wav(1, 8, 8000, s4), s4, AC_UNSIGNED_LINEAR, 1, 1, 8000},
        {"text as raw samples", "hello", "hello", AC_SIGNED_LINEAR, 1, 1, 11000},
    };
    for (const Case &c : cases) {
        KXAudioClip clip;
        ASSERT_TRUE(import(clip, c.file)) << c.label;
        EXPECT_EQ(clip.data, c.samples) << c.label;
        EXPECT_EQ(clip.encoding, c.encoding) << c.label;
        EXPECT_EQ(clip.channels, c.channels) << c.label;
        EXPECT_EQ(clip.samplebytes, c.samplebytes) << c.label;
        EXPECT_EQ(clip.samplerate, c.samplerate) << c.label;
        EXPECT_STREQ(clip.getname(), "snd") << c.label;
    }
}

TEST_F(AudioClipTest, ImportRefusesHeadersThatLie)
{
    const std::string s4 = bytes({1, 2, 3, 4});
    std::string wavlong = wav(1, 16, 8000, s4);
    wavlong.resize(wavlong.size() - 1); // the data chunk runs one byte past the end
    std::string aifflong = aiff(1, 16, s4);
    // SSND is the last chunk, so its stated size now runs two bytes past the end.
    aifflong.resize(aifflong.size() - 2);
    // A fmt chunk of 4 bytes cannot hold the 16 bytes of description.
    std::string shortfmt = "RIFF" + le32(20) + "WAVE" + "fmt " + le32(4) + le32(0) + "data" + le32(0);
    struct Case {
        const char *label;
        std::string file;
    };
    // The replaced positions follow from the builders. The AU data offset is at byte 4. The AIFF
    // rate is at byte 28: 12 bytes of FORM header, 8 of COMM header, then 2 + 4 + 2. Exponent
    // 0x7FFF means infinity, and 0xC0 in place of 0x40 sets the sign bit. The sizes near 4 GB
    // would wrap if added to a position in 32 bits: 20 + 0xFFFFFFF0 gives 4, which looks as if it
    // were inside the file.
    const Case cases[] = {
        {"empty", ""},
        {"AU header cut short", au(1, 8000, 1, "").substr(0, 20)},
        {"AU data offset past the end", au(1, 8000, 1, s4).replace(4, 4, be32(1000))},
        {"AU data offset inside the header", au(1, 8000, 1, s4).replace(4, 4, be32(8))},
        {"AU without channels", au(1, 8000, 0, s4)},
        {"AU without a rate", au(1, 0, 1, s4)},
        {"AIFF chunk past the end", aifflong},
        {"AIFF without samples", aiff(1, 16, s4, false)},
        {"AIFF with an infinite rate", aiff(1, 16, s4).replace(28, 2, bytes({0x7F, 0xFF}))},
        {"AIFF with a negative rate", aiff(1, 16, s4).replace(28, 1, bytes({0xC0}))},
        {"AIFF chunk size near 4 GB", "FORM" + be32(0) + "AIFF" + "COMM" + be32(0xFFFFFFF0u) + be16(1)},
        {"WAV data past the end", wavlong},
        {"WAV fmt chunk too short", shortfmt},
        {"WAV without samples", "RIFF" + le32(4) + "WAVE"},
        {"WAV chunk size near 4 GB", "RIFF" + le32(4) + "WAVE" + "data" + le32(0xFFFFFFFFu) + s4},
    };
    for (const Case &c : cases) {
        KXAudioClip clip;
        EXPECT_FALSE(import(clip, c.file)) << c.label;
    }
}

TEST_F(AudioClipTest, ConvertersFollowG711AndTheSignConventions)
{
    // mu-law bytes: 0x00 the most negative (-32124), 0x80 the most positive (32124), 0xFF and
    // 0x7F zero.
    const std::string law = bytes({0x00, 0x80, 0xFF, 0x7F});
    KXAudioClip a;
    a.data = law;
    a.encoding = AC_MULAW;
    a.convert_mulawtolin16();
    // Two bytes for each one, high byte first: -32124 is 0x8284 and 32124 is 0x7D7C.
    EXPECT_EQ(a.data, bytes({0x82, 0x84, 0x7D, 0x7C, 0, 0, 0, 0}));
    EXPECT_EQ(a.encoding, AC_SIGNED_LINEAR);
    EXPECT_EQ(a.samplebytes, 2);
    // The imported bytes are kept aside, since mu-law cannot be recovered by reversing the
    // conversion in general; save relies on them.
    EXPECT_EQ(a.saveddata, law);

    KXAudioClip b;
    b.data = law;
    b.encoding = AC_MULAW;
    b.convert_mulawtoulin8();
    // The high byte of the 16-bit value moved up by 128: 0x82 becomes 0x02, 0x7D becomes 0xFD, and
    // silence becomes 0x80.
    EXPECT_EQ(b.data, bytes({0x02, 0xFD, 0x80, 0x80}));
    EXPECT_EQ(b.encoding, AC_UNSIGNED_LINEAR);
    EXPECT_EQ(b.samplebytes, 1);

    KXAudioClip c;
    c.data = bytes({0x81, 0x7F, 0x00});
    c.convert_slin8toslin16();
    // Each sample becomes the high byte of a 16-bit one, with a zero low byte, so 0x81 turns into
    // 0x8100.
    EXPECT_EQ(c.data, bytes({0x81, 0, 0x7F, 0, 0, 0}));

    KXAudioClip d;
    d.data = bytes({0x00, 0x7F, 0x80, 0xFF});
    // For 8-bit samples the conversion flips the top bit. Doing it twice restores the data, so no
    // saved copy is needed.
    d.convert_slintoulin();
    EXPECT_EQ(d.data, bytes({0x80, 0xFF, 0x00, 0x7F}));
    EXPECT_EQ(d.encoding, AC_UNSIGNED_LINEAR);
    d.convert_ulintoslin();
    EXPECT_EQ(d.data, bytes({0x00, 0x7F, 0x80, 0xFF}));
    EXPECT_FALSE(d.hassaved()); // in place

    KXAudioClip e;
    e.data = bytes({0x34, 0x12, 0xCD, 0xAB});
    // At 16 bits the same call swaps the two bytes of each sample and leaves the sign alone.
    e.samplebytes = 2;
    e.encoding = AC_UNSIGNED_LINEAR;
    e.convert_ulintoslin();
    EXPECT_EQ(e.data, bytes({0x12, 0x34, 0xAB, 0xCD}));
}

TEST_F(AudioClipTest, PlayHandsTheChannelPlayableSamples)
{
    struct Case {
        const char *label;
        std::string file;
        std::string played;
        uint16_t samplebytes;
    };
    // Whatever was imported, the channel gets 8-bit samples as unsigned and 16-bit samples as
    // signed big-endian. For the raw text, "A" is 0x41 and goes out as 0xC1.
    const Case cases[] = {
        {"mu-law as unsigned 8-bit", au(1, 8000, 1, bytes({0x00, 0x80, 0xFF})), bytes({0x02, 0xFD, 0x80}), 1},
        {"16-bit WAV as signed big-endian", wav(2, 16, 8000, bytes({0x34, 0x12, 0xCD, 0xAB})),
         bytes({0x12, 0x34, 0xAB, 0xCD}), 2},
        {"signed 8-bit as unsigned", "AB", bytes({0xC1, 0xC2}), 1},
        {"8-bit WAV unchanged", wav(1, 8, 8000, bytes({0x10, 0xF0})), bytes({0x10, 0xF0}), 1},
        {"16-bit AU unchanged", au(3, 8000, 1, bytes({0x12, 0x34})), bytes({0x12, 0x34}), 2},
    };
    // Without the hold, clips of two or three samples could be over before the checks, and KXacptr
    // would no longer be certain to name the clip.
    sink->held = true;
    for (const Case &c : cases) {
        KXAudioClip *clip = new KXAudioClip;
        ASSERT_TRUE(import(*clip, c.file)) << c.label;
        // KXU_play takes no argument: it plays the clip that KXacptr names.
        KXacptr = clip;
        EXPECT_TRUE(KXU_play()) << c.label;
        EXPECT_EQ(sink->samples, c.played) << c.label;
        EXPECT_EQ(sink->samplebytes, c.samplebytes) << c.label;
        EXPECT_EQ(KXacptr, clip) << c.label;
        // Stopping clears KXacptr but does not free a clip that is not disposable, so the test
        // deletes it, and only after the stop.
        KXU_play_stop();
        EXPECT_EQ(KXacptr, nullptr);
        delete clip;
    }
}

TEST_F(AudioClipTest, TheWavFileHoldsWhatWasPlayed)
{
    KXAudioClip *clip = new KXAudioClip;
    const std::string samples = bytes({0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00, 0xFF, 0xFF});
    ASSERT_TRUE(import(*clip, wav(2, 16, 22050, samples)));
    KXacptr = clip;
    KXU_play();
    // The file is a WAV file again: read back, it gives the samples and description imported.
    FILE *f = fopen(wavpath.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string file(200, '\0');
    // Read while the sound has not been stopped yet, so header and samples must be complete in the
    // file when KXU_play returns. The string is cut to the number of bytes read.
    file.resize(fread(&file[0], 1, file.size(), f));
    fclose(f);
    KXAudioClip back;
    ASSERT_TRUE(import(back, file));
    // Playing turned the samples big-endian, so equality here means that the output wrote them
    // little-endian again.
    EXPECT_EQ(back.data, samples);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.samplebytes, 2);
    EXPECT_EQ(back.samplerate, 22050);
    KXU_play_stop();
    delete clip;
}

TEST_F(AudioClipTest, SavingAfterPlayWritesTheSamplesAsImported)
{
    KXAudioClip *clip = new KXAudioClip;
    const std::string law = bytes({0x00, 0x80, 0xFF});
    ASSERT_TRUE(import(*clip, au(1, 8000, 1, law)));
    KXacptr = clip;
    KXU_play();
    // Playing converted the clip itself, not a copy; the mu-law bytes survive only as the saved
    // data.
    EXPECT_EQ(clip->encoding, AC_UNSIGNED_LINEAR);
    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(clip->save(s, 0, false), IO_NORMAL);
    char *out = nullptr;
    uint32_t length = 0;
    KXS_fakeclosewrite(s, out, length);
    std::string record(out, length);
    // The buffer from KXS_fakeclosewrite belongs to the caller and is released with delete[].
    delete[] out;
    // The samples, then encoding 1, 1 channel, 1 byte, 8000 Hz, then the property sets.
    EXPECT_NE(record.find(be32(3) + law + be16(1) + be16(1) + be16(1) + be16(8000)), std::string::npos);
    // Saving also puts the clip back into its imported form, encoding and samples together,
    // instead of only writing that form out.
    EXPECT_EQ(clip->encoding, AC_MULAW);
    EXPECT_EQ(clip->data, law);
    KXU_play_stop();
    delete clip;
}

TEST_F(AudioClipTest, WithoutAChannelPlayStoppedComesAtTheComputedEnd)
{
    // Another output takes the place of the one from SetUp, so sink must not be used in the rest
    // of this test.
    KXAO_setoutput(KXAO_null());
    KXAudioClip *clip = new KXAudioClip;
    // 16000 bytes of stereo 16-bit at 2000 Hz: 16000 / (2 x 2000 x 2) = 2 seconds.
    ASSERT_TRUE(import(*clip, au(3, 2000, 2, std::string(16000, '\0'))));
    KXacptr = clip;
    // The moment at which playing read the clock is unknown, but it lies between before and after.
    // The end time must therefore lie between before + 2 and after + 2.
    double before = KXS_time();
    KXU_play();
    double after = KXS_time();
    EXPECT_EQ(KXacptr, nullptr); // treated as played
    ASSERT_EQ(KXeventloop->getnmessages(), 1);
    const KXPendingMessage &m = KXeventloop->getmessages()[0];
    EXPECT_EQ(m.object, card);
    EXPECT_GE(m.time, before + 2.0);
    EXPECT_LE(m.time, after + 2.0);
    // A tenth of a second before the earliest possible end, nothing may be sent.
    runpending(before + 1.9);
    EXPECT_EQ(logtext(), "");
    runpending(after + 2.0);
    EXPECT_EQ(logtext(), "stopped snd,");
    delete clip;
}

TEST_F(AudioClipTest, TheEndOfASoundSendsPlayStoppedAndFreesADisposableClip)
{
    KXAudioClip *clip = new KXAudioClip;
    ASSERT_TRUE(import(*clip, au(2, 8000, 1, std::string(8, '\0'))));
    // A disposable clip is handed to the list KXtodelete when its sound ends, instead of staying
    // with its creator.
    clip->setdisposable();
    KXacptr = clip;
    sink->held = true;
    EXPECT_TRUE(KXU_play());
    EXPECT_EQ(KXacptr, clip);
    sink->held = false;
    // Eight samples at 8000 Hz last one millisecond; the loop gives the output up to 1000 x 10 ms
    // = 10 seconds, so a slow machine does not fail the test.
    for (int i = 0; i < 1000 && sink->busy(); i++)
        usleep(10000);
    ASSERT_FALSE(sink->busy());
    // Called by hand in place of the event loop. It finds the output idle, clears KXacptr and
    // sends playStopped.
    clip->timer(KXM_internal, nullptr);
    EXPECT_EQ(KXacptr, nullptr);
    EXPECT_EQ(logtext(), "stopped snd,");
    // The clip waits among the objects to delete.
    EXPECT_EQ(KXtodelete, clip);
    // Taken off the list before it is deleted, so that KXtodelete does not keep a pointer to a
    // freed object.
    clip->remove(KXtodelete);
    delete clip;
}

TEST_F(AudioClipTest, ASecondSoundStopsTheFirst)
{
    KXAudioClip *first = new KXAudioClip;
    KXAudioClip *second = new KXAudioClip;
    // 80000 one-byte samples at 8000 Hz last 10 seconds, so the first sound is still going at the
    // check below without any hold.
    ASSERT_TRUE(import(*first, au(2, 8000, 1, std::string(80000, '\0')), "first"));
    ASSERT_TRUE(import(*second, au(2, 8000, 1, std::string(4, '\1')), "second"));
    KXacptr = first;
    KXU_play();
    ASSERT_TRUE(sink->busy());
    // An interrupted sound gets its playStopped as well, sent before the next clip becomes
    // KXacptr.
    KXU_play_stop();
    EXPECT_EQ(sink->stops, 1u);
    EXPECT_EQ(logtext(), "stopped first,");
    KXacptr = second;
    KXU_play();
    EXPECT_EQ(sink->starts, 2u);
    // Signed 0x01 arrives as unsigned 0x81.
    EXPECT_EQ(sink->samples, std::string(4, '\x81'));
    KXU_play_stop();
    delete first;
    delete second;
}

TEST_F(AudioClipTest, LoudnessOfTheTemplateIsTheSystemVolume)
{
    struct Case {
        const char *set;
        const char *clip;      // a clip's own loudness
        const char *template_; // the template's (the system volume read back)
    };
    // The system volume keeps 0..255 per side: 50 becomes 127, read back as 254 x 50 / 255.
    const Case cases[] = {{"150", "100", "100"}, {"-5", "0", "0"}, {"50", "50", "49"}, {"100", "100", "100"}};
    for (const Case &c : cases) {
        KXAudioClip clip;
        // The same calls run on both objects; it is being the global template that sends the value
        // to the system volume.
        for (KXAudioClip *a : {&clip, KXtemplateaudio.get()}) {
            KXExecPoint ep(a);
            ep.copysvalue(c.set, uint32_t(strlen(c.set)));
            ASSERT_EQ(a->setprop(0, P_PLAYLOUDNESS, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
            ASSERT_EQ(a->getprop(0, P_PLAYLOUDNESS, ep, KXString("", 0), false), ES_NORMAL);
            // The property may come back as a number, so it is turned into text before the
            // comparison.
            ep.tos();
            EXPECT_EQ(text(ep.getsvalue()), a == &clip ? c.clip : c.template_) << c.set;
        }
    }
}

} // namespace
