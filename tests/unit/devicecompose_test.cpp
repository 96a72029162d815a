// Text an input method composes, through the windowed device over the backend in memory: the
// input method serves the window of the field with the focus, its unconfirmed text stands in the
// field as the composition, its confirmed text is inserted (or typed, on a Roman keyboard), and
// the keyboard's charset follows the language it composes for.
#include "support/fieldwindow.h"

#include "globalsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace kxtest;

class DeviceComposeTest : public FieldWindowTest
{
  protected:
    void SetUp() override
    {
        FieldWindowTest::SetUp();
        KXinlineinput = true;
    }
    void TearDown() override
    {
        KXinlineinput = true;
        FieldWindowTest::TearDown();
    }

    // The input method's text: the whole input, how many characters of it are confirmed (-1:
    // all), the cursor and the range being converted.
    void compose(const std::string &utf8, int32_t fixed, int32_t caret = -1, uint16_t from = 0,
                 uint16_t to = 0)
    {
        KXPlatformEvent e;
        e.what = KXEV_COMPOSE;
        e.window = window();
        e.text = utf8;
        e.fixed = fixed;
        e.caret = caret;
        e.convertfrom = from;
        e.convertto = to;
        memory()->post(e);
        run();
    }
    // The backend's calls to the input method, others left out.
    std::string inputlog()
    {
        std::string out;
        for (const std::string &entry : memory()->log)
            if (entry.compare(0, 5, "input") == 0)
                out += entry + ";";
        memory()->log.clear();
        return out;
    }
    // The caret in the first field after "hello".
    void focusafterhello()
    {
        from->seltext(5, 5, true);
        ASSERT_EQ(KXactivefield, from);
        memory()->log.clear();
    }
};

TEST_F(DeviceComposeTest, TheInputMethodServesTheFocusedFieldsWindow)
{
    // The first field has the focus from the start; the focus moves to the second.
    std::string id = std::to_string(window());
    to->seltext(0, 0, true);
    EXPECT_EQ(inputlog(), "input 0;input " + id + " inline;");
    from->seltext(0, 0, true);
    EXPECT_EQ(inputlog(), "input 0;input " + id + " inline;");
    // A locked field takes no input.
    to->setflag(true, F_LOCK_TEXT);
    to->seltext(0, 0, true);
    EXPECT_EQ(inputlog(), "input 0;");
    // Without inline input the input method shows its text in a window of its own.
    KXinlineinput = false;
    from->seltext(0, 0, true);
    EXPECT_EQ(inputlog(), "input " + id + ";");
}

TEST_F(DeviceComposeTest, KeyboardCharsetFollowsTheInputMethodsLanguage)
{
    struct Case {
        const char *language;
        uint8_t charset;
    } cases[] = {
        {"", 0},       {"C", 0},  {"en_US.UTF-8", 0},  {"ja_JP.UTF-8", 2}, {"zh_TW.UTF-8", 3},
        {"zh_CN", 13}, {"ko", 4}, {"el_GR.UTF-8", 12}, {"he_IL", 6},       {"jam", 0},
    };
    for (const Case &c : cases) {
        memory()->language = c.language;
        EXPECT_EQ(KXscreen->getkeyboardcharset(), c.charset) << c.language;
    }
}

TEST_F(DeviceComposeTest, KeyboardCharsetChoosesTheLayoutOfItsScript)
{
    // No input method of another language: the layout in use tells the charset. Choosing a charset
    // whose keyboards have layouts of their own takes the first layout of that name; 0 (and 255,
    // no charset) the first layout of none of them; the input method's languages change nothing.
    memory()->language = "";
    memory()->layouts = {"English (US)", "Greek (polytonic)", "Arabic", "Greek"};
    memory()->layout = 0;
    memory()->log.clear();
    struct Case {
        uint8_t set;
        size_t layout;
        const char *log;
    } cases[] = {
        {12, 1, "layout Greek (polytonic);"},
        {12, 1, ""},
        {5, 2, "layout Arabic;"},
        {6, 2, ""}, // no Hebrew layout
        {255, 0, "layout English (US);"},
        {255, 0, ""},
        {2, 0, ""}, // Japanese: the input method's choice
        {8, 0, ""}, // no Turkish layout
    };
    for (const Case &c : cases) {
        KXscreen->setkeyboardcharset(c.set);
        EXPECT_EQ(memory()->layout, c.layout) << int(c.set);
        EXPECT_EQ(memory()->takelog(), c.log) << int(c.set);
    }
    EXPECT_EQ(KXscreen->getkeyboardcharset(), 0);
    memory()->layout = 3;
    EXPECT_EQ(KXscreen->getkeyboardcharset(), 12);
    // An input method composing for a language answers before the layout.
    memory()->language = "ja_JP.UTF-8";
    EXPECT_EQ(KXscreen->getkeyboardcharset(), 2);
    memory()->language = "";

    // The user's own layout need not come first; a field losing the focus returns to it.
    memory()->layouts = {"Hebrew", "German", "Greek"};
    memory()->layout = 2;
    to->seltext(0, 0, true);
    from->seltext(0, 0, true);
    EXPECT_EQ(memory()->layout, 1u);
}

