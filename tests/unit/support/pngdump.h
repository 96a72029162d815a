// Writes a 32-bit premultiplied surface to a PNG file (un-premultiplied RGBA), so that a pixel
// test that fails can be looked at: tests call it when KX_DRAWING_PNG names a folder.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pngdump
{

inline void chunk(FILE *f, const char *type, const std::vector<uint8_t> &data)
{
    uint8_t len[4] = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                      uint8_t(data.size())};
    fwrite(len, 1, 4, f);
    fwrite(type, 1, 4, f);
    if (!data.empty())
        fwrite(data.data(), 1, data.size(), f);
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    if (!data.empty())
        crc = crc32(crc, data.data(), uInt(data.size()));
    uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    fwrite(c, 1, 4, f);
}

// Writes width x height pixels (rows of stride bytes) to NAME.png in the folder KX_DRAWING_PNG
// names; nothing when it is not set. Each pixel is scaled up by zoom for viewing. With opaque,
// the pixels' alpha bytes are not read: every pixel is written as it is, fully opaque (for
// surfaces that keep no alpha).
inline void write(const char *name, const uint32_t *pixels, uint32_t width, uint32_t height, uint32_t stride,
                  uint32_t zoom = 8, bool opaque = false)
{
    const char *folder = getenv("KX_DRAWING_PNG");
    if (folder == nullptr || *folder == 0)
        return;
    std::string path = std::string(folder) + "/" + name + ".png";
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    uint32_t w = width * zoom, h = height * zoom;
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; y++) {
        raw.push_back(0);
        const uint32_t *row = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(pixels) +
                                                                 size_t(stride) * (y / zoom));
        for (uint32_t x = 0; x < w; x++) {
            uint32_t p = row[x / zoom] | (opaque ? 0xFF000000u : 0), a = p >> 24;
            for (int shift : {16, 8, 0}) {
                uint32_t c = (p >> shift) & 0xFF;
                raw.push_back(uint8_t(a == 0 ? 0 : std::min<uint32_t>(255, c * 255 / a)));
            }
            raw.push_back(uint8_t(a));
        }
    }
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf size = uLongf(packed.size());
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    fwrite(signature, 1, 8, f);
    std::vector<uint8_t> ihdr = {uint8_t(w >> 24),
                                 uint8_t(w >> 16),
                                 uint8_t(w >> 8),
                                 uint8_t(w),
                                 uint8_t(h >> 24),
                                 uint8_t(h >> 16),
                                 uint8_t(h >> 8),
                                 uint8_t(h),
                                 8,
                                 6,
                                 0,
                                 0,
                                 0};
    chunk(f, "IHDR", ihdr);
    chunk(f, "IDAT", packed);
    chunk(f, "IEND", {});
    fclose(f);
}

} // namespace pngdump
