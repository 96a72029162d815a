// visual [effect] name [words] [with sound s] [with parameter value and ...]: queues a visual
// effect for the next change of what a window shows. go, hide, show and unlock screen make one of
// their own for their "with visual effect" clause.
#pragma once

#include "statement.h"

class KXExpression;

class KXVisualEffect : public KXStatement
{
  public:
    KXVisualEffect() = default;
    ~KXVisualEffect() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    // The settings as read so far (for tests and the commands that queue effects).
    uint16_t getkind() const { return kind; }
    uint16_t getdirection() const { return direction; }
    uint16_t getspeed() const { return speed; }
    uint16_t getimage() const { return image; }

  private:
    struct Parameter {
        Parameter *next;
        char *name;          // owned
        bool id;             // written with "id": the value is given as "id <value>"
        KXExpression *value; // owned
    };

    KXExpression *name = nullptr;    // owned
    KXExpression *sound = nullptr;   // owned
    Parameter *parameters = nullptr; // most recently parsed first
    uint16_t kind = 0;
    uint16_t direction = 0;
    uint16_t speed = 32; // normal
    uint16_t image = 38; // the card
};
