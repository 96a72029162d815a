// format (a template with C-style escapes and printf-style conversions) and merge (expressions
// in [[ ]] and statements in <? ?> replaced by their values).
#pragma once

#include "function.h"

// format(template, value ...): every execution failure is error 218.
class KXFormat : public KXFunction
{
  public:
    KXFormat() = default;
    ~KXFormat() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXParameter *params = nullptr; // owned chain: the template, then the values
};

// merge(text): the blocks are evaluated in the handler that contains the call; a block that
// cannot be evaluated stays in the text.
class KXMerge : public KXFunction
{
  public:
    KXMerge() = default;
    ~KXMerge() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned
    KXHandler *handler = nullptr;   // borrowed: the handler being compiled at the call
};
