// The dispatch of object properties through the kinds' tables: the kind's row, else its base
// kind's, runs; a row's kind reads flag bits without a function; refused rows give their
// errors.
#include "proptable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "error.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "literal.h"
#include "numconv.h"
#include "object.h"
#include "util.h"

namespace
{

// The value being set as the token of an error, when it is a text.
KXString valuetoken(KXExecPoint &ep)
{
    return ep.getformat() == VF_STRING || ep.getformat() == VF_BOTH ? ep.getsvalue() : KXString();
}

// Gives the property's value, not the raw bit: for the two NOT kinds a clear bit reads as true.
// Both the default reading in KXPropTable::get and the change test in KXP_setflagbit rely on this.
// Kinds not listed fall to the object's state bits.
bool flagvalue(const KXObject &object, const KXPropRow &row)
{
    switch (row.kind) {
    case PK_FLAG:
        return object.getflag(row.bit);
    case PK_NOTFLAG:
        return !object.getflag(row.bit);
    case PK_EXTRAFLAG:
        return object.getextraflag(uint8_t(row.bit));
    case PK_NOTEXTRAFLAG:
        return !object.getextraflag(uint8_t(row.bit));
    default:
        return object.getstate(row.bit);
    }
}

} // namespace

// A row holding this function leaves that direction to the base kind: ES_PASS makes
// KXPropTable::get and set go on to the next table, while the row's other direction can still be
// handled here.
Exec_stat KXP_pass(KXPropCall &)
{
    return ES_PASS;
}

KXString KXP_valueof(KXExecPoint &ep)
{
    return ep.textvalue();
}

Exec_stat KXP_error(uint16_t code, const KXString &value)
{
    return KXE_execerror(code, 0, 0, value);
}

Exec_stat KXP_true(KXPropCall &call)
{
    call.ep.setsvalue(KXtruemcstring);
    return ES_NORMAL;
}

Exec_stat KXP_ignore(KXPropCall &)
{
    return ES_NORMAL;
}

// The row's text wins when there is one; otherwise its min, which serves here as the constant and
// not as a limit, is given as an unsigned number.
Exec_stat KXP_getconstant(KXPropCall &call)
{
    if (call.row->text != nullptr)
        call.ep.copysvalue(call.row->text);
    else
        call.ep.setuint(uint32_t(call.row->min));
    return ES_NORMAL;
}

// Accepts whatever value is given without looking at it. As no change is reported, the row's
// changed function runs only if the row lacks PO_CHANGED.
Exec_stat KXP_setconstant(KXPropCall &call)
{
    return KXP_done(call, false);
}

Exec_stat KXP_empty(KXPropCall &call)
{
    call.ep.setempty();
    return ES_NORMAL;
}

Exec_stat KXP_forceredraw(KXPropCall &call)
{
    KXObject &o = call.object;
    if (o.getopened() != 0)
        o.redrawme(o.getrect(), true);
    return ES_NORMAL;
}

namespace
{

// The property number the object's slot functions know a slot row by.
Properties slotproperty(const KXPropRow &row)
{
    // For the single-slot kinds the row's bit is a slot number, not a mask, and is added to the
    // first property of its run. The numbers after P_FOREGROUNDPIXEL, P_FOREGROUNDCOLOR and
    // P_FOREGROUNDPATTERN must therefore follow the slot order: a PK_COLOR row with bit 2 means
    // P_FOREGROUNDCOLOR + 2.
    switch (row.kind) {
    case PK_PIXEL:
        return Properties(P_FOREGROUNDPIXEL + row.bit);
    case PK_COLOR:
        return Properties(P_FOREGROUNDCOLOR + row.bit);
    case PK_PATTERN:
        return Properties(P_FOREGROUNDPATTERN + row.bit);
    case PK_COLORS:
        return P_COLORS;
    default:
        return P_PATTERNS;
    }
}

} // namespace

Exec_stat KXP_getslot(KXPropCall &call)
{
    return call.object.getslotprop(slotproperty(*call.row), call.ep, call.effective);
}

