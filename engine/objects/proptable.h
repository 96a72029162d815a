// The object properties' tables: one row per property that an object kind answers, and the
// dispatch of KXObject::getprop and setprop through the kind's table and its base kinds' tables.
#pragma once

#include <cstddef>
#include <cstdint>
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

    template <class T> T &as() const { return static_cast<T &>(object); }
};

// A row's reading or setting function. ES_PASS hands the call on to the base kind's row of the
// same property, as if this kind had no row for it.
typedef Exec_stat (*KXPropFunction)(KXPropCall &call);

// How a row's value is held when it gives no function of its own.
enum Prop_kind : uint8_t {
    PK_RULES,   // read and set only by the row's functions
    PK_FLAG,    // a bit of the flags word: reads "true" or "false"
    PK_NOTFLAG, // the opposite of a bit of the flags word
    PK_STATE,   // a bit of the state word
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

// A bit of the flags word (PK_FLAG, PK_NOTFLAG) or of the state word (PK_STATE); set by the
// table's flag setter unless the row gives one or a setting error.
constexpr KXPropRow KXP_flag(const char *name, Properties which, Prop_kind kind, uint32_t bit, uint16_t error,
                             KXPropFunction set = nullptr)
{
    return {name, which, kind, bit, error, 0, 0, nullptr, set};
}

// A property that this kind does not have although its base kind does: reading and setting it
// give the error (with the value when setting).
constexpr KXPropRow KXP_refused(const char *name, Properties which, uint16_t error)
{
    return {name, which, PK_RULES, 0, 0, error, error, nullptr, nullptr};
}
