// KXVariableValue: a script value (undefined, string, number, both, or array), copied on
// assignment (an array shares its table until one of the copies changes); KXVariable: a named variable; the
// engine's own variables and the globals list.

#ifndef KX_VARIABLE_H
#define KX_VARIABLE_H

#include "array.h"
#include "execpoint.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "runflags.h"

#include <cstdint>
#include <cstdlib>

// The engine's empty string: the text of every empty value that owns no buffer.
extern const char KXnull[];
// The number of variables the debugger watches, KXnwatchedvars, is one of the run flags.

class KXVariableValue
{
  public:
    // What a read looks at comes first (the format, the number, the text, the table), so that
    // an array element's value mostly shares its cache line with the element's links.
    Value_format format;
    uint32_t buffersize = 0; // capacity of buffer (beside the format, which it fills up to 8 bytes)
    // The text fields and the table share their words: a value is one or the other, as its
    // format says, which keeps a value (and so every array element) 32 bytes smaller. Every
    // change between the two goes through freecontents, which ends the one before the other
    // starts.
    union {
        // Formats 0 to 3: the text, in buffer, at KXnull, or not owned (constants).
        KXString svalue;
        // Formats 0 to 3, in the words after the text.
        struct {
            char textwords[sizeof(KXString)];
            double nvalue; // the number (formats 2 and 3)
            char *buffer;  // owned text storage (malloc), or null
        };
        // Format 4: the table (made by presethash, freed with the value).
        KXVariableArray array;
    };
    // A number no other state of any value has had: renewed by every change of this value, so
    // that positions remembered in its text (the chunk position cache) are known to be current.
    uint64_t stamp;
    // Marks the value changed; code that writes into the buffer directly calls it.
    void touch() { stamp = ++s_laststamp; }
    static uint64_t s_laststamp;

    // Inline: every argument and local slot of every handler call starts here.
    KXVariableValue() : KXVariableValue(++s_laststamp) {}
    // No value, with a stamp taken beforehand (takestamps).
    explicit KXVariableValue(uint64_t p_stamp) : format(VF_UNDEFINED), svalue(KXnull, 0), stamp(p_stamp)
    {
        nvalue = 0.0;
        buffer = nullptr;
    }
    // The first of n new stamps, for n values made together (the slots of a call's frame): one
    // update of the count instead of one per value.
    static uint64_t takestamps(uint32_t n)
    {
        uint64_t first = s_laststamp + 1;
        s_laststamp += n;
        return first;
    }
    // Inline: a value without a buffer or a table (a number, a constant's text) has nothing to
    // free, and the argument and local slots of every handler call end here.
    ~KXVariableValue()
    {
        if (format == VF_ARRAY || buffer != nullptr)
            freecontents();
    }
    KXVariableValue(const KXVariableValue &) = delete;
    KXVariableValue &operator=(const KXVariableValue &) = delete;

    Value_format getformat() const { return format; }
    bool isarray() const { return format == VF_ARRAY; }
    bool isundefined() const { return format == VF_UNDEFINED; }
    // Formats 1 and 3 (for 2 call ensure_string first).
    const KXString &getsvalue() const { return svalue; }
    // Formats 2 and 3.
    double getnvalue() const { return nvalue; }
    // Format 4.
    KXVariableArray &getarray() { return array; }

    // Frees the buffer or the table (everything in it); the value becomes undefined. Inline: a
    // number without storage (a function's result, emptied as the next call starts) has nothing
    // to free.
    void clear()
    {
        if (format == VF_NUMBER && buffer == nullptr) {
            touch();
            emptyfields();
            format = VF_UNDEFINED;
            return;
        }
        clearstorage();
    }

