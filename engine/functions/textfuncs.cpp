// The text and value functions.

#include "textfuncs.h"

#include "charset.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "iofile.h"
#include "kxstring.h"
#include "numconv.h"
#include "object.h"
#include "scrambler.h"
#include "scriptpoint.h"
#include "util.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

// ---------------------------------------------------------------------------------------------
// The one-argument shape

KXUnaryFunction::~KXUnaryFunction()
{
    // May still be null when parsing failed; delete accepts that.
    delete source;
}

// Shared by the one-argument functions, which differ here just in the parse error code handed over
// at construction.
Parse_stat KXUnaryFunction::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &source, the) != PS_NORMAL)
        return KXE_parseerror(parseerror, sp);
    return PS_NORMAL;
}

// Evaluates the argument and makes the result text, reporting code itself when either fails.
// Callers therefore return ES_ERROR at once and do not report a second time.
Exec_stat KXUnaryFunction::evaltext(KXExecPoint &ep, uint16_t code)
{
    if (source->eval(ep) != ES_NORMAL || !ep.maketext())
        return KXE_execerror(code, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// length

KXLength::KXLength() : KXUnaryFunction(PE_LENGTH_BADPARAM) {}

Exec_stat KXLength::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_LENGTH_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // Counts the stored bytes whether or not useUnicode is on, so a two-byte character then counts
    // as 2.
    ep.setnvalue((double)ep.getsvalue().length);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// toLower, toUpper

KXToLower::KXToLower() : KXUnaryFunction(PE_TOLOWER_BADPARAM) {}

Exec_stat KXToLower::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_TOLOWER_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // Changing the case can fail after the text was obtained; it is reported with the same code as
    // a bad source.
    if (ep.lower() != ES_NORMAL)
        return KXE_execerror(EE_TOLOWER_BADSOURCE, line, column);
    return ES_NORMAL;
}

KXToUpper::KXToUpper() : KXUnaryFunction(PE_TOUPPER_BADPARAM) {}

Exec_stat KXToUpper::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_TOUPPER_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    if (ep.upper() != ES_NORMAL)
        return KXE_execerror(EE_TOUPPER_BADSOURCE, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// charToNum, numToChar

KXCharToNum::KXCharToNum() : KXUnaryFunction(PE_CHARTONUM_BADPARAM) {}

// Takes the first character and ignores the rest. Text too short to hold one gives the empty
// value, not an error.
Exec_stat KXCharToNum::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_CHARTONUM_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    const KXString s = ep.getsvalue();
    if (ep.getuseunicode()) {
        if (s.length < 2) {
            ep.clear();
            return ES_NORMAL;
        }
        uint16_t unit;
        // Copied bytewise because the text need not be aligned for a 16-bit read. The unit is in
        // the machine's byte order: on a little-endian one the bytes 65, 0 give 65.
        memcpy(&unit, s.sptr, 2);
        ep.setnvalue(unit);
        return ES_NORMAL;
    }
    if (s.length == 0) {
        ep.clear();
        return ES_NORMAL;
    }
    // The cast keeps bytes above 127 positive where char is signed: byte 233 gives 233 and not
    // -23.
    ep.setnvalue((unsigned char)s.sptr[0]);
    return ES_NORMAL;
}

KXNumToChar::KXNumToChar() : KXUnaryFunction(PE_NUMTOCHAR_BADPARAM) {}

Exec_stat KXNumToChar::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_NUMTOCHAR_BADSOURCE, line, column);
    int32_t n;
    // getint4 is given the position and the code and reports the error itself, so nothing is added
    // here.
    if (ep.getint4(n, line, column, EE_NUMTOCHAR_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    Exec_stat stat;
    if (ep.getuseunicode()) {
        // Keeps the low 16 bits: 65601 gives unit 65 and -1 gives 65535. Out-of-range numbers wrap
        // and are not refused.
        uint16_t unit = (uint16_t)(uint32_t)n;
        char bytes[2];
        memcpy(bytes, &unit, 2);
        stat = ep.copysvalue(bytes, 2);
    } else {
        // Keeps the low 8 bits, so 321 gives byte 65 and -1 gives 255.
        char byte = (char)(uint8_t)(uint32_t)n;
        // The byte is a local variable, so the value has to be copied and not merely pointed to.
        stat = ep.copysvalue(&byte, 1);
    }
    if (stat != ES_NORMAL)
        return KXE_execerror(EE_NUMTOCHAR_BADSOURCE, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// byteToNum, numToByte

KXByteToNum::KXByteToNum() : KXUnaryFunction(PE_BYTETONUM_BADPARAM) {}

// Stricter than charToNum: the text must be exactly one byte, so empty or longer text is an error
// that carries the text. The useUnicode setting is not consulted.
Exec_stat KXByteToNum::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_BYTETONUM_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    const KXString s = ep.getsvalue();
    if (s.length != 1)
        return KXE_execerror(EE_BYTETONUM_BADSOURCE, line, column, s);
    ep.setnvalue((unsigned char)s.sptr[0]);
    return ES_NORMAL;
}

KXNumToByte::KXNumToByte() : KXUnaryFunction(PE_NUMTOBYTE_BADPARAM) {}

Exec_stat KXNumToByte::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_NUMTOBYTE_BADSOURCE, line, column);
    uint32_t n;
    if (ep.getuint4(n, line, column, EE_NUMTOBYTE_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // Keeps the low 8 bits, so 256 gives byte 0. As in byteToNum, useUnicode has no effect.
    char byte = (char)(uint8_t)n;
    if (ep.copysvalue(&byte, 1) != ES_NORMAL)
        return KXE_execerror(EE_NUMTOBYTE_BADSOURCE, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// isNumber

KXIsNumber::KXIsNumber() : KXUnaryFunction(PE_ISNUMBER_BADPARAM) {}

Exec_stat KXIsNumber::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_ISNUMBER_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    const KXString s = ep.getsvalue();
    double d;
    // Empty text is ruled out before the conversion is tried. The false passed on means the exec
    // point's convertOctals setting has no say here, unlike in the statistics functions. The
    // converted number itself is dropped.
    bool number = s.length != 0 && KXU_stor8(s, d, false);
    ep.setsvalue(number ? KXtruemcstring : KXfalsemcstring);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// baseConvert

KXBaseConvert::~KXBaseConvert()
{
    // Those not reached by a failed parse are still null, which delete accepts.
    delete source;
    delete sourcebase;
    delete destbase;
}

Parse_stat KXBaseConvert::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get3params(sp, &source, &sourcebase, &destbase) != PS_NORMAL)
        return KXE_parseerror(PE_BASECONVERT_BADPARAM, sp);
    return PS_NORMAL;
}

namespace
{

// A base argument: a number from 2 to 36, rounded to an integer.
Exec_stat getbase(KXExpression *exp, KXExecPoint &ep, uint16_t code, uint16_t line, uint16_t column,
                  uint32_t &base)
{
    if (exp->eval(ep) != ES_NORMAL)
        return KXE_execerror(code, line, column);
    double d;
    // getreal8 reports its own error with the code passed in.
    if (ep.getreal8(d, line, column, code) != ES_NORMAL)
        return ES_ERROR;
    // The range is tested before rounding, so 36.4 and 1.9 are refused although they would round
    // into it, while 2.5 passes and becomes 3. The negated form also refuses NaN.
    if (!(d >= 2.0 && d <= 36.0))
        return KXE_execerror(code, line, column, ep);
    base = (uint32_t)std::floor(d + 0.5);
    return ES_NORMAL;
}

} // namespace

// Reads the digits into an unsigned 32-bit magnitude, keeping the sign apart, then writes that
// magnitude in the new base with the sign in front.
Exec_stat KXBaseConvert::eval(KXExecPoint &ep)
{
    uint32_t tobase, frombase;
    // Both bases are evaluated before the number because all three share one exec point, and the
    // number's text must be what is left in it for the parsing below. A bad destination base is
    // therefore reported ahead of any other fault.
    if (getbase(destbase, ep, EE_BASECONVERT_BADDESTBASE, line, column, tobase) != ES_NORMAL ||
        getbase(sourcebase, ep, EE_BASECONVERT_BADSOURCEBASE, line, column, frombase) != ES_NORMAL)
        return ES_ERROR;
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_BASECONVERT_BADSOURCE, line, column);
    KXString s;
    // An array leaves s empty, so it falls into the same error as empty text.
    if (ep.getformat() != VF_ARRAY)
        s = ep.getsvalue();
    if (s.length == 0)
        return KXE_execerror(EE_BASECONVERT_NOTBASE, line, column, s);
    const unsigned char *p = (const unsigned char *)s.sptr;
    const unsigned char *end = p + s.length;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    // Each step multiplies by the base and adds the digit: "FF" in base 16 goes from 15 to 15 * 16
    // + 15 = 255.
    uint32_t value = 0;
    for (; p < end; p++) {
        // Letters of either case count the same. The pointer is unsigned, so bytes above 127
        // cannot become negative table indexes.
        unsigned char c = KXuppercasingtable[*p];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else
            return KXE_execerror(EE_BASECONVERT_NOTBASE, line, column, s);
        // A digit must be below the base: in base 2 the text "12" fails at the 2.
        if (digit >= frombase)
            return KXE_execerror(EE_BASECONVERT_NOTBASE, line, column, s);
        value = value * frombase + digit; // wraps modulo 2^32
    }
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char out[34]; // a sign and 32 binary digits
    char *o = out + sizeof out;
    // Digits come out lowest first, so the buffer is filled from its end backwards: 255 in base 16
    // gives F, then F again. The test at the bottom of the loop makes 0 yield one digit instead of
    // none.
    do {
        *--o = digits[value % tobase];
        value /= tobase;
    } while (value != 0);
    if (negative)
        *--o = '-';
    // The text has no terminator, so its length is the distance from o to the buffer's end; it is
    // copied because the buffer is local.
    if (ep.copysvalue(o, (uint32_t)(out + sizeof out - o)) != ES_NORMAL)
        return KXE_execerror(EE_BASECONVERT_BADSOURCE, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// value

KXValue::~KXValue()
{
    delete source;
    delete object;
}

// Accepts value(expression) and value(expression, object); the form flagged by the has neither its
// own parenthesis handling nor an object.
Parse_stat KXValue::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // Kept for eval, which lets this handler evaluate the text when no object is given. It is null
    // when compiled outside a handler.
    handler = sp.gethandler();
    if (the) {
        if (get1param(sp, &source, true) != PS_NORMAL)
            return KXE_parseerror(PE_VALUE_BADPARAM, sp);
        return PS_NORMAL;
    }
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL || type != ST_LP)
        return KXE_parseerror(PE_FACTOR_NOLPAREN, sp);
    // Success alone is not enough: an expression must really have been produced, since eval uses
    // source without a test.
    if (sp.parseexp(false, false, &source) != PS_NORMAL || source == nullptr)
        return KXE_parseerror(PE_VALUE_BADPARAM, sp);
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
    if (type == ST_SEP) {
        object = new KXChunk(0);
        if (object->parse(sp, false) != PS_NORMAL) {
            // Set back to null after the delete, or the destructor would free it a second time.
            delete object;
            object = nullptr;
            return KXE_parseerror(PE_VALUE_BADOBJECT, sp);
        }
        // Reads the symbol behind the object, so the closing parenthesis is checked below in one
        // place for both forms.
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
    }
    if (type != ST_RP)
        return KXE_parseerror(PE_FACTOR_NORPAREN, sp);
    return PS_NORMAL;
}

Exec_stat KXValue::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_VALUE_BADSOURCE, line, column);
    // An array is treated as empty, and empty text gives the empty value without evaluating
    // anything.
    if (ep.getformat() == VF_ARRAY)
        ep.clear();
    const KXString s = ep.getsvalue();
    if (s.length == 0) {
        ep.clear();
        return ES_NORMAL;
    }
    // The text outlives the evaluation that overwrites the exec point: errors name it.
    std::string text(s.sptr, s.length);
    // Views the copy's characters, so text must stay alive and unchanged until the last error
    // report.
    const KXString textview(text.data(), (uint32_t)text.size());

    if (object == nullptr) {
        if (handler == nullptr) {
            // Compiled outside any handler: no context to parse the text in.
            return KXE_execerror(EE_VALUE_ERROR, line, column, textview);
        }
        // The exec point works under the compiled-in handler during the call. The previous one is
        // put back before the status is looked at, so a failure restores it too.
        KXHandler *oldhandler = ep.gethandler();
        ep.sethandler(handler);
        Exec_stat stat = handler->eval(ep);
        ep.sethandler(oldhandler);
        if (stat != ES_NORMAL)
            return KXE_execerror(EE_VALUE_ERROR, line, column, textview);
        return ES_NORMAL;
    }

    KXObject *optr = nullptr;
    uint32_t parid = 0;
    // A reported success with no object found is still an error, as optr is used without a further
    // test.
    if (object->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr)
        return KXE_execerror(EE_VALUE_BADOBJECT, line, column);
    // The object and parent script use are both saved and swapped: the text runs in the target
    // object and without the caller's parent script use. Both are restored before ok is tested, so
    // the caller's context survives a failure.
    KXObject *oldobject = ep.getobject();
    KXParentScriptUse *olduse = ep.getparentuse();
    ep.setobject(optr);
    ep.setparentuse(nullptr);
    bool ok = optr->eval(text.c_str(), ep);
    ep.setobject(oldobject);
    ep.setparentuse(olduse);
    if (!ok)
        return KXE_execerror(EE_VALUE_ERROR, line, column, textview);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// isoToMac, macToIso

