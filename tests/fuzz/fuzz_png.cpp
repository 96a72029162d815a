// The PNG glue: the input is decoded as PNG bytes; a picture it yields is encoded again.
#include "pngjpeg.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stderr) != nullptr;
    (void)quiet;
    KXDecodedPicture picture;
    if (KXPNG_decode(data, size, 1.7, picture) && size_t(picture.width) * picture.height <= (1u << 20))
        (void)KXPNG_encode(picture.pixels.data(), picture.width, picture.height, true);
    return 0;
}
