// The geometry functions: intersect and within test objects against each other or against a
// point; globalLoc and localLoc convert a point between the default stack's card coordinates
// and the screen's.
#pragma once

#include "function.h"

class KXChunk;

// intersect(object, object): "true" when the two rectangles overlap by a non-zero area.
class KXIntersect : public KXFunction
{
  public:
    ~KXIntersect() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXChunk *first = nullptr;  // owned
    KXChunk *second = nullptr; // owned
};

// within(object, point): whether the point lies in the object (a control decides for itself).
class KXWithin : public KXFunction
{
  public:
    ~KXWithin() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXChunk *object = nullptr;     // owned
    KXExpression *point = nullptr; // owned: a single factor
};

// globalLoc(point) (toscreen) and localLoc(point): the point moved by the default stack's
// window position and its menu-bar scroll.
class KXLocation : public KXFunction
{
  public:
    explicit KXLocation(bool toscreen) : global(toscreen) {}
    ~KXLocation() override;

    Parse_stat parse(KXScriptPoint &sp, bool the) override;
    Exec_stat eval(KXExecPoint &ep) override;

  private:
    KXExpression *point = nullptr; // owned
    const bool global;
};

class KXGlobalLoc : public KXLocation
{
  public:
    KXGlobalLoc() : KXLocation(true) {}
};

class KXLocalLoc : public KXLocation
{
  public:
    KXLocalLoc() : KXLocation(false) {}
};
