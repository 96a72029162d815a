// The object properties' tables: one row per property that an object kind answers, and the
// dispatch of KXObject::getprop and setprop through the kind's table and its base kinds' tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "chunkterms.h"
#include "geometry.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "properties.h"

class KXObject;
class KXExecPoint;
struct KXPropRow;

// One reading or setting of a property, as the row's function sees it.
struct KXPropCall {
    KXObject &object;
    const KXPropRow *row;  // the row being run
    uint32_t partid;       // the card whose per-card data is meant (0: the current card)
    Properties which;      // the property number asked for (synonyms share it)
    KXExecPoint &ep;       // receives the value read, or holds the value to set
    const KXString &name;  // a custom property's name (empty when reading)
    const KXString &index; // a custom property's key
    bool effective;        // the value in force is meant (inherited from the owners)
    bool changed = false;  // a member row's hook: the set changed the value

    template <class T> T &as() const { return static_cast<T &>(object); }
};

// A row's reading or setting function. ES_PASS hands the call on to the base kind's row of the
// same property, as if this kind had no row for it.
typedef Exec_stat (*KXPropFunction)(KXPropCall &call);

// A row's follow-up after a successful set (a redraw, a new layout ...); its status is the set's.
typedef Exec_stat (*KXPropHook)(KXPropCall &call);

// How a row's value is held when it gives no function of its own, and for a member row how
// its text is read and written.
enum Prop_kind : uint8_t {
    PK_RULES,   // read and set only by the row's functions
    PK_FLAG,    // a bit of the flags word: reads "true" or "false"
    PK_NOTFLAG, // the opposite of a bit of the flags word
    PK_STATE,   // a bit of the state word
    // A member of the object (KXP_member): read and set by the table's own functions.
    PK_INT16,        // set from a 16-bit integer (KXU_stoi2), read as an integer
    PK_UINT16,       // set from an unsigned 16-bit integer (KXU_stoui2), read unsigned
    PK_INT32,        // set from a 32-bit integer (KXU_stoi4), read as an integer
    PK_UINT32,       // set from an unsigned 32-bit integer (KXU_stoui4), read unsigned
    PK_REAL,         // set from any number (KXU_stor8), read as a number
    PK_TEXT,         // a text: a new[] one the object owns (reads empty while null) or a std::string
    PK_ENUM,         // an integer member holding the index of one of the row's words: read as that word
                     // (an index past them as the first); a word that is none of them is the row's
                     // error with the value, or without an error changes nothing
    PK_CONSTANT,     // always reads the row's text; setting is refused, or ignored with PO_IGNORED
    PK_AFTER,        // read and set by the base kind's row; after a successful set the row's hook runs
    PK_EXTRAFLAG,    // a bit of the extra flags word: reads "true" or "false"
    PK_NOTEXTRAFLAG, // the opposite of a bit of the extra flags word
    // A colour or pattern slot (KXP_slot; the slot's number in bit): read and set by the
    // object's slot functions, the object redrawn after a set.
    PK_COLOR,    // the colour of a slot: its name or "r,g,b"
    PK_PIXEL,    // the pixel of a slot's colour
    PK_PATTERN,  // the pattern id of a slot
    PK_COLORS,   // the eight slots' colours, one a line
    PK_PATTERNS, // the eight slots' patterns, one a line
};

// A kind that reads a bit of one of the object's flag words.
constexpr bool KXP_isflag(Prop_kind kind)
{
    return kind == PK_FLAG || kind == PK_NOTFLAG || kind == PK_STATE || kind == PK_EXTRAFLAG ||
           kind == PK_NOTEXTRAFLAG;
}

// Options of a member or constant row.
enum Prop_options : uint16_t {
    PO_CHANGED = 1,       // the row's hook runs only when the set changed the value
    PO_IGNORED = 2,       // a constant row accepts any value and changes nothing
    PO_NUMBER = 4,        // an integer member reads as a number (in the number format), not as an integer
    PO_SIGNED = 8,        // an integer member of a row with its own setter reads signed (else unsigned)
    PO_EMPTYFIRST = 16,   // a word row: an empty value names the first word
    PO_OPTIONAL = 32,     // a member row: the member holds a value only while the row's bit of the
                          // flags word is set; it reads empty while the bit is clear, and an empty
                          // value clears the bit
    PO_COMPLEMENT = 64,   // a number member holds max minus the value (read back as max minus it)
    PO_EMPTYPAST = 128,   // an enum member past the row's words reads empty, not as the first word
    PO_MARKED = 256,      // a member row: a set also sets the row's bit of the flags word (the value is
                          // then kept, in the record say); a hook on a change also runs when the bit
                          // was clear
    PO_OTHERFIRST = 512,  // a word row: a value that names none of the words names the first (never an
                          // error)
    PO_UNSETEMPTY = 1024, // an unsigned member reads empty while it holds its type's largest value
                          // (the mark of a value not set)
    PO_ZEROEMPTY = 2048,  // a result row: an unsigned result reads empty while it is 0 (the mark of
                          // none)
    PO_WITHIN = 4096,     // a number row: a number outside min .. max (a real row: low .. high) is the
                          // row's error with the value, not brought to the nearer limit (the value's
                          // stored field cannot hold it)
};

struct KXPropRow {
    const char *name;   // the property word (the first of its synonyms)
    Properties which;   // its number
    Prop_kind kind;     // how it is held when it has no function of its own
    uint32_t bit;       // the bit of a flag kind
    uint16_t error;     // the error of a value of the wrong form (used by the row's setter)
    uint16_t geterror;  // without a getter: the error reading it gives (0: 348, not a property)
    uint16_t seterror;  // without a setter: the error setting it gives, with the value
                        // (0: 361, not a property, without the value)
    KXPropFunction get; // reads it; null: by its kind
    KXPropFunction set; // sets it; null: by its kind, or refused
    // Member rows: a number outside min .. max is brought to the nearer limit (min == max:
    // no limits); the hook runs after a successful set. Constant rows: text is what they read.
    int32_t min = 0;
    int32_t max = 0;
    KXPropHook changed = nullptr;
    uint16_t options = 0;
    const char *text = nullptr;
    const char *const *words = nullptr; // an enum row's words, max of them
    uint32_t also = 0;                  // flag rows: other bits of the flags word the row's bit goes with
    // Real rows (KXP_real): a number outside low .. high is brought to the nearer limit, and a
    // value that is no number (NaN) is the row's error (low == high: no limits).
    double low = 0;
    double high = 0;
};