KXIsoToMac::KXIsoToMac() : KXUnaryFunction(PE_ISOTOMAC_BADPARAM) {}

Exec_stat KXIsoToMac::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_ISOTOMAC_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // The converter writes over the characters in place, so the exec point must first hold its own
    // copy; otherwise the change could reach text that belongs to someone else.
    if (ep.grabsvalue() != ES_NORMAL)
        return KXE_execerror(EE_ISOTOMAC_BADSOURCE, line, column);
    // Fetched after the grab because the characters may have moved. The length stays the same, as
    // the conversion is given no way to change it.
    const KXString s = ep.getsvalue();
    IO_iso_to_mac((char *)s.sptr, s.length);
    return ES_NORMAL;
}

KXMacToIso::KXMacToIso() : KXUnaryFunction(PE_MACTOISO_BADPARAM) {}

Exec_stat KXMacToIso::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_MACTOISO_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // Needed for the same reason as in isoToMac: the bytes are overwritten where they stand.
    if (ep.grabsvalue() != ES_NORMAL)
        return KXE_execerror(EE_MACTOISO_BADSOURCE, line, column);
    const KXString s = ep.getsvalue();
    IO_mac_to_iso((char *)s.sptr, s.length);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// uniEncode, uniDecode

KXUniEncode::~KXUniEncode()
{
    delete source;
    delete language;
}

