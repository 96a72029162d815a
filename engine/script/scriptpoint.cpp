// The lexer: tokens, positions, backing up, keyword and constant look-ups.
#include "scriptpoint.h"

#include <cstring>
#include <string>

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "literal.h"
#include "util.h"

// Cuts script text into tokens that a parser pulls one at a time. next() passes over blanks and
// comments, classifies the first character through the table below and leaves the token as a
// pointer and length into the text, while words and operators are also copied, NUL-terminated, to
// tokenbuffer. lookup() and lookupconstant() judge the token that next() read last, and
// skip_token() does the reading and the judging in one call. next() stops in front of a line end
// until skip_eol() steps over it, and backup() returns the cursor to the start of a token already
// read.
const uint8_t type_table[256] = {
    1,  14, 14, 14, 14, 14, 14, 14, 14, 3,  2,  14, 14, 3,  14, 14, // 0x00
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0x10
    3,  5,  16, 4,  14, 5,  5,  14, 8,  9,  5,  5,  12, 6,  7,  5,  // 0x20
    7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  5,  13, 5,  5,  5,  14, // 0x30
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0x40
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 10, 15, 11, 5,  14, // 0x50
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0x60
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 10, 5,  11, 5,  14, // 0x70
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0x80
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0x90
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 5,  14, 14, // 0xA0
    14, 14, 5,  5,  14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0xB0
    14, 14, 15, 14, 14, 14, 14, 14, 14, 14, 3,  14, 14, 14, 14, 14, // 0xC0
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0xD0
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0xE0
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, // 0xF0
};

// Sorted by name in byte order (binary search).
const Cvalue constant_table[] = {
    {"arrow", "29", 2, 29.0},
    {"backslash", "\\", 1, KXCONSTANT_NONUMBER},
    {"busy", "6", 1, 6.0},
    {"clock", "14", 2, 14.0},
    {"colon", ":", 1, 58.0},
    {"comma", ",", 1, 44.0},
    {"cr", "\n", 1, KXCONSTANT_NONUMBER},
    {"crlf", "\r\n", 2, KXCONSTANT_NONUMBER},
    {"cross", "7", 1, 7.0},
    {"done", "done", 4, KXCONSTANT_NONUMBER},
    {"down", "down", 4, KXCONSTANT_NONUMBER},
    {"eight", "8", 1, 8.0},
    {"empty", "", 0, KXCONSTANT_NONUMBER},
    {"end", "\004", 1, KXCONSTANT_NONUMBER},
    {"endoffile", "\004", 1, KXCONSTANT_NONUMBER},
    {"eof", "\004", 1, KXCONSTANT_NONUMBER},
    {"false", "false", 5, KXCONSTANT_NONUMBER},
    {"five", "5", 1, 5.0},
    {"formfeed", "\014", 1, KXCONSTANT_NONUMBER},
    {"four", "4", 1, 4.0},
    {"hand", "28", 2, 28.0},
    {"help", "15", 2, 15.0},
    {"ibeam", "9", 1, 9.0},
    {"left", "left", 4, KXCONSTANT_NONUMBER},
    {"lf", "\n", 1, KXCONSTANT_NONUMBER},
    {"linefeed", "\n", 1, KXCONSTANT_NONUMBER},
    {"nine", "9", 1, 9.0},
    {"none", "0", 1, 0.0},
    {"null", "", 1, KXCONSTANT_NONUMBER}, // one NUL byte: the literal's terminator
    {"one", "1", 1, 1.0},
    {"pi", "3.14159265358979323846", 22, 3.141592653589793},
    {"plus", "13", 2, 13.0},
    {"quote", "\"", 1, KXCONSTANT_NONUMBER},
    {"return", "\n", 1, KXCONSTANT_NONUMBER},
    {"right", "right", 5, KXCONSTANT_NONUMBER},
    {"scrollbarfactor", "65535", 5, 65535.0},
    {"seven", "7", 1, 7.0},
    {"six", "6", 1, 6.0},
    {"slash", "/", 1, 47.0},
    {"space", " ", 1, KXCONSTANT_NONUMBER},
    {"tab", "\t", 1, KXCONSTANT_NONUMBER},
    {"ten", "10", 2, 10.0},
    {"three", "3", 1, 3.0},
    {"true", "true", 4, KXCONSTANT_NONUMBER},
    {"two", "2", 1, 2.0},
    {"up", "up", 2, KXCONSTANT_NONUMBER},
    {"watch", "14", 2, 14.0},
    {"zero", "0", 1, 0.0},
};