// The rows of one object kind and the table of the kind it derives from. A kind's table lives
// with the kind's code, and the kind's proptable() returns it. A kind's row hides the base
// kind's row of the same number; a number that no table of the chain has is not a property of
// the kind (error 348 reading it, 361 setting it).
class KXPropTable
{
  public:
    template <size_t N>
    KXPropTable(const KXPropRow (&rows)[N], const KXPropTable *base, KXPropFunction setflag = nullptr)
        : KXPropTable(rows, N, base, setflag)
    {
    }
    KXPropTable(const KXPropRow *rows, size_t nrows, const KXPropTable *base, KXPropFunction setflag);
    KXPropTable(const KXPropTable &) = delete;
    KXPropTable &operator=(const KXPropTable &) = delete;

    Exec_stat get(KXPropCall &call) const;
    Exec_stat set(KXPropCall &call) const;

    // This kind's own row of a property number, null when it has none.
    const KXPropRow *own(uint32_t which) const;
    // The row that answers a property number: this kind's, else the nearest base kind's.
    const KXPropRow *find(uint32_t which) const;
    const KXPropTable *getbase() const { return base; }
    const KXPropRow *begin() const { return rows; }
    const KXPropRow *end() const { return rows + nrows; }

  private:
    const KXPropRow *rows;
    size_t nrows;
    const KXPropTable *base;
    KXPropFunction setflag; // sets a flag row without a setter of its own (the base's when not given)
    std::vector<const KXPropRow *> index; // this kind's rows by number
};

// A row function that hands the call on to the base kind's row: "as for any object".
Exec_stat KXP_pass(KXPropCall &call);
// A property that always reads "true" (KXP_true) and whose setting is accepted and ignored
// (KXP_ignore): kept for the scripts and files of older versions.
Exec_stat KXP_true(KXPropCall &call);
Exec_stat KXP_ignore(KXPropCall &call);
// Reads empty (an empty text that is also the number 0).
Exec_stat KXP_empty(KXPropCall &call);
// The hook of the settings of every object that change its look: an open object redraws its
// rect, even while it is hidden (KXP_redrawn leaves a hidden control alone).
Exec_stat KXP_forceredraw(KXPropCall &call);
// The formattedLeft, formattedTop, formattedWidth, formattedHeight or formattedRect of the
// rectangle the object's contents fill, as the call's property number asks.
Exec_stat KXP_formatted(KXPropCall &call, const KXRectangle &r);

// The property names whose values the properties array of an object of that kind holds
// (its row in kinds.cpp); null with count 0 for a kind without such a list.
const char *const *KXP_propertynames(Chunk_term kind, size_t &count);
// Reads the properties array of the object (customprops.cpp): an array of those properties'
// values, or empty for a kind without a list; partid: the card of per-card values.
Exec_stat KXP_getproperties(KXObject &object, uint32_t partid, KXExecPoint &ep);

// The exec point's value as text: empty for nothing or an array.
KXString KXP_valueof(KXExecPoint &ep);

// Reports error `code` with the value that was refused; gives ES_ERROR.
Exec_stat KXP_error(uint16_t code, const KXString &value);

// Row makers for the kinds' tables.
// A property read and set by its functions; error: the error of a value of the wrong form.
constexpr KXPropRow KXP_rules(const char *name, Properties which, KXPropFunction get, KXPropFunction set,
                              uint16_t error = 0)
{
    return {name, which, PK_RULES, 0, error, 0, 0, get, set};
}

// A flag row set by the table itself: "true" or "false" (any case), else the row's error with
// the value. The bit of the flags word (PK_FLAG), the state word (PK_STATE) or the extra flags
// word (PK_EXTRAFLAG) follows the value (the opposite for PK_NOTFLAG and PK_NOTEXTRAFLAG), then
// the hook runs (PO_CHANGED: only when the bit changed).
Exec_stat KXP_setflagbit(KXPropCall &call);
constexpr KXPropRow KXP_flagrow(const char *name, Properties which, Prop_kind kind, uint32_t bit,
                                uint16_t error, KXPropHook changed = nullptr, uint16_t options = 0)
{
    return {name, which, kind, bit, error, 0, 0, nullptr, KXP_setflagbit, 0, 0, changed, options};
}

// A flag row whose bit goes with others of the flags word. KXP_flagbrings: a set that leaves the
// row's bit on turns the bits of also on too (a list field is also locked). KXP_flagkeptby: the
// row's bit stays on while any bit of also is (a set to false is undone). The row's options are
// the flag row's (PO_CHANGED: only a set that changed the bit brings the others).
Exec_stat KXP_bringflags(KXPropCall &call);
Exec_stat KXP_keepflag(KXPropCall &call);
constexpr KXPropRow KXP_flagbrings(const char *name, Properties which, uint32_t bit, uint32_t also,
                                   uint16_t error, uint8_t options = 0)
{
    KXPropRow row = KXP_flagrow(name, which, PK_FLAG, bit, error, KXP_bringflags, options);
    row.also = also;
    return row;
}
constexpr KXPropRow KXP_flagkeptby(const char *name, Properties which, uint32_t bit, uint32_t also,
                                   uint16_t error)
{
    KXPropRow row = KXP_flagrow(name, which, PK_FLAG, bit, error, KXP_keepflag);
    row.also = also;
    return row;
}

// The follow-up of a set that only shows it: an open object redraws its rectangle.
Exec_stat KXP_redrawn(KXPropCall &call);

// The follow-up of a set that is one of the kind's own functions: KXP_then<&KXKind::function>
// as a row's hook. A function without arguments is called as it is; one that takes a boolean is
// given the flag row's value now in force (a flag passed on to a movie, say), or the argument the
// row names after the function (KXP_then<&KXKind::relayout, false>); one that takes a card's id,
// a property number and an exec point is given the call's card, property and value (a group
// hands the set on to its children).
bool KXP_flagon(const KXPropCall &call);

