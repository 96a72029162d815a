// The global properties' table: how each global property that scripts read and set ("the
// idleRate", "set the lockMoves to true") is held, read and set. The settings themselves are
// the object layer's (globalsettings.h) or their own subsystem's (the script context, the
// screen device, start-up, stack files, sockets, the debugger).
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry.h"
#include "globalsettings.h"
#include "kxtypes.h"
#include "properties.h"

class KXExecPoint;
class KXProperty;

// The global properties' table: one row per property number, read by the property node's
// dispatch (KXProperty::evalglobal and setglobal). A row says how its setting is held (the
// kind), where (the global, or what the global points to), its limits, the error of a value of
// the wrong form and what follows a change (the hook). Only a setting with rules no row can
// state names its own reading or setting function. Synonyms share their number and so their row.

// How the row's global is held and converted when no function of its own is given.
enum Setting_kind : uint8_t {
    SK_FLAG,       // bool: reads "true" or "false"; set from a boolean (the row's error)
    SK_NUMBER,     // uint16_t: set from an unsigned 16-bit number (the row's error), then limited,
                   // scaled or stepped as the row says
    SK_UINT32,     // uint32_t: set from an unsigned 32-bit number (the row's error)
    SK_INT32,      // int32_t: set from a 32-bit integer (the row's error)
    SK_REAL,       // double: set from a number (the row's error), then limited, scaled or stepped
    SK_TEXT,       // char *, owned new[] text: reads empty while null; set to a copy
    SK_TEXTORNULL, // as SK_TEXT, but an empty value frees the text
    SK_SHORTTEXT,  // char[high + 1]: set to the value's first high characters
    SK_CODE,       // uint32_t four-character code: set from exactly four characters (the row's error)
    SK_CONSTANT,   // always reads the row's initial text; with an error, setting it needs a boolean
    SK_COLOR,      // a colour and the name it was set by: read by that name, else by its components;
                   // set through the colour parser (error 415 with a text that is no colour)
    SK_WORDS,      // uint16_t (uint32_t with SF_WIDE): one of the row's words, each standing for a
                   // number (KXSettingWord)
    SK_FLAGWORDS,  // bool: as SK_WORDS, the words standing for 1 (true) and 0 (false)
    SK_COUNTER,    // uint16_t count of locks: reads true while above 0; true adds one, false takes
                   // one away; the hook runs when the count falls to 0
    SK_OBJECT,     // a property of an object the engine holds (KXSettingObject)
    SK_SERVICE,    // read and set through a service's functions (KXSettingService)
    SK_RULES,      // read and set only by the row's functions
};

// A word of an SK_WORDS or SK_FLAGWORDS row and the number it stands for. The last word of the
// list is the other one: a number no word stands for reads as it, and a value that is none of
// the words sets its number (unless the row has SF_STRICT). A word standing for
// KXSettingWord::keep changes nothing.
struct KXSettingWord {
    static const uint16_t keep = 0xFFFF;
    const char *word;
    uint16_t value;
};

// A step of a stepped number: a value up to upto is stored as value; the last step takes the
// values above all others.
struct KXSettingStep {
    double upto;
    double value;
};

class KXObject;

// What an SK_OBJECT row's global points to: the object (null while there is none) and which of
// its properties the setting is (P_UNDEFINED: the row's own number). Without the object the
// setting reads absent and setting it is error 449 with the value.
struct KXSettingObject {
    KXObject *(*object)();
    Properties which;
    bool effective; // the property as the object inherits it
    const char *absent;
};

// What an SK_SERVICE row's global points to: a number the service reads and sets (read as a
// number, set from an unsigned 32-bit number with the row's error), or a text it reads.
struct KXSettingService {
    uint32_t (*getnumber)();
    uint32_t (*setnumber)(uint32_t);
    const char *(*gettext)();
};

enum Setting_flags : uint16_t {
    SF_OBJECT = 1,     // belongs to an object when "of" follows (the lockScreen of stack 1)
    SF_READONLY = 2,   // setting it is error 448 with the value
    SF_IGNORED = 4,    // setting it succeeds and changes nothing
    SF_ONEWAY = 8,     // a flag that any boolean turns on: it is never turned off again
    SF_EMPTYZERO = 16, // a number that reads empty while it is 0
    SF_ONCHANGE = 32,  // the hook runs only when the stored number changed
    SF_FORMAT = 64,    // a real read with the running handler's number format
    SF_WHOLE = 128,    // a real read rounded to a whole number
    SF_CLAMP = 256,    // a number brought within low .. high
    SF_WRAP = 512,     // a number taken modulo high + 1
    SF_LENIENT = 1024, // a value of the wrong form records its error and the setting goes on
                       // with the number held, stepped again; the setting succeeds
    SF_STRICT = 2048,  // a value that is none of the words is the row's error, without the value
    SF_WIDE = 4096,    // SK_WORDS over a uint32_t
};

typedef Exec_stat (*Setting_get)(KXProperty &p, KXExecPoint &ep);
typedef Exec_stat (*Setting_set)(KXProperty &p, KXExecPoint &ep);
// The follow-up of a row set by its kind (a redraw, telling the screen device ...).
typedef void (*Setting_hook)(KXExecPoint &ep);

struct KXSetting {
    const char *name;               // the property word; for synonyms the first one
    Properties which;               // its number
    Setting_kind kind;              //
    uint16_t flags;                 // Setting_flags
    const char *initial;            // what it reads when the engine starts; null where a service decides
    uint16_t error;                 // the error of a value of the wrong type (plain kinds)
    void *global;                   // the global its kind holds, or what the kind says it points to
    Setting_get get;                // reads it; null: by its kind
    Setting_set set;                // sets it; null: by its kind
    Setting_hook changed = nullptr; // runs after a successful set by its kind
    const KXSettingWord *words = nullptr; // the words of SK_WORDS and SK_FLAGWORDS, nwords of them
    uint8_t nwords = 0;
    double low = 0, high = 0; // the limits of SF_CLAMP and SF_WRAP; SK_SHORTTEXT's length
    // A scaled number is held as value * per / of and read as held * of / per (idleTicks: ticks
    // read, milliseconds held).
    uint16_t per = 1, of = 1;
    const KXSettingStep *steps = nullptr; // a stepped number's steps, nsteps of them
    uint8_t nsteps = 0;

    // The row of a property number, null when it is no global property.
    static const KXSetting *find(uint32_t which);
    // Every row, in property-number order.
    static const KXSetting *begin();
    static const KXSetting *end();
};