// The object's own setters parse and store the text. A successful set counts as a change even if
// the value was the same, so PO_CHANGED does not hold back the row's changed function here.
Exec_stat KXP_setslot(KXPropCall &call)
{
    KXObject &o = call.object;
    KXString value = KXP_valueof(call.ep);
    uint16_t slot = uint16_t(call.row->bit);
    bool ok;
    switch (call.row->kind) {
    case PK_PIXEL:
        ok = o.setpixel(slot, value);
        break;
    case PK_COLOR:
        ok = o.setcolor(slot, value);
        break;
    case PK_PATTERN:
        ok = o.setpattern(slot, value);
        break;
    case PK_COLORS:
        ok = o.setcolors(value);
        break;
    default:
        ok = o.setpatterns(value);
        break;
    }
    if (!ok)
        return ES_ERROR;
    return KXP_done(call, true);
}

// The row's bit is the number of the property to ask of the parent, not a flag. An object without
// a parent answers empty rather than with an error.
Exec_stat KXP_getowner(KXPropCall &call)
{
    KXObject *owner = call.object.getparent();
    if (owner == nullptr) {
        call.ep.setempty();
        return ES_NORMAL;
    }
    return owner->getprop(0, Properties(call.row->bit), call.ep, KXString("", 0), false);
}

bool KXP_flagon(const KXPropCall &call)
{
    return flagvalue(call.object, *call.row);
}

Exec_stat KXP_relatedprop(KXPropCall &call, KXObject *related)
{
    if (related == nullptr) {
        call.ep.setsvalue(KXString("", 0));
        return ES_NORMAL;
    }
    return related->getprop(0, Properties(call.row->bit), call.ep, KXString("", 0), false);
}

Exec_stat KXP_redrawn(KXPropCall &call)
{
    if (call.object.getopened() != 0)
        call.object.redrawme(call.object.getrect(), false);
    return ES_NORMAL;
}

// Works one way only: with the row's bit on, the flags in also are switched on too, but clearing
// the bit leaves them as they are.
Exec_stat KXP_bringflags(KXPropCall &call)
{
    if (call.object.getflag(call.row->bit))
        call.object.setflag(true, call.row->also);
    return ES_NORMAL;
}

// The reverse of KXP_bringflags: as long as a flag in also is on, the row's bit is switched on
// again, so run after a set it undoes a clearing of that bit.
Exec_stat KXP_keepflag(KXPropCall &call)
{
    if (call.object.getflag(call.row->also))
        call.object.setflag(true, call.row->bit);
    return ES_NORMAL;
}

// For a PO_OPTIONAL row the flag in bit says whether the property has a value at all. True tells
// the caller to go on and give the stored value; false means the empty answer is already in place.
bool KXP_optionalget(KXPropCall &call)
{
    if ((call.row->options & PO_OPTIONAL) == 0 || call.object.getflag(call.row->bit))
        return true;
    call.ep.setsvalue(KXString("", 0));
    return false;
}

// True tells the caller to parse and store the value, then call KXP_optionalstored. False means
// the value was empty and the set is complete: only the flag is cleared, the stored member stays,
// and changed tells whether there was a value to remove.
bool KXP_optionalset(KXPropCall &call, bool &changed)
{
    changed = false;
    if ((call.row->options & PO_OPTIONAL) == 0 || !KXP_valueof(call.ep).empty())
        return true;
    changed = call.object.getflag(call.row->bit);
    call.object.setflag(false, call.row->bit);
    return false;
}

void KXP_optionalstored(KXPropCall &call, bool &changed)
{
    if ((call.row->options & (PO_OPTIONAL | PO_MARKED)) == 0)
        return;
    // Read before the flag is switched on below. Storing 5 over a leftover 5 whose flag was off is
    // still a change, since the property read as empty until now.
    changed = changed || !call.object.getflag(call.row->bit);
    call.object.setflag(true, call.row->bit);
}