template <class P> struct KXPropHookOf;
template <class K, class R> struct KXPropHookOf<R (K::*)()> {
    using Kind = K;
    static constexpr bool flag = false;
    static constexpr bool given = false;
};
template <class K, class R> struct KXPropHookOf<R (K::*)(bool)> {
    using Kind = K;
    static constexpr bool flag = true;
    static constexpr bool given = false;
};
template <class K, class R> struct KXPropHookOf<R (K::*)(uint32_t, Properties, KXExecPoint &)> {
    using Kind = K;
    static constexpr bool flag = false;
    static constexpr bool given = true;
};

template <auto F, auto... A> Exec_stat KXP_then(KXPropCall &call)
{
    using Of = KXPropHookOf<decltype(F)>;
    typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
    if constexpr (sizeof...(A) != 0)
        (object.*F)(A...);
    else if constexpr (Of::flag)
        (object.*F)(KXP_flagon(call));
    else if constexpr (Of::given)
        (object.*F)(call.partid, call.which, call.ep);
    else
        (object.*F)();
    return ES_NORMAL;
}

// Follow-ups run one after another as a row's hook (a kind's function and then a redraw:
// KXP_hooks<KXP_then<&KXKind::function>, KXP_redrawn>); the first that does not succeed ends
// the set with its status, and those after it do not run. As a row's setter ending in KXP_pass,
// the base kind's row then sets the value (a step of the kind's own before it).
template <KXPropHook... H> Exec_stat KXP_hooks(KXPropCall &call)
{
    Exec_stat stat = ES_NORMAL;
    (void)((stat = H(call), stat == ES_NORMAL) && ...);
    return stat;
}

// A flag of every object whose set redraws it (KXP_flagrow with KXP_forceredraw), or that a
// setter of the kind's own sets.
constexpr KXPropRow KXP_flag(const char *name, Properties which, Prop_kind kind, uint32_t bit, uint16_t error,
                             KXPropFunction set = nullptr)
{
    return set == nullptr ? KXP_flagrow(name, which, kind, bit, error, KXP_forceredraw)
                          : KXPropRow{name, which, kind, bit, error, 0, 0, nullptr, set};
}

// A flag read as one of two words (words[0] while it is off, words[1] while on); setting it is
// error 361.
constexpr KXPropRow KXP_flagwords(const char *name, Properties which, Prop_kind kind, uint32_t bit,
                                  const char *const (&words)[2])
{
    return {name, which, kind, bit, 0, 0, 0, nullptr, nullptr, 0, 2, nullptr, 0, nullptr, words};
}

// The row with another reading function (a flag whose value in force is computed, say).
constexpr KXPropRow KXP_readby(KXPropRow row, KXPropFunction get)
{
    row.get = get;
    return row;
}

// The row with another setting function (a member the table reads whose setting has rules of
// its own).
constexpr KXPropRow KXP_setby(KXPropRow row, KXPropFunction set)
{
    row.set = set;
    return row;
}

// A property the base kind holds, with a follow-up of this kind after a successful set
// (PO_CHANGED: only when the base kind's row says the set changed the value).
constexpr KXPropRow KXP_after(const char *name, Properties which, KXPropHook changed, uint16_t options = 0)
{
    return {name, which, PK_AFTER, 0, 0, 0, 0, KXP_pass, nullptr, 0, 0, changed, options};
}

// The property of the owner that the row names (owner reads the owner's name ...); empty
// without an owner.
Exec_stat KXP_getowner(KXPropCall &call);
constexpr KXPropRow KXP_owner(const char *name, Properties which, Properties asked)
{
    return {name, which, PK_RULES, uint32_t(asked), 0, 0, 0, KXP_getowner, nullptr};
}

// ---- colour and pattern slots ----
// kind: PK_COLOR, PK_PIXEL or PK_PATTERN of the slot (DI_FORE ...), or PK_COLORS or PK_PATTERNS
// of all eight; error: the error the object's slot setter gives a bad value. With effective, an
// empty slot reads its owner's. The object redraws after a set.
Exec_stat KXP_getslot(KXPropCall &call);
Exec_stat KXP_setslot(KXPropCall &call);
constexpr KXPropRow KXP_slot(const char *name, Properties which, Prop_kind kind, uint16_t slot,
                             uint16_t error)
{
    return {name, which, kind, slot, error, 0, 0, KXP_getslot, KXP_setslot, 0, 0, KXP_forceredraw};
}

// A property that always reads the same text (KXP_constant) or unsigned number
// (KXP_constnumber); setting it is error 361, or with PO_IGNORED is accepted and changes
// nothing (after the hook, when the row has one).
Exec_stat KXP_getconstant(KXPropCall &call);
Exec_stat KXP_setconstant(KXPropCall &call);
constexpr KXPropRow KXP_constant(const char *name, Properties which, const char *text, uint16_t options = 0,
                                 KXPropHook changed = nullptr)
{
    return {name,
            which,
            PK_CONSTANT,
            0,
            0,
            0,
            0,
            KXP_getconstant,
            (options & PO_IGNORED) != 0 ? KXP_setconstant : nullptr,
            0,
            0,
            changed,
            options,
            text};
}

constexpr KXPropRow KXP_constnumber(const char *name, Properties which, int32_t number)
{
    return {name, which, PK_CONSTANT, 0, 0, 0, 0, KXP_getconstant, nullptr, number, number};
}

// A property that reads empty and whose setting is accepted and changes nothing, after which
// the hook runs.
constexpr KXPropRow KXP_ignored(const char *name, Properties which, KXPropHook hook)
{
    return {name, which, PK_RULES, 0, 0, 0, 0, KXP_empty, KXP_setconstant, 0, 0, hook};
}

// A property without a value of its own that reads 0: a value of the row's kind (PK_UINT16,
// PK_REAL ...) is accepted and changes nothing, any other is the row's error with the value.
Exec_stat KXP_setchecked(KXPropCall &call);
constexpr KXPropRow KXP_checked(const char *name, Properties which, Prop_kind kind, uint16_t error)
{
    return {name, which, kind, 0, error, 0, 0, KXP_getconstant, KXP_setchecked};
}