// Computed from the table, so a new entry is counted without further change; the binary search and
// getconstants() take their bound from it.
const uint16_t constant_table_size = sizeof(constant_table) / sizeof(Cvalue);

static const char kxemptytext[] = "";

// The cast matters where char is signed: a byte from 0x80 up would otherwise give a negative
// index.
static inline Symbol_type symbolof(const char *p)
{
    return (Symbol_type)type_table[(uint8_t)*p];
}

// The script is borrowed, not copied: cursor and token point into the caller's text, which must
// stay in place as long as this point or a copy of it is used.
KXScriptPoint::KXScriptPoint(KXObject *optr, KXHandlerlist *hlptr, const char *script)
    : object(optr), handlerlist(hlptr), line(1), column(1)
{
    cursor = script != nullptr ? script : kxemptytext;
    tokenstart = previoustokenstart = cursor;
    token.set(cursor, 0);
}

// The text member is not taken over, since two destructors would then delete one array. A copy of
// a point that owns its text therefore reads the original's array and must not be used after the
// original is gone.
KXScriptPoint::KXScriptPoint(const KXScriptPoint &sp)
    : object(sp.object), handlerlist(sp.handlerlist), handler(sp.handler), cursor(sp.cursor),
      tokenstart(sp.tokenstart), previoustokenstart(sp.previoustokenstart), token(sp.token), line(sp.line),
      column(sp.column), allowescapes(sp.allowescapes)
{
    // The copy keeps the last word too, so that a look-up gives the same answer on both.
    if (sp.tokenbuffer != nullptr)
        filltokenbuffer(sp.tokenbuffer, (uint32_t)strlen(sp.tokenbuffer), false);
}

// Lexes a private copy of the string, so the string may change or go away afterwards. Line and
// column start at 0 here, and at 1 for a script.
KXScriptPoint::KXScriptPoint(const KXString &s) : line(0), column(0)
{
    text = KXU_newcopy(s.sptr != nullptr ? s.sptr : kxemptytext, s.sptr != nullptr ? s.length : 0);
    cursor = tokenstart = previoustokenstart = text;
    token.set(cursor, 0);
}

KXScriptPoint::KXScriptPoint(KXExecPoint &ep)
    : object(ep.getobject()), handlerlist(ep.gethandlerlist()), handler(ep.gethandler()), line(0), column(0)
{
    KXString s;
    // An array or an undefined value is not asked for its string; s then stays as constructed, and
    // a null pointer in it is handled below.
    if (ep.getformat() != VF_ARRAY && ep.getformat() != VF_UNDEFINED)
        s = ep.getsvalue();
    text = KXU_newcopy(s.sptr != nullptr ? s.sptr : kxemptytext, s.sptr != nullptr ? s.length : 0);
    cursor = tokenstart = previoustokenstart = text;
    token.set(cursor, 0);
}

KXScriptPoint::~KXScriptPoint()
{
    // The private copy made by the string and execution-point constructors; a script passed by
    // pointer is not freed here.
    delete[] text;
    delete[] tokenbuffer;
}

KXScriptPoint &KXScriptPoint::operator=(const KXScriptPoint &sp)
{
    if (this == &sp)
        return *this;
    object = sp.object;
    handlerlist = sp.handlerlist;
    handler = sp.handler;
    cursor = sp.cursor;
    tokenstart = sp.tokenstart;
    previoustokenstart = sp.previoustokenstart;
    token = sp.token;
    line = sp.line;
    column = sp.column;
    allowescapes = sp.allowescapes;
    // If the source has no buffer, the word held here belongs to an older token and is emptied, so
    // that a look-up cannot answer for it.
    if (sp.tokenbuffer != nullptr)
        filltokenbuffer(sp.tokenbuffer, (uint32_t)strlen(sp.tokenbuffer), false);
    else if (tokenbuffer != nullptr)
        tokenbuffer[0] = '\0';
    return *this;
}

