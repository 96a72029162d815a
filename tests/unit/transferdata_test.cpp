// Transfer data: the local pasteboard, type names and conversions, and the clipboard kept inside
// the process by the screen device without a user interface.
#include "sharedstring.h"
#include "transferdata.h"
#include "uidc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Makes a shared string that the caller owns and must release. The length comes from the
// std::string, so zero bytes inside the data, as in UTF-16 text, are kept.
KXSharedString *bytes(const std::string &s)
{
    return KXSharedString::Create(s.data(), uint32_t(s.size()));
}

// Turns a fetched string into a comparable value and gives up the caller's reference, so a Fetch
// can be passed straight in without leaking. A null result reads as "<null>", which keeps "nothing
// fetched" apart from a fetched empty string.
std::string text(KXSharedString *s)
{
    if (s == nullptr)
        return "<null>";
    // The bytes are copied before the release, which may free them.
    std::string r(s->GetBytes(), s->GetLength());
    s->Release();
    return r;
}

// Transfer data over a pasteboard of the test's own, published on Set.
class TestTransferData : public KXTransferData
{
  public:
    // Drops the one reference held in board, whether Set retained it or a test assigned a new
    // pasteboard there directly.
    ~TestTransferData() override
    {
        if (board != nullptr)
            board->Release();
    }
    KXPasteboard *board = nullptr;

  protected:
    // Hands out an extra reference, so a reader that releases its pasteboard leaves the one held
    // in board alive.
    KXPasteboard *Get() override { return board != nullptr ? board->Retain() : nullptr; }
    bool Set(KXPasteboard *p) override
    {
        if (board != nullptr)
            board->Release();
        board = p->Retain();
        return true;
    }
};

// A pasteboard offering exactly the given types, in that order, each with the same bytes.
class FixedPasteboard : public KXPasteboard
{
  public:
    FixedPasteboard(std::initializer_list<KXTransferType> t, std::string d) : types(t), data(std::move(d)) {}
    bool Query(const KXTransferType *&p_types, uint32_t &count) override
    {
        // The list is lent, not copied: it points into the vector, which does not change after
        // construction, so it is valid as long as this pasteboard lives.
        p_types = types.data();
        count = uint32_t(types.size());
        return true;
    }
    // Succeeds just for a listed type and does no conversion, so converted results in the tests
    // come from the transfer data. Each success gives a new string for the caller to release; on
    // failure out is left untouched.
    bool Fetch(KXTransferType type, KXSharedString *&out) override
    {
        for (KXTransferType t : types)
            if (t == type) {
                out = bytes(data);
                return true;
            }
        return false;
    }

  private:
    std::vector<KXTransferType> types;
    std::string data;
};

// Names match in any case but only over their full length: "texts" is one letter too long and
// "tex" one too short, so both give the none type.
TEST(TransferData, TypeNames)
{
    struct Case {
        const char *name;
        KXTransferType type;
    } cases[] = {{"TEXT", TRANSFER_TYPE_TEXT},       {"unicode", TRANSFER_TYPE_UNICODE},
                 {"Styles", TRANSFER_TYPE_STYLES},   {"rtf", TRANSFER_TYPE_RTF},
                 {"html", TRANSFER_TYPE_HTML},       {"image", TRANSFER_TYPE_IMAGE},
                 {"files", TRANSFER_TYPE_FILES},     {"private", TRANSFER_TYPE_PRIVATE},
                 {"objects", TRANSFER_TYPE_OBJECTS}, {"texts", TRANSFER_TYPE_NONE},
                 {"", TRANSFER_TYPE_NONE},           {"tex", TRANSFER_TYPE_NONE}};
    for (const Case &c : cases)
        EXPECT_EQ(KXTransferData::StringToType(c.name, uint32_t(strlen(c.name))), c.type) << c.name;
    EXPECT_STREQ(KXTransferData::TypeToString(TRANSFER_TYPE_OBJECTS), "objects");
    EXPECT_STREQ(KXTransferData::TypeToString(TRANSFER_TYPE_NONE), "");
    // A value that names no type gives an empty string, not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(KXTransferData::TypeToString(KXTransferType(42)), "");
}

// The source type comes first and the direction matters: files convert to text, but text does not
// convert to files. A type counts as convertible to itself.
TEST(TransferData, Conversions)
{
    EXPECT_TRUE(KXTransferData::HasTypeConversion(TRANSFER_TYPE_TEXT, TRANSFER_TYPE_HTML));
    EXPECT_TRUE(KXTransferData::HasTypeConversion(TRANSFER_TYPE_FILES, TRANSFER_TYPE_UNICODE));
    EXPECT_TRUE(KXTransferData::HasTypeConversion(TRANSFER_TYPE_IMAGE, TRANSFER_TYPE_IMAGE));
    EXPECT_FALSE(KXTransferData::HasTypeConversion(TRANSFER_TYPE_TEXT, TRANSFER_TYPE_FILES));
    EXPECT_FALSE(KXTransferData::HasTypeConversion(TRANSFER_TYPE_TEXT, TRANSFER_TYPE_OBJECTS));
    EXPECT_FALSE(KXTransferData::HasTypeConversion(TRANSFER_TYPE_OBJECTS, TRANSFER_TYPE_TEXT));
}

