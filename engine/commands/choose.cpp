// choose, edit, doMenu and reset: parse and execution.

#include "choose.h"

#include "audioclip.h"
#include "button.h"
#include "card.h"
#include "chunk.h"
#include "eps.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "field.h"
#include "globalprops.h"
#include "globalsettings.h"
#include "graphic.h"
#include "group.h"
#include "image.h"
#include "keywords.h"
#include "kinds.h"
#include "magnify.h"
#include "objectcontext.h"
#include "patterns.h"
#include "player.h"
#include "printer.h"
#include "scriptpoint.h"
#include "scrollbar.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"
#include "videoclip.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// The classic menu items and the line of script each runs. The multi-line scripts have their
// lines separated by line feeds and indented by 32 spaces.
struct MenuItem {
    const char *name;
    const char *script;
};

// Adjacent literals are joined, so each use puts a line feed and 32 spaces between two statements
// of the same script string.
#define KX_MENU_INDENT "\n                                "

// Names are written in lower case and include any trailing dots, which the given text must have
// too. Adding or removing an entry also means changing the count asserted below.
const MenuItem domenu_table[] = {
    {"new stack...",
     "create stack" KX_MENU_INDENT "set the mainStack of the topStack to \"Home\"" KX_MENU_INDENT
     "modal stack \"Stack Properties\""},
    {"open stack...",
     "answer file \"Choose a stack to open...\"" KX_MENU_INDENT "if it is not empty then" KX_MENU_INDENT
     "set the cursor to watch" KX_MENU_INDENT "toplevel it" KX_MENU_INDENT "end if"},
    {"close stack", "close this stack"},
    {"compact stack", "compact stack"},
    {"print card", "print this card"},
    {"print stack...", "print this stack"},
    {"quit hypercard", "quit"},
    {"quit", "quit"},
    {"undo", "undo"},
    {"cut", "cut"},
    {"copy", "copy"},
    {"paste", "paste"},
    {"new card", "create card"},
    {"delete card", "delete this card"},
    {"cut card", "cut this card"},
    {"copy card", "copy this card"},
    {"background", "edit background"},
    {"back", "go back"},
    {"home", "go home"},
    {"help", "help"},
    {"recent", "go recent"},
    {"first", "go to first card"},
    {"prev", "go to prev card"},
    {"next", "go to next card"},
    {"last", "go to last card"},
    {"find...", "modeless \"Find\""},
    {"message", "modeless \"Message Box\""},
    {"bring closer", "set the layer of the selobj to the layer of the selobj+1"},
    {"send farther", "set the layer of the selobj to the layer of the selobj-1"},
    {"new button", "create button"},
    {"new field", "create field"},
    {"new background", "create background"},
};

#undef KX_MENU_INDENT

static_assert(sizeof domenu_table / sizeof domenu_table[0] == 32, "the doMenu table has 32 items");

// The item of that name, compared without regard to case, searched from the last entry; null
// when there is none.
const MenuItem *findmenuitem(const KXString &text)
{
    // The test reads i before the decrement, so the body runs with 31 down to 0 and the unsigned
    // index is not used after it wraps.
    for (size_t i = sizeof domenu_table / sizeof domenu_table[0]; i-- > 0;) {
        const MenuItem &entry = domenu_table[i];
        // The lengths must agree before the text is compared, so "print stack" with 11 characters
        // does not match "print stack..." with 14.
        if (strlen(entry.name) == text.getlength() && KXString(entry.name).equalnocase(text))
            return &entry;
    }
    return nullptr;
}

