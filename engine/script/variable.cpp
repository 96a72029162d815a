// Script values and variables: deep-copying assignment, put after, and what follows every
// change of a variable (environment mirror, message box, watched variables).

#include "variable.h"
#include "hooks.h"
#include "osservices.h"
#include "stream.h"
#include "tracing.h"

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "numconv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char KXnull[] = "";

#ifdef KX_CHECK_INVARIANTS
static void invariantfailed(const KXVariableValue *v, const char *where)
{
    fprintf(stderr, "KXVariableValue: invariant broken in %s (format %d)\n", where, (int)v->format);
    abort();
}
#define KX_VV_CHECK(v)                                                                                       \
    do {                                                                                                     \
        if (!(v)->checkinvariants())                                                                         \
            invariantfailed((v), __func__);                                                                  \
    } while (0)
#else
#define KX_VV_CHECK(v)                                                                                       \
    do {                                                                                                     \
    } while (0)
#endif

static inline KXString emptytext()
{
    return KXString(KXnull, 0);
}

// ---- values ----

uint64_t KXVariableValue::s_laststamp = 0;

void KXVariableValue::freecontents()
{
    touch();
    if (format == VF_ARRAY) {
        // The text fields below take the table's words again.
        array.freehash();
    } else if (buffer != nullptr) {
        free(buffer);
    }
    emptyfields();
}

void KXVariableValue::clearstorage()
{
    KX_VV_CHECK(this);
    freecontents();
    format = VF_UNDEFINED;
}

bool KXVariableValue::copy(const KXVariableValue &other)
{
    KX_VV_CHECK(&other);
    freecontents();
    format = other.format;
    switch (other.format) {
    case VF_UNDEFINED:
        break;
    case VF_STRING:
    case VF_BOTH:
        if (other.svalue.length != 0) {
            buffer = (char *)malloc(other.svalue.length);
            if (buffer == nullptr) {
                // Out of memory: the copy is the empty text.
                format = VF_STRING;
                return false;
            }
            KXS_largebuffer(buffer, other.svalue.length);
            memcpy(buffer, other.svalue.sptr, other.svalue.length);
            buffersize = other.svalue.length;
            svalue = KXString(buffer, other.svalue.length);
        }
        nvalue = other.nvalue;
        break;
    case VF_NUMBER:
        nvalue = other.nvalue;
        break;
    case VF_ARRAY:
        array.copytable(other.array);
        break;
    }
    KX_VV_CHECK(this);
    return true;
}

bool KXVariableValue::copydeep(const KXVariableValue &other)
{
    if (other.format != VF_ARRAY)
        return copy(other);
    KX_VV_CHECK(&other);
    freecontents();
    format = VF_ARRAY;
    array.copydeep(other.array);
    KX_VV_CHECK(this);
    return true;
}

bool KXVariableValue::assign_string(const KXString &text)
{
    KX_VV_CHECK(this);
    touch();
    uint32_t length = text.length;
    if (format == VF_ARRAY) {
        // The text may lie inside the table: copy it out before the table goes.
        char *newbuffer = nullptr;
        if (length != 0) {
            newbuffer = (char *)malloc(length);
            if (newbuffer != nullptr)
                memcpy(newbuffer, text.sptr, length);
        }
        freecontents();
        format = VF_STRING;
        if (newbuffer != nullptr) {
            buffer = newbuffer;
            buffersize = length;
            svalue = KXString(buffer, length);
        }
        return length == 0 || newbuffer != nullptr;
    }
    format = VF_STRING;
    if (length == 0) {
        if (buffer != nullptr) {
            svalue = KXString(buffer, 0);
        } else {
            svalue = emptytext();
        }
        return true;
    }
    if (buffer == nullptr || buffersize < length) {
        // Text taken from this value fits the old buffer, so it never needs the realloc below.
        char *newbuffer = (char *)realloc(buffer, length);
        if (newbuffer == nullptr) {
            freecontents();
            format = VF_STRING;
            return false;
        }
        // A large copy fills fresh memory: a few large pages fault instead of one per 4 KB.
        KXS_largebuffer(newbuffer, length);
        buffer = newbuffer;
        buffersize = length;
    }
    memmove(buffer, text.sptr, length);
    svalue = KXString(buffer, length);
    KX_VV_CHECK(this);
    return true;
}

bool KXVariableValue::assign_both(const KXString &text, double number)
{
    bool ok = assign_string(text);
    if (ok) {
        format = VF_BOTH;
        nvalue = number;
    }
    return ok;
}

