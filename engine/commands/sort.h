// The sort command: the lines or items of a container, or the cards of a stack, by a key.
#pragma once

#include "chunkterms.h"
#include "statement.h"
#include "textsort.h"

class KXChunk;
class KXExpression;

// sort [lines | items of | in] <container> [ascending | descending]
//      [text | numeric | international | datetime] [by <key>]
// sort [marked] cards | cds [of <stack>] [ascending | descending] [<key type>] by <key>
class KXSort : public KXStatement
{
  public:
    KXSort() = default;
    ~KXSort() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

    Chunk_term getchunktype() const { return chunktype; }
    Sort_type getdirection() const { return direction; }
    Sort_type getform() const { return form; }
    bool hascontainer() const { return of != nullptr; }
    bool haskey() const { return by != nullptr; }

  private:
    Parse_stat parsecontainer(KXScriptPoint &sp);

    KXChunk *of = nullptr;           // owned; null when no container is named
    Chunk_term chunktype = CT_FIELD; // 61 lines, 62 items, 45 cards, 46 marked cards; 58 none named
    Sort_type direction = SRT_ASCENDING;
    Sort_type form = SRT_TEXT;
    KXExpression *by = nullptr; // owned key expression, or null
};