// The painting settings as they are before any script changes them.
void resetpaint()
{
    KXbrush = 108;
    KXspray = 131;
    KXeraser = 102;
    KXcentered = false;
    KXfilled = false;
    KXgrid = false;
    KXgridsize = 8;
    KXlinesize = 1;
    KXmultiple = false;
    KXmultispace = 1;
    KXpolysides = 4;
    KXroundends = false;
    KXslices = 16;
    // The pen draws in black and the brush fills in white, neither with a pattern.
    if (KXpenpmid == 0)
        KXscreen->freecolor(KXpencolor);
    // As with the pen above, a pattern id of 0 means the brush paints in a plain colour held from
    // the screen. That colour has to be given back here, while the id and the colour still have
    // their old values, because both are overwritten below.
    if (KXbrushpmid == 0)
        KXscreen->freecolor(KXbrushcolor);
    // A paint action under way ends before its patterns go.
    if (KXeditingimage != nullptr)
        KXeditingimage->canceldraw();
    KXpatterns.freepat(KXpenpm);
    KXpatterns.freepat(KXbrushpm);
    KXImage::resetbrushes();
    KXmagnification = 8;
    // With both ids at 0 the pen and the brush count as plain colours, so the next reset frees the
    // two colours allocated at the end of this one.
    KXpenpmid = 0;
    KXbrushpmid = 0;
    KXpencolor.red = KXpencolor.green = KXpencolor.blue = 0;
    KXbrushcolor.red = KXbrushcolor.green = KXbrushcolor.blue = 65535;
    // Deleting a null name does nothing, and clearing the pointer afterwards keeps a second reset
    // from freeing the same name twice.
    delete[] KXpencolorname;
    KXpencolorname = nullptr;
    delete[] KXbrushcolorname;
    KXbrushcolorname = nullptr;
    // Allocation comes last because it works on the components just set: 0 in each channel for the
    // pen, 65535 for the brush.
    KXscreen->alloccolor(KXpencolor, false);
    KXscreen->alloccolor(KXbrushcolor, false);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// choose

KXChoose::~KXChoose()
{
    delete expression;
}

// Leaves either a tool number or an expression behind, and exec tells the two forms apart by
// whether expression is null. Tokens are read ahead to look for a tool word and put back when
// there is none.
Parse_stat KXChoose::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_CHOOSE_NOTOKEN, sp);
    const LT *te = nullptr;
    bool the = false;
    // The word is remembered as well as skipped, because the expression form has to put it back.
    if (type == ST_ID && sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_THE) {
        the = true;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_CHOOSE_NOTOKEN, sp);
    }
    // A tool-table word whose number is T_UNDEFINED names no tool by itself, so it falls through
    // to the expression form.
    if (type == ST_ID && sp.lookup(SP_TOOL, te) == PS_NORMAL && te->type == TT_TOOL &&
        te->which != T_UNDEFINED) {
        // Only the first tool word counts: "spray can", "eye dropper", "round rect".
        tool = te->which;
        // The remaining tool words are consumed without changing the number. The first token that
        // is not one is put back for whoever reads the script next; the end of the line simply
        // ends the loop.
        while (sp.next(type) == PS_NORMAL) {
            if (type != ST_ID || sp.lookup(SP_TOOL, te) != PS_NORMAL) {
                sp.backup();
                break;
            }
            // The closing word is consumed too, and whatever follows it stays unread.
            if (te->type == TT_END)
                break;
        }
        return PS_NORMAL;
    }
    // Not a tool word: the whole text, "the" included, is the expression.
    sp.backup();
    // One backup undoes one token, so a leading "the" needs a second one.
    if (the)
        sp.backup();
    if (sp.parseexp(false, true, &expression) != PS_NORMAL)
        return KXE_parseerror(PE_CHOOSE_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXChoose::exec(KXExecPoint &ep)
{
    if (expression != nullptr && expression->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_CHOOSE_BADEXP, line, column);
    // With an expression, its value is in ep and T_UNDEFINED is passed in place of a tool number.
    // With a tool word ep was not evaluated into, and the stored number decides.
    return KXU_choose_tool(ep, expression != nullptr ? T_UNDEFINED : Tool(tool), line, column);
}

// ---------------------------------------------------------------------------------------------
// edit

KXEdit::~KXEdit()
{
    delete target;
}

Parse_stat KXEdit::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // The outcome is ignored because the word is optional.
    sp.skip_token(SP_FACTOR, TT_THE);
    Symbol_type type;
    const LT *te = nullptr;
    // The order of the tests matters: te is only looked at once the lookup has succeeded in
    // filling it.
    if (sp.next(type) != PS_NORMAL || sp.lookup(SP_FACTOR, te) != PS_NORMAL || te->type != TT_PROPERTY)
        return KXE_parseerror(PE_EDIT_NOPROPERTY, sp);
    if (sp.skip_token(SP_FACTOR, TT_OF) != PS_NORMAL)
        return KXE_parseerror(PE_EDIT_NOOF, sp);
    // The chunk belongs to the statement before it is parsed, so the destructor frees it even when
    // parsing fails.
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_EDIT_BADTARGET, sp);
    return PS_NORMAL;
}

