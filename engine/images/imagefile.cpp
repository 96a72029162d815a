// An image that shows a file: the file named by its fileName, resolved against the folder of the
// stack's file, read at every opening (or fetched as a URL when no such file opens).
#include "image.h"

#include "stack.h"
#include "startup.h"
#include "stream.h"

#include <cstring>
#include <new>
#include <strings.h>

bool (*KXI_fetchurl)(const std::string &url, std::string &data) = nullptr;

KXImage *KXI_fetchimage(const std::string &url, size_t most)
{
    if (KXI_fetchurl == nullptr)
        return nullptr;
    // A picture is bytes: a file is read as they are, without the line-ending conversion of text.
    const std::string asked = strncasecmp(url.c_str(), "file:", 5) == 0 ? "binfile:" + url.substr(5) : url;
    std::string data;
    if (!KXI_fetchurl(asked, data) || data.empty() || data.size() > most)
        return nullptr;
    KXImage *image = new (std::nothrow) KXImage;
    if (image == nullptr)
        return nullptr;
    if (image->importbytes(url.c_str(), reinterpret_cast<const uint8_t *>(data.data()), data.size(), nullptr,
                           0, KXCompression()) != IO_NORMAL) {
        delete image;
        return nullptr;
    }
    image->setname_cstring(url.c_str());
    return image;
}

bool KXImage::load_file()
{
    state |= IS_FILE_NOT_LOADED;
    storedwidth = rect.width;
    storedheight = rect.height;
    // While file access is off no file is read for an image either.
    if (filename.empty() || KXnofiles || memchr(filename.data(), '\0', filename.size()) != nullptr)
        return false;
    KXStack *stack = getstack();
    std::string path = filename;
    if (stack != nullptr) {
        char *resolved = stack->resolve_filename(filename.c_str());
        if (resolved != nullptr)
            path = resolved;
        delete[] resolved;
    }
    IO_header *stream = KXS_open(path.c_str(), "rb", false, false, 0);
    std::string fetched;
    // A picture is bytes: a file URL is read as they are, without the line-ending conversion
    // of text.
    const std::string url =
        strncasecmp(filename.c_str(), "file:", 5) == 0 ? "binfile:" + filename.substr(5) : filename;
    if (stream == nullptr && filename.find(':') != std::string::npos && KXI_fetchurl != nullptr &&
        KXI_fetchurl(url, fetched) && !fetched.empty() && fetched.size() <= UINT32_MAX)
        stream = KXS_fakeopen(fetched.data(), uint32_t(fetched.size()));
    if (stream == nullptr)
        return false;
    flags &= ~uint32_t(F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP);
    // Reading a picture makes it the stored data of an image without a file: the file stays.
    const std::string name = filename;
    bool ok = import(name.c_str(), stream, nullptr, KXCompression()) == IO_NORMAL;
    KXS_close(stream);
    filename = name;
    flags |= F_HAS_FILENAME;
    if (ok)
        state &= ~uint32_t(IS_FILE_NOT_LOADED);
    return ok;
}
