// format: the first line of the input is the format, the next lines its arguments.
#include "fuzzengine.h"

static const char *const kScript = "on fz x\n  try\n    get format(line 1 of x, line 2 of x, line 3 of x, "
                                   "line 4 of x, line 5 of x)\n  catch e\n  end try\nend fz\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript);
    kxfuzz::run(stack, data, size);
    return 0;
}
