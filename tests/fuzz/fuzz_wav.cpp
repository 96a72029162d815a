// The WAV reader: "RIFF", the first four input bytes as the size word, "WAVE", then the rest of
// the input as the chunks.
#include "audiofuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    if (input.size() < 4)
        input.resize(4, '\0');
    kxfuzz::importsound("RIFF" + input.substr(0, 4) + "WAVE" + input.substr(4));
    return 0;
}
