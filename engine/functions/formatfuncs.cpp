// format and merge.

#include "formatfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "parameter.h"
#include "scriptpoint.h"
#include "textbuffer.h"
#include "variable.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <locale.h>

namespace
{

// The widest field and the largest precision one conversion accepts. Their output must be held
// whole, so a larger one would claim memory by the gigabyte for a single conversion.
constexpr uint32_t MAX_FIELD = 1u << 24;

const char kxempty[] = "";

// A NUL-terminated copy of a text, ending at its first NUL; null when memory runs out.
char *terminatedcopy(const KXString &s, uint32_t &length)
{
    const void *nul = memchr(s.sptr, '\0', s.length);
    length = nul != nullptr ? uint32_t(static_cast<const char *>(nul) - s.sptr) : s.length;
    char *copy = new (std::nothrow) char[size_t(length) + 1];
    if (copy != nullptr) {
        memcpy(copy, s.sptr, length);
        copy[length] = '\0';
    }
    return copy;
}

bool isdigitbyte(char c)
{
    return c >= '0' && c <= '9';
}

int hexvalue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decimal digits at t[i], saturating just above MAX_FIELD.
uint32_t readdigits(const char *t, size_t &i)
{
    uint32_t n = 0;
    while (isdigitbyte(t[i])) {
        n = n * 10 + uint32_t(t[i] - '0');
        if (n > MAX_FIELD)
            n = MAX_FIELD + 1;
        i++;
    }
    return n;
}

// The escape after a backslash at t[i] (i at the byte after the backslash); i moves past it.
// False at the end of the template.
bool escape(const char *t, size_t &i, KXTextBuffer &out, bool &ok)
{
    char c = t[i];
    if (c == '\0')
        return false;
    i++;
    int byte;
    switch (c) {
    case '"':
    case '\'':
    case '?':
    case '\\':
        byte = c;
        break;
    case 'a':
        byte = 7;
        break;
    case 'b':
        byte = 8;
        break;
    case 'f':
        byte = 12;
        break;
    case 'n':
        byte = 10;
        break;
    case 'r':
        byte = 13;
        break;
    case 't':
        byte = 9;
        break;
    case 'v':
        byte = 11;
        break;
    case 'x':
        if (hexvalue(t[i]) < 0) {
            // No digit: a zero byte, and the byte after the x goes too.
            byte = 0;
            if (t[i] != '\0')
                i++;
            break;
        }
        byte = hexvalue(t[i++]);
        if (hexvalue(t[i]) >= 0)
            byte = byte * 16 + hexvalue(t[i++]);
        break;
    default:
        if (isdigitbyte(c)) {
            // Up to three digits read in base 8 (8 and 9 count as their values).
            byte = c - '0';
            for (int k = 0; k < 2 && isdigitbyte(t[i]); k++)
                byte = byte * 8 + (t[i++] - '0');
            byte &= 0xFF;
        } else {
            byte = 0; // an unknown escape: a zero byte, the character dropped
        }
        break;
    }
    ok = out.append(char(byte));
    return true;
}

// The C library's numeric conventions, whatever the process locale (a decimal point, never a
// comma); null when the locale object cannot be made.
locale_t numericlocale()
{
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return c;
}

// One printf conversion of a number or an integer appended to out.
template <class T> bool appendprintf(KXTextBuffer &out, const std::string &directive, T value)
{
    locale_t c = numericlocale();
    locale_t old = c != locale_t(0) ? uselocale(c) : locale_t(0);
    bool ok = false;
    int n = snprintf(nullptr, 0, directive.c_str(), value);
    if (n >= 0) {
        char *p = out.extend(uint32_t(n) + 1);
        if (p != nullptr) {
            snprintf(p, size_t(n) + 1, directive.c_str(), value);
            out.shrink(1); // the terminator
            ok = true;
        }
    }
    if (old != locale_t(0))
        uselocale(old);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// format

KXFormat::~KXFormat()
{
    KXParameter::deletelist(params);
}

Parse_stat KXFormat::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    // Quoted templates may contain escaped quotes.
    sp.setallowescapes(true);
    Parse_stat stat = getparams(sp, &params);
    sp.setallowescapes(false);
    if (stat != PS_NORMAL || params == nullptr)
        return KXE_parseerror(PE_FORMAT_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXFormat::eval(KXExecPoint &ep)
{
    Exec_stat stat = params->exp != nullptr ? params->exp->eval(ep) : (ep.setempty(), ES_NORMAL);
    if (stat != ES_NORMAL)
        return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
    uint32_t tlength;
    char *t = terminatedcopy(ep.textvalue(), tlength);
    if (t == nullptr) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
    }

    // The values go, one by one, into an exec point of their own.
    KXExecPoint values(ep);
    KXParameter *next = params->next;
    auto nextvalue = [&]() -> bool {
        if (next == nullptr)
            return false;
        KXParameter *p = next;
        next = next->next;
        if (p->exp == nullptr) {
            values.setempty();
            return true;
        }
        return p->exp->eval(values) == ES_NORMAL;
    };

    KXTextBuffer out(tlength + 64);
    bool ok = true;
    size_t i = 0;
    while (ok && t[i] != '\0') {
        // A run of plain characters.
        size_t start = i;
        while (t[i] != '\0' && t[i] != '%' && t[i] != '\\')
            i++;
        if (i > start && !out.append(t + start, uint32_t(i - start))) {
            ok = false;
            break;
        }
        if (t[i] == '\\') {
            i++;
            if (!escape(t, i, out, ok))
                break; // a backslash ends the template
            continue;
        }
        if (t[i] != '%')
            continue;
        i++;
        if (t[i] == '%') {
            i++;
            ok = out.append('%');
            continue;
        }

        // A conversion: flags, width, precision, size, letter.
        std::string directive = "%";
        bool left = false;
        while (t[i] == '-' || t[i] == '#' || t[i] == '0' || t[i] == ' ' || t[i] == '+') {
            left = left || t[i] == '-';
            directive += t[i++];
        }
        int64_t width = 0;
        if (t[i] == '*') {
            i++;
            int32_t w;
            if (!nextvalue()) {
                delete[] t;
                return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
            }
            if (values.getint4(w, line, column, EE_FORMAT_BADSOURCE) != ES_NORMAL) {
                delete[] t;
                return ES_ERROR;
            }
            width = w;
            if (width < 0) {
                // A negative width left-justifies.
                width = -width;
                if (!left)
                    directive += '-';
                left = true;
            }
        } else {
            width = readdigits(t, i);
        }
        bool hasprecision = false;
        int64_t precision = 0;
        if (t[i] == '.') {
            i++;
            hasprecision = true;
            if (t[i] == '*') {
                i++;
                uint32_t pr;
                if (!nextvalue()) {
                    delete[] t;
                    return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
                }
                if (values.getuint4(pr, line, column, EE_FORMAT_BADSOURCE) != ES_NORMAL) {
                    delete[] t;
                    return ES_ERROR;
                }
                precision = pr;
            } else {
                precision = readdigits(t, i);
            }
        }
        if (width > MAX_FIELD || precision > MAX_FIELD) {
            delete[] t;
            return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
        }
        if (width != 0)
            directive += std::to_string(width);
        if (hasprecision) {
            directive += '.';
            if (precision != 0)
                directive += std::to_string(precision);
        }
        if (t[i] == 'l')
            i++;
        else if (t[i] == 'h')
            directive += t[i++];
        char conversion = t[i];
        if (conversion != '\0')
            i++;

        switch (conversion) {
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            if (!nextvalue()) {
                delete[] t;
                return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
            }
            if (values.getformat() == VF_ARRAY || values.getformat() == VF_UNDEFINED ||
                values.ton() != ES_NORMAL) {
                delete[] t;
                return KXE_execerror(EE_FORMAT_BADSOURCE, line, column, values);
            }
            if (directive.back() == 'h')
                directive.pop_back(); // a size applies to integers only
            directive += conversion;
            ok = appendprintf(out, directive, values.getnvalue());
            break;
        }
        case 'c':
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
            int32_t n;
            if (!nextvalue()) {
                delete[] t;
                return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
            }
            if (values.getint4(n, line, column, EE_FORMAT_BADSOURCE) != ES_NORMAL) {
                delete[] t;
                return ES_ERROR;
            }
            directive += conversion == 'i' ? 'd' : conversion;
            ok = appendprintf(out, directive, int(n));
            break;
        }
        case 's': {
            if (!nextvalue()) {
                delete[] t;
                return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
            }
            // Written here rather than by printf, so that the text may hold NUL bytes.
            KXString s = values.textvalue();
            uint32_t n = s.length;
            if (hasprecision && precision < n)
                n = uint32_t(precision);
            uint32_t pad = width > n ? uint32_t(width - n) : 0;
            ok = (left || out.fill(' ', pad)) && out.append(s.sptr, n) && (!left || out.fill(' ', pad));
            break;
        }
        default:
            delete[] t;
            return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
        }
    }
    delete[] t;
    if (!ok) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_FORMAT_BADSOURCE, line, column);
    }
    uint32_t n = out.size();
    ep.grabbuffer(out.release(), n);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// merge

