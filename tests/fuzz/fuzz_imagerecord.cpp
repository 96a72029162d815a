// The image's record: the input (its first byte picks the file version) is read as an image's
// record; an image it yields is written again and its planes are decoded.
#include "fuzzengine.h"
#include "image.h"
#include "stackfile.h"
#include "stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::start("");
    if (size == 0)
        return 0;
    static const char *const versions[] = {"1.4", "2.4", "2.7"};
    const char *version = versions[data[0] % 3];
    IO_header *stream = KXS_fakeopen((const char *)data + 1, (uint32_t)(size - 1));
    KXImage *image = new KXImage;
    if (image->load(stream, version) == IO_NORMAL) {
        for (uint16_t i = 0; i < image->getnplanes(); i++)
            (void)image->getplane(i);
        (void)image->getmask();
        IO_header *out = KXS_fakeopenwrite();
        (void)image->save(out, 0, false);
        char *bytes = nullptr;
        uint32_t length = 0;
        (void)KXS_fakeclosewrite(out, bytes, length);
        delete[] bytes;
    }
    KXS_close(stream);
    delete image;
    kxfuzz::reset();
    return 0;
}
