// The JPEG glue: the input is decoded as JPEG bytes; a picture it yields is encoded again.
#include "pngjpeg.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stderr) != nullptr;
    (void)quiet;
    KXDecodedPicture picture;
    if (KXJPEG_decode(data, size, picture) && size_t(picture.width) * picture.height <= (1u << 20))
        (void)KXJPEG_encode(picture.pixels.data(), picture.width, picture.height, 75);
    return 0;
}