// Puts n bytes of src into the look-up buffer, which is kept from token to token and grows in
// steps of 64. The cut below limits n to 65471, for which the size comes to 65472, still within 16
// bits.
void KXScriptPoint::filltokenbuffer(const char *src, uint32_t n, bool lower)
{
    // The capacity is a 16-bit count: a longer word is cut (no keyword is that long).
    if (n > 65535u - 64u)
        n = 65535u - 64u;
    // Equality counts as too small because the closing NUL needs a byte: a 64-byte word makes a
    // 64-byte buffer grow to 128.
    if (tokenbuffer == nullptr || n >= tokenbuffersize) {
        uint32_t size = tokenbuffersize == 0 ? 64 : tokenbuffersize;
        while (size <= n)
            size += 64;
        // The old word is not carried over, so src must not lie in this buffer when it has to
        // grow.
        delete[] tokenbuffer;
        tokenbuffer = new char[size];
        tokenbuffersize = (uint16_t)size;
    }
    if (lower) {
        for (uint32_t i = 0; i < n; i++)
            tokenbuffer[i] = (char)KXlowercasingtable[(uint8_t)src[i]];
    } else if (n != 0) {
        memmove(tokenbuffer, src, n);
    }
    tokenbuffer[n] = '\0';
}

// column belongs to the cursor, so the bytes read since the token's start are taken off: column 10
// after a 4-byte token gives 6.
uint16_t KXScriptPoint::gettokencolumn() const
{
    long c = (long)column - (long)(cursor - tokenstart);
    return c > 0 ? (uint16_t)c : 1;
}

uint16_t KXScriptPoint::getprevioustokencolumn() const
{
    // The distance may reach back over a line end, after which column began again at 1. Column 5
    // with a distance of 12 gives -7, and 1 is returned.
    long c = (long)column - (long)(cursor - previoustokenstart);
    return c > 0 ? (uint16_t)c : 1;
}

// Stops at the first character of a token with PS_NORMAL. Line ends and ";" are reported but not
// consumed, which is left to skip_eol(). It loops because a continuation or a block comment may be
// followed by more blanks or comments.
Parse_stat KXScriptPoint::skip_space_and_comments()
{
    for (;;) {
        while (symbolof(cursor) == ST_SPC)
            cursor++;
        switch (symbolof(cursor)) {
        case ST_EOF:
            return PS_EOF;
        case ST_EOL:
        case ST_SEMI:
            return PS_EOL;
        case ST_ESC:
            // A continuation joins the next line: the rest of this line is passed over.
            while (*cursor != '\n') {
                if (*cursor == '\0')
                    return PS_EOF;
                cursor++;
            }
            cursor++;
            line++;
            column = 1;
            continue;
        default:
            break;
        }
        char c = *cursor;
        // A line comment runs to the newline, so a ";" inside it separates nothing; the cursor
        // stays on the newline for skip_eol().
        if (c == '#' || (c == '-' && cursor[1] == '-') || (c == '/' && cursor[1] == '/')) {
            while (*cursor != '\n') {
                if (*cursor == '\0')
                    return PS_EOF;
                cursor++;
            }
            return PS_EOL;
        }
        if (c == '/' && cursor[1] == '*') {
            const char *open = cursor;
            uint16_t openline = line;
            uint16_t opencolumn = column;
            // The comment ends at the first "*/" counted from the star of "/*", so "/*/" is
            // a whole comment.
            const char *p = cursor + 1;
            while (!(p[0] == '*' && p[1] == '/')) {
                // An unclosed comment leaves the cursor at its opening, so the point that next()
                // hands to KXperror stands there and not at the end of the script.
                if (*p == '\0') {
                    cursor = open;
                    line = openline;
                    column = opencolumn;
                    return PS_ERROR;
                }
                p++;
            }
            const char *close = p + 2;
            // Newlines inside the comment are counted, or the line number of everything after it
            // would be too low.
            for (const char *q = open; q < close; q++) {
                if (*q == '\n') {
                    line++;
                    column = 1;
                } else {
                    column++;
                }
            }
            cursor = close;
            continue;
        }
        return PS_NORMAL;
    }
}

