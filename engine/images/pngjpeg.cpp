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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    X(png_set_compression_buffer_size)                                                                       \
    X(png_set_compression_mem_level)                                                                         \
    X(png_set_filler)                                                                                        \
    X(png_set_filter)                                                                                        \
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
    X(png_set_swap_alpha)                                                                                    \
    X(png_set_tRNS)                                                                                          \
    X(png_set_tRNS_to_alpha)                                                                                 \
    X(png_set_user_limits)                                                                                   \
    X(png_set_write_fn)                                                                                      \
    X(png_write_end)                                                                                         \
    X(png_write_info)                                                                                        \
    X(png_write_row)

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
    // A header that claims more pixels than the bytes can hold, or than the budget, is refused
    // before the rows.
    if (info.image_width > 65535 || info.image_height > 65535 ||
        uint64_t(info.image_width) * info.image_height > uint64_t(length) * KXJPEG_MAX_EXPANSION ||
        uint64_t(info.image_width) * info.image_height > KXJPEG_MAX_PIXELS)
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
    if (out->capacity() - out->size() < count) {
        // Doubled, and asked for large pages before the bytes are copied over: the first touch
        // of each fresh small page is a fault, which costs more than the copy.
        std::vector<uint8_t> grown;
        grown.reserve(std::max(out->size() + count, out->capacity() * 2));
        KXS_largebuffer(grown.data(), grown.capacity());
        grown.assign(out->begin(), out->end());
        out->swap(grown);
    }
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
    // A value that holds a true-colour picture of the same size keeps its pixels' memory for
    // the new one instead of asking for (and clearing) tens of megabytes again.
    out.width = out.height = 0;
    out.indices = {};
    out.colors = {};
    out.mask = {};
    out.alpha = {};
    if (!pngbound()) {
        out.pixels = {};
        fputs("libpng could not be loaded\n", stderr);
        return false;
    }
    PngInput in{data, length, 0};
    png_structp png = pngapi.png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfail, pngquiet);
    if (png == nullptr) {
        out.pixels = {};
        return false;
    }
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
        out.pixels = {};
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
        if (out.pixels.size() != count) {
            out.pixels = {};
            sizepixels(out.pixels, count);
        }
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

// ---- The filter of a row of 32-bit pixels
// libpng's adaptive choice for a row: each of the five filters is applied, and the one whose
// bytes, read as signed values, have the least sum of magnitudes is taken (the lower filter
// type on a tie). The engine makes the same choice for rows of 32-bit pixels itself, four
// pixels at a time, and tells the library which filter to use, which then applies that one
// alone. The sums do not depend on the order of the bytes within a pixel (each filter works
// channel by channel), and a byte the PNG leaves out is zeroed by the mask, so it adds 0.

// A filtered byte's magnitude as a signed value.
inline uint32_t pngmagnitude(uint8_t v)
{
    return v < 128 ? v : 256u - v;
}

