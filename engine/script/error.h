// KXError: a list of script errors, one line per error: "code,line,column" or
// "code,line,column,token", lines joined by line feeds, innermost cause first.
#pragma once

#include "errorcodes.h"
#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>

class KXError
{
    KXString svalue;    // the list's text as last given out (getsvalue) or set (copysvalue)
    char *buffer;       // new[], NUL-terminated lines; empty list: just the NUL
    uint32_t length;    // bytes of the list's text before its NUL (the text ends at its first NUL)
    uint32_t capacity;  // bytes allocated for buffer; grows geometrically so adding is amortised O(1)
    uint16_t errorline; // line of the first error added with a non-zero line, else 0
    uint16_t errorpos;  // its column
    bool thrown;        // holds a thrown text; takes no more lines

  public:
    KXError();
    ~KXError();
    KXError(const KXError &) = delete;
    KXError &operator=(const KXError &) = delete;

    // Appends one line unless KXerrorlock is above 0 or a thrown text is held. The token is
    // cut before its first line feed. A thrown text still takes the location of the first line
    // offered with a non-zero line when it has none.
    void add(uint16_t code, uint16_t line, uint16_t column, const KXString &token);
    void add(uint16_t code, uint16_t line, uint16_t column, const char *token);
    void add(uint16_t code, uint16_t line, uint16_t column);
    // The lexer's line, the column where its current token starts, and that token.
    void add(uint16_t code, KXScriptPoint &sp);

    // Empties the list; clearing KXeerror also forgets KXerrorptr.
    void clear();
    bool isempty() const { return buffer[0] == '\0'; }
    void geterrorloc(uint16_t &line, uint16_t &column) const
    {
        line = errorline;
        column = errorpos;
    }
    // Makes (line, column) the error's location, unless line is 0: the throw command locates the
    // text it stores, which takes no lines of its own.
    void locate(uint16_t line, uint16_t column);
    bool isthrown() const { return thrown; }
    // The list's text (valid until the list changes).
    const KXString &getsvalue();
    // Replaces the list by a copy of s; with thrown the list takes no more lines until clear.
    void copysvalue(const KXString &s, bool thrown);

  private:
    // Makes room for n more bytes after the text and its NUL.
    bool reserve(uint64_t n);
};

// The parse and execution error lists, made at start-up (null until then).
extern KXError *KXperror;
extern KXError *KXeerror;
// While above 0, no error list takes lines.
extern uint16_t KXerrorlock;
// The object in which the current execution error happened.
extern KXObject *KXerrorptr;

// Adds a parse error at the lexer's current token to KXperror (when it exists); gives PS_ERROR.
Parse_stat KXE_parseerror(uint16_t code, KXScriptPoint &sp);
// Adds an execution error to KXeerror (when it exists); gives ES_ERROR.
Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column);
Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column, const KXString &token);
Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column, const char *token);
// The same with the value's text as the token (a number formatted first); an array or no value
// gives no token.
Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column, KXExecPoint &value);
