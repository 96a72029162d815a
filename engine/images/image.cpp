// KXImage: a new image, copies, the stored data and its colour planes decoded on demand.
#include "image.h"

#include "gif.h"
#include "patterns.h"
#include "raster.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

const std::vector<uint8_t> NOBLOB;

KXBitmap *newplane(uint16_t width, uint16_t height)
{
    return KXG_newraster(2, width, height, 1, 1, KXU_rasterbytes(width, 1), 0);
}

void freeplane(KXBitmap *b)
{
    if (b != nullptr)
        delete[] b->data;
    delete b;
}

} // namespace

struct KXImage::Decoded {
    KXBitmap *mask = nullptr;
    std::vector<KXBitmap *> planes;
    ~Decoded()
    {
        freeplane(mask);
        for (KXBitmap *p : planes)
            freeplane(p);
    }
};

KXImage::KXImage()
{
    flags &= ~uint32_t(F_SHOW_BORDER | F_TRAVERSAL_ON);
}

KXImage::KXImage(const KXImage &source)
    : KXControl(source), blobs(source.blobs), maskblob(source.maskblob), storedwidth(source.storedwidth),
      storedheight(source.storedheight), xhot(source.xhot), yhot(source.yhot), angle(source.angle),
      repeatcount(source.repeatcount), loopsleft(source.repeatcount), resizequality(source.resizequality),
      filename(source.filename)
{
    // Pixmaps given to the source are not the copy's.
    state &= ~uint32_t(IS_IMAGE_SUPPLIED | IS_MASK_SUPPLIED);
}

KXImage::~KXImage()
{
    while (opened != 0)
        close();
    // The objects that show the image forget it.
    while (!users.empty()) {
        KXDLlist *user = users.back();
        users.pop_back();
        user->removelink(this);
    }
    // A selection this image held goes with it, unlaid.
    if (KXactiveimage == this)
        KXactiveimage = nullptr;
    forgetpaint();
    KXpatterns.forget(this);
    freeopened();
}

void KXImage::addneed(KXDLlist *user)
{
    users.push_back(user);
}

void KXImage::removeneed(KXDLlist *user)
{
    auto at = std::find(users.begin(), users.end(), user);
    if (at != users.end())
        users.erase(at);
}

bool KXImage::hasstoreddata() const
{
    return (ncolors != 0 && getkind() == 0) || getkind() != 0 || (flags & F_TRUE_COLOR) != 0;
}

bool KXImage::singleblob() const
{
    return getkind() != 0 || (flags & F_TRUE_COLOR) != 0 || ncolors > MAX_PLANES;
}

const std::vector<uint8_t> &KXImage::getblob(uint16_t i) const
{
    return i < blobs.size() ? blobs[i] : NOBLOB;
}

uint32_t KXImage::getdatasize() const
{
    uint64_t total = 0;
    for (const std::vector<uint8_t> &b : blobs)
        total += b.size();
    return total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
}

// New stored data replace the picture: pixels painted before and not yet stored are dropped,
// so that the next opened form shows the new data rather than storing the old paint over them.
void KXImage::setstoreddata(std::vector<std::vector<uint8_t>> newblobs, std::vector<uint8_t> newmask)
{
    blobs = std::move(newblobs);
    maskblob = std::move(newmask);
    state &= ~uint32_t(IS_EDITED);
    // The frames are those of the old data; GIF data count theirs when decoded.
    nframes = 0;
    currentframe = 0;
    forgetdecoded();
}

void KXImage::freeraw()
{
    blobs.clear();
    maskblob.clear();
    state &= ~uint32_t(IS_EDITED);
    nframes = 0;
    currentframe = 0;
    forgetdecoded();
}

void KXImage::setpixels(KXBitmap *newmask, KXBitmap *const *newplanes, const KXColor *newcolors,
                        uint16_t count)
{
    if (count > MAX_PLANES)
        count = MAX_PLANES;
    freeraw();
    setcolortable(newcolors, count);
    flags &= ~uint32_t(F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP);

    const KXBitmap *first = count != 0 ? newplanes[0] : newmask;
    storedwidth = first != nullptr ? first->width : 0;
    storedheight = first != nullptr ? first->height : 0;
    std::vector<std::vector<uint8_t>> coded(count);
    for (uint16_t i = 0; i < count; i++)
        if (newplanes[i] != nullptr)
            coded[i] = encode_plane(newplanes[i]);
    std::vector<uint8_t> codedmask;
    if (newmask != nullptr)
        codedmask = encode_plane(newmask);
    setstoreddata(std::move(coded), std::move(codedmask));

    // The rasters given are the decoded form already.
    decoded = std::make_unique<Decoded>();
    decoded->mask = newmask;
    for (uint16_t i = 0; i < count; i++)
        decoded->planes.push_back(newplanes[i]);
}

void KXImage::setcolortable(const KXColor *table, uint16_t count)
{
    for (uint16_t i = 0; i < ncolors; i++)
        delete[] colornames[i];
    delete[] colors;
    delete[] colornames;
    colors = nullptr;
    colornames = nullptr;
    ncolors = 0;
    dflags &= 0xFF00;
    if (count != 0) {
        colors = new KXColor[count];
        colornames = new char *[count]();
        for (uint16_t i = 0; i < count; i++)
            colors[i] = table[i];
        ncolors = count;
        // The colour slots name the first entries, at most seven.
        dflags |= uint16_t((1u << (count < 7 ? count : 7)) - 1);
    }
    forgetdecoded();
}

const KXImage::Decoded &KXImage::getdecoded() const
{
    if (decoded != nullptr)
        return *decoded;
    decoded = std::make_unique<Decoded>();
    if (getkind() != 0)
        return *decoded;
    bool planes = (flags & F_TRUE_COLOR) == 0 && ncolors <= MAX_PLANES;
    // A plane is made only when the stored bytes can fill it: a repeat packet of 2 bytes gives
    // at most 127, so a damaged size never allocates beyond 64 times the bytes read.
    size_t longest = maskblob.size();
    for (const std::vector<uint8_t> &b : blobs)
        longest = b.size() > longest ? b.size() : longest;
    uint64_t needed = uint64_t(KXU_rasterbytes(storedwidth, 1)) * storedheight;
    if (needed > uint64_t(longest) * 64 + 128)
        return *decoded;
    if (!maskblob.empty()) {
        decoded->mask = newplane(storedwidth, storedheight);
        if (decoded->mask != nullptr)
            decode_plane(maskblob.data(), maskblob.size(), decoded->mask);
    }
    for (uint16_t i = 0; planes && i < ncolors; i++) {
        KXBitmap *p = newplane(storedwidth, storedheight);
        if (p != nullptr && i < blobs.size())
            decode_plane(blobs[i].data(), blobs[i].size(), p);
        decoded->planes.push_back(p);
    }
    return *decoded;
}

const KXBitmap *KXImage::getmask() const
{
    return getdecoded().mask;
}

uint16_t KXImage::getnplanes() const
{
    return uint16_t(getdecoded().planes.size());
}

const KXBitmap *KXImage::getplane(uint16_t i) const
{
    const Decoded &d = getdecoded();
    return i < d.planes.size() ? d.planes[i] : nullptr;
}

const KXColor &KXImage::getplanecolor(uint16_t i) const
{
    static const KXColor none = {0, 0, 0, 0};
    return i < ncolors ? colors[i] : none;
}

void KXImage::forgetdecoded()
{
    decoded.reset();
    gifframes.reset();
    generation++;
}

KXImage *KXObject::resolveimageid(uint32_t id)
{
    return static_cast<KXImage *>(resolveimage(id));
}
