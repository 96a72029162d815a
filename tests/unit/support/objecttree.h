// Shared parts of the unit tests that build small object trees in memory (dispatcher, stacks,
// cards, groups, controls): starting and stopping the engine's globals around a test, building
// stacks and cards, setting scripts, and reading the global gLog that logging handlers append to.
// Header-only: each unit test program is built from one source file.
#pragma once

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "group.h"
#include "object.h"
#include "osservices.h"
#include "parentscript.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "undolist.h"
#include "variable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kxtest
{

inline std::string text(const KXString &s)
{
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// The codes of an error list (the first field of each line), space-separated.
inline std::string codes(KXError *list)
{
    std::string all = text(list->getsvalue());
    std::string out;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += (out.empty() ? "" : " ") + line.substr(0, line.find(','));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// ---- engine globals around a test ----

// Case tables, fresh error lists (and the result variable when asked for), then a dispatcher with
// no stacks. Flags a fixture wants in place before its dispatcher exists are set before the call.
inline void openengine(bool withresult)
{
    KXU_initcasetables();
    KXperror = new KXError;
    KXeerror = new KXError;
    if (withresult)
        KXresult = new KXVariable(KXString("result"));
    KXerrorlock = 0;
    KXdispatcher = new KXDispatch;
    if (KXeventloop == nullptr)
        KXeventloop = new KXEventLoop;
}

// The state scripts run in without a user interface, then openengine with a result variable.
inline void openscripting()
{
    KXexitall = false;
    KXlockmessages = false;
    KXerrorptr = nullptr;
    KXnoui = true;
    KXcurtool = T_BROWSE;
    KXstackbottom = nullptr;
    openengine(true);
}

// Frees what openengine made: the dispatcher with its stacks, the default stacks, the result
// variable when one was made, and the error lists.
inline void closeengine(bool withresult)
{
    delete KXdispatcher;
    KXdispatcher = nullptr;
    KXdefaultstackptr = nullptr;
    KXstaticdefaultstackptr = nullptr;
    delete KXeventloop;
    KXeventloop = nullptr;
    if (withresult) {
        delete KXresult;
        KXresult = nullptr;
    }
    delete KXperror;
    delete KXeerror;
    KXperror = KXeerror = nullptr;
}

// Frees every global variable that handlers declared.
inline void freeglobals()
{
    while (KXglobals != nullptr) {
        KXVariable *v = KXglobals;
        KXglobals = v->next;
        delete v;
    }
}

// ---- building the tree ----

// A stack straight under the dispatcher and on its list of stacks.
inline KXStack *liststack(const char *name)
{
    KXStack *s = new KXStack;
    s->setname_cstring(name);
    s->setparent(KXdispatcher);
    KXdispatcher->appendstack(s);
    return s;
}

// Cards "c1" .. "cN" appended to the stack; the first becomes the current card.
inline std::vector<KXCard *> numberedcards(KXStack *stack, int n)
{
    std::vector<KXCard *> cards;
    for (int i = 1; i <= n; i++) {
        KXCard *c = new KXCard;
        c->setname_cstring(("c" + std::to_string(i)).c_str());
        stack->appendcard(c);
        cards.push_back(c);
    }
    stack->setcard(cards[0]);
    return cards;
}

inline KXCard *newcard(KXStack *stack, const char *name)
{
    KXCard *c = new KXCard;
    c->setname_cstring(name);
    stack->appendcard(c);
    return c;
}

// A control whose behaviour use a test can set.
class TestControl : public KXControl
{
  public:
    void setuse(KXParentScriptUse *use) { parent_script = use; }
};

// Stacks under the dispatcher with id 1 (not yet on its list), and controls owned by an object
// without a layer on a card.
class OwnedTree : public ::testing::Test
{
  protected:
    KXStack *newstack(const char *name)
    {
        KXStack *s = new KXStack;
        s->setname_cstring(name);
        s->setparent(KXdispatcher);
        s->setid(1);
        return s;
    }
    TestControl *newcontrol(KXStack *stack, KXObject *owner, const char *name)
    {
        TestControl *c = new TestControl;
        c->setname_cstring(name);
        stack->appendcontrol(c);
        c->setparent(owner);
        return c;
    }
};

// ---- scripts and the log ----

// Sets an object's script through the script property (a forced compilation).
inline void setscript(KXObject *object, const std::string &script)
{
    KXExecPoint ep(object);
    ep.copysvalue(script.data(), (uint32_t)script.size());
    ASSERT_EQ(object->setprop(0, P_SCRIPT, ep, KXString("", 0), KXString("", 0), false), ES_NORMAL);
}

// A handler that appends "who," to the global gLog, then passes the message or not.
inline std::string logger(const std::string &who, const std::string &message, bool pass)
{
    return "on " + message + "\nglobal gLog\nput \"" + who + ",\" after gLog\n" +
           (pass ? "pass " + message + "\n" : "") + "end " + message + "\n";
}

// The text of a global variable; empty when it does not exist or holds nothing.
inline std::string globaltext(const char *name)
{
    KXVariable *v = KXVariable::lookupglobal(KXString(name));
    if (v == nullptr || v->value.isundefined())
        return "";
    KXExecPoint ep;
    v->value.fetch(ep);
    ep.tos();
    return text(ep.getsvalue());
}

inline void clearglobal(const char *name)
{
    KXVariable *v = KXVariable::lookupglobal(KXString(name));
    if (v != nullptr)
        v->value.clear();
}

inline std::string logtext()
{
    return globaltext("gLog");
}
inline void clearlog()
{
    clearglobal("gLog");
}

// ---- a home stack with main stacks, cards, controls and groups ----

// Home is the dispatcher's first stack and the default stack; new stacks are its substacks on
// the dispatcher's list unless another owner is given.
class World : public ::testing::Test
{
  protected:
    KXStack *home = nullptr;

    // Every test starts from the engine's initial state, whatever ran before it.
    void SetUp() override
    {
        KXresetglobals();
        openscripting();
        home = newstack("Home", KXdispatcher);
        KXdispatcher->appendstack(home);
        KXdefaultstackptr = home;
    }

    void TearDown() override
    {
        KXnusing = 0;
        KXusing = nullptr;
        closeengine(true);
        freeglobals();
    }

    // A main stack (owner home, on the dispatcher's list) unless owner is given.
    KXStack *newstack(const char *name, KXObject *owner = nullptr)
    {
        KXStack *s = new KXStack;
        s->setname_cstring(name);
        if (owner != nullptr) {
            s->setparent(owner);
        } else {
            s->setparent(home);
            KXdispatcher->appendstack(s);
        }
        return s;
    }
    KXControl *newcontrol(KXStack *stack, KXCard *card, const char *name)
    {
        KXControl *c = new KXControl;
        c->setname_cstring(name);
        stack->appendcontrol(c);
        card->newcontrol(c, false);
        return c;
    }
    // A group on the card; background unless cardonly.
    KXGroup *newgroup(KXStack *stack, KXCard *card, const char *name, bool cardonly)
    {
        KXGroup *g = new KXGroup;
        g->setname_cstring(name);
        g->setflag(cardonly, F_GROUP_ONLY);
        stack->appendcontrol(g);
        card->newcontrol(g, false);
        return g;
    }
    // A card-only group with an id of the stack: on the card, or in owner when given.
    template <class G = KXGroup> G *addgroup(KXStack *stack, KXCard *card, const char *name, KXGroup *owner)
    {
        G *g = new G;
        g->setname_cstring(name);
        g->setid(stack->newid());
        if (owner != nullptr) {
            owner->appendcontrol(g);
        } else {
            g->setparent(card);
            stack->appendcontrol(g);
            card->newcontrol(g, false);
        }
        return g;
    }
};

// A stack with one card "c1" shown, and the screen device, selection and undo list that mouse
// and keyboard input use.
class CardWorld : public World
{
  protected:
    KXStack *stack = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        World::SetUp();
        KXscreen = KXU_newnouidevice();
        KXselected = new KXSellist;
        KXundos = new KXUndolist;
        stack = newstack("S");
        card = newcard(stack, "c1");
        stack->setcard(card);
    }

    void TearDown() override
    {
        KXselectgrouped = false;
        KXcurtool = T_BROWSE;
        delete KXselected;
        KXselected = nullptr;
        delete KXundos;
        KXundos = nullptr;
        closeengine(true);
        delete KXscreen;
        KXscreen = KXU_idledevice();
        KXnusing = 0;
        KXusing = nullptr;
        freeglobals();
    }

    template <class G = KXGroup> G *group(const char *name, KXGroup *owner = nullptr)
    {
        return addgroup<G>(stack, card, name, owner);
    }
};

} // namespace kxtest
