// Number parsing and formatting: the input as a number, in arithmetic and in base conversion.
#include "fuzzengine.h"

static const char *const kScript = "on fz x\n  get x is a number\n  get x is an integer\n  try\n    get x + "
                                   "1\n    get x * x\n    get trunc(x) mod 7\n  catch e\n  end try\n  try\n  "
                                   "  get baseConvert(x, 16, 10)\n  catch e\n  end try\nend fz\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript);
    kxfuzz::run(stack, data, size);
    return 0;
}
