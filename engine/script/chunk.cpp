// Chunk and object references: the component record, construction and destruction, and the
// parser that reads a reference from the innermost component to the outermost.

#include "chunk.h"

#include "error.h"
#include "handler.h"
#include "handlerlist.h"
#include "hooks.h"
#include "literal.h"
#include "scriptpoint.h"
#include "varref.h"

#include <cstdio>

namespace
{

// Frees a list of components linked through next.
void freelist(KXCRef *list)
{
    while (list != nullptr) {
        // The link is read before the delete because a component's destructor leaves next alone;
        // this loop alone frees the rest of the list.
        KXCRef *n = list->next;
        delete list;
        list = n;
    }
}

// Components run from the innermost to the outermost; only stacks and groups may nest.
bool outoforder(int32_t lastkind, int32_t kind)
{
    // Kind numbers grow towards the innermost part, so a larger kind after a smaller one is
    // refused. After a char a line may follow, but after a line a word may not; "char 1 of char 2"
    // fails on equal kinds while "group 1 of group 2" passes. CT_UNDEFINED means that no component
    // has been read yet.
    return lastkind != CT_UNDEFINED &&
           (kind > lastkind || (kind == lastkind && kind != CT_GROUP && kind != CT_STACK));
}

bool istextkind(int32_t kind)
{
    return kind >= CT_LINE && kind <= CT_CHARACTER;
}

// The functions whose reference names text of a field (the chunk functions).
bool ischunkfunction(int32_t f)
{
    switch (f) {
    case F_CLICKCHARCHUNK:
    case F_CLICKCHUNK:
    case F_CLICKFIELD:
    case F_CLICKLINE:
    case F_CLICKTEXT:
    case F_FOCUSEDOBJECT:
    case F_FOUNDCHUNK:
    case F_FOUNDFIELD:
    case F_FOUNDLINE:
    case F_FOUNDTEXT:
    case F_MOUSECHARCHUNK:
    case F_MOUSECHUNK:
    case F_MOUSECONTROL:
    case F_MOUSELINE:
    case F_MOUSETEXT:
    case F_SELECTEDCHUNK:
    case F_SELECTEDFIELD:
    case F_SELECTEDIMAGE:
    case F_SELECTEDLINE:
    case F_SELECTEDTEXT:
        return true;
    default:
        return false;
    }
}

// The chunk functions that name an object rather than a part of text.
bool isobjectfunction(int32_t f)
{
    return f == F_CLICKFIELD || f == F_FOCUSEDOBJECT || f == F_FOUNDFIELD || f == F_MOUSECONTROL ||
           f == F_SELECTEDFIELD || f == F_SELECTEDIMAGE;
}

// The start expression that stands for an ordinal written as the first bound of a range
// ("first char to 3 of x"): first to tenth are the numbers 1 to 10 and last is -1, which
// counts from the end. Other ordinals have no fixed position: null.
KXExpression *ordinalbound(Chunk_term ordinal)
{
    // The text and the number of the constant must agree: for the third, n is 2, which picks "3"
    // and 3.0. The caller owns the new expression.
    static const char *const numbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    if (ordinal >= CT_FIRST && ordinal <= CT_TENTH) {
        int n = ordinal - CT_FIRST;
        return new KXConstant(KXString(numbers[n]), double(n + 1));
    }
    // When the range is marked, a negative bound has the chunk count added: "last char to -1" in a
    // text of 5 chars starts at index 4 and covers one char.
    if (ordinal == CT_LAST)
        return new KXConstant(KXString("-1"), -1.0);
    return nullptr;
}

} // namespace

// A component owns its two expressions but not its neighbour in a list, so deleting one component
// never frees a chain.
KXCRef::~KXCRef()
{
    delete startpos;
    delete endpos;
}

KXChunk::KXChunk(uint8_t container)
{
    // parse tests this kind to choose between a destination variable and an expression when it
    // meets a plain name.
    if (container != 0)
        desttype = CD_CONTAINER;
}

