// Property expressions: parsing "the" and a property, reading it and assigning to it.

#include "property.h"

#include "chunk.h"
#include "dates.h"
#include "error.h"
#include "execpoint.h"
#include "folders.h"
#include "globalprops.h"
#include "handler.h"
#include "osservices.h"
#include "scriptpoint.h"
#include "startup.h"
#include "uidc.h"
#include "varref.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

// Adjective numbers and the offsets of their english/working and system forms.
const uint32_t ADJ_ENGLISH_OFFSET = 1000;
// An adjective is held in "which" as its own number, plus 1000 when english or working goes with
// it and plus 2000 for system. The remainder modulo 1000 gives the adjective back, so adjective
// numbers have to stay below 1000.
const uint32_t ADJ_SYSTEM_OFFSET = 2000;

// The current word looked up in the factor table; null for a token that is not a keyword.
const LT *lookupfactor(KXScriptPoint &sp)
{
    const LT *te = nullptr;
    if (sp.lookup(SP_FACTOR, te) != PS_NORMAL)
        return nullptr;
    return te;
}

// Reads the next token and tells whether it is a factor-table word of the given type.
bool nextis(KXScriptPoint &sp, Token_type type, const LT **entry = nullptr)
{
    Symbol_type st;
    if (sp.next(st) != PS_NORMAL)
        return false;
    const LT *te = lookupfactor(sp);
    if (te == nullptr || te->type != type) {
        // A word of another kind is put back, so the caller can try a different reading of the
        // same token.
        sp.backup();
        return false;
    }
    if (entry != nullptr)
        *entry = te;
    return true;
}

// An optional "[" expression "]" key. failcode: the expression fails; missingcode: no "]".
Parse_stat parsekey(KXScriptPoint &sp, KXExpression *&key, uint16_t failcode, uint16_t missingcode)
{
    Symbol_type st;
    Parse_stat stat = sp.next(st);
    // Running out of tokens is not a failure here: the key is optional and simply stays null.
    if (stat != PS_NORMAL)
        return stat == PS_ERROR ? PS_ERROR : PS_NORMAL;
    // The token's first character is checked as well as its class; a token of that class spelled
    // otherwise is put back and counts as no key.
    if (st != ST_LB || sp.gettoken().length == 0 || sp.gettoken().sptr[0] != '[') {
        sp.backup();
        return PS_NORMAL;
    }
    if (sp.parseexp(false, true, &key) != PS_NORMAL || key == nullptr)
        return KXE_parseerror(failcode, sp);
    if (sp.next(st) != PS_NORMAL || st != ST_RB || sp.gettoken().length == 0 || sp.gettoken().sptr[0] != ']')
        return KXE_parseerror(missingcode, sp);
    return PS_NORMAL;
}

// A range test, so it depends on the order of the property numbers from P_SHORT to P_WORKING.
// P_EFFECTIVE is excluded because parse() has already taken it off as a flag.
bool isadjective(uint32_t which)
{
    return which >= P_SHORT && which <= P_WORKING && which != P_EFFECTIVE;
}

// Properties whose bracketed key names a custom property's key or a data flavour.
bool iskeyed(uint32_t which)
{
    return which == P_CUSTOMKEYS || which == P_CUSTOMPROPERTIES || which == P_FILLGRADIENT ||
           which == P_STROKEGRADIENT;
}

// The properties for which eval() and set() must first work out a name and a key with
// getcustomkey().
bool iscustom(uint32_t which)
{
    return which == P_CUSTOM || which == P_CUSTOM_VAR || iskeyed(which);
}

} // namespace

// The property owns all three. parse() stores each one here as soon as it has it, so a parse that
// fails halfway still releases them.
KXProperty::~KXProperty()
{
    delete target;
    delete customvar;
    delete customindex;
}

// Both come from the global properties' table.
bool KXProperty::isglobalorobject(uint32_t which)
{
    const KXSetting *row = KXSetting::find(which);
    return row != nullptr && (row->flags & SF_OBJECT) != 0;
}

bool KXProperty::isglobal(uint32_t which)
{
    return KXSetting::find(which) != nullptr;
}

