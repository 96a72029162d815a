// Error lists: one "code,line,column[,token]" line per error, joined by line feeds.

#include "error.h"

#include "execpoint.h"
#include "scriptpoint.h"

#include <cstdio>
#include <cstring>
#include <new>

KXError::KXError()
    : svalue(), buffer(new char[1]), length(0), capacity(1), errorline(0), errorpos(0), thrown(false)
{
    buffer[0] = '\0';
    svalue.set(buffer, 0);
}

KXError::~KXError()
{
    delete[] buffer;
}

bool KXError::reserve(uint64_t n)
{
    uint64_t need = (uint64_t)length + n + 1;
    if (need <= capacity)
        return true;
    if (need > UINT32_MAX)
        return false;
    // Doubling keeps a long run of added lines linear in their total size.
    uint64_t grown = (uint64_t)capacity * 2;
    if (grown < need)
        grown = need;
    if (grown < 64)
        grown = 64;
    if (grown > UINT32_MAX)
        grown = UINT32_MAX;
    char *b = new (std::nothrow) char[(size_t)grown];
    if (b == nullptr)
        return false;
    memcpy(b, buffer, (size_t)length + 1);
    delete[] buffer;
    buffer = b;
    capacity = (uint32_t)grown;
    // A text given out earlier by getsvalue pointed at the old buffer; keep the view valid.
    if (!thrown)
        svalue.set(buffer, svalue.length <= length ? svalue.length : length);
    return true;
}

void KXError::add(uint16_t code, uint16_t line, uint16_t column, const KXString &token)
{
    if (KXerrorlock > 0)
        return;
    if (line != 0 && errorline == 0) {
        errorline = line;
        errorpos = column;
    }
    if (thrown)
        return;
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
    char head[32];
    int hl = snprintf(head, sizeof(head), "%d,%d,%d", (int)code, (int)line, (int)column);
    if (hl < 0)
        return;
    // A line feed before the line unless the list is empty; a comma before a token.
    const bool first = length == 0;
    const bool withtoken = token.length != 0;
    uint64_t added = (first ? 0 : 1) + (uint64_t)hl + (withtoken ? 1 + (uint64_t)tl : 0);
    if (!reserve(added))
        return;
    char *p = buffer + length;
    if (!first)
        *p++ = '\n';
    memcpy(p, head, (size_t)hl);
    p += hl;
    if (withtoken) {
        *p++ = ',';
        if (tl != 0)
            memcpy(p, token.sptr, tl);
        p += tl;
    }
    *p = '\0';
    length = (uint32_t)(p - buffer);
}

void KXError::locate(uint16_t line, uint16_t column)
{
    if (line == 0)
        return;
    errorline = line;
    errorpos = column;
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
    // The new buffer first: when memory has run out the list stays as it was.
    char *empty = new char[1];
    delete[] buffer;
    buffer = empty;
    buffer[0] = '\0';
    length = 0;
    capacity = 1;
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
        svalue.set(buffer, length);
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
    capacity = s.length + 1;
    thrown = t;
    // Unless thrown, the list's text is the NUL-terminated text, as lines added later see it.
    length = t ? s.length : (uint32_t)strlen(buffer);
    svalue.set(buffer, length);
}

Parse_stat KXE_parseerror(uint16_t code, KXScriptPoint &sp)
{
    if (KXperror != nullptr)
        KXperror->add(code, sp);
    return PS_ERROR;
}

Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column)
{
    if (KXeerror != nullptr)
        KXeerror->add(code, line, column);
    return ES_ERROR;
}

Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column, const KXString &token)
{
    if (KXeerror != nullptr)
        KXeerror->add(code, line, column, token);
    return ES_ERROR;
}

Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column, const char *token)
{
    return KXE_execerror(code, line, column, KXString(token));
}

Exec_stat KXE_execerror(uint16_t code, uint16_t line, uint16_t column, KXExecPoint &value)
{
    if (value.getformat() == VF_ARRAY || value.getformat() == VF_UNDEFINED)
        return KXE_execerror(code, line, column);
    return KXE_execerror(code, line, column, value.getsvalue());
}
