// The vector movie's blob: the input is handed to a movie as its blob; a movie that opens has
// each of its frames drawn (at most 64), and the last again through another viewport.
#include <cstring>

#include "fuzzengine.h"
#include "vectormovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::start("");
    if (size > (1u << 20))
        return 0;
    // The pixmap is the movie's whole size: keep it to a million pixels here so that runs stay
    // quick (larger ones are bounded by the surface limit in the engine).
    if (size >= 4 && uint32_t(data[0] << 8 | data[1]) * uint32_t(data[2] << 8 | data[3]) > (1u << 20))
        return 0;
    uint8_t *blob = new uint8_t[size + 1];
    if (size != 0)
        memcpy(blob, data, size);
    blob[size] = 0;
    KXVectorMovie *movie = new KXVectorMovie(blob, uint32_t(size));
    uint32_t frames = movie->getframecount();
    if (movie->isopened()) {
        for (uint32_t f = 1; f <= frames && f <= 64; f++) {
            movie->setcurrentframe(f);
            (void)movie->getpixmap();
        }
        movie->setviewport({5, 3, 20, 10});
        (void)movie->getpixmap();
        movie->close();
    }
    delete movie;
    kxfuzz::reset();
    return 0;
}
