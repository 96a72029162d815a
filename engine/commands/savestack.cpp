// save, compact and revert: parse and execution.

#include "savestack.h"

#include "chunk.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "keywords.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "variable.h"

#include <string>

// ---------------------------------------------------------------------------------------------
// save

KXSave::~KXSave()
{
    delete target;
    delete filename;
}

Parse_stat KXSave::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_SAVE_BADEXP, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AS) == PS_NORMAL)
        if (sp.parseexp(false, true, &filename) != PS_NORMAL)
            return KXE_parseerror(PE_SAVE_BADFILEEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXSave::exec(KXExecPoint &ep)
{
    // The result is emptied before any check, so that a value left by an earlier statement is not
    // taken for this save's outcome.
    if (KXresult != nullptr)
        KXresult->value.clear();
    // This check precedes the evaluation of the target and the file name, so a refused save runs
    // none of their expressions.
    if (KXnofiles)
        return KXE_execerror(EE_SAVE_NOFILEPERM, line, column);
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (target->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(EE_SAVE_NOTARGET, line, column);
    // The static_cast below relies on this test, as getobj can yield an object of another type.
    if (optr->gettype() != CT_STACK)
        return KXE_execerror(EE_SAVE_NOTASTACK, line, column);
    // The path stays empty without "as", which stands for the stack's own file. An "as" expression
    // that yields empty text leads to the same call.
    std::string path;
    if (filename != nullptr) {
        if (filename->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_SAVE_BADNOFILEEXP, line, column);
        ep.tos();
        const KXString &s = ep.getsvalue();
        // The value is a pointer with a length, so it is copied into a string to give saveas a
        // terminated path; "" stands in for a null pointer.
        path.assign(s.sptr != nullptr ? s.sptr : "", s.length);
    }
    static_cast<KXStack *>(optr)->saveas(path.c_str());
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// compact

KXCompact::~KXCompact()
{
    delete target;
}

Parse_stat KXCompact::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_COMPACT_NOTARGET, sp);
    return PS_NORMAL;
}

Exec_stat KXCompact::exec(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (target->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(EE_COMPACT_NOTARGET, line, column);
    // As in save, the cast to KXStack below depends on this test.
    if (optr->gettype() != CT_STACK)
        return KXE_execerror(EE_COMPACT_NOTASTACK, line, column);
    static_cast<KXStack *>(optr)->compact();
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// revert

Exec_stat KXRevert::exec(KXExecPoint &)
{
    // With no front stack there is nothing to revert, and that is not an error.
    KXStack *front = KXtopstackptr;
    if (front == nullptr)
        return ES_NORMAL;
    // Rectangle and mode are read now because front may be the main stack itself, which is deleted
    // below.
    KXRectangle rect = front->getrect();
    Window_mode mode = front->getmode();
    KXStack *main = front->getmainstack();
    // The home stack is refused in both ways it can be recognised: by its own flag and by being
    // the one the dispatcher holds.
    if (main == nullptr || main->ishome() || (KXdispatcher != nullptr && main == KXdispatcher->gethome()))
        return KXE_execerror(EE_REVERT_HOME, line, column);
    // The name is copied, since it has to outlast the deletion of the stack it comes from.
    std::string file = main->getfilename() != nullptr ? main->getfilename() : "";

    // Errors and messages are locked only around del. Both old values are put back whether or not
    // it succeeds, so locks set by a caller stay in force.
    uint16_t oldlock = KXerrorlock;
    bool oldmessages = KXlockmessages;
    KXerrorlock++;
    KXlockmessages = true;
    bool deleted = main->del();
    KXerrorlock = oldlock;
    KXlockmessages = oldmessages;
    if (deleted && KXtodestroy != nullptr) {
        // The stack is queued for destruction rather than destroyed on the spot. Removing it first
        // keeps a stack that is already queued from being entered twice.
        KXtodestroy->remove(main);
        KXtodestroy->add(main);
    }

    // The lookup follows the deletion, so that it can bring in the stack from its file instead of
    // finding the old one.
    KXStack *again = KXdispatcher != nullptr && !file.empty()
                         ? KXdispatcher->findstackname(KXString(file.data(), uint32_t(file.size())))
                         : nullptr;
    if (again != nullptr) {
        again->setrect(rect);
        // A closed mode would not show the stack again, so the stack's own mode replaces it.
        again->openrect(rect, mode != WM_CLOSED ? mode : WM_OWN_MODE, nullptr, WP_DEFAULT, OP_NONE);
    }
    return ES_NORMAL;
}
