// The clipboard, the primary selection and drag and drop of the windowed device over the backend
// in memory: what other programs read of the engine's data and what the engine reads of theirs,
// a middle click typing the primary selection, a file dragged in from another program, and a
// text drag from one field to another.
#include "support/fieldwindow.h"

#include "image.h"
#include "sharedstring.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtest;

std::string take(KXSharedString *s)
{
    if (s == nullptr)
        return "<null>";
    std::string r(s->GetBytes(), s->GetLength());
    s->Release();
    return r;
}

bool store(KXTransferData *td, KXTransferType type, const std::string &bytes)
{
    KXSharedString *s = KXSharedString::Create(bytes.data(), uint32_t(bytes.size()));
    bool ok = td->Store(type, s);
    s->Release();
    return ok;
}

class DeviceTransferTest : public FieldWindowTest
{
  protected:
    // Another program drags its data into the window, moves over the start of the second field
    // and drops it there.
    void dropintofield(const std::vector<std::pair<std::string, std::string>> &offer)
    {
        memory()->dragoffer = offer;
        KXRectangle r = to->indexrect(0);
        KXPlatformEvent e;
        e.window = window();
        e.what = KXEV_DRAG_ENTER;
        memory()->post(e);
        e.what = KXEV_DRAG_MOVE;
        e.where = {int16_t(100 + r.x + 2), int16_t(50 + r.y + 4)};
        memory()->post(e);
        e.what = KXEV_DRAG_DROP;
        memory()->post(e);
        run();
    }
    // The backend's log of drag answers, other calls left out.
    std::string draglog()
    {
        std::string out;
        for (const std::string &entry : memory()->log)
            if (entry.compare(0, 4, "drag") == 0)
                out += entry + ";";
        memory()->log.clear();
        return out;
    }
};

TEST_F(DeviceTransferTest, ClipboardIsOfferedToOtherProgramsUnderTheirNames)
{
    // Mac Roman 0x8E is e-acute: UTF-8 C3 A9, Latin-1 E9.
    ASSERT_TRUE(store(KXclipboarddata, TRANSFER_TYPE_TEXT, "caf\x8E\nbar"));
    EXPECT_EQ(memory()->takelog(), "clipboard UTF8_STRING,text/plain;charset=utf-8,STRING;");
    std::string bytes;
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "UTF8_STRING", bytes));
    EXPECT_EQ(bytes, "caf\xC3\xA9\nbar");
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "STRING", bytes));
    EXPECT_EQ(bytes, "caf\xE9\nbar");
    EXPECT_FALSE(memory()->read(KXSEL_CLIPBOARD, "image/png", bytes));
    // Read back while the engine owns it: its own pasteboard, no round trip.
    EXPECT_EQ(take(KXclipboarddata->Fetch(TRANSFER_TYPE_TEXT)), "caf\x8E\nbar");

    // Styled text is offered as the engine's own, as HTML and RTF, and as plain text.
    ASSERT_TRUE(store(KXclipboarddata, TRANSFER_TYPE_HTML, "<p><b>bold</b> caf&eacute;</p>"));
    EXPECT_EQ(memory()->takelog(), "clipboard application/x-kinetrix-styled-text,text/html,text/rtf,"
                                   "application/rtf,UTF8_STRING,text/plain;charset=utf-8,STRING;");
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "text/html", bytes));
    EXPECT_EQ(bytes, "<p><b>bold</b> caf&eacute;</p>");
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "UTF8_STRING", bytes));
    EXPECT_EQ(bytes, "bold caf\xC3\xA9");
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "text/rtf", bytes));
    EXPECT_EQ(bytes.compare(0, 5, "{\\rtf"), 0) << bytes;

    // Files go as a URI list; a PNG by its signature.
    ASSERT_TRUE(store(KXclipboarddata, TRANSFER_TYPE_FILES, "/tmp/a b\n/x"));
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "text/uri-list", bytes));
    EXPECT_EQ(bytes, "file:///tmp/a%20b\r\nfile:///x\r\n");
    ASSERT_TRUE(store(KXclipboarddata, TRANSFER_TYPE_IMAGE, std::string("\x89PNG\r\n\x1a\n....", 12)));
    EXPECT_EQ(memory()->takelog(), "clipboard text/uri-list;clipboard image/png;");

    // At exit a clipboard manager gets every target's bytes.
    device->flushclipboard();
    ASSERT_EQ(memory()->saved.size(), 1u);
    EXPECT_EQ(memory()->saved[0].first, "image/png");
}

