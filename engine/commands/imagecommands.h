// flip, rotate and crop: the whole-picture transforms of an image named in the statement (the
// paint selection of the image being edited otherwise).
#pragma once

#include "statement.h"

class KXChunk;

// flip [image <image>] horizontal | vertical | left | right | up | down
class KXFlip : public KXStatement
{
  public:
    KXFlip() = default;
    ~KXFlip() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *image = nullptr; // owned, or null
    uint16_t direction = 0;   // the flip table's number: 1 horizontal, 2 vertical
};

// rotate [image <image>] [by] <degrees>
class KXRotate : public KXStatement
{
  public:
    KXRotate() = default;
    ~KXRotate() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *image = nullptr;      // owned, or null
    KXExpression *angle = nullptr; // owned
};

// crop [image <image>] [to] <left,top,right,bottom>
class KXCrop : public KXStatement
{
  public:
    KXCrop() = default;
    ~KXCrop() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *image = nullptr;     // owned, or null
    KXExpression *rect = nullptr; // owned
};
