// The JPEG and PNG glue: libjpeg's memory source and destination and error exit, libpng's read
// and write callbacks, and the conversions between the libraries' rows and 32-bit pixels.
#include "pngjpeg.h"

#include "runflags.h"
#include "sharedlibs.h"
#include "stream.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <jerror.h>
#include <png.h>

namespace
{

// The libjpeg and libpng functions the glue calls, each library loaded when the first picture
// of its kind is read or written, not at every start.
#define KX_JPEG_CALLS(X)                                                                                     \
    X(jpeg_CreateCompress)                                                                                   \
    X(jpeg_CreateDecompress)                                                                                 \
    X(jpeg_destroy_compress)                                                                                 \
    X(jpeg_destroy_decompress)                                                                               \
    X(jpeg_finish_compress)                                                                                  \
    X(jpeg_finish_decompress)                                                                                \
    X(jpeg_read_header)                                                                                      \
    X(jpeg_read_scanlines)                                                                                   \
    X(jpeg_resync_to_restart)                                                                                \
    X(jpeg_set_defaults)                                                                                     \
    X(jpeg_set_quality)                                                                                      \
    X(jpeg_start_compress)                                                                                   \
    X(jpeg_start_decompress)                                                                                 \
    X(jpeg_std_error)                                                                                        \
    X(jpeg_write_scanlines)

KX_LAZY_TABLE(JpegCalls, jpegapi, KX_JPEG_CALLS, KX_LIBS_JPEG, jpegbound)

#define KX_PNG_CALLS(X)                                                                                      \
    X(png_create_info_struct)                                                                                \
    X(png_create_read_struct)                                                                                \
    X(png_create_write_struct)                                                                               \
    X(png_destroy_read_struct)                                                                               \
    X(png_destroy_write_struct)                                                                              \
    X(png_error)                                                                                             \
    X(png_get_PLTE)                                                                                          \
    X(png_get_bit_depth)                                                                                     \
    X(png_get_channels)                                                                                      \
    X(png_get_color_type)                                                                                    \
    X(png_get_gAMA)                                                                                          \
    X(png_get_image_height)                                                                                  \
    X(png_get_image_width)                                                                                   \
    X(png_get_io_ptr)                                                                                        \
    X(png_get_rowbytes)                                                                                      \
    X(png_get_tRNS)                                                                                          \
    X(png_get_valid)                                                                                         \
    X(png_longjmp)                                                                                           \
    X(png_read_end)                                                                                          \
    X(png_read_image)                                                                                        \
    X(png_read_info)                                                                                         \
    X(png_read_row)                                                                                          \
    X(png_read_update_info)                                                                                  \
    X(png_set_IHDR)                                                                                          \
    X(png_set_PLTE)                                                                                          \
    X(png_set_bgr)                                                                                           \
    X(png_set_filler)                                                                                        \
    X(png_set_gAMA)                                                                                          \
    X(png_set_gamma)                                                                                         \
    X(png_set_gray_to_rgb)                                                                                   \
    X(png_set_interlace_handling)                                                                            \
    X(png_set_longjmp_fn)                                                                                    \
    X(png_set_packing)                                                                                       \
    X(png_set_palette_to_rgb)                                                                                \
    X(png_set_read_fn)                                                                                       \
    X(png_set_read_status_fn)                                                                                \
    X(png_set_strip_16)                                                                                      \
    X(png_set_tRNS)                                                                                          \
    X(png_set_tRNS_to_alpha)                                                                                 \
    X(png_set_user_limits)                                                                                   \
    X(png_set_write_fn)                                                                                      \
    X(png_write_end)                                                                                         \
    X(png_write_image)                                                                                       \
    X(png_write_info)

KX_LAZY_TABLE(PngCalls, pngapi, KX_PNG_CALLS, KX_LIBS_PNG, pngbound)

// Sizes a new picture's pixels. The memory is asked for large pages before the vector fills it,
// so that a picture of tens of megabytes takes a few dozen page faults instead of one per 4 KB.
void sizepixels(std::vector<uint32_t> &pixels, size_t count)
{
    pixels.reserve(count);
    KXS_largebuffer(pixels.data(), uint64_t(count) * sizeof(uint32_t));
    pixels.resize(count);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// JPEG

namespace
{

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jpegexit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void jpegsilent(j_common_ptr, int) {}

// The source offers the whole stored blob at the first request.
void initsource(j_decompress_ptr) {}
void termsource(j_decompress_ptr) {}

boolean fillinput(j_decompress_ptr info)
{
    // Past the end: an end-of-image marker, as the library's own sources do.
    static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
    info->src->next_input_byte = eoi;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void skipinput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    if (size_t(count) > info->src->bytes_in_buffer) {
        fillinput(info);
        return;
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= size_t(count);
}

// The destination writes straight into the output vector, doubling it when full; the end cuts
// it to what was written.
struct JpegDestination {
    jpeg_destination_mgr manager;
    std::vector<uint8_t> *out;
    size_t first; // the size to start with
};

void initdestination(j_compress_ptr info)
{
    JpegDestination *d = reinterpret_cast<JpegDestination *>(info->dest);
    d->out->resize(d->first);
    d->manager.next_output_byte = d->out->data();
    d->manager.free_in_buffer = d->out->size();
}

boolean emptyoutput(j_compress_ptr info)
{
    // Called when the whole buffer is full.
    JpegDestination *d = reinterpret_cast<JpegDestination *>(info->dest);
    const size_t used = d->out->size();
    d->out->resize(used * 2);
    d->manager.next_output_byte = d->out->data() + used;
    d->manager.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void termdestination(j_compress_ptr info)
{
    JpegDestination *d = reinterpret_cast<JpegDestination *>(info->dest);
    d->out->resize(d->out->size() - d->manager.free_in_buffer);
}

// The library reads and writes 32-bit pixels as they lie in memory where it knows the order
// (blue, green, red, then the byte above: 0xAARRGGBB on a little-endian host).
#if defined(JCS_EXTENSIONS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool DIRECT_PIXELS = true;
const J_COLOR_SPACE PIXELS_IN = JCS_EXT_BGRX;
const J_COLOR_SPACE PIXELS_OUT = JCS_EXT_BGRA;
#else
const bool DIRECT_PIXELS = false;
const J_COLOR_SPACE PIXELS_IN = JCS_RGB;
const J_COLOR_SPACE PIXELS_OUT = JCS_RGB;
#endif

// Rows handed to the library in one call.
const size_t JPEG_BATCH = 16;

} // namespace

bool KXJPEG_decode(const uint8_t *data, size_t length, KXDecodedPicture &out)
{
    out = KXDecodedPicture();
    if (!jpegbound()) {
        fputs("JPEG: libjpeg could not be loaded\n", stderr);
        return false;
    }
    jpeg_decompress_struct info;
    JpegError error;
    jpeg_source_mgr source;
    info.err = jpegapi.jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegexit;
    error.manager.emit_message = jpegsilent;
    if (setjmp(error.jump)) {
        jpegapi.jpeg_destroy_decompress(&info);
        out.pixels.clear();
        fputs("JPEG: not recognized as a JPEG file\n", stderr);
        return false;
    }
    jpegapi.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info));
    source.init_source = initsource;
    source.fill_input_buffer = fillinput;
    source.skip_input_data = skipinput;
    source.resync_to_restart = jpegapi.jpeg_resync_to_restart;
    source.term_source = termsource;
    source.next_input_byte = data;
    source.bytes_in_buffer = length;
    info.src = &source;
    jpegapi.jpeg_read_header(&info, TRUE);
    info.out_color_space = PIXELS_OUT;
    // A header that claims more pixels than the bytes can hold is refused before the rows.
    if (info.image_width > 65535 || info.image_height > 65535 ||
        uint64_t(info.image_width) * info.image_height > uint64_t(length) * KXJPEG_MAX_EXPANSION)
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    jpegapi.jpeg_start_decompress(&info);
    if (info.output_components != (DIRECT_PIXELS ? 4 : 3))
        ERREXIT(&info, JERR_BAD_J_COLORSPACE);
    out.width = uint16_t(info.output_width);
    out.height = uint16_t(info.output_height);
    sizepixels(out.pixels, size_t(out.width) * out.height);
    if (DIRECT_PIXELS) {
        // The rows are decoded straight into the pixels, the byte above the colour 255.
        JSAMPROW rows[JPEG_BATCH];
        while (info.output_scanline < info.output_height) {
            // A termination request stops a long decode between batches of rows.
            if (KXtermrequests > 0)
                longjmp(error.jump, 1);
            const size_t y = info.output_scanline;
            const size_t n = std::min<size_t>(JPEG_BATCH, info.output_height - y);
            for (size_t i = 0; i < n; i++)
                rows[i] = reinterpret_cast<JSAMPROW>(out.pixels.data() + (y + i) * out.width);
            jpegapi.jpeg_read_scanlines(&info, rows, JDIMENSION(n));
        }
    } else {
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                   info.output_width * 3, 1);
        while (info.output_scanline < info.output_height) {
            if (KXtermrequests > 0)
                longjmp(error.jump, 1);
            size_t y = info.output_scanline;
            jpegapi.jpeg_read_scanlines(&info, row, 1);
            uint32_t *to = out.pixels.data() + y * out.width;
            const JSAMPLE *p = row[0];
            for (size_t x = 0; x < out.width; x++, p += 3)
                to[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        }
    }
    jpegapi.jpeg_finish_decompress(&info);
    jpegapi.jpeg_destroy_decompress(&info);
    return true;
}

std::vector<uint8_t> KXJPEG_encode(const uint32_t *pixels, uint16_t width, uint16_t height, int quality)
{
    std::vector<uint8_t> out;
    if (width == 0 || height == 0 || !jpegbound())
        return out;
    jpeg_compress_struct info;
    JpegError error;
    JpegDestination *destination = new JpegDestination;
    std::vector<JSAMPLE> row(DIRECT_PIXELS ? 0 : size_t(width) * 3);
    info.err = jpegapi.jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegexit;
    error.manager.emit_message = jpegsilent;
    if (setjmp(error.jump)) {
        jpegapi.jpeg_destroy_compress(&info);
        delete destination;
        out.clear();
        return out;
    }
    jpegapi.jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(info));
    destination->out = &out;
    // About two bits a pixel to start with: most pictures fit without growing.
    destination->first = std::max<size_t>(size_t(width) * height / 4, 16384);
    destination->manager.init_destination = initdestination;
    destination->manager.empty_output_buffer = emptyoutput;
    destination->manager.term_destination = termdestination;
    info.dest = &destination->manager;
    info.image_width = width;
    info.image_height = height;
    info.input_components = DIRECT_PIXELS ? 4 : 3;
    info.in_color_space = PIXELS_IN;
    jpegapi.jpeg_set_defaults(&info);
    jpegapi.jpeg_set_quality(&info, quality < 0 ? 0 : quality > 100 ? 100 : quality, TRUE);
    jpegapi.jpeg_start_compress(&info, TRUE);
    if (DIRECT_PIXELS) {
        // The pixels go to the library as they are (it only reads them).
        JSAMPROW rows[JPEG_BATCH];
        while (info.next_scanline < info.image_height) {
            const size_t y = info.next_scanline;
            const size_t n = std::min<size_t>(JPEG_BATCH, info.image_height - y);
            for (size_t i = 0; i < n; i++)
                rows[i] = reinterpret_cast<JSAMPROW>(const_cast<uint32_t *>(pixels + (y + i) * width));
            jpegapi.jpeg_write_scanlines(&info, rows, JDIMENSION(n));
        }
    } else {
        while (info.next_scanline < info.image_height) {
            const uint32_t *from = pixels + size_t(info.next_scanline) * width;
            for (size_t x = 0; x < width; x++) {
                row[x * 3] = JSAMPLE(from[x] >> 16);
                row[x * 3 + 1] = JSAMPLE(from[x] >> 8);
                row[x * 3 + 2] = JSAMPLE(from[x]);
            }
            JSAMPROW rows[1] = {row.data()};
            jpegapi.jpeg_write_scanlines(&info, rows, 1);
        }
    }
    jpegapi.jpeg_finish_compress(&info);
    jpegapi.jpeg_destroy_compress(&info);
    delete destination;
    return out;
}

// ---------------------------------------------------------------------------------------------
// PNG

namespace
{

struct PngInput {
    const uint8_t *data;
    size_t length;
    size_t at;
};

void pngread(png_structp png, png_bytep to, png_size_t count)
{
    PngInput *in = static_cast<PngInput *>(pngapi.png_get_io_ptr(png));
    if (in->at > in->length || in->length - in->at < count)
        pngapi.png_error(png, "read past the end");
    memcpy(to, in->data + in->at, count);
    in->at += count;
}

void pngwrite(png_structp png, png_bytep from, png_size_t count)
{
    std::vector<uint8_t> *out = static_cast<std::vector<uint8_t> *>(pngapi.png_get_io_ptr(png));
    out->insert(out->end(), from, from + count);
}

void pngflush(png_structp) {}

void pngquiet(png_structp, png_const_charp) {}

// Errors jump back to the caller's jump buffer without a text of the library's own.
void pngfail(png_structp png, png_const_charp)
{
    pngapi.png_longjmp(png, 1);
}

const double DEFAULT_FILE_GAMMA = 0.45;

// Whether every pixel of a row of 0xAARRGGBB pixels has alpha 255.
bool rowopaque(const uint32_t *pixels, size_t width)
{
    uint32_t all = 0xFFFFFFFFu;
    for (size_t x = 0; x < width; x++)
        all &= pixels[x];
    return (all >> 24) == 0xFF;
}

// The mask of a row of 0xAARRGGBB pixels: 1 where alpha is not 0. True when some alpha is
// neither 0 nor 255.
bool maskrow(const uint32_t *pixels, uint8_t *mask, size_t width)
{
    // Branch-free, so that the compiler can do many pixels at a time.
    uint32_t partial = 0;
    for (size_t x = 0; x < width; x++) {
        const uint32_t a = pixels[x] >> 24;
        mask[x] = uint8_t(a != 0);
        partial |= uint32_t(a - 1 < 254);
    }
    return partial != 0;
}

} // namespace

namespace
{

// Called after each row: a termination request stops a long decode there (the picture is then
// not read), so that the engine can end without waiting for the last row.
void pngrowdone(png_structp png, png_uint_32, int)
{
    if (KXtermrequests > 0)
        pngapi.png_error(png, "stopped");
}

} // namespace

bool KXPNG_decode(const uint8_t *data, size_t length, double screengamma, KXDecodedPicture &out)
{
    out = KXDecodedPicture();
    if (!pngbound()) {
        fputs("libpng could not be loaded\n", stderr);
        return false;
    }
    PngInput in{data, length, 0};
    png_structp png = pngapi.png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfail, pngquiet);
    if (png == nullptr)
        return false;
    png_infop info = pngapi.png_create_info_struct(png);
    png_infop end = pngapi.png_create_info_struct(png);
    std::vector<png_bytep> *rows = new std::vector<png_bytep>;
    if (info == nullptr || end == nullptr ||
        setjmp(*pngapi.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        pngapi.png_destroy_read_struct(&png, &info, &end);
        delete rows;
        out = KXDecodedPicture();
        fputs("libpng read error\n", stderr);
        return false;
    }
    pngapi.png_set_read_fn(png, &in, pngread);
    pngapi.png_set_read_status_fn(png, pngrowdone);
    pngapi.png_set_user_limits(png, 65535, 65535);
    pngapi.png_read_info(png, info);
    png_uint_32 width = pngapi.png_get_image_width(png, info),
                height = pngapi.png_get_image_height(png, info);
    int depth = pngapi.png_get_bit_depth(png, info), type = pngapi.png_get_color_type(png, info);
    int channels = pngapi.png_get_channels(png, info);
    // The filtered rows the compressed bytes must hold.
    uint64_t raw = uint64_t(height) * (1 + (uint64_t(width) * channels * depth + 7) / 8);
    if (raw > uint64_t(length) * KXPNG_MAX_EXPANSION)
        pngapi.png_error(png, "more pixels than the data hold");
    if (uint64_t(width) * height > KXPNG_MAX_PIXELS)
        pngapi.png_error(png, "more pixels than a picture may have");
    const int passes = pngapi.png_set_interlace_handling(png);
    double filegamma;
    if (!pngapi.png_get_gAMA(png, info, &filegamma))
        filegamma = DEFAULT_FILE_GAMMA;
    pngapi.png_set_gamma(png, screengamma, filegamma);
    out.width = uint16_t(width);
    out.height = uint16_t(height);
    size_t count = size_t(width) * height;
    bool indexed = channels * depth <= 8 && (type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY);
    if (indexed) {
        pngapi.png_set_packing(png);
        pngapi.png_read_update_info(png, info);
        out.indices.assign(count, 0);
        rows->resize(height);
        for (size_t y = 0; y < height; y++)
            (*rows)[y] = out.indices.data() + y * width;
    } else {
        // Every other kind becomes 8-bit RGBA, read as 0xAARRGGBB on this host.
        if (depth == 16)
            pngapi.png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            pngapi.png_set_gray_to_rgb(png);
        if (type == PNG_COLOR_TYPE_PALETTE)
            pngapi.png_set_palette_to_rgb(png);
        if (pngapi.png_get_valid(png, info, PNG_INFO_tRNS))
            pngapi.png_set_tRNS_to_alpha(png);
        if (!(type & PNG_COLOR_MASK_ALPHA) && !pngapi.png_get_valid(png, info, PNG_INFO_tRNS))
            pngapi.png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        pngapi.png_set_bgr(png);
        pngapi.png_read_update_info(png, info);
        if (pngapi.png_get_rowbytes(png, info) != size_t(width) * 4)
            pngapi.png_error(png, "unexpected row layout");
        sizepixels(out.pixels, count);
        rows->resize(height);
        for (size_t y = 0; y < height; y++)
            (*rows)[y] = reinterpret_cast<png_bytep>(out.pixels.data() + y * width);
    }
    const bool withalpha =
        !indexed && ((type & PNG_COLOR_MASK_ALPHA) || pngapi.png_get_valid(png, info, PNG_INFO_tRNS));
    bool partial = false;
    // The mask and alpha of a row; they are made at the first row that is not wholly opaque (the
    // rows before it opaque), so a picture whose alpha is 255 throughout keeps neither. Each row
    // is done while it is still in the cache; the alpha is dropped at the end unless some value
    // was neither 0 nor 255.
    auto maskof = [&](size_t y) {
        const uint32_t *row = out.pixels.data() + y * width;
        if (out.mask.empty()) {
            if (rowopaque(row, width))
                return;
            out.mask.assign(count, 1);
            out.alpha.assign(count, 255);
        }
        partial = maskrow(row, out.mask.data() + y * width, width) || partial;
        uint8_t *alpha = out.alpha.data() + y * width;
        for (size_t x = 0; x < width; x++)
            alpha[x] = uint8_t(row[x] >> 24);
    };
    if (passes == 1 && !indexed) {
        // Row by row: the mask of each row is made while the row is still in the cache.
        for (size_t y = 0; y < height; y++) {
            pngapi.png_read_row(png, (*rows)[y], nullptr);
            if (withalpha)
                maskof(y);
        }
    } else {
        pngapi.png_read_image(png, rows->data());
        if (withalpha)
            for (size_t y = 0; y < height; y++)
                maskof(y);
    }
    pngapi.png_read_end(png, end);

    if (indexed) {
        png_bytep trans = nullptr;
        int ntrans = 0;
        png_color_16p transcolour = nullptr;
        bool hastrans = pngapi.png_get_tRNS(png, info, &trans, &ntrans, &transcolour) != 0 && ntrans > 0;
        int transparent = -1;
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int npalette = 0;
            pngapi.png_get_PLTE(png, info, &palette, &npalette);
            out.colors.resize(size_t(npalette));
            for (int i = 0; i < npalette; i++) {
                out.colors[size_t(i)] =
                    KXColor{uint32_t(i), uint16_t(palette[i].red * 257), uint16_t(palette[i].green * 257),
                            uint16_t(palette[i].blue * 257)};
                if (hastrans && trans != nullptr && i < ntrans && trans[i] == 0)
                    transparent = i;
            }
        } else {
            int n = 1 << depth;
            out.colors.resize(size_t(n));
            for (int i = 0; i < n; i++) {
                uint16_t grey = uint16_t(i * 255 / (n - 1) * 257);
                out.colors[size_t(i)] = KXColor{uint32_t(i), grey, grey, grey};
            }
            if (hastrans)
                transparent = 0;
        }
        if (transparent >= 0) {
            out.mask.assign(count, 1);
            for (size_t i = 0; i < count; i++)
                if (out.indices[i] == transparent) {
                    out.mask[i] = 0;
                    out.indices[i] = 0;
                }
        }
        // The pixels as colours too.
        out.pixels.assign(count, 0);
        for (size_t i = 0; i < count; i++) {
            uint8_t k = out.indices[i];
            if (k < out.colors.size()) {
                const KXColor &c = out.colors[k];
                out.pixels[i] = 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) |
                                uint32_t(c.blue >> 8);
            }
        }
    } else if (!partial) {
        // The alpha stays only when some value is partial.
        std::vector<uint8_t>().swap(out.alpha);
    }
    pngapi.png_destroy_read_struct(&png, &info, &end);
    delete rows;
    return true;
}