TEST_F(DeviceTransferTest, CopiedFieldTextIsOfferedWithItsStyles)
{
    // "hello world": "hello" bold, "world" red; copied by a script.
    ASSERT_TRUE(main->domess("set the textStyle of char 1 to 5 of field 1 to bold\n"
                             "set the textColor of char 7 to 11 of field 1 to \"255,0,0\"\n"
                             "copy char 1 to 11 of field 1"));
    // The styled text comes first, so that every target is made from it.
    std::string log = memory()->takelog();
    size_t offer = log.find("clipboard ");
    ASSERT_NE(offer, std::string::npos) << log;
    EXPECT_EQ(log.substr(offer), "clipboard application/x-kinetrix-styled-text,text/html,text/rtf,"
                                 "application/rtf,UTF8_STRING,text/plain;charset=utf-8,STRING;");
    // Another program asks for HTML and RTF, and gets the styles; plain text is the text. The
    // bold run names the field's font, which the conversions' field does not have.
    std::string bytes;
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "text/html", bytes));
    EXPECT_EQ(bytes, "<p><font face=\"DejaVu Sans\" size=\"12\"><b>hello</b></font> "
                     "<font color=\"#FF0000\">world</font></p>");
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "text/rtf", bytes));
    EXPECT_NE(bytes.find("\\b hello"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\\red255\\green0\\blue0;"), std::string::npos) << bytes;
    ASSERT_TRUE(memory()->read(KXSEL_CLIPBOARD, "UTF8_STRING", bytes));
    EXPECT_EQ(bytes, "hello world");
}

TEST_F(DeviceTransferTest, ClipboardOfAnotherProgramIsReadByItsBestTarget)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> offer;
        const char *keys; // the types the engine sees, in order
        const char *text; // Fetch(text)
    } cases[] = {
        // UTF-8 over Latin-1, with its line ends made line feeds.
        {{{"STRING", "x"}, {"UTF8_STRING", "caf\xC3\xA9\r\nok"}}, "unicode", "caf\x8E\nok"},
        {{{"STRING", "caf\xE9\rx"}}, "text styles", "caf\x8E\nx"},
        // HTML from a browser, in UTF-8, beats plain text: read as styled text.
        {{{"UTF8_STRING", "plain"}, {"text/html", "<b>caf\xC3\xA9</b>"}}, "styles", "caf\x8E"},
        {{{"text/rtf", "{\\rtf1 {\\b r}t}"}}, "styles", "rt"},
        // Files win over text; other schemes are skipped.
        {{{"UTF8_STRING", "/tmp/f"}, {"text/uri-list", "# c\r\nhttp://x/\r\nfile:///tmp/f%C3%A9\r\n"}},
         "files",
         "/tmp/f\x8E"},
        {{{"image/jpeg", "J"}, {"image/png", "P"}}, "image", "<null>"},
        {{{"TARGETS", ""}, {"TIMESTAMP", ""}}, "", "<null>"},
    };
    for (const Case &c : cases) {
        memory()->take(KXSEL_CLIPBOARD, c.offer);
        EXPECT_FALSE(KXscreen->ownsclipboard());
        ASSERT_TRUE(KXclipboarddata->Lock());
        const KXTransferType *types;
        uint32_t count = 0;
        ASSERT_TRUE(KXclipboarddata->Query(types, count));
        std::string keys;
        for (uint32_t i = 0; i < count; i++)
            keys += (keys.empty() ? "" : " ") + std::string(KXTransferData::TypeToString(types[i]));
        KXclipboarddata->Unlock();
        EXPECT_EQ(keys, c.keys) << c.offer[0].first;
        EXPECT_EQ(take(KXclipboarddata->Fetch(TRANSFER_TYPE_TEXT)), c.text) << c.offer[0].first;
    }
    memory()->take(KXSEL_CLIPBOARD, {{"image/jpeg", "J"}, {"image/png", "P"}});
    EXPECT_EQ(take(KXclipboarddata->Fetch(TRANSFER_TYPE_IMAGE)), "P");
}

