// TIFF to PNG through libtiff, reading from memory.
#include "tiffimage.h"

#ifdef KX_HAVE_TIFF

#include "pngjpeg.h"
#include "sharedlibs.h"

#include <tiffio.h>

#include <cstring>

namespace
{

// The libtiff functions the conversion calls, bound on first use.
#define KX_TIFF_CALLS(X)                                                                                     \
    X(TIFFClientOpenExt)                                                                                     \
    X(TIFFClose)                                                                                             \
    X(TIFFGetField)                                                                                          \
    X(TIFFOpenOptionsAlloc)                                                                                  \
    X(TIFFOpenOptionsFree)                                                                                   \
    X(TIFFOpenOptionsSetErrorHandlerExtR)                                                                    \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)                                                                   \
    X(TIFFOpenOptionsSetWarningHandlerExtR)                                                                  \
    X(TIFFReadRGBAImageOriented)

KX_LAZY_TABLE(Calls, api, KX_TIFF_CALLS, KX_LIBS_TIFF, tiffbound)

// The TIFF's bytes, read where libtiff asks.
struct Source {
    const uint8_t *data;
    toff_t size;
    toff_t at;
};

tmsize_t readbytes(thandle_t h, void *buffer, tmsize_t count)
{
    Source *s = static_cast<Source *>(h);
    if (count <= 0 || s->at >= s->size)
        return 0;
    toff_t n = s->size - s->at;
    if (toff_t(count) < n)
        n = toff_t(count);
    memcpy(buffer, s->data + s->at, size_t(n));
    s->at += n;
    return tmsize_t(n);
}

tmsize_t writebytes(thandle_t, void *, tmsize_t)
{
    return -1;
}

toff_t seekto(thandle_t h, toff_t offset, int whence)
{
    Source *s = static_cast<Source *>(h);
    toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->size : 0;
    // Offsets are unsigned: a backward seek arrives as a large value that wraps around.
    toff_t to = base + offset;
    if (whence == SEEK_SET)
        to = offset;
    if (to > s->size)
        return toff_t(-1);
    s->at = to;
    return to;
}

int closesource(thandle_t)
{
    return 0;
}

toff_t sizeof_(thandle_t h)
{
    return static_cast<Source *>(h)->size;
}

// The bytes are already in memory: libtiff reads strips and tiles in place instead of making
// buffers of the sizes the file claims.
int mapsource(thandle_t h, void **base, toff_t *size)
{
    Source *s = static_cast<Source *>(h);
    *base = const_cast<uint8_t *>(s->data);
    *size = s->size;
    return 1;
}

void unmapsource(thandle_t, void *, toff_t) {}

int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // handled: nothing reaches the library's global handlers
}

} // namespace

bool KXTIFF_available()
{
    return tiffbound();
}

bool KXTIFF_topng(const uint8_t *data, size_t length, std::vector<uint8_t> &png)
{
    png.clear();
    if (data == nullptr || length < 8 || !tiffbound())
        return false;
    TIFFOpenOptions *options = api.TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return false;
    api.TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    api.TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // No single buffer of libtiff's may be larger than the largest picture's pixels.
    api.TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(KXTIFF_MAX_PIXELS) * 4);
    Source source{data, toff_t(length), 0};
    TIFF *tif = api.TIFFClientOpenExt("tiff", "r", &source, readbytes, writebytes, seekto, closesource,
                                      sizeof_, mapsource, unmapsource, options);
    api.TIFFOpenOptionsFree(options);
    if (tif == nullptr)
        return false;
    uint32_t width = 0, height = 0;
    bool ok = api.TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
              api.TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1;
    uint64_t pixels = uint64_t(width) * height;
    ok = ok && width != 0 && height != 0 && width <= 0xFFFF && height <= 0xFFFF &&
         pixels <= KXTIFF_MAX_PIXELS && pixels <= uint64_t(length) * KXTIFF_MAX_EXPANSION;
    std::vector<uint32_t> raster;
    if (ok) {
        raster.resize(size_t(pixels));
        ok = api.TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    }
    api.TIFFClose(tif);
    if (!ok)
        return false;
    // libtiff gives A B G R from the high byte down, with the colours multiplied by the alpha;
    // PNG keeps them apart.
    bool opaque = true;
    for (uint32_t &p : raster) {
        uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
        if (a != 255) {
            opaque = false;
            if (a == 0) {
                r = g = b = 0;
            } else {
                r = r >= a ? 255 : (r * 255 + a / 2) / a;
                g = g >= a ? 255 : (g * 255 + a / 2) / a;
                b = b >= a ? 255 : (b * 255 + a / 2) / a;
            }
        }
        p = a << 24 | r << 16 | g << 8 | b;
    }
    png = KXPNG_encode(raster.data(), uint16_t(width), uint16_t(height), !opaque);
    return !png.empty();
}

#else

bool KXTIFF_available()
{
    return false;
}

bool KXTIFF_topng(const uint8_t *, size_t, std::vector<uint8_t> &png)
{
    png.clear();
    return false;
}

#endif
