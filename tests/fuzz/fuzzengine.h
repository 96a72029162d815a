// The engine as the fuzz targets use it: started once per process without a user interface,
// with file, process and network access turned off, and a step budget so that no input runs
// forever. Each target hands its input to a handler of a stack ("fz"), or to a reader directly.
#pragma once

#include "audioclip.h"
#include "button.h"
#include "card.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "graphic.h"
#include "group.h"
#include "handler.h"
#include "image.h"
#include "object.h"
#include "osservices.h"
#include "pendingmessages.h"
#include "player.h"
#include "scriptcontext.h"
#include "scrollbar.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"
#include "videoclip.h"
#include "widget.h"

#include <cstddef>
#include <cstdint>
#include <string>

// fontconfig keeps the configuration it loads (once, at the first font looked up) where the
// leak checker cannot follow it: its allocations are not counted as leaks of an input. This is
// the only definition of the checker's suppressions in a target's program.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KXFUZZ_LEAKCHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KXFUZZ_LEAKCHECK)
#define KXFUZZ_LEAKCHECK 1
#endif
#ifdef KXFUZZ_LEAKCHECK
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace kxfuzz
{

// Repeat iterations one input may run before it is stopped as if interrupted.
constexpr uint64_t kStepBudget = 100000;

// Starts the engine's globals once: case tables, error lists, the result, a headless screen, the
// object templates and a dispatcher with one stack, the default stack, whose script is the given
// handlers. A target may give its own event loop.
inline KXStack *start(const std::string &script, KXEventLoop *loop = nullptr)
{
    static KXStack *stack = nullptr;
    if (stack != nullptr)
        return stack;
    KXU_initcasetables();
    KXnoui = true;
    KXnofiles = true;
    KXcurtool = T_BROWSE;
    KXperror = new KXError;
    KXeerror = new KXError;
    KXresult = new KXVariable(KXString("result"));
    KXscreen = KXU_newnouidevice();
    // The templates that create and the new objects copy, as start-up makes them.
    KXtemplatestack = new KXStack;
    KXtemplateaudio = new KXAudioClip;
    KXtemplatevideo = new KXVideoClip;
    KXtemplategroup = new KXGroup;
    KXtemplatecard = new KXCard;
    KXtemplatebutton = new KXButton;
    KXtemplategraphic = new KXGraphic;
    KXtemplatescrollbar = new KXScrollbar;
    KXtemplateplayer = new KXPlayer;
    KXtemplateimage = new KXImage;
    KXtemplatefield = new KXField;
    KXtemplatewidget = new KXWidget;
    KXeventloop = loop != nullptr ? loop : new KXEventLoop;
    KXdispatcher = new KXDispatch;
    stack = new KXStack;
    stack->setname_cstring("Fuzz");
    stack->setparent(KXdispatcher);
    KXdispatcher->appendstack(stack);
    KXdefaultstackptr = KXstaticdefaultstackptr = stack;
    if (!script.empty()) {
        KXExecPoint ep(stack);
        ep.copysvalue(script.data(), (uint32_t)script.size());
        stack->setprop(0, P_SCRIPT, ep, KXString("", 0), KXString("", 0), false);
    }
    return stack;
}

// Clears what one input left behind: the error lists, the result, the interrupt and a quit.
inline void reset()
{
    KXquit = false;
    KXretcode = 0;
    KXperror->clear();
    KXeerror->clear();
    KXresult->value.clear();
    KXexitall = false;
    KXsteps = 0;
}

// Sends "fz" with the input as its one parameter to the stack made by start().
inline void run(KXStack *stack, const uint8_t *data, size_t size)
{
    KXsteplimit = kStepBudget;
    stack->message("fz", KXString((const char *)data, (uint32_t)size));
    reset();
}

} // namespace kxfuzz