KXMerge::~KXMerge()
{
    delete source;
}

Parse_stat KXMerge::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    handler = sp.gethandler();
    if (get1param(sp, &source, the) != PS_NORMAL)
        return KXE_parseerror(PE_MERGE_BADPARAM, sp);
    return PS_NORMAL;
}

namespace
{

// The first "?>" or "]]" at or after from, remembered between calls: the scan only moves
// forward, so a closer found (or found missing) stays valid for every later search that starts
// no further on, and the text is searched once in all.
class Closer
{
  public:
    Closer(const char *text, size_t length, char c) : text(text), length(length), c(c) {}
    // The position of the closer, or length when there is none.
    size_t find(size_t from)
    {
        if (found != NONE && (found == length || found >= from))
            return found;
        size_t i = from;
        while (i + 1 < length && !(text[i] == c && text[i + 1] == c2()))
            i++;
        found = i + 1 < length ? i : length;
        return found;
    }

  private:
    static constexpr size_t NONE = ~size_t(0);
    char c2() const { return c == '?' ? '>' : ']'; }
    const char *text;
    size_t length;
    char c;
    size_t found = NONE;
};

// The value in an exec point as the text a block is replaced by (an array inserts nothing).
bool appendvalue(KXTextBuffer &out, KXExecPoint &value)
{
    if (value.getformat() == VF_ARRAY || value.getformat() == VF_UNDEFINED)
        return true;
    if (value.tos() != ES_NORMAL)
        return false;
    const KXString &s = value.getsvalue();
    return s.length == 0 || out.append(s.sptr, s.length);
}

} // namespace

