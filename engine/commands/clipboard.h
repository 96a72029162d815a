// cut, copy and paste, and the clipboard function: text, the selection or objects go to the
// clipboard (or straight into another stack, card or group) and come back from it.
#pragma once

#include "function.h"
#include "statement.h"

class KXChunk;
class KXObject;
class KXVarref;

// What the edit menu's Cut, Copy and Paste do, as cut, copy and paste without targets: the
// selected text or the selected objects go to the clipboard (a cut deletes them); a paste puts
// what the clipboard holds on the default stack's current card and answers the last pasted
// object (null when nothing was pasted, the result then saying why).
Exec_stat KXC_cutorcopyselection(bool cut, uint16_t line, uint16_t column);
KXObject *KXC_paste();

// cut | copy [<target> [and <target> ...]] [to <destination>]
class KXClipboardCmd : public KXStatement
{
  public:
    KXClipboardCmd() = default;
    ~KXClipboardCmd() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;
    virtual bool iscut() const = 0;

  private:
    KXChunk *targets = nullptr; // owned chain
    KXChunk *dest = nullptr;    // owned
    KXVarref *it = nullptr;     // owned
};

class KXCutCmd : public KXClipboardCmd
{
  public:
    bool iscut() const override { return true; }
};

class KXCopyCmd : public KXClipboardCmd
{
  public:
    bool iscut() const override { return false; }
};

// paste
class KXPasteCmd : public KXStatement
{
  public:
    KXPasteCmd() = default;
    ~KXPasteCmd() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXVarref *it = nullptr; // owned
};

// the clipboard: the kind of data on the clipboard ("files", "objects", "image", "private",
// "text" or "empty").
class KXClipboard : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
