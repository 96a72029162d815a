// Setting the engine's settings: "set the <property> to <value>" without an object. One dispatch
// on the property number; the value is in the exec point. A failure adds its error and leaves
// the setting as it was.

#include "globalprops.h"

#include "audioclip.h"
#include "card.h"
#include "debugger.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handler.h"
#include "handlercall.h"
#include "numconv.h"
#include "object.h"
#include "osservices.h"
#include "property.h"
#include "scriptcontext.h"
#include "stack.h"
#include "stackfile.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Puts a text where a script reads it as the result. KXresult can be null here, in which case the
// text is dropped. The caller decides separately whether the setting failed.
void setresult(const char *text)
{
    // The guard lets a setting run while there is no result variable to fill.
    if (KXresult != nullptr)
        KXresult->value.assign_string(KXString(text));
}

// The value's text; an array reads as empty.
KXString valuetext(KXExecPoint &ep)
{
    // The format is tested before getsvalue is asked for a text, so the callers below can treat an
    // array or an undefined value like an empty text and need no branch of their own.
    if (ep.getformat() == VF_ARRAY || ep.getformat() == VF_UNDEFINED)
        return KXString("", 0);
    return ep.getsvalue();
}

// A new[] NUL-terminated copy of the text.
char *copytext(const KXString &s)
{
    // The length excludes the terminator, hence the extra byte. The copy belongs to the caller,
    // who must release it with delete[]; replacetext and clearwatches rely on that.
    size_t n = s.getlength();
    char *copy = new char[n + 1];
    // An empty KXString may hold a null pointer, so the copy is skipped for it; the terminator
    // below still makes a valid empty text.
    if (n != 0)
        memcpy(copy, s.getstring(), n);
    copy[n] = '\0';
    return copy;
}

// Replaces an owned text: the copy is made before the old text is freed. With clear, an empty
// value leaves the global null.
void replacetext(char *&global, const KXString &s, bool clear)
{
    // The value may point into the very text the global holds, for instance when a setting is set
    // to itself. Freeing first would then copy from released memory.
    char *copy = clear && s.getlength() == 0 ? nullptr : copytext(s);
    // The global must hold null or a new[] text. Deleting null does nothing, so the first set
    // needs no special case.
    delete[] global;
    global = copy;
}

// Compares a whole value with a fixed word, ignoring case. It looks for no prefix: "portrait" does
// not match "reverse portrait".
bool equalword(const KXString &s, const char *word)
{
    return s.equalnocase(KXString(word));
}

// "a.b.c" with up to three numbers as a * 1000 + b * 100 + c * 10; -1 with fewer than two.
int32_t parseversion(const KXString &s)
{
    // sscanf needs a terminated text, which a KXString made from a pointer and a length need not
    // be. The std::string supplies the terminator, and a null pointer becomes "".
    std::string text(s.getstring() == nullptr ? "" : std::string(s.getstring(), s.getlength()));
    int a = 0, b = 0, c = 0;
    int n = sscanf(text.c_str(), "%d.%d.%d", &a, &b, &c);
    if (n < 2)
        return -1;
    if (n < 3)
        c = 0;
    // "2.7" gives 2 * 1000 + 7 * 100 = 2700 and "2.3.9" gives 2390. The caller compares this
    // number with its limits, so the -1 for an unreadable text falls below them and is refused
    // there.
    return a * 1000 + b * 100 + c * 10;
}

// A printer page-range list: "all", "current", "selection", or numbers and "a-b" ranges.
bool parseranges(const KXString &s)
{
    if (s.getlength() == 0 || equalword(s, "all") || equalword(s, "current") || equalword(s, "selection"))
        return true;
    // The ranges are gathered just to check the list and are dropped at the end; the answer is
    // whether the text is well formed. An empty text counts as well formed and was accepted above.
    KXRange *ranges = nullptr;
    int count = 0;
    bool ok = true;
    const char *p = s.getstring();
    uint32_t n = s.getlength();
    uint32_t start = 0;
    // The loop runs one step past the last character, so the end of the text closes the last item
    // as a comma would. A bad item clears ok, which ends the loop.
    for (uint32_t i = 0; ok && i <= n; i++) {
        if (i != n && p[i] != ',')
            continue;
        KXString item(p + start, i - start);
        KXString from, to;
        item.split('-', from, to);
        // An item without "-" leaves to with a null pointer and stands for one page. "1-3,5" is
        // therefore checked as the pairs 1..3 and 5..5.
        int32_t a, b;
        if (!KXU_stoi4(from, a))
            ok = false;
        else if (to.getstring() == nullptr)
            b = a;
        else if (!KXU_stoi4(to, b))
            ok = false;
        // A descending range such as "3-1" is refused here before it can reach the collected
        // ranges.
        if (ok && (a > b || !KXU_disjointrangeinclude(ranges, count, a, b)))
            ok = false;
        start = i + 1;
    }
    // The array is released with free, not delete[], so whatever grows it must use the malloc
    // family. It is still null when no range was added, which free accepts.
    free(ranges);
    return ok;
}

// The machine-stack depth in use now, in bytes (0 when the start is unknown).
uint32_t stackdepth()
{
    // Without a known start no depth can be measured. The 0 then makes the floor of the recursion
    // limit 0 as well, so the requested limit is taken as it is.
    if (KXstackbottom == nullptr)
        return 0;
    // The address of this local marks the current end of the stack. Its distance from
    // KXstackbottom is the depth, good enough for a floor though not exact to the byte.
    char here;
    uintptr_t bottom = (uintptr_t)KXstackbottom;
    uintptr_t now = (uintptr_t)&here;
    // The larger address is taken as the start of the subtraction, so the result is right whether
    // the stack grows up or down.
    uintptr_t used = bottom > now ? bottom - now : now - bottom;
    // The cap exists for the caller, which multiplies the result by 3: 1431655765 * 3 is
    // 4294967295, the largest uint32_t, so the product cannot wrap to a small limit.
    return used > UINT32_MAX / 3 ? UINT32_MAX / 3 : uint32_t(used);
}

// The group with that name among the stack's controls.
KXObject *findgroup(KXStack *stack, const KXString &name)
{
    // An empty name is refused at once, so it cannot match a group whose name is empty.
    if (stack == nullptr || name.getlength() == 0)
        return nullptr;
    KXControl *first = stack->getcontrols();
    KXControl *c = first;
    if (c == nullptr)
        return nullptr;
    // The controls form a ring, so the walk ends on coming back to the first one; the null test
    // also ends it on a list that is not closed. The first matching group in list order wins, and
    // controls inside groups are not entered.
    do {
        const char *n = c->getname();
        // The type is tested along with the name, so a result can be cast to KXGroup. A button
        // that has the same name is passed over.
        if (c->gettype() == CT_GROUP && n != nullptr && KXString(n).equalnocase(name))
            return c;
        c = static_cast<KXControl *>(c->next());
    } while (c != nullptr && c != first);
    return nullptr;
}