TEST(TransferData, BatchKeepsTheLastItemOfAType)
{
    TestTransferData td;
    td.Open();
    KXSharedString *a = bytes("first"), *b = bytes("second"), *e = bytes("");
    EXPECT_TRUE(td.Store(TRANSFER_TYPE_PRIVATE, a));
    EXPECT_TRUE(td.Store(TRANSFER_TYPE_PRIVATE, b));
    EXPECT_TRUE(td.Store(TRANSFER_TYPE_TEXT, e));
    // Nothing is published before the outermost Close, but a read sees the batch.
    EXPECT_EQ(td.board, nullptr);
    EXPECT_EQ(text(td.Fetch(TRANSFER_TYPE_PRIVATE)), "second");
    EXPECT_TRUE(td.Close());
    a->Release();
    b->Release();
    e->Release();
    ASSERT_NE(td.board, nullptr);
    const KXTransferType *types;
    uint32_t count;
    ASSERT_TRUE(td.board->Query(types, count));
    // Three stores leave two items: "second" took the place of "first" under the private type,
    // which therefore still comes before text.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(types[0], TRANSFER_TYPE_PRIVATE);
    EXPECT_EQ(types[1], TRANSFER_TYPE_TEXT);
    EXPECT_EQ(text(td.Fetch(TRANSFER_TYPE_PRIVATE)), "second");
    // An empty item is stored and fetched as an empty string.
    EXPECT_EQ(text(td.Fetch(TRANSFER_TYPE_TEXT)), "");
    // A store outside a batch replaces everything.
    KXSharedString *c = bytes("alone");
    EXPECT_TRUE(td.Store(TRANSFER_TYPE_TEXT, c));
    // The item is fetched below after this release, so what is stored does not depend on the
    // caller's reference.
    c->Release();
    EXPECT_FALSE(td.Contains(TRANSFER_TYPE_PRIVATE, true));
    EXPECT_EQ(text(td.Fetch(TRANSFER_TYPE_TEXT)), "alone");
}

TEST(TransferData, FetchConvertsFromTheFirstConvertibleType)
{
    TestTransferData td;
    // The new pasteboard's first reference passes to td, whose destructor releases it.
    td.board = new FixedPasteboard({TRANSFER_TYPE_FILES}, "/a\n/b");
    EXPECT_EQ(text(td.Fetch(TRANSFER_TYPE_TEXT)), "/a\n/b");
    // Five characters become ten bytes, low byte first. The explicit length is needed because a
    // string built from the bare literal would end at the first zero byte.
    EXPECT_EQ(text(td.Fetch(TRANSFER_TYPE_UNICODE)), std::string("/\0a\0\n\0/\0b\0", 10));
    EXPECT_TRUE(td.Contains(TRANSFER_TYPE_TEXT, true));
    // The second argument says whether conversions count: this board offers files alone, so text
    // is found with true and not with false.
    EXPECT_FALSE(td.Contains(TRANSFER_TYPE_TEXT, false));

    TestTransferData plain;
    plain.board = new FixedPasteboard({TRANSFER_TYPE_TEXT}, "x");
    EXPECT_EQ(plain.Fetch(TRANSFER_TYPE_FILES), nullptr);
    EXPECT_FALSE(plain.Contains(TRANSFER_TYPE_FILES, true));
    EXPECT_EQ(plain.Fetch(TRANSFER_TYPE_OBJECTS), nullptr);

    // Native text (Mac Roman 0x8A is a-diaeresis, U+00E4) to UTF-16 and back.
    TestTransferData native;
    native.board = new FixedPasteboard({TRANSFER_TYPE_UNICODE}, std::string("\xE4\0b\0", 4));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(text(native.Fetch(TRANSFER_TYPE_TEXT)), "\x8A"
                                                      "b");
}

TEST(TransferData, NoPasteboardMeansNothingToRead)
{
    TestTransferData td;
    // Get returns null here, so there is nothing to lock.
    EXPECT_FALSE(td.Lock());
    EXPECT_EQ(td.Fetch(TRANSFER_TYPE_TEXT), nullptr);
    EXPECT_FALSE(td.HasText());
    // Close without Open fails and publishes nothing.
    EXPECT_FALSE(td.Close());
    EXPECT_EQ(td.board, nullptr);
}

