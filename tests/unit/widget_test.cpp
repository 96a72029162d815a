// The widget host with the test module (tests/fixtures/widgetmodule.cpp): modules that fail to
// load, lack their entry point or make nothing (the old object stays, the result says why),
// paths that are not taken as given, the object's calls by position (focus, presses, keys with
// their key codes, custom properties, messages, drawing into a memory context), the host
// environment's answers, copies without the module, and a widget that cannot be saved.
#include "support/objecttree.h"
#include "support/pngdump.h"

#include "context.h"
#include "offscreen.h"
#include "parameter.h"
#include "stream.h"
#include "transferdata.h"
#include "widget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace kxtest;

class WidgetTest : public CardWorld
{
  protected:
    KXWidget *widget = nullptr;
    void *logmodule = nullptr;
    const char *(*readlog)() = nullptr;

    void SetUp() override
    {
        CardWorld::SetUp();
        KXlook = 4;
        KXclipboarddata = new KXClipboardData;
        // The module stays loaded while the test reads its log.
        logmodule = dlopen(KX_WIDGET_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(logmodule, nullptr) << dlerror();
        readlog = reinterpret_cast<const char *(*)()>(dlsym(logmodule, "WidgetLog"));
        ASSERT_NE(readlog, nullptr);
        readlog();
        widget = new KXWidget;
        stack->appendcontrol(widget);
        card->newcontrol(widget, false);
        widget->setflag(false, F_SHOW_BORDER | F_OPAQUE | F_3D);
        widget->setrect({10, 10, 40, 20});
    }
    void TearDown() override
    {
        unsetenv("KX_WIDGET_REFUSE");
        CardWorld::TearDown();
        delete KXclipboarddata;
        KXclipboarddata = nullptr;
        if (logmodule != nullptr)
            dlclose(logmodule);
    }

    std::string log() { return readlog(); }

    // Sets the implementation: the status and what the result says.
    std::pair<Exec_stat, std::string> implement(const std::string &path)
    {
        KXExecPoint ep(widget);
        ep.copysvalue(path);
        Exec_stat stat = widget->setprop(0, P_IMPLEMENTATION, ep, KXString("", 0), KXString("", 0), false);
        KXExecPoint r;
        KXresult->value.fetch(r);
        return {stat, text(r.textvalue())};
    }
    void loadmodule()
    {
        auto [stat, why] = implement(KX_WIDGET_MODULE);
        ASSERT_EQ(stat, ES_NORMAL);
        ASSERT_EQ(why, "");
        ASSERT_NE(widget->getobject(), nullptr);
        ASSERT_EQ(log(), "create;");
    }
    // Sends a message with text arguments to the widget; the status and the result.
    std::pair<Exec_stat, std::string> send(const char *message, std::vector<std::string> args = {})
    {
        std::vector<KXParameter> params(args.size());
        for (size_t i = 0; i < args.size(); i++) {
            params[i].value.assign_string(KXString(args[i].data(), uint32_t(args[i].size())));
            if (i + 1 < args.size())
                params[i].next = &params[i + 1];
        }
        KXresult->value.clear();
        Exec_stat stat = widget->message(message, params.empty() ? nullptr : &params[0], false, true);
        for (KXParameter &p : params)
            p.next = nullptr;
        KXExecPoint r;
        KXresult->value.fetch(r);
        return {stat, text(r.textvalue())};
    }
    void setcustom(const char *name, const char *value)
    {
        KXExecPoint ep(widget);
        ep.copysvalue(value);
        ASSERT_EQ(widget->setprop(0, P_CUSTOM, ep, KXString(name), KXString("", 0), false), ES_NORMAL);
    }
    std::string getcustom(const char *name)
    {
        KXExecPoint ep(widget);
        ep.copysvalue(name);
        EXPECT_EQ(widget->getprop(0, P_CUSTOM, ep, KXString("", 0), false), ES_NORMAL);
        return text(ep.textvalue());
    }
    static void set(KXObject *o, Properties which, const char *value)
    {
        KXExecPoint ep(o);
        ep.copysvalue(value);
        ASSERT_EQ(o->setprop(0, which, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL) << value;
    }
};

TEST_F(WidgetTest, ModulesThatCannotBeUsedChangeNothingAndSayWhy)
{
    // No module: a set that fails says why and leaves the widget without an object.
    auto missing = implement("/no/such/module.so");
    EXPECT_EQ(missing.first, ES_NORMAL);
    EXPECT_EQ(missing.second.rfind("can't load module /no/such/module.so", 0), 0u) << missing.second;
    EXPECT_EQ(widget->getobject(), nullptr);

    loadmodule();
    KXWidgetObject *first = widget->getobject();
    // Each failure keeps the loaded object and module.
    auto noentry = implement(KX_NOENTRIES);
    EXPECT_EQ(noentry.second, std::string("module has no CreateWidget: ") + KX_NOENTRIES);
    setenv("KX_WIDGET_REFUSE", "1", 1);
    auto refused = implement(KX_WIDGET_MODULE);
    EXPECT_EQ(refused.second, std::string("module made no widget: ") + KX_WIDGET_MODULE);
    unsetenv("KX_WIDGET_REFUSE");
    EXPECT_EQ(implement("").second, "no module path");
    // A relative path is not looked for in the current folder or the system's folders: the
    // stack has no file.
    EXPECT_EQ(implement("libc.so.6").second, "a relative module path needs a stack file: libc.so.6");
    EXPECT_EQ(widget->getobject(), first);
    EXPECT_EQ(log(), "");
    KXExecPoint ep(widget);
    EXPECT_EQ(widget->getprop(0, P_IMPLEMENTATION, ep, KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(text(ep.textvalue()), KX_WIDGET_MODULE);

    // With file access off nothing is loaded.
    KXnofiles = true;
    KXeerror->clear();
    EXPECT_EQ(implement(KX_WIDGET_MODULE).first, ES_ERROR);
    KXnofiles = false;
    EXPECT_EQ(widget->getobject(), first);

    // A new module's object replaces the old one, which is released.
    EXPECT_EQ(implement(KX_WIDGET_MODULE).second, "");
    EXPECT_NE(widget->getobject(), nullptr);
    EXPECT_EQ(log(), "create;release;");
}

TEST_F(WidgetTest, MessagesAndCustomPropertiesGoToTheObjectFirst)
{
    setscript(widget, "on fromWidget a, b\n  return \"got\" && a && b\nend fromWidget\n"
                      "on plain x\n  return \"script\" && x\nend plain\n");
    // Without a module the control is like any other.
    EXPECT_EQ(send("hello", {"a"}), std::make_pair(ES_NOT_HANDLED, std::string()));
    EXPECT_EQ(send("plain", {"1"}), std::make_pair(ES_NORMAL, std::string("script 1")));
    setcustom("w_tone", "kept here");
    EXPECT_EQ(getcustom("w_tone"), "kept here");

    loadmodule();
    EXPECT_EQ(send("hello", {"a", "b c"}), std::make_pair(ES_NORMAL, std::string("hi a|b c")));
    EXPECT_EQ(send("plain", {"2"}), std::make_pair(ES_NORMAL, std::string("script 2")));
    EXPECT_EQ(send("relay", {"1", "2"}), std::make_pair(ES_NORMAL, std::string("relayed got 1 2")));
    // Custom properties: the object takes the names it knows; others are the control's.
    setcustom("w_tone", "the object's");
    setcustom("other", "the control's");
    EXPECT_EQ(getcustom("w_tone"), "the object's");
    EXPECT_EQ(getcustom("other"), "the control's");
    KXExecPoint ep;
    EXPECT_EQ(widget->getprop(0, P_CUSTOMKEYS, ep, KXString("", 0), false), ES_NORMAL);
    EXPECT_EQ(text(ep.textvalue()), "other\nw_tone");
}

TEST_F(WidgetTest, EnvironmentAnswers)
{
    loadmodule();
    set(widget, P_FORECOLOR, "255,0,0");
    set(widget, P_BACKCOLOR, "0,0,255");
    ASSERT_NE(widget->getparent(), nullptr);
    set(widget->getparent(), P_BORDERCOLOR, "1,2,3");
    widget->setflag(true, F_OPAQUE | F_SHOW_BORDER);
    set(widget, P_BORDERWIDTH, "2");
    // Colours as 0x00BBGGRR, the border colour from the card; then opaque, showBorder,
    // threeD, enabled, focus and an unknown flag.
    EXPECT_EQ(send("colors").second, "0000FF FF0000 777777 030201 FFFFFF 777777 777777 000000 110100");
    EXPECT_EQ(send("rect").second, "12,12,48,28");
    EXPECT_EQ(send("grow").first, ES_NORMAL);
    KXRectangle r = widget->getrect();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.width, 50);
    EXPECT_EQ(r.height, 25);
    EXPECT_EQ(send("clip").second, "stored from the widget");
    EXPECT_EQ(send("async").second, "none redraw");
    EXPECT_EQ(send("focusme").first, ES_NORMAL);
    widget->setflag(true, F_TRAVERSAL_ON);
    widget->kfocus();
    EXPECT_TRUE(widget->getstate(CS_KFOCUSED));
    EXPECT_EQ(log(), "focus;");
    widget->kunfocus();
    EXPECT_EQ(log(), "unfocus;");
}

TEST_F(WidgetTest, PressesAndKeys)
{
    loadmodule();
    widget->setmouse(15, 17);
    EXPECT_TRUE(widget->mdown(1));
    EXPECT_FALSE(widget->mdown(1));
    EXPECT_TRUE(widget->mup(1));
    EXPECT_FALSE(widget->mup(1));
    EXPECT_TRUE(widget->mdown(3));
    EXPECT_TRUE(widget->mup(3));
    EXPECT_EQ(log(), "down 1 15,17 0;down 3 15,17 0;");
    EXPECT_FALSE(widget->doubledown(1));

    struct Key {
        const char *text;
        uint32_t key;
        uint16_t modifiers;
        const char *logged;
        bool used;
    } keys[] = {
        {"a", 'a', 0, "key 97 0;", false},      {"x", 'x', 1, "key 120 1;", true},
        {"c", 'c', 2, "key 99 2;", false},      // command held: the raw key code
        {"\xC8", 0xC8, 4, "key 200 8;", false}, // option is 8 for the object
        {"\x01", 1, 8, "key 1 0;", false},      // control is not passed
        {"", 0xE9, 2, "key -23 2;", false},     // the key as a signed byte
        {"", 0xFF51, 0, "key 65361 0;", false}, // a key symbol
    };
    for (const Key &k : keys) {
        SCOPED_TRACE(k.logged);
        KXmodifierstate = k.modifiers;
        bool used = widget->kdown(k.text, k.key);
        KXmodifierstate = 0;
        EXPECT_EQ(log(), k.logged);
        EXPECT_TRUE(used || !k.used);
    }
    EXPECT_FALSE(widget->kup("a", 'a'));
}

TEST_F(WidgetTest, DrawsBackgroundBorderAndTheObjectsPart)
{
    std::unique_ptr<KXQuickDrawContext> dc(
        KXQuickDrawContext::create_with_parameters(48, 32, false, false, KXG_defaultcolors()));
    KXColor white = {0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 7};
    dc->setforeground(white);
    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
    dc->fillrect({0, 0, 48, 32});
    // Open, so that its colours are given their pixels.
    widget->open();
    set(widget, P_FORECOLOR, "255,0,0");
    set(widget, P_BACKCOLOR, "0,0,255");
    set(widget, P_BORDERCOLOR, "0,255,0");
    set(widget, P_BORDERWIDTH, "1");
    widget->setflag(true, F_OPAQUE | F_SHOW_BORDER);
    widget->setrect({4, 4, 40, 24});
    auto at = [&dc](int x, int y) {
        KXBitmap *b = dc->lock();
        uint32_t v = reinterpret_cast<uint32_t *>(b->data + size_t(b->bytes_per_line) * y)[x] & 0xFFFFFF;
        dc->unlock(b);
        return v;
    };
    // Without a module: the background and the border only.
    widget->draw(dc.get(), widget->getrect(), false);
    EXPECT_EQ(at(4, 4), 0x00FF00u);
    EXPECT_EQ(at(20, 14), 0x0000FFu);

    // The object paints the part of its rectangle that needs drawing.
    loadmodule();
    widget->draw(dc.get(), KXRectangle{0, 0, 20, 14}, false);
    KXBitmap *b = dc->lock();
    pngdump::write("widget", reinterpret_cast<uint32_t *>(b->data), b->width, b->height, b->bytes_per_line);
    dc->unlock(b);
    EXPECT_EQ(log(), "draw 5,5,20,14;");
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    EXPECT_EQ(at(19, 13), 0xFF0000u);
    EXPECT_EQ(at(20, 13), 0x0000FFu); // past the dirty part
    EXPECT_EQ(at(4, 4), 0x00FF00u);   // the border over everything
    EXPECT_EQ(at(43, 27), 0x00FF00u);
    EXPECT_EQ(at(3, 3), 0xFFFFFFu);

    // A layer that does not start at 0,0: the port says where its pixels lie.
    std::unique_ptr<KXQuickDrawContext> moved(
        KXQuickDrawContext::create_with_parameters(16, 16, false, false, KXG_defaultcolors()));
    moved->setorigin(30, 20);
    moved->setclip({30, 20, 16, 16});
    widget->setflag(false, F_OPAQUE | F_SHOW_BORDER);
    widget->draw(moved.get(), KXRectangle{30, 20, 16, 16}, false);
    EXPECT_EQ(log(), "draw 30,20,44,28;");
    KXBitmap *m = moved->lock();
    auto mat = [m](int x, int y) {
        return reinterpret_cast<uint32_t *>(m->data + size_t(m->bytes_per_line) * y)[x] & 0xFFFFFF;
    };
    EXPECT_EQ(mat(0, 0), 0xFF0000u);
    EXPECT_EQ(mat(13, 7), 0xFF0000u);
    EXPECT_NE(mat(14, 8), 0xFF0000u);
    moved->unlock(m);
    widget->close();
}

TEST_F(WidgetTest, CopiesDeletionAndSaving)
{
    loadmodule();
    KXWidget *copy = static_cast<KXWidget *>(widget->clone());
    EXPECT_EQ(copy->getobject(), nullptr);
    EXPECT_FALSE(copy->hasmodule());
    delete copy;
    EXPECT_EQ(log(), "");
    // No record: saving fails without writing.
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(widget->save(s, 0, false), IO_ERROR);
    char *bytes = nullptr;
    uint32_t length = 0;
    KXS_fakeclosewrite(s, bytes, length);
    EXPECT_EQ(length, 0u);
    delete[] bytes;
    // The mask is the rectangle while shown.
    EXPECT_TRUE(widget->maskrect({39, 19, 5, 5}));
    EXPECT_FALSE(widget->maskrect({50, 10, 5, 5}));
    widget->setflag(false, F_VISIBLE);
    EXPECT_FALSE(widget->maskrect({20, 15, 1, 1}));
    // Deleting a control releases its object.
    KXWidget *alone = new KXWidget;
    KXExecPoint ep(alone);
    ep.copysvalue(KX_WIDGET_MODULE);
    ASSERT_EQ(alone->setprop(0, P_IMPLEMENTATION, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
    delete alone;
    EXPECT_EQ(log(), "create;release;");
}

} // namespace
