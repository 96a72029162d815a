// The process-wide objects a benchmark of stacks needs (error lists, the result variable and
// the dispatcher), made and freed the same way by each benchmark that builds stacks in memory,
// and the pieces those benchmarks build alike: a stack of one card, a field in DejaVu Sans 12,
// texts of words, and the windowed device showing a stack.
#pragma once

#include "card.h"
#include "device.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "field.h"
#include "kxstring.h"
#include "objectglobals.h"
#include "osservices.h"
#include "stack.h"
#include "startup.h"
#include "variable.h"

#include <cstddef>
#include <string>

inline void KXbench_makeworld()
{
    KXresetobjectglobals();
    KXU_initcasetables();
    KXperror = new KXError;
    KXeerror = new KXError;
    KXresult = new KXVariable(KXString("result"));
    KXdispatcher = new KXDispatch;
}

inline void KXbench_freeworld()
{
    delete KXdispatcher;
    KXdispatcher = nullptr;
    KXdefaultstackptr = nullptr;
    delete KXresult;
    delete KXperror;
    delete KXeerror;
    KXresult = nullptr;
    KXperror = KXeerror = nullptr;
}

// Words of 2 to 9 letters and spaces: about n bytes, the same ones for the same seed.
inline std::string KXbench_words(size_t n, unsigned seed)
{
    std::string s;
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        size_t len = 2 + (seed >> 16) % 8;
        for (size_t i = 0; i < len; i++)
            s += char('a' + (seed >> (i + 3)) % 26);
        s += ' ';
    }
    s.resize(n);
    return s;
}

// A new stack of that name in the dispatcher's list, the default stack.
inline KXStack *KXbench_newstack(const char *name)
{
    KXStack *stack = new KXStack;
    stack->setname_cstring(name);
    stack->setparent(KXdispatcher);
    KXdispatcher->appendstack(stack);
    KXdefaultstackptr = stack;
    return stack;
}

// A new card at the end of the stack, its current card.
inline KXCard *KXbench_newcard(KXStack *stack)
{
    KXCard *card = new KXCard;
    stack->appendcard(card);
    stack->setcard(card);
    return card;
}

// A new field on the card in DejaVu Sans 12.
inline KXField *KXbench_newfield(KXStack *stack, KXCard *card)
{
    KXField *field = new KXField;
    stack->appendcontrol(field);
    card->newcontrol(field, false);
    field->setfontindex(stack->loadfont("DejaVu Sans", 12, 0x55));
    field->setflag(true, F_FONT);
    return field;
}

// The world with the windowed device over a backend (which it takes) and a stack of one card;
// show() opens the stack in a window. stack is null when the device does not open.
struct KXbench_windowed {
    KXWindowDevice *device = nullptr;
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXWindowptr window = nullptr;

    KXbench_windowed(KXBackend *backend, const char *name)
    {
        KXbench_makeworld();
        KXnoui = false;
        KXeventloop = new KXEventLoop;
        device = new KXWindowDevice(backend);
        KXscreen = device;
        if (!device->open())
            return;
        stack = KXbench_newstack(name);
        card = KXbench_newcard(stack);
    }
    KXbench_windowed(const KXbench_windowed &) = delete;
    KXbench_windowed &operator=(const KXbench_windowed &) = delete;

    // The stack and its card sized width x height and opened in a window: false when the
    // window could not be made.
    bool show(uint16_t width, uint16_t height)
    {
        stack->setrect({0, 0, width, height});
        window = device->realizewindow(stack, stack->windowtitle());
        if (window == nullptr || !stack->setwindow(window))
            return false;
        stack->open();
        card->resize(width, height);
        device->openwindow(window, false);
        return true;
    }

    ~KXbench_windowed()
    {
        if (stack != nullptr) {
            stack->close();
            KXdispatcher->removestack(stack);
            delete stack;
        }
        KXscreen = KXU_idledevice();
        delete device;
        delete KXeventloop;
        KXeventloop = nullptr;
        KXnoui = true;
        KXbench_freeworld();
    }
};