// A setting that can also belong to an object counts as global only if parse() found no "of",
// which shows as a null target. Function forms and counts are excluded first, since their "which"
// does not name a setting.
bool KXProperty::useglobal() const
{
    if (function != 0 || ptype != CT_UNDEFINED)
        return false;
    if (isglobalorobject(which))
        return target == nullptr;
    return isglobal(which);
}

// ---------------------------------------------------------------------------------------------
// Parsing

Parse_stat KXProperty::parse(KXScriptPoint &sp, bool the)
{
    parseobject = sp.getobject();

    Symbol_type st;
    if (sp.next(st) != PS_NORMAL)
        return KXE_parseerror(PE_PROPERTY_NOPROP, sp);
    initpoint(sp);
    const LT *te = lookupfactor(sp);
    // "effective" is kept as a flag beside the property number, and the word after it is then read
    // as the property itself.
    if (te != nullptr && te->type == TT_PROPERTY && te->which == P_EFFECTIVE) {
        effective = 1;
        if (sp.next(st) != PS_NORMAL)
            return KXE_parseerror(PE_PROPERTY_NOPROP, sp);
        te = lookupfactor(sp);
    }

    if (te == nullptr) {
        // A custom property: named by a variable the handler knows, else by the word itself.
        // Both need "of" and "the"; without them the caller reads the words another way.
        if (st != ST_ID)
            return PS_ERROR;
        KXHandler *h = sp.gethandler();
        KXVarref *ref = nullptr;
        if (h != nullptr && h->findvar(sp.gettoken(), &ref) == PS_NORMAL && ref != nullptr) {
            // Stored before its subscript is parsed, so the destructor releases the reference if
            // that fails.
            customvar = ref;
            which = P_CUSTOM_VAR;
            ref->parse(sp, false);
            if (ref->parsearray(sp) != PS_NORMAL)
                return PS_ERROR;
        } else {
            delete ref;
            which = P_CUSTOM;
            customprop = sp.gettoken();
            if (parsekey(sp, customindex, PE_PROPERTY_BADINDEX, PE_PROPERTY_BADINDEX) != PS_NORMAL)
                return PS_ERROR;
        }
        if (!the || !nextis(sp, TT_OF))
            return PS_ERROR;
        if (sp.next(st) != PS_NORMAL)
            return KXE_parseerror(PE_PROPERTY_MISSINGTARGET, sp);
        // Only a look ahead: with nothing after "of" the error is a missing target, not a bad
        // reference.
        sp.backup();
        target = new KXChunk(0);
        if (target->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_CHUNK_BADREFERENCE, sp);
        return PS_NORMAL;
    }

    if (te->type == TT_PROPERTY)
        which = uint32_t(te->which);
    else if (te->type == TT_CLASS && te->which == CT_MARKED)
        which = P_MARK;
    else
        return KXE_parseerror(PE_PROPERTY_NOTAPROP, sp);

    // The word is kept because, if no "of" follows, it may turn out to be the name of a variable.
    KXString propword = sp.gettoken();

    if (which == P_SYSTEM) {
        // A leading "system" needs no second adjective, so it gets its offset at once.
        which = P_SYSTEM + ADJ_SYSTEM_OFFSET;
    } else if (isadjective(which)) {
        // These two take an offset even when no second adjective follows: "the english date"
        // becomes P_ENGLISH + 1000, while "the long english date" becomes P_LONG + 1000.
        bool englishfirst = which == P_ENGLISH || which == P_WORKING;
        const LT *adj = nullptr;
        if (sp.next(st) == PS_NORMAL) {
            adj = lookupfactor(sp);
            if (adj != nullptr && adj->type == TT_PROPERTY && adj->which == P_SYSTEM) {
                which += ADJ_SYSTEM_OFFSET;
            } else if (adj != nullptr && adj->type == TT_PROPERTY &&
                       (adj->which == P_ENGLISH || adj->which == P_WORKING)) {
                which += ADJ_ENGLISH_OFFSET;
            } else if (englishfirst) {
                which += ADJ_ENGLISH_OFFSET;
                sp.backup();
            } else if (adj != nullptr && adj->type == TT_PROPERTY && adj->which == P_INTERNET) {
                // The length is dropped: "the long internet date" is read just as "the internet
                // date".
                which = P_INTERNET;
            } else {
                // The word was no second adjective, so it is put back to be read below as the
                // function or property. "the long date" keeps plain P_LONG.
                sp.backup();
            }
        } else if (englishfirst) {
            which += ADJ_ENGLISH_OFFSET;
        }
    }

    // True for a number with an offset as well as for a bare adjective. From here on a function,
    // id, name or owner must follow.
    if (which > ADJ_ENGLISH_OFFSET || isadjective(which)) {
        // The adjective applies to a function, or to an object's id, name or owner.
        if (sp.next(st) != PS_NORMAL)
            return KXE_parseerror(PE_PROPERTY_NOFUNCTION, sp);
        const LT *fe = lookupfactor(sp);
        if (fe == nullptr)
            return KXE_parseerror(PE_PROPERTY_NOTFACTOR, sp);
        uint32_t adjective = which % ADJ_ENGLISH_OFFSET;
        if (fe->type == TT_FUNCTION) {
            switch (fe->which) {
            case F_DATE:
            case F_DATEFORMAT:
            case F_DIRECTORIES:
            case F_FILES:
            case F_MILLISECONDS:
            case F_MONTHNAMES:
            case F_SECONDS:
            case F_TICKS:
            case F_TIME:
            case F_WEEKDAYNAMES:
                if (adjective == P_INTERNET && fe->which != F_DATE)
                    return KXE_parseerror(PE_FACTOR_BADPARAM, sp);
                // A function form is complete here. It has no target, and "which" keeps the
                // adjective with its offset for evalfunction().
                function = uint32_t(fe->which);
                return PS_NORMAL;
            case F_SCREENRECT:
            case F_SCREENRECTS:
                if (which != P_WORKING + ADJ_ENGLISH_OFFSET)
                    return KXE_parseerror(PE_FACTOR_BADPARAM, sp);
                function = F_SCREENRECT;
                // Both spellings share one function number, so the plural is marked by P_LONG,
                // which evalfunction() reads back as its long form.
                if (fe->which == F_SCREENRECTS)
                    which = P_LONG + ADJ_ENGLISH_OFFSET;
                return PS_NORMAL;
            case F_OWNER:
                if (which < P_SHORT || which > P_LONG)
                    return KXE_parseerror(PE_PROPERTY_NOTFUNCTION, sp);
                // Owner is a function word in the table, but after an adjective it is an object
                // property. Adjective and property numbers are added to make the number that
                // getprop() receives, so the numbering must keep such sums distinct. Forms with an
                // offset were turned away just above.
                which += P_OWNER;
                break;
            default:
                return KXE_parseerror(PE_PROPERTY_NOTFUNCTION, sp);
            }
        } else if (fe->type == TT_PROPERTY && (fe->which == P_ID || fe->which == P_NAME) &&
                   which >= P_SHORT && which <= P_LONG) {
            which += uint32_t(fe->which);
        } else if (fe->type == TT_PROPERTY) {
            return KXE_parseerror(PE_PROPERTY_NOTIDNAME, sp);
        } else {
            return KXE_parseerror(PE_PROPERTY_NOTFACTOR, sp);
        }
        // The remembered word moves on from the adjective to the id, name or owner word.
        propword = sp.gettoken();
    }

    if (isglobalorobject(which)) {
        // An engine setting unless "of" follows.
        if (!nextis(sp, TT_OF))
            return PS_NORMAL;
        // "of" is put back because the object branch below reads it again.
        sp.backup();
    } else if (which == P_DRAGDATA || which == P_CLIPBOARDDATA) {
        // The key is optional, and no target is parsed: eval() and set() pass these two to the
        // global side.
        return parsekey(sp, customindex, PE_VARREF_SUBSCRIPT, PE_VARREF_NORB);
    } else if (which == P_TOOL) {
        // An empty pair of parentheses is accepted after the word, but anything between them is an
        // error.
        if (sp.next(st) == PS_NORMAL) {
            if (st != ST_LP) {
                sp.backup();
            } else if (sp.next(st) != PS_NORMAL || st != ST_RP) {
                return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
            }
        }
        return PS_NORMAL;
    } else if (isglobal(which)) {
        return PS_NORMAL;
    }

    // A property of an object or a chunk.
    if (iskeyed(which) && parsekey(sp, customindex, PE_PROPERTY_BADINDEX, PE_PROPERTY_BADINDEX) != PS_NORMAL)
        return PS_ERROR;
    // An opening parenthesis can stand in place of "of", as in "number(cards)". The closing one is
    // then skipped if present, and its absence is not reported.
    bool lparen = false;
    Parse_stat stat = sp.next(st);
    if (stat == PS_NORMAL && st == ST_LP) {
        lparen = true;
    } else {
        const LT *oe = stat == PS_NORMAL ? lookupfactor(sp) : nullptr;
        if (oe == nullptr || oe->type != TT_OF) {
            if (stat == PS_NORMAL)
                sp.backup();
            if (stat == PS_ERROR)
                return PS_ERROR;
            // Without "of" and "the" the word is a variable: an existing one, or a new local
            // holding its own name.
            KXHandler *h = sp.gethandler();
            // After "the" the word can only be a property, so a missing "of" is an error and no
            // variable is made.
            if (the || h == nullptr)
                return KXE_parseerror(PE_CHUNK_NOOF, sp);
            KXVarref *ref = nullptr;
            if (h->findvar(propword, &ref) != PS_NORMAL || ref == nullptr) {
                delete ref;
                ref = nullptr;
                if (h->newvar(propword, propword, &ref) != PS_NORMAL || ref == nullptr) {
                    delete ref;
                    return KXE_parseerror(PE_CHUNK_NOOF, sp);
                }
            }
            // "which" still holds the property number, so eval() and set() have to ask
            // isvariable() before they look at it.
            customvar = ref;
            ref->parse(sp, false);
            return PS_NORMAL;
        }
    }

    if (sp.next(st) != PS_NORMAL)
        return KXE_parseerror(PE_PROPERTY_MISSINGTARGET, sp);
    const LT *ce = lookupfactor(sp);
    // "number" has two meanings: "the number of cards" counts, while "the number of card 3" asks
    // an object for its property. A plural word selects counting and sets ptype.
    if (which == P_NUMBER && ce != nullptr) {
        bool plural = false;
        if (ce->type == TT_CHUNK && (ce->which == CT_BACKGROUND || ce->which == CT_CARD)) {
            // "card buttons", "bg fields": a plural control kind scoped to the card or background.
            const LT *pe = nullptr;
            if (nextis(sp, TT_CLASS, &pe) && pe->which >= CT_LAYER && pe->which <= CT_WIDGET) {
                pscope = Chunk_term(ce->which);
                ptype = Chunk_term(pe->which);
                plural = true;
            } else if (pe != nullptr) {
                // nextis() consumed a class word that is no control kind, so it goes back here.
                // For other words nextis() has done that itself, leaving pe null. The card or
                // background word is put back further down.
                sp.backup();
            }
        } else if (ce->type == TT_CLASS) {
            ptype = Chunk_term(ce->which);
            plural = true;
            if (ptype == CT_MARKED)
                sp.skip_token(SP_FACTOR, TT_CLASS, CT_CARD);
        }
        if (plural) {
            Parse_stat pstat = sp.next(st);
            const LT *ie = pstat == PS_NORMAL ? lookupfactor(sp) : nullptr;
            if (ie != nullptr && (ie->type == TT_OF || ie->type == TT_IN)) {
                // The container may start with "the"; the chunk parser is told whether it did.
                bool pthe = sp.skip_token(SP_FACTOR, TT_THE) == PS_NORMAL;
                target = new KXChunk(0);
                if (target->parse(sp, pthe) != PS_NORMAL)
                    return KXE_parseerror(PE_CHUNK_BADREFERENCE, sp);
            } else {
                if (pstat == PS_NORMAL)
                    sp.backup();
                if (pstat == PS_ERROR)
                    return PS_ERROR;
                // Lines through characters exist only inside some text, so they cannot be counted
                // without a container.
                if (ptype >= CT_LINE && ptype <= CT_CHARACTER)
                    return KXE_parseerror(pstat == PS_NORMAL ? PE_PROPERTY_CANTCOUNT : PE_PROPERTY_NOOF, sp);
                // Counted in the current stack and card.
                target = new KXChunk(0);
            }
            if (lparen)
                sp.skip_token(SP_FACTOR, TT_RPAREN);
            return PS_NORMAL;
        }
    }
    // Not a count: the word just looked at begins the object or chunk reference, so the chunk
    // parser must see it.
    sp.backup();
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_CHUNK_BADREFERENCE, sp);
    if (lparen)
        sp.skip_token(SP_FACTOR, TT_RPAREN);
    return PS_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Reading