Exec_stat KXP_setflagbit(KXPropCall &call)
{
    KXString s = KXP_valueof(call.ep);
    bool on;
    if (!KXU_stob(s, on))
        return KXP_error(call.row->error, s);
    KXObject &o = call.object;
    bool was = flagvalue(o, *call.row);
    // The NOT kinds store the opposite of what the script says: setting a PK_NOTFLAG property to
    // true clears its bit.
    bool bit = call.row->kind == PK_NOTFLAG || call.row->kind == PK_NOTEXTRAFLAG ? !on : on;
    switch (call.row->kind) {
    case PK_STATE:
        o.setstate(bit, call.row->bit);
        break;
    case PK_EXTRAFLAG:
    case PK_NOTEXTRAFLAG:
        o.setextraflag(bit, uint8_t(call.row->bit));
        break;
    default:
        o.setflag(bit, call.row->bit);
        break;
    }
    // Both sides are in the script's sense, was through flagvalue and on as parsed, so the
    // comparison also holds for the inverted kinds.
    return KXP_done(call, was != on);
}

namespace
{

// A number brought within the row's limits, when it has them.
template <class T> T limited(const KXPropRow &row, T value)
{
    // Equal limits mean no limits, so a row with min and max both 0 takes the whole range of its
    // type.
    if (row.min == row.max)
        return value;
    return value < T(row.min) ? T(row.min) : value > T(row.max) ? T(row.max) : value;
}

} // namespace

// The row's kind picks the parser and with it the range a number may have at all. With limits 1 to
// 100, the value 150 is refused if the row has PO_WITHIN and otherwise becomes 100. When this
// returns false the error has already been raised, so callers just return ES_ERROR.
bool KXP_parseinteger(KXPropCall &call, int64_t &value)
{
    KXString s = KXP_valueof(call.ep);
    bool ok;
    switch (call.row->kind) {
    case PK_INT16: {
        int16_t n;
        ok = KXU_stoi2(s, n);
        value = n;
        break;
    }
    case PK_UINT16: {
        uint16_t n;
        ok = KXU_stoui2(s, n);
        value = n;
        break;
    }
    case PK_UINT32: {
        uint32_t n;
        ok = KXU_stoui4(s, n);
        value = n;
        break;
    }
    default: {
        int32_t n;
        ok = KXU_stoi4(s, n);
        value = n;
        break;
    }
    }
    const bool within = (call.row->options & PO_WITHIN) != 0 && call.row->min != call.row->max;
    if (!ok || (within && (value < call.row->min || value > call.row->max))) {
        KXP_error(call.row->error, s);
        return false;
    }
    value = limited(*call.row, value);
    return true;
}

bool KXP_parsereal(KXPropCall &call, double &value)
{
    KXString s = KXP_valueof(call.ep);
    const KXPropRow &row = *call.row;
    // A NaN is within no limits: a row with real limits refuses it.
    const bool reallimits = row.low != row.high;
    const bool within = reallimits && (row.options & PO_WITHIN) != 0;
    if (!KXU_stor8(s, value) || (reallimits && std::isnan(value)) ||
        (within && (value < row.low || value > row.high))) {
        KXP_error(row.error, s);
        return false;
    }
    // The whole-number limits min and max only ever clamp here; PO_WITHIN refuses by low and high
    // alone. With low 0 and high 1 and no PO_WITHIN, 1.5 ends up as 1 in the step after this one.
    value = limited(row, value);
    if (reallimits)
        value = value < row.low ? row.low : value > row.high ? row.high : value;
    return true;
}

// Gives the index of the matching word, ignoring case; the row's max is the number of words here.
// A text that matches none becomes index 0 under PO_OTHERFIRST, and an empty one does so under
// PO_EMPTYFIRST without being compared.
bool KXP_parseword(KXPropCall &call, int64_t &value)
{
    KXString s = KXP_valueof(call.ep);
    if (s.getlength() == 0 && (call.row->options & PO_EMPTYFIRST) != 0) {
        value = 0;
        return true;
    }
    for (int32_t i = 0; i < call.row->max; i++)
        if (s.equalnocase(KXString(call.row->words[i]))) {
            value = i;
            return true;
        }
    if ((call.row->options & PO_OTHERFIRST) != 0) {
        value = 0;
        return true;
    }
    // A row without an error code fails silently; KXP_setflagfield then leaves the flags alone and
    // reports success.
    if (call.row->error != 0)
        KXP_error(call.row->error, s);
    return false;
}

