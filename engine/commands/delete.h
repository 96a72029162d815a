// delete and rename: variables and array elements, chunks of text, objects, the selection,
// files, folders and URLs; renaming files and folders.
#pragma once

#include "statement.h"

class KXChunk;
class KXExpression;
class KXVarref;

// delete variable <name>[<key>]; delete file|folder|url <expression>; delete <target> [and
// <target> ...]; delete (the selection)
class KXDelete : public KXStatement
{
  public:
    KXDelete() = default;
    ~KXDelete() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Exec_stat deletepath(KXExecPoint &ep);
    Exec_stat deleteurl(KXExecPoint &ep);

    KXExpression *path = nullptr; // owned: the file, folder or URL
    KXChunk *targets = nullptr;   // owned chain (linked through next)
    KXVarref *var = nullptr;      // owned
    bool directory = false;
    bool url = false;
};

// rename [file|folder] <path> to <new path>
class KXRename : public KXStatement
{
  public:
    KXRename() = default;
    ~KXRename() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *source = nullptr; // owned
    KXExpression *dest = nullptr;   // owned
};