TEST_F(DeviceTransferTest, SelectedTextBecomesThePrimaryAndAMiddleClickTypesItIn)
{
    // A mouse selection of "world" in the first field offers it as the primary selection.
    KXRectangle w = from->indexrect(6);
    KXRectangle d = from->indexrect(11);
    post(KXEV_MOUSE_DOWN, w.x, int16_t(w.y + 4));
    post(KXEV_OS, d.x, int16_t(d.y + 4));
    post(KXEV_MOUSE_UP, d.x, int16_t(d.y + 4));
    run();
    std::string bytes;
    ASSERT_TRUE(memory()->read(KXSEL_PRIMARY, "UTF8_STRING", bytes));
    EXPECT_EQ(bytes, "world");
    EXPECT_TRUE(KXscreen->ownsselection());

    // Another program selects text: a middle click types it in where the mouse is.
    memory()->take(KXSEL_PRIMARY, {{"UTF8_STRING", "new "}});
    KXRectangle at = from->indexrect(0);
    post(KXEV_MOUSE_DOWN, at.x, int16_t(at.y + 4), 2);
    post(KXEV_MOUSE_UP, at.x, int16_t(at.y + 4), 2);
    run();
    EXPECT_EQ(fieldtext(from), "new hello world");
    // A locked field takes nothing.
    from->setflag(true, F_LOCK_TEXT);
    post(KXEV_MOUSE_DOWN, at.x, int16_t(at.y + 4), 2);
    post(KXEV_MOUSE_UP, at.x, int16_t(at.y + 4), 2);
    run();
    EXPECT_EQ(fieldtext(from), "new hello world");
}

TEST_F(DeviceTransferTest, FilesDraggedInFromAnotherProgramDropIntoAField)
{
    setscript(main->getcurcard(), "on dragDrop\nglobal gLog\nput \"drop \" & the dragData[\"files\"] & \" \" "
                                  "after gLog\npass dragDrop\nend dragDrop\n");
    clearlog();
    dropintofield({{"text/uri-list", "file:///tmp/x%20y\r\n"}});
    std::string id = std::to_string(window());
    EXPECT_EQ(draglog(), "dragstatus " + id + " 2;dragfinished " + id + " 2;");
    EXPECT_EQ(logtext(), "drop /tmp/x y ");
    EXPECT_EQ(fieldtext(to), "/tmp/x y");
    // Over no control the drop is refused, and the drag data is gone after the drop.
    KXPlatformEvent e;
    e.window = window();
    e.what = KXEV_DRAG_ENTER;
    memory()->post(e);
    e.what = KXEV_DRAG_DROP;
    e.where = {480, 330};
    memory()->post(e);
    run();
    EXPECT_EQ(draglog(), "dragfinished " + id + " 0;");
    EXPECT_EQ(take(KXdragdata->Fetch(TRANSFER_TYPE_TEXT)), "<null>");
}

