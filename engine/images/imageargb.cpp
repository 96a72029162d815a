// Images as the screen device shows them (see imageargb.h).
#include "imageargb.h"

#include "dispatch.h"
#include "globalsettings.h"
#include "image.h"

#include <algorithm>

// Converts between an image's stored pixels and the plain arrays a screen works with. Going out,
// the image is opened, its pixels are copied with an alpha byte added, and it is closed again; the
// cursor path reuses this with a fixed 16 by 16 target. Going in, a captured array is handed to
// the image together with the global compression settings.
bool KXI_argbpixels(KXImage *image, uint16_t &width, uint16_t &height, std::vector<uint32_t> &argb)
{
    argb.clear();
    if (image == nullptr)
        return false;
    image->open();
    const KXPixels *p = image->openedpixels();
    bool ok =
        p != nullptr && p->width != 0 && p->height != 0 && p->pixels.size() >= size_t(p->width) * p->height;
    if (ok) {
        // A zero in either dimension replaces both, so the caller's width and height come back as
        // the image's own.
        if (width == 0 || height == 0) {
            width = p->width;
            height = p->height;
        }
        argb.resize(size_t(width) * height);
        bool alpha = p->alpha.size() >= p->pixels.size();
        bool mask = !alpha && p->mask.size() >= p->pixels.size();
        // Nearest pixel: each pixel of the result takes the one of the image it falls on.
        for (uint32_t y = 0; y < height; y++) {
            // Scaling from 32 rows to 16, result row 5 reads source row 5 * 32 / 16 = 10.
            size_t sy = size_t(y) * p->height / height;
            for (uint32_t x = 0; x < width; x++) {
                size_t i = sy * p->width + size_t(x) * p->width / width;
                uint32_t a = alpha ? p->alpha[i] : mask ? (p->mask[i] != 0 ? 255 : 0) : 255;
                argb[size_t(y) * width + x] = (a << 24) | (p->pixels[i] & 0xFFFFFF);
            }
        }
    }
    image->close();
    return ok;
}

bool KXI_cursorpixels(KXImage *image, std::vector<uint32_t> &argb, uint16_t &width, uint16_t &height,
                      KXPoint &hot)
{
    width = height = 16;
    if (image == nullptr)
        return false;
    KXRectangle r = image->getrect();
    if (r.width == 0 || r.height == 0 || !KXI_argbpixels(image, width, height, argb))
        return false;
    // The hot spot counts from 1, hence the -16: in an image 32 wide, 9 gives (144 - 16) / 32 = 4.
    // The clamp keeps a spot outside the image within the cursor.
    hot = {int16_t(std::clamp((image->getxhot() * 16 - 16) / int(r.width), 0, 15)),
           int16_t(std::clamp((image->getyhot() * 16 - 16) / int(r.height), 0, 15))};
    return true;
}

KXImage *KXI_cursorimage(uint32_t id)
{
    KXObject *found = KXdispatcher != nullptr ? KXdispatcher->getobjid(CT_IMAGE, id) : nullptr;
    return found != nullptr && found->gettype() == CT_IMAGE ? static_cast<KXImage *>(found) : nullptr;
}

void KXI_storescreen(KXImage *image, const KXRectangle &rect, std::vector<uint32_t> &pixels)
{
    KXPixels p;
    // The swap avoids copying the screen and leaves the caller's vector empty.
    p.pixels.swap(pixels);
    p.width = rect.width;
    p.height = rect.height;
    KXCompression how;
    how.format = KXpaintcompression;
    how.quality = KXjpegquality;
    image->setrect(rect);
    image->storepixels(p, how);
}
