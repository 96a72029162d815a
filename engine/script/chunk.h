// KXChunk: the compiled reference to an object (button 3 of card 'Intro'), a part of text
// (word 2 of line 5 of field 'Notes'), a container (a variable, a URL, a field) or one of the
// engine's special objects (me, the target, the template objects). KXCRef is one component of
// such a reference. The parser lives in chunk.cpp, object resolution in resolve.cpp; the text
// operations and the property access through a reference are defined with their own files.
#pragma once

#include "chunkterms.h"
#include "expression.h"
#include "keywords.h"
#include "kxstring.h"
#include "properties.h"

#include <cstdint>

class KXField;

// Position kinds of a component that carry no word of their own.
constexpr Chunk_term CHUNK_ID = Chunk_term(26);         // the start expression is an id
constexpr Chunk_term CHUNK_EXPRESSION = Chunk_term(27); // the start expression is a name or number
constexpr Chunk_term CHUNK_RANGE = Chunk_term(28);      // start and end expressions

// What a reference names (the reference kind).
enum Chunk_desttype {
    CD_PLAIN = 0,
    CD_CONTAINER = 1,  // may name a container (a destination)
    CD_VARIABLE = 2,   // the destination variable is set
    CD_EXPRESSION = 3, // the source is set
    CD_ME = 4,
    CD_MENUOBJECT = 5,
    CD_TARGET = 6,
    CD_TEMPLATE_BUTTON = 7,
    CD_TEMPLATE_CARD = 8,
    CD_TEMPLATE_FIELD = 9,
    CD_TEMPLATE_GROUP = 10,
    CD_TEMPLATE_IMAGE = 11,
    CD_TEMPLATE_GRAPHIC = 12,
    CD_TEMPLATE_EPS = 13,
    CD_TEMPLATE_SCROLLBAR = 14,
    CD_TEMPLATE_AUDIOCLIP = 15,
    CD_TEMPLATE_VIDEOCLIP = 16,
    CD_TEMPLATE_PLAYER = 17,
    CD_TEMPLATE_STACK = 18,
    CD_TEMPLATE_WIDGET = 19,
    CD_SELECTED = 20,
    CD_ERROR = 21,
    CD_TOPSTACK = 22,
    CD_CLICKSTACK = 23,
    CD_MOUSESTACK = 24,
    CD_FUNCTION = 25, // a chunk function (clickChunk, selectedText ...)
    CD_OWNER = 26,    // the owner of the object the source names
};

// One component of a reference: "button id 12", "item 2 to 4", "first card".
class KXCRef
{
  public:
    Chunk_term ptype = CT_UNDEFINED;  // position: an ordinal, CHUNK_ID, CHUNK_EXPRESSION or CHUNK_RANGE
    Chunk_term otype = CT_UNDEFINED;  // object or text kind
    Chunk_term etype = CT_UNDEFINED;  // scope: 0, or 44 / 45 for "bg field", "card button"
    KXExpression *startpos = nullptr; // owned
    KXExpression *endpos = nullptr;   // owned; ranges only
    KXCRef *next = nullptr;           // next in the stack or group list (not owned)

    KXCRef() = default;
    KXCRef(const KXCRef &) = delete;
    KXCRef &operator=(const KXCRef &) = delete;
    ~KXCRef();
};

class KXChunk : public KXExpression
{
  public:
    KXCRef *url = nullptr;
    KXCRef *stack = nullptr; // list, outermost first
    KXCRef *background = nullptr;
    KXCRef *card = nullptr;
    KXCRef *group = nullptr;  // list, outermost first
    KXCRef *object = nullptr; // a clip or a control
    KXCRef *cline = nullptr;
    KXCRef *token = nullptr;
    KXCRef *item = nullptr;
    KXCRef *word = nullptr;
    KXCRef *character = nullptr;
    KXExpression *source =
        nullptr; // owned: the value the text parts apply to, or the inner reference of "owner"
    KXVarref *destvar = nullptr;     // owned
    KXObject *parseobject = nullptr; // the object whose script holds the reference ("me")
    int32_t desttype = CD_PLAIN;     // Chunk_desttype
    int32_t function = 0;            // Functions number of the function word that made the reference
    uint8_t marked = 0;              // "marked card 3"
    KXChunk *next = nullptr;         // chain built by statements taking several references (not owned)

