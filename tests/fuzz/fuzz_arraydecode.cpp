// arrayDecode: the input is read as an encoded array, whose keys and values are then read.
#include "fuzzengine.h"

static const char *const kScript = "on fz x\n  put arrayDecode(x) into a\n  get the keys of a\n  repeat for "
                                   "each key k in a\n    get a[k]\n  end repeat\nend fz\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript);
    kxfuzz::run(stack, data, size);
    return 0;
}
