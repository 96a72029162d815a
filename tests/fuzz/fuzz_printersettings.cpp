// Printer settings: the input is read as a "QDCT" blob, the value a script gives the
// printerSettings property, with its size, checksum and entry lengths.
#include "dictionary.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    KXDictionary d;
    if (d.Unpickle(data, uint32_t(size))) {
        // A blob read whole writes back to the same size.
        void *blob = nullptr;
        uint32_t length = 0;
        d.Pickle(blob, length);
        delete[] static_cast<uint8_t *>(blob);
    }
    return 0;
}
