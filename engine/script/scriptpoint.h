// KXScriptPoint: the lexer of the script language and the parse position every parser is
// handed. It hands out one token at a time with the Symbol_type of its first byte, keeps the
// line and column for error reports, can step back over the last token or two, looks words
// up in the keyword tables and carries the object, handler list and handler being compiled.
#pragma once

#include "keywords.h"
#include "kxstring.h"
#include "kxtypes.h"

// Character classes of the lexer (the class of a token is the class of its first byte).
enum Symbol_type {
    ST_UNDEFINED = 0, // no byte has this class
    ST_EOF = 1,       // NUL: end of text
    ST_EOL = 2,       // line feed
    ST_SPC = 3,       // tab, carriage return, space, non-breaking space (0xCA)
    ST_COM = 4,       // "#": comment to the end of the line
    ST_OP = 5,        // operator characters
    ST_MIN = 6,       // "-"
    ST_NUM = 7,       // digits and "."
    ST_LP = 8,        // "("
    ST_RP = 9,        // ")"
    ST_LB = 10,       // "[" and "{"
    ST_RB = 11,       // "]" and "}"
    ST_SEP = 12,      // ","
    ST_SEMI = 13,     // ";": statement separator
    ST_ID = 14,       // word characters
    ST_ESC = 15,      // line continuation: "\", 0xAC, 0xC2
    ST_LIT = 16,      // double quote
};

// The class of every byte.
extern const uint8_t type_table[256];

// One built-in constant: name, text and number; a number of KXCONSTANT_NONUMBER means the
// constant has text only.
struct Cvalue {
    const char *token;
    const char *svalue;
    uint32_t svaluelength; // the text may hold a NUL ("null")
    double nvalue;
};

constexpr double KXCONSTANT_NONUMBER = 1.7976931348623157e308;

// The 48 built-in constants, sorted by name in byte order.
extern const Cvalue constant_table[];
extern const uint16_t constant_table_size;

class KXScriptPoint
{
    char *text = nullptr;                 // owned copy of the text, when one was made
    KXObject *object = nullptr;           // borrowed
    KXHandlerlist *handlerlist = nullptr; // borrowed
    KXHandler *handler = nullptr;         // borrowed
    const char *cursor = nullptr;         // next byte to read
    const char *tokenstart = nullptr;     // start of the last token (a literal: its quote)
    const char *previoustokenstart = nullptr;
    char *tokenbuffer = nullptr; // owned: lower-cased last word or operator
    uint16_t tokenbuffersize = 0;
    KXString token; // view into the script text
    uint16_t line = 0;
    uint16_t column = 0;
    bool allowescapes = false;

    // Copies n bytes at src into the token buffer, lower-cased when asked, NUL-terminated.
    void filltokenbuffer(const char *src, uint32_t n, bool lower);
    // Passes over white space, comments and continuations (first step of next).
    Parse_stat skip_space_and_comments();

  public:
    // Reads the NUL-terminated script in place (the caller keeps it alive); line and column 1.
    KXScriptPoint(KXObject *optr, KXHandlerlist *hlptr, const char *script);
    // A copy remembers a position to return to; it shares the text and has its own buffer.
    KXScriptPoint(const KXScriptPoint &sp);
    // Reads an owned, NUL-terminated copy of the text; no object; line and column 0.
    explicit KXScriptPoint(const KXString &s);
    // Reads a copy of the exec point's value as text, with its object, handler list and
    // handler; line and column 0.
    explicit KXScriptPoint(KXExecPoint &ep);
    ~KXScriptPoint();

    // Returns to the position saved in sp (the text stays this lexer's own).
    KXScriptPoint &operator=(const KXScriptPoint &sp);

    // Context of the compile.
    KXObject *getobject() const { return object; }
    KXHandlerlist *gethandlerlist() const { return handlerlist; }
    KXHandler *gethandler() const { return handler; }
    void sethandler(KXHandler *h) { handler = h; }
    void sethandlerlist(KXHandlerlist *hl) { handlerlist = hl; }

    // Position and token.
    uint16_t getline() const { return line; }
    uint16_t getcolumn() const { return column; }
    const KXString &gettoken() const { return token; }
    const char *gettokenbuffer() const { return tokenbuffer ? tokenbuffer : ""; }
    const char *getcursor() const { return cursor; }
    const char *gettokenstart() const { return tokenstart; }
    const char *getprevioustokenstart() const { return previoustokenstart; }
    // Column where the current token starts: column minus the distance from the token's
    // start to the cursor, or 1 when that is not positive (error reports).
    uint16_t gettokencolumn() const;
    // The same from the start of the token before the current one (node positions).
    uint16_t getprevioustokencolumn() const;

    bool getallowescapes() const { return allowescapes; }
    void setallowescapes(bool on) { allowescapes = on; }

    // Reads the next token; type is the class of its first byte. 1 token, 2 end of line
    // (not consumed), 3 end of text, 0 error (267 or 268 reported).
    Parse_stat next(Symbol_type &type);
    // Moves past the end of the current line: 1, or 3 at the end of the text.
    Parse_stat skip_eol();
    // Like next, but passes over line ends.
    Parse_stat nexttoken();
    // Steps back to the start of the token just read, or to the one before; always 1.
    Parse_stat backup();

    // Looks the current word up in one keyword table: 1 with the entry, or 4.
    Parse_stat lookup(Script_point table, const LT *&entry);
    // Reads one token and keeps it only when it is the word of the given table, type and
    // number (which 0: any number): 1, 4 after backing up, or the status of next.
    Parse_stat skip_token(Script_point table, Token_type type, uint16_t which = 0);
    // Turns the current word into a constant or declared-constant expression: 1 or 4.
    Parse_stat lookupconstant(KXExpression **exp);

    // Word lists for commandNames, functionNames, propertyNames and constantNames, one
    // word a line, into the exec point.
    void getcommands(KXExecPoint &ep);
    void getfactors(KXExecPoint &ep, Token_type type);
    void getconstants(KXExecPoint &ep);

    // The expression parser (defined with the expression base).
    Parse_stat parseexp(bool single, bool items, KXExpression **root);
    void insertfactor(KXExpression *node, KXExpression *&top, KXExpression **root);
    Parse_stat insertbinop(KXExpression *op, KXExpression *&top, KXExpression **root);
};