// ---- lock counts ----
// A count of locks the engine keeps (KXP_counter<&KXlockscreen, &KXU_screenunlocked>: a stack's
// lockScreen): reads "true" while above 0. Setting takes a boolean, else the row's error with the
// value: true takes a lock, false gives one back, and when the last lock goes the function given
// runs.
// KXP_lockcount takes (lock) or gives back one lock of a count, for these rows and the global
// setting of the same count alike: at the largest count it stays locked rather than wrapping
// round to unlocked, and an unlocked count stays at 0. True when the last lock went.
bool KXP_lockcount(uint16_t &count, bool lock);
Exec_stat KXP_readcount(KXPropCall &call, uint16_t count);
Exec_stat KXP_setcount(KXPropCall &call, uint16_t &count, void (*unlocked)());
template <uint16_t *C> Exec_stat KXP_getcounter(KXPropCall &call)
{
    return KXP_readcount(call, *C);
}
template <uint16_t *C, void (*U)()> Exec_stat KXP_setcounter(KXPropCall &call)
{
    return KXP_setcount(call, *C, U);
}
template <uint16_t *C, void (*U)()>
constexpr KXPropRow KXP_counter(const char *name, Properties which, uint16_t error)
{
    return {name, which, PK_RULES, 0, error, 0, 0, KXP_getcounter<C>, KXP_setcounter<C, U>};
}

// ---- member rows ----
// A row over one data member of the kind's class: KXP_member<&KXKind::member>(...). The row's
// kind says how the value is read and parsed; the member's own type (any integer, double or
// char *) is how it is stored, so a row can never name the wrong place or width. The class must
// let the table's code name the member (the kind's props struct is its friend).

template <class P> struct KXPropMemberOf;
template <class K, class T> struct KXPropMemberOf<T K::*> {
    using Kind = K;
    using Type = T;
};

// Parses the value being set as the row's kind asks and brings it within the row's limits;
// error row.error with the value when it is not such a number.
bool KXP_parseinteger(KXPropCall &call, int64_t &value);
bool KXP_parsereal(KXPropCall &call, double &value);
// The index of the row's word the value names (any case); false, with the row's error when it
// has one, for a value that names none (with PO_OTHERFIRST: the first word's index).
bool KXP_parseword(KXPropCall &call, int64_t &value);
void KXP_putword(KXPropCall &call, int64_t index);
// Writes a value read: a number as the row's kind reads it, a real, a text (null: empty).
void KXP_putinteger(KXPropCall &call, int64_t value);
void KXP_putreal(KXPropCall &call, double value);
void KXP_puttext(KXPropCall &call, const char *text);
void KXP_putstring(KXPropCall &call, const std::string &text);
void KXP_putstring(KXPropCall &call, const KXString &text);
// The value being set as a text.
std::string KXP_textcopy(KXPropCall &call);
// Sets an owned text member to a copy of the value; true when it changed.
bool KXP_replacetext(char *&member, const KXString &value);
// A number member's value as stored from the value set, and the value read from the stored
// one: the same, or with PO_COMPLEMENT max minus it.
constexpr int64_t KXP_stored(const KXPropRow &row, int64_t value)
{
    return (row.options & PO_COMPLEMENT) != 0 ? int64_t(row.max) - value : value;
}
// The end of a member row's set: runs the hook (PO_CHANGED: only when the value changed).
Exec_stat KXP_done(KXPropCall &call, bool changed);

// An optional member's bit: false (the value read empty, or an empty value set) when the row
// has PO_OPTIONAL and the bit is clear, or is cleared by the empty value being set. Once a
// value is stored the bit of an optional or marked member is set (changed: also when it was
// clear).
bool KXP_optionalget(KXPropCall &call);
bool KXP_optionalset(KXPropCall &call, bool &changed);
void KXP_optionalstored(KXPropCall &call, bool &changed);

template <auto M> Exec_stat KXP_getmember(KXPropCall &call)
{
    using Of = KXPropMemberOf<decltype(M)>;
    if (!KXP_optionalget(call))
        return ES_NORMAL;
    const typename Of::Type &v = static_cast<typename Of::Kind &>(call.object).*M;
    if constexpr (std::is_same_v<typename Of::Type, char *>)
        KXP_puttext(call, v != nullptr ? v : call.row->text);
    else if constexpr (std::is_integral_v<typename Of::Type>)
        if (call.row->kind == PK_ENUM)
            KXP_putword(call, int64_t(v));
        else if ((call.row->options & PO_UNSETEMPTY) != 0 &&
                 v == std::numeric_limits<typename Of::Type>::max())
            KXP_puttext(call, "");
        else
            KXP_putinteger(call, KXP_stored(*call.row, int64_t(v)));
    else if constexpr (std::is_same_v<typename Of::Type, std::string>)
        KXP_putstring(call, v);
    else if constexpr (std::is_floating_point_v<typename Of::Type>)
        KXP_putreal(call, v);
    else
        KXP_putinteger(call, int64_t(v));
    return ES_NORMAL;
}

template <auto M> Exec_stat KXP_setmember(KXPropCall &call)
{
    using Of = KXPropMemberOf<decltype(M)>;
    typename Of::Type &v = static_cast<typename Of::Kind &>(call.object).*M;
    bool changed;
    if (!KXP_optionalset(call, changed))
        return KXP_done(call, changed);
    if constexpr (std::is_same_v<typename Of::Type, char *>) {
        changed = KXP_replacetext(v, KXP_valueof(call.ep));
    } else if constexpr (std::is_same_v<typename Of::Type, std::string>) {
        std::string text = KXP_textcopy(call);
        changed = text != v;
        v = std::move(text);
    } else if constexpr (std::is_floating_point_v<typename Of::Type>) {
        double d;
        if (!KXP_parsereal(call, d))
            return ES_ERROR;
        // A float member compares what it stores, not the double it was given.
        const typename Of::Type stored = typename Of::Type(d);
        changed = v != stored;
        v = stored;
    } else {
        int64_t n;
        if (call.row->kind == PK_ENUM ? !KXP_parseword(call, n) : !KXP_parseinteger(call, n))
            return call.row->kind == PK_ENUM && call.row->error == 0 ? ES_NORMAL : ES_ERROR;
        typename Of::Type stored = typename Of::Type(KXP_stored(*call.row, n));
        changed = v != stored;
        v = stored;
    }
    KXP_optionalstored(call, changed);
    return KXP_done(call, changed);
}

