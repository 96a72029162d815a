// A main stack in a window of the device over the backend in memory, its card holding two fields
// ("hello world" above an empty one), with the transfer stores start-up makes; events are posted
// at window positions and run through the device. FieldUndoWindowTest adds the undo list.
#pragma once

#include "windowdevice.h"

#include "field.h"
#include "globalprops.h"
#include "globalsettings.h"
#include "stacklist.h"
#include "transferdata.h"
#include "undolist.h"

#include <gtest/gtest.h>

#include <string>

namespace kxtest
{

class FieldWindowTest : public WindowWorld
{
  protected:
    KXStack *main = nullptr;
    KXWindowptr mainwindow = nullptr;
    KXField *from = nullptr;
    KXField *to = nullptr;
    KXField *templatefield = nullptr; // the conversions' field, as start-up makes it

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXclipboarddata = new KXClipboardData;
        KXselectiondata = new KXSelectionData;
        KXdragdata = new KXDragData;
        templatefield = KXtemplatefield = new KXField;
        KXcurtool = T_BROWSE;
        KXbuttonstate = 0;
        KXdoubletime = 250;
        KXdoubledelta = 4;
        KXdragdelta = 4;
        KXnoui = false;
        KXlook = 4;
        ASSERT_TRUE(device->open());
        main = new KXStack;
        main->setname_cstring("Main");
        main->setparent(home);
        KXdispatcher->appendstack(main);
        KXCard *card = numberedcards(main, 1)[0];
        main->setrect({100, 50, 400, 300});
        from = newfield(card, {10, 10, 300, 40}, "hello world");
        to = newfield(card, {10, 100, 300, 40}, "");
        mainwindow = device->realizewindow(main, main->windowtitle());
        ASSERT_NE(mainwindow, nullptr);
        ASSERT_TRUE(main->setwindow(mainwindow));
        main->open();
        card->resize(400, 300);
        device->openwindow(mainwindow, false);
        KXdefaultstackptr = main;
        memory()->log.clear();
    }

    void TearDown() override
    {
        KXStacklist *stacks = KXstacks;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        delete KXclipboarddata;
        delete KXselectiondata;
        delete KXdragdata;
        delete templatefield;
        KXtemplatefield = nullptr;
        KXclipboarddata = KXselectiondata = nullptr;
        KXdragdata = nullptr;
        KXnoui = true;
    }

    KXField *newfield(KXCard *card, const KXRectangle &r, const char *text)
    {
        KXField *f = new KXField;
        main->appendcontrol(f);
        card->newcontrol(f, false);
        f->setfontindex(main->loadfont("DejaVu Sans", 12, 0x55));
        f->setflag(true, F_FONT);
        f->setflag(true, F_VISIBLE);
        f->setflag(true, F_TRAVERSAL_ON);
        f->setrect(r);
        f->settext(0, KXString(text), false);
        return f;
    }

    KXMemoryBackend *memory() { return device->memory; }
    KXWindowId window() const { return KXWindowDevice::id(mainwindow); }

    // An event at a window position of the main window.
    void post(uint16_t what, int16_t x, int16_t y, uint16_t button = 1, uint16_t mods = 0)
    {
        KXPlatformEvent e;
        e.what = what;
        e.window = window();
        e.where = {int16_t(100 + x), int16_t(50 + y)};
        e.button = button;
        e.modifiers = mods;
        if (what == KXEV_OS)
            e.message = 0xFA000000u;
        static uint32_t when = 1000;
        e.when = when += 400;
        memory()->post(e);
    }
    void run()
    {
        bool abort = false;
        for (int i = 0; i < 100 && !memory()->events.empty(); i++)
            device->handle(0.0, true, false, abort);
    }
    std::string fieldtext(KXField *f)
    {
        KXExecPoint ep;
        f->getprop(0, P_TEXT, ep, KXString(), false);
        return text(ep.getsvalue());
    }
};

// The same world with the undo list start-up makes, for edits that undo and redo put back.
class FieldUndoWindowTest : public FieldWindowTest
{
  protected:
    void SetUp() override
    {
        FieldWindowTest::SetUp();
        KXundos = new KXUndolist;
    }
    void TearDown() override
    {
        delete KXundos;
        KXundos = nullptr;
        FieldWindowTest::TearDown();
    }
};

} // namespace kxtest