Exec_stat KXEdit::exec(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    uint32_t parid = 0;
    // A reference that resolves without yielding an object fails like one that does not resolve.
    // The part id is required by the call but not used here.
    if (target->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(EE_EDIT_BADTARGET, line, column);
    optr->editscript();
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// doMenu

KXDoMenu::~KXDoMenu()
{
    delete item;
}

Parse_stat KXDoMenu::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &item) != PS_NORMAL)
        return KXE_parseerror(PE_DOMENU_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXDoMenu::exec(KXExecPoint &ep)
{
    // An array is refused before the value is turned into a string for the table search.
    if (item->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY)
        return KXE_execerror(EE_DOMENU_BADEXP, line, column);
    ep.tos();
    const KXString text = ep.getsvalue();
    const MenuItem *found = findmenuitem(text);
    if (found == nullptr) {
        // An unknown item is no execution error: the script goes on and finds the message in the
        // result, for example doMenu "Foo" not implemented. The text is built from pointer and
        // length, with an empty literal for a null pointer, which std::string must not be given.
        std::string message = "doMenu \"" + std::string(text.sptr != nullptr ? text.sptr : "", text.length) +
                              "\" not implemented";
        KXU_setresult(message.c_str());
        return ES_NORMAL;
    }
    // The script's own outcome is its business: doMenu itself succeeds.
    if (ep.getobject() != nullptr)
        ep.getobject()->domess(found->script);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// reset

Parse_stat KXReset::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_CHOOSE_NOTOKEN, sp);
    const LT *te = nullptr;
    // When the first token is "the", the last operand reads the one after it, so the lookup below
    // sees the word that names what to reset. The statement fails here only if "the" ends the
    // line.
    if (sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_THE && sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_CHOOSE_NOTOKEN, sp);
    if (sp.lookup(SP_RESET, te) != PS_NORMAL)
        return KXE_parseerror(PE_RESET_BADWHAT, sp);
    which = te->which;
    return PS_NORMAL;
}

Exec_stat KXReset::exec(KXExecPoint &)
{
    // Three numbers have their own action; each other number is taken as a template's and looked
    // up among the kinds, and one without a kind changes nothing.
    switch (which) {
    case RESET_CURSORS:
        KXscreen->resetcursors();
        break;
    case RESET_PAINT:
        resetpaint();
        break;
    case RESET_PRINTING:
        KXP_printer()->Reset();
        break;
    default: {
        // A template's reset: a new one of its kind with the default properties. The old one may
        // be running a handler: it is freed by the main loop, as deleted objects are.
        const KXKind *kind = KXK_kindofreset(which);
        if (kind != nullptr) {
            // The old template is fetched before it is replaced, and queued for deletion only once
            // the new one is in place, so the kind is not left pointing at an object due to be
            // freed.
            KXObject *old = kind->gettemplate();
            kind->settemplate(kind->make());
            if (old != nullptr)
                old->appendto(KXtodelete);
        }
        break;
    }
    }
    return ES_NORMAL;
}
