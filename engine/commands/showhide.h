// hide and show (objects, with a visual effect and for show at a location; the menu bar, task
// bar, message box and the underlining of grouped text; show also flips through cards) and lock
// and unlock (screen, messages, moves, recent, error dialogs, menus, cursor, colour map; unlock
// screen may reveal the changes with a visual effect).
#pragma once

#include "statement.h"

class KXChunk;
class KXExpression;
class KXVisualEffect;

// The forms of hide and show (the show-table numbers, and 2 for an object).
enum Show_form {
    SHOW_FORM_ALL_CARDS = 1,
    SHOW_FORM_OBJECT = 2,
    SHOW_FORM_BACKGROUND = 3, // only while parsing
    SHOW_FORM_BREAK = 4,
    SHOW_FORM_CARDS = 5,
    SHOW_FORM_GROUPS = 6,
    SHOW_FORM_MARKED_CARDS = 7,
    SHOW_FORM_MENUBAR = 8,
    SHOW_FORM_MESSAGE_BOX = 9,
    SHOW_FORM_TOOL_WINDOW = 10,
    SHOW_FORM_PICTURE = 11,
    SHOW_FORM_TASKBAR = 12,
    SHOW_FORM_TITLEBAR = 13,
    SHOW_FORM_WINDOW = 14, // only while parsing
};

class KXShowHide : public KXStatement
{
  public:
    explicit KXShowHide(bool s) : show(s) {}
    ~KXShowHide() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    Show_form getform() const { return form; }

  private:
    // The object forms, and show n cards.
    Exec_stat execobject(KXExecPoint &ep);
    Exec_stat execcards(KXExecPoint &ep);
    // The "with [visual] effect" clause after an object.
    Parse_stat parseeffect(KXScriptPoint &sp);

    bool show;
    Show_form form = SHOW_FORM_OBJECT;
    KXChunk *object = nullptr;        // owned: the object
    KXExpression *count = nullptr;    // owned: show n cards
    KXExpression *location = nullptr; // owned: show ... at
    KXVisualEffect *effect = nullptr; // owned
    bool cardpicture = false;
};

class KXHide : public KXShowHide
{
  public:
    KXHide() : KXShowHide(false) {}
};

class KXShow : public KXShowHide
{
  public:
    KXShow() : KXShowHide(true) {}
};

class KXLock : public KXStatement
{
  public:
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t which = 0; // Lock_word
};

class KXUnlock : public KXStatement
{
  public:
    ~KXUnlock() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    uint16_t which = 0;               // Lock_word
    KXVisualEffect *effect = nullptr; // owned: unlock screen with visual effect
};
