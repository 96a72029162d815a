// The kinds of objects, one row each: the type number, the kind's word, its record tag, the tool
// that draws a new one, its template (the reference that names it, the reset that renews it and
// the maker), its deletion message and the names of its properties array. The code that treats
// every kind alike (templates, records, create, clone, reset, delete, the properties array) reads
// these rows, so a new kind is a row in engine/runtime/kindrows.cpp plus the kind's own files.
// The rows name every kind's class, so they live above the kinds; the wiring hands them to
// KXkindtable, through which the object model reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunkterms.h"
#include "keywords.h"

class KXObject;
class KXControl;

// The record tags of the stack file: stacks, cards, groups, controls and clips.
enum {
    OT_STACK = 3,
    OT_CARD = 4,
    OT_GROUP = 5,
    OT_GROUP_END = 6,
    OT_OBJPTR = 7,
    OT_BUTTON = 8,
    OT_FIELD = 10,
    OT_IMAGE = 14,
    OT_SCROLLBAR = 15,
    OT_MAGNIFY = 16,
    OT_COLORS = 17,
    OT_GRAPHIC = 18,
    OT_EPS = 19,
    OT_AUDIO_CLIP = 20,
    OT_VIDEO_CLIP = 21,
    OT_ENCRYPT_STACK = 22,
    OT_PLAYER = 23,
    OT_STYLED_TEXT = 25, // styled text, in a pickle only
};

struct KXKind {
    Chunk_term type;
    const char *word;       // the kind's type word (gettypestring)
    bool control;           // a control: it lives on a card or in a group, is cloned and deleted
    uint8_t tag;            // its record tag when a group or card holds it; 0 for none
    Tool tool;              // the tool that draws a new one; T_UNDEFINED for none
    uint16_t templateref;   // the Chunk_descriptor of "the templateX"; 0 for none
    uint16_t templatereset; // the Reset_word that renews the template; 0 for none
    bool latetemplate;      // the template is made once the first stack is open
    // A new, empty object of the kind.
    KXObject *(*make)();
    // The kind's template and its replacement; null for a kind without a template.
    KXObject *(*gettemplate)();
    void (*settemplate)(KXObject *object);
    // A new template of the kind, as its own class (see KXK_newtemplate); null without one.
    void *(*newtemplate)();
    const char *const *deletemessage; // sent to a control before it is deleted, or null
    // The names of the properties array (customprops.cpp): the properties that describe an
    // object of the kind.
    const char *const *propertynames;
    size_t npropertynames;
};

// Every row, in the order start-up makes and shutdown frees the templates.
struct KXKindTable {
    const KXKind *rows;
    size_t count;
    const KXKind *begin() const { return rows; }
    const KXKind *end() const { return rows + count; }
};
// Set by the wiring before any other initialiser runs; empty until then.
extern KXKindTable KXkindtable;
// The rows themselves, defined above the kinds (engine/runtime/kindrows.cpp): the wiring hands
// them to KXkindtable, through which the object model reads them.
extern const KXKind KXkinds[];
extern const size_t KXnkinds;

// The row of a kind, a record tag, a tool, a template reference or a reset word; null for none.
const KXKind *KXK_kind(Chunk_term type);
const KXKind *KXK_kindoftag(uint8_t tag);
const KXKind *KXK_kindoftool(Tool tool);
const KXKind *KXK_kindoftemplateref(uint16_t descriptor);
const KXKind *KXK_kindofreset(uint16_t word);

// The tag of a control kind's record; 0 for a kind that has no record.
uint8_t KXR_controltag(Chunk_term type);
// A new control of the kind a record tag names; null for a tag of no control kind.
KXControl *KXR_newcontrol(uint8_t tag);