// The kind a member's type is read and parsed by when the row does not say.
template <class T> constexpr Prop_kind KXP_kindof()
{
    if constexpr (std::is_same_v<T, char *> || std::is_same_v<T, std::string>)
        return PK_TEXT;
    else if constexpr (std::is_floating_point_v<T>)
        return PK_REAL;
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) <= 2 ? PK_INT16 : PK_INT32;
    else
        return sizeof(T) <= 2 ? PK_UINT16 : PK_UINT32;
}

// A member row read and set by the table: its kind follows the member's type unless given
// (a uint8_t member set from a 32-bit integer, say); error: the error of a value that is not a
// number of the kind, with the value; min .. max: the limits (none when equal); changed: the
// follow-up after a set. A row with readonly has no setter (error 361).
template <auto M>
constexpr KXPropRow KXP_member(const char *name, Properties which, uint16_t error = 0, int32_t min = 0,
                               int32_t max = 0, KXPropHook changed = nullptr, uint16_t options = 0,
                               Prop_kind kind = KXP_kindof<typename KXPropMemberOf<decltype(M)>::Type>())
{
    return {name, which, kind,    0,      error, 0, 0, KXP_getmember<M>, KXP_setmember<M>,
            min,  max,   changed, options};
}

// A text member's row that reads text while the member is null (a default the member does not
// hold), not empty.
constexpr KXPropRow KXP_nulltext(KXPropRow row, const char *text)
{
    row.text = text;
    return row;
}

// A member row whose setting has rules of its own: the table reads the member (an integer
// unsigned, or signed with PO_SIGNED; a real, a text; with PO_OPTIONAL empty while bit is
// clear), the row's function sets it.
template <auto M>
constexpr KXPropRow KXP_memberrules(const char *name, Properties which, KXPropFunction set,
                                    uint16_t error = 0, uint16_t options = 0, uint32_t bit = 0)
{
    return {name, which, PK_RULES, bit, error, 0, 0, KXP_getmember<M>, set, 0, 0, nullptr, options};
}

// A member row with PO_OPTIONAL: the member holds a value only while bit is set.
template <auto M>
constexpr KXPropRow KXP_optional(const char *name, Properties which, uint32_t bit, uint16_t error = 0,
                                 KXPropHook changed = nullptr, uint16_t options = 0,
                                 Prop_kind kind = KXP_kindof<typename KXPropMemberOf<decltype(M)>::Type>())
{
    return {name,
            which,
            kind,
            bit,
            error,
            0,
            0,
            KXP_getmember<M>,
            KXP_setmember<M>,
            0,
            0,
            changed,
            uint16_t(options | PO_OPTIONAL)};
}

// A member row with PO_MARKED: a set also sets bit of the flags word (a value once set is kept).
template <auto M>
constexpr KXPropRow KXP_marked(const char *name, Properties which, uint32_t bit, uint16_t error = 0,
                               int32_t min = 0, int32_t max = 0, KXPropHook changed = nullptr,
                               uint16_t options = 0,
                               Prop_kind kind = KXP_kindof<typename KXPropMemberOf<decltype(M)>::Type>())
{
    return {name,
            which,
            kind,
            bit,
            error,
            0,
            0,
            KXP_getmember<M>,
            KXP_setmember<M>,
            min,
            max,
            changed,
            uint16_t(options | PO_MARKED)};
}

// A real member row with limits: a number (else the row's error with the value; NaN too) is
// brought within low .. high (for a float member, limits a float can hold); changed: the
// follow-up after a set (PO_CHANGED: only when the stored value changed).
template <auto M>
constexpr KXPropRow KXP_real(const char *name, Properties which, uint16_t error, double low, double high,
                             KXPropHook changed = nullptr, uint16_t options = 0)
{
    static_assert(std::is_floating_point_v<typename KXPropMemberOf<decltype(M)>::Type>, "a real member");
    KXPropRow row{name, which, PK_REAL, 0,      error, 0, 0, KXP_getmember<M>, KXP_setmember<M>,
                  0,    0,     changed, options};
    row.low = low;
    row.high = high;
    return row;
}

// A row that refuses a number outside low .. high (NaN too) with its error: a row whose stored
// field holds only such numbers.
constexpr KXPropRow KXP_within(KXPropRow row, double low, double high)
{
    row.low = low;
    row.high = high;
    row.options = uint16_t(row.options | PO_WITHIN);
    return row;
}

// A real member read as text made at once in a number format, not as a number: the exec
// point's (KXP_getinformat<&KXKind::member>), or one the kind keeps in three members of its
// own, its width, trailing digits and forced digits
// (KXP_getinformat<&KXKind::member, &KXKind::width, &KXKind::trailing, &KXKind::forced>).
// A row names it as its reader (KXP_readby, KXP_rules).
void KXP_putinformat(KXPropCall &call, double value);
void KXP_putinformat(KXPropCall &call, double value, uint16_t width, uint16_t trailing, uint16_t forced);

template <auto M, auto... F> Exec_stat KXP_getinformat(KXPropCall &call)
{
    using Of = KXPropMemberOf<decltype(M)>;
    static_assert(std::is_floating_point_v<typename Of::Type>, "a real member");
    static_assert(sizeof...(F) == 0 || sizeof...(F) == 3, "a number format's three counts");
    const typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
    KXP_putinformat(call, double(object.*M), (object.*F)...);
    return ES_NORMAL;
}

template <auto M>
constexpr KXPropRow KXP_readmember(const char *name, Properties which,
                                   Prop_kind kind = KXP_kindof<typename KXPropMemberOf<decltype(M)>::Type>())
{
    return {name, which, kind, 0, 0, 0, 0, KXP_getmember<M>, nullptr};
}

// An enum row: the member holds the index of one of n words.
template <auto M, size_t N>
constexpr KXPropRow KXP_enum(const char *name, Properties which, const char *const (&words)[N],
                             uint16_t error = 0, KXPropHook changed = nullptr, uint16_t options = 0)
{
    return {name, which,      PK_ENUM, 0,       error,   0,    0, KXP_getmember<M>, KXP_setmember<M>,
            0,    int32_t(N), changed, options, nullptr, words};
}