// Stacks and groups are chained, so they need freelist; the other components are single.
// parseobject and next belong to others and are left alone.
KXChunk::~KXChunk()
{
    delete url;
    freelist(stack);
    delete background;
    delete card;
    freelist(group);
    delete object;
    delete cline;
    delete token;
    delete item;
    delete word;
    delete character;
    delete source;
    delete destvar;
}

Exec_stat KXChunk::eval(KXExecPoint &ep)
{
    return KXhooks.chunkeval(*this, ep);
}

KXVarref *KXChunk::getrootvarref()
{
    // A destination variable wins; otherwise the question passes to the source, which may itself
    // be a reference, as with "owner".
    if (destvar != nullptr)
        return destvar;
    if (source != nullptr)
        return source->getrootvarref();
    return nullptr;
}

bool KXChunk::istextchunk() const
{
    // A function that names an object, such as F_CLICKFIELD, does not count by itself, but a word
    // or line of it does through the check below.
    if (desttype == CD_FUNCTION && !isobjectfunction(function))
        return true;
    return hastextpart();
}

KXVarref *KXChunk::wholevariable() const
{
    // "word 2 of x" also has destvar set, so the kind alone is not enough: a text part must rule
    // the reference out.
    if (desttype != CD_VARIABLE || destvar == nullptr || source != nullptr || url != nullptr ||
        hasobjectpart() || istextchunk())
        return nullptr;
    return destvar;
}

KXCRef *KXChunk::take_components(KXChunk *other)
{
    // Taking from itself would delete a component and then store the freed pointer, so that case
    // is turned away first.
    if (other == nullptr || other == this)
        return nullptr;
    KXCRef *moved = nullptr;
    // Both arrays list the kinds in the same order, and the line must stay at index 4, which the
    // loop tests to set the result.
    KXCRef **mine[] = {&character, &token, &item, &word, &cline};
    KXCRef **theirs[] = {&other->character, &other->token, &other->item, &other->word, &other->cline};
    for (int i = 0; i < 5; i++) {
        if (*theirs[i] == nullptr)
            continue;
        // The old component is freed before its slot is overwritten, and the other reference's
        // slot is cleared so that its destructor does not free the moved one too.
        delete *mine[i];
        *mine[i] = *theirs[i];
        *theirs[i] = nullptr;
        // Null is also returned when just smaller parts moved, so a caller cannot read null as
        // "nothing was taken".
        if (i == 4)
            moved = cline;
    }
    return moved;
}

// Backs up over the word just read (and over "the" when it was read for this word) and parses
// one factor as the source; setkind makes the reference an expression reference.
Parse_stat KXChunk::parsesource(KXScriptPoint &sp, bool the, bool setkind)
{
    sp.backup();
    if (the)
        sp.backup();
    if (setkind)
        desttype = CD_EXPRESSION;
    if (sp.parseexp(true, false, &source) != PS_NORMAL)
        return KXE_parseerror(PE_CHUNK_BADEXP, sp);
    return PS_NORMAL;
}

// The word just read names a destination variable: found in the handler being compiled (or,
// outside any handler, in the script), else made a new empty local.
Parse_stat KXChunk::parsevariable(KXScriptPoint &sp)
{
    KXVarref *ref = nullptr;
    Parse_stat stat = KXVarref::parsenamed(sp, PE_CHUNK_BADDESTINATION, ref);
    // The variable is kept whatever the status is, so that this reference's destructor frees it
    // after a failed parse as well.
    if (ref != nullptr) {
        destvar = ref;
        desttype = CD_VARIABLE;
    }
    return stat;
}

