// Date parsing: the input as a date and a time, converted to the engine's forms.
#include "fuzzengine.h"

static const char *const kScript =
    "on fz x\n  get x is a date\n  put x into d\n  convert d to seconds\n  put x into d\n  convert d to "
    "internet date\n  put x into d\n  convert d to dateItems\nend fz\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript);
    kxfuzz::run(stack, data, size);
    return 0;
}
