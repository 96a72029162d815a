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
// dispatch (KXProperty::evalglobal and setglobal). A property held in a plain global needs
// its row only; one with rules of its own names its reading or setting function in the row.
// Synonyms share their number and so their row.

// How the row's global is held and converted when no function of its own is given.
enum Setting_kind : uint8_t {
    SK_FLAG,       // bool: reads "true" or "false"; set from a boolean (the row's error)
    SK_NUMBER,     // uint16_t: set from an unsigned 16-bit number (the row's error)
    SK_UINT32,     // uint32_t: set from an unsigned 32-bit number (the row's error)
    SK_INT32,      // int32_t: set from a 32-bit integer (the row's error)
    SK_RATE,       // as SK_NUMBER, but 0 is stored as 1
    SK_TEXT,       // char *, owned new[] text: reads empty while null; set to a copy
    SK_TEXTORNULL, // as SK_TEXT, but an empty value frees the text
    SK_CONSTANT,   // always reads the row's initial text
    SK_COLOR,      // a colour and the name it was set by: read by that name, else by its components;
                   // set through the colour parser (error 415 with a text that is no colour)
    SK_WORDS,      // uint16_t: one of the row's words, each standing for a number (KXSettingWord)
    SK_FLAGWORDS,  // bool: as SK_WORDS, the words standing for 1 (true) and 0 (false)
    SK_RULES,      // read and set only by the row's functions
};

// A word of an SK_WORDS or SK_FLAGWORDS row and the number it stands for. The last word of the
// list is the other one: a number no word stands for reads as it, and a value that is none of
// the words sets its number. A word standing for KXSettingWord::keep changes nothing.
struct KXSettingWord {
    static const uint16_t keep = 0xFFFF;
    const char *word;
    uint16_t value;
};

enum Setting_flags : uint8_t {
    SF_OBJECT = 1,   // belongs to an object when "of" follows (the lockScreen of stack 1)
    SF_READONLY = 2, // setting it is error 448 with the value
    SF_IGNORED = 4,  // setting it succeeds and changes nothing
};

typedef Exec_stat (*Setting_get)(KXProperty &p, KXExecPoint &ep);
typedef Exec_stat (*Setting_set)(KXProperty &p, KXExecPoint &ep);
// The follow-up of a row set by its kind (a redraw, telling the screen device ...).
typedef void (*Setting_hook)(KXExecPoint &ep);

struct KXSetting {
    const char *name;               // the property word; for synonyms the first one
    Properties which;               // its number
    Setting_kind kind;              //
    uint8_t flags;                  // Setting_flags
    const char *initial;            // what it reads when the engine starts; null where a service decides
    uint16_t error;                 // the error of a value of the wrong type (plain kinds)
    void *global;                   // the global of a plain kind: bool, uint16_t or char *
    Setting_get get;                // reads it; null: by its kind
    Setting_set set;                // sets it; null: by its kind
    Setting_hook changed = nullptr; // runs after a successful set by its kind
    const KXSettingWord *words = nullptr; // the words of SK_WORDS and SK_FLAGWORDS, nwords of them
    uint8_t nwords = 0;

    // The row of a property number, null when it is no global property.
    static const KXSetting *find(uint32_t which);
    // Every row, in property-number order.
    static const KXSetting *begin();
    static const KXSetting *end();
};
