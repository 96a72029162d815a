// The GIF decoder: the input is decoded as GIF bytes, with and without a constant mask, and the
// first frame is encoded again from its colours.
#include "gif.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KXGifPicture picture;
    if (KXGIF_decode(data, size, size % 2 == 0, picture) &&
        picture.width * size_t(picture.height) <= (1u << 20)) {
        size_t n = size_t(picture.width) * picture.height;
        std::vector<uint8_t> indices(n);
        for (size_t i = 0; i < n; i++)
            indices[i] =
                uint8_t(picture.frames[0].pixels[i] % (picture.colors.empty() ? 1 : picture.colors.size()));
        if (!picture.colors.empty() && picture.colors.size() <= 256)
            (void)KXGIF_encode(indices.data(), picture.width, picture.height, picture.colors.data(),
                               uint16_t(picture.colors.size()),
                               picture.frames[0].mask.empty() ? nullptr : picture.frames[0].mask.data());
    }
    return 0;
}