TEST_F(DeviceComposeTest, TheKeyboardFollowsTheScriptOfTheTextAtTheCaret)
{
    // "world" of the first field is in a Greek font: a caret put there by the focus or a click
    // chooses the Greek layout, a caret in Roman text the user's own layout (charset 0), a caret
    // that stays in the same script changes nothing. A locked field leaves the keyboard alone.
    memory()->language = "";
    memory()->layouts = {"English (US)", "Greek", "Hebrew"};
    memory()->layout = 2;
    ASSERT_TRUE(home->domess("set the textFont of char 7 to 11 of field 1 to \"DejaVu Sans,Greek\""));
    auto click = [&](KXField *f, int32_t at) {
        KXRectangle r = f->indexrect(at);
        post(KXEV_MOUSE_DOWN, int16_t(r.x + 1), int16_t(r.y + 4));
        post(KXEV_MOUSE_UP, int16_t(r.x + 1), int16_t(r.y + 4));
        run();
    };
    struct Case {
        const char *what;
        KXField *field;
        int32_t at;    // -1: the focus comes by script, the caret at the start
        size_t layout; // the layout in use after it
    } cases[] = {
        {"focus to a field of Roman text", to, -1, 0},
        {"click in the Greek word", from, 8, 1},
        {"another click in it", from, 9, 1},
        {"click in Roman text", from, 2, 0},
        {"click back into the Greek word", from, 10, 1},
        {"focus back to the Roman field", to, -1, 0},
        {"click into the Greek word from there", from, 7, 1},
    };
    for (const Case &c : cases) {
        if (c.at < 0)
            c.field->seltext(0, 0, true);
        else
            click(c.field, c.at);
        EXPECT_EQ(memory()->layout, c.layout) << c.what;
    }
    // Locked fields: the focus and clicks leave the Greek layout in use.
    from->setflag(true, F_LOCK_TEXT);
    to->setflag(true, F_LOCK_TEXT);
    to->seltext(0, 0, true);
    EXPECT_EQ(memory()->layout, 1u);
    click(from, 2);
    EXPECT_EQ(memory()->layout, 1u);
    from->setflag(false, F_LOCK_TEXT);
    to->setflag(false, F_LOCK_TEXT);

    // A change of script ends an unconfirmed composition, the same script keeps it.
    memory()->layout = 0;
    from->seltext(2, 2, true);
    from->startcomposition();
    from->synckeyboardtofont();
    EXPECT_TRUE(KXField::iscomposing());
    from->seltext(8, 8, false);
    EXPECT_TRUE(KXField::iscomposing());
    from->synckeyboardtofont();
    EXPECT_FALSE(KXField::iscomposing());
    EXPECT_EQ(memory()->layout, 1u);

    // A field with no text shown (closed) wants no charset: the user's own layout.
    KXField closed;
    closed.synckeyboardtofont();
    EXPECT_EQ(memory()->layout, 0u);
}

TEST_F(DeviceComposeTest, UnconfirmedTextIsTheCompositionConfirmedTextIsInserted)
{
    memory()->language = "ja_JP.UTF-8";
    focusafterhello();
    // Composing: the text stands in the field, the input method is told where its cursor is.
    compose("ab", 0, 1);
    EXPECT_EQ(fieldtext(from), "helloab world");
    EXPECT_TRUE(KXField::iscomposing());
    EXPECT_GT(memory()->inputspot.x, from->indexrect(5).x);
    EXPECT_LT(memory()->inputspot.x, from->indexrect(7).x);
    EXPECT_GT(memory()->inputspot.height, 0);
    // The composition is replaced, not added to; a confirmed first character goes in for good.
    compose("abc", 1, 3, 1, 3);
    EXPECT_EQ(fieldtext(from), "helloabc world");
    EXPECT_TRUE(KXField::iscomposing());
    // Empty, with nothing confirmed: the composition ends and its text goes.
    compose("", 0);
    EXPECT_EQ(fieldtext(from), "helloa world");
    EXPECT_FALSE(KXField::iscomposing());
    // Committed whole (UTF-8 in, the native set in the field): replaces what was composed.
    compose("xy", 0, 2);
    compose("x\xC3\xA9y", -1);
    EXPECT_EQ(fieldtext(from), "helloax\x8Ey world");
    EXPECT_FALSE(KXField::iscomposing());
    EXPECT_EQ(from->getcaret(), 9);
}

