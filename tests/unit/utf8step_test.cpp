// The platform layer's one step of UTF-8 decoding: well-formed sequences of each length, and the
// malformed ones, which take a single byte and give that byte back.
#include "utf8step.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Decodes a whole text step by step: each step's value, with '!' before the malformed ones.
std::u32string decode(const std::string &bytes)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(bytes.data());
    std::u32string out;
    for (size_t i = 0; i < bytes.size();) {
        KXUTF8Step step = kxutf8step(u, bytes.size(), i);
        EXPECT_GE(step.length, 1u);
        if (!step.ok)
            out += U'!';
        out += step.value;
        i += step.length;
    }
    return out;
}

TEST(UTF8Step, DecodesEachSequenceAndTakesOneByteOfAMalformedOne)
{
    struct Case {
        const char *what;
        std::string bytes;
        std::u32string chars;
    };
    const Case cases[] = {
        {"ASCII", "az", U"az"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"the last code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"four bytes among others", "a\xF0\x90\x80\x80z", U"a\U00010000z"},
        {"a lone continuation byte", "\x80z", U"!\x80z"},
        {"overlong leads", "\xC0\xAF", U"!\xC0!\xAF"},
        {"bytes that lead nothing", "\xF5\xFF", U"!\xF5!\xFF"},
        {"four bytes cut short at the end", "\xF0\x9F\x98", U"!\xF0!\x9F!\x98"},
        {"a sequence broken by ASCII", "\xE2\x82z", U"!\xE2!\x82z"},
        {"a sequence broken by a new lead", "\xF0\x9F\xC3\xA9", U"!\xF0!\x9F\u00E9"},
        // Well-formed in shape: whether a surrogate or a value past U+10FFFF is wanted is the
        // caller's choice.
        {"an encoded surrogate", "\xED\xA0\x80", U"\xD800"},
        {"past the last code point", "\xF4\x90\x80\x80", U"\x110000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.bytes), c.chars);
    }
}

} // namespace