Parse_stat KXUniEncode::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // The language is optional and stays null when it is not given, which getcharset takes as
    // charset 0.
    if (get1or2params(sp, &source, &language, the) != PS_NORMAL)
        return KXE_parseerror(PE_UNICODE_BADPARAM, sp);
    return PS_NORMAL;
}

// Serves both uniEncode and uniDecode, which pass their own error code. It evaluates into the
// shared exec point, so it has to run before the source is evaluated.
Exec_stat KXUniEncode::getcharset(KXExecPoint &ep, uint16_t code, uint8_t &charset)
{
    charset = 0;
    if (language == nullptr)
        return ES_NORMAL;
    if (language->eval(ep) != ES_NORMAL)
        return KXE_execerror(code, line, column);
    // A copy is taken because the lookup wants a terminated C string.
    std::string name = ep.textcopy();
    charset = KXU_languagetocharset(name.c_str());
    return ES_NORMAL;
}

Exec_stat KXUniEncode::eval(KXExecPoint &ep)
{
    uint8_t charset;
    if (getcharset(ep, EE_UNIENCODE_BADLANGUAGE, charset) != ES_NORMAL)
        return ES_ERROR;
    if (source->eval(ep) != ES_NORMAL || !ep.maketext())
        return KXE_execerror(EE_UNIENCODE_BADSOURCE, line, column);
    const KXString s = ep.getsvalue();
    if (s.length == 0) {
        ep.clear();
        return ES_NORMAL;
    }
    // Allows two output bytes for each input byte, so "abc" gets 6. Computed in 64 bits so that
    // doubling a long text does not wrap before the limit is tested.
    uint64_t capacity = (uint64_t)s.length * 2;
    // A capacity over the text limit is not even tried and ends like a failed allocation: as an
    // out-of-memory error, not an exception.
    char *out = capacity <= KX_MAX_TEXT_LENGTH ? new (std::nothrow) char[capacity] : nullptr;
    if (out == nullptr) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_UNIENCODE_BADSOURCE, line, column);
    }
    uint32_t written = 0;
    KXU_multibytetounicode(s.sptr, s.length, out, (uint32_t)capacity, written, charset);
    // Keeps the length handed to the exec point within the buffer, whatever count the converter
    // reports.
    if (written > capacity)
        written = (uint32_t)capacity;
    // With nothing written the buffer is freed here; otherwise grabbuffer takes it over and it
    // must not be deleted.
    if (written == 0) {
        delete[] out;
        ep.clear();
    } else
        ep.grabbuffer(out, written);
    return ES_NORMAL;
}

