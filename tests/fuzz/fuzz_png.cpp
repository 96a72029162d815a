// The PNG glue: the input is decoded as PNG bytes; a picture it yields is encoded again. The library's
// texts go to standard error (-close_fd_mask=2 keeps them out of the fuzzer's log).
#include "pngjpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KXDecodedPicture picture;
    if (KXPNG_decode(data, size, 1.7, picture) && size_t(picture.width) * picture.height <= (1u << 20))
        (void)KXPNG_encode(picture.pixels.data(), picture.width, picture.height, true);
    return 0;
}