TEST_F(DeviceComposeTest, OnARomanKeyboardConfirmedCharactersArriveAsKeys)
{
    memory()->language = "en_US.UTF-8";
    setscript(from,
              "on keyDown k\nglobal gLog\nput \"[\" & k & \"]\" after gLog\npass keyDown\nend keyDown\n");
    clearlog();
    focusafterhello();
    // Unconfirmed text alone is dropped, and the input method is told so.
    compose("ab", 0, 2);
    EXPECT_EQ(fieldtext(from), "hello world");
    EXPECT_FALSE(KXField::iscomposing());
    // Every confirmed character is a key press, none lost.
    compose("\xC3\xA9!", -1);
    EXPECT_EQ(logtext(), "[\x8E][!]");
    EXPECT_EQ(fieldtext(from), "hello\x8E! world");
    // A confirmed part before unconfirmed text: the rest stands as the composition.
    clearlog();
    compose("qrs", 1, 3);
    EXPECT_EQ(logtext(), "[q]");
    EXPECT_EQ(fieldtext(from), "hello\x8E!qrs world");
    EXPECT_TRUE(KXField::iscomposing());
}

// Characters the native set lacks go in as Unicode, confirmed or composed, on any keyboard: the
// field's unicodeText holds them, the undo takes a commit back out.
TEST_F(DeviceComposeTest, CharactersTheNativeSetLacksGoInAsUnicode)
{
    auto unicodetext = [](KXField *f) {
        KXExecPoint ep;
        f->getprop(0, P_UNICODETEXT, ep, KXString(), false);
        KXString v = ep.getsvalue();
        std::u16string out(v.length / 2, u'\0');
        memcpy(&out[0], v.sptr, out.size() * 2);
        return out;
    };
    for (const char *language : {"en_US.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(language);
        memory()->language = language;
        from->settext(0, KXString("hello world"), false);
        focusafterhello();
        // Composing Japanese: the composition stands in the field as Unicode (on a Roman keyboard
        // a composition with nothing confirmed is dropped, as for native text).
        compose("\xE6\x97\xA5\xE6\x9C\xAC", 0, 2);
        bool roman = std::string(language) == "en_US.UTF-8";
        EXPECT_EQ(unicodetext(from), roman ? u"hello world" : u"hello\u65E5\u672C world");
        EXPECT_EQ(KXField::iscomposing(), !roman);
        // Committed: in for good, nothing lost, the caret after it (a Unicode character takes
        // two of the field's indices).
        compose("\xE6\x97\xA5\xE6\x9C\xAC", -1);
        EXPECT_EQ(unicodetext(from), u"hello\u65E5\u672C world");
        EXPECT_FALSE(KXField::iscomposing());
        EXPECT_EQ(from->getcaret(), 9);
        // A confirmed Cyrillic letter before a native composition (which stands in the Unicode
        // text as its characters), then a character beyond the 16-bit range confirmed alone.
        compose("\xD0\x96"
                "ab",
                1, 3);
        EXPECT_EQ(unicodetext(from), u"hello\u65E5\u672C\u0416ab world");
        compose("\xF0\x9F\x98\x80", -1);
        EXPECT_EQ(unicodetext(from), u"hello\u65E5\u672C\u0416\U0001F600 world");
        EXPECT_FALSE(KXField::iscomposing());
        // Malformed text loses nothing after it: a lead byte whose continuation is missing, a
        // byte that starts nothing and an encoded surrogate each become one replacement
        // character.
        compose("\xC3\xFF\xED\xA0\x80z", -1);
        EXPECT_EQ(unicodetext(from), u"hello\u65E5\u672C\u0416\U0001F600\uFFFD\uFFFD\uFFFDz world");
    }
}

TEST_F(DeviceComposeTest, ComposedTextHeldBackOrWithoutAFocusedFieldIsHarmless)
{
    memory()->language = "ja_JP";
    // Taken while the engine waits without dispatching, the text is held back and goes in when
    // events are dispatched again, in order.
    focusafterhello();
    KXPlatformEvent e;
    e.what = KXEV_COMPOSE;
    e.window = window();
    e.text = "ab";
    e.fixed = -1;
    memory()->post(e);
    e.text = "";
    e.fixed = 0;
    memory()->post(e);
    bool abort = false;
    device->handle(0.0, false, false, abort);
    device->handle(0.0, false, false, abort);
    EXPECT_EQ(fieldtext(from), "hello world");
    device->handle(0.0, true, false, abort);
    EXPECT_EQ(fieldtext(from), "helloab world");

    main->getcurcard()->kunfocus();
    ASSERT_EQ(KXactivefield, nullptr);
    compose("cd", 0, 1);
    compose("cd", -1);
    EXPECT_EQ(fieldtext(from), "helloab world");
    EXPECT_EQ(fieldtext(to), "");
}

} // namespace
