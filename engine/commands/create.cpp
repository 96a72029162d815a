// create and clone: parse and execution.

#include "create.h"

#include "globalsettings.h"
#include "kinds.h"
#include "lifeservices.h"

#include "button.h"
#include "card.h"
#include "chunk.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "files.h"
#include "globalprops.h"
#include "group.h"
#include "handler.h"
#include "keywords.h"
#include "messagenames.h"
#include "object.h"
#include "objptr.h"
#include "scriptpoint.h"
#include "stack.h"
#include "startup.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cstring>
#include <string>

namespace
{

// The row of the kind a new object of that kind is made as (a menu is a button, a background a
// group); null for a kind create does not make: the clips and the kinds without a template
// (colour palettes, magnifiers).
const KXKind *creatable(Chunk_term kind)
{
    const KXKind *row = KXK_kind(kind == CT_BACKGROUND ? CT_GROUP : kind == CT_MENU ? CT_BUTTON : kind);
    if (row == nullptr || row->make == nullptr || !(row->control || kind == CT_STACK || kind == CT_CARD) ||
        (row->control && row->gettemplate == nullptr))
        return nullptr;
    return row;
}

// The template a new control of that kind is copied from; null for a kind that has none. A
// template start-up makes only after startUp (the EPS template) is made now when a handler
// creates such a control before then.
KXControl *templatefor(Chunk_term kind)
{
    const KXKind *row = creatable(kind);
    if (row == nullptr || !row->control)
        return nullptr;
    if (row->gettemplate() == nullptr && row->settemplate != nullptr)
        row->settemplate(row->make());
    return static_cast<KXControl *>(row->gettemplate());
}

// Names the new object when a name was given, then puts its long id into "it".
Exec_stat nameandreport(KXExecPoint &ep, KXObject *made, KXExpression *newname, KXVarref *it,
                        uint16_t nameerror, uint16_t line, uint16_t column)
{
    if (newname != nullptr) {
        if (newname->eval(ep) != ES_NORMAL)
            return KXE_execerror(nameerror, line, column);
        if (made->setprop(0, P_NAME, ep, KXString(), KXString(), false) != ES_NORMAL)
            return KXE_execerror(nameerror, line, column);
    }
    if (made->getprop(0, P_LONG_ID, ep, KXString(), false) != ES_NORMAL)
        return ES_ERROR;
    return it->set(ep);
}

// Reads "in" (or "with" for a stack) when it comes next.
bool containerfollows(KXScriptPoint &sp, Chunk_term kind)
{
    if (sp.skip_token(SP_FACTOR, TT_IN) == PS_NORMAL)
        return true;
    return kind == CT_STACK && sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL;
}

// The start of a copied stack's name.
const char COPY_PREFIX[] = "Copy of ";

// A created or cloned stack opens as an object: its open count and its current card (the first
// card, made from the card template when the stack has none) with that card's controls, so that
// controls made on it are opened by it and can be selected. No window, no window mode, no
// opening messages and no place on the open-stack list: a script that only creates stacks still
// ends.
void openobject(KXStack *stack)
{
    stack->KXObject::open();
    KXCard *card = stack->getchild(CT_THIS, KXString(), CT_CARD);
    if (card != nullptr) {
        card->open();
        card->resize(stack->getrect().width, stack->getrect().height);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making and copying objects: the placement of new controls and cards.

void KXL_attach(KXControl *control, KXObject *owner, int pos)
{
    control->setparent(owner);
    control->attach(pos);
}

KXCard *KXL_clonecard(KXCard *source, KXStack *stack, bool controls)
{
    KXCard *copy;
    if (controls) {
        // The card's own copy: its card controls copied under new ids, its backgrounds shared in
        // its stack and copied into another, its per-card data following it.
        KXStack *olddefault = KXdefaultstackptr;
        KXdefaultstackptr = stack;
        copy = source->clone(true, true);
        KXdefaultstackptr = olddefault;
    } else {
        copy = KXtemplatecard != nullptr ? new KXCard(*KXtemplatecard) : new KXCard();
        copy->setid(0);
        copy->setparent(stack);
        // The new card shows the background groups of the current card.
        KXCard *current = stack->getcurcard();
        if (current != nullptr)
            for (KXObjptr *p : KXRing(current->getobjptrs())) {
                KXControl *c = p->getref();
                if (c != nullptr && c->gettype() == CT_GROUP && static_cast<KXGroup *>(c)->isbackground())
                    copy->newcontrol(c, false);
            }
    }
    copy->setflag(false, F_CARD_CANT_DELETE);
    if (!controls)
        stack->appendcard(copy, stack->getcurcard());
    stack->setcard(copy);
    copy->message(KXM_new_card);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// create

KXCreate::~KXCreate()
{
    delete newname;
    delete target;
    delete container;
    delete it;
}

Parse_stat KXCreate::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    const LT *te = nullptr;
    Symbol_type type;
    for (;;) {
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_CREATE_NOTYPE, sp);
        if (sp.lookup(SP_FACTOR, te) != PS_NORMAL)
            return KXE_parseerror(PE_CREATE_NOTTYPE, sp);
        if (te->type == TT_PROPERTY && te->which == P_INVISIBLE && visible) {
            visible = false;
            continue;
        }
        break;
    }
    if (te->type == TT_PROPERTY && te->which == P_FOLDER && visible) {
        directory = true;
    } else if (te->type == TT_CHUNK && te->which == CT_ALIAS && visible) {
        alias = true;
    } else if (te->type == TT_CHUNK) {
        otype = Chunk_term(te->which);
        if (!creatable(otype))
            return KXE_parseerror(PE_CREATE_BADTYPE, sp);
    } else {
        return KXE_parseerror(PE_CREATE_NOTTYPE, sp);
    }

    if (directory || alias) {
        if (sp.parseexp(false, true, &newname) != PS_NORMAL)
            return KXE_parseerror(PE_CREATE_NOPATH, sp);
        if (alias) {
            if (sp.skip_token(SP_FACTOR, TT_TO, PT_TO) != PS_NORMAL)
                return KXE_parseerror(PE_CREATE_NOTO, sp);
            // The optional "file" or "folder" before the target changes nothing.
            if (sp.skip_token(SP_OPEN, TT_UNDEFINED, OPEN_FILE) != PS_NORMAL)
                sp.skip_token(SP_OPEN, TT_UNDEFINED, OPEN_FOLDER);
            if (sp.parseexp(false, true, &target) != PS_NORMAL)
                return KXE_parseerror(PE_CREATE_BADTARGET, sp);
        }
        return getit(sp, it);
    }

    // The name is optional: an expression that does not parse is no name.
    if (!containerfollows(sp, otype)) {
        KXScriptPoint saved(sp);
        KXerrorlock++;
        Parse_stat stat = sp.parseexp(false, true, &newname);
        KXerrorlock--;
        if (stat != PS_NORMAL) {
            delete newname;
            newname = nullptr;
            sp = saved;
        }
        if (!containerfollows(sp, otype))
            return getit(sp, it);
    }
    container = new KXChunk(0);
    if (container->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_CREATE_BADBGORCARD, sp);
    return getit(sp, it);
}

// With file access off nothing is made on disk: each form fails with its path's error.
Exec_stat KXCreate::createfolder(KXExecPoint &ep)
{
    if (KXnofiles || newname->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_CREATE_BADFILENAME, line, column);
    char *path = KXL_copypath(ep);
    bool done = KXS_mkdir(path);
    delete[] path;
    if (done)
        KXresult->value.clear();
    else
        KXresult->value.assign_string(KXString("can't create that directory"));
    return ES_NORMAL;
}

Exec_stat KXCreate::createalias(KXExecPoint &ep)
{
    if (KXnofiles || newname->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_CREATE_BADFILEEXP, line, column);
    char *aliaspath = KXL_copypath(ep);
    if (target->eval(ep) != ES_NORMAL) {
        delete[] aliaspath;
        return KXE_execerror(EE_CREATE_BADFILENAME, line, column);
    }
    char *targetpath = KXL_copypath(ep);
    bool done = KXS_createalias(targetpath, aliaspath);
    delete[] aliaspath;
    delete[] targetpath;
    if (done)
        KXresult->value.clear();
    else
        KXresult->value.assign_string(KXString("can't create that alias"));
    return ES_NORMAL;
}

Exec_stat KXCreate::createstack(KXExecPoint &ep, KXObject *&made)
{
    KXStack *olddefault = KXdefaultstackptr;
    KXStack *tmpl = KXtemplatestack;
    if (tmpl == nullptr)
        return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    bool wasvisible = tmpl->getflag(F_VISIBLE);
    KXObject *with = nullptr;
    if (container != nullptr) {
        uint32_t parid = 0;
        if (container->getobj(ep, with, parid, true) != ES_NORMAL || with == nullptr ||
            (with->gettype() != CT_GROUP && with->gettype() != CT_STACK))
            return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    }
    if (!visible)
        tmpl->setflag(false, F_VISIBLE);
    KXStack *stack = tmpl->clone();
    tmpl->setflag(wasvisible, F_VISIBLE);
    if (stack == nullptr)
        return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    KXdefaultstackptr = stack;
    openobject(stack);
    if (with != nullptr && with->gettype() == CT_GROUP) {
        KXGroup *group = static_cast<KXGroup *>(with);
        KXStack *from = group->getstack();
        stack->setrect(from->getrect());
        KXControl *copy = group->clone();
        copy->setid(0);
        KXCard *card = stack->getchild(CT_THIS, KXString(), CT_CARD);
        KXL_attach(copy, card != nullptr ? static_cast<KXObject *>(card) : stack, KXL_PLACED);
    } else if (with != nullptr) {
        KXExecPoint nep(ep);
        nep.setsvalue(KXString(with->getname() != nullptr ? with->getname() : ""));
        if (stack->setprop(0, P_MAINSTACK, nep, KXString(), KXString(), false) != ES_NORMAL) {
            if (stack->del())
                stack->appendto(KXtodelete);
            KXdefaultstackptr = olddefault;
            return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
        }
    }
    made = stack;
    KXdefaultstackptr = olddefault;
    return ES_NORMAL;
}

Exec_stat KXCreate::createobject(KXExecPoint &ep, KXObject *&made)
{
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr || stack->islocked())
        return KXE_execerror(EE_CREATE_LOCKED, line, column);
    KXObject *owner = nullptr;
    if (container != nullptr) {
        uint32_t parid = 0;
        if (container->getobj(ep, owner, parid, true) != ES_NORMAL || owner == nullptr ||
            owner->gettype() != CT_GROUP)
            return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    }
    if (otype == CT_CARD) {
        stack->stopedit();
        made = KXL_clonecard(nullptr, stack, false);
        return ES_NORMAL;
    }
    KXControl *tmpl = templatefor(otype);
    if (tmpl == nullptr)
        return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    if (otype == CT_MENU) {
        // A menu always goes into the menu bar.
        owner = KXmenubar != nullptr ? reinterpret_cast<KXObject *>(KXmenubar)
                                     : reinterpret_cast<KXObject *>(KXdefaultmenubar);
    }
    if (owner == nullptr) {
        owner = stack->getcurcard();
        if (owner == nullptr)
            owner = stack->getchild(CT_THIS, KXString(), CT_CARD);
        if (owner == nullptr)
            return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    }
    bool wasvisible = tmpl->getflag(F_VISIBLE);
    if (!visible)
        tmpl->setflag(false, F_VISIBLE);
    KXControl *control = tmpl->clone();
    tmpl->setflag(wasvisible, F_VISIBLE);
    control->setid(0);
    // A copy of the template button without a name is named "New Button".
    if (tmpl == reinterpret_cast<KXControl *>(KXtemplatebutton.peek()) && control->getname() == nullptr)
        control->setname_cstring("New Button");
    if (otype == CT_MENU)
        static_cast<KXButton *>(control)->setupmenu();
    KXL_attach(control, owner, KXL_CENTRED);
    made = control;
    return ES_NORMAL;
}

Exec_stat KXCreate::exec(KXExecPoint &ep)
{
    if (directory)
        return createfolder(ep);
    if (alias)
        return createalias(ep);
    KXObject *made = nullptr;
    Exec_stat stat = otype == CT_STACK ? createstack(ep, made) : createobject(ep, made);
    if (stat != ES_NORMAL)
        return stat;
    if (nameandreport(ep, made, newname, it, EE_CREATE_BADFILENAME, line, column) != ES_NORMAL)
        return KXE_execerror(EE_CREATE_BADFILENAME, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// clone

KXClone::~KXClone()
{
    delete source;
    delete newname;
    delete it;
}

Parse_stat KXClone::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_INVISIBLE) == PS_NORMAL)
        visible = false;
    source = new KXChunk(0);
    if (source->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_CLONE_BADCHUNK, sp);
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AS) == PS_NORMAL) {
        if (sp.parseexp(false, true, &newname) != PS_NORMAL)
            return KXE_parseerror(PE_CLONE_BADNAME, sp);
    }
    return getit(sp, it);
}