    // This (empty or freed) value becomes a copy of other (an array sharing other's table).
    // Always true.
    bool copy(const KXVariableValue &other);
    // The same, but an array shares nothing with other at any depth.
    bool copydeep(const KXVariableValue &other);
    // Copies the text in (format 1). The text may lie inside this value. False when memory
    // ran out (the value is then the empty string).
    bool assign_string(const KXString &text);
    bool assign_both(const KXString &text, double number);
    // Refers to the text without copying (no buffer), format 3.
    // Inline for a value that holds nothing (a new argument slot): it has nothing to free.
    void assign_constant_both(const KXString &text, double number)
    {
        if (format != VF_UNDEFINED || buffer != nullptr || text.sptr == nullptr) {
            replacebyconstantboth(text, number);
            return;
        }
        touch();
        svalue = text;
        nvalue = number;
        format = VF_BOTH;
    }
    // A value just made and not yet read (an argument slot of a call) takes a number, or a
    // constant's text (not null) with its number: the stamp it was made with marks the new
    // state, as no state of it has been seen yet.
    void initreal(double number)
    {
        format = VF_NUMBER;
        nvalue = number;
    }
    void initconstantboth(const KXString &text, double number)
    {
        svalue = text;
        nvalue = number;
        format = VF_BOTH;
    }
    // Refers to the text without copying (no buffer), format 1; empty text gives undefined.
    // Inline for a value that already refers to a text (a loop variable given one key or chunk
    // after another): it has nothing to free.
    void assign_constant_string(const KXString &text)
    {
        if (format == VF_STRING && buffer == nullptr && text.length != 0 && text.sptr != nullptr) {
            touch();
            buffersize = 0;
            svalue = text;
            nvalue = 0.0;
            return;
        }
        replacebyconstantstring(text);
    }
    // Format 1, empty, at KXnull.
    void assign_empty();
    // Format 2. Inline: a number replacing a number (a loop counter, a running total) or no
    // value (a new argument or local) has nothing to free. A number replacing a number keeps
    // the stamp: the stamp marks states of the value's own text, a number has none, and every
    // way into the number format (from text, an array or no value) renews it.
    void assign_real(double number)
    {
#ifdef KX_CHECK_INVARIANTS
        checkfetch();
#endif
        if (format != VF_NUMBER) {
            if (format != VF_UNDEFINED) {
                replacebynumber(number);
                return;
            }
            touch();
            format = VF_NUMBER;
        }
        nvalue = number;
    }
    // Takes over a malloc'd buffer holding length bytes of text (format 1); a null buffer or
    // length 0 gives the empty string (the buffer is freed).
    void assign_buffer(char *buffer, uint32_t length);
    // Frees the old contents; the value becomes an empty array of n buckets (a power of two).
    void assign_new_array(uint32_t buckets);
    // This value takes over other's contents; other is left undefined.
    void exchange(KXVariableValue &other);

    // Stores the exec point's value by its format (an array copied). False when memory ran
    // out. Inline for a number.
    bool assign(KXExecPoint &ep)
    {
        if (ep.getformat() != VF_NUMBER)
            return assignother(ep);
        assign_real(ep.getnvalue());
        return true;
    }
    // Lends the value to the exec point: undefined as the empty string with 0, an array with
    // setarray(this, false). Inline: every read of a variable ends here.
    void fetch(KXExecPoint &ep);
    // Makes the value text in place: a number formatted with the exec point's numberFormat
    // (format 3), undefined or an array become the empty string.
    void ensure_string(KXExecPoint &ep);
    // Put after: appends the exec point's text. ES_ERROR when memory ran out (error 1 and the
    // abort flag, once).
    Exec_stat append(KXExecPoint &ep);

    // arrayEncode / arrayDecode (arraystream.cpp). The encoded buffer is new[] and the
    // caller's.
    bool encode(char *&r_buffer, uint32_t &r_length);
    bool decode(const KXString &text);

#ifdef KX_CHECK_INVARIANTS
    // Format and fields agree; number and text agree where that is cheap to see.
    bool checkinvariants() const;
    // Aborts with a message when they do not (the check of fetch).
    void checkfetch() const;
#endif

  private:
    void freecontents();
    // clear of a value that may have storage.
    void clearstorage();
    // The fields of a value without storage, as freecontents leaves them.
    void emptyfields()
    {
        buffer = nullptr;
        buffersize = 0;
        svalue = KXString(KXnull, 0);
        nvalue = 0.0;
    }
    // assign_real when the value is not a number yet.
    void replacebynumber(double number);
    // assign_constant_string of any other value or text.
    void replacebyconstantstring(const KXString &text);
    // assign_constant_both when the value holds something or the text is null.
    void replacebyconstantboth(const KXString &text, double number);
    // assign of every format but a number.
    bool assignother(KXExecPoint &ep);
};

