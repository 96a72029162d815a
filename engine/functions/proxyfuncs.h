// httpProxyForURL(url, host [, script]): the proxy that a proxy auto-configuration script
// chooses for a URL. The script runs in a JavaScript environment of the screen device, kept for
// the calls that follow until another script replaces it.
#pragma once

#include "function.h"

class KXHTTPProxyForURL : public KXFunction
{
  public:
    ~KXHTTPProxyForURL() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *url = nullptr;    // owned
    KXExpression *host = nullptr;   // owned
    KXExpression *script = nullptr; // owned, optional
};