Exec_stat KXUniDecode::eval(KXExecPoint &ep)
{
    uint8_t charset;
    if (getcharset(ep, EE_UNIDECODE_BADLANGUAGE, charset) != ES_NORMAL)
        return ES_ERROR;
    if (source->eval(ep) != ES_NORMAL || !ep.maketext())
        return KXE_execerror(EE_UNIDECODE_BADSOURCE, line, column);
    const KXString s = ep.getsvalue();
    // Fewer than two bytes hold no complete unit, so the result is empty.
    if (s.length < 2) {
        ep.clear();
        return ES_NORMAL;
    }
    // The converters read UTF-16 units in place: give them an aligned copy.
    uint16_t *units = new (std::nothrow) uint16_t[s.length / 2];
    if (units == nullptr) {
        KXExecPoint::nomemory();
        return KXE_execerror(EE_UNIDECODE_BADSOURCE, line, column);
    }
    // Clears the lowest bit to drop an odd last byte: 7 bytes become 6, which fits the 7 / 2 = 3
    // units allocated above.
    const uint32_t length = s.length & ~1u;
    memcpy(units, s.sptr, length);
    uint32_t need = 0;
    // Called without an output buffer to learn the size needed; the second call below does the
    // writing.
    KXU_unicodetomultibyte((const char *)units, length, nullptr, 0, need, charset);
    // Uses the larger of the measured need and twice the input: 10 bytes with a need of 12 still
    // get 20.
    uint64_t capacity = need > (uint64_t)s.length * 2 ? need : (uint64_t)s.length * 2;
    char *out = capacity <= KX_MAX_TEXT_LENGTH ? new (std::nothrow) char[capacity] : nullptr;
    if (out == nullptr) {
        // The unit copy is owned by hand, so this early exit must free it as the normal path does.
        delete[] units;
        KXExecPoint::nomemory();
        return KXE_execerror(EE_UNIDECODE_BADSOURCE, line, column);
    }
    uint32_t written = 0;
    KXU_unicodetomultibyte((const char *)units, length, out, (uint32_t)capacity, written, charset);
    delete[] units;
    // Limits the length to the buffer, as in uniEncode; the same split between freeing and handing
    // over follows.
    if (written > capacity)
        written = (uint32_t)capacity;
    if (written == 0) {
        delete[] out;
        ep.clear();
    } else
        ep.grabbuffer(out, written);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// base64Encode, base64Decode, urlEncode, urlDecode

KXBase64Encode::KXBase64Encode() : KXUnaryFunction(PE_BASE64ENCODE_BADPARAM) {}

Exec_stat KXBase64Encode::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_BASE64ENCODE_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // Encoding can fail after the source was evaluated, and that is reported as a bad source as
    // well.
    if (KXU_base64encode(ep) != ES_NORMAL)
        return KXE_execerror(EE_BASE64ENCODE_BADSOURCE, line, column);
    return ES_NORMAL;
}