// ---- rows read through an accessor ----
// A property read by one of the kind's own functions without arguments:
// KXP_result<&KXKind::getter>(...). The result is read as its type: a text, "true" or "false"
// for a boolean, or a number (unsigned for an unsigned integer or an enumeration). A getter
// that takes the exec point puts the value there itself; one that takes only a card's id is
// given the card the call means. A getter that answers a status reads the property itself (see
// KXP_callstatus below). The accessor is one the kind has for its other callers too; a reading
// that only the property needs is a row function. A row may name a setter of its own rules and
// the error of a value of the wrong form that it gives.

// A function of the kind that reads or sets a property itself and answers the status: it is
// given the parts of the call its parameters name, in the order the call holds them: the
// card's id, the property number, the exec point, a custom property's name and key (a single
// text is the key), and whether the value in force is meant. A function that takes the object
// first (the reading of the properties array) is such a function of every object. Its status
// is the row's.
template <class P> struct KXPropStatusOf {
    static constexpr bool status = false;
};
template <class K, class... A> struct KXPropStatusOf<Exec_stat (K::*)(A...)> {
    using Kind = K;
    static constexpr bool status = true;
};
template <class... A> struct KXPropStatusOf<Exec_stat (*)(KXObject &, A...)> {
    using Kind = KXObject;
    static constexpr bool status = true;
};

template <auto F> Exec_stat KXP_callstatus(KXPropCall &call)
{
    using Of = KXPropStatusOf<decltype(F)>;
    using K = typename Of::Kind;
    using T = decltype(F);
    K &object = static_cast<K &>(call.object);
    if constexpr (std::is_same_v<T, Exec_stat (*)(KXObject &, uint32_t, KXExecPoint &)>)
        return F(object, call.partid, call.ep);
    else if constexpr (std::is_same_v<T, Exec_stat (K::*)(KXExecPoint &)>)
        return (object.*F)(call.ep);
    else if constexpr (std::is_same_v<T, Exec_stat (K::*)(Properties, KXExecPoint &)>)
        return (object.*F)(call.which, call.ep);
    else if constexpr (std::is_same_v<T, Exec_stat (K::*)(Properties, KXExecPoint &, const KXString &)>)
        return (object.*F)(call.which, call.ep, call.index);
    else if constexpr (std::is_same_v<T, Exec_stat (K::*)(uint32_t, Properties, KXExecPoint &,
                                                          const KXString &)>)
        return (object.*F)(call.partid, call.which, call.ep, call.index);
    else if constexpr (std::is_same_v<T, Exec_stat (K::*)(uint32_t, Properties, KXExecPoint &,
                                                          const KXString &, bool)>)
        return (object.*F)(call.partid, call.which, call.ep, call.index, call.effective);
    else {
        static_assert(std::is_same_v<T, Exec_stat (K::*)(uint32_t, Properties, KXExecPoint &,
                                                         const KXString &, const KXString &, bool)>,
                      "a function of parts of the property call");
        return (object.*F)(call.partid, call.which, call.ep, call.name, call.index, call.effective);
    }
}

template <class P> struct KXPropMethodOf;
template <class K, class R> struct KXPropMethodOf<R (K::*)()> {
    using Kind = K;
    using Result = R;
};
template <class K, class R> struct KXPropMethodOf<R (K::*)() const> {
    using Kind = K;
    using Result = R;
};
// A function that puts the value it reads into the exec point, as a kind's accessor that its
// files' reading and writing share does (a stack's stackFiles, say).
template <class K> struct KXPropMethodOf<void (K::*)(KXExecPoint &) const> {
    using Kind = K;
    using Result = KXExecPoint &;
};
template <class K> struct KXPropMethodOf<void (K::*)(KXExecPoint &)> {
    using Kind = K;
    using Result = KXExecPoint &;
};
// A getter or setter that also takes a card's id is given the card the call means (a field's
// text of a card, say).
struct KXPropCardValue {
};
template <class K> struct KXPropMethodOf<void (K::*)(uint32_t, KXExecPoint &)> {
    using Kind = K;
    using Result = KXPropCardValue;
};
// A getter given the card's id alone answers the value on that card (a group's hilited button).
template <class K, class R> struct KXPropMethodOf<R (K::*)(uint32_t)> {
    using Kind = K;
    using Result = R;
};

// The value a getter reads: called as it is, or given the card the call means when it takes a
// card's id.
template <auto F, class K> auto KXP_readvalue(K &object, const KXPropCall &call)
{
    if constexpr (std::is_invocable_v<decltype(F), K &, uint32_t>)
        return (object.*F)(call.partid);
    else
        return (object.*F)();
}

void KXP_putunsigned(KXPropCall &call, uint32_t value);
void KXP_putboolean(KXPropCall &call, bool value);
void KXP_putsigned(KXPropCall &call, int32_t value);
// Writes bytes as a text of that length (a null byte among them too).
void KXP_putbytes(KXPropCall &call, const std::vector<uint8_t> &bytes);

// Writes a getter's result as its type is read: bytes (a stored blob) as a text of their length;
// with PO_ZEROEMPTY an unsigned 0 as empty.
template <class R> void KXP_putresult(KXPropCall &call, const R &v)
{
    if constexpr (std::is_same_v<R, std::string> || std::is_same_v<R, KXString>)
        KXP_putstring(call, v);
    else if constexpr (std::is_same_v<R, std::vector<uint8_t>>)
        KXP_putbytes(call, v);
    else if constexpr (std::is_same_v<R, bool>)
        KXP_putboolean(call, v);
    else if constexpr (std::is_same_v<R, const char *> || std::is_same_v<R, char *>)
        KXP_puttext(call, v);
    else if constexpr (std::is_enum_v<R> || std::is_unsigned_v<R>) {
        if (v == R(0) && (call.row->options & PO_ZEROEMPTY) != 0)
            KXP_puttext(call, "");
        else
            KXP_putunsigned(call, uint32_t(v));
    } else {
        KXP_putsigned(call, int32_t(v));
    }
}

template <auto F> Exec_stat KXP_getresult(KXPropCall &call)
{
    if constexpr (KXPropStatusOf<decltype(F)>::status) {
        return KXP_callstatus<F>(call);
    } else {
        using Of = KXPropMethodOf<decltype(F)>;
        using R = std::decay_t<typename Of::Result>;
        typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
        if constexpr (std::is_same_v<R, KXExecPoint>) {
            (object.*F)(call.ep);
        } else if constexpr (std::is_same_v<R, KXPropCardValue>) {
            (object.*F)(call.partid, call.ep);
        } else {
            const R v = KXP_readvalue<F>(object, call);
            KXP_putresult(call, v);
        }
        return ES_NORMAL;
    }
}

