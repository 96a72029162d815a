// The AU reader: the input follows the ".snd" magic.
#include "audiofuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::importsound(".snd" + std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
