// Marking chunks of text, shared with the evaluation of references that reach objects: the
// evaluated position components of a reference and the marking of their chunk in a text.
#pragma once

#include "kxtypes.h"

#include <cstdint>

class KXCRef;
class KXChunk;
class KXExecPoint;

namespace chunkmark
{

// One text component with the values of its position expressions, evaluated before the text
// is read so that an expression with side effects cannot change the text being cut.
struct Bounds {
    KXCRef *ref = nullptr;
    int64_t first = 0; // start expression, rounded half away from zero
    int64_t last = 0;  // end expression of a range, rounded
};

// The components in the order they are applied.
enum { B_LINE, B_ITEM, B_WORD, B_TOKEN, B_CHAR, B_COUNT };
// The execution error of a bad position of each component.
extern const uint16_t positionerrors[B_COUNT];

// Marks the chunk of the components in b within ep's text (see KXChunk::mark); code gets the
// error code of a failure. stamp, when not 0, is the stamp of the variable value whose text ep
// holds (not a copy of it): positions found in it are remembered for the next read of it.
bool markbounds(KXExecPoint &ep, const Bounds *b, uint32_t &rstart, uint32_t &rend, bool force, bool whole,
                uint16_t &code, uint64_t stamp = 0);
// Marks the chars of a char component b in [s, e).
void markchars(const Bounds &b, uint32_t s, uint32_t e, uint32_t &rstart, uint32_t &rend);
// Evaluates every text component's positions without reporting: the failing kind (or
// B_COUNT) and its position error code.
int evalallbounds_quiet(KXChunk *ref, KXExecPoint &ep, Bounds *b, uint16_t &code);
// Evaluates the positions of every text component of ref in ep; false (with the errors added)
// when one fails.
bool evalallbounds(KXChunk *ref, KXExecPoint &ep, Bounds *b);

} // namespace chunkmark
