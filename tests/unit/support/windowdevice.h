// Input driven the way the windowed screen device drives it: the device over the backend in
// memory, a stack that notes the input operations handed to it, and a fixture whose main stack
// has such a window.
#pragma once

#include "objecttree.h"

#include "cardlist.h"
#include "device.h"
#include "memorybackend.h"
#include "objectglobals.h"
#include "uidc.h"
#include "windowhooks.h"

#include <map>
#include <string>
#include <vector>

namespace kxtest
{

// The windowed screen device over the backend in memory, with the windows tests give stacks.
class WindowDevice : public KXWindowDevice
{
  public:
    KXMemoryBackend *memory;

    WindowDevice() : KXWindowDevice(new KXMemoryBackend), memory(static_cast<KXMemoryBackend *>(backend)) {}

    // A window of that number with the rectangle (moved there when it exists).
    void place(KXWindowptr window, const KXRectangle &rect) { memory->place(id(window), rect); }
    KXWindowptr inputfocus() const { return windowptr(memory->focus); }
    // The next abortkey looks at the window system whenever it comes.
    void lookagain() { abortlook = 0; }
};

// A backend in memory whose windows all exist, each 200 by 100.
class AnyWindowBackend : public KXMemoryBackend
{
  public:
    bool getgeometry(KXWindowId window, KXRectangle &rect) override
    {
        if (window == 0)
            return false;
        rect = {0, 0, 200, 100};
        return true;
    }
};

// A screen device over it: a stack given any window shows its cards.
class AnyWindowDevice : public KXUIDC
{
  public:
    AnyWindowDevice() : KXUIDC(new AnyWindowBackend) {}
};

inline KXWindowptr windowptr(uintptr_t n)
{
    return reinterpret_cast<KXWindowptr>(n);
}

// A stack that notes each mouse and keyboard operation handed to it, then does it. With
// withstate, presses, releases and key-downs also note the key's text and the mouse-button and
// modifier state they saw, and only the operations a synthesized click or key sends are noted.
class RecordingStack : public KXStack
{
  public:
    std::vector<std::string> calls;
    bool withstate = false;

    std::string state() const
    {
        return withstate ? " b" + std::to_string(KXbuttonstate) + " m" + std::to_string(KXmodifierstate) : "";
    }
    bool mfocus(int16_t x, int16_t y) override
    {
        calls.push_back("mfocus " + std::to_string(x) + "," + std::to_string(y));
        return KXStack::mfocus(x, y);
    }
    void munfocus() override
    {
        note("munfocus");
        KXStack::munfocus();
    }
    bool mdown(uint16_t which) override
    {
        calls.push_back("mdown " + std::to_string(which) + state());
        return KXStack::mdown(which);
    }
    bool mup(uint16_t which) override
    {
        calls.push_back("mup " + std::to_string(which) + state());
        return KXStack::mup(which);
    }
    bool doubledown(uint16_t which) override
    {
        note("doubledown " + std::to_string(which));
        return KXStack::doubledown(which);
    }
    bool doubleup(uint16_t which) override
    {
        note("doubleup " + std::to_string(which));
        return KXStack::doubleup(which);
    }
    bool kdown(const char *string, uint32_t key) override
    {
        calls.push_back("kdown " + std::to_string(key) + (withstate ? " [" + std::string(string) + "]" : "") +
                        state());
        return KXStack::kdown(string, key);
    }
    bool kup(const char *string, uint32_t key) override
    {
        calls.push_back("kup " + std::to_string(key));
        return KXStack::kup(string, key);
    }
    void kfocus() override
    {
        note("kfocus");
        KXStack::kfocus();
    }
    void kunfocus() override
    {
        note("kunfocus");
        KXStack::kunfocus();
    }
    std::string log() const
    {
        std::string all;
        for (const std::string &c : calls)
            all += c + ";";
        return all;
    }

  private:
    void note(const std::string &call)
    {
        if (!withstate)
            calls.push_back(call);
    }
};

// A world whose screen device is a WindowDevice; stacks adopted by it have windows on it.
class WindowWorld : public World
{
  protected:
    WindowDevice *device = nullptr;

    void SetUp() override
    {
        World::SetUp();
        device = new WindowDevice;
        KXscreen = device;
        KXmodifierstate = 0;
    }

    void TearDown() override
    {
        closeengine(true);
        freeglobals();
        KXscreen = KXU_idledevice();
        delete device;
        KXnusing = 0;
        KXusing = nullptr;
        KXresetobjectglobals();
        KXresetwindowhooks();
    }

    // A main stack with one card and a window of the given geometry; opened unless open is false.
    template <typename S>
    S *adopt(S *s, const char *name, KXWindowptr w, const KXRectangle &r, bool open = true)
    {
        s->setname_cstring(name);
        s->setparent(home);
        KXdispatcher->appendstack(s);
        numberedcards(s, 1);
        device->place(w, r);
        EXPECT_TRUE(s->setwindow(w));
        if (open)
            s->open();
        return s;
    }
};

// A world with the card lists (recent cards and the pushed cards) and an AnyWindowDevice.
class CardlistWorld : public World
{
  protected:
    AnyWindowDevice *device = nullptr;

    void SetUp() override
    {
        World::SetUp();
        KXrecent = new KXCardlist;
        KXcstack = new KXCardlist;
        device = new AnyWindowDevice;
        KXscreen = device;
    }
    void TearDown() override
    {
        World::TearDown(); // the stacks go first: their entries leave the lists
        delete KXrecent;
        delete KXcstack;
        KXrecent = KXcstack = nullptr;
        if (KXscreen == device)
            KXscreen = KXU_idledevice();
        delete device;
    }
};

} // namespace kxtest