Exec_stat KXF_screenrects(KXExecPoint &ep, bool working, bool plural)
{
    const KXDisplay *displays = nullptr;
    uint16_t count = KXscreen->getdisplays(displays);
    ep.clear();
    // With no display known the result is empty and still counts as success.
    if (count == 0 || displays == nullptr)
        return ES_NORMAL;
    // The singular form reports the first display in the list only.
    if (!plural)
        count = 1;
    std::string all;
    for (uint16_t i = 0; i < count; i++) {
        const KXRectangle &r = working ? displays[i].workarea : displays[i].viewport;
        char line[64];
        // The size is turned into right and bottom edges: x 100, y 50, width 800 and height 600
        // give "100,50,900,650". Four 32-bit numbers with their commas and the NUL need at most 48
        // bytes.
        snprintf(line, sizeof line, "%d,%d,%d,%d", r.x, r.y, r.x + r.width, r.y + r.height);
        if (i != 0)
            all += '\n';
        all += line;
    }
    return ep.copysvalue(all.data(), uint32_t(all.size()));
}

// The three clock functions only choose a factor and leave the switch for the shared calculation
// at the end; the other cases return from inside it.
Exec_stat KXProperty::evalfunction(KXExecPoint &ep)
{
    // The remainder drops the offset, so P_LONG and P_LONG + 1000 both count as long.
    bool longform = which % ADJ_ENGLISH_OFFSET == P_LONG;
    double factor;
    switch (function) {
    case F_MILLISECONDS:
        factor = 1000.0;
        break;
    case F_SECONDS:
        factor = 1.0;
        break;
    case F_TICKS:
        factor = 60.0;
        break;
    case F_DATE:
        // The date and time routines get "which" undivided, because its offset carries the english
        // or system choice.
        KXD_date(which, ep);
        return ES_NORMAL;
    case F_TIME:
        KXD_time(which, ep);
        return ES_NORMAL;
    case F_DATEFORMAT:
        KXD_dateformat(which, ep);
        return ES_NORMAL;
    case F_MONTHNAMES:
        KXD_monthnames(which, ep);
        return ES_NORMAL;
    case F_WEEKDAYNAMES:
        KXD_weekdaynames(which, ep);
        return ES_NORMAL;
    case F_SCREENRECT:
        // "the working screenRect" and "the working screenRects" (kept as the long form).
        return KXF_screenrects(ep, true, longform);
    case F_FILES:
    case F_DIRECTORIES:
        // Listing a folder is refused with an execution error while file access is switched off.
        if (KXnofiles) {
            KXE_execerror(EE_FILES_NOPERM, line, column);
            return ES_ERROR;
        }
        KXS_getentries(ep, function == F_FILES, longform);
        return ES_NORMAL;
        return ES_ERROR;
    default:
        fprintf(stderr, "KXProperty: ERROR bad function in eval\n");
        return ES_ERROR;
    }
    // Whole units unless "long" was asked for: a clock of 12.3456 seconds gives 12345
    // milliseconds, or 12345.6 in the long form, and 740 ticks.
    double t = KXS_time() * factor;
    ep.setnvalue(longform ? t : std::floor(t));
    return ES_NORMAL;
}

