// Effect names: the input is read as the name of a visual effect, a name of the effect list, a
// four-character type or the effect chooser's Base64 description with its lengths and atoms.
#include "player.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string name(reinterpret_cast<const char *>(data), size);
    KXPlayer::effectkind(name.c_str());
    return 0;
}