inline uint8_t pngpaeth(uint8_t a, uint8_t b, uint8_t c)
{
    int p = int(a) + int(b) - int(c);
    int pa = p > a ? p - a : a - p;
    int pb = p > b ? p - b : b - p;
    int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Adds the five filters' sums over the pixels from..width of the row (above: the row before
// it, null for the first row).
void pngfiltersums(const uint32_t *row, const uint32_t *above, size_t from, size_t width, uint32_t mask,
                   uint64_t sums[5])
{
    for (size_t x = from; x < width; x++) {
        uint32_t v = row[x] & mask;
        uint32_t l = x > 0 ? row[x - 1] & mask : 0;
        uint32_t u = above != nullptr ? above[x] & mask : 0;
        uint32_t ul = above != nullptr && x > 0 ? above[x - 1] & mask : 0;
        for (int k = 0; k < 32; k += 8) {
            uint8_t cv = uint8_t(v >> k), a = uint8_t(l >> k), b = uint8_t(u >> k), c = uint8_t(ul >> k);
            sums[0] += pngmagnitude(cv);
            sums[1] += pngmagnitude(uint8_t(cv - a));
            sums[2] += pngmagnitude(uint8_t(cv - b));
            sums[3] += pngmagnitude(uint8_t(cv - ((a + b) >> 1)));
            sums[4] += pngmagnitude(uint8_t(cv - pngpaeth(a, b, c)));
        }
    }
}

#if defined(__SSE2__)
// The bytes' magnitudes summed into the two halves of the accumulator.
inline __m128i pngaddmagnitudes(__m128i sum, __m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i m = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
    return _mm_add_epi64(sum, _mm_sad_epu8(m, zero));
}

// The Paeth predictor of eight bytes widened to 16 bits.
inline __m128i pngpaeth16(__m128i a, __m128i b, __m128i c)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i pa = _mm_sub_epi16(b, c);   // p - a
    __m128i pb = _mm_sub_epi16(a, c);   // p - b
    __m128i pc = _mm_add_epi16(pa, pb); // p - c
    pa = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
    pb = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
    pc = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
    // a where pa <= pb and pa <= pc, else b where pb <= pc, else c.
    __m128i takea =
        _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), _mm_set1_epi16(-1));
    __m128i takeb = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), _mm_set1_epi16(-1));
    __m128i borc = _mm_or_si128(_mm_and_si128(takeb, b), _mm_andnot_si128(takeb, c));
    return _mm_or_si128(_mm_and_si128(takea, a), _mm_andnot_si128(takea, borc));
}
#endif

// The filter type (0 to 4) libpng's adaptive rule takes for the row.
int pngchoosefilter(const uint32_t *row, const uint32_t *above, size_t width, uint32_t mask)
{
    uint64_t sums[5] = {0, 0, 0, 0, 0};
    size_t x = 0;
#if defined(__SSE2__)
    if (above != nullptr && width >= 4) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i m = _mm_set1_epi32(int32_t(mask));
        const __m128i one = _mm_set1_epi8(1);
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero, s4 = zero;
        __m128i lastv = zero, lastu = zero; // the pixels before these four, in the top lane
        for (; x + 4 <= width; x += 4) {
            __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x)), m);
            __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(above + x)), m);
            __m128i a = _mm_or_si128(_mm_slli_si128(v, 4), _mm_srli_si128(lastv, 12));
            __m128i c = _mm_or_si128(_mm_slli_si128(b, 4), _mm_srli_si128(lastu, 12));
            lastv = v;
            lastu = b;
            s0 = pngaddmagnitudes(s0, v);
            s1 = pngaddmagnitudes(s1, _mm_sub_epi8(v, a));
            s2 = pngaddmagnitudes(s2, _mm_sub_epi8(v, b));
            // The average rounded down: the rounded-up average less the odd bit.
            __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            s3 = pngaddmagnitudes(s3, _mm_sub_epi8(v, avg));
            __m128i lo = pngpaeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                    _mm_unpacklo_epi8(c, zero));
            __m128i hi = pngpaeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                    _mm_unpackhi_epi8(c, zero));
            s4 = pngaddmagnitudes(s4, _mm_sub_epi8(v, _mm_packus_epi16(lo, hi)));
        }
        const __m128i all[5] = {s0, s1, s2, s3, s4};
        alignas(16) uint64_t halves[2];
        for (int k = 0; k < 5; k++) {
            _mm_store_si128(reinterpret_cast<__m128i *>(halves), all[k]);
            sums[k] = halves[0] + halves[1];
        }
    }
#endif
    pngfiltersums(row, above, x, width, mask, sums);
    int best = 0;
    for (int k = 1; k < 5; k++)
        if (sums[k] < sums[best])
            best = k;
    return best;
}

// How the rows are laid out for the library.
enum class PngRows {
    bytes,    // as the PNG's colour type has them
    hostrgb,  // 32-bit host pixels 0x..RRGGBB, the byte above the colour dropped (colour type 2)
    hostargb, // 32-bit host pixels 0xAARRGGBB (colour type 6)
};

