// Images: PNG and JPEG decoding and encoding of a 4,000 x 3,000 picture through the engine's
// glue and through libpng and libjpeg called directly, GIF decoding of a 1,000 x 1,000 picture
// of 256 colours by the engine's codec and by giflib, and the bicubic reduction of the 4,000 x
// 3,000 picture to half its size and its smoothed rotation by 30 degrees (bench/images_pillow.py
// times Pillow's equivalents). With KX_IMAGES_WRITE=DIR the program first writes the picture as
// DIR/picture.png and the GIF as DIR/picture.gif, the inputs of that script's twins.
#include "gif.h"
#include "image.h"
#include "pngjpeg.h"
#include "resample.h"

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace
{

// Times codec and resampling calls on inputs that are built once on first use, kept in function
// statics and shared by the benchmarks. For a codec with a peer, a "same" function runs both sides
// and compares the results. Its answer is cached for both benchmarks of the pair, and checked()
// turns a mismatch into a skipped run. Building and comparing happen before the timing loop
// starts, so neither is in the measured time. Buffers declared before a loop are reused between
// iterations, while those declared inside it are made again and so are timed.
const uint16_t W = 4000, H = 3000;

// A picture with gradients and some noise, so that neither codec has it easy.
const std::vector<uint32_t> &picture()
{
    static std::vector<uint32_t> p = [] {
        std::vector<uint32_t> v(size_t(W) * H);
        uint32_t seed = 7;
        for (size_t y = 0; y < H; y++)
            for (size_t x = 0; x < W; x++) {
                // A fixed seed gives the same noise, 0 to 15, on each run, so encoded sizes and
                // times stay comparable between runs.
                seed = seed * 1103515245u + 12345u;
                uint32_t noise = (seed >> 16) & 15;
                // Channels wrap rather than clamp: at x = 3999 the red ramp is 3999 * 255 / 4000 =
                // 254, and noise 15 makes 269, which the mask turns into 13. Alpha is 0xFF
                // throughout, which the PNG comparisons rely on, since the decoder below fills a
                // missing alpha with the same value.
                v[y * W + x] = 0xFF000000u | uint32_t((x * 255 / W + noise) & 255) << 16 |
                               uint32_t((y * 255 / H + noise) & 255) << 8 | uint32_t(((x + y) / 16) & 255);
            }
        return v;
    }();
    return p;
}

const std::vector<uint8_t> &pngbytes()
{
    static std::vector<uint8_t> b = KXPNG_encode(picture().data(), W, H, false);
    return b;
}

const std::vector<uint8_t> &jpegbytes()
{
    static std::vector<uint8_t> b = KXJPEG_encode(picture().data(), W, H, 90);
    return b;
}

// Each benchmark with a peer first checks, once, that both sides give the same pixels (or, for
// encoders, pictures that decode to the same pixels) and fails without timing when they do not.
bool checked(benchmark::State &state, bool same, const char *what)
{
    // SkipWithError does not leave the benchmark function, so the caller must return when this
    // gives false.
    if (!same)
        state.SkipWithError(what);
    return same;
}

// The engine's PNG decoding: the gamma chunk it writes (1 / 1.7) read at the screen gamma 1.7,
// so no conversion, into a picture kept between runs, as a viewer decoding frames would.
bool enginepng(const std::vector<uint8_t> &b, KXDecodedPicture &p)
{
    return KXPNG_decode(b.data(), b.size(), 1.7, p);
}

// libpng's own reading, without gamma conversion, to 0xAARRGGBB pixels in a buffer kept between
// runs: the same steps the engine asks of it.
bool libpngdecode(const std::vector<uint8_t> &b, std::vector<uint32_t> &out, std::vector<png_bytep> &rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng's default one jumps back here on an error, and both
    // structures are released before false is returned. A jump skips destructors, so the vectors
    // belong to the caller and the only local made after this point is the plain Reader.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    struct Reader {
        const uint8_t *data;
        size_t length, at;
    } reader{b.data(), b.size(), 0};
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep to, png_size_t n) {
        Reader *r = static_cast<Reader *>(png_get_io_ptr(p));
        // The position never passes the length, so the subtraction cannot wrap. png_error does not
        // return, which keeps the memcpy from running past the end of the data.
        if (r->length - r->at < n)
            png_error(p, "short");
        memcpy(to, r->data + r->at, n);
        r->at += n;
    });
    png_read_info(png, info);
    // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A. So the channels
    // are swapped to BGR, and for a file without alpha a 0xFF byte is added after them.
    png_set_bgr(png);
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must follow the transformations above and come before the rows are read, so that libpng lays
    // out rows with them applied. The four bytes per pixel assumed below hold for 8-bit RGB or
    // RGBA input, as no palette or 16-bit conversion is asked for.
    png_read_update_info(png, info);
    size_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (out.size() != w * h)
        out.resize(w * h);
    rows.resize(h);
    // The row pointers are set again on each call because a resize of the pixel buffer may have
    // moved it.
    for (size_t y = 0; y < h; y++)
        rows[y] = reinterpret_cast<png_bytep>(out.data() + y * w);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool samepng()
{
    static const bool same = [] {
        KXDecodedPicture p;
        std::vector<uint32_t> out;
        std::vector<png_bytep> rows;
        // Both decoders must succeed before anything is compared. Comparing with the source
        // picture as well catches the case where both sides agree on wrong pixels.
        return enginepng(pngbytes(), p) && libpngdecode(pngbytes(), out, rows) && p.pixels == out &&
               out == picture();
    }();
    return same;
}

