// The stack-file string scrambler: both modes undo exactly, keyless output stays printable,
// and a password always gives the same key of eight lower-case letters.

#include "scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Round-trips text through the scrambler in its keyed and keyless modes, checks the keys made from
// passwords, and compares the streaming encoder with the one-shot one. A null key selects the
// keyless mode. This helper and unscrambled wrap the raw buffer calls in std::string; KXX_en hands
// back a new[] array with a NUL after the text, which is copied by length and then freed here. The
// streaming tests take this helper's output as their reference, so both encoders must change
// together.
std::string scrambled(const std::string &text, const char *key)
{
    char *b = KXX_en(text.data(), (uint32_t)text.size(), key);
    std::string out(b, text.size());
    EXPECT_EQ(b[text.size()], '\0');
    delete[] b;
    return out;
}

// KXX_de works in place and is given a length that counts the terminating NUL, so "x" goes in as 2
// bytes. The text is taken by value, which leaves the caller's string as it was.
std::string unscrambled(std::string text, const char *key)
{
    text.push_back('\0');
    KXX_de(&text[0], key, (uint32_t)text.size());
    text.pop_back();
    return text;
}

TEST(Scrambler, KeyedModeUndoesAnyBytes)
{
    const char key[] = "abcdefgh";
    std::string all;
    for (int i = 0; i < 256; i++)
        all.push_back((char)i);
    for (const std::string &text :
         {std::string(), std::string("x"), std::string("odd"), all, all + all + "tail"}) {
        std::string s = scrambled(text, key);
        EXPECT_EQ(s.size(), text.size());
        EXPECT_EQ(unscrambled(s, key), text);
        // Only texts longer than 8 bytes must differ from their scramble; the empty text, for one,
        // cannot.
        if (text.size() > 8) {
            EXPECT_NE(s, text);
        }
    }
    // Another key gives other bytes.
    EXPECT_NE(scrambled(all, "abcdefgh"), scrambled(all, "abcdefgi"));
}

TEST(Scrambler, KeylessModeKeepsPrintableText)
{
    std::string printable;
    for (int i = 32; i < 127; i++)
        printable.push_back((char)i);
    for (const std::string &text : {std::string("hello world"), printable, printable + printable + "!"}) {
        std::string s = scrambled(text, nullptr);
        ASSERT_EQ(s.size(), text.size());
        for (char c : s)
            EXPECT_TRUE(c >= 32 && c < 127) << (int)(unsigned char)c;
        EXPECT_NE(s, text);
        EXPECT_EQ(unscrambled(s, nullptr), text);
        // The C-string forms agree with the counted ones.
        char *c = KXX_ccen(text.c_str());
        EXPECT_EQ(std::string(c), s);
        // This undoes the scramble in the same buffer, so the comparison with s has to come before
        // it.
        KXX_ccde(c);
        EXPECT_EQ(std::string(c), text);
        delete[] c;
    }
    char *empty = KXX_ccen("");
    EXPECT_STREQ(empty, "");
    delete[] empty;
}

TEST(Scrambler, PasswordKeys)
{
    const char text[] = "stack text";
    char *a = KXX_pass("secret", text);
    char *b = KXX_pass("secret", text);
    char *c = KXX_pass("secreu", text);
    char *d = KXX_pass("", text);
    EXPECT_STREQ(a, b);
    EXPECT_STRNE(a, c);
    // b is left out because it was just found equal to a.
    for (const char *k : {a, c, d}) {
        ASSERT_EQ(strlen(k), 8u);
        for (int i = 0; i < 8; i++)
            EXPECT_TRUE(k[i] >= 'a' && k[i] <= 'z') << k;
    }
    // A key from the password scrambles and unscrambles.
    EXPECT_EQ(unscrambled(scrambled("protected", a), a), "protected");
    delete[] a;
    delete[] b;
    delete[] c;
    delete[] d;
}

// Feeds a block to KXX_encode_stream in parts the way a buffered writer does: at most `part`
// new bytes per call after the carried tail; returns what was written.
std::string streamscrambled(const std::string &block, const char *key, uint32_t part)
{
    std::string out;
    std::string buffer;
    uint32_t count = 0;
    size_t next = 0;
    for (;;) {
        // An empty block gives take 0 and final true on the first pass, so the encoder is still
        // called once.
        size_t take = std::min<size_t>(part, block.size() - next);
        buffer.append(block, next, take);
        next += take;
        bool final = next == block.size();
        uint32_t before = count;
        uint32_t ready = KXX_encode_stream(count, key, &buffer[0], (uint32_t)buffer.size(), final);
        EXPECT_EQ(count, before + ready);
        out.append(buffer, 0, ready);
        // Bytes the encoder did not release stay at the front, unchanged, and are passed again
        // ahead of the next part.
        buffer.erase(0, ready);
        if (final) {
            EXPECT_TRUE(buffer.empty());
            break;
        }
    }
    return out;
}

TEST(Scrambler, StreamPartsGiveTheWholeScramble)
{
    const char key[] = "qwertyui";
    std::string block;
    uint32_t x = 12345;
    for (int i = 0; i < 40000; i++) {
        // The unsigned product wraps modulo 2^32, so each run gets the same bytes. At 16384 bytes
        // a part, the 40000 bytes take three calls, the last with 7232.
        x = x * 1103515245u + 12345u;
        block.push_back((char)(x >> 16));
    }
    const std::string whole = scrambled(block, key);
    // The writer's 16384-byte parts, parts around the held-back tail, and single bytes.
    for (uint32_t part : {16384u, 1000u, KXX_streamtail, KXX_streamtail + 1, 1u})
        EXPECT_EQ(streamscrambled(block, key, part), whole) << part;
    for (size_t n : {0u, 1u, 67u, 68u, 69u, 137u, 500u}) {
        std::string part = block.substr(0, n);
        for (uint32_t size : {1u, 7u, 69u, 16384u})
            EXPECT_EQ(streamscrambled(part, key, size), scrambled(part, key)) << n << " " << size;
    }
}

TEST(Scrambler, StreamHoldsBackShortParts)
{
    // A call that is not final may release nothing; count and buffer must then be untouched, since
    // the same 11 bytes are offered again with final set.
    char buffer[40] = "short parts";
    uint32_t count = 0;
    EXPECT_EQ(KXX_encode_stream(count, "abcdefgh", buffer, 11, false), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(buffer, "short parts");
    EXPECT_EQ(KXX_encode_stream(count, "abcdefgh", buffer, 11, true), 11u);
    EXPECT_EQ(std::string(buffer, 11), scrambled("short parts", "abcdefgh"));
}

} // namespace
