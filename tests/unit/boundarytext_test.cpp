// Conversions at the window system's boundary: Mac Roman native text, UTF-8, Latin-1 and UTF-16,
// line ends of other programs' text, HTML made ready for the engine's reader, and file paths as
// text/uri-list in both directions.
#include "transfer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtransfer;

std::string u16(std::initializer_list<uint16_t> units)
{
    std::string s;
    for (uint16_t u : units)
        s.append(reinterpret_cast<const char *>(&u), 2);
    return s;
}

TEST(BoundaryText, CharacterSets)
{
    // Mac Roman 0x8E e-acute, 0xA5 bullet; Latin-1 lacks the bullet.
    EXPECT_EQ(nativetoutf8("caf\x8E \xA5"), "caf\xC3\xA9 \xE2\x80\xA2");
    EXPECT_EQ(utf8tonative("caf\xC3\xA9 \xE2\x80\xA2"), "caf\x8E \xA5");
    EXPECT_EQ(nativetolatin1("caf\x8E \xA5"), "caf\xE9 ?");
    EXPECT_EQ(latin1tonative("caf\xE9"), "caf\x8E");
    // A character Mac Roman lacks (CJK) becomes "?"; a byte that is not UTF-8 reads as Latin-1.
    EXPECT_EQ(utf8tonative("a\xE4\xB8\x80"
                           "b"),
              "a?b");
    EXPECT_EQ(utf8tonative("\xE9t\xE9"), "\x8Et\x8E");
    // Overlong forms and encoded surrogates are not UTF-8 either.
    EXPECT_EQ(utf8toutf16("\xC0\xAF"), u16({0xC0, 0xAF}));
    EXPECT_EQ(utf8toutf16("\xED\xA0\x80"), u16({0xED, 0xA0, 0x80}));
    // Beyond the BMP: a surrogate pair both ways; a lone surrogate is U+FFFD.
    EXPECT_EQ(utf8toutf16("\xF0\x9F\x98\x80"), u16({0xD83D, 0xDE00}));
    EXPECT_EQ(utf16toutf8(u16({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16toutf8(u16({0xDE00, 0x41})), "\xEF\xBF\xBD"
                                                "A");
    EXPECT_EQ(utf16toutf8(u16({0x41}) + "\x42"), "A"); // an odd byte is dropped
}

TEST(BoundaryText, LineEndsAndZeroBytes)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {std::string("a\0b", 3), "a b"},
        {"\r", "\n"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizelines(c.in), c.out) << c.in;
}

TEST(BoundaryText, HtmlIsMadeAsciiForTheReader)
{
    EXPECT_EQ(htmlforreader("<b>caf\xC3\xA9</b>"), "<b>caf&#233;</b>");
    EXPECT_EQ(htmlforreader("\xEF\xBB\xBF<i>\xF0\x9F\x98\x80</i>"), "<i>&#128512;</i>");
    // UTF-16 with its byte-order mark, both orders.
    EXPECT_EQ(htmlforreader(std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10)), "<p>&#233;");
    EXPECT_EQ(htmlforreader(std::string("\xFE\xFF\0<\0p\0>\0\xE9", 10)), "<p>&#233;");
    EXPECT_EQ(htmlforreader(std::string("a\0b", 3)), "a b");
}

TEST(BoundaryText, FilesAsUriLists)
{
    struct Case {
        const char *list;
        const char *paths;
    } cases[] = {
        {"file:///tmp/a%20b\r\nfile:///x\r\n", "/tmp/a b\n/x"},
        // Comments, other schemes and relative or hostless forms are skipped.
        {"# comment\r\nhttp://example.org/\r\nfile:relative\r\nfile://host\r\nfile:/abs\n", "/abs"},
        {"file://localhost/etc/hosts", "/etc/hosts"},
        // UTF-8 in the escapes becomes native text.
        {"file:///caf%C3%A9", "/caf\x8E"},
        // Broken escapes, or an escape that makes a line end, drop the line.
        {"file:///a%2\r\nfile:///b%0Ac\r\nfile:///ok", "/ok"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(urilisttopaths(c.list), c.paths) << c.list;
    EXPECT_EQ(pathstourilist("/tmp/a b\nrelative\n\n/caf\x8E/%"),
              "file:///tmp/a%20b\r\nfile:///caf%C3%A9/%25\r\n");
    EXPECT_EQ(urilisttopaths(pathstourilist("/x y/#z?")), "/x y/#z?");
}

} // namespace
