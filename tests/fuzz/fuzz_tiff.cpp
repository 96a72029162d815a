// The TIFF reader: the input is read as TIFF bytes another program offered, into PNG. The
// library's complaints are kept quiet by the reader itself.
#include "tiffimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> png;
    (void)KXTIFF_topng(data, size, png);
    return 0;
}
