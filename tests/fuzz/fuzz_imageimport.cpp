// The picture-file readers: the input is read as a picture file (BMP, XBM, XPM, the PBM family
// and the formats whose bytes are kept); when its first byte is odd, the bytes after the first
// "|" are also read as a PBM mask. A picture it yields is exported again as PPM with its mask.
#include "fuzzengine.h"
#include "image.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::start("");
    if (size == 0)
        return 0;
    bool withmask = (data[0] & 1) != 0;
    data++;
    size--;
    size_t length = size;
    const uint8_t *mask = nullptr;
    size_t masklength = 0;
    if (withmask) {
        const void *bar = memchr(data, '|', size);
        if (bar != nullptr) {
            length = size_t(static_cast<const uint8_t *>(bar) - data);
            mask = data + length + 1;
            masklength = size - length - 1;
        }
    }
    KXImage *image = new KXImage;
    KXCompression how;
    if (image->importbytes("fuzz", data, length, mask, masklength, how) == IO_NORMAL &&
        size_t(image->getrect().width) * image->getrect().height <= (1u << 20)) {
        std::vector<uint8_t> out, maskout;
        (void)image->exportimage(out, &maskout, 6, 100);
    }
    delete image;
    kxfuzz::reset();
    return 0;
}