// An index outside the list gives empty under PO_EMPTYPAST and the first word otherwise, so the
// list needs at least one word.
void KXP_putword(KXPropCall &call, int64_t index)
{
    if ((index < 0 || index >= call.row->max) && (call.row->options & PO_EMPTYPAST) != 0)
        call.ep.copysvalue("");
    else
        call.ep.copysvalue(call.row->words[index >= 0 && index < call.row->max ? index : 0]);
}

namespace
{

// The lowest bit of a flag field's mask: one step of the field's number.
uint32_t fieldstep(uint32_t mask)
{
    // For mask 0x30, ~mask + 1 is 0xFFFFFFD0, and the bits shared with the mask are 0x10. The mask
    // must not be 0, because KXP_getflagfield divides by the result.
    return mask & (~mask + 1);
}

} // namespace

Exec_stat KXP_getflagfield(KXPropCall &call)
{
    const uint32_t mask = call.row->bit;
    // With mask 0x30 and flags 0x25, the field is 0x20, which divided by the step 0x10 gives word
    // 2.
    KXP_putword(call, int64_t((call.object.getflags() & mask) / fieldstep(mask)));
    return ES_NORMAL;
}

Exec_stat KXP_setflagfield(KXPropCall &call)
{
    int64_t n;
    if (!KXP_parseword(call, n))
        return call.row->error == 0 ? ES_NORMAL : ES_ERROR;
    const uint32_t mask = call.row->bit;
    // Multiplying by the step moves the index into place: word 2 under mask 0x30 becomes 0x20. The
    // final mask keeps the flags next to the field from being touched.
    const uint32_t field = (uint32_t(n) * fieldstep(mask)) & mask;
    const bool changed = (call.object.getflags() & mask) != field;
    // Clears just those bits of the field that must be 0; the next call sets the others.
    call.object.setflag(false, mask & ~field);
    call.object.setflag(true, field);
    return KXP_done(call, changed);
}

// PO_NUMBER goes before PO_SIGNED, and both before the row's kind. Without either, a kind not
// listed is written unsigned, so -1 would read as 4294967295.
void KXP_putinteger(KXPropCall &call, int64_t value)
{
    if ((call.row->options & PO_NUMBER) != 0) {
        call.ep.setnvalue(double(value));
        return;
    }
    if ((call.row->options & PO_SIGNED) != 0) {
        call.ep.setint(int32_t(value));
        return;
    }
    switch (call.row->kind) {
    case PK_INT16:
    case PK_INT32:
        call.ep.setint(int32_t(value));
        break;
    case PK_REAL:
        call.ep.setnvalue(double(value));
        break;
    default:
        call.ep.setuint(uint32_t(value));
        break;
    }
}

void KXP_putunsigned(KXPropCall &call, uint32_t value)
{
    call.ep.setuint(value);
}

void KXP_putboolean(KXPropCall &call, bool value)
{
    call.ep.setsvalue(value ? KXString("true", 4) : KXString("false", 5));
}

void KXP_putsigned(KXPropCall &call, int32_t value)
{
    call.ep.setint(value);
}

void KXP_putbytes(KXPropCall &call, const std::vector<uint8_t> &bytes)
{
    call.ep.copysvalue(reinterpret_cast<const char *>(bytes.data()), uint32_t(bytes.size()));
}

void KXP_putreal(KXPropCall &call, double value)
{
    call.ep.setnvalue(value);
}

void KXP_putinformat(KXPropCall &call, double value)
{
    KXExecPoint &ep = call.ep;
    ep.setr8(value, ep.getnfwidth(), ep.getnftrailing(), ep.getnfforce());
}

void KXP_putinformat(KXPropCall &call, double value, uint16_t width, uint16_t trailing, uint16_t forced)
{
    call.ep.setr8(value, width, trailing, forced);
}