void KXVariableValue::replacebyconstantboth(const KXString &text, double number)
{
    KX_VV_CHECK(this);
    // No value (a new argument slot) has nothing to free.
    if (format == VF_UNDEFINED && buffer == nullptr)
        touch();
    else
        freecontents();
    svalue = text.sptr != nullptr ? text : emptytext();
    nvalue = number;
    format = VF_BOTH;
}

void KXVariableValue::replacebyconstantstring(const KXString &text)
{
    KX_VV_CHECK(this);
    if (format == VF_UNDEFINED && buffer == nullptr)
        touch();
    else
        freecontents();
    if (text.length == 0 || text.sptr == nullptr) {
        format = VF_UNDEFINED;
        return;
    }
    svalue = text;
    format = VF_STRING;
}

void KXVariableValue::assign_empty()
{
    KX_VV_CHECK(this);
    freecontents();
    format = VF_STRING;
}

void KXVariableValue::replacebynumber(double number)
{
    KX_VV_CHECK(this);
    freecontents();
    nvalue = number;
    format = VF_NUMBER;
}

void KXVariableValue::assign_buffer(char *p_buffer, uint32_t length)
{
    KX_VV_CHECK(this);
    freecontents();
    format = VF_STRING;
    if (p_buffer == nullptr || length == 0) {
        free(p_buffer);
        return;
    }
    buffer = p_buffer;
    buffersize = length;
    svalue = KXString(buffer, length);
}

void KXVariableValue::assign_new_array(uint32_t buckets)
{
    KX_VV_CHECK(this);
    freecontents();
    format = VF_ARRAY;
    array.presethash(buckets);
}

void KXVariableValue::exchange(KXVariableValue &other)
{
    KX_VV_CHECK(this);
    KX_VV_CHECK(&other);
    freecontents();
    format = other.format;
    buffersize = other.buffersize;
    if (other.format == VF_ARRAY) {
        array = other.array;
    } else {
        buffer = other.buffer;
        svalue = other.svalue;
        nvalue = other.nvalue;
    }
    other.touch();
    other.format = VF_UNDEFINED;
    other.emptyfields();
}

bool KXVariableValue::assignother(KXExecPoint &ep)
{
    KX_VV_CHECK(this);
    switch (ep.getformat()) {
    case VF_UNDEFINED:
        clear();
        return true;
    case VF_STRING:
        return assign_string(ep.getsvalue());
    case VF_NUMBER:
        assign_real(ep.getnvalue());
        return true;
    case VF_BOTH:
        return assign_both(ep.getsvalue(), ep.getnvalue());
    case VF_ARRAY: {
        KXVariableValue *source = ep.getarray();
        if (source == this)
            return true;
        if (source == nullptr) {
            assign_empty();
            return true;
        }
        if (ep.getownsarray()) {
            // The exec point's own array cannot lie inside this value.
            freecontents();
            format = VF_ARRAY;
            array.copytable(source->array);
            return true;
        }
        // The borrowed source may lie inside this value: copy first, then replace.
        KXVariableValue temp;
        temp.copy(*source);
        exchange(temp);
        return true;
    }
    }
    return true;
}

#ifdef KX_CHECK_INVARIANTS
void KXVariableValue::checkfetch() const
{
    KX_VV_CHECK(this);
}
#endif

void KXVariableValue::ensure_string(KXExecPoint &ep)
{
    KX_VV_CHECK(this);
    switch (format) {
    case VF_UNDEFINED:
    case VF_ARRAY:
        assign_empty();
        break;
    case VF_NUMBER: {
        // The number prints with the running handler's numberFormat.
        KXExecPoint nep(ep);
        double n = nvalue;
        nep.setnvalue(n);
        if (nep.ntos() == ES_NORMAL)
            assign_both(nep.getsvalue(), n);
        else
            assign_both(emptytext(), n);
        break;
    }
    default:
        break;
    }
}

// Capacity for a text of newlength bytes: (newlength + 16) rounded down to 16, doubled when the
// value already had a buffer, the step limited to 262140 bytes. 0 when it cannot be expressed.
static uint32_t appendcapacity(uint64_t newlength, bool hadbuffer)
{
    uint64_t capacity = (newlength + 16) & ~(uint64_t)15;
    if (hadbuffer) {
        if (capacity >= 262141)
            capacity += 262140;
        else
            capacity *= 2;
    }
    if (capacity > UINT32_MAX)
        capacity = newlength <= UINT32_MAX ? newlength : 0;
    return (uint32_t)capacity;
}