KXBase64Decode::KXBase64Decode() : KXUnaryFunction(PE_BASE64DECODE_BADPARAM) {}

Exec_stat KXBase64Decode::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_BASE64DECODE_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // As in isoToMac, the exec point gets its own copy before its text is decoded.
    if (ep.grabsvalue() != ES_NORMAL)
        return KXE_execerror(EE_BASE64DECODE_BADSOURCE, line, column);
    KXU_base64decode(ep);
    return ES_NORMAL;
}

KXUrlEncode::KXUrlEncode() : KXUnaryFunction(PE_URLENCODE_BADPARAM) {}

Exec_stat KXUrlEncode::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_URLENCODE_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    if (KXU_urlencode(ep) != ES_NORMAL)
        return KXE_execerror(EE_URLENCODE_BADSOURCE, line, column);
    return ES_NORMAL;
}

KXUrlDecode::KXUrlDecode() : KXUnaryFunction(PE_URLDECODE_BADPARAM) {}

Exec_stat KXUrlDecode::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_URLDECODE_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // Grabbed first for the same reason as in base64Decode. The decoder's outcome is not tested,
    // so this function fails only in the steps above it.
    if (ep.grabsvalue() != ES_NORMAL)
        return KXE_execerror(EE_URLDECODE_BADSOURCE, line, column);
    KXU_urldecode(ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// kxencrypt

KXEncrypt::KXEncrypt() : KXUnaryFunction(PE_ENCRYPT_BADPARAM) {}

Exec_stat KXEncrypt::eval(KXExecPoint &ep)
{
    if (evaltext(ep, EE_ENCRYPT_BADSOURCE) != ES_NORMAL)
        return ES_ERROR;
    // A terminated string is needed for the call below; null means it could not be made.
    char *cstring = ep.getcstring();
    if (cstring == nullptr)
        return KXE_execerror(EE_ENCRYPT_BADSOURCE, line, column);
    // The returned string is owned here: it is either deleted when empty or handed to the exec
    // point. Its length is taken up to the terminator.
    char *scrambled = KXX_ccen(cstring);
    uint32_t length = (uint32_t)strlen(scrambled);
    if (length == 0) {
        delete[] scrambled;
        ep.clear();
    } else
        ep.grabbuffer(scrambled, length);
    return ES_NORMAL;
}
