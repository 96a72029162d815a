// Audio and video clips: their records written by hand from the layouts (the loudness, frame rate
// and scale present only when flagged, empty and long byte runs, property sets after the record),
// their properties, stacks that keep clips through a save and a load in memory and in a file, and
// damaged clip records that must fail whole.

#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "audioclip.h"
#include "controlrecord.h"
#include "iofile.h"
#include "stackfile.h"
#include "stream.h"
#include "videoclip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

using namespace kxtest;

// The object record of an object with an id, a name, a flags word and nothing else.
std::string plainobject(uint32_t id, const char *name, uint32_t flags)
{
    // After the flags come seven zero 16-bit fields and a closing zero byte. The tests put the
    // type tag in front and the clip's own fields behind, so this string must match the shared
    // object part of a record byte for byte.
    return u32(id) + s2(name) + u32(flags) + u16(0) + u16(0) + u16(0) + u16(0) + u16(0) + u16(0) + u16(0) +
           '\0';
}

std::string saved(KXObject &o)
{
    // The record goes to a memory stream and starts with the object's type tag. A failed save is
    // reported without stopping, so the caller still gets whatever bytes were written.
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(o.save(s, 0, false), IO_NORMAL);
    return bytesof(s);
}

// Reads a clip record after its tag, with the end byte of a stack file after it; the status, and
// the bytes left unread (the end byte when the record was read whole).
IO_stat loaded(KXObject &o, const std::string &record, uint32_t &left)
{
    // The added zero stands where the next tag would be in a stack. The stream starts one byte in
    // because load expects the tag to have been read already. For a 40-byte record the stream
    // holds 40 bytes, the record's 39 after the tag and the zero, so a whole read leaves 1.
    std::string bytes = record + '\0';
    IO_header *r = KXS_fakeopen(bytes.data() + 1, uint32_t(bytes.size() - 1));
    IO_stat stat = o.load(r, "2.7");
    left = uint32_t(bytes.size() - 1 - uint64_t(KXS_tell(r)));
    KXS_close(r);
    return stat;
}

// Sets the globals that saving and loading consult to known values before each test, and offers
// get and set, which reach a clip through its script properties instead of its members.
class ClipRecordTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        openscripting();
        // Goes with the "2.7" that the tests pass to load, so that records are written and read as
        // the same format.
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
        KXtranslatechars = false;
    }
    void TearDown() override
    {
        KXencryptstring = nullptr;
        closeengine(true);
    }

    static std::string get(KXObject &o, Properties p)
    {
        // A failed read gives a marker that no test expects as a value. Otherwise tos turns the
        // result into text, so numbers and booleans compare as strings too.
        KXExecPoint ep(&o);
        if (o.getprop(0, p, ep, KXString("", 0), false) != ES_NORMAL)
            return "<error>";
        ep.tos();
        return text(ep.getsvalue());
    }
    static Exec_stat set(KXObject &o, Properties p, const std::string &value)
    {
        KXExecPoint ep(&o);
        // The length is passed explicitly, so a value with NUL bytes inside arrives whole. A
        // failure leaves its code in KXeerror until the caller clears it.
        ep.copysvalue(value.data(), uint32_t(value.size()));
        return o.setprop(0, p, ep, KXString("", 0), KXString("", 0), false);
    }
    // Codes pile up in the order of the failures, separated by spaces: two failed sets in a row
    // read as "354 354".
    static std::string errors() { return codes(KXeerror); }
};

KXAudioClip *newaudio(uint32_t id, const char *name, const std::string &data)
{
    // The caller owns the clip until it hands it to a stack. The description differs from that of
    // a fresh clip in the channels and the rate (2 and 22050 against 1 and 8000), so a field that
    // is not restored shows up.
    KXAudioClip *a = new KXAudioClip;
    a->setid(id);
    a->setname_cstring(name);
    a->data = data;
    a->encoding = AC_MULAW;
    a->channels = 2;
    a->samplebytes = 1;
    a->samplerate = 22050;
    return a;
}