void BM_PngDecodeEngine(benchmark::State &state)
{
    if (!checked(state, samepng(), "the engine and libpng decode different pixels"))
        return;
    const std::vector<uint8_t> &b = pngbytes();
    // Kept outside the loop, like the buffers of the libpng side, so that both can reuse their
    // memory after the first iteration.
    KXDecodedPicture p;
    for (auto _ : state)
        benchmark::DoNotOptimize(enginepng(b, p));
}
BENCHMARK(BM_PngDecodeEngine)->Unit(benchmark::kMillisecond);

void BM_PngDecodeLibpng(benchmark::State &state)
{
    if (!checked(state, samepng(), "the engine and libpng decode different pixels"))
        return;
    const std::vector<uint8_t> &b = pngbytes();
    std::vector<uint32_t> out;
    std::vector<png_bytep> rows;
    for (auto _ : state) {
        benchmark::DoNotOptimize(libpngdecode(b, out, rows));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PngDecodeLibpng)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> libpngencode()
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = W;
    image.height = H;
    // BGRA bytes are the 0xAARRGGBB words of the picture on a little-endian machine, so they go in
    // without conversion.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng reports the bytes needed in size; the second call then writes into
    // a buffer of that length. The row stride of 0 stands for tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, picture().data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, picture().data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Both encodings decode (by libpng, without conversion) to the picture.
bool samepngencode()
{
    static const bool same = [] {
        std::vector<uint32_t> a, b;
        std::vector<png_bytep> rows;
        return libpngdecode(KXPNG_encode(picture().data(), W, H, true), a, rows) &&
               libpngdecode(libpngencode(), b, rows) && a == picture() && b == picture();
    }();
    return same;
}

void BM_PngEncodeEngine(benchmark::State &state)
{
    if (!checked(state, samepngencode(), "an encoding does not decode to the picture"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(KXPNG_encode(picture().data(), W, H, true));
}
BENCHMARK(BM_PngEncodeEngine)->Unit(benchmark::kMillisecond);

void BM_PngEncodeLibpng(benchmark::State &state)
{
    if (!checked(state, samepngencode(), "an encoding does not decode to the picture"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(libpngencode());
}
BENCHMARK(BM_PngEncodeLibpng)->Unit(benchmark::kMillisecond);

// libjpeg's decoding to RGB bytes in a fresh picture each time, as the engine makes.
std::vector<uint8_t> libjpegdecode(const std::vector<uint8_t> &b)
{
    // Sized from W and H and not from the header, so the input must be a 4,000 x 3,000 JPEG:
    // 36,000,000 bytes of RGB.
    std::vector<uint8_t> out(size_t(W) * H * 3);
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error manager has to be in place before the decompressor is created, since creation
    // itself can report errors. The standard manager ends the program on a fatal error, so there
    // is no failure result to return.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, b.data(), b.size());
    jpeg_read_header(&info, TRUE);
    // Set between reading the header, which fills in the default output colour space, and starting
    // decompression, which fixes it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        // output_scanline advances as lines are read, so the target row is worked out again each
        // time.
        JSAMPROW row = out.data() + size_t(info.output_scanline) * W * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// Whether 0x00RRGGBB pixels and RGB bytes hold the same colours.
bool samergb(const std::vector<uint32_t> &p, const std::vector<uint8_t> &rgb)
{
    if (rgb.size() != p.size() * 3)
        return false;
    // The top byte is masked off, so alpha plays no part: 0xFF102030 matches the bytes 0x10, 0x20,
    // 0x30.
    for (size_t i = 0; i < p.size(); i++)
        if ((p[i] & 0xFFFFFF) !=
            (uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2]))
            return false;
    return true;
}

bool samejpeg()
{
    static const bool same = [] {
        KXDecodedPicture p;
        return KXJPEG_decode(jpegbytes().data(), jpegbytes().size(), p) &&
               samergb(p.pixels, libjpegdecode(jpegbytes()));
    }();
    return same;
}

void BM_JpegDecodeEngine(benchmark::State &state)
{
    if (!checked(state, samejpeg(), "the engine and libjpeg decode different pixels"))
        return;
    const std::vector<uint8_t> &b = jpegbytes();
    for (auto _ : state) {
        // Made anew in each iteration so that its allocation is timed, as the fresh vector is in
        // libjpegdecode.
        KXDecodedPicture p;
        benchmark::DoNotOptimize(KXJPEG_decode(b.data(), b.size(), p));
    }
}
BENCHMARK(BM_JpegDecodeEngine)->Unit(benchmark::kMillisecond);

void BM_JpegDecodeLibjpeg(benchmark::State &state)
{
    if (!checked(state, samejpeg(), "the engine and libjpeg decode different pixels"))
        return;
    const std::vector<uint8_t> &b = jpegbytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(libjpegdecode(b).data());
}
BENCHMARK(BM_JpegDecodeLibjpeg)->Unit(benchmark::kMillisecond);

// libjpeg's encoding at quality 90 after the same conversion from 32-bit pixels as the engine's.
std::vector<uint8_t> libjpegencode(std::vector<uint8_t> &rgb)
{
    const std::vector<uint32_t> &p = picture();
    // The caller's buffer must already hold three bytes per pixel; nothing here resizes it.
    // 0xFF112233 becomes 0x11, 0x22, 0x33.
    for (size_t i = 0; i < p.size(); i++) {
        rgb[i * 3] = uint8_t(p[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(p[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(p[i]);
    }
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // Starting from null makes libjpeg allocate the output itself and grow it as needed. Pointer
    // and size are final once compression has finished; the bytes are then copied out and the
    // block released with free.
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = W;
    info.image_height = H;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes after
    // them because they would overwrite its tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + size_t(info.next_scanline) * W * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// Both encodings decode to the same pixels.
bool samejpegencode()
{
    static const bool same = [] {
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        // The encoded bytes may differ, so both are decoded by the same decoder and the pixels
        // compared.
        return libjpegdecode(KXJPEG_encode(picture().data(), W, H, 90)) == libjpegdecode(libjpegencode(rgb));
    }();
    return same;
}

void BM_JpegEncodeEngine(benchmark::State &state)
{
    if (!checked(state, samejpegencode(), "the two encodings decode to different pixels"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(KXJPEG_encode(picture().data(), W, H, 90));
}
BENCHMARK(BM_JpegEncodeEngine)->Unit(benchmark::kMillisecond);

void BM_JpegEncodeLibjpeg(benchmark::State &state)
{
    if (!checked(state, samejpegencode(), "the two encodings decode to different pixels"))
        return;
    // Allocated once outside the loop: the conversion to RGB is timed, the allocation of its
    // buffer is not.
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(libjpegencode(rgb));
}
BENCHMARK(BM_JpegEncodeLibjpeg)->Unit(benchmark::kMillisecond);

// ---- Resampling and rotation of the 4,000 x 3,000 picture

void BM_BicubicHalfEngine(benchmark::State &state)
{
    // Fetched before the loop so that building the picture is not timed. There is no peer in this
    // program to compare with, so no check comes first.
    const std::vector<uint32_t> &p = picture();
    std::vector<uint32_t> out(size_t(W / 2) * (H / 2));
    for (auto _ : state) {
        KXI_scale_bicubic(p.data(), W, H, out.data(), W / 2, H / 2);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BicubicHalfEngine)->Unit(benchmark::kMillisecond);

void BM_Rotate30Engine(benchmark::State &state)
{
    const std::vector<uint32_t> &p = picture();
    for (auto _ : state) {
        uint16_t w = 0, h = 0;
        benchmark::DoNotOptimize(KXImage::rotate_bitmap(p, W, H, 30, true, w, h));
    }
}
BENCHMARK(BM_Rotate30Engine)->Unit(benchmark::kMillisecond);

// ---- GIF: 1,000 x 1,000, 256 colours

const std::vector<uint8_t> &gifbytes()
{
    static std::vector<uint8_t> b = [] {
        const uint16_t n = 1000;
        std::vector<uint8_t> indices(size_t(n) * n);
        uint32_t seed = 3;
        for (size_t y = 0; y < n; y++)
            for (size_t x = 0; x < n; x++) {
                seed = seed * 1103515245u + 12345u;
                // Diagonal bands four pixels wide with noise of 0 to 3, wrapped to a palette
                // index: at x = y = 999 the sum is 249 + 249 = 498 plus noise, which gives 242 to
                // 245.
                indices[y * n + x] = uint8_t((x / 4 + y / 4 + ((seed >> 16) & 3)) & 255);
            }
        std::vector<KXColor> table(256);
        // Multiplying by 257 widens 8 bits to 16 by repeating the byte, so 255 becomes 65535. The
        // last component wraps: i = 100 gives 300 & 255 = 44. All entries differ, so a wrongly
        // decoded index shows up as a wrong colour.
        for (uint16_t i = 0; i < 256; i++)
            table[i] =
                KXColor{i, uint16_t(i * 257), uint16_t((255 - i) * 257), uint16_t((i * 3 & 255) * 257)};
        return KXGIF_encode(indices.data(), n, n, table.data(), 256, nullptr);
    }();
    return b;
}

struct GifMemory {
    const uint8_t *data;
    size_t length;
    size_t at;
};

int readgif(GifFileType *file, GifByteType *to, int count)
{
    GifMemory *m = static_cast<GifMemory *>(file->UserData);
    // Near the end this hands over what is left and returns that smaller count, which giflib takes
    // as a read error, whereas the PNG reader raises the error itself.
    size_t n = m->length - m->at < size_t(count) ? m->length - m->at : size_t(count);
    memcpy(to, m->data + m->at, n);
    m->at += n;
    return int(n);
}

// giflib's decoding and the same step to 32-bit pixels as the engine's frame.
std::vector<uint32_t> giflibdecode(const std::vector<uint8_t> &b)
{
    GifMemory m{b.data(), b.size(), 0};
    int error = 0;
    GifFileType *file = DGifOpen(&m, readgif, &error);
    DGifSlurp(file);
    // Takes the first image with the screen's size and colour map, so it expects a GIF whose first
    // frame fills the screen and has no map of its own.
    const SavedImage &image = file->SavedImages[0];
    const ColorMapObject *map = file->SColorMap;
    std::vector<uint32_t> pixels(size_t(file->SWidth) * file->SHeight);
    for (size_t i = 0; i < pixels.size(); i++) {
        const GifColorType &c = map->Colors[image.RasterBits[i]];
        pixels[i] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
    DGifCloseFile(file, &error);
    return pixels;
}

bool samegif()
{
    static const bool same = [] {
        KXGifPicture p;
        // The frame count is tested before frames[0] is touched, so a decode that gives no frame
        // counts as a mismatch.
        return KXGIF_decode(gifbytes().data(), gifbytes().size(), false, p) && p.frames.size() == 1 &&
               p.frames[0].pixels == giflibdecode(gifbytes());
    }();
    return same;
}

void BM_GifDecodeEngine(benchmark::State &state)
{
    if (!checked(state, samegif(), "the engine and giflib decode different pixels"))
        return;
    const std::vector<uint8_t> &b = gifbytes();
    for (auto _ : state) {
        KXGifPicture p;
        benchmark::DoNotOptimize(KXGIF_decode(b.data(), b.size(), false, p));
    }
}
BENCHMARK(BM_GifDecodeEngine)->Unit(benchmark::kMillisecond);

void BM_GifDecodeGiflib(benchmark::State &state)
{
    if (!checked(state, samegif(), "the engine and giflib decode different pixels"))
        return;
    const std::vector<uint8_t> &b = gifbytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(giflibdecode(b).data());
}
BENCHMARK(BM_GifDecodeGiflib)->Unit(benchmark::kMillisecond);

// Writes the inputs of images_pillow.py when KX_IMAGES_WRITE names a folder.
const bool written = [] {
    // Runs while globals are initialised, before main. The encoded pictures are function statics,
    // so they are built on demand here and reused by the benchmarks later. An unset or empty
    // variable writes nothing.
    const char *dir = getenv("KX_IMAGES_WRITE");
    if (dir == nullptr || *dir == 0)
        return false;
    auto write = [&](const char *name, const std::vector<uint8_t> &b) {
        std::string path = std::string(dir) + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        bool ok = f != nullptr && fwrite(b.data(), 1, b.size(), f) == b.size();
        // The file is closed even after a short write, and a failing close counts as a failure
        // because buffered bytes may reach the disk only then. A failure is reported on stderr and
        // the program goes on.
        if (f != nullptr && fclose(f) != 0)
            ok = false;
        if (!ok)
            fprintf(stderr, "bench_images_bench: cannot write %s\n", path.c_str());
    };
    write("picture.png", pngbytes());
    write("picture.gif", gifbytes());
    return true;
}();

} // namespace
