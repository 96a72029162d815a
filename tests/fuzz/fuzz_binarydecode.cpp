// binaryDecode: the first line of the input is the template, the rest the data.
#include "fuzzengine.h"

static const char *const kScript = "on fz x\n  put line 1 of x into t\n  delete line 1 of x\n  try\n    get "
                                   "binaryDecode(t, x, a, b, c, d, e, f)\n  catch e\n  end try\nend fz\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript);
    kxfuzz::run(stack, data, size);
    return 0;
}
