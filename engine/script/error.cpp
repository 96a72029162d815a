// Error lists: one "code,line,column[,token]" line per error, joined by line feeds.

#include "error.h"

#include "scriptpoint.h"
#include "util.h"

#include <cstdio>
#include <cstring>

KXError *KXperror = nullptr;
KXError *KXeerror = nullptr;

KXError::KXError() : svalue(), buffer(new char[1]), errorline(0), errorpos(0), thrown(false)
{
    buffer[0] = '\0';
    svalue.set(buffer, 0);
}

KXError::~KXError()
{
    delete[] buffer;
}

void KXError::add(uint16_t code, uint16_t line, uint16_t column, const KXString &token)
{
    if (KXerrorlock > 0 || thrown)
        return;
    if (line != 0 && errorline == 0) {
        errorline = line;
        errorpos = column;
    }
    // The token up to (not including) its first line feed.
    uint32_t tl = 0;
    if (token.sptr != nullptr && token.length != 0) {
        const char *lf = (const char *)memchr(token.sptr, '\n', token.length);
        tl = lf != nullptr ? (uint32_t)(lf - token.sptr) : token.length;
    }
    // A NUL inside the token would end the line early; the token's bytes are kept up to it.
    if (tl != 0) {
        const char *nul = (const char *)memchr(token.sptr, '\0', tl);
        if (nul != nullptr)
            tl = (uint32_t)(nul - token.sptr);
    }
    size_t size = (size_t)token.length + 24;
    char *line_text = new char[size];
    if (token.length == 0)
        snprintf(line_text, size, "%d,%d,%d", (int)code, (int)line, (int)column);
    else
        snprintf(line_text, size, "%d,%d,%d,%.*s", (int)code, (int)line, (int)column, (int)tl,
                 tl != 0 ? token.sptr : "");
    KXU_addline(buffer, line_text, buffer[0] == '\0');
    delete[] line_text;
}

void KXError::add(uint16_t code, uint16_t line, uint16_t column, const char *token)
{
    add(code, line, column, KXString(token));
}

void KXError::add(uint16_t code, uint16_t line, uint16_t column)
{
    add(code, line, column, KXString());
}

void KXError::add(uint16_t code, KXScriptPoint &sp)
{
    int32_t column = (int32_t)sp.getcolumn();
    if (sp.getcursor() != nullptr && sp.gettokenstart() != nullptr)
        column -= (int32_t)(sp.getcursor() - sp.gettokenstart());
    if (column <= 0)
        column = 1;
    add(code, sp.getline(), (uint16_t)column, sp.gettoken());
}

void KXError::clear()
{
    delete[] buffer;
    buffer = new char[1];
    buffer[0] = '\0';
    svalue.set(buffer, 0);
    errorline = 0;
    errorpos = 0;
    thrown = false;
    if (this == KXeerror)
        KXerrorptr = nullptr;
}

const KXString &KXError::getsvalue()
{
    if (!thrown)
        svalue.set(buffer, (uint32_t)strlen(buffer));
    return svalue;
}

void KXError::copysvalue(const KXString &s, bool t)
{
    char *n = new char[(size_t)s.length + 1];
    if (s.length != 0)
        memcpy(n, s.sptr, s.length);
    n[s.length] = '\0';
    delete[] buffer;
    buffer = n;
    thrown = t;
    svalue.set(buffer, t ? s.length : (uint32_t)strlen(buffer));
}
