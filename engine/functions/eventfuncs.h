// The pointer, keyboard and event functions: the last click and the field clicked, the pointer and
// what lies under it, the modifier keys and the keys held, the source and destination of a drag and
// where a drop landed, and the state of the event loop (flushEvents, interrupt, waitDepth).
#pragma once

#include "function.h"
#include "properties.h"

class KXObject;

// Puts a property of the object (a name, an id, a number) into ep; empty when it fails.
void KXF_objectprop(KXObject *object, Properties which, KXExecPoint &ep);
// "field N", or "card field N" for a field directly on a card of a stack with HyperCard-style
// addressing; N is the field's number. Empty without a field.
void KXF_fieldname(KXObject *field, KXExecPoint &ep);

// clickH, clickV, clickLoc: where the last mouse-down fell in its window.
class KXClickH : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXClickV : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXClickLoc : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// The text functions of the field clicked in (click flag) or under the pointer: its character,
// word, line or the chunks of the word and the character. Empty without such a field; a field's
// text is read through the field's text layout.
class KXFieldPointFunction : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    // kind: 0 text, 1 chunk, 2 char chunk, 3 char, 4 line.
    KXFieldPointFunction(bool clicked, int kind) : click(clicked), which(kind) {}

  private:
    const bool click;
    const int which;
};

class KXClickChar : public KXFieldPointFunction
{
  public:
    KXClickChar() : KXFieldPointFunction(true, 3) {}
};

class KXClickCharChunk : public KXFieldPointFunction
{
  public:
    KXClickCharChunk() : KXFieldPointFunction(true, 2) {}
};

class KXClickChunk : public KXFieldPointFunction
{
  public:
    KXClickChunk() : KXFieldPointFunction(true, 1) {}
};

class KXClickLine : public KXFieldPointFunction
{
  public:
    KXClickLine() : KXFieldPointFunction(true, 4) {}
};

class KXClickText : public KXFieldPointFunction
{
  public:
    KXClickText() : KXFieldPointFunction(true, 0) {}
};

class KXMouseChar : public KXFieldPointFunction
{
  public:
    KXMouseChar() : KXFieldPointFunction(false, 3) {}
};

class KXMouseCharChunk : public KXFieldPointFunction
{
  public:
    KXMouseCharChunk() : KXFieldPointFunction(false, 2) {}
};

class KXMouseChunk : public KXFieldPointFunction
{
  public:
    KXMouseChunk() : KXFieldPointFunction(false, 1) {}
};

class KXMouseLine : public KXFieldPointFunction
{
  public:
    KXMouseLine() : KXFieldPointFunction(false, 4) {}
};

class KXMouseText : public KXFieldPointFunction
{
  public:
    KXMouseText() : KXFieldPointFunction(false, 0) {}
};

// clickField: the field last clicked in.
class KXClickField : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// clickStack: the long name of the stack clicked in.
class KXClickStack : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// mouse [(button)]: "down" or "up" for the button (0: any).
class KXMouse : public KXFunction
{
  public:
    ~KXMouse() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *which = nullptr; // owned; null without an argument
};

// mouseClick: "true" when a whole click is waiting (it is then consumed).
class KXMouseClick : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// mouseH, mouseV, mouseLoc: the pointer in the default stack's card.
class KXMouseH : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXMouseV : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXMouseLoc : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// mouseColor: the screen pixel under the pointer as red,green,blue.
class KXMouseColor : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// mouseControl: "control N", the layer of the control under the pointer.
class KXMouseControl : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// mouseStack: the short name of the stack under the pointer.
class KXMouseStack : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// shiftKey, commandKey, optionKey, controlKey, capsLockKey: "down" or "up" from a modifier bit.
class KXModifierKey : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    explicit KXModifierKey(uint16_t modifier) : bit(modifier) {}

  private:
    const uint16_t bit;
};

class KXShiftKey : public KXModifierKey
{
  public:
    KXShiftKey() : KXModifierKey(1) {}
};

class KXCommandKey : public KXModifierKey
{
  public:
    KXCommandKey() : KXModifierKey(2) {}
};

class KXOptionKey : public KXModifierKey
{
  public:
    KXOptionKey() : KXModifierKey(4) {}
};

class KXControlKey : public KXModifierKey
{
  public:
    KXControlKey() : KXModifierKey(8) {}
};

class KXCapsLockKey : public KXModifierKey
{
  public:
    KXCapsLockKey() : KXModifierKey(128) {}
};

// keysDown: the codes of the keys held, separated by commas.
class KXKeysDown : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// dragSource, dragDestination: the long id of the object a drag came from or ended on.
class KXDragSource : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXDragDestination : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// dropChunk: the insertion point of the last drop into a field.
class KXDropChunk : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// flushEvents(kind): discards the queued events of one class; empty.
class KXFlushEvents : public KXFunction
{
  public:
    ~KXFlushEvents() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *kind = nullptr; // owned
};

// interrupt: "true" once the interrupt key was pressed.
class KXInterrupt : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// waitDepth: the nesting depth of the event wait.
class KXWaitDepth : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
