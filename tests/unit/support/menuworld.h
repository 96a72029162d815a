// A windowed world on the memory device for menu buttons: a main stack with a window, menu
// buttons of any mode placed on its card with a logging script, and the pointer and keys driven
// the way the window device delivers them.
#pragma once

#include "pngdump.h"
#include "windowdevice.h"

#include "button.h"
#include "card.h"
#include "dispatch.h"
#include "stacklist.h"

#include <string>

namespace kxtest
{

const uint32_t KEY_RETURN = 0xFF0D;
const uint32_t KEY_ESCAPE = 0xFF1B;
const uint32_t KEY_LEFT = 0xFF51;
const uint32_t KEY_UP = 0xFF52;
const uint32_t KEY_RIGHT = 0xFF53;
const uint32_t KEY_DOWN = 0xFF54;

class MenuWorld : public WindowWorld
{
  protected:
    RecordingStack *main = nullptr;
    KXWindowptr w = windowptr(0x2001);

    void SetUp() override
    {
        WindowWorld::SetUp();
        KXstacks = new KXStacklist;
        KXcurtool = T_BROWSE;
        KXbuttonstate = 0;
        KXlook = LF_MAC;
        // Menus open in windows of their own.
        KXnoui = false;
        ASSERT_TRUE(device->open());
        main = new RecordingStack;
        adopt(main, "Main", w, KXRectangle{100, 50, 400, 300}, false);
        main->getcurcard()->resize(400, 300);
        main->open();
        KXdefaultstackptr = main;
        KXmousestackptr = main;
        clearglobal("gLog");
    }

    void TearDown() override
    {
        KXStacklist *stacks = KXstacks;
        WindowWorld::TearDown();
        delete stacks;
        KXstacks = nullptr;
        KXmousestackptr = nullptr;
        KXbuttonstate = 0;
        KXnoui = true;
    }

    // A menu button of the mode with the text at the rectangle, in 12-point DejaVu Sans, with
    // the script.
    KXButton *menubutton(const char *name, uint8_t mode, const std::string &text, const KXRectangle &r,
                         const std::string &script)
    {
        KXButton *b = new KXButton;
        b->setname_cstring(name);
        b->setflag(true, F_VISIBLE);
        b->setflag(false, F_BUTTON_STYLE);
        b->setflag(true, BS_MENU);
        b->menumode = mode;
        b->setmenustring(text);
        b->setfontindex(main->loadfont("DejaVu Sans", 12, 0x55));
        b->setflag(true, F_FONT);
        main->appendcontrol(b);
        main->getcurcard()->newcontrol(b, false);
        b->setrect(r);
        b->open();
        setscript(b, script);
        return b;
    }

    // The pointer at x, y of the main stack.
    void moveto(int16_t x, int16_t y)
    {
        KXmousestackptr = main;
        KXmousex = x;
        KXmousey = y;
        KXdispatcher->wmfocus(w, x, y);
    }
    void press(int16_t x, int16_t y)
    {
        moveto(x, y);
        KXbuttonstate = 1;
        KXdispatcher->wmdown(w, 1);
    }
    void release()
    {
        KXbuttonstate = 0;
        KXdispatcher->wmup(w, 1);
    }
    void key(uint32_t k, const char *text = "") { KXdispatcher->wkdown(w, text, k); }

    // Lets the pending messages run.
    void settle() { KXeventloop->wait(0.0, true, false); }

    // The height of a line of the button's text.
    static uint16_t textheight(KXButton *b)
    {
        const char *fname = nullptr;
        uint16_t height = 0, size = 0, style = 0;
        KXFontStruct *font = nullptr;
        b->getfontatts(fname, height, size, style, font);
        return height;
    }

    // The pixel at x, y of the stack's window, without alpha; 0 when it has none.
    uint32_t pixel(KXStack *stack, int x, int y)
    {
        auto it = device->memory->windows.find(uint32_t(reinterpret_cast<uintptr_t>(stack->getw())));
        if (it == device->memory->windows.end())
            return 0;
        const KXRectangle &r = it->second.desc.rect;
        if (x < 0 || y < 0 || x >= r.width || y >= r.height ||
            it->second.pixels.size() < size_t(r.width) * r.height)
            return 0;
        return it->second.pixels[size_t(y) * r.width + size_t(x)] & 0xFFFFFF;
    }

    // The stack's window as a PNG when KX_DRAWING_PNG names a folder.
    void dump(const char *name, KXStack *stack)
    {
        auto it = device->memory->windows.find(uint32_t(reinterpret_cast<uintptr_t>(stack->getw())));
        if (it == device->memory->windows.end())
            return;
        const KXRectangle &r = it->second.desc.rect;
        if (it->second.pixels.size() < size_t(r.width) * r.height)
            return;
        pngdump::write(name, it->second.pixels.data(), r.width, r.height, r.width * 4, 4);
    }
};

} // namespace kxtest
