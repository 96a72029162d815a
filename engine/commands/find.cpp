// find, mark and unmark: parse and execution. The searching and the card loops are the default
// stack's (KXStack::find, markfind, mark); the statements parse the forms, evaluate the text and
// choose the operation.
#include "find.h"

#include "card.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "field.h"
#include "object.h"
#include "scriptpoint.h"
#include "stack.h"
#include "variable.h"

namespace
{

// A word of the find table next sets the mode; anything else is left for the text.
void parsemode(KXScriptPoint &sp, Find_word &mode)
{
    Symbol_type type;
    // At the end of the statement nothing was read, so there is nothing to give back and mode
    // keeps the caller's value.
    if (sp.next(type) != PS_NORMAL)
        return;
    const LT *te = nullptr;
    // Only an identifier token can be a mode word; a token of another type stays part of the text
    // even if it is spelled the same.
    if (type == ST_ID && sp.lookup(SP_FIND, te) == PS_NORMAL)
        mode = Find_word(te->which);
    else
        sp.backup();
}

// "in" and a field reference, when "in" comes next.
Parse_stat parsefield(KXScriptPoint &sp, KXChunk *&field, uint16_t error)
{
    // A missing "in" is not an error: field stays null and the search gets no field reference.
    if (sp.skip_token(SP_FACTOR, TT_IN) != PS_NORMAL)
        return PS_NORMAL;
    // field refers to the statement's own member, so a chunk that fails to parse is still deleted
    // by the statement's destructor.
    field = new KXChunk(0);
    if (field->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(error, sp);
    return PS_NORMAL;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// find

KXFind::~KXFind()
{
    delete text;
    delete field;
}

Parse_stat KXFind::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    // Reads one token only to tell a missing text from a bad one, then gives it back so that
    // parsemode sees it again.
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_FIND_NOSTRING, sp);
    sp.backup();
    parsemode(sp, mode);
    if (sp.parseexp(false, true, &text) != PS_NORMAL)
        return KXE_parseerror(PE_FIND_BADSTRING, sp);
    return parsefield(sp, field, PE_FIND_BADFIELD);
}

Exec_stat KXFind::exec(KXExecPoint &ep)
{
    if (text->eval(ep) != ES_NORMAL || ep.tos() != ES_NORMAL)
        return KXE_execerror(EE_FIND_BADSTRING, line, column);
    KXString s = ep.textvalue();
    // An empty text never reaches the search. It clears the found field's mark, sets the result to
    // "not found" and still ends normally, so the script goes on.
    if (s.length == 0) {
        if (KXfoundfield != nullptr)
            KXfoundfield->clearfound();
        if (KXresult != nullptr)
            KXresult->value.assign_string(KXString("not found"));
        return ES_NORMAL;
    }
    if (KXdefaultstackptr == nullptr) {
        if (KXresult != nullptr)
            KXresult->value.assign_string(KXString("not found"));
        return ES_NORMAL;
    }
    // The search may run handlers (a field reference naming a function): it works on its own
    // copy of the text.
    std::string copy(s.sptr, s.length);
    // field is passed as an unevaluated reference, or null without "in". copy has to outlive this
    // call because the KXString only points into it.
    KXdefaultstackptr->find(ep, mode, KXString(copy.data(), uint32_t(copy.size())), field);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// mark and unmark

KXMarking::~KXMarking()
{
    delete where;
    delete tofind;
    delete field;
    delete card;
}

// Each form sets different members, and exec chooses its operation by them: a card reference sets
// card, "cards where" sets where, "cards by finding" sets tofind and perhaps field, and "all
// cards" sets none.
Parse_stat KXMarking::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_MARK_NOCARDS, sp);
    const LT *te = nullptr;
    // A token that is not a word of the mark table begins a card reference, so it is given back
    // for the chunk to read.
    if (type != ST_ID || sp.lookup(SP_MARK, te) != PS_NORMAL) {
        sp.backup();
        card = new KXChunk(0);
        if (card->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_MARK_BADCARD, sp);
        return PS_NORMAL;
    }
    switch (Mark_word(te->which)) {
    case MARK_ALL:
        if (sp.skip_token(SP_MARK, TT_UNDEFINED, MARK_CARDS) != PS_NORMAL)
            return KXE_parseerror(PE_MARK_NOCARDS, sp);
        return PS_NORMAL;
    // Unlike "all cards", plain "cards" must go on with "where" or "by"; the checks below refuse
    // it alone.
    case MARK_CARDS:
        break;
    default:
        return KXE_parseerror(PE_MARK_NOCARDS, sp);
    }
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_MARK_NOWHERE, sp);
    if (type != ST_ID || sp.lookup(SP_MARK, te) != PS_NORMAL ||
        (te->which != MARK_WHERE && te->which != MARK_BY))
        return KXE_parseerror(PE_MARK_NOTWHEREORBY, sp);
    if (te->which == MARK_WHERE) {
        if (sp.parseexp(false, true, &where) != PS_NORMAL)
            return KXE_parseerror(PE_MARK_BADWHERE, sp);
        return PS_NORMAL;
    }
    if (sp.skip_token(SP_MARK, TT_UNDEFINED, MARK_FINDING) != PS_NORMAL)
        return KXE_parseerror(PE_MARK_NOFINDING, sp);
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_MARK_NOSTRING, sp);
    sp.backup();
    // From here the form matches that of find: an optional mode word, the text, then an optional
    // "in" and field.
    parsemode(sp, mode);
    if (sp.parseexp(false, true, &tofind) != PS_NORMAL)
        return KXE_parseerror(PE_MARK_BADSTRING, sp);
    return parsefield(sp, field, PE_MARK_BADFIELD);
}

Exec_stat KXMarking::exec(KXExecPoint &ep)
{
    if (card != nullptr) {
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        // The reference may resolve to any object, so its type is tested before the property is
        // set.
        if (card->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr || optr->gettype() != CT_CARD)
            return KXE_execerror(EE_MARK_BADCARD, line, column);
        // setprop takes the new value from ep, so "true" or "false" has to be put there first.
        ep.setsvalue(KXString(mark ? "true" : "false"));
        return optr->setprop(0, P_MARK, ep, KXString(), KXString(), false);
    }
    if (tofind != nullptr) {
        if (tofind->eval(ep) != ES_NORMAL || ep.tos() != ES_NORMAL)
            return KXE_execerror(EE_MARK_BADSTRING, line, column);
        // The copy keeps the text alive and unchanged while markfind uses ep for its own work.
        std::string copy = ep.textcopy();
        if (KXdefaultstackptr != nullptr)
            KXdefaultstackptr->markfind(ep, mode, KXString(copy.data(), uint32_t(copy.size())), field, mark);
        return ES_NORMAL;
    }
    // where is null for "all cards" and otherwise goes over unevaluated. With no default stack the
    // statement does nothing and ends normally.
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->mark(ep, where, mark);
    return ES_NORMAL;
}