void KXP_puttext(KXPropCall &call, const char *text)
{
    call.ep.copysvalue(text);
}

void KXP_putstring(KXPropCall &call, const std::string &text)
{
    call.ep.copysvalue(text);
}

void KXP_putstring(KXPropCall &call, const KXString &text)
{
    call.ep.copysvalue(text.getstring(), text.getlength());
}

Exec_stat KXP_refuse(KXPropCall &call, uint16_t error)
{
    return KXE_execerror(error, 0, 0, valuetoken(call.ep));
}

std::string KXP_textcopy(KXPropCall &call)
{
    return call.ep.textcopy();
}

// The member must be null or a new[] string, which is freed here. Returns true when the text
// differs from before; a null member counts as different even from an empty value.
bool KXP_replacetext(char *&member, const KXString &value)
{
    bool same = member != nullptr && strlen(member) == value.getlength() &&
                memcmp(member, value.getstring(), value.getlength()) == 0;
    // Copied before the old text is freed, since the value may point into that very text.
    char *copy = KXU_newcopy(value);
    delete[] member;
    member = copy;
    return !same;
}

// The common end of the setters. It records the change in the call, where a PK_AFTER row of a
// derived kind looks for it, and then runs the row's changed function, whose result becomes that
// of the set. PO_CHANGED skips that function when nothing changed.
Exec_stat KXP_done(KXPropCall &call, bool changed)
{
    call.changed = changed;
    if (call.row->changed == nullptr || (!changed && (call.row->options & PO_CHANGED) != 0))
        return ES_NORMAL;
    return call.row->changed(call);
}

// Chooses by the property asked for, not by the row, so several rows can share it. The default
// gives the corners: x 10, y 20, width 100 and height 50 become "10,20,110,70".
Exec_stat KXP_formatted(KXPropCall &call, const KXRectangle &r)
{
    switch (call.which) {
    case P_FORMATTEDLEFT:
        call.ep.setint(r.x);
        break;
    case P_FORMATTEDTOP:
        call.ep.setint(r.y);
        break;
    case P_FORMATTEDWIDTH:
        call.ep.setuint(r.width);
        break;
    case P_FORMATTEDHEIGHT:
        call.ep.setuint(r.height);
        break;
    default: {
        char buffer[64];
        snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", r.x, r.y, r.x + r.width, r.y + r.height);
        call.ep.copysvalue(buffer, (uint32_t)strlen(buffer));
        break;
    }
    }
    return ES_NORMAL;
}

// Keeps pointers to the rows and the base table, so both must outlive it. The base must already be
// constructed, because its flag setter is copied now when none is given.
KXPropTable::KXPropTable(const KXPropRow *r, size_t n, const KXPropTable *b, KXPropFunction f)
    : rows(r), nrows(n), base(b), setflag(f != nullptr || b == nullptr ? f : b->setflag)
{
    uint32_t top = 0;
    for (size_t i = 0; i < nrows; i++)
        if (uint32_t(rows[i].which) > top)
            top = rows[i].which;
    index.assign(size_t(top) + 1, nullptr);
    // The first row wins when a property number occurs twice.
    for (size_t i = 0; i < nrows; i++)
        if (index[rows[i].which] == nullptr)
            index[rows[i].which] = &rows[i];
}

const KXPropRow *KXPropTable::own(uint32_t which) const
{
    return which < index.size() ? index[which] : nullptr;
}

// Finds the nearest row without running it. A get or set may still end at a row further down the
// chain, when this one passes.
const KXPropRow *KXPropTable::find(uint32_t which) const
{
    for (const KXPropTable *t = this; t != nullptr; t = t->base)
        if (const KXPropRow *row = t->own(which))
            return row;
    return nullptr;
}