// Works out the name and key of a custom property. With P_CUSTOM_VAR the name is what the variable
// holds, not how it is spelled. ep is overwritten with the name, so a caller that still needs its
// value must pass another exec point.
Exec_stat KXProperty::getcustomkey(KXExecPoint &ep, KXExecPoint &keyep, KXString &name)
{
    if (which == P_CUSTOM_VAR) {
        if (customvar == nullptr || customvar->eval(ep) != ES_NORMAL) {
            KXE_execerror(EE_PROPERTY_BADKEY, line, column);
            return ES_ERROR;
        }
        ep.grabsvalue();
        name = ep.getsvalue();
    } else {
        name = customprop;
        ep.setsvalue(customprop);
    }
    // Without a bracketed index the key is empty.
    keyep.setsvalue(KXString());
    if (customindex != nullptr && customindex->eval(keyep) != ES_NORMAL) {
        KXE_execerror(EE_PROPERTY_BADKEY, line, column);
        return ES_ERROR;
    }
    if (customindex != nullptr)
        keyep.grabsvalue();
    return ES_NORMAL;
}

// The order of the tests matters: the variable and function forms reuse "which" for other purposes
// and have no target, so they must be dealt with before the property number is trusted. Settings
// follow, then counts, and what remains is asked of the target.
Exec_stat KXProperty::eval(KXExecPoint &ep)
{
    if (isvariable())
        return customvar->eval(ep);
    if (function != 0)
        return evalfunction(ep);
    if (useglobal() || which == P_DRAGDATA || which == P_CLIPBOARDDATA || which == P_TOOL)
        return evalglobal(ep);
    if (target == nullptr) {
        KXE_execerror(EE_PROPERTY_CANTGET, line, column);
        return ES_ERROR;
    }
    if (ptype != CT_UNDEFINED) {
        if (target->count(ptype, pscope, ep) != ES_NORMAL) {
            KXE_execerror(EE_PROPERTY_BADCOUNT, line, column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    KXExecPoint keyep(ep);
    KXString key;
    if (iscustom(which)) {
        KXString name;
        if (getcustomkey(ep, keyep, name) != ES_NORMAL)
            return ES_ERROR;
        // The name itself is not handed on separately: getcustomkey() left it in ep, which
        // getprop() receives.
        key = keyep.getsvalue();
    }
    if (target->getprop(Properties(which), ep, key, effective != 0) != ES_NORMAL) {
        KXE_execerror(EE_PROPERTY_CANTGET, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Setting

Exec_stat KXProperty::set(KXExecPoint &ep)
{
    if (isvariable())
        return customvar->set(ep);
    if (useglobal() || which == P_DRAGDATA || which == P_CLIPBOARDDATA || which == P_TOOL)
        return setglobal(ep);
    // Function forms such as "the long date" have no target, so assigning to one ends here with an
    // error.
    if (target == nullptr) {
        KXE_execerror(EE_PROPERTY_NOTANOBJECT, line, column, ep);
        return ES_ERROR;
    }
    KXString name;
    KXString key;
    // ep holds the value being assigned, so name and key are worked out in exec points of their
    // own. These live until setprop() has returned.
    KXExecPoint nameep(ep);
    KXExecPoint keyep(ep);
    if (iscustom(which)) {
        if (getcustomkey(nameep, keyep, name) != ES_NORMAL)
            return ES_ERROR;
        key = keyep.getsvalue();
    }
    if (target->setprop(Properties(which), ep, name, key, effective != 0) != ES_NORMAL) {
        KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Quiet resolution of a reference held in a value

KXObject *KXProperty::getobj(KXExecPoint &ep)
{
    KXObject *optr = nullptr;
    KXScriptPoint sp(ep);
    KXChunk *ref = new KXChunk(0);
    // The text may well be no reference at all, so errors are locked while it is tried. The lock
    // is a counter, so nested uses work as long as each raise is matched by the decrement below.
    KXerrorlock++;
    if (ref->parse(sp, false) == PS_NORMAL) {
        // Resolving uses a separate exec point, not the caller's.
        KXExecPoint rep(ep);
        uint32_t parid = 0;
        // A failed lookup may have set the pointer already; clearing it makes null the one answer
        // for text that does not parse or names no object.
        if (ref->getobj(rep, optr, parid, true) != ES_NORMAL)
            optr = nullptr;
    }
    KXerrorlock--;
    delete ref;
    return optr;
}