// Writes the rows rowof(y) gives, one at a time; empty on any library error. The library
// copies each row before it changes it, so the rows are only read (a row stays valid while the
// next is written: it is the one above). The compression level and the adaptive choice of a
// filter per row are the library's defaults (the choice for rows of host pixels made by
// pngchoosefilter, the first row's by the library, which then keeps the row above for every
// filter); zlib is given its largest hash (memory level 9), which finds the same matches with
// fewer false candidates, and the data go out in IDAT chunks of 64 KB instead of 8 KB.
template <typename RowOf>
std::vector<uint8_t> pngwriterows(uint16_t width, uint16_t height, int type, const png_colorp palette,
                                  int npalette, const png_bytep trans, int ntrans, PngRows layout,
                                  const RowOf &rowof)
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
    pngapi.png_set_compression_mem_level(png, 9);
    pngapi.png_set_compression_buffer_size(png, 65536);
    pngapi.png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                        PNG_FILTER_TYPE_DEFAULT);
    pngapi.png_set_gAMA(png, info, 1.0 / 1.7);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        pngapi.png_set_PLTE(png, info, palette, npalette);
        if (ntrans > 0)
            pngapi.png_set_tRNS(png, info, trans, ntrans, nullptr);
    }
    pngapi.png_write_info(png, info);
    if (layout != PngRows::bytes) {
        // Host pixels into the library's byte order R G B (A).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        if (layout == PngRows::hostrgb)
            pngapi.png_set_filler(png, 0, PNG_FILLER_BEFORE);
        else
            pngapi.png_set_swap_alpha(png);
#else
        pngapi.png_set_bgr(png);
        if (layout == PngRows::hostrgb)
            pngapi.png_set_filler(png, 0, PNG_FILLER_AFTER);
#endif
    }
    // One pixel wide or high, the library leaves out the filters that cannot help.
    bool choose = layout != PngRows::bytes && width > 1 && height > 1;
    uint32_t mask = layout == PngRows::hostrgb ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const uint32_t *above = nullptr;
    for (size_t y = 0; y < height; y++) {
        png_bytep row = rowof(y);
        if (choose && y > 0)
            pngapi.png_set_filter(png, PNG_FILTER_TYPE_BASE,
                                  PNG_FILTER_NONE << pngchoosefilter(reinterpret_cast<const uint32_t *>(row),
                                                                     above, width, mask));
        pngapi.png_write_row(png, row);
        above = reinterpret_cast<const uint32_t *>(row);
    }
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
    auto hostrow = [&](size_t y) {
        return reinterpret_cast<png_bytep>(const_cast<uint32_t *>(pixels + y * width));
    };
    if (rgb)
        return pngwriterows(width, height, PNG_COLOR_TYPE_RGB, nullptr, 0, nullptr, 0, PngRows::hostrgb,
                            hostrow);
    if (withalpha)
        return pngwriterows(width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, 0, nullptr, 0,
                            PngRows::hostargb, hostrow);
    // Opaque: a row whose every alpha byte is already 255 goes as it is, any other through a
    // copy with the alpha set (two copies taken in turn: the row above must stay as written).
    std::vector<uint32_t> opaque(size_t(width) * 2);
    auto opaquerow = [&](size_t y) {
        const uint32_t *row = pixels + y * width;
        uint32_t all = 0xFF000000u;
        for (size_t x = 0; x < width; x++)
            all &= row[x];
        if (all == 0xFF000000u)
            return hostrow(y);
        uint32_t *copy = opaque.data() + (y & 1) * width;
        for (size_t x = 0; x < width; x++)
            copy[x] = row[x] | 0xFF000000u;
        return reinterpret_cast<png_bytep>(copy);
    };
    return pngwriterows(width, height, PNG_COLOR_TYPE_RGB_ALPHA, nullptr, 0, nullptr, 0, PngRows::hostargb,
                        opaquerow);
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
    return pngwriterows(width, height, PNG_COLOR_TYPE_PALETTE, palette.data(), int(palette.size()),
                        trans.empty() ? nullptr : trans.data(), int(trans.size()), PngRows::bytes,
                        [&](size_t y) { return copy.data() + y * width; });
}
