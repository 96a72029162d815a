// load, unload and post of URLs (handed to the scripts as the messages "loadURL",
// "unloadURL" and "postURL"), load and unload of extension modules, and launch.
#pragma once

#include "statement.h"

class KXExpression;
class KXVarref;

// load [url] <url> [with [message | callback] <message>]; load extension <path>
class KXLoad : public KXStatement
{
  public:
    KXLoad() = default;
    ~KXLoad() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *url = nullptr;     // owned: the URL or the module path
    KXExpression *message = nullptr; // owned
    bool extension = false;
};

// unload [url] <url>; unload extension <path>
class KXUnload : public KXStatement
{
  public:
    KXUnload() = default;
    ~KXUnload() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *url = nullptr; // owned
    bool extension = false;
};

// post <data> to [url] <url>: the script library's answer goes into "it".
class KXPost : public KXStatement
{
  public:
    KXPost() = default;
    ~KXPost() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned: the data
    KXExpression *dest = nullptr;   // owned: the URL
    KXVarref *it = nullptr;         // owned
};

// launch <application>; launch <document> with <application>; launch document <path>;
// launch url <url>
class KXLaunch : public KXStatement
{
  public:
    KXLaunch() = default;
    ~KXLaunch() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *doc = nullptr; // owned
    KXExpression *app = nullptr; // owned
    bool url = false;
};
