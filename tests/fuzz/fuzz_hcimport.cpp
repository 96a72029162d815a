// The HyperCard importer: the input is read as a HyperCard stack in any of its containers (a
// bare data fork, BinHex 4.0 or MacBinary); a stack it yields is freed again.
#include "fuzzengine.h"
#include "hcimport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::start("");
    char *name = new char[7];
    memcpy(name, "Fuzzed", 7);
    KXStack *stack = nullptr;
    if (hc_importbytes(name, nullptr, data, size, stack) == IO_NORMAL)
        KXdispatcher->destroystack(stack, false);
    kxfuzz::reset();
    return 0;
}
