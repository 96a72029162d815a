// Functions that report on the engine and the system it runs on: the version, build number,
// platform, machine, processor, system version and process id, how the engine runs (the
// environment), the free memory (heapSpace, hasMemory, stackSpace), the other scripting
// languages and the crypto library's ciphers.
#pragma once

#include "function.h"

// alternateLanguages: the other scripting languages of the system, one a line.
class KXAlternateLanguages : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// buildNumber: the engine's build number.
class KXBuildNumber : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// cipherNames: the symmetric ciphers of the crypto library, "name,bits" one a line.
class KXCipherNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// environment: "command line", "helper application", "standalone application" or "player".
class KXEnvironment : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// hasMemory(bytes): "true" when that much memory could be had.
class KXHasMemory : public KXFunction
{
  public:
    ~KXHasMemory() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *amount = nullptr; // owned
};

// heapSpace: the bytes of memory that could be had.
class KXHeapSpace : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// machine: the machine's hardware name.
class KXMachine : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// platform: the name of the system the engine runs on.
class KXPlatform : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// processID: the engine's process id.
class KXPid : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// processor: the processor family.
class KXProcessor : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// stackSpace: a constant.
class KXStackSpace : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// systemVersion: "major.minor.fix" of the running system.
class KXSystemVersion : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// version: the engine's version text.
class KXVersion : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
