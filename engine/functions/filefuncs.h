// The file-system functions: the listings of the default folder, volumes and serial ports, free
// space, temporary names, the last system error, special folders, path forms, aliases, the open
// files, and the registry functions (no registry on this system: each reports "not supported").
#pragma once

#include "function.h"

// files and folders (directories): the entries of the default folder.
class KXTheFiles : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXDirectories : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXDiskSpace : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXTempName : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXSysError : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// exists(object): whether an object reference resolves; a missing object is an answer, not an
// error.
class KXExists : public KXFunction
{
  public:
    ~KXExists() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXChunk *object = nullptr; // owned
};

class KXOpenFiles : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// The functions of one argument (or of an optional one): the argument's expression is owned.
class KXFileArgFunction : public KXFunction
{
  public:
    ~KXFileArgFunction() override;

  protected:
    // get1param (get0or1param when optional); on failure the function's own parse error.
    Parse_stat parsearg(KXScriptPoint &sp, bool the, uint16_t code, bool optional);
    // Evaluates the argument into ep; on failure adds the error code.
    Exec_stat evalarg(KXExecPoint &ep, uint16_t code);

    KXExpression *source = nullptr;
};

// drives (volumes) and driverNames: the argument is evaluated and not used.
class KXDrives : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXDriverNames : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXSpecialFolderPath : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// longFilePath and shortFilePath: names have one form here, so each gives its argument.
class KXLongFilePath : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXShortFilePath : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXAliasReference : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// mciSendString: there is no media control interface; the argument comes back unchanged
// ("the mciSendString" without an argument gives empty).
class KXMCISendString : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// queryRegistry(key [, type container]): empty, and the container emptied.
class KXQueryRegistry : public KXFunction
{
  public:
    ~KXQueryRegistry() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *key = nullptr;  // owned
    KXExpression *type = nullptr; // owned: the container that receives the type
};

// setRegistry(key, value [, type]): "false".
class KXSetRegistry : public KXFunction
{
  public:
    ~KXSetRegistry() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *key = nullptr;   // owned
    KXExpression *value = nullptr; // owned
    KXExpression *type = nullptr;  // owned, optional
};

// deleteRegistry(key) and listRegistry(key): "false".
class KXDeleteRegistry : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXListRegistry : public KXFileArgFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};
