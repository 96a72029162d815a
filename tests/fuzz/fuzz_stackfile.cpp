// The stack-file reader: the input is read as a stack file; a stack it yields is freed again.
#include "fuzzengine.h"
#include "stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::start("");
    IO_header *stream = KXS_fakeopen((const char *)data, (uint32_t)size);
    KXStack *stack = nullptr;
    KXdispatcher->readfile("fuzz.kx", nullptr, stream, stack);
    KXS_close(stream);
    if (stack != nullptr && stack != KXdefaultstackptr)
        KXdispatcher->destroystack(stack, true);
    kxfuzz::reset();
    return 0;
}