namespace
{

// Writes the prepared rows; empty on any library error.
std::vector<uint8_t> pngwriterows(uint16_t width, uint16_t height, int type, const png_colorp palette,
                                  int npalette, const png_bytep trans, int ntrans, png_bytep *rows, bool bgr,
                                  bool hostpixels = false)
{
    std::vector<uint8_t> out;
    if (!pngbound())
        return out;
    png_structp png = pngapi.png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfail, pngquiet);
    if (png == nullptr)
        return out;
    png_infop info = pngapi.png_create_info_struct(png);
    if (info == nullptr || setjmp(*pngapi.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        pngapi.png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    pngapi.png_set_write_fn(png, &out, pngwrite, pngflush);
    pngapi.png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                        PNG_FILTER_TYPE_DEFAULT);
    pngapi.png_set_gAMA(png, info, 1.0 / 1.7);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        pngapi.png_set_PLTE(png, info, palette, npalette);
        if (ntrans > 0)
            pngapi.png_set_tRNS(png, info, trans, ntrans, nullptr);
    }
    pngapi.png_write_info(png, info);
    if (bgr)
        pngapi.png_set_bgr(png);
    if (hostpixels) {
        // Rows of 32-bit host pixels 0x..RRGGBB: the byte above the colour is dropped.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        pngapi.png_set_filler(png, 0, PNG_FILLER_BEFORE);
#else
        pngapi.png_set_bgr(png);
        pngapi.png_set_filler(png, 0, PNG_FILLER_AFTER);
#endif
    }
    pngapi.png_write_image(png, rows);
    pngapi.png_write_end(png, info);
    pngapi.png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

std::vector<uint8_t> KXPNG_encode(const uint32_t *pixels, uint16_t width, uint16_t height, bool withalpha,
                                  bool rgb)
{
    if (width == 0 || height == 0)
        return {};
    if (rgb) {
        // The library copies each row before it changes it: the pixels are only read.
        std::vector<png_bytep> rows(height);
        for (size_t y = 0; y < height; y++)
            rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t *>(pixels + y * width));
        return pngwriterows(width, height, PNG_COLOR_TYPE_RGB, nullptr, 0, nullptr, 0, rows.data(), false,
                            true);
    }
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; y++) {
        uint8_t *row = bytes.data() + y * width * 4;
        rows[y] = row;
        for (size_t x = 0; x < width; x++) {
            uint32_t v = pixels[y * width + x];
            row[x * 4] = uint8_t(v >> 16);
            row[x * 4 + 1] = uint8_t(v >> 8);
            row[x * 4 + 2] = uint8_t(v);
            row[x * 4 + 3] = withalpha ? uint8_t(v >> 24) : 255;
        }
    }
    return pngwriterows(width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, 0, nullptr, 0, rows.data(), false);
}