TEST(TransferData, ClipboardIsKeptInsideTheProcess)
{
    KXUIDC *old = KXscreen;
    KXUIDC screen;
    // The global device is swapped for a local one, and the inner block ends the clipboard objects
    // while that device is still in place. The old pointer must be restored before the local
    // device goes out of scope.
    KXscreen = &screen;
    {
        KXClipboardData clipboard;
        // Nothing published: readable and empty.
        ASSERT_TRUE(clipboard.Lock());
        const KXTransferType *types;
        // Starts at a nonzero value so that the zero checked below must have been written by
        // Query.
        uint32_t count = 9;
        EXPECT_TRUE(clipboard.Query(types, count));
        EXPECT_EQ(count, 0u);
        clipboard.Unlock();

        KXSharedString *pickle = bytes("pickled objects");
        clipboard.Open();
        EXPECT_TRUE(clipboard.Store(TRANSFER_TYPE_OBJECTS, pickle));
        EXPECT_TRUE(clipboard.Close());
        pickle->Release();
        EXPECT_TRUE(clipboard.HasObjects());
        EXPECT_FALSE(clipboard.HasText());
        EXPECT_EQ(text(clipboard.Fetch(TRANSFER_TYPE_OBJECTS)), "pickled objects");

        // Another clipboard object over the same device reads what was published.
        KXClipboardData other;
        EXPECT_EQ(text(other.Fetch(TRANSFER_TYPE_OBJECTS)), "pickled objects");
    }
    KXscreen = old;
}

} // namespace

namespace
{

// PNG needs its whole eight-byte signature, so seven bytes fail. GIF needs six, with 87a or 89a,
// and may have more after them. The JPEG rows pass with the bytes ff d8 ff e0 and JFIF at offset
// 6, and fail when the fourth byte is e1.
TEST(TransferData, ImageFormatsByTheirSignatures)
{
    struct Case {
        std::string bytes;
        bool png, gif, jpeg;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8), true, false, false},
        {std::string("\x89PNG\r\n\x1a", 7), false, false, false},
        {"GIF87a", false, true, false},
        {"GIF89a!", false, true, false},
        {"GIF88a", false, false, false},
        {std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01", 12), false, false, true},
        // Exactly ten bytes is too short for the JFIF marker's test.
        {std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10), false, false, false},
        {std::string("\xff\xd8\xff\xe1\0\x10JFIF\0\x01", 12), false, false, false},
        {"", false, false, false},
    };
    for (const Case &c : cases) {
        KXSharedString *s = bytes(c.bytes);
        EXPECT_EQ(KXFormatImageIsPNG(s), c.png) << c.bytes;
        EXPECT_EQ(KXFormatImageIsGIF(s), c.gif) << c.bytes;
        EXPECT_EQ(KXFormatImageIsJPEG(s), c.jpeg) << c.bytes;
        s->Release();
    }
    EXPECT_FALSE(KXFormatImageIsPNG(nullptr));
}

TEST(TransferData, DragDataReadsItsOwnSourceOutsideADrop)
{
    KXDragData drag;
    // Nothing to drag yet.
    EXPECT_FALSE(drag.Lock());
    KXSharedString *s = bytes("dragged");
    // Stored without an Open, so it is published at once and becomes the drag source checked
    // below.
    EXPECT_TRUE(drag.Store(TRANSFER_TYPE_TEXT, s));
    s->Release();
    ASSERT_NE(drag.GetSource(), nullptr);
    EXPECT_EQ(text(drag.Fetch(TRANSFER_TYPE_TEXT)), "dragged");
    // An incoming drag's pasteboard is kept aside; without a dispatcher that is a drag target
    // the source still answers.
    KXPasteboard *incoming = new FixedPasteboard({TRANSFER_TYPE_FILES}, "/f");
    drag.SetTarget(incoming);
    incoming->Release();
    // The incoming files would convert to the text "/f", so getting "dragged" shows that the
    // source answered and not the target.
    EXPECT_EQ(text(drag.Fetch(TRANSFER_TYPE_TEXT)), "dragged");
    drag.ResetSource();
    EXPECT_EQ(drag.GetSource(), nullptr);
    // The target is still set at this point, yet nothing is read: it does not stand in for a
    // missing source.
    EXPECT_EQ(drag.Fetch(TRANSFER_TYPE_TEXT), nullptr);
    drag.ResetTarget();
}

TEST(TransferData, SelectionIsRefusedWithoutAWindowSystem)
{
    KXUIDC *old = KXscreen;
    KXUIDC screen;
    KXscreen = &screen;
    {
        KXSelectionData selection;
        KXSharedString *s = bytes("x");
        // Unlike the clipboard, the selection has no store inside the process on this device, so
        // publishing fails and the later read finds no text. The caller still has to release its
        // string after the refusal.
        EXPECT_FALSE(selection.Store(TRANSFER_TYPE_TEXT, s));
        s->Release();
        EXPECT_FALSE(selection.HasText());
    }
    KXscreen = old;
}

} // namespace
