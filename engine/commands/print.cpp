// print: what to print and in which area; the printer lays it out.

#include "print.h"

#include "card.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "keywords.h"
#include "numconv.h"
#include "printer.h"
#include "scriptpoint.h"
#include "stack.h"
#include "startup.h"
#include "variable.h"

#include <cmath>
#include <string>

// Turns a print statement into one request to the printer. Parsing picks a mode from the leading
// words, then hands any from, to and into clauses to a shared helper. Parts the script left out
// stay null, and execution reads null as the default choice. Execution works out the card area and
// the page rectangle first, then the stack or card, and only then calls the printer, so a bad
// operand fails before anything is laid out. The statement owns its chunk and expressions and
// frees them here.
KXPrint::~KXPrint()
{
    delete target;
    delete count;
    delete from;
    delete to;
    delete rect;
}

// Both clauses are optional, but their order is fixed: from and to come before into. A from
// without a to is a parse error, so in a parsed statement a non-null from means to is set as well,
// and exec evaluates to without testing it.
Parse_stat KXPrint::parsearea(KXScriptPoint &sp)
{
    if (sp.skip_token(SP_FACTOR, TT_FROM) == PS_NORMAL) {
        if (sp.parseexp(false, true, &from) != PS_NORMAL)
            return KXE_parseerror(PE_PRINT_BADFROMEXP, sp);
        if (sp.skip_token(SP_FACTOR, TT_TO) != PS_NORMAL)
            return KXE_parseerror(PE_PRINT_NOTO, sp);
        if (sp.parseexp(false, true, &to) != PS_NORMAL)
            return KXE_parseerror(PE_PRINT_BADTOEXP, sp);
    }
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_INTO) == PS_NORMAL) {
        // The result is ignored because the property word is optional: the rectangle expression
        // may follow into directly.
        sp.skip_token(SP_FACTOR, TT_PROPERTY, P_RECT);
        if (sp.parseexp(false, true, &rect) != PS_NORMAL)
            return KXE_parseerror(PE_PRINT_BADRECTEXP, sp);
    }
    return PS_NORMAL;
}

Parse_stat KXPrint::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_BREAK) == PS_NORMAL) {
        // print break, print page [break]
        sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_BREAK);
        mode = PRINT_BREAK;
        return PS_NORMAL;
    }
    // The word for marked is tried only when the word for all was absent. Either one must be
    // followed by the cards word.
    bool all = sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_ALL) == PS_NORMAL;
    if (all || sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_MARKED) == PS_NORMAL) {
        mode = all ? PRINT_ALL : PRINT_MARKED;
        if (sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_CARDS) != PS_NORMAL)
            return KXE_parseerror(PE_PRINT_BADTARGET, sp);
        if (sp.skip_token(SP_FACTOR, TT_OF) == PS_NORMAL) {
            // Stored in the member before parsing, so the destructor frees it even when the parse
            // fails.
            target = new KXChunk(0);
            if (target->parse(sp, false) != PS_NORMAL)
                return KXE_parseerror(PE_PRINT_BADTARGET, sp);
        }
        return parsearea(sp);
    }
    Symbol_type type;
    const LT *te = nullptr;
    if (sp.next(type) != PS_NORMAL)
        return PS_NORMAL; // print alone: the current card
    if (sp.lookup(SP_FACTOR, te) == PS_NORMAL && te->type == TT_CHUNK && te->which == CT_CARD) {
        // print card, alone or before from and into, is the current card.
        Symbol_type after;
        const LT *ae = nullptr;
        // Telling the bare word card from a reference such as card 3 takes one more token of
        // lookahead. At the end of the statement the target stays null, which means the current
        // card.
        Parse_stat s = sp.next(after);
        bool alone =
            s != PS_NORMAL || (sp.lookup(SP_FACTOR, ae) == PS_NORMAL &&
                               (ae->type == TT_FROM || (ae->type == TT_PREP && ae->which == PT_INTO)));
        if (s != PS_NORMAL)
            return PS_NORMAL;
        // The first backup returns the token after card, so parsearea can read from or into. If
        // neither is there, the second backup returns card itself and the chunk parser sees the
        // whole reference.
        sp.backup();
        if (alone)
            return parsearea(sp);
        sp.backup();
    } else if (te == nullptr || te->type != TT_CHUNK) {
        // print <count> cards
        sp.backup();
        if (sp.parseexp(false, true, &count) != PS_NORMAL ||
            sp.skip_token(SP_SHOW, TT_UNDEFINED, SHOW_CARDS) != PS_NORMAL)
            return KXE_parseerror(PE_PRINT_BADTARGET, sp);
        mode = PRINT_COUNT;
        return parsearea(sp);
    } else {
        sp.backup();
    }
    target = new KXChunk(0);
    if (target->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_PRINT_BADTARGET, sp);
    return parsearea(sp);
}

