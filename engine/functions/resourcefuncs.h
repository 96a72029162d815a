// The resource functions: copyResource, deleteResource, getResource, getResources and
// setResource, over the resource forks of files.
#pragma once

#include "function.h"

#include <string>

// The shared part: the arguments, evaluated to text in order.
class KXResourceFunction : public KXFunction
{
  public:
    ~KXResourceFunction() override;

  protected:
    KXExpression *args[6] = {};
    // Evaluates every argument given into texts; false (with error 509) when one fails.
    bool evalargs(KXExecPoint &ep, std::string texts[6], bool given[6]);
};

// copyResource(source file, destination file, type, name or id [, new id])
class KXCopyResource : public KXResourceFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// deleteResource(file, type, name or id)
class KXDeleteResource : public KXResourceFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// getResource(file, type, name or id): the resource's bytes.
class KXGetResource : public KXResourceFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// getResources(file [, type]): one line per resource: type, id, name, size, attribute letters.
class KXGetResources : public KXResourceFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// setResource(file, type, id, name, attribute letters, data)
class KXSetResource : public KXResourceFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};