TEST_F(DeviceTransferTest, ADragToAnotherProgramAfterADropFromOneEndsWithDragEnd)
{
    // A drop from another program leaves its target behind; the engine's next drag, which
    // ends in another program's window, still tells its source how it ended.
    dropintofield({{"text/uri-list", "file:///tmp/a\r\n"}});
    ASSERT_EQ(fieldtext(to), "/tmp/a");

    setscript(from, "on dragEnd\nglobal gLog\nput \"end \" & the dragAction after gLog\nend dragEnd\n");
    clearlog();
    from->seltext(6, 11, true);
    KXRectangle in = from->indexrect(8);
    post(KXEV_MOUSE_DOWN, in.x, int16_t(in.y + 4));
    post(KXEV_OS, int16_t(in.x + 10), int16_t(in.y + 4));
    KXPlatformEvent away;
    away.what = KXEV_OS;
    away.message = 0xFA000000u;
    away.window = 9999; // another program's window
    away.where = {700, 500};
    memory()->post(away);
    post(KXEV_MOUSE_UP, int16_t(in.x + 10), int16_t(in.y + 4));
    run();
    EXPECT_NE(memory()->dropped, nullptr);
    EXPECT_EQ(logtext(), "end copy");
    // A copy leaves the text where it was.
    EXPECT_EQ(fieldtext(from), "hello world");
}

TEST_F(DeviceTransferTest, SelectedTextDragsFromOneFieldToAnother)
{
    setscript(from, "on dragEnd\nglobal gLog\nput \"end \" after gLog\npass dragEnd\nend dragEnd\n");
    clearlog();
    from->seltext(6, 11, true);
    KXRectangle in = from->indexrect(8);
    KXRectangle there = to->indexrect(0);
    post(KXEV_MOUSE_DOWN, in.x, int16_t(in.y + 4));
    post(KXEV_OS, int16_t(in.x + 10), int16_t(in.y + 4));
    post(KXEV_OS, int16_t(there.x + 2), int16_t(there.y + 4));
    post(KXEV_MOUSE_UP, int16_t(there.x + 2), int16_t(there.y + 4));
    run();
    std::string log = memory()->takelog();
    EXPECT_NE(log.find("dodrag application/x-kinetrix-styled-text,"), std::string::npos) << log;
    EXPECT_NE(log.find(" 3;"), std::string::npos) << log; // move and copy allowed
    // Moved: the text leaves the first field and is selected in the second.
    EXPECT_EQ(fieldtext(to), "world");
    EXPECT_EQ(fieldtext(from), "hello ");
    EXPECT_EQ(logtext(), "end ");
    EXPECT_EQ(KXactivefield, to);
    EXPECT_EQ(to->getselstart(), 0);
    EXPECT_EQ(to->getselend(), 5);

    // With the option key held the drop copies.
    to->seltext(0, 5, true);
    KXRectangle in2 = to->indexrect(2);
    KXRectangle end = from->indexrect(6);
    post(KXEV_MOUSE_DOWN, in2.x, int16_t(in2.y + 4));
    post(KXEV_OS, int16_t(in2.x + 10), int16_t(in2.y + 4), 1, 4);
    post(KXEV_OS, int16_t(end.x + 3), int16_t(end.y + 4), 1, 4);
    post(KXEV_MOUSE_UP, int16_t(end.x + 3), int16_t(end.y + 4), 1, 4);
    run();
    EXPECT_EQ(fieldtext(from), "hello world");
    EXPECT_EQ(fieldtext(to), "world");
}

