// The stack record: the stack's own fields after its object record, then every card, control,
// clip and substack it owns.
#include "iofile.h"
#include "stack.h"
#include "stackfile.h"
#include "stream.h"

// The records of the stack's cards and controls are not part of the engine yet: a stack is not
// written rather than written without them.
IO_stat KXStack::save(IO_header *, uint32_t, bool)
{
    return IO_ERROR;
}
