// KXProperty: the expression node for "the" and a property (the itemDelimiter, the long name of
// button 1, the number of cards of stack "x", the uColor["dark"] of me, the english date) and
// the destination of the set command. Parsing decides whether the property is a setting of the
// engine, belongs to an object or a chunk, is a custom property, a count or an adjective form of
// a date or time function.
#pragma once

#include "chunkterms.h"
#include "expression.h"
#include "keywords.h"
#include "kxstring.h"
#include "properties.h"

#include <cstdint>

class KXChunk;
class KXObject;
class KXVarref;

class KXProperty : public KXExpression
{
  public:
    Chunk_term ptype = CT_UNDEFINED;     // the kind counted by "the number of <plural>", else 0
    Chunk_term pscope = CT_UNDEFINED;    // 44 or 45 when the plural followed "background" or "card"
    uint32_t which = 0;                  // Properties number; adjective forms add 1000 or 2000
    KXChunk *target = nullptr;           // owned: the object or chunk the property belongs to
    uint32_t function = 0;               // Functions number of an adjective form of a function
    KXObject *parseobject = nullptr;     // the object whose script holds the expression
    KXVarref *customvar = nullptr;       // owned: names the custom property (333), or the variable
                                         // that the property word turned out to be
    uint8_t effective = 0;               // "effective" was written
    KXString customprop;                 // custom property name (a view of the script text)
    KXExpression *customindex = nullptr; // owned: the bracketed key

    KXProperty() = default;
    ~KXProperty() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
    // Assigns the exec point's value to the property.
    virtual Exec_stat set(KXExecPoint &ep);

    // The object the exec point's text names, resolved quietly; null when there is none.
    static KXObject *getobj(KXExecPoint &ep);

    // The engine's own settings: reading and setting a property that names no object, through
    // its row of the global properties' table (globalprops.h).
    Exec_stat evalglobal(KXExecPoint &ep);
    Exec_stat setglobal(KXExecPoint &ep);

    // Property numbers of the engine's settings, and of the settings that belong to an object
    // when "of" follows them.
    static bool isglobal(uint32_t which);
    static bool isglobalorobject(uint32_t which);

  private:
    // True when the property word became a variable (no "of" and no "the").
    bool isvariable() const { return customvar != nullptr && which != P_CUSTOM_VAR; }
    // Whether the property is read from the engine rather than from the target.
    bool useglobal() const;
    // The custom property name and key (custom and keyed properties) into name and key.
    Exec_stat getcustomkey(KXExecPoint &ep, KXExecPoint &keyep, KXString &name);
    Exec_stat evalfunction(KXExecPoint &ep);
};

// The rectangle of the first display, or of every display one a line when plural: its viewport,
// or its working area when working is set; empty without displays. The screenRect functions
// give it too.
Exec_stat KXF_screenrects(KXExecPoint &ep, bool working, bool plural);