Exec_stat KXClone::exec(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    if (source->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(EE_CLONE_NOTARGET, line, column);
    KXStack *olddefault = KXdefaultstackptr;
    KXObject *made = nullptr;
    switch (optr->gettype()) {
    case CT_STACK: {
        KXStack *copy = static_cast<KXStack *>(optr)->clone();
        if (copy == nullptr)
            return KXE_execerror(EE_CLONE_CANTCLONE, line, column);
        if (newname == nullptr) {
            const char *n = optr->getname() != nullptr ? optr->getname() : "";
            std::string copyname = std::string(COPY_PREFIX) + n;
            copy->setname_cstring(copyname.c_str());
        }
        KXdefaultstackptr = copy;
        if (!visible)
            copy->setflag(false, F_VISIBLE);
        openobject(copy);
        made = copy;
        break;
    }
    case CT_CARD: {
        KXStack *from = optr->getstack();
        KXStack *to = KXdefaultstackptr;
        if ((from == to && from->islocked()) || (from != to && to->islocked()))
            return KXE_execerror(EE_CLONE_LOCKED, line, column);
        if (from != to && (!from->iskeyed() || !to->iskeyed()))
            return KXE_execerror(EE_CLONE_CANTCLONE, line, column);
        from->stopedit();
        made = KXL_clonecard(static_cast<KXCard *>(optr), to, true);
        break;
    }
    case CT_GROUP:
        if (optr->getstack()->isediting())
            return KXE_execerror(EE_CLONE_CANTCLONE, line, column);
        [[fallthrough]];
    default: {
        const KXKind *kind = KXK_kind(optr->gettype());
        if (kind == nullptr || !kind->control) {
            // Clips are not copied: the statement goes on with the clip itself.
            made = optr;
            break;
        }
        KXControl *control = static_cast<KXControl *>(optr);
        if (control->getstack()->islocked())
            return KXE_execerror(EE_CLONE_LOCKED, line, column);
        KXObject *owner = control->getparent();
        if (owner == nullptr)
            return KXE_execerror(EE_CLONE_CANTCLONE, line, column);
        KXControl *copy = control->clone();
        copy->setid(0);
        if (!visible)
            copy->setflag(false, F_VISIBLE);
        KXL_attach(copy, owner, KXL_OFFSET);
        made = copy;
        break;
    }
    }
    Exec_stat stat = nameandreport(ep, made, newname, it, EE_CLONE_BADNAME, line, column);
    KXdefaultstackptr = olddefault;
    return stat;
}