std::vector<uint8_t> KXPNG_encodeindexed(const uint8_t *indices, uint16_t width, uint16_t height,
                                         const KXColor *colors, uint16_t ncolors, const uint8_t *mask)
{
    if (width == 0 || height == 0 || ncolors == 0 || ncolors > 256)
        return {};
    bool transparent = mask != nullptr && ncolors < 256;
    std::vector<png_color> palette(ncolors + (transparent ? 1 : 0));
    for (uint16_t i = 0; i < ncolors; i++)
        palette[i] = png_color{png_byte(colors[i].red >> 8), png_byte(colors[i].green >> 8),
                               png_byte(colors[i].blue >> 8)};
    std::vector<png_byte> trans;
    if (transparent) {
        palette[ncolors] = png_color{255, 255, 255};
        trans.assign(size_t(ncolors) + 1, 255);
        trans[ncolors] = 0;
    }
    std::vector<uint8_t> copy(indices, indices + size_t(width) * height);
    if (mask != nullptr)
        for (size_t i = 0; i < copy.size(); i++)
            if (mask[i] == 0)
                copy[i] = transparent ? uint8_t(ncolors) : 0;
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; y++)
        rows[y] = copy.data() + y * width;
    return pngwriterows(width, height, PNG_COLOR_TYPE_PALETTE, palette.data(), int(palette.size()),
                        trans.empty() ? nullptr : trans.data(), int(trans.size()), rows.data(), false);
}
