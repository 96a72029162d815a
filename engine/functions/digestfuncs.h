// md5Digest: the MD5 digest of a text as 16 raw bytes.
#pragma once

#include "function.h"

class KXMD5 : public KXFunction
{
  public:
    ~KXMD5() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned
};
