// Regular expressions: the first line of the input is the pattern, the rest the subject.
#include "fuzzengine.h"

static const char *const kScript =
    "on fz x\n  put line 1 of x into p\n  delete line 1 of x\n  try\n    get matchText(x, p, a, b, c)\n    "
    "get matchChunk(x, p, a, b)\n    get replaceText(x, p, \"-\")\n  catch e\n  end try\nend fz\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript);
    kxfuzz::run(stack, data, size);
    return 0;
}