TEST_F(DeviceTransferTest, TheDragImageFollowsThePointerAtMinusItsOffset)
{
    // A 2 by 1 image, red opaque and blue clear, which "dragStart" makes the drag image, with
    // the offset 5,3.
    KXtemplateimage = new KXImage;
    bool made = main->domess("create image \"D\"");
    delete KXtemplateimage;
    KXtemplateimage = nullptr;
    ASSERT_TRUE(made);
    ASSERT_TRUE(main->domess("set the rect of image \"D\" to 0,200,2,201\n"
                             "set the imageData of image \"D\" to numToChar(0) & numToChar(255) & "
                             "numToChar(0) & numToChar(0) & numToChar(0) & numToChar(0) & numToChar(0) & "
                             "numToChar(255)\n"
                             "set the alphaData of image \"D\" to numToChar(255) & numToChar(0)"));
    setscript(from, "on dragStart\nset the dragImage to the id of image \"D\"\nset the dragImageOffset to "
                    "\"5,3\"\npass dragStart\nend dragStart\n");
    from->seltext(6, 11, true);
    KXRectangle in = from->indexrect(8);
    KXRectangle there = to->indexrect(0);
    memory()->log.clear();
    post(KXEV_MOUSE_DOWN, in.x, int16_t(in.y + 4));
    post(KXEV_OS, int16_t(in.x + 10), int16_t(in.y + 4));
    post(KXEV_OS, int16_t(there.x + 2), int16_t(there.y + 4));
    post(KXEV_MOUSE_UP, int16_t(there.x + 2), int16_t(there.y + 4));
    run();
    std::string log = memory()->takelog();
    size_t image = log.find("dragimage 2x1 -5,-3;");
    EXPECT_NE(image, std::string::npos) << log;
    EXPECT_LT(image, log.find("dodrag ")) << log;
    EXPECT_EQ(memory()->dragimage, std::vector<uint32_t>({0xFFFF0000u, 0x000000FFu}));
    EXPECT_EQ(fieldtext(to), "world");
    // A new press starts without a drag image.
    memory()->dragimage.clear();
    to->seltext(0, 5, true);
    KXRectangle in2 = to->indexrect(2);
    post(KXEV_MOUSE_DOWN, in2.x, int16_t(in2.y + 4));
    post(KXEV_OS, int16_t(in2.x + 10), int16_t(in2.y + 4));
    post(KXEV_OS, int16_t(in.x), int16_t(in.y + 4));
    post(KXEV_MOUSE_UP, int16_t(in.x), int16_t(in.y + 4));
    run();
    log = memory()->takelog();
    EXPECT_NE(log.find("dodrag "), std::string::npos) << log;
    EXPECT_EQ(log.find("dragimage"), std::string::npos) << log;
}

TEST_F(DeviceTransferTest, ADropInsideItsOwnSelectionChangesNothing)
{
    setscript(from, "on dragDrop\nglobal gLog\nput \"drop \" after gLog\npass dragDrop\nend dragDrop\n"
                    "on dragEnd\nglobal gLog\nput \"end \" after gLog\npass dragEnd\nend dragEnd\n");
    clearlog();
    from->seltext(0, 5, true);
    KXRectangle in = from->indexrect(1);
    KXRectangle in2 = from->indexrect(3);
    post(KXEV_MOUSE_DOWN, in.x, int16_t(in.y + 4));
    post(KXEV_OS, int16_t(in2.x + 1), int16_t(in2.y + 4));
    post(KXEV_OS, int16_t(in2.x + 2), int16_t(in2.y + 4));
    post(KXEV_MOUSE_UP, int16_t(in2.x + 2), int16_t(in2.y + 4));
    run();
    EXPECT_EQ(fieldtext(from), "hello world");
    EXPECT_EQ(logtext(), "drop end ");

    // Within the field, a move puts the text where it was dropped.
    from->seltext(0, 6, true);
    KXRectangle at = from->indexrect(2);
    KXRectangle after = from->indexrect(11);
    post(KXEV_MOUSE_DOWN, at.x, int16_t(at.y + 4));
    post(KXEV_OS, int16_t(at.x + 10), int16_t(at.y + 4));
    post(KXEV_OS, int16_t(after.x + 5), int16_t(after.y + 4));
    post(KXEV_MOUSE_UP, int16_t(after.x + 5), int16_t(after.y + 4));
    run();
    EXPECT_EQ(fieldtext(from), "worldhello ");
}

} // namespace
