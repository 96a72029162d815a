// Script compilation: the input becomes a stack's script and is compiled (nothing runs).
#include "fuzzengine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start("");
    KXExecPoint ep(stack);
    ep.copysvalue((const char *)data, (uint32_t)size);
    stack->setprop(0, P_SCRIPT, ep, KXString("", 0), KXString("", 0), false);
    kxfuzz::reset();
    return 0;
}
