// binaryEncode and binaryDecode: script values packed into, and unpacked from, binary strings
// by a template of type letters with repeat counts.
#pragma once

#include "function.h"

// Reads the next template item at cursor: its letter (NUL at the end of the template, the cursor
// then staying there) and its count: the decimal number after the letter (saturating far past
// the longest text), -1 for "*", else 1.
void KXU_gettemplate(const char *&cursor, char &letter, int64_t &count);

// binaryEncode(template, value, ...): the bytes of the values by the template's items.
class KXBinaryEncode : public KXFunction
{
  public:
    ~KXBinaryEncode() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXParameter *params = nullptr; // owned chain: the template, then the values
};

// binaryDecode(template, data, variable, ...): the items of the data put into the variables;
// the number of values assigned.
class KXBinaryDecode : public KXFunction
{
  public:
    ~KXBinaryDecode() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXParameter *params = nullptr; // owned chain: the template, the data, then the variables
};