TEST_F(ClipRecordTest, AudioClipRecordCarriesItsLoudnessOnlyWhenNot100)
{
    // Setting 100 must give the same record as never setting it, while 0 is a real value and is
    // stored. The flag in the object record is what announces the two extra bytes.
    struct Case {
        const char *loudness; // set before saving, or null
        uint32_t flags;
        std::string tail; // after the sample description
    } cases[] = {
        {nullptr, F_OBJECT_DEFAULT, ""},
        {"100", F_OBJECT_DEFAULT, ""},
        {"50", F_OBJECT_DEFAULT | F_AC_LOUDNESS, u16(50)},
        {"0", F_OBJECT_DEFAULT | F_AC_LOUDNESS, u16(0)},
    };
    for (const Case &c : cases) {
        // The length 3 is needed because the second sample is a NUL, which would end a plain C
        // string after one byte.
        KXAudioClip *a = newaudio(1005, "boing", std::string("\x01\x00\xFF", 3));
        if (c.loudness != nullptr) {
            ASSERT_EQ(set(*a, P_PLAYLOUDNESS, c.loudness), ES_NORMAL);
        }
        // Layout: the tag, the object record, a 32-bit byte count, the samples, four 16-bit fields
        // ending with the sample rate, then the loudness if flagged.
        std::string expected = std::string(1, char(OT_AUDIO_CLIP)) + plainobject(1005, "boing", c.flags) +
                               u32(3) + std::string("\x01\x00\xFF", 3) + u16(1) + u16(2) + u16(1) +
                               u16(22050) + c.tail;
        std::string bytes = saved(*a);
        EXPECT_EQ(bytes, expected) << (c.loudness ? c.loudness : "default");

        KXAudioClip back;
        uint32_t left = 0;
        ASSERT_EQ(loaded(back, bytes, left), IO_NORMAL);
        EXPECT_EQ(left, 1u); // the next record's tag is left for the stack
        EXPECT_EQ(back.getid(), 1005u);
        EXPECT_STREQ(back.getname(), "boing");
        EXPECT_EQ(back.data, std::string("\x01\x00\xFF", 3));
        EXPECT_EQ(back.encoding, AC_MULAW);
        EXPECT_EQ(back.channels, 2);
        EXPECT_EQ(back.samplebytes, 1);
        EXPECT_EQ(back.samplerate, 22050);
        EXPECT_EQ(get(back, P_PLAYLOUDNESS), c.loudness != nullptr ? c.loudness : "100");
        // Saving the loaded clip again must give the same bytes, which also covers fields without
        // a check of their own, such as the flags.
        EXPECT_EQ(saved(back), bytes);
        delete a;
    }

    // No samples: a zero count and no bytes; a long run comes back whole.
    KXAudioClip empty;
    // A fresh clip still writes its whole description, here with the default rate of 8000; only
    // the sample bytes are missing.
    EXPECT_EQ(saved(empty), std::string(1, char(OT_AUDIO_CLIP)) + plainobject(0, nullptr, F_OBJECT_DEFAULT) +
                                u32(0) + u16(0) + u16(1) + u16(1) + u16(8000));
    KXAudioClip big;
    // 200000 bytes do not fit a 16-bit count. Steps of 7 run through all 256 byte values before
    // repeating, so NULs and high bytes occur throughout the run.
    for (int i = 0; i < 200000; i++)
        big.data += char(i * 7);
    KXAudioClip bigback;
    uint32_t left = 0;
    ASSERT_EQ(loaded(bigback, saved(big), left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(bigback.data, big.data);
}

TEST_F(ClipRecordTest, VideoClipRecordCarriesFrameRateAndScaleWhenSet)
{
    // The scale is stored as a 32-bit integer, the value times 65535 with the fraction dropped: 2
    // becomes 131070, 0.5 becomes 32767 and -1 becomes -65535 in two's complement. The frame rate
    // takes 16 bits and comes before the scale. An empty frame rate means unset, which is
    // different from 0.
    struct Case {
        const char *framerate; // set before saving, or null
        const char *scale;
        uint32_t flags;
        std::string tail;
        const char *readrate, *readscale;
    } cases[] = {
        {nullptr, nullptr, F_OBJECT_DEFAULT, "", "", "1"},
        {"0", nullptr, F_OBJECT_DEFAULT | F_VC_FRAMERATE, u16(0), "0", "1"},
        {"", nullptr, F_OBJECT_DEFAULT, "", "", "1"},
        {nullptr, "0.5", F_OBJECT_DEFAULT | F_VC_SCALE, u32(32767), "", "0.499992"},
        {"24", "2", F_OBJECT_DEFAULT | F_VC_FRAMERATE | F_VC_SCALE, u16(24) + u32(131070), "24", "2"},
        {nullptr, "-1", F_OBJECT_DEFAULT | F_VC_SCALE, u32(uint32_t(-65535)), "", "-1"},
    };
    for (const Case &c : cases) {
        KXVideoClip v;
        v.setid(1006);
        v.setname_cstring("movie");
        v.moviedata = "MOOV";
        if (c.framerate != nullptr) {
            // Setting 12 first makes the next step a real change: the empty value has to clear a
            // flag that is on, and 0 has to replace a rate already there.
            ASSERT_EQ(set(v, P_FRAMERATE, "12"), ES_NORMAL);
            ASSERT_EQ(set(v, P_FRAMERATE, c.framerate), ES_NORMAL);
        }
        if (c.scale != nullptr) {
            ASSERT_EQ(set(v, P_SCALE, c.scale), ES_NORMAL);
        }
        std::string bytes = saved(v);
        EXPECT_EQ(bytes, std::string(1, char(OT_VIDEO_CLIP)) + plainobject(1006, "movie", c.flags) + u32(4) +
                             "MOOV" + c.tail);
        KXVideoClip back;
        uint32_t left = 0;
        ASSERT_EQ(loaded(back, bytes, left), IO_NORMAL);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(get(back, P_TEXT), "MOOV");
        EXPECT_EQ(get(back, P_FRAMERATE), c.readrate);
        EXPECT_EQ(get(back, P_SCALE), c.readscale);
        EXPECT_EQ(saved(back), bytes);
    }
    // A scale of 0.5 is stored as 32767 and reads back as 32767 / 65535.
    KXVideoClip half;
    ASSERT_EQ(set(half, P_SCALE, "0.5"), ES_NORMAL);
    KXVideoClip halfback;
    uint32_t left = 0;
    ASSERT_EQ(loaded(halfback, saved(half), left), IO_NORMAL);
    // The member is compared directly because the property text is rounded to 0.499992 and would
    // hide a small difference.
    EXPECT_EQ(halfback.scale, 0.49999237048905165);
}

TEST_F(ClipRecordTest, PropertySetsFollowTheClipRecord)
{
    KXVideoClip v;
    v.moviedata = "abc";
    KXExecPoint ep(&v);
    ep.setsvalue(KXString("extra"));
    // Order matters: this makes "extra" the current set, and the custom property set next goes
    // into it. For a set, the key is an argument and the value travels in ep.
    ASSERT_EQ(v.setprop(0, P_CUSTOMPROPERTYSET, ep, KXString(), KXString(""), false), ES_NORMAL);
    ep.setsvalue(KXString("v1"));
    ASSERT_EQ(v.setprop(0, P_CUSTOM, ep, KXString("k1"), KXString(""), false), ES_NORMAL);
    KXAudioClip a;
    a.data = "xy";
    // The execution point was made for the video clip, so it is pointed at the audio clip before
    // being used for it.
    ep.setobject(&a);
    ep.setsvalue(KXString("extra"));
    ASSERT_EQ(a.setprop(0, P_CUSTOMPROPERTYSET, ep, KXString(), KXString(""), false), ES_NORMAL);
    ep.setsvalue(KXString("v2"));
    ASSERT_EQ(a.setprop(0, P_CUSTOM, ep, KXString("k2"), KXString(""), false), ES_NORMAL);

    // The casts give both pointers one type, which a braced list in a range for needs.
    for (KXObject *o : {static_cast<KXObject *>(&v), static_cast<KXObject *>(&a)}) {
        std::string bytes = saved(*o);
        // The set record (tag 24 and the set's name) comes after the clip's own fields.
        size_t at = bytes.find(std::string(1, '\x18') + s2("extra"));
        ASSERT_NE(at, std::string::npos);
        // If the clip's bytes were missing, find would return npos, the largest size_t, and this
        // check would fail as well.
        EXPECT_GT(at, bytes.find(o == &v ? "abc" : "xy"));
        // One branch needs the cast because pointers to the two clip classes have no common type
        // for the conditional operator.
        KXObject *back = o == &v ? static_cast<KXObject *>(new KXVideoClip) : new KXAudioClip;
        uint32_t left = 0;
        ASSERT_EQ(loaded(*back, bytes, left), IO_NORMAL);
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(saved(*back), bytes);
        ep.setobject(back);
        ep.setsvalue(KXString("extra"));
        // The new object has to be switched to "extra" before the key is looked up. The byte
        // comparison comes earlier, so this switch cannot affect it.
        ASSERT_EQ(back->setprop(0, P_CUSTOMPROPERTYSET, ep, KXString(), KXString(""), false), ES_NORMAL);
        // For a read the key goes in through ep, and the result replaces it there, unlike the set
        // above.
        ep.setsvalue(KXString(o == &v ? "k1" : "k2"));
        ASSERT_EQ(back->getprop(0, P_CUSTOM, ep, KXString(""), false), ES_NORMAL);
        EXPECT_EQ(text(ep.getsvalue()), o == &v ? "v1" : "v2");
        delete back;
    }
}

TEST_F(ClipRecordTest, ClipProperties)
{
    KXAudioClip a;
    a.data = "12345";
    EXPECT_EQ(get(a, P_SIZE), "5");
    struct {
        const char *value, *reads;
    } loudness[] = {{"150", "100"}, {"-5", "0"}, {"0", "0"}, {"1", "1"}, {"100", "100"}, {"37", "37"}};
    // Values are clamped to 0 to 100, so 150 reads as 100 and -5 as 0, and the flag is on for
    // every result except 100. The row with 37 has to stay last: the failed set and the copy below
    // expect that value.
    for (const auto &c : loudness) {
        ASSERT_EQ(set(a, P_PLAYLOUDNESS, c.value), ES_NORMAL) << c.value;
        EXPECT_EQ(get(a, P_PLAYLOUDNESS), c.reads) << c.value;
        EXPECT_EQ(a.getflag(F_AC_LOUDNESS), std::string(c.reads) != "100") << c.value;
    }
    EXPECT_EQ(set(a, P_PLAYLOUDNESS, "loud"), ES_ERROR);
    EXPECT_EQ(errors(), "5");
    EXPECT_EQ(get(a, P_PLAYLOUDNESS), "37");
    // Without this the next check would see the old code 5 in front of its own.
    KXeerror->clear();
    EXPECT_EQ(get(a, P_PLAYDESTINATION), "internal");
    ASSERT_EQ(set(a, P_PLAYDESTINATION, "EXTERNAL"), ES_NORMAL);
    EXPECT_EQ(get(a, P_PLAYDESTINATION), "external");
    EXPECT_TRUE(a.getflag(F_AC_EXTERNAL));
    // A word that merely begins with "external" is no match. It selects internal without an error,
    // so this also shows the flag being turned off again.
    ASSERT_EQ(set(a, P_PLAYDESTINATION, "externals"), ES_NORMAL);
    EXPECT_EQ(get(a, P_PLAYDESTINATION), "internal");

    KXVideoClip v;
    EXPECT_EQ(get(v, P_SIZE), "0");
    EXPECT_EQ(get(v, P_DONTREFRESH), "false");
    ASSERT_EQ(set(v, P_DONTREFRESH, "true"), ES_NORMAL);
    EXPECT_TRUE(v.getflag(F_VC_DONTREFRESH));
    EXPECT_EQ(set(v, P_DONTREFRESH, "maybe"), ES_ERROR);
    EXPECT_EQ(errors(), "352");
    KXeerror->clear();
    EXPECT_EQ(set(v, P_FRAMERATE, "twelve"), ES_ERROR);
    EXPECT_EQ(set(v, P_SCALE, "big"), ES_ERROR);
    EXPECT_EQ(errors(), "354 354");
    // The rejected values must leave the clip as if neither property had been set.
    EXPECT_FALSE(v.getflag(F_VC_FRAMERATE | F_VC_SCALE));
    KXeerror->clear();
    // The text replaces the bytes whatever they are, NULs included.
    ASSERT_EQ(set(v, P_TEXT, std::string("a\0b", 3)), ES_NORMAL);
    EXPECT_EQ(v.moviedata, std::string("a\0b", 3));
    EXPECT_EQ(get(v, P_SIZE), "3");
    ASSERT_EQ(set(v, P_TEXT, ""), ES_NORMAL);
    EXPECT_EQ(get(v, P_SIZE), "0");
    // Size is read only.
    EXPECT_EQ(set(v, P_SIZE, "10"), ES_ERROR);

    // A copy keeps the samples and their description, but is never temporary.
    a.setdisposable();
    // 11025 is not the rate of a fresh clip, so the check on the copy proves that the rate was
    // carried over.
    a.samplerate = 11025;
    KXAudioClip copy(a);
    EXPECT_EQ(copy.data, "12345");
    EXPECT_EQ(copy.samplerate, 11025);
    EXPECT_EQ(copy.playloudness, 37);
    EXPECT_FALSE(copy.isdisposable());
}

// A stack with a card, a button and clips of both kinds.
KXStack *clipstack()
{
    KXStack *stack = liststack("Clips");
    newcard(stack, "one");
    KXAudioClip *a = newaudio(0, "boing", std::string("\x80\x00\x7F", 3));
    stack->appendaclip(a);
    KXAudioClip *quiet = newaudio(0, "quiet", "");
    // Assigning the member bypasses the property code that keeps the flag in step, so the flag is
    // set by hand; the record carries the loudness only when flagged. The frame rate below is
    // handled the same way.
    quiet->playloudness = 20;
    quiet->setflag(true, F_AC_LOUDNESS);
    stack->appendaclip(quiet);
    KXVideoClip *v = new KXVideoClip;
    v->setname_cstring("movie");
    // Eight bytes, three control bytes and five letters; the leading NUL makes the explicit length
    // necessary.
    v->moviedata = std::string("\0\1\2movie", 8);
    v->framerate = 30;
    v->setflag(true, F_VC_FRAMERATE);
    stack->appendvclip(v);
    return stack;
}

TEST_F(ClipRecordTest, StackKeepsItsClipsInOrderWithTheirIds)
{
    KXStack *stack = clipstack();
    std::string bytes = saved(*stack);
    // Cards, then audio clips, then video clips.
    size_t card = bytes.find(s2("one"));
    size_t boing = bytes.find(s2("boing"));
    size_t quiet = bytes.find(s2("quiet"));
    size_t movie = bytes.find(s2("movie"));
    ASSERT_NE(movie, std::string::npos);
    EXPECT_LT(card, boing);
    EXPECT_LT(boing, quiet);
    EXPECT_LT(quiet, movie);
    // The tag lies five bytes before the name: one byte for itself and four for the id.
    EXPECT_EQ(uint8_t(bytes[boing - 5]), OT_AUDIO_CLIP);
    EXPECT_EQ(uint8_t(bytes[movie - 5]), OT_VIDEO_CLIP);

    KXStack back;
    std::string file = bytes + '\0';
    IO_header *r = KXS_fakeopen(file.data() + 1, uint32_t(file.size() - 1));
    // A stack's load takes the tag as an argument, so the stream starts after it, at the second
    // byte.
    ASSERT_EQ(back.load(r, "2.7", uint8_t(file[0])), IO_NORMAL);
    KXS_close(r);
    for (Chunk_term type : {CT_AUDIO_CLIP, CT_VIDEO_CLIP})
        for (const char *name : {"boing", "quiet", "movie"}) {
            KXObject *mine = stack->getAVname(type, KXString(name));
            KXObject *theirs = back.getAVname(type, KXString(name));
            // Every name is tried with both types, so a clip that came back as the wrong kind is
            // caught: the lookups must both find something or both find nothing.
            ASSERT_EQ(mine == nullptr, theirs == nullptr) << name;
            if (mine != nullptr) {
                EXPECT_EQ(theirs->getid(), mine->getid()) << name;
                // A loaded clip has to belong to the new stack, not just carry the right id.
                EXPECT_EQ(theirs->getparent(), &back);
            }
        }
    EXPECT_EQ(static_cast<KXAudioClip *>(back.getAVname(CT_AUDIO_CLIP, KXString("quiet")))->playloudness, 20);
    EXPECT_EQ(saved(back), bytes);

    // A copy of the stack keeps the clips and their ids.
    KXStack copy(*stack);
    EXPECT_EQ(copy.getAVname(CT_VIDEO_CLIP, KXString("movie"))->getid(),
              stack->getAVname(CT_VIDEO_CLIP, KXString("movie"))->getid());
    EXPECT_EQ(copy.getAVname(CT_AUDIO_CLIP, KXString("quiet"))->getparent(), &copy);
}

TEST_F(ClipRecordTest, StackFileWithClipsSavesAndLoadsByteForByte)
{
    // This has to be a writable array, since mkdtemp replaces the X characters in place.
    char dirtemplate[] = "/tmp/kxclipsXXXXXX";
    ASSERT_NE(mkdtemp(dirtemplate), nullptr);
    std::string first = std::string(dirtemplate) + "/first.kx";
    std::string second = std::string(dirtemplate) + "/second.kx";
    KXStack *stack = clipstack();
    ASSERT_EQ(KXdispatcher->savestack(stack, first.c_str()), IO_NORMAL);
    KXStack *loadedstack = nullptr;
    // Another name for the stack in memory, so that the file's stack comes in as a stack of its own.
    stack->setname_cstring("Saved");
    ASSERT_EQ(KXdispatcher->loadfile(first.c_str(), loadedstack), IO_NORMAL);
    ASSERT_NE(loadedstack, nullptr);
    ASSERT_NE(loadedstack, stack);
    KXAudioClip *boing = static_cast<KXAudioClip *>(loadedstack->getAVname(CT_AUDIO_CLIP, KXString("boing")));
    ASSERT_NE(boing, nullptr);
    EXPECT_EQ(boing->data, std::string("\x80\x00\x7F", 3));
    // The loaded stack still has the name stored in the first file, so renaming the one in memory
    // does not make the two files differ.
    ASSERT_EQ(KXdispatcher->savestack(loadedstack, second.c_str()), IO_NORMAL);
    FILE *f1 = fopen(first.c_str(), "rb");
    FILE *f2 = fopen(second.c_str(), "rb");
    ASSERT_TRUE(f1 != nullptr && f2 != nullptr);
    std::string b1, b2;
    // The int keeps EOF distinct from a data byte of 0xFF, which a char could confuse with it.
    for (int c; (c = fgetc(f1)) != EOF;)
        b1 += char(c);
    for (int c; (c = fgetc(f2)) != EOF;)
        b2 += char(c);
    fclose(f1);
    fclose(f2);
    // Two empty files would also compare equal, so this rules that out first.
    EXPECT_FALSE(b1.empty());
    EXPECT_EQ(b1, b2);
    // The files go first because rmdir removes only an empty directory.
    unlink(first.c_str());
    unlink(second.c_str());
    rmdir(dirtemplate);
}

TEST_F(ClipRecordTest, DamagedClipRecordsFail)
{
    KXStack *stack = clipstack();
    std::string whole = saved(*stack);
    // Cut anywhere, the stack record fails; the partly read stack can be freed.
    for (size_t cut = 1; cut < whole.size(); cut++) {
        // A new stack for each length, destroyed at the end of the pass, so its destructor runs on
        // every partly read state. The first pass gives load an empty stream, the last a record
        // short of one byte.
        KXStack back;
        IO_header *r = KXS_fakeopen(whole.data() + 1, uint32_t(cut - 1));
        EXPECT_NE(back.load(r, "2.7", uint8_t(whole[0])), IO_NORMAL) << cut;
        KXS_close(r);
    }
    // A count that claims far more bytes than the record holds fails before allocating them.
    for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 5u}) {
        // After the count there are four bytes left, "abc" and the end byte that loaded adds, so 5
        // is the smallest count that runs past the end. The two large ones test the limits of
        // 32-bit arithmetic.
        std::string record =
            std::string(1, char(OT_AUDIO_CLIP)) + plainobject(1, "x", F_OBJECT_DEFAULT) + u32(count) + "abc";
        KXAudioClip a;
        uint32_t left;
        EXPECT_EQ(loaded(a, record, left), IO_EOF) << count;
        KXVideoClip v;
        // Both kinds of clip share the layout up to the count and its bytes, so changing the tag
        // is enough to reuse the record.
        record[0] = char(OT_VIDEO_CLIP);
        EXPECT_EQ(loaded(v, record, left), IO_EOF) << count;
    }
}

} // namespace