Exec_stat KXPropTable::get(KXPropCall &call) const
{
    for (const KXPropTable *t = this; t != nullptr; t = t->base) {
        const KXPropRow *row = t->own(call.which);
        if (row == nullptr)
            continue;
        // Set before the row's function runs, because the helpers read kind, bit, limits and
        // errors from call.row.
        call.row = row;
        if (row->get != nullptr) {
            Exec_stat stat = row->get(call);
            if (stat == ES_PASS)
                continue;
            return stat;
        }
        // A row that is neither a flag nor has a get function ends the search with an error; the
        // base kinds are not tried.
        if (!KXP_isflag(row->kind))
            return KXE_execerror(row->geterror != 0 ? row->geterror : uint16_t(EE_OBJECT_GETNOPROP), 0, 0);
        bool on = flagvalue(call.object, *row);
        if (row->words != nullptr)
            call.ep.copysvalue(row->words[on ? 1 : 0]);
        else
            call.ep.setsvalue(on ? KXString("true", 4) : KXString("false", 5));
        return ES_NORMAL;
    }
    return KXE_execerror(EE_OBJECT_GETNOPROP, 0, 0);
}

Exec_stat KXPropTable::set(KXPropCall &call) const
{
    for (const KXPropTable *t = this; t != nullptr; t = t->base) {
        const KXPropRow *row = t->own(call.which);
        if (row == nullptr)
            continue;
        call.row = row;
        if (row->kind == PK_AFTER) {
            // The base kind does the actual storing first, so this row's changed function sees the
            // object with its new value.
            Exec_stat stat = t->base != nullptr ? t->base->set(call)
                                                : KXE_execerror(EE_OBJECT_NOTPROP, 0, 0, KXString("", 0));
            // The base table's set moved call.row to its own row; without this, KXP_done would run
            // that row's changed function a second time.
            call.row = row;
            if (stat != ES_NORMAL)
                return stat;
            // The base kind's row said whether the set changed the value.
            return KXP_done(call, call.changed);
        }
        KXPropFunction set = row->set;
        // The setter comes from the table that holds the row, not from the one the search began
        // in. A seterror marks a flag as not settable and keeps the general setter away from it.
        if (set == nullptr && KXP_isflag(row->kind) && row->seterror == 0)
            set = t->setflag;
        if (set != nullptr) {
            Exec_stat stat = set(call);
            if (stat == ES_PASS)
                continue;
            return stat;
        }
        if (row->seterror != 0)
            return KXE_execerror(row->seterror, 0, 0, valuetoken(call.ep));
        // A row with neither a setter nor an error of its own also stops the search, rather than
        // letting a base kind take the value.
        break;
    }
    return KXE_execerror(EE_OBJECT_NOTPROP, 0, 0, KXString("", 0));
}

// Counts nested locks and returns true only when the last one is released: unlocking at 2 leaves 1
// and returns false, unlocking at 1 returns true. Unlocking at 0 changes nothing.
bool KXP_lockcount(uint16_t &count, bool lock)
{
    if (lock) {
        // Stops at 65535, as wrapping round to 0 would read as unlocked.
        if (count < UINT16_MAX)
            count++;
        return false;
    }
    if (count == 0)
        return false;
    count--;
    return count == 0;
}

Exec_stat KXP_readcount(KXPropCall &call, uint16_t count)
{
    KXP_putboolean(call, count > 0);
    return ES_NORMAL;
}

Exec_stat KXP_setcount(KXPropCall &call, uint16_t &count, void (*unlocked)())
{
    bool lock;
    if (call.ep.getboolean(lock, 0, 0, call.row->error) != ES_NORMAL)
        return ES_ERROR;
    // The callback runs only on the step from 1 to 0, so inner unlocks and surplus ones do not
    // trigger it.
    if (KXP_lockcount(count, lock))
        unlocked();
    return ES_NORMAL;
}

// Checks the value as its kind and limits require, raising the row's error if it does not fit, and
// then drops it: nothing is stored and no change is reported.
Exec_stat KXP_setchecked(KXPropCall &call)
{
    if (call.row->kind == PK_REAL) {
        double d;
        if (!KXP_parsereal(call, d))
            return ES_ERROR;
    } else {
        int64_t n;
        if (!KXP_parseinteger(call, n))
            return ES_ERROR;
    }
    return KXP_done(call, false);
}