template <auto F>
constexpr KXPropRow KXP_result(const char *name, Properties which, KXPropFunction set = nullptr,
                               uint16_t error = 0)
{
    return {name, which, PK_RULES, 0, error, 0, 0, KXP_getresult<F>, set};
}

// A property read by one of the kind's functions given the row's slot, one of the values the
// kind keeps by number (a button's icons, say): KXP_slotresult<&KXKind::getter>(name, which,
// slot, ...), the result read as KXP_result reads it. A setter of the row's own rules finds the
// slot in the row's bit.
template <class P> struct KXPropSlotMethodOf;
template <class K, class R, class S> struct KXPropSlotMethodOf<R (K::*)(S)> {
    using Kind = K;
    using Slot = S;
};
template <class K, class R, class S> struct KXPropSlotMethodOf<R (K::*)(S) const> {
    using Kind = K;
    using Slot = S;
};

template <auto F> Exec_stat KXP_getslotresult(KXPropCall &call)
{
    using Of = KXPropSlotMethodOf<decltype(F)>;
    typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
    KXP_putresult(call, (object.*F)(typename Of::Slot(call.row->bit)));
    return ES_NORMAL;
}

template <auto F>
constexpr KXPropRow KXP_slotresult(const char *name, Properties which, uint32_t slot,
                                   KXPropFunction set = nullptr, uint16_t error = 0)
{
    return {name, which, PK_RULES, slot, error, 0, 0, KXP_getslotresult<F>, set};
}

// A result row whose unsigned result reads empty while it is 0, the kind's mark of none (an
// image's pixmap ids without a pixmap): PO_ZEROEMPTY.
constexpr KXPropRow KXP_zeroempty(KXPropRow row)
{
    row.options = uint16_t(row.options | PO_ZEROEMPTY);
    return row;
}

// A property read and set through a pair of the kind's accessors: the getter as for
// KXP_result, the setter given the value as text (a KXString, or a C string that ends at the
// first null character; what it answers is not looked at), after the card's id when it takes
// one, or, when it answers a status, the parts of the call as KXP_callstatus gives them; the
// hook runs after every successful set.
template <class P> struct KXPropSetterOf;
template <class K, class R, class A> struct KXPropSetterOf<R (K::*)(A)> {
    using Kind = K;
    using Arg = A;
};
template <class K, class R, class... B> struct KXPropSetterOf<R (K::*)(uint32_t, const KXString &, B...)> {
    using Kind = K;
    using Arg = KXPropCardValue;
};

// A setter that takes more after the card's id and the text is given the arguments the row
// names after it (KXP_settext<&KXField::settext, true> sets a field's text as formatted).
template <auto S, auto... A> Exec_stat KXP_settext(KXPropCall &call)
{
    using Of = KXPropSetterOf<decltype(S)>;
    typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
    if constexpr (std::is_same_v<std::decay_t<typename Of::Arg>, const char *>)
        (object.*S)(KXP_textcopy(call).c_str());
    else if constexpr (std::is_same_v<typename Of::Arg, KXPropCardValue>)
        (object.*S)(call.partid, KXP_valueof(call.ep), A...);
    else
        (object.*S)(KXP_valueof(call.ep));
    return KXP_done(call, true);
}

// A setter that answers a status (KXP_callstatus) sets the property itself: a status other than
// ES_NORMAL is the set's, else the hook runs.
template <auto S> Exec_stat KXP_setcall(KXPropCall &call)
{
    const Exec_stat stat = KXP_callstatus<S>(call);
    return stat != ES_NORMAL ? stat : KXP_done(call, true);
}

template <auto S> constexpr KXPropFunction KXP_setter()
{
    if constexpr (KXPropStatusOf<decltype(S)>::status)
        return KXP_setcall<S>;
    else
        return KXP_settext<S>;
}

template <auto G, auto S>
constexpr KXPropRow KXP_accessors(const char *name, Properties which, KXPropHook changed = nullptr)
{
    return {name, which, PK_RULES, 0, 0, 0, 0, KXP_getresult<G>, KXP_setter<S>(), 0, 0, changed};
}

// A setter that runs only while one of the kind's own tests holds (a stack's fileName and
// substacks are set on main stacks only): KXP_only<&KXKind::test, error, setter> as a row's
// setter. While the test fails the set is refused with the error and the value (when it is a
// text), before the value is looked at.
Exec_stat KXP_refuse(KXPropCall &call, uint16_t error);

template <auto T, uint16_t E, KXPropFunction S> Exec_stat KXP_only(KXPropCall &call)
{
    using Of = KXPropMethodOf<decltype(T)>;
    static_assert(std::is_same_v<typename Of::Result, bool>, "a test of the kind");
    if (!(static_cast<typename Of::Kind &>(call.object).*T)())
        return KXP_refuse(call, E);
    return S(call);
}

// ---- properties of a related object ----
// The property asked of the object one of the kind's accessors returns (a stack's current
// card, a card's default button): KXP_related<&KXKind::getter>(...). Empty text without one.
// A row may name a setter of its own rules.
Exec_stat KXP_relatedprop(KXPropCall &call, KXObject *related);

template <auto F> Exec_stat KXP_getrelated(KXPropCall &call)
{
    using Of = KXPropMethodOf<decltype(F)>;
    return KXP_relatedprop(call, (static_cast<typename Of::Kind &>(call.object).*F)());
}

template <auto F>
constexpr KXPropRow KXP_related(const char *name, Properties which, Properties asked,
                                KXPropFunction set = nullptr)
{
    return {name, which, PK_RULES, uint32_t(asked), 0, 0, 0, KXP_getrelated<F>, set};
}

// ---- word rows read and set through the kind's accessors ----
// A value the kind keeps packed (bits of its flags word, say) and reads and sets through a
// pair of its own functions: the getter's number is the index of one of the row's words, read
// as that word (past them: the first). Setting names a word (any case; PO_EMPTYFIRST: empty is
// the first; PO_OTHERFIRST: any value that names none is the first), else the row's error with
// the value (without an error the set changes nothing); the setter (its result unused) always
// runs, and then the hook (PO_CHANGED: only when the number changed).
// KXP_wordresult is such a row without a setter (error 361), or with a setter of its own rules
// (words with aliases, say) given the row's error; its getter may take a card's id, and is then
// given the card the call means (a button's hilite).

