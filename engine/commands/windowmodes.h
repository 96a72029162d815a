// The window-mode commands: toplevel, modeless, palette, modal, sheet, drawer, pulldown, popup
// and option open a stack in their window mode (a sheet or drawer attached to a parent stack, a
// menu mode as the menu of the target object); popup also opens the menu of a button. The
// opening itself is KXStack::openrect, which go uses as well.
#pragma once

#include "stack.h"
#include "statement.h"

class KXExpression;

class KXSubwindow : public KXStatement
{
  public:
    explicit KXSubwindow(Window_mode m) : mode(m) {}
    ~KXSubwindow() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    // Reads a point into the last mouse position (error 582 when it is not one).
    Exec_stat setmousepoint(KXExecPoint &ep);
    Exec_stat execbutton(KXExecPoint &ep, KXObject *button);
    Exec_stat execstack(KXExecPoint &ep, KXStack *stack);

    KXChunk *target = nullptr;       // owned: the stack, or a button
    KXExpression *parent = nullptr;  // owned: the parent stack of a sheet or drawer
    KXExpression *at = nullptr;      // owned: the popup point or the drawer position
    KXExpression *aligned = nullptr; // owned: the drawer's alignment
    bool thisstack = false;          // "in this stack": the default stack is the parent
    Window_mode mode;
};

class KXTopLevel : public KXSubwindow
{
  public:
    KXTopLevel() : KXSubwindow(WM_TOP_LEVEL) {}
};

class KXModeless : public KXSubwindow
{
  public:
    KXModeless() : KXSubwindow(WM_MODELESS) {}
};

class KXPalette : public KXSubwindow
{
  public:
    KXPalette() : KXSubwindow(WM_PALETTE) {}
};

class KXModal : public KXSubwindow
{
  public:
    KXModal() : KXSubwindow(WM_MODAL) {}
};

class KXSheet : public KXSubwindow
{
  public:
    KXSheet() : KXSubwindow(WM_SHEET) {}
};

class KXPulldown : public KXSubwindow
{
  public:
    KXPulldown() : KXSubwindow(WM_PULLDOWN) {}
};

class KXPopup : public KXSubwindow
{
  public:
    KXPopup() : KXSubwindow(WM_POPUP) {}
};

class KXOption : public KXSubwindow
{
  public:
    KXOption() : KXSubwindow(WM_OPTION) {}
};

class KXDrawer : public KXSubwindow
{
  public:
    KXDrawer() : KXSubwindow(WM_DRAWER) {}
};
