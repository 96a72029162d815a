// The object, selection and stack functions: the last find result, the text selection and the
// selected objects, the object with keyboard focus, the target, me and owner, the button whose
// menu is open, the stacks by window order, the moving objects and a field's text height.
#pragma once

#include "function.h"

class KXChunk;

// Which text of a range the found and selected functions give.
enum KXRangeForm {
    RANGE_CHUNK, // "char N to M of field K"
    RANGE_LINE,  // "line N of field K"
    RANGE_LOC,   // the window position of its start
    RANGE_TEXT,  // the text itself
};

// foundChunk, foundLine, foundLoc, foundText: the found text of the field holding the last find
// result; empty when there is none.
class KXFoundTextFunction : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    explicit KXFoundTextFunction(KXRangeForm f) : form(f) {}

  private:
    const KXRangeForm form;
};

class KXFoundChunk : public KXFoundTextFunction
{
  public:
    KXFoundChunk() : KXFoundTextFunction(RANGE_CHUNK) {}
};

class KXFoundLine : public KXFoundTextFunction
{
  public:
    KXFoundLine() : KXFoundTextFunction(RANGE_LINE) {}
};

class KXFoundLoc : public KXFoundTextFunction
{
  public:
    KXFoundLoc() : KXFoundTextFunction(RANGE_LOC) {}
};

class KXFoundText : public KXFoundTextFunction
{
  public:
    KXFoundText() : KXFoundTextFunction(RANGE_TEXT) {}
};

// foundField: "field N" for the field holding the last find result.
class KXFoundField : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// selectedChunk, selectedLine, selectedLoc, selectedText [of object]: the selection of a field or
// the chosen menu item of a button; without an object, of the field with the text selection.
class KXSelectedTextFunction : public KXFunction
{
  public:
    ~KXSelectedTextFunction() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  protected:
    explicit KXSelectedTextFunction(KXRangeForm f) : form(f) {}

  private:
    KXChunk *object = nullptr; // owned; null without an object
    const KXRangeForm form;
};

class KXSelectedChunk : public KXSelectedTextFunction
{
  public:
    KXSelectedChunk() : KXSelectedTextFunction(RANGE_CHUNK) {}
};

class KXSelectedLine : public KXSelectedTextFunction
{
  public:
    KXSelectedLine() : KXSelectedTextFunction(RANGE_LINE) {}
};

class KXSelectedLoc : public KXSelectedTextFunction
{
  public:
    KXSelectedLoc() : KXSelectedTextFunction(RANGE_LOC) {}
};

class KXSelectedText : public KXSelectedTextFunction
{
  public:
    KXSelectedText() : KXSelectedTextFunction(RANGE_TEXT) {}
};

// selectedField: "field N" for the field with the text selection.
class KXSelectedField : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// selectedImage: "image N" for the image with an active paint selection.
class KXSelectedImage : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// selectedObject (selectedObjects, selectedGraphic, selObj, selObjs): the long ids of the
// selected objects, one a line.
class KXSelectedObject : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// the selectedButton of [card | background] family <n> [of <stack or card>]: the first button
// of the family whose hilite is on, as "card button N" or "bkgnd button N".
class KXSelectedButton : public KXFunction
{
  public:
    ~KXSelectedButton() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *family = nullptr; // owned
    KXChunk *object = nullptr;      // owned; null without an object
    bool background = false;
};

// focusedObject: the long id of the control with keyboard focus, or of the card.
class KXFocusedObject : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// target: the name of the target of the current message; the bare word gives a field's text.
class KXTarget : public KXFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    bool bare = false; // written without "the" and without parentheses
};

// me: the text of the field or button whose script runs, else the object's name.
class KXMe : public KXFunction
{
  public:
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;
};

// the owner of <object>: the name of the object's owner.
class KXOwner : public KXFunction
{
  public:
    ~KXOwner() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXChunk *object = nullptr; // owned
};

// menuObject (menuButton): the name of the button whose menu is open.
class KXMenuObject : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// topStack [(n)] (topWindow, currentWindow): the long name of the front stack or the n-th.
class KXTopStack : public KXFunction
{
  public:
    ~KXTopStack() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *which = nullptr; // owned; null without an argument
};

// mainStacks: the short names of the main stacks, one a line.
class KXMainStacks : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// openStacks (windows): the short names of the open stacks in window order.
class KXOpenStacks : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// stacks: the file names of the open stacks in window order.
class KXStacks : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// menus: always empty.
class KXMenus : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// movingControls: the long ids of the objects being moved, one a line.
class KXMovingControls : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// the textHeightSum of <object>: its formattedHeight.
class KXTextHeightSum : public KXFunction
{
  public:
    ~KXTextHeightSum() override;
    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXChunk *object = nullptr; // owned
};
