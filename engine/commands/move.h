// move: an object's location along a straight line or a path of points, over a time.
#pragma once

#include "keywords.h"
#include "statement.h"

class KXChunk;
class KXExpression;

// move <object> [from <point>] to <points> | rel[ative] <offset> [in <time> [unit]]
//      [without messages | waiting]
class KXMove : public KXStatement
{
  public:
    KXMove() = default;
    ~KXMove() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *object = nullptr;        // owned
    KXExpression *startloc = nullptr; // owned
    KXExpression *endloc = nullptr;   // owned
    KXExpression *duration = nullptr; // owned
    Functions units = F_TICKS;
    bool relative = false;
    bool messages = true;
    bool waiting = true;
};
