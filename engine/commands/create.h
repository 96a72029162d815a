// create and clone: new objects made from the templates or copied from existing objects, and
// new folders and aliases on disk.
#pragma once

#include "chunkterms.h"
#include "statement.h"

class KXChunk;
class KXExpression;
class KXVarref;

// create [invisible] <kind> [<name>] [in <group>]; create stack [<name>] [in|with <group or
// stack>]; create folder <path>; create alias <path> to [file|folder] <path>
class KXCreate : public KXStatement
{
  public:
    KXCreate() = default;
    ~KXCreate() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Exec_stat createfolder(KXExecPoint &ep);
    Exec_stat createalias(KXExecPoint &ep);
    Exec_stat createstack(KXExecPoint &ep, KXObject *&made);
    Exec_stat createobject(KXExecPoint &ep, KXObject *&made);

    Chunk_term otype = CT_UNDEFINED;
    KXExpression *newname = nullptr; // owned; the path for a folder or an alias
    KXExpression *target = nullptr;  // owned; the alias target
    KXChunk *container = nullptr;    // owned
    KXVarref *it = nullptr;          // owned
    bool directory = false;
    bool visible = true;
    bool alias = false;
};

// clone [invisible] <object> [as <name>]
class KXClone : public KXStatement
{
  public:
    KXClone() = default;
    ~KXClone() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *source = nullptr;       // owned
    KXExpression *newname = nullptr; // owned
    KXVarref *it = nullptr;          // owned
    bool visible = true;
};
