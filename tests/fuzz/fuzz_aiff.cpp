// The AIFF reader: the input follows the "FORM" magic (its size word, "AIFF", the chunks).
#include "audiofuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::importsound("FORM" + std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