// Splits a line at its last comma. The line is read before either part is written, so the line
// may be passed as its own head or tail.
bool splitlast(const KXString &s, KXString &head, KXString &tail)
{
    // Pointer and length are kept in locals because head or tail may be the same object as s;
    // setwatchedvariables passes rest as both the line and its head.
    const char *text = s.getstring();
    uint32_t length = s.getlength();
    // Searching from the end keeps commas inside an object reference intact: "a,b,12" gives the
    // head "a,b" and the tail "12". Without a comma both parts keep what they held.
    for (uint32_t i = length; i > 0; i--) {
        if (text[i - 1] == ',') {
            tail.set(text + i, length - i);
            head.set(text, i - 1);
            return true;
        }
    }
    return false;
}

// The lines of a text.
std::vector<KXString> splitlines(const KXString &s)
{
    std::vector<KXString> lines;
    const char *p = s.getstring();
    uint32_t n = s.getlength();
    uint32_t start = 0;
    // As the end of the text counts as a line end, a last line without a newline is still found.
    // Empty lines are left out, so "a", an empty line and "b" give two lines.
    for (uint32_t i = 0; i <= n; i++) {
        if (i == n || p[i] == '\n') {
            if (i > start)
                lines.push_back(KXString(p + start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// The object a reference text names, resolved quietly.
KXObject *quietobject(KXExecPoint &ep, const KXString &reference)
{
    // The reference replaces the value in an exec point, so a separate one is used and the one the
    // caller is working with keeps its own value.
    KXExecPoint rep(ep);
    rep.copysvalue(reference.getstring(), reference.getlength());
    return KXProperty::getobj(rep);
}

// Empties the list of watched variables. It owns three texts per watch and the array itself, and
// leaves the globals null and 0, so it can be called again or before any watch was set.
void clearwatches()
{
    // The texts go first, because their pointers are stored in the array that is deleted after the
    // loop.
    for (uint16_t i = 0; i < KXnwatchedvars; i++) {
        delete[] KXwatchedvars[i].handlername;
        delete[] KXwatchedvars[i].varname;
        delete[] KXwatchedvars[i].expression;
    }
    delete[] KXwatchedvars;
    KXwatchedvars = nullptr;
    KXnwatchedvars = 0;
}

// Rebuilds the breakpoint list from lines of an object reference, a comma and a line number. The
// new list replaces the old one as a whole, so an empty value clears it. Lines that cannot be used
// are skipped without an error, and setting the property succeeds regardless.
void setbreakpoints(KXExecPoint &ep)
{
    KXString text = valuetext(ep);
    // The text is copied into a local string, so the lines are taken from memory that stays put
    // while references are resolved in the loop.
    std::string copy(text.getstring() == nullptr ? "" : std::string(text.getstring(), text.getlength()));
    KXnbreakpoints = 0;
    for (const KXString &l : splitlines(KXString(copy.data(), uint32_t(copy.size())))) {
        // The breakpoint array has a fixed size; lines beyond it are dropped.
        if (KXnbreakpoints >= KX_MAX_BREAKPOINTS)
            break;
        KXString ref, number;
        uint32_t lineno;
        // The number follows the last comma, so the reference may contain commas itself. Line
        // numbers start at 1, which is why 0 is skipped like a malformed line.
        if (!splitlast(l, ref, number) || !KXU_stoui4(number, lineno) || lineno == 0)
            continue;
        KXObject *object = quietobject(ep, ref);
        if (object == nullptr)
            continue;
        // The count goes up after both fields are filled, so it covers complete entries.
        KXbreakpoints[KXnbreakpoints].object = object;
        KXbreakpoints[KXnbreakpoints].line = lineno;
        KXnbreakpoints++;
    }
}

// Rebuilds the watch list from lines of the form object, handler, variable, condition. The new
// watches are gathered in a vector first, since the number of usable lines is not known in
// advance, and then moved to an array of exactly that size.
void setwatchedvariables(KXExecPoint &ep)
{
    KXString text = valuetext(ep);
    std::string copy(text.getstring() == nullptr ? "" : std::string(text.getstring(), text.getlength()));
    // The old list goes before the lines are read. An empty value, or one without a usable line,
    // therefore leaves no watches.
    clearwatches();
    std::vector<KXWatchedVariable> watches;
    for (const KXString &l : splitlines(KXString(copy.data(), uint32_t(copy.size())))) {
        if (watches.size() >= KX_MAX_BREAKPOINTS)
            break;
        KXString rest, condition, var, handler, ref;
        // The fields are cut off from the right: from "stack 1,mouseUp,i,i > 3" come the condition
        // "i > 3", the variable "i", the handler "mouseUp" and the rest "stack 1" as the object.
        // Commas are thus allowed in the object reference, but not in the other three fields.
        if (!splitlast(l, rest, condition) || !splitlast(rest, rest, var) || !splitlast(rest, ref, handler))
            continue;
        KXWatchedVariable w;
        // An empty reference gives a watch with a null object. A reference that resolves to
        // nothing ends up the same way; the watch is kept, whereas setbreakpoints drops such a
        // line.
        w.object = ref.getlength() == 0 ? nullptr : quietobject(ep, ref);
        // These copies are owned by the watch list from here on. The assignments to the global
        // array below hand over the pointers, not new texts, so clearwatches is the place that
        // frees them.
        w.handlername = copytext(handler);
        w.varname = copytext(var);
        w.expression = copytext(condition);
        watches.push_back(w);
    }
    if (watches.empty())
        return;
    KXwatchedvars = new KXWatchedVariable[watches.size()];
    for (size_t i = 0; i < watches.size(); i++)
        KXwatchedvars[i] = watches[i];
    // The cast loses nothing as long as KX_MAX_BREAKPOINTS, which bounds the vector above, fits in
    // 16 bits.
    KXnwatchedvars = uint16_t(watches.size());
}

// Chooses the execution context the debugger works in, either by its number or by an object
// reference and line. Without a match the stored value is 0xFFFF, and no error is added.
void setdebugcontext(KXExecPoint &ep)
{
    KXString text = valuetext(ep);
    uint32_t n;
    if (KXU_stoui4(text, n)) {
        // Scripts count contexts from 1 and the array from 0, so "3" stores 2. The range is tested
        // before the subtraction, since 0 would otherwise wrap.
        KXdebugcontext = n >= 1 && n <= KXnexecutioncontexts ? uint16_t(n - 1) : 0xFFFF;
        return;
    }
    KXString ref, number;
    uint32_t lineno = 0;
    // Set before the text is examined, so each early return below leaves no context chosen rather
    // than the previous one.
    KXdebugcontext = 0xFFFF;
    if (!splitlast(text, ref, number) || !KXU_stoui4(number, lineno))
        return;
    KXObject *object = quietobject(ep, ref);
    if (object == nullptr)
        return;
    // The search goes up from index 0, so with a handler that called itself from the same line the
    // context with the lowest index is chosen.
    for (uint16_t i = 0; i < KXnexecutioncontexts; i++) {
        KXExecPoint *ctx = KXexecutioncontexts[i];
        if (ctx != nullptr && ctx->getobject() == object && ctx->getline() == lineno) {
            KXdebugcontext = i;
            return;
        }
    }
}

// A cursor id: 29 and the built-in ids up to 28 (images, which could name other cursors, are
// not part of this engine).
Exec_stat checkcursor(KXExecPoint &ep, uint32_t &id, uint16_t line, uint16_t column)
{
    // The id is handed back through the parameter and stored by the caller, so a failure leaves
    // the cursor settings untouched. The two errors tell a value that is no number from a number
    // above 29.
    if (ep.getuint4(id, line, column, EE_SETTING_CURSOR) != ES_NORMAL)
        return ES_ERROR;
    if (id > 29) {
        KXE_execerror(EE_SETTING_NOCURSOR, line, column, ep);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

// Settings held in plain globals: the property and its global; for numbers also the error code
// of a bad value, for texts whether the old text is freed before the new one is copied.
struct FlagSetting {
    // A row is enough when setting the property does no more than store the boolean. A switch with
    // a follow-up, such as lockMenus, needs a case in setglobal instead.
    Properties which;
    bool *global;
};
// The code is passed to the conversion, so a bad value is reported with the error that belongs to
// the property. The table a row stands in decides whether 0 is kept or stored as 1.
struct NumberSetting {
    Properties which;
    uint16_t *global;
    uint16_t code;
};
// With clear, an empty value leaves the global null; without it the global gets an empty text of
// its own. Code that reads a row with clear must expect null.
struct TextSetting {
    Properties which;
    char **global;
    bool clear;
};

// setglobal searches these tables before its switch, so a property listed here never reaches a
// case of its own there.
const FlagSetting flagsettings[] = {
    {P_LOCKMESSAGES, &KXlockmessages},
    {P_LOCKMOVES, &KXlockmoves},
    {P_LOCKRECENT, &KXlockrecent},
    {P_TWELVEHOURTIME, &KXtwelvetime},
    {P_PRIVATECOLORS, &KXuseprivatecmap},
    {P_DONTUSENS, &KXdontuseNS},
    {P_DONTUSEQT, &KXdontuseQT},
    {P_DONTUSEQTEFFECTS, &KXdontuseQTeffects},
    {P_LONGWINDOWTITLES, &KXlongwindowtitles},
    {P_BLINDTYPING, &KXblindtyping},
    {P_POWERKEYS, &KXpowerkeys},
    {P_NAVIGATIONARROWS, &KXnavigationarrows},
    {P_TEXTARROWS, &KXtextarrows},
    {P_SCREENNOPIXMAPS, &KXnopixmaps},
    {P_POINTERFOCUS, &KXpointerfocus},
    {P_LOWRESOLUTIONTIMERS, &KXlowrestimers},
    {P_RAISEMENUS, &KXraisemenus},
    {P_ACTIVATEPALETTES, &KXactivatepalettes},
    {P_HIDEPALETTES, &KXhidepalettes},
    {P_RAISEPALETTES, &KXraisepalettes},
    {P_SCREENSHAREDMEMORY, &KXshm},
    {P_SCREENVCSHAREDMEMORY, &KXvcshm},
    {P_TRACEABORT, &KXtraceabort},
    {P_TRACERETURN, &KXtracereturn},
    {P_BUFFERHIDDENIMAGES, &KXbufferimages},
    {P_ALLOWINTERRUPTS, &KXallowinterrupts},
    {P_EXPLICITVARIABLES, &KXexplicitvariables},
    {P_PRESERVEVARIABLES, &KXpreservevariables},
    {P_SYSTEMFILESELECTOR, &KXsystemFS},
    {P_SYSTEMCOLORSELECTOR, &KXsystemCS},
    {P_SYSTEMPRINTSELECTOR, &KXsystemPS},
    {P_HIDECONSOLEWINDOWS, &KXhidewindows},
    {P_EMACSKEYBINDINGS, &KXemacskeys},
    {P_RELAYERGROUPEDCONTROLS, &KXrelayergrouped},
    {P_SELECTGROUPEDCONTROLS, &KXselectgrouped},
    {P_MESSAGEMESSAGES, &KXmessagemessages},
    {P_ALLOWINLINEINPUT, &KXinlineinput},
    {P_HIDEBACKDROP, &KXhidebackdrop},
    {P_CENTERED, &KXcentered},
    {P_GRID, &KXgrid},
    {P_MULTIPLE, &KXmultiple},
    {P_FILLED, &KXfilled},
    {P_ROUNDENDS, &KXroundends},
    {P_SHOWINVISIBLES, &KXshowinvisibles},
    {P_UNDERLINELINKS, &KXlinkatts.underline},
    {P_PROPORTIONALTHUMBS, &KXproportionalthumbs},
};

// Several properties may share one global: P_LINESIZE, P_PENWIDTH and P_PENHEIGHT all store to
// KXlinesize, so setting one changes what the other two stand for.
const NumberSetting numbersettings[] = {
    {P_DRAGSPEED, &KXdragspeed, EE_SETTING_DRAGSPEED},
    {P_MOVESPEED, &KXmovespeed, EE_SETTING_MOVESPEED},
    {P_DRAGDELTA, &KXdragdelta, EE_SETTING_DRAGDELTA},
    {P_REPEATRATE, &KXrepeatrate, EE_SETTING_REPEATRATE},
    {P_REPEATDELAY, &KXrepeatdelay, EE_SETTING_REPEATDELAY},
    {P_TYPINGRATE, &KXtyperate, EE_SETTING_TYPINGRATE},
    {P_EFFECTRATE, &KXeffectrate, EE_SETTING_EFFECTRATE},
    {P_DOUBLECLICKINTERVAL, &KXdoubletime, EE_SETTING_DOUBLETIME},
    {P_DOUBLECLICKDELTA, &KXdoubledelta, EE_SETTING_DOUBLEDELTA},
    {P_EXTENDKEY, &KXextendkey, EE_SETTING_EXTENDKEY},
    {P_TRACEDELAY, &KXtracedelay, EE_SETTING_TRACEDELAY},
    {P_GRIDSIZE, &KXgridsize, EE_SETTING_GRIDSIZE},
    {P_MULTISPACE, &KXmultispace, EE_SETTING_MULTISPACE},
    {P_SLICES, &KXslices, EE_SETTING_SLICES},
    {P_USERLEVEL, &KXuserlevel, EE_SETTING_USERLEVEL},
    {P_TOOLTIPDELAY, &KXtooltipdelay, EE_SETTING_TOOLTIPDELAY},
    {P_SCRIPTTEXTSIZE, &KXscriptsize, EE_SETTING_NOTNUMBER},
    {P_JPEGQUALITY, &KXjpegquality, EE_SETTING_NOTNUMBER},
    {P_SOUNDCHANNEL, &KXsoundchannel, EE_SETTING_NOTNUMBER},
    {P_LINESIZE, &KXlinesize, EE_SETTING_LINESIZE},
    {P_PENWIDTH, &KXlinesize, EE_SETTING_LINESIZE},
    {P_PENHEIGHT, &KXlinesize, EE_SETTING_LINESIZE},
    {P_ROUNDRADIUS, &KXroundradius, EE_SETTING_ROUNDRADIUS},
};

// Kept apart from the numbers above because a rate of 0 is stored as 1. A row moved to the other
// table would lose that minimum.
const NumberSetting ratesettings[] = {
    {P_IDLERATE, &KXidleRate, EE_SETTING_IDLERATE},
    {P_BLINKRATE, &KXblinkrate, EE_SETTING_BLINKRATE},
    {P_SYNCRATE, &KXsyncrate, EE_SETTING_SYNCRATE},
    {P_QTIDLERATE, &KXqtidlerate, EE_SETTING_IDLERATE},
};

// For the last two rows an empty value means no setting at all, so their global becomes null
// instead of an empty text.
const TextSetting textsettings[] = {
    {P_VCPLAYER, &KXvcplayer, false},
    {P_SHELLCOMMAND, &KXshellcmd, false},
    {P_HCIMPORTSTAT, &KXhcstat, false},
    {P_SCRIPTTEXTFONT, &KXscriptfont, false},
    {P_SERIALCONTROLSTRING, &KXserialcontrolstring, false},
    {P_SSLCERTIFICATES, &KXsslcertificates, false},
    {P_HTTPHEADERS, &KXhttpheaders, true},
    {P_HTTPPROXY, &KXhttpproxy, true},
};

// The row of the property in a table of settings, or null.
template <class Row, size_t N> const Row *findsetting(const Row (&table)[N], uint32_t which)
{
    // A plain search from the top: the first row with the number wins. Null tells setglobal to try
    // the next table and finally its switch.
    for (const Row &row : table) {
        if (uint32_t(row.which) == which)
            return &row;
    }
    return nullptr;
}

} // namespace

// Stores the exec point's value in the setting that which names. The tables are tried first, then
// the switch. In general a case converts the value into a local, returns on failure, and writes
// the global last; the recording numbers below differ and say so. Properties that cannot be set
// also end here, with an error.
Exec_stat KXProperty::setglobal(KXExecPoint &ep)
{
    bool b;
    uint16_t u2;
    uint32_t u4;
    int32_t i4;
    double r8;

    // Plain switches.
    if (const FlagSetting *setting = findsetting(flagsettings, which)) {
        // The conversion writes to b, not to the global, so a value that is no boolean leaves the
        // switch as it was.
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        *setting->global = b;
        return ES_NORMAL;
    }
    // The value must still be a boolean: anything else fails as it does for the other switches.
    if (which == P_USERMODIFY) // stored nowhere: the setting always reads true
        return ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN);

    // Plain 16-bit numbers, and rates of which 0 is stored as 1.
    if (const NumberSetting *setting = findsetting(numbersettings, which)) {
        if (ep.getuint2(u2, line, column, setting->code) != ES_NORMAL)
            return ES_ERROR;
        *setting->global = u2;
        return ES_NORMAL;
    }
    if (const NumberSetting *setting = findsetting(ratesettings, which)) {
        if (ep.getuint2(u2, line, column, setting->code) != ES_NORMAL)
            return ES_ERROR;
        *setting->global = u2 == 0 ? 1 : u2;
        return ES_NORMAL;
    }

    // Plain texts.
    if (const TextSetting *setting = findsetting(textsettings, which)) {
        // There is no error path: any value has a text, with an array counting as empty.
        replacetext(*setting->global, valuetext(ep), setting->clear);
        return ES_NORMAL;
    }

    switch (which) {
    // The running handler's settings.
    case P_CASESENSITIVE:
    case P_CONVERTOCTALS:
    case P_WHOLEMATCHES:
    case P_USESYSTEMDATE:
    case P_USEUNICODE:
        // These five are kept in the exec point, not in globals. They share the conversion and
        // differ in the setter called below.
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        if (which == P_CASESENSITIVE)
            ep.setcasesensitive(b);
        else if (which == P_CONVERTOCTALS)
            ep.setconvertoctals(b);
        else if (which == P_WHOLEMATCHES)
            ep.setwholematches(b);
        else if (which == P_USESYSTEMDATE)
            ep.setusesystemdate(b);
        else
            ep.setuseunicode(b);
        return ES_NORMAL;
    case P_CENTURYCUTOFF:
        if (ep.getuint2(u2, line, column, EE_SETTING_CENTURYCUTOFF) != ES_NORMAL)
            return ES_ERROR;
        ep.setcutoff(u2);
        return ES_NORMAL;
    case P_ITEMDEL:
        // The exec point takes its own value as the delimiter and checks it, so its status is
        // passed on unchanged; the same holds for the three delimiters below.
        return ep.setitemdel(line, column);
    case P_COLUMNDEL:
        return ep.setcolumndel(line, column);
    case P_LINEDEL:
        return ep.setlinedel(line, column);
    case P_ROWDEL:
        return ep.setrowdel(line, column);
    case P_NUMBERFORMAT:
        ep.setnumberformat();
        return ES_NORMAL;

    // Switches with an effect.
    case P_LOCKCOLORMAP:
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        KXlockcolormap = b;
        // KXscreen may be null. The setting is stored first and succeeds without a device; the
        // device is merely told when there is one. The same pattern recurs below.
        if (KXscreen != nullptr)
            KXscreen->checklock();
        return ES_NORMAL;
    case P_LOCKCURSOR:
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        KXlockcursor = b;
        return ES_NORMAL;
    case P_LOCKERRORDIALOGS:
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        KXlockerrors = b;
        // The object running the script is remembered along with the switch, for false as well as
        // for true.
        KXerrorlockptr = ep.getobject();
        return ES_NORMAL;
    case P_LOCKMENUS:
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        KXlockmenus = b;
        if (KXscreen != nullptr)
            KXscreen->updatemenubar(true);
        return ES_NORMAL;
    case P_LOCKSCREEN:
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        // Locks are counted so that they nest: after true, true, false the count is 1 and the
        // screen is still locked. A false at 0 does nothing. The upper bound stops the count at
        // 65535, where one more step would wrap it to 0 and drop all locks.
        if (b) {
            if (KXlockscreen < UINT16_MAX)
                KXlockscreen++;
        } else if (KXlockscreen > 0) {
            KXlockscreen--;
        }
        return ES_NORMAL;
    case P_RAISEWINDOWS:
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        KXraisewindows = b;
        if (KXscreen != nullptr)
            KXscreen->enactraisewindows();
        return ES_NORMAL;
    case P_ACCEPTDROP:
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        // Shares its global with dragAction below: true stores the same 2 as "copy" there, and
        // false the same 0 as "none".
        KXdragaction = b ? 2 : 0;
        return ES_NORMAL;
    case P_RECORDING:
        // No recording can run in this engine: false leaves it stopped.
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        if (!b)
            KXrecording = false;
        return ES_NORMAL;
    case P_SECUREMODE:
        // File access can be turned off, never on again.
        if (ep.getboolean(b, line, column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
            return ES_ERROR;
        // The boolean is checked for its form, but its value is not used: false sets the flag too.
        KXnofiles = true;
        return ES_NORMAL;

    // Numbers with rules.
    case P_IDLETICKS:
        if (ep.getuint2(u2, line, column, EE_SETTING_IDLERATE) != ES_NORMAL)
            return ES_ERROR;
        // Ticks are sixtieths of a second and the global holds milliseconds: 6 ticks become 6 *
        // 1000 / 60 = 100, and 1 tick becomes 16. The global is the one idleRate sets, so the
        // later of the two settings counts.
        KXidleRate = uint16_t(uint32_t(u2) * 1000 / 60);
        // As with the rates in the table, 0 is stored as 1.
        if (KXidleRate == 0)
            KXidleRate = 1;
        return ES_NORMAL;
    case P_RECURSIONLIMIT: {
        if (ep.getuint4(u4, line, column, EE_SETTING_NOTNUMBER) != ES_NORMAL)
            return ES_ERROR;
        // The limit is kept at no less than three times the stack in use at this moment. With
        // 200000 bytes in use, a request for 100000 stores 600000, while 1000000 is stored as
        // asked.
        uint32_t floor = stackdepth() * 3;
        KXrecursionlimit = u4 < floor ? floor : u4;
        return ES_NORMAL;
    }
    case P_TRACEUNTIL:
        if (ep.getuint4(u4, line, column, EE_SETTING_TRACEDELAY) != ES_NORMAL)
            return ES_ERROR;
        KXtraceuntil = u4;
        return ES_NORMAL;
    case P_DRAGIMAGE:
        if (ep.getuint4(u4, line, column, EE_SETTING_NOTNUMBER) != ES_NORMAL)
            return ES_ERROR;
        KXdragimageid = u4;
        return ES_NORMAL;
    case P_ORCRUNTIMEBEHAVIOUR:
        if (ep.getuint4(u4, line, column, EE_SETTING_NOTNUMBER) != ES_NORMAL)
            return ES_ERROR;
        KXruntimebehaviour = u4;
        return ES_NORMAL;
    case P_BEEPLOUDNESS:
    case P_BEEPPITCH:
    case P_BEEPDURATION:
        if (ep.getint4(i4, line, column, EE_SETTING_BEEP) != ES_NORMAL)
            return ES_ERROR;
        // The device keeps these three values and is told by the property number which one is
        // meant. Without a device the number is checked and then dropped.
        if (KXscreen != nullptr)
            KXscreen->setbeep(Properties(which), i4);
        return ES_NORMAL;
    case P_RANDOMSEED:
        if (ep.getint4(i4, line, column, EE_SETTING_RANDOMSEED) != ES_NORMAL)
            return ES_ERROR;
        // KXU_srand takes no argument, so the seed has to be in its global before the call.
        KXrandomseed = i4;
        KXU_srand();
        return ES_NORMAL;
    case P_SCREENGAMMA:
        if (ep.getreal8(r8, line, column, EE_SETTING_NOTNUMBER) != ES_NORMAL)
            return ES_ERROR;
        KXgamma = r8;
        return ES_NORMAL;
    case P_RECORDRATE: {
        // A value that is not a number records its errors; the rate it had is snapped.
        if (ep.getreal8(r8, line, column, EE_SETTING_NOTNUMBER) == ES_NORMAL)
            KXrecordrate = r8;
        // Each bound lies halfway between two neighbouring rates, so the nearest one is chosen and
        // a tie goes to the lower: 9.5125 is the middle of 8.0 and 11.025. A value of 10 is stored
        // as 11.025 and 40 as 44.1. Adding a rate means moving the bounds on both sides of it.
        double r = KXrecordrate;
        KXrecordrate = r <= 9.5125    ? 8.0
                       : r <= 11.076  ? 11.025
                       : r <= 16.5885 ? 11.127
                       : r <= 22.1525 ? 22.05
                       : r <= 27.1275 ? 22.255
                       : r <= 38.05   ? 32.0
                       : r <= 46.05   ? 44.1
                                      : 48.0;
        return ES_NORMAL;
    }
    case P_RECORDCHANNELS:
        // As with the rate above, a failed conversion does not fail the setting: the number
        // already held is used. The step below brings it to 1 or 2, so 0 becomes 1 and 6 becomes
        // 2.
        if (ep.getuint2(u2, line, column, EE_SETTING_NOTNUMBER) == ES_NORMAL)
            KXrecordchannels = u2;
        KXrecordchannels = KXrecordchannels < 2 ? 1 : 2;
        return ES_NORMAL;
    case P_RECORDSAMPLESIZE:
        if (ep.getuint2(u2, line, column, EE_SETTING_NOTNUMBER) == ES_NORMAL)
            KXrecordsamplesize = u2;
        // The size ends up as 8 or 16: a value of 8 or less gives 8, and 12 gives 16.
        KXrecordsamplesize = KXrecordsamplesize < 9 ? 8 : 16;
        return ES_NORMAL;
    case P_SOCKETTIMEOUTINTERVAL:
        if (ep.getreal8(r8, line, column, EE_SETTING_SOCKETTIMEOUT) != ES_NORMAL)
            return ES_ERROR;
        // The script gives milliseconds and the global holds seconds: 2500 becomes 2.5. Anything
        // below 1, negative numbers included, becomes 0.001, so the timeout stays above 0.
        KXsockettimeout = r8 >= 1.0 ? r8 / 1000.0 : 0.001;
        return ES_NORMAL;
    case P_POLYSIDES: {
        if (ep.getuint2(u2, line, column, EE_SETTING_POLYSIDES) != ES_NORMAL)
            return ES_ERROR;
        // Without a device the bound is the largest uint16_t, which limits nothing.
        uint16_t maxpoints = KXscreen != nullptr ? KXscreen->getmaxpoints() : UINT16_MAX;
        if (u2 > maxpoints)
            u2 = maxpoints;
        // The lower bound is applied after the upper one, so the result has at least 3 sides even
        // if the device allowed fewer points.
        KXpolysides = u2 < 3 ? 3 : u2;
        return ES_NORMAL;
    }
    case P_ICON:
        if (ep.getuint4(u4, line, column, EE_STACK_NOTNUM) != ES_NORMAL)
            return ES_ERROR;
        // The device is told when the id differs, so setting the same icon again costs nothing.
        if (u4 != KXiconid) {
            KXiconid = u4;
            if (KXscreen != nullptr)
                KXscreen->seticon(u4);
        }
        return ES_NORMAL;
    case P_STARTANGLE:
        if (ep.getuint2(u2, line, column, EE_SETTING_STARTANGLE) != ES_NORMAL)
            return ES_ERROR;
        // A start angle is a direction, so a full turn is the same as none: 360 is stored as 0 and
        // 450 as 90.
        KXstartangle = u2 % 360;
        return ES_NORMAL;
    case P_ARCANGLE:
        if (ep.getuint2(u2, line, column, EE_SETTING_ARCANGLE) != ES_NORMAL)
            return ES_ERROR;
        // An arc angle is an extent, so 360 must survive as a full circle: the remainder is taken
        // by 361. 360 stays 360, 361 becomes 0 and 400 becomes 39.
        KXarcangle = u2 % 361;
        return ES_NORMAL;
    case P_BRUSH:
    case P_ERASER:
    case P_SPRAY:
        // Brushes are images, which this engine does not hold: no id names one.
        if (ep.getuint4(u4, line, column, EE_SETTING_BRUSH) != ES_NORMAL)
            return ES_ERROR;
        KXE_execerror(EE_SETTING_NOBRUSH, line, column, ep);
        return ES_ERROR;
    case P_BRUSHPATTERN:
    case P_PENPATTERN: {
        // Patterns are images too.
        bool brush = which == P_BRUSHPATTERN;
        if (ep.getuint4(u4, line, column, brush ? EE_SETTING_BRUSHPATTERN : EE_SETTING_PENPATTERN) !=
            ES_NORMAL)
            return ES_ERROR;
        KXE_execerror(brush ? EE_SETTING_NOBRUSHPATTERN : EE_SETTING_NOPENPATTERN, line, column, ep);
        return ES_ERROR;
    }

    case P_ICONMENU:
        replacetext(KXiconmenu, valuetext(ep), true);
        // Called after the replacement, so the device gets the new text, or null when the value
        // was empty, and not the pointer that was just freed.
        if (KXscreen != nullptr)
            KXscreen->seticonmenu(KXiconmenu);
        return ES_NORMAL;
    case P_FILETYPE:
    case P_STACKFILETYPE: {
        // The creator and type are eight characters at most.
        char *type = which == P_FILETYPE ? KXfiletype : KXstackfiletype;
        KXString s = valuetext(ep);
        // A longer value is cut to its first eight characters without an error. With the
        // terminator that takes nine bytes, which both buffers must have.
        uint32_t n = s.getlength() < 8 ? s.getlength() : 8;
        if (n != 0)
            memcpy(type, s.getstring(), n);
        type[n] = '\0';
        return ES_NORMAL;
    }
    case P_BEEPSOUND: {
        std::string sound(valuetext(ep).getstring() == nullptr
                              ? ""
                              : std::string(valuetext(ep).getstring(), valuetext(ep).getlength()));
        // The device takes a terminated text, hence the std::string. Without a device this setting
        // fails, unlike most device settings here, because nothing else holds the sound.
        if (KXscreen == nullptr || !KXscreen->setbeepsound(sound.c_str()))
            return ES_ERROR;
        return ES_NORMAL;
    }

    // Properties with rules of their own.
    case P_CURSOR:
        if (checkcursor(ep, u4, line, column) != ES_NORMAL)
            return ES_ERROR;
        KXcursorid = u4;
        return ES_NORMAL;
    case P_DEFAULTCURSOR:
        if (checkcursor(ep, u4, line, column) != ES_NORMAL)
            return ES_ERROR;
        KXdefaultcursorid = u4;
        return ES_NORMAL;
    case P_DEFAULTSTACK: {
        // The stack is looked up by name before anything is stored, so an unknown name keeps the
        // current default stack.
        KXStack *stack = KXdispatcher != nullptr ? KXdispatcher->findstackname(valuetext(ep)) : nullptr;
        if (stack == nullptr) {
            KXE_execerror(EE_SETTING_NODEFAULTSTACK, line, column, ep);
            return ES_ERROR;
        }
        // Both pointers are set together, so the running default and the static one agree after a
        // script sets the stack.
        KXdefaultstackptr = KXstaticdefaultstackptr = stack;
        return ES_NORMAL;
    }
    case P_TRACESTACK: {
        KXString name = valuetext(ep);
        // An empty name switches the setting off by storing null. That differs from an unknown
        // name, which is an error and keeps the old stack.
        if (name.getlength() == 0) {
            KXtracestackptr = nullptr;
            return ES_NORMAL;
        }
        KXStack *stack = KXdispatcher != nullptr ? KXdispatcher->findstackname(name) : nullptr;
        if (stack == nullptr) {
            KXE_execerror(EE_SETTING_TRACESTACK, line, column, ep);
            return ES_ERROR;
        }
        KXtracestackptr = stack;
        return ES_NORMAL;
    }
    case P_DEFAULTMENUBAR: {
        // The group is looked for in the current default stack, so a script has to set the default
        // stack first if the menu bar is in another one.
        KXObject *group = findgroup(KXdefaultstackptr, valuetext(ep));
        if (group == nullptr) {
            KXE_execerror(EE_SETTING_NOMENUBAR, line, column, ep);
            return ES_ERROR;
        }
        KXdefaultmenubar = static_cast<KXGroup *>(group);
        if (KXscreen != nullptr)
            KXscreen->updatemenubar(false);
        return ES_NORMAL;
    }
    case P_EDITBACKGROUND:
        if (KXdefaultstackptr == nullptr) {
            KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
            return ES_ERROR;
        }
        // The default stack holds this property, so it converts the value and reports its own
        // errors; the audio clip template does the same for the two play settings below.
        return KXdefaultstackptr->setprop(0, P_EDITBACKGROUND, ep, KXString(), KXString(), false);
    case P_PLAYLOUDNESS:
    case P_PLAYDESTINATION:
        if (KXtemplateaudio == nullptr) {
            KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
            return ES_ERROR;
        }
        return KXtemplateaudio->setprop(0, Properties(which), ep, KXString(), KXString(), false);
    case P_DEFAULTFOLDER:
        // The default folder cannot be changed through this engine's services yet.
        setresult("can't open directory");
        return ES_NORMAL;
    case P_COLORMAP:
        // There is no colour table to change.
        KXE_execerror(EE_SETTING_COLORMAP, line, column);
        return ES_ERROR;
    case P_PAINTCOMPRESSION: {
        KXString s = valuetext(ep);
        // A text that is none of the three words is no error and stores 6.
        KXpaintcompression = equalword(s, "png") ? 7 : equalword(s, "jpeg") ? 5 : equalword(s, "gif") ? 4 : 6;
        return ES_NORMAL;
    }
    case P_SELECTIONMODE:
        // Any other text counts as not intersecting and is accepted without an error.
        KXselectintersect = equalword(valuetext(ep), "intersect");
        return ES_NORMAL;
    case P_WINDOWBOUNDINGRECT: {
        int16_t l, t, r, bt;
        if (!KXU_stoi2x4(valuetext(ep), l, t, r, bt)) {
            KXE_execerror(EE_SETTING_WINDOWRECT, 0, 0, ep);
            return ES_ERROR;
        }
        // The value is left, top, right, bottom, while the global holds a corner and a size:
        // "10,20,110,220" gives width 100 and height 200. The differences are taken in 32 bits,
        // because two 16-bit edges can be up to 65535 apart.
        int32_t w = int32_t(r) - l;
        int32_t h = int32_t(bt) - t;
        KXwbr.x = l;
        KXwbr.y = t;
        // An empty or reversed rectangle gets a size of 1, so a negative difference is not turned
        // into a huge unsigned one.
        KXwbr.width = uint16_t(w < 1 ? 1 : w);
        KXwbr.height = uint16_t(h < 1 ? 1 : h);
        return ES_NORMAL;
    }
    case P_SCREENMOUSELOC: {
        int16_t x, y;
        if (!KXU_stoi2x2(valuetext(ep), x, y)) {
            KXE_execerror(EE_SETTING_SCREENMOUSELOC, 0, 0, ep);
            return ES_ERROR;
        }
        if (KXscreen != nullptr)
            KXscreen->setmouse(x, y);
        return ES_NORMAL;
    }
    case P_DRAGIMAGEOFFSET: {
        int16_t x, y;
        if (!KXU_stoi2x2(valuetext(ep), x, y)) {
            KXE_execerror(EE_SETTING_DRAGIMAGEOFFSET, line, column);
            return ES_ERROR;
        }
        // Both parts are written after the whole pair has parsed, so a bad value cannot change
        // just one of them.
        KXdragimageoffset.x = x;
        KXdragimageoffset.y = y;
        return ES_NORMAL;
    }
    case P_DRAGACTION: {
        // The numbers are single bits, the same ones allowableDragActions combines below; a word
        // added here needs the same bit there.
        KXString s = valuetext(ep);
        if (equalword(s, "copy"))
            KXdragaction = 2;
        else if (equalword(s, "move"))
            KXdragaction = 1;
        else if (equalword(s, "link"))
            KXdragaction = 4;
        else if (equalword(s, "none"))
            KXdragaction = 0;
        else {
            KXE_execerror(EE_SETTING_DRAGACTION, line, column);
            return ES_ERROR;
        }
        return ES_NORMAL;
    }
    case P_ALLOWABLEDRAGACTIONS: {
        KXString s = valuetext(ep);
        uint32_t actions = 0;
        const char *p = s.getstring();
        uint32_t n = s.getlength();
        uint32_t start = 0;
        // An empty value skips the loop and stores 0, no action allowed. "copy,link" gives 2 | 4 =
        // 6. The word "none" is not accepted in this list.
        for (uint32_t i = 0; n != 0 && i <= n; i++) {
            if (i != n && p[i] != ',')
                continue;
            KXString word(p + start, i - start);
            if (equalword(word, "copy"))
                actions |= 2;
            else if (equalword(word, "move"))
                actions |= 1;
            else if (equalword(word, "link"))
                actions |= 4;
            else {
                KXE_execerror(EE_SETTING_DRAGACTION, line, column);
                return ES_ERROR;
            }
            start = i + 1;
        }
        // Stored after the last word was recognised, so one unknown word leaves the old set in
        // place.
        KXallowabledragactions = actions;
        return ES_NORMAL;
    }
    case P_DRAGDATA:
    case P_CLIPBOARDDATA:
        // The key must evaluate; the data cannot be stored without a clipboard.
        if (customindex != nullptr) {
            // The key is evaluated in an exec point of its own, because ep holds the value being
            // set and is still needed for the error below.
            KXExecPoint keyep(ep);
            if (customindex->eval(keyep) != ES_NORMAL) {
                KXE_execerror(EE_PROPERTY_BADKEY, line, column);
                return ES_ERROR;
            }
        }
        KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
        return ES_ERROR;
    case P_DIALOGDATA:
        // The null test comes first and guards the assignment. A value the variable does not take
        // gives the same error as a missing variable.
        if (KXdialogdata == nullptr || !KXdialogdata->value.assign(ep)) {
            KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
            return ES_ERROR;
        }
        return ES_NORMAL;
    case P_LOOKANDFEEL: {
        // The comparison takes the full names. A text that is none of the three stores 2 and adds
        // no error.
        KXString s = valuetext(ep);
        if (equalword(s, "Windows 95"))
            KXlook = 5;
        else if (equalword(s, "Macintosh"))
            KXlook = 4;
        else if (!equalword(s, "Appearance Manager"))
            KXlook = 2;
        // The native theme does not load in this engine: "Appearance Manager" changes nothing.
        return ES_NORMAL;
    }
    case P_BACKDROP: {
        KXString s = valuetext(ep);
        // A null global stands for "none". Comparing with the current name first means that
        // setting the same backdrop again leaves the device alone.
        KXString current(KXbackdropcolor == nullptr ? "none" : KXbackdropcolor);
        if (s.equalnocase(current))
            return ES_NORMAL;
        KXColor black = {0, 0, 0, 0};
        // Turning the backdrop off frees the name and leaves null, so the setting goes back to
        // "none" whichever of the two words was used.
        if (equalword(s, "none") || equalword(s, "0")) {
            delete[] KXbackdropcolor;
            KXbackdropcolor = nullptr;
            if (KXscreen != nullptr) {
                KXscreen->disablebackdrop(false);
                KXscreen->configurebackdrop(black, nullptr, nullptr);
            }
            return ES_NORMAL;
        }
        replacetext(KXbackdropcolor, s, false);
        // Without colour parsing or pattern images the backdrop is black.
        if (KXscreen != nullptr) {
            // The backdrop is configured before it is enabled, so it does not appear with its
            // earlier look.
            KXscreen->configurebackdrop(black, nullptr, nullptr);
            KXscreen->enablebackdrop(false);
        }
        return ES_NORMAL;
    }
    case P_STACKFILEVERSION: {
        int32_t v = parseversion(valuetext(ep));
        // "2.4" gives 2400, the lowest version accepted, and "2.7" gives 2700. The -1 of an
        // unreadable text also fails here, and the range test makes the cast below lossless.
        if (v < 2400 || v > 2701) {
            KXE_execerror(EE_SETTING_STACKFILEVERSION, 0, 0, ep);
            return ES_ERROR;
        }
        KXstackfileversion = uint16_t(v);
        return ES_NORMAL;
    }
    case P_FTPPROXY: {
        KXString s = valuetext(ep);
        // An empty value removes the proxy: the host becomes null and the port 0.
        if (s.getlength() == 0) {
            delete[] KXftpproxyhost;
            KXftpproxyhost = nullptr;
            KXftpproxyport = 0;
            return ES_NORMAL;
        }
        KXString host, port;
        s.split(':', host, port);
        uint16_t p = 80;
        // The port is optional: "myhost:8080" gives 8080, while "myhost" and "myhost:abc" both
        // give 80. It is assigned again after a failed conversion, so the default does not depend
        // on what the conversion left in p.
        if (port.getstring() != nullptr && !KXU_stoui2(port, p))
            p = 80;
        replacetext(KXftpproxyhost, host, false);
        KXftpproxyport = p;
        return ES_NORMAL;
    }
    case P_RECORDCOMPRESSION:
    case P_RECORDINPUT: {
        KXString s = valuetext(ep);
        if (s.getlength() != 4) {
            KXE_execerror(which == P_RECORDCOMPRESSION ? EE_SETTING_RECORDCOMPRESSION
                                                       : EE_SETTING_RECORDINPUT,
                          line, column, ep);
            return ES_ERROR;
        }
        // The bytes are read as unsigned, so a character above 127 is not sign-extended over its
        // neighbours when the four are combined.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(s.getstring());
        // The first character goes into the highest byte whatever the machine's byte order: "abcd"
        // becomes 0x61626364.
        uint32_t code4 = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        (which == P_RECORDCOMPRESSION ? KXrecordcompression : KXrecordinput) = code4;
        return ES_NORMAL;
    }
    case P_RECORDFORMAT: {
        KXString s = valuetext(ep);
        // Any text other than the three words stores 16 and is not an error.
        KXrecordformat = equalword(s, "aiff")   ? 13
                         : equalword(s, "wave") ? 14
                         : equalword(s, "ulaw") ? 15
                                                : 16;
        return ES_NORMAL;
    }
    case P_BREAKPOINTS:
        setbreakpoints(ep);
        return ES_NORMAL;
    case P_WATCHEDVARIABLES:
        setwatchedvariables(ep);
        return ES_NORMAL;
    case P_DEBUGCONTEXT:
        setdebugcontext(ep);
        return ES_NORMAL;
    case P_DASHES: {
        KXString s = valuetext(ep);
        // The numbers are collected aside first, so a bad item returns before the current pattern
        // is touched. "4,2" ends as an array of two with a count of 2; an empty value ends as null
        // and 0.
        std::vector<int16_t> dashes;
        const char *p = s.getstring();
        uint32_t n = s.getlength();
        uint32_t start = 0;
        for (uint32_t i = 0; n != 0 && i <= n; i++) {
            if (i != n && p[i] != ',')
                continue;
            int16_t d;
            if (!KXU_stoi2(KXString(p + start, i - start), d)) {
                KXE_execerror(EE_SETTING_DASHES, line, column, ep);
                return ES_ERROR;
            }
            dashes.push_back(d);
            start = i + 1;
        }
        int16_t *copy = nullptr;
        if (!dashes.empty()) {
            copy = new int16_t[dashes.size()];
            memcpy(copy, dashes.data(), dashes.size() * sizeof(int16_t));
        }
        // The new array is complete before the old one is deleted. The global owns it, and the
        // pointer and the count have to change together.
        delete[] KXdashes;
        KXdashes = copy;
        KXndashes = uint16_t(dashes.size());
        return ES_NORMAL;
    }

    // The printer's settings: the value is checked, but no printer takes it.
    case P_PRINTCARDBORDERS:
    case P_PRINTROWSFIRST:
    case P_PRINTCOLORS:
    case P_PRINTCOLLATE:
    case P_PRINTROTATED: {
        // A badly formed value and a good one both end in ES_ERROR; they differ in the error
        // added.
        if (!KXU_stob(valuetext(ep), b)) {
            KXE_execerror(EE_SETTING_PRINTER, line, column, ep);
            return ES_ERROR;
        }
        KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
        return ES_ERROR;
    }
    case P_PRINTPAPERORIENTATION:
    case P_PRINTDUPLEX:
    case P_PRINTEROUTPUT:
    case P_PRINTGUTTERS:
    case P_PRINTPAPERSIZE:
    case P_PRINTMARGINS:
    case P_PRINTSCALE:
    case P_PRINTPAPERSCALE:
    case P_PRINTCOPIES:
    case P_PRINTRANGES: {
        // The inner switch does no more than judge the form of the value, and what is parsed into
        // the locals is discarded. A new printer property needs both a label above and a case
        // here, otherwise the default checks it as a page-range list.
        KXString s = valuetext(ep);
        bool ok;
        int16_t a, c, d, e;
        switch (which) {
        case P_PRINTPAPERORIENTATION:
            ok = equalword(s, "portrait") || equalword(s, "reverse portrait") || equalword(s, "landscape") ||
                 equalword(s, "reverse landscape");
            break;
        case P_PRINTDUPLEX:
            ok = equalword(s, "none") || equalword(s, "short edge") || equalword(s, "long edge");
            break;
        case P_PRINTEROUTPUT:
            // "file:" has five characters, so the length test demands at least one more after it:
            // "file:" alone is badly formed.
            ok = equalword(s, "preview") || equalword(s, "device") ||
                 (s.getlength() > 5 && KXString(s.getstring(), 5).equalnocase(KXString("file:")));
            break;
        case P_PRINTGUTTERS:
        case P_PRINTPAPERSIZE:
            ok = KXU_stoi2x2(s, a, c);
            break;
        case P_PRINTMARGINS:
            ok = KXU_stoi2x4(s, a, c, d, e);
            break;
        case P_PRINTSCALE:
        case P_PRINTPAPERSCALE:
            ok = KXU_stor8(s, r8);
            break;
        case P_PRINTCOPIES:
            ok = KXU_stoi4(s, i4);
            break;
        default:
            ok = parseranges(s);
            break;
        }
        KXE_execerror(ok ? EE_PROPERTY_CANTSET : EE_SETTING_PRINTER, line, column, ep);
        return ES_ERROR;
    }
    case P_PRINTCOMMAND:
    case P_PRINTFONTTABLE:
    case P_PRINTTITLE:
    case P_PRINTERNAME:
    case P_PRINTERSETTINGS:
        // These texts have no form to check, so they are refused straight away.
        KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
        return ES_ERROR;

    // Held by subsystems this engine does not have yet.
    case P_UMASK:
        // The number is checked first, so a badly formed mask gets its own error and a good one
        // the general refusal.
        if (ep.getuint4(u4, line, column, EE_SETTING_UMASK) != ES_NORMAL)
            return ES_ERROR;
        KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
        return ES_ERROR;
    case P_TOOL:
    case P_ACCENTCOLOR:
    case P_HILITECOLOR:
    case P_SELECTIONHANDLECOLOR:
    case P_LINKCOLOR:
    case P_LINKHILITECOLOR:
    case P_LINKVISITEDCOLOR:
        KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
        return ES_ERROR;
    case P_BRUSHCOLOR:
    case P_PENCOLOR:
        // Colours are parsed by the windowed screen device; without it none parses.
        KXE_execerror(EE_SETTING_BADCOLOR, line, column, ep);
        return ES_ERROR;

    // Accepted and ignored.
    case P_PRINTTEXTALIGN:
    // The value is not looked at, so even one of the wrong type succeeds.
    case P_PRINTTEXTFONT:
    case P_PRINTTEXTHEIGHT:
    case P_PRINTTEXTSIZE:
    case P_PRINTTEXTSTYLE:
    case P_BUFFERMODE:
    case P_MULTIEFFECT:
    case P_EDITSCRIPTS:
    case P_COLORWORLD:
    case P_ALLOWKEYINFIELD:
    case P_REMAPCOLOR:
    case P_ALLOWFIELDREDRAW:
    case P_STACKFILES:
    case P_EDITMENUS:
    case P_FILLBACK:
    case P_PENBACK:
    case P_TEXTALIGN:
    case P_TEXTFONT:
    case P_TEXTHEIGHT:
    case P_TEXTSIZE:
    case P_TEXTSTYLE:
    case P_MENUBAR:
        return ES_NORMAL;

    // Read-only.
    case P_AVAILABLEPRINTERS:
    case P_PRINTERFEATURES:
    case P_PRINTRECT:
    case P_PRINTPAPERRECT:
    case P_PRINTPAGENUMBER:
    case P_EXECUTIONCONTEXTS:
    case P_ADDRESS:
    case P_LIBRARIES:
    case P_RECENTCARDS:
    case P_RECENTNAMES:
    case P_URLRESPONSE:
    default:
        // The default shares this error, so a property number that has neither a table row nor a
        // case is refused like a read-only one.
        KXE_execerror(EE_PROPERTY_NOTANOBJECT, line, column, ep);
        return ES_ERROR;
    }
}