inline void KXVariableValue::fetch(KXExecPoint &ep)
{
#ifdef KX_CHECK_INVARIANTS
    checkfetch();
#endif
    switch (format) {
    case VF_UNDEFINED:
        ep.setboth(KXString(KXnull, 0), 0.0);
        break;
    case VF_STRING:
        ep.setsvalue(svalue);
        break;
    case VF_NUMBER:
        ep.setnvalue(nvalue);
        break;
    case VF_BOTH:
        ep.setboth(svalue, nvalue);
        break;
    case VF_ARRAY:
        ep.setarray(this, false);
        break;
    }
}

// The table fits the words of the text fields, so it does not make a value larger.
static_assert(sizeof(KXVariableArray) <= sizeof(KXString) + sizeof(double) + sizeof(char *),
              "the table outgrows the text fields it shares its words with");

#define KX_VARIABLE_VALUE_COMPLETE

class KXVariable
{
  public:
    KXString name;
    KXVariable *next = nullptr;
    KXVariableValue value;

    // A variable whose name is a view of text that outlives it (script text).
    explicit KXVariable(const KXString &p_name) : name(p_name), mirrored(mirrors(p_name)) {}
    // An unnamed slot variable of a call's frame, its value's stamp taken beforehand.
    explicit KXVariable(uint64_t p_stamp) : value(p_stamp), mirrored(false) {}
    ~KXVariable()
    {
        if (ownedname)
            delete[] name.sptr;
    }
    // Ends a slot variable of a call's frame: a slot never owns its name (setslotname names it
    // with script text), so only its value may have anything to free.
    void endslot() { value.~KXVariableValue(); }
    KXVariable(const KXVariable &) = delete;
    KXVariable &operator=(const KXVariable &) = delete;

    // A slot variable of a call takes its parameter's name (script text that outlives it).
    void setslotname(const KXString &p_name)
    {
        name = p_name;
        mirrored = mirrors(p_name);
    }
    // The same for a slot variable still unmirrored (as made) whose name is known not to mirror.
    void nameslot(const KXString &p_name) { name = p_name; }
    // The same for a name whose test (mirrors) was made once, as a handler's parameter names are.
    void setslotname(const KXString &p_name, bool p_mirrored)
    {
        name = p_name;
        mirrored = p_mirrored;
    }
    // The name may be one that synchronize mirrors ("msg", an environment variable "$NAME"):
    // three letters, or "$" and more.
    static bool mirrors(const KXString &p_name)
    {
        return p_name.length == 3 || (p_name.length >= 2 && p_name.sptr[0] == '$');
    }

    // A variable owning a NUL-terminated copy of its name (globals made at run time).
    static KXVariable *createwithname(const KXString &p_name);

    const KXString &getname() const { return name; }
    KXVariableValue &getvalue() { return value; }
    bool ownsname() const { return ownedname; }

    // delete variable: frees the value; a "$" name not followed by a digit also removes the
    // environment variable. Returns 1.
    Exec_stat remove(KXExecPoint &ep, bool flag);
    // Run after every change: environment mirror, message box, watched variables. Most
    // variables have none of them, which the inline test sees without a call.
    void synchronize(KXExecPoint &ep, bool notify)
    {
        if (synchronizes(notify))
            synchronizeslow(ep, notify);
    }
    // synchronize has something to do.
    bool synchronizes(bool notify) const { return mirrored || (notify && KXnwatchedvars != 0); }
    // Called once when objects load; does nothing.
    void splitsets() {}

    // The global of that name (without regard to case) in KXglobals, or null.
    static KXVariable *lookupglobal(const KXString &p_name);
    // The global of that name, created (name copied, undefined, at the front) when absent.
    static KXVariable *ensureglobal(const KXString &p_name);

  private:
    bool ownedname = false;
    // The name may be one that synchronize mirrors ("msg", an environment variable "$NAME"):
    // three letters, or "$" and more. A rename keeps the name but for case.
    bool mirrored;
    void synchronizeslow(KXExecPoint &ep, bool notify);
};

// The chain of globals, newest first.
extern KXVariable *KXglobals;
// The engine's own variables, made at start-up.
extern KXVariable *KXresult;
// Sets the result to the text, or empties it for null.
void KXU_setresult(const char *text);
extern KXVariable *KXurlresult;
extern KXVariable *KXdialogdata;
extern KXVariable *KXmb;
extern KXVariable *KXeach;
// Array elements need the complete value (second section of array.h).
#include "array.h"

#endif // KX_VARIABLE_H