Exec_stat KXMerge::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_MERGE_BADINPUT, line, column);
    KXString text = ep.textvalue();
    if (text.length == 0)
        return ES_NORMAL;
    // The blocks may change the value the text came from: scan a copy.
    size_t length = text.length;
    char *src = new (std::nothrow) char[length];
    if (src == nullptr) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_MERGE_BADINPUT, line, column);
    }
    memcpy(src, text.sptr, length);

    KXTextBuffer out(uint32_t(length) + 64);
    bool ok = true;
    size_t done = 0; // the copy up to here is in the output or replaced
    Closer statementcloser(src, length, '?');
    Closer expressioncloser(src, length, ']');
    KXerrorlock++;
    size_t i = 0;
    while (ok && i + 1 < length) {
        bool statements = src[i] == '<' && src[i + 1] == '?';
        bool expression = src[i] == '[' && src[i + 1] == '[';
        if (!statements && !expression) {
            i++;
            continue;
        }
        size_t close = (statements ? statementcloser : expressioncloser).find(i + 2);
        if (close == length) {
            i += 3; // no closer: the opener stays as it is
            continue;
        }
        KXExecPoint block(ep);
        bool replace = false;
        if (handler != nullptr && block.copysvalue(src + i + 2, uint32_t(close - i - 2)) == ES_NORMAL) {
            if (expression) {
                replace = handler->eval(block) == ES_NORMAL;
            } else if (handler->doscript(block, line, column) != ES_ERROR) {
                replace = true;
                if (KXresult != nullptr)
                    KXresult->value.fetch(block);
                else
                    block.clear();
            }
        }
        if (replace) {
            ok = out.append(src + done, uint32_t(i - done)) && appendvalue(out, block);
            done = close + 2;
            if (statements && KXresult != nullptr) {
                block.clear();
                KXresult->value.clear();
                KXresult->synchronize(block, false);
            }
        }
        i = close + 2;
    }
    KXerrorlock--;
    if (ok)
        ok = out.append(src + done, uint32_t(length - done));
    delete[] src;
    if (!ok) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_MERGE_BADINPUT, line, column);
    }
    uint32_t n = out.size();
    ep.grabbuffer(out.release(), n);
    return ES_NORMAL;
}