// At a line end or the end of the text the token is empty and the cursor does not pass it, so
// calling again gives the same answer until skip_eol() is called.
Parse_stat KXScriptPoint::next(Symbol_type &type)
{
    token.length = 0;
    const char *start = cursor;
    Parse_stat stat = skip_space_and_comments();
    if (stat != PS_NORMAL) {
        token.set(cursor, 0);
        if (stat == PS_ERROR && KXperror != nullptr)
            KXperror->add(PE_SCRIPT_BADSPACE, *this);
        type = symbolof(cursor);
        return stat;
    }
    type = symbolof(cursor);
    if (type == ST_EOF) {
        token.set(cursor, 0);
        return PS_EOF;
    }
    if (type == ST_EOL || type == ST_SEMI) {
        token.set(cursor, 0);
        return PS_EOL;
    }
    // A token read again after backup() starts at tokenstart. Without this test both marks would
    // get the same position and the token before it could no longer be reached.
    if (cursor != tokenstart) {
        previoustokenstart = tokenstart;
        tokenstart = cursor;
    }
    // The token begins after the opening quote while tokenstart stays on it, so backup() returns
    // to the quote and the literal can be read again.
    if (type == ST_LIT)
        cursor++;
    token.set(cursor, 0);

    switch (type) {
    case ST_OP:
        while (symbolof(cursor) == ST_OP)
            cursor++;
        filltokenbuffer(token.sptr, (uint32_t)(cursor - token.sptr), false);
        break;
    case ST_NUM:
        for (;;) {
            uint8_t b = KXlowercasingtable[(uint8_t)*cursor];
            if (symbolof(cursor) == ST_NUM || b == 'x' || (b >= 'a' && b <= 'f')) {
                // The sign of an exponent belongs to the number: in 1e-5 the cursor steps over
                // both "e" and "-", giving one token.
                if (b == 'e' && (cursor[1] == '+' || cursor[1] == '-'))
                    cursor++;
                cursor++;
            } else {
                break;
            }
        }
        // Numbers are never looked up.
        if (tokenbuffer != nullptr)
            tokenbuffer[0] = '\0';
        break;
    case ST_ID:
        // Taken whole, because a token ending after "$" would leave "#" to be read as the start of
        // a comment by the next call.
        if (cursor[0] == '$' && cursor[1] == '#') {
            cursor += 2;
        } else {
            while (symbolof(cursor) == ST_ID || symbolof(cursor) == ST_NUM)
                cursor++;
        }
        // Only the buffer is lower-cased, which makes look-ups ignore case; token keeps the
        // spelling of the script.
        filltokenbuffer(token.sptr, (uint32_t)(cursor - token.sptr), true);
        break;
    case ST_LIT:
        for (;;) {
            char c = *cursor;
            if (c == '"')
                break;
            // A literal has to close on its own line; the token's length is still 0 when the error
            // is returned.
            if (c == '\n' || c == '\0') {
                if (KXperror != nullptr)
                    KXperror->add(PE_SCRIPT_BADQUOTE, *this);
                return PS_ERROR;
            }
            // Passes over the escape character so that the step below takes the character after
            // it, and an escaped quote does not end the literal. The NUL test keeps the cursor
            // from running past the text.
            if (allowescapes && symbolof(cursor) == ST_ESC && cursor[1] != '\0')
                cursor++;
            cursor++;
        }
        // Measured before the closing quote is passed: "abc" gives 3. The shared ending below
        // counts from tokenstart and would give 5, hence the separate return.
        token.length = (uint32_t)(cursor - token.sptr);
        cursor++; // the closing quote
        if (tokenbuffer != nullptr)
            tokenbuffer[0] = '\0';
        column += (uint16_t)(cursor - start);
        return PS_NORMAL;
    default: // "-", "(", ")", "[", "]", ","
        cursor++;
        filltokenbuffer(token.sptr, 1, false);
        break;
    }
    token.length = (uint32_t)(cursor - tokenstart);
    column += (uint16_t)(cursor - start);
    return PS_NORMAL;
}

// Drops what is left of the statement and moves past its newline or ";". Quotes are counted from
// the cursor on, so it must not be called from inside a literal.
Parse_stat KXScriptPoint::skip_eol()
{
    bool inquote = false;
    for (;;) {
        char c = *cursor;
        if (c == '\0')
            return PS_EOF;
        if (c == '\n') {
            cursor++;
            line++;
            column = 1;
            tokenstart = cursor;
            return PS_NORMAL;
        }
        if (c == '"')
            inquote = !inquote;
        else if (c == ';' && !inquote) {
            cursor++;
            return PS_NORMAL;
        }
        cursor++;
    }
}

Parse_stat KXScriptPoint::nexttoken()
{
    Symbol_type type;
    Parse_stat stat;
    // Each separator costs one round: after the "a" of "a;;b", two rounds pass before "b" is read.
    while ((stat = next(type)) == PS_EOL) {
        if (skip_eol() == PS_EOF)
            return next(type);
    }
    return stat;
}