// Out of memory while appending: the error is reported once and the running script is aborted.
static Exec_stat appendfailed()
{
    if (!KXabortscript) {
        KXE_execerror(EE_NOMEMORY, 0, 0);
        KXabortscript = true;
    }
    return ES_ERROR;
}

Exec_stat KXVariableValue::append(KXExecPoint &ep)
{
    KX_VV_CHECK(this);
    touch();
    // The text to add may lie inside the table about to be freed: own it first.
    if (format == VF_ARRAY && ep.getformat() != VF_ARRAY && !ep.usingbuffer())
        ep.grabsvalue();
    if (format == VF_UNDEFINED || format == VF_ARRAY)
        assign_empty();
    else if (format == VF_NUMBER)
        ensure_string(ep);

    if (ep.getformat() == VF_ARRAY)
        return ES_NORMAL;
    if (ep.getformat() == VF_NUMBER)
        ep.ntos();
    if (ep.getformat() == VF_UNDEFINED)
        return ES_NORMAL;
    KXString added = ep.getsvalue();
    if (added.length == 0)
        return ES_NORMAL;

    uint32_t oldlength = svalue.length;
    uint64_t newlength = (uint64_t)oldlength + added.length;
    // A text past the longest a value may hold is refused like memory that runs out.
    if (newlength > KX_MAX_TEXT_LENGTH)
        return appendfailed();
    bool fits = buffer != nullptr && svalue.sptr == buffer && newlength <= buffersize;
    if (fits) {
        memmove(buffer + oldlength, added.sptr, added.length);
    } else {
        uint32_t capacity = appendcapacity(newlength, buffer != nullptr);
        // When the text starts the buffer, the buffer is grown with realloc (in place when the
        // allocator can, keeping every byte of the old capacity); added text lying in the old
        // buffer is found again at the same offset.
        if (capacity != 0 && buffer != nullptr && svalue.sptr == buffer) {
            const char *oldbuffer = buffer;
            bool inside = added.sptr >= oldbuffer && added.sptr < oldbuffer + buffersize;
            size_t offset = inside ? (size_t)(added.sptr - oldbuffer) : 0;
            char *grown = (char *)realloc(buffer, capacity);
            if (grown != nullptr) {
                const char *from = inside ? grown + offset : added.sptr;
                memmove(grown + oldlength, from, added.length);
                buffer = grown;
                buffersize = capacity;
                svalue = KXString(buffer, (uint32_t)newlength);
                format = VF_STRING;
                KX_VV_CHECK(this);
                return ES_NORMAL;
            }
        }
        char *newbuffer = capacity != 0 ? (char *)malloc(capacity) : nullptr;
        if (newbuffer == nullptr)
            return appendfailed();
        // The added text may lie in the old buffer: copy both before freeing it.
        if (oldlength != 0)
            memcpy(newbuffer, svalue.sptr, oldlength);
        memcpy(newbuffer + oldlength, added.sptr, added.length);
        free(buffer);
        buffer = newbuffer;
        buffersize = capacity;
    }
    svalue = KXString(buffer, (uint32_t)newlength);
    format = VF_STRING;
    KX_VV_CHECK(this);
    return ES_NORMAL;
}

#ifdef KX_CHECK_INVARIANTS
bool KXVariableValue::checkinvariants() const
{
    switch (format) {
    case VF_UNDEFINED:
        return buffer == nullptr;
    case VF_STRING:
    case VF_BOTH:
        if (svalue.sptr == nullptr)
            return false;
        if (buffer != nullptr) {
            if (svalue.sptr != buffer || svalue.length > buffersize)
                return false;
        }
        if (format == VF_BOTH && svalue.length != 0 && svalue.length <= 32) {
            // Text and number agree as far as a printed form can: within the rounding of the
            // numberFormat.
            double d;
            // Equal numbers agree also when they are infinite (whose difference is no number).
            if (KXU_stor8(svalue, d, false) && d != nvalue && !(std::isnan(d) && std::isnan(nvalue))) {
                double tolerance = std::fabs(nvalue) * 1e-6;
                if (tolerance < 1.0)
                    tolerance = 1.0;
                if (!(std::fabs(d - nvalue) <= tolerance))
                    return false;
            }
        }
        return true;
    case VF_NUMBER:
        return buffer == nullptr;
    case VF_ARRAY:
        if (array.table != nullptr && array.tablesize == 0)
            return false;
        if (array.table == nullptr && array.nfilled != 0)
            return false;
        if (array.extents != nullptr && array.dimensions == 0)
            return false;
        return array.dimensions <= 2 || array.extents != nullptr;
    }
    return false;
}
#endif