template <auto G> Exec_stat KXP_getword(KXPropCall &call)
{
    using Of = KXPropMethodOf<decltype(G)>;
    KXP_putword(call, int64_t(KXP_readvalue<G>(static_cast<typename Of::Kind &>(call.object), call)));
    return ES_NORMAL;
}

template <auto G, auto S> Exec_stat KXP_setword(KXPropCall &call)
{
    using Of = KXPropSetterOf<decltype(S)>;
    int64_t n;
    if (!KXP_parseword(call, n))
        return call.row->error == 0 ? ES_NORMAL : ES_ERROR;
    typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
    const bool changed = int64_t((object.*G)()) != n;
    (object.*S)(typename Of::Arg(n));
    return KXP_done(call, changed);
}

template <auto G, auto S, size_t N>
constexpr KXPropRow KXP_wordpair(const char *name, Properties which, const char *const (&words)[N],
                                 uint16_t error = 0, KXPropHook changed = nullptr, uint16_t options = 0)
{
    return {name, which,      PK_ENUM, 0,       error,   0,    0, KXP_getword<G>, KXP_setword<G, S>,
            0,    int32_t(N), changed, options, nullptr, words};
}

// A word row over a field of the object's flags word (mask: the field's bits): the field's
// number is the index of one of the row's words, read and set as KXP_wordpair reads and sets a
// packed value (the bits around the field stay); the hook runs after every set (PO_CHANGED:
// only when the field changed).
Exec_stat KXP_getflagfield(KXPropCall &call);
Exec_stat KXP_setflagfield(KXPropCall &call);
template <size_t N>
constexpr KXPropRow KXP_flagfield(const char *name, Properties which, uint32_t mask,
                                  const char *const (&words)[N], uint16_t error = 0,
                                  KXPropHook changed = nullptr, uint16_t options = 0)
{
    return {name, which,      PK_ENUM, mask,    error,   0,    0, KXP_getflagfield, KXP_setflagfield,
            0,    int32_t(N), changed, options, nullptr, words};
}

template <auto G, size_t N>
constexpr KXPropRow KXP_wordresult(const char *name, Properties which, const char *const (&words)[N],
                                   KXPropFunction set = nullptr, uint16_t error = 0)
{
    // A setter of its own does not set by the words: the row is not a word member's.
    return {name, which,          set == nullptr ? PK_ENUM : PK_RULES,
            0,    error,          0,
            0,    KXP_getword<G>, set,
            0,    int32_t(N),     nullptr,
            0,    nullptr,        words};
}

// ---- the formatted rectangle ----
// formattedLeft, formattedTop, formattedWidth, formattedHeight and formattedRect of the
// rectangle a kind's member holds (KXP_formattedrect<&KXKind::member>) or one of its functions
// without arguments computes.
template <auto R> Exec_stat KXP_getformatted(KXPropCall &call)
{
    if constexpr (std::is_member_function_pointer_v<decltype(R)>) {
        using Of = KXPropMethodOf<decltype(R)>;
        return KXP_formatted(call, (static_cast<typename Of::Kind &>(call.object).*R)());
    } else {
        using Of = KXPropMemberOf<decltype(R)>;
        return KXP_formatted(call, static_cast<typename Of::Kind &>(call.object).*R);
    }
}

template <auto R> constexpr KXPropRow KXP_formattedrect(const char *name, Properties which)
{
    return {name, which, PK_RULES, 0, 0, 0, 0, KXP_getformatted<R>, nullptr};
}

// ---- number lists ----
// A list of numbers that a kind keeps in one container member (KXP_list<&KXKind::vector>) or in
// an array member and its count member (KXP_list<&KXKind::array, &KXKind::count>): read as the
// numbers with a comma between each two (empty for none); the row's function sets it.
template <auto A, auto N = nullptr> Exec_stat KXP_getlist(KXPropCall &call)
{
    using Of = KXPropMemberOf<decltype(A)>;
    const typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
    std::string out;
    auto add = [&out](int64_t n) {
        if (!out.empty())
            out += ',';
        out += std::to_string(n);
    };
    if constexpr (std::is_null_pointer_v<decltype(N)>) {
        for (const auto &n : object.*A)
            add(int64_t(n));
    } else {
        for (size_t i = 0; i < size_t(object.*N); i++)
            add(int64_t((object.*A)[i]));
    }
    KXP_putstring(call, out);
    return ES_NORMAL;
}

template <auto A, auto N = nullptr>
constexpr KXPropRow KXP_list(const char *name, Properties which, KXPropFunction set, uint16_t error = 0)
{
    return {name, which, PK_RULES, 0, error, 0, 0, KXP_getlist<A, N>, set};
}

// Numbers the kind reads through its own accessors without arguments, one each, as one value
// (an image's hot spot: KXP_numbers<&KXKind::getx, &KXKind::gety>): read as the numbers in the
// accessors' order with a comma between each two; the row's function sets it.
template <auto F, auto... G> Exec_stat KXP_getnumbers(KXPropCall &call)
{
    using Of = KXPropMethodOf<decltype(F)>;
    const typename Of::Kind &object = static_cast<typename Of::Kind &>(call.object);
    std::string out = std::to_string(int64_t((object.*F)()));
    ((out += ',', out += std::to_string(int64_t((object.*G)()))), ...);
    KXP_putstring(call, out);
    return ES_NORMAL;
}

template <auto... G>
constexpr KXPropRow KXP_numbers(const char *name, Properties which, KXPropFunction set, uint16_t error = 0)
{
    static_assert(sizeof...(G) >= 2, "two or more numbers");
    return {name, which, PK_RULES, 0, error, 0, 0, KXP_getnumbers<G...>, set};
}

// A property that this kind does not have although its base kind does: reading and setting it
// give the error (with the value when setting).
constexpr KXPropRow KXP_refused(const char *name, Properties which, uint16_t error)
{
    return {name, which, PK_RULES, 0, 0, error, error, nullptr, nullptr};
}