Exec_stat KXPrint::exec(KXExecPoint &ep)
{
    KXU_setresult(nullptr);
    // A print starts a job when none is open, and every job writes a document: to the file the
    // printer output names, or to the temporary file handed to the system's printers. With file
    // access off no job can be opened, so nothing is printed whatever the output.
    if (KXnofiles)
        return KXE_execerror(EE_OPEN_NOPERM, line, column);
    KXPrinter *printer = KXP_printer();
    if (mode == PRINT_BREAK) {
        printer->Break();
        return ES_NORMAL;
    }

    // The area of the card: from the from point to the to point, else the whole card.
    bool hasarea = false;
    KXRectangle area = {0, 0, 0, 0};
    if (from != nullptr) {
        int16_t x1, y1, x2, y2;
        if (from->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_PRINT_CANTGETCOORD, line, column);
        std::string a = ep.textcopy();
        if (!KXU_stoi2x2(KXString(a.data(), uint32_t(a.size())), x1, y1))
            return KXE_execerror(EE_PRINT_NOTACOORD, line, column, a.c_str());
        if (to->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_PRINT_CANTGETCOORD, line, column);
        std::string b = ep.textcopy();
        if (!KXU_stoi2x2(KXString(b.data(), uint32_t(b.size())), x2, y2))
            return KXE_execerror(EE_PRINT_NOTACOORD, line, column, b.c_str());
        // Two 16-bit coordinates differ by at most 65535, so a positive size fits uint16_t. From
        // 10,20 to 110,70 gives 100 by 50; a to point left of or above the from point gives 0 on
        // that axis instead of wrapping to a huge size.
        int32_t w = int32_t(x2) - x1, h = int32_t(y2) - y1;
        area = {x1, y1, uint16_t(w < 0 ? 0 : w), uint16_t(h < 0 ? 0 : h)};
        hasarea = true;
    }

    // Into: left, top, right, bottom; width and height at least 1.
    bool hasdest = false;
    KXRectangle dest = {0, 0, 1, 1};
    if (rect != nullptr) {
        if (rect->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_PRINT_CANTGETRECT, line, column);
        std::string r = ep.textcopy();
        int16_t l, t, rt, b;
        if (!KXU_stoi2x4(KXString(r.data(), uint32_t(r.size())), l, t, rt, b))
            return KXE_execerror(EE_PRINT_NOTARECT, line, column, r.c_str());
        int32_t w = int32_t(rt) - l, h = int32_t(b) - t;
        // For example 50,50,50,80 becomes 1 wide and 30 high.
        dest = {l, t, uint16_t(w < 1 ? 1 : w), uint16_t(h < 1 ? 1 : h)};
        hasdest = true;
    }

    KXStack *stack = KXdefaultstackptr;
    KXCard *card = nullptr;
    uint32_t ncards = 0;
    uint8_t how = mode;
    if (how == PRINT_ALL || how == PRINT_MARKED) {
        if (target != nullptr) {
            KXObject *o = nullptr;
            uint32_t parid = 0;
            if (target->getobj(ep, o, parid, true) != ES_NORMAL || o == nullptr || o->gettype() != CT_STACK)
                return KXE_execerror(EE_PRINT_NOTARGET, line, column);
            stack = static_cast<KXStack *>(o);
        }
    } else if (how == PRINT_CARD) {
        if (target == nullptr) {
            card = stack != nullptr ? stack->getcurcard() : nullptr;
        } else {
            // The target may resolve to a card or to a stack, and a stack means all its cards. Any
            // other object is refused.
            KXObject *o = nullptr;
            uint32_t parid = 0;
            if (target->getobj(ep, o, parid, true) != ES_NORMAL || o == nullptr)
                return KXE_execerror(EE_PRINT_NOTARGET, line, column);
            if (o->gettype() == CT_CARD) {
                card = static_cast<KXCard *>(o);
                // The opened test below must look at the card's own stack, which need not be the
                // default one.
                stack = card->getstack();
            } else if (o->gettype() == CT_STACK) {
                stack = static_cast<KXStack *>(o);
                how = PRINT_ALL;
                mode = PRINT_ALL;
            } else {
                return KXE_execerror(EE_PRINT_NOTACARD, line, column);
            }
        }
    } else if (how == PRINT_COUNT) {
        if (count->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL)
            return KXE_execerror(EE_PRINT_CANTGETCOUNT, line, column);
        // Rounds to the nearest whole number, halves upward: 2.4 gives 2 and 2.5 gives 3. The
        // negated test sends NaN as well as zero and negatives to 0, and large values are capped,
        // because converting an out-of-range double to uint32_t is undefined.
        double n = std::floor(ep.getnvalue() + 0.5);
        ncards = !(n > 0.0) ? 0 : n >= 4294967295.0 ? 4294967295u : uint32_t(n);
    }
    if (stack == nullptr || stack->getopened() == 0)
        return KXE_execerror(EE_PRINT_NOTOPEN, line, column);

    switch (how) {
    case PRINT_ALL:
    case PRINT_MARKED:
        printer->LayoutStack(stack, how == PRINT_MARKED, hasarea ? &area : nullptr);
        break;
    case PRINT_CARD:
        // An open stack can still yield no current card, so this is tested apart from the stack.
        if (card == nullptr)
            return KXE_execerror(EE_PRINT_NOTARGET, line, column);
        if (hasdest) {
            // Render takes its source area by value, so without a from clause the whole card's
            // rectangle has to be filled in here.
            if (!hasarea)
                area = KXP_cardrect(card);
            printer->Render(card, area, dest);
        } else {
            printer->LayoutCard(card, hasarea ? &area : nullptr);
        }
        break;
    case PRINT_COUNT:
        // Unlike the other layout calls, this one is passed an area even when none was written, so
        // the current card's rectangle stands in.
        if (!hasarea && stack->getcurcard() != nullptr)
            area = KXP_cardrect(stack->getcurcard());
        printer->LayoutCardSequence(stack, ncards, &area);
        break;
    default:
        break;
    }
    return ES_NORMAL;
}