// ---- variables ----

KXVariable *KXVariable::createwithname(const KXString &p_name)
{
    char *copy = new char[p_name.length + 1];
    if (p_name.length != 0)
        memcpy(copy, p_name.sptr, p_name.length);
    copy[p_name.length] = '\0';
    KXVariable *v = new KXVariable(KXString(copy, p_name.length));
    v->ownedname = true;
    return v;
}

static bool namesequal(const KXString &a, const char *b, uint32_t blength)
{
    if (a.length != blength)
        return false;
    for (uint32_t i = 0; i < blength; i++)
        if (KXlowercasingtable[(unsigned char)a.sptr[i]] != KXlowercasingtable[(unsigned char)b[i]])
            return false;
    return true;
}

KXVariable *KXVariable::lookupglobal(const KXString &p_name)
{
    for (KXVariable *v = KXglobals; v != nullptr; v = v->next)
        if (namesequal(v->name, p_name.sptr, p_name.length))
            return v;
    return nullptr;
}

KXVariable *KXVariable::ensureglobal(const KXString &p_name)
{
    KXVariable *v = lookupglobal(p_name);
    if (v == nullptr) {
        v = createwithname(p_name);
        v->next = KXglobals;
        KXglobals = v;
    }
    return v;
}

// "$" and a character that is not a digit: an environment global.
static bool isenvironmentname(const KXString &name)
{
    return name.length >= 2 && name.sptr[0] == '$' && !(name.sptr[1] >= '0' && name.sptr[1] <= '9');
}

// A NUL-terminated copy (new[]) of bytes.
static char *cstringof(const char *p, uint32_t length)
{
    char *s = new char[length + 1];
    if (length != 0)
        memcpy(s, p, length);
    s[length] = '\0';
    return s;
}

Exec_stat KXVariable::remove(KXExecPoint &, bool)
{
    value.clear();
    if (isenvironmentname(name)) {
        char *envname = cstringof(name.sptr + 1, name.length - 1);
        KXS_unsetenv(envname);
        delete[] envname;
    }
    return ES_NORMAL;
}

void KXVariable::synchronizeslow(KXExecPoint &ep, bool notify)
{
    if (isenvironmentname(name)) {
        value.ensure_string(ep);
        char *envname = cstringof(name.sptr + 1, name.length - 1);
        char *envvalue = cstringof(value.svalue.sptr, value.svalue.length);
        KXS_setenv(envname, envvalue);
        delete[] envname;
        delete[] envvalue;
    }
    if (namesequal(name, "msg", 3)) {
        value.fetch(ep);
        KXhooks.setmsg(ep);
    }
    if (notify && KXnwatchedvars != 0 && KXwatchedvars != nullptr) {
        KXHandler *handler = ep.gethandler();
        for (uint16_t i = 0; i < KXnwatchedvars; i++) {
            const KXWatchedVariable &w = KXwatchedvars[i];
            if (w.object != nullptr && w.object != ep.getobject())
                continue;
            if (w.handlername != nullptr && w.handlername[0] != '\0' &&
                (handler == nullptr || !handler->getname().equalnocase(KXString(w.handlername))))
                continue;
            if (w.varname == nullptr || !namesequal(name, w.varname, (uint32_t)strlen(w.varname)))
                continue;
            // A condition is evaluated in the running handler's context.
            bool report = true;
            if (w.expression != nullptr && w.expression[0] != '\0') {
                report = false;
                if (handler != nullptr) {
                    KXExecPoint cond(ep);
                    cond.setsvalue(KXString(w.expression));
                    report = handler->eval(cond) == ES_NORMAL && cond.getformat() != VF_ARRAY &&
                             cond.tos() == ES_NORMAL && cond.getsvalue().equalnocase(KXString("true", 4));
                }
            }
            if (report) {
                value.fetch(ep);
                KXhooks.setvar(ep, name);
            }
            break;
        }
    }
}

void KXU_setresult(const char *text)
{
    if (KXresult == nullptr)
        return;
    if (text == nullptr)
        KXresult->value.clear();
    else
        KXresult->value.assign_string(KXString(text));
}
