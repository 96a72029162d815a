// Expression evaluation: the input is evaluated as an expression (no commands run).
#include "fuzzengine.h"

static const char *const kScript = "on fz x\n  try\n    get value(x)\n  catch e\n  end try\nend fz\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript);
    kxfuzz::run(stack, data, size);
    return 0;
}
