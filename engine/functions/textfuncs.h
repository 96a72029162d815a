// The text and value functions: length, case conversion, character and byte codes, the number
// test, base conversion, value, the ISO/Mac translation, the UTF-16 conversions, Base64, URL
// encoding and the keyless scramble kxencrypt. Each reads one or two argument expressions and
// leaves its result in the exec point; a failure is the function's own execution error.
#pragma once

#include "function.h"

#include <cstdint>

// The shared shape of the functions of one text or number argument ("the F of X" or "F(X)"):
// the argument, and the parse error the function reports when its call form is wrong.
class KXUnaryFunction : public KXFunction
{
  public:
    ~KXUnaryFunction() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;

  protected:
    explicit KXUnaryFunction(uint16_t parseerror) : parseerror(parseerror) {}
    // Evaluates the argument into ep as text (an array counts as the empty text); on failure
    // adds the execution error code after the argument's own errors.
    Exec_stat evaltext(KXExecPoint &ep, uint16_t code);

    KXExpression *source = nullptr; // owned
    const uint16_t parseerror;
};

// length, len: the number of bytes of the text.
class KXLength : public KXUnaryFunction
{
  public:
    KXLength();
    Exec_stat eval(KXExecPoint &ep) override;
};

// toLower, lower; toUpper, upper: every byte through the engine's case tables.
class KXToLower : public KXUnaryFunction
{
  public:
    KXToLower();
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXToUpper : public KXUnaryFunction
{
  public:
    KXToUpper();
    Exec_stat eval(KXExecPoint &ep) override;
};

// charToNum and numToChar: one byte, or one UTF-16 unit while useUnicode is set.
class KXCharToNum : public KXUnaryFunction
{
  public:
    KXCharToNum();
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXNumToChar : public KXUnaryFunction
{
  public:
    KXNumToChar();
    Exec_stat eval(KXExecPoint &ep) override;
};

// byteToNum and numToByte: always one byte.
class KXByteToNum : public KXUnaryFunction
{
  public:
    KXByteToNum();
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXNumToByte : public KXUnaryFunction
{
  public:
    KXNumToByte();
    Exec_stat eval(KXExecPoint &ep) override;
};

// isNumber: "true" when the whole text reads as a number (octal reading off).
class KXIsNumber : public KXUnaryFunction
{
  public:
    KXIsNumber();
    Exec_stat eval(KXExecPoint &ep) override;
};

// baseConvert(number, source base, target base): through an unsigned 32-bit value.
class KXBaseConvert : public KXFunction
{
  public:
    ~KXBaseConvert() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr;     // owned: the number text
    KXExpression *sourcebase = nullptr; // owned
    KXExpression *destbase = nullptr;   // owned
};

// value(expression [, object]): the text evaluated as an expression, in the handler where the
// call was compiled, or by the object.
class KXValue : public KXFunction
{
  public:
    ~KXValue() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned
    KXChunk *object = nullptr;      // owned, or null
    KXHandler *handler = nullptr;   // borrowed: the handler being compiled
};

// isoToMac and macToIso: every byte through the stack files' translation tables.
class KXIsoToMac : public KXUnaryFunction
{
  public:
    KXIsoToMac();
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXMacToIso : public KXUnaryFunction
{
  public:
    KXMacToIso();
    Exec_stat eval(KXExecPoint &ep) override;
};

// uniEncode(text [, language]) and uniDecode(text [, language]): text of the language's
// character set to UTF-16 in machine byte order, and back.
class KXUniEncode : public KXFunction
{
  public:
    ~KXUniEncode() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    // The character set named by the language argument (0 without one).
    Exec_stat getcharset(KXExecPoint &ep, uint16_t code, uint8_t &charset);

    KXExpression *source = nullptr;   // owned
    KXExpression *language = nullptr; // owned, or null
};

class KXUniDecode : public KXUniEncode
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// base64Encode and base64Decode.
class KXBase64Encode : public KXUnaryFunction
{
  public:
    KXBase64Encode();
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXBase64Decode : public KXUnaryFunction
{
  public:
    KXBase64Decode();
    Exec_stat eval(KXExecPoint &ep) override;
};

// urlEncode and urlDecode.
class KXUrlEncode : public KXUnaryFunction
{
  public:
    KXUrlEncode();
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXUrlDecode : public KXUnaryFunction
{
  public:
    KXUrlDecode();
    Exec_stat eval(KXExecPoint &ep) override;
};

// kxencrypt: the keyless scramble of the text up to its first NUL.
class KXEncrypt : public KXUnaryFunction
{
  public:
    KXEncrypt();
    Exec_stat eval(KXExecPoint &ep) override;
};
