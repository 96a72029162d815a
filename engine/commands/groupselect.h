// group, ungroup, place, select, grab and focus: rearranging and addressing the objects of a
// card as a user does with the pointer tool.
#pragma once

#include "keywords.h"
#include "statement.h"

class KXChunk;

// group [<control> [and <control> ...]]: without controls, the selected ones.
class KXMakeGroup : public KXStatement
{
  public:
    KXMakeGroup() = default;
    ~KXMakeGroup() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *targets = nullptr; // owned chain
};

// ungroup [<group>]: without a group, the first selected object.
class KXUngroup : public KXStatement
{
  public:
    KXUngroup() = default;
    ~KXUngroup() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *group = nullptr; // owned
};

// place <group> [onto | on | into | at ...] <card>
class KXPlace : public KXStatement
{
  public:
    KXPlace() = default;
    ~KXPlace() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *group = nullptr; // owned
    KXChunk *card = nullptr;  // owned
};

// select [the] empty; select [the] [before | after ...] [text [of]] <targets>
class KXSelect : public KXStatement
{
  public:
    KXSelect() = default;
    ~KXSelect() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Preposition_type where = PT_AT;
    bool text = false;
    KXChunk *targets = nullptr; // owned chain; none for "empty"
};

// grab <control>
class KXGrab : public KXStatement
{
  public:
    KXGrab() = default;
    ~KXGrab() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *control = nullptr; // owned
};

// focus [on] <object>; focus [on] nothing
class KXFocus : public KXStatement
{
  public:
    KXFocus() = default;
    ~KXFocus() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXChunk *object = nullptr; // owned; none for "nothing"
};