Parse_stat KXChunk::parse(KXScriptPoint &sp, bool the)
{
    bool needmore = true;              // a component or the source must still follow
    Chunk_term pending = CT_UNDEFINED; // an ordinal waiting for its kind
    int32_t lastkind = CT_UNDEFINED;   // the kind of the last component read
    KXCRef *last = nullptr;            // the last component made
    bool doingthe = the;
    bool positioned = false;

    for (;;) {
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL) {
            if (needmore)
                return KXE_parseerror(PE_CHUNK_NOCHUNK, sp);
            return PS_NORMAL;
        }
        // The place of the first word is kept because marking reports its run-time errors at this
        // line and column.
        if (!positioned) {
            line = sp.getline();
            column = sp.gettokencolumn();
            positioned = true;
        }

        // Quoted literals, numbers, operator characters and parentheses.
        if (type != ST_ID) {
            if (!needmore) {
                sp.backup();
                return PS_NORMAL;
            }
            // A literal can be the source of text parts, as in "word 2 of" a quoted string, but it
            // cannot contain an object, and the next check refuses it as a destination.
            if (hasobjectpart())
                return KXE_parseerror(PE_CHUNK_NOCHUNK, sp);
            if (desttype != CD_PLAIN)
                return KXE_parseerror(PE_CHUNK_NOTCONTAINER, sp);
            return parsesource(sp, doingthe, true);
        }

        const LT *te = nullptr;
        // A failed lookup means the word is not in the factor table, so it is taken as a name.
        if (sp.lookup(SP_FACTOR, te) != PS_NORMAL || te->type == TT_PROPERTY) {
            if (!needmore) {
                sp.backup();
                return PS_NORMAL;
            }
            // For a destination, "word 2 of x" ends here with x as the variable. A preceding "the"
            // or an object component sends the word to the expression parser instead.
            if (desttype == CD_CONTAINER && !hasobjectpart() && !doingthe)
                return parsevariable(sp);
            return parsesource(sp, doingthe, true);
        }

        int32_t which = te->which & 0xFFFF;
        switch (te->type) {
        case TT_THE:
            // In "word 2 of the ..." the rest is one factor, read again from "the". doingthe is
            // passed as it stood before this word, so parsesource does not back up once too often,
            // and the reference kind stays unchanged.
            if (desttype != CD_CONTAINER && hastextpart())
                return parsesource(sp, doingthe, false);
            doingthe = true;
            break;

        case TT_CHUNK: {
            if (which <= CT_HELP || which == CHUNK_ID || which == CHUNK_EXPRESSION)
                return KXE_parseerror(PE_CHUNK_BADCHUNK, sp);
            // An ordinal comes before its kind, so it waits in pending. doingthe is cleared
            // because "the" no longer stands directly before the next word.
            if (which >= 7 && which <= CT_ANY) {
                pending = Chunk_term(which);
                doingthe = false;
                break;
            }
            int32_t kind = which;
            Chunk_term scope = CT_UNDEFINED;
            if (outoforder(lastkind, kind))
                return KXE_parseerror(PE_CHUNK_BADORDER, sp);
            if (kind == CT_BACKGROUND || kind == CT_CARD) {
                // "card field", "bg button": the control kind takes the word as its scope.
                Symbol_type t;
                // One word of lookahead: "card field 3" becomes a field with card as its scope,
                // while in "card 3" the 3 is put back to be read as the position.
                if (sp.next(t) == PS_NORMAL) {
                    const LT *ce = nullptr;
                    if (t == ST_ID && sp.lookup(SP_FACTOR, ce) == PS_NORMAL && ce->type == TT_CHUNK &&
                        (ce->which & 0xFFFF) >= CT_LAYER && (ce->which & 0xFFFF) <= CT_FIELD) {
                        scope = Chunk_term(kind);
                        kind = ce->which & 0xFFFF;
                    } else {
                        sp.backup();
                    }
                }
            }
            // "card field" is checked again as a field.
            if (outoforder(lastkind, kind))
                return KXE_parseerror(PE_CHUNK_BADORDER, sp);

            KXCRef *c = new KXCRef;
            c->otype = Chunk_term(kind);
            c->etype = scope;
            // With an ordinal the position is already known, so no expression is read and startpos
            // stays null.
            if (pending != CT_UNDEFINED) {
                c->ptype = pending;
            } else {
                // "button id 12": a property word after the kind makes the position an id.
                c->ptype = CHUNK_EXPRESSION;
                Symbol_type t;
                if (sp.next(t) == PS_NORMAL) {
                    const LT *pe = nullptr;
                    if (t == ST_ID && sp.lookup(SP_FACTOR, pe) == PS_NORMAL && pe->type == TT_PROPERTY)
                        c->ptype = CHUNK_ID;
                    else
                        sp.backup();
                }
                // Kinds up to CT_FIELD pass true, as parsesource does, which limits the position
                // to one factor; text kinds pass false.
                if (sp.parseexp(kind <= CT_FIELD, false, &c->startpos) != PS_NORMAL) {
                    // The component is not in a slot yet, so the destructor of the reference would
                    // not reach it.
                    delete c;
                    return KXE_parseerror(PE_CHUNK_BADPOS, sp);
                }
            }

            KXCRef **slot = nullptr;
            switch (kind) {
            case CT_URL:
            case CT_URLHEADER:
                slot = &url;
                break;
            case 33:
            case 34:
            case 35:
            case 36:
            case 37:
            case 38:
            case 39:
            case CT_STACK:
                // Components arrive innermost first, so pushing at the front leaves the outermost
                // at the head: "group 1 of group 2" gives group 2, then group 1.
                c->next = stack;
                stack = c;
                break;
            case CT_AUDIO_CLIP:
            case CT_VIDEO_CLIP:
            case CT_LAYER:
            case CT_BUTTON:
            case CT_MENU:
            case CT_SCROLLBAR:
            case CT_PLAYER:
            case CT_IMAGE:
            case CT_GRAPHIC:
            case CT_EPS:
            case CT_MAGNIFIER:
            case CT_COLOR_PALETTE:
            case CT_FIELD:
            case CT_WIDGET:
                slot = &object;
                break;
            case CT_BACKGROUND:
                slot = &background;
                break;
            case CT_CARD:
                slot = &card;
                break;
            case CT_GROUP:
                c->next = group;
                group = c;
                break;
            case CT_LINE:
                slot = &cline;
                break;
            case CT_ITEM:
                slot = &item;
                break;
            case CT_WORD:
                slot = &word;
                break;
            case CT_TOKEN:
                slot = &token;
                break;
            case CT_CHARACTER:
                slot = &character;
                break;
            default:
                fprintf(stderr, "KXChunk: ERROR bad chunk type %d\n", int(kind));
                delete c;
                c = nullptr;
                break;
            }
            if (slot != nullptr) {
                // Many object kinds share one slot, so an earlier component may be there and is
                // freed before the new one takes its place. last is updated right after, so it
                // does not keep pointing at the freed one.
                delete *slot;
                *slot = c;
            }
            last = c;
            lastkind = kind;
            pending = CT_UNDEFINED;
            doingthe = false;
            // A text component leaves needmore true, since it needs something to apply to: "word
            // 2" with nothing after it ends in PE_CHUNK_NOCHUNK.
            if (kind < CT_LINE)
                needmore = false; // the next word must be "of"
            break;
        }

        case TT_FUNCTION: {
            int32_t f = which;
            // Stays -1 for a function that names neither an object nor a chunk; such a word is
            // handled as an ordinary expression below.
            int32_t special = -1;
            switch (f) {
            case F_CLICKSTACK:
                special = CD_CLICKSTACK;
                break;
            case F_ME:
                special = CD_ME;
                parseobject = sp.getobject();
                break;
            case F_MENUOBJECT:
                special = CD_MENUOBJECT;
                break;
            case F_MOUSESTACK:
                special = CD_MOUSESTACK;
                break;
            case F_SELECTEDOBJECT:
                special = CD_SELECTED;
                break;
            case F_TARGET:
                special = CD_TARGET;
                break;
            case F_TOPSTACK:
                special = CD_TOPSTACK;
                break;
            case F_OWNER: {
                function = f;
                desttype = CD_OWNER;
                // A missing "of" is an error just when "the" was not read either.
                if (sp.skip_token(SP_FACTOR, TT_OF) != PS_NORMAL && !doingthe)
                    return KXE_parseerror(PE_CHUNK_NOOF, sp);
                KXChunk *inner = new KXChunk(0);
                // The inner reference is stored before it is parsed, so a failure leaves it owned.
                // It reads all that follows, which is why this reference ends right after it.
                source = inner;
                if (inner->parse(sp, false) != PS_NORMAL)
                    return KXE_parseerror(PE_CHUNK_BADREFERENCE, sp);
                return PS_NORMAL;
            }
            default:
                // The template function numbers and the CD_TEMPLATE kinds must keep the same
                // order: a function 2 past F_TEMPLATEBUTTON gives 7 + 2 = 9, CD_TEMPLATE_FIELD.
                if (f >= F_TEMPLATEBUTTON && f <= F_TEMPLATEWIDGET)
                    special = CD_TEMPLATE_BUTTON + (f - F_TEMPLATEBUTTON);
                else if (ischunkfunction(f)) {
                    // Text of a chunk function is read as a plain expression, but a destination
                    // keeps CD_FUNCTION so that the place itself can still be found.
                    if (desttype != CD_CONTAINER && hastextpart())
                        return parsesource(sp, doingthe, true);
                    special = CD_FUNCTION;
                }
                break;
            }
            if (special < 0) {
                if (!needmore) {
                    sp.backup();
                    return PS_NORMAL;
                }
                // The result of an ordinary function cannot be a destination. The word is put back
                // and the error returned without a KXE_parseerror call here.
                if (desttype == CD_CONTAINER) {
                    sp.backup();
                    return PS_ERROR;
                }
                return parsesource(sp, doingthe, true);
            }
            function = f;
            desttype = special;
            // An empty argument list may follow: target().
            Symbol_type t;
            // Just an empty pair of parentheses is taken; another token is put back, as it belongs
            // to whatever follows the reference.
            if (sp.next(t) == PS_NORMAL) {
                if (t == ST_LP) {
                    if (sp.next(t) != PS_NORMAL || t != ST_RP)
                        return KXE_parseerror(PE_CHUNK_BADEXP, sp);
                } else {
                    sp.backup();
                }
            }
            return PS_NORMAL;
        }

        case TT_PREP:
            if (needmore)
                return KXE_parseerror(PE_CHUNK_BADPREP, sp);
            sp.backup();
            return PS_NORMAL;

        case TT_OF:
            needmore = true;
            break;

        case TT_IN:
            // After a text component "in" does the work of "of", as in "word 2 in x"; after a
            // complete object reference it is left to the caller.
            if (!needmore) {
                sp.backup();
                return PS_NORMAL;
            }
            break;

        case TT_TO: {
            // After an object the word belongs to the statement (set ... of button 1 to x).
            if (last == nullptr || !istextkind(lastkind)) {
                sp.backup();
                return PS_NORMAL;
            }
            // A component takes one "to" only: "char 1 to 3 to 5" is refused, and an end
            // expression already stored is not overwritten.
            if (last->ptype == CHUNK_RANGE)
                return KXE_parseerror(PE_CHUNK_BADRANGE, sp);
            // An ordinal left no start expression, so one is made from it: "first char to 3"
            // becomes the range 1 to 3, which marks 3 chars from index 0. "middle" has no such
            // number and fails.
            if (last->startpos == nullptr) {
                last->startpos = ordinalbound(last->ptype);
                if (last->startpos == nullptr)
                    return KXE_parseerror(PE_CHUNK_BADPOS, sp);
            }
            last->ptype = CHUNK_RANGE;
            if (sp.parseexp(false, false, &last->endpos) != PS_NORMAL)
                return KXE_parseerror(PE_CHUNK_BADRANGEEND, sp);
            break;
        }

        case TT_CLASS:
            if (which != CT_MARKED)
                return KXE_parseerror(PE_CHUNK_NOCHUNK, sp);
            // needmore is not changed, so "marked" cannot end a reference that still lacks its
            // component.
            marked = 1;
            break;

        default:
            if (!needmore) {
                sp.backup();
                return PS_NORMAL;
            }
            if (object != nullptr)
                return KXE_parseerror(PE_CHUNK_NOCHUNK, sp);
            if (desttype != CD_PLAIN)
                return KXE_parseerror(PE_CHUNK_NOTCONTAINER, sp);
            return parsesource(sp, doingthe, true);
        }
    }
}