    // A non-zero argument allows the reference to name a destination container.
    explicit KXChunk(uint8_t container);
    ~KXChunk() override;

    // Reads a reference from the next token; the flag tells that the caller has read "the".
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    KXVarref *getrootvarref() override;
    // The value of the reference: evaluate, reached through the hooks (hooks.h).
    Exec_stat eval(KXExecPoint &ep) override;
    // The value of the reference, defined with the text operations (engine/scriptobjects).
    Exec_stat evaluate(KXExecPoint &ep);

    // A chunk function naming text, or any line, item, word, token or char component.
    bool istextchunk() const;
    // The variable (or element) the reference is as a whole: no part of its text, no object, no
    // URL and no expression. Null for any other reference.
    KXVarref *wholevariable() const;
    // Moves the char, token, item, word and line components of other into this reference (each
    // replacing this reference's component of that kind); the line component moved, or null.
    KXCRef *take_components(KXChunk *other);

    // ---- object resolution (resolve.cpp) ----
    // The object the reference names and the id of the card in whose context it was named.
    // Expressions are evaluated in a copy of ep. recurse allows a variable's or expression's
    // value to be read as a reference. The layers below engine/scriptobjects, where it is
    // defined, call it through the hooks (hooks.h).
    Exec_stat getobj(KXExecPoint &ep, KXObject *&optr, uint32_t &parid, bool recurse);

    // ---- text chunks: marking, counting and reading ----
    Exec_stat gets(KXExecPoint &ep);
    bool mark(KXExecPoint &ep, uint32_t &start, uint32_t &end, bool force, bool wholechunk);
    typedef int32_t (*Countfunction)(KXExecPoint &ep, const char *sptr, const char *eptr);
    bool extents(KXCRef *ref, int32_t &start, int32_t &number, KXExecPoint &ep, const char *sptr,
                 const char *eptr, Countfunction counter);
    static int32_t countlines(KXExecPoint &ep, const char *sptr, const char *eptr);
    static int32_t countitems(KXExecPoint &ep, const char *sptr, const char *eptr);
    static int32_t countwords(KXExecPoint &ep, const char *sptr, const char *eptr);
    static int32_t counttokens(KXExecPoint &ep, const char *sptr, const char *eptr);
    static int32_t countchars(KXExecPoint &ep, const char *sptr, const char *eptr);
    static void skip_word(const char *&sptr, const char *eptr);
    Exec_stat count(Chunk_term otype, Chunk_term ptype, KXExecPoint &ep);
    void fmark(KXField *fptr, int32_t &start, int32_t &end);
    bool fieldmark(KXExecPoint &ep, KXField *fptr, uint32_t parid, int32_t &start, int32_t &end,
                   bool wholechunk, bool force);

    // ---- text chunks: putting, deleting, selecting ----
    Exec_stat set(KXExecPoint &ep, Preposition_type ptype);
    Exec_stat del(KXExecPoint &ep);
    bool select(KXExecPoint &ep, Preposition_type ptype, bool text, bool first);
    bool marktextchunk(KXExecPoint &ep, KXField *&fptr, uint32_t &parid, uint32_t &start, uint32_t &end);

    // ---- properties through a reference ----
    Exec_stat getprop(Properties which, KXExecPoint &ep, const KXString &index, bool effective);
    Exec_stat setprop(Properties which, KXExecPoint &ep, const KXString &name, const KXString &index,
                      bool effective);
    Exec_stat changeprop(KXExecPoint &ep, Properties prop, bool value);

  private:
    // Parse steps (chunk.cpp).
    Parse_stat parsesource(KXScriptPoint &sp, bool the, bool setkind);
    Parse_stat parsevariable(KXScriptPoint &sp);
    // set for a variable's text: before it, or before, into or after a chunk of it (chunktext.cpp).
    Exec_stat setvariabletext(KXExecPoint &ep, Preposition_type ptype);
    bool hasobjectpart() const
    {
        return stack != nullptr || background != nullptr || card != nullptr || group != nullptr ||
               object != nullptr;
    }
    bool hastextpart() const
    {
        return cline != nullptr || item != nullptr || word != nullptr || token != nullptr ||
               character != nullptr;
    }
};