// The first call goes back to the start of the last token and a second one to the token before; a
// third in a row finds no target and leaves the cursor alone.
Parse_stat KXScriptPoint::backup()
{
    const char *target = nullptr;
    if (cursor > tokenstart)
        target = tokenstart;
    else if (cursor == tokenstart && previoustokenstart < cursor)
        target = previoustokenstart;
    if (target != nullptr) {
        uint32_t distance = (uint32_t)(cursor - target);
        // Clamped at 0 because column is unsigned: column 3 with a distance of 5 would otherwise
        // wrap to a huge number.
        column = distance <= column ? (uint16_t)(column - distance) : 0;
        cursor = target;
    }
    token.length = 0;
    return PS_NORMAL;
}

Parse_stat KXScriptPoint::lookup(Script_point table, const LT *&entry)
{
    // The range test must come before table_sizes is indexed; as unsigned, a negative table number
    // fails it too. The empty token left by backup() or a line end matches nothing. Without a
    // match, entry keeps its value.
    if (token.length == 0 || (unsigned)table >= (unsigned)KX_NUM_SCRIPT_POINTS || table_sizes[table] == 0)
        return PS_NO_MATCH;
    const LT *found = KX_lookup_keyword(table, gettokenbuffer());
    if (found == nullptr)
        return PS_NO_MATCH;
    entry = found;
    return PS_NORMAL;
}

Parse_stat KXScriptPoint::skip_token(Script_point table, Token_type type, uint16_t which)
{
    Symbol_type stype;
    Parse_stat stat = next(stype);
    if (stat != PS_NORMAL)
        return stat;
    if (stype == ST_OP || stype == ST_MIN || stype == ST_LP || stype == ST_RP || stype == ST_ID) {
        const LT *entry = nullptr;
        // A which of 0 accepts every entry of the wanted type.
        if (lookup(table, entry) == PS_NORMAL && entry->type == type &&
            (which == 0 || which == (uint16_t)entry->which))
            return PS_NORMAL;
    }
    // The token is put back, so the caller can try another table or type on it.
    backup();
    return PS_NO_MATCH;
}

Parse_stat KXScriptPoint::lookupconstant(KXExpression **exp)
{
    if (token.length == 0)
        return PS_NO_MATCH;
    // The handler's constants are asked first, so one of them hides a built-in constant of the
    // same name.
    if (handler != nullptr && handler->findconstant(token, exp) == PS_NORMAL)
        return PS_NORMAL;
    const char *word = gettokenbuffer();
    int low = 0;
    int high = (int)constant_table_size - 1;
    // For "pi" the 48 entries are probed at 23 (left), 35 (scrollbarfactor), 29 (one), 32 (quote)
    // and 30, the match. An entry out of byte order could be missed.
    while (low <= high) {
        int mid = (low + high) / 2;
        int cond = strcmp(word, constant_table[mid].token);
        if (cond == 0) {
            // The expression built from the entry is new and passes to the caller through exp.
            const Cvalue &c = constant_table[mid];
            *exp = new KXConstant(KXString(c.svalue, c.svaluelength), c.nvalue);
            return PS_NORMAL;
        }
        if (cond < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return PS_NO_MATCH;
}

static void putlines(KXExecPoint &ep, const std::string &s)
{
    // s is a local string of the calling method, so ep needs a copy that outlasts it.
    ep.copysvalue(s.data(), (uint32_t)s.size());
}

void KXScriptPoint::getcommands(KXExecPoint &ep)
{
    std::string s;
    const LT *t = table_pointers[SP_COMMAND];
    for (uint16_t i = 0; i < table_sizes[SP_COMMAND]; i++) {
        // The table also holds words that are not statements; they are left out of the list.
        if (t[i].type != TT_STATEMENT)
            continue;
        // The newline goes in front of each name but the first, so the list does not end with an
        // empty line.
        if (!s.empty())
            s += '\n';
        s += t[i].token;
    }
    putlines(ep, s);
}

void KXScriptPoint::getfactors(KXExecPoint &ep, Token_type type)
{
    std::string s;
    const LT *t = table_pointers[SP_FACTOR];
    bool first = true;
    for (uint16_t i = 0; i < table_sizes[SP_FACTOR]; i++) {
        if (t[i].type != type)
            continue;
        if (!first)
            s += '\n';
        first = false;
        s += t[i].token;
    }
    putlines(ep, s);
}

// Lists the built-in names in table order, which is byte order; constants declared in a handler
// are not included.
void KXScriptPoint::getconstants(KXExecPoint &ep)
{
    std::string s;
    for (uint16_t i = 0; i < constant_table_size; i++) {
        if (i != 0)
            s += '\n';
        s += constant_table[i].token;
    }
    putlines(ep, s);
}
