// The image's drawing: its pixels at the control's size, with their mask and alpha, composited
// into a context with the image's ink and opacity, then its border. While the image is open the
// pixels and the pixmaps made from them are kept (the opened form), so a redraw is a blit.
#include "globalsettings.h"
#include "image.h"

#include "context.h"
#include "dispatch.h"
#include "gif.h"
#include "magnify.h"
#include "messagenames.h"
#include "pixmap.h"
#include "raster.h"
#include "stack.h"

#include <algorithm>

namespace
{

// What the opened form depends on besides the stored data's generation.
const uint32_t PICTURE_FLAGS = F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP | F_CONSTANT_MASK | F_HAS_FILENAME;

uint32_t hashcolours(const KXColor *colors, uint16_t count)
{
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t v) {
        h ^= v;
        h *= 16777619u;
    };
    mix(count);
    for (uint16_t i = 0; i < count; i++) {
        mix(colors[i].red);
        mix(colors[i].green);
        mix(colors[i].blue);
    }
    return h;
}

// The picture's size as the header of GIF, PNG or JPEG bytes gives it; false when the bytes
// are none of these or too short.
bool headersize(const std::vector<uint8_t> &b, uint16_t &w, uint16_t &h)
{
    auto be16 = [&b](size_t i) { return uint16_t((b[i] << 8) | b[i + 1]); };
    if (b.size() >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') {
        w = uint16_t(b[6] | (b[7] << 8));
        h = uint16_t(b[8] | (b[9] << 8));
        return true;
    }
    if (b.size() >= 24 && b[0] == 0x89 && b[1] == 'P' && b[12] == 'I' && b[13] == 'H' && b[14] == 'D' &&
        b[15] == 'R') {
        if (b[16] != 0 || b[17] != 0 || b[20] != 0 || b[21] != 0)
            return false;
        w = be16(18);
        h = be16(22);
        return true;
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    // JPEG: the frame header (a start-of-frame marker, not DHT, JPG or DAC) gives the size.
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            return false;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            at++;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (at + 9 > b.size())
                return false;
            h = be16(at + 5);
            w = be16(at + 7);
            return true;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        at += 2 + size_t(be16(at + 2));
    }
    return false;
}

} // namespace

KXImage::Opened::~Opened()
{
    if (image != nullptr)
        KXG_pixmap_destroy(image);
    if (mask != nullptr)
        KXG_pixmap_destroy(mask);
}

KXImage::Opened *KXImage::getopened()
{
    auto current = [this](const Opened &o) {
        return o.generation == generation && o.flagbits == (flags & PICTURE_FLAGS) && o.width == rect.width &&
               o.height == rect.height && o.storedwidth == storedwidth && o.storedheight == storedheight &&
               o.frame == currentframe && o.quality == resizequality && o.angle == angle &&
               o.colours == hashcolours(colors, ncolors);
    };
    if (openform != nullptr && current(*openform))
        return openform.get();
    // Painted pixels become stored data before a new form is made from it.
    if (state & IS_EDITED)
        recompress();
    freeopened();
    auto o = std::make_unique<Opened>();
    // An image that shows a file reads it at every opening and keeps only the picture (the
    // frames of an animated one while it is open).
    const bool fromfile = getflag(F_HAS_FILENAME);
    if (fromfile && gifframes == nullptr)
        load_file();
    std::vector<uint8_t> alpha;
    KXPixels &p = o->pixels;
    o->ok = controlpixels(p.pixels, p.mask, &alpha) && p.pixels.size() == size_t(rect.width) * rect.height;
    if (o->ok) {
        p.width = rect.width;
        p.height = rect.height;
        if (p.mask.size() != p.pixels.size())
            p.mask.clear();
        if (alpha.size() == p.pixels.size())
            p.alpha = std::move(alpha);
    } else {
        // Nothing to show: kept as such, so that damaged data is not decoded at every draw.
        p = KXPixels();
    }
    if (fromfile && getkind() != F_PICT) {
        std::unique_ptr<KXGifPicture> frames = std::move(gifframes);
        blobs.clear();
        maskblob.clear();
        forgetdecoded();
        gifframes = std::move(frames);
        gifgeneration = generation;
    }
    // Decoding may have set the stored size and the colour table: the key is taken after it.
    o->generation = generation;
    o->flagbits = flags & PICTURE_FLAGS;
    o->width = rect.width;
    o->height = rect.height;
    o->storedwidth = storedwidth;
    o->storedheight = storedheight;
    o->frame = currentframe;
    o->angle = angle;
    o->quality = resizequality;
    o->colours = hashcolours(colors, ncolors);
    openform = std::move(o);
    return openform.get();
}

bool KXImage::makepixmaps(Opened &o)
{
    if (o.image != nullptr)
        return true;
    const KXPixels &p = o.pixels;
    drawable *pixels = KXG_pixmap_create(p.width, p.height, 32);
    KXSurface *surface = KXG_pixmap_surface(pixels);
    if (surface == nullptr || surface->pixels == nullptr) {
        if (pixels != nullptr)
            KXG_pixmap_destroy(pixels);
        return false;
    }
    for (uint32_t y = 0; y < p.height; y++) {
        uint32_t *row = surface->row(y);
        const uint32_t *from = p.pixels.data() + size_t(y) * p.width;
        for (uint32_t x = 0; x < p.width; x++)
            row[x] = from[x] | 0xFF000000u;
    }
    if (!p.mask.empty()) {
        o.mask = KXG_pixmap_create(p.width, p.height, 1);
        KXSurface *bits = KXG_pixmap_surface(o.mask);
        if (bits != nullptr && bits->pixels != nullptr)
            for (uint32_t y = 0; y < p.height; y++) {
                uint8_t *row = reinterpret_cast<uint8_t *>(bits->row(y));
                const uint8_t *from = p.mask.data() + size_t(y) * p.width;
                for (uint32_t x = 0; x < p.width; x++)
                    if (from[x] != 0)
                        row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
    }
    if (!p.alpha.empty()) {
        o.alpharow = KXU_rasterbytes(p.width, 8);
        o.alpha.assign(size_t(o.alpharow) * p.height, 0);
        for (uint32_t y = 0; y < p.height; y++)
            std::copy_n(p.alpha.data() + size_t(y) * p.width, p.width,
                        o.alpha.data() + size_t(y) * o.alpharow);
    }
    o.image = pixels;
    return true;
}

drawable *KXImage::createpat()
{
    const uint16_t w = rect.width, h = rect.height;
    if (w == 0 || h == 0)
        return nullptr;
    drawable *pm = KXG_pixmap_create(w, h, 32);
    KXSurface *surface = KXG_pixmap_surface(pm);
    if (surface == nullptr || surface->pixels == nullptr) {
        if (pm != nullptr)
            KXG_pixmap_destroy(pm);
        return nullptr;
    }
    KXPixels p;
    const bool have = getpixels(p) && p.width == w && p.height == h;
    for (uint32_t y = 0; y < h; y++) {
        uint32_t *row = surface->row(y);
        for (uint32_t x = 0; x < w; x++)
            row[x] = have ? (p.pixels[size_t(y) * w + x] | 0xFF000000u) : 0;
    }
    return pm;
}

KXImage::Opened *KXImage::useopened(std::unique_ptr<Opened> &once)
{
    Opened *o = getopened();
    if (opened == 0)
        once = std::move(openform);
    return o;
}

const KXPixels *KXImage::openedpixels()
{
    Opened *o = getopened();
    return o != nullptr && o->ok ? &o->pixels : nullptr;
}

void KXImage::freeopened()
{
    openform.reset();
}

drawable *KXImage::suppliedimagepixmap() const
{
    return (state & IS_IMAGE_SUPPLIED) ? KXG_pixmap_numbered(suppliedimage) : nullptr;
}

drawable *KXImage::suppliedmaskpixmap() const
{
    return (state & IS_MASK_SUPPLIED) ? KXG_pixmap_numbered(suppliedmask) : nullptr;
}

uint32_t KXImage::imagepixmapnumber(bool mask)
{
    if (drawable *given = mask ? suppliedmaskpixmap() : suppliedimagepixmap())
        return KXG_pixmap_number(given);
    if (opened == 0)
        return 0;
    Opened *o = getopened();
    if (o == nullptr || !o->ok || o->pixels.width == 0 || o->pixels.height == 0 || !makepixmaps(*o))
        return 0;
    return KXG_pixmap_number(mask ? o->mask : o->image);
}

void KXImage::open()
{
    KXControl::open();
    if (opened == 1) {
        takestoredsize();
        restartanimation();
        // Buffered, the picture is decoded now rather than at the first draw (an image that
        // shows a file reads it now).
        if (KXbufferimages || getflag(F_I_ALWAYS_BUFFER))
            getopened();
    }
}

bool KXImage::takestoredsize()
{
    if (getflag(F_LOCK_LOCATION) || getflag(F_HAS_FILENAME) || angle != 0 || (state & IS_IMAGE_SUPPLIED) ||
        !hasstoreddata())
        return false;
    // GIF, PNG and JPEG bytes give their size when decoded (the record and the text property
    // give none); the header tells first whether the control has it already, which spares the
    // decoding at most openings. A picture that does not decode leaves the rectangle.
    const uint32_t kind = getkind();
    if (kind == F_GIF || kind == F_PNG || kind == F_JPEG) {
        uint16_t w = 0, h = 0;
        if (headersize(getblob(0), w, h) && w == rect.width && h == rect.height) {
            storedwidth = w;
            storedheight = h;
            return false;
        }
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> mask;
        if (!decodepixels(pixels, mask))
            return false;
    }
    if (storedwidth == 0 || storedheight == 0 || (storedwidth == rect.width && storedheight == rect.height))
        return false;
    // Half the difference, rounded toward minus infinity.
    auto half = [](int32_t d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); };
    rect.x = int16_t(rect.x + half(int32_t(rect.width) - storedwidth));
    rect.y = int16_t(rect.y + half(int32_t(rect.height) - storedheight));
    rect.width = storedwidth;
    rect.height = storedheight;
    return true;
}

void KXImage::reopen()
{
    if (opened == 0)
        return;
    const KXRectangle before = rect;
    freeopened();
    restartanimation();
    takestoredsize();
    if (!resizeparent())
        redrawme(KXU_union_rect(before, rect), false);
}

void KXImage::close()
{
    if (opened == 1) {
        canceldraw();
        endsel();
        if (state & IS_MAGNIFY)
            endmag(false);
        recompress();
        freeopened();
        // The frames go with the opened form: the animation stops at the first frame.
        KXscreen_cancelmessageobject(this, KXM_internal);
        gifframes.reset();
        currentframe = 0;
        state &= ~uint32_t(IS_ANIM_BACKWARDS | IS_ANIM_WAITING);
    }
    KXControl::close();
}

void KXImage::restartanimation()
{
    // The marching ants of a paint selection share the timer.
    if (!hasselection())
        KXscreen_cancelmessageobject(this, KXM_internal);
    currentframe = 0;
    loopsleft = repeatcount;
    state &= ~uint32_t(IS_ANIM_BACKWARDS);
    state |= IS_ANIM_WAITING;
}

uint16_t KXImage::framedelay() const
{
    uint32_t hundredths = 1;
    if (gifframes != nullptr && currentframe >= 0 && size_t(currentframe) < gifframes->frames.size())
        hundredths = gifframes->frames[size_t(currentframe)].delay;
    if (hundredths < 1)
        hundredths = 1;
    // The timer counts 16 bits of milliseconds.
    return hundredths > 6553 ? uint16_t(65535) : uint16_t(hundredths * 10);
}

void KXImage::armanimation()
{
    KXscreen_addtimer(this, KXM_internal, framedelay());
}

void KXImage::animate()
{
    // A hidden image still animates for the buttons that show it as their icon.
    if (opened == 0 || (!getflag(F_VISIBLE) && users.empty()) || loopsleft == 0 || nframes <= 1 ||
        gifframes == nullptr)
        return;
    resetframe((state & IS_ANIM_BACKWARDS) ? currentframe - 1 : currentframe + 1);
    if (loopsleft != 0)
        armanimation();
}

void KXImage::resetframe(int32_t frame)
{
    if (opened == 0 || nframes <= 0 || frame == currentframe)
        return;
    // The frame stays while a visual effect plays in the stack's window: a redraw would draw
    // over the effect's frames.
    KXStack *stack = getstack();
    if (stack != nullptr && stack->getstate(CS_EFFECT_RUNNING))
        return;
    if (frame >= 0 && frame < nframes) {
        currentframe = int16_t(frame);
    } else {
        if (loopsleft == 0)
            return;
        int32_t next;
        if (getflag(F_PALINDROME_FRAMES)) {
            const bool backwards = (state & IS_ANIM_BACKWARDS) != 0;
            state ^= IS_ANIM_BACKWARDS;
            next = backwards ? 1 : nframes - 2;
        } else {
            next = frame < 0 ? nframes - 1 : 0;
        }
        // The last loop ends on the frame it reached.
        if (loopsleft > 0 && --loopsleft == 0)
            return;
        currentframe = int16_t(next < 0 ? 0 : next >= nframes ? nframes - 1 : next);
    }
    // A user's redraw may end its use of the image: the list is walked as it was.
    const std::vector<KXDLlist *> told(users);
    for (KXDLlist *user : told)
        if (std::find(users.begin(), users.end(), user) != users.end())
            user->drawframe(nullptr);
    redrawme(rect, true);
}

void KXImage::setrect(const KXRectangle &nrect)
{
    KXRectangle r = nrect;
    if (opened != 0 && nframes > 1) {
        r.width = rect.width;
        r.height = rect.height;
    }
    KXControl::setrect(r);
}

void KXImage::draw(KXContext *context, const KXRectangle &dirty, bool isolated)
{
    // A border or a picture is drawn inside a layer so that the ink and opacity apply to the
    // result as a whole.
    bool layer = getflag(F_SHOW_BORDER) || getkind() == F_PICT;
    if (!isolated) {
        context->setfunction(ink);
        context->setopacity(uint8_t(blendlevel * 255 / 100));
        if (layer)
            context->begin(false);
    }
    drawme(context, int16_t(dirty.x - rect.x), int16_t(dirty.y - rect.y), dirty.width, dirty.height, dirty.x,
           dirty.y);
    if (getflag(F_SHOW_BORDER)) {
        if (getflag(F_3D))
            draw3d(context, rect, 2, borderwidth);
        else
            drawborder(context, rect, borderwidth);
    }
    if (!isolated && layer)
        context->end();
    if (!isolated) {
        drawsel(context);
        if (state & CS_SELECTED)
            drawselected(context, KXselectioncolor);
        if (state & IS_MAGNIFY)
            drawmagrect(context);
    }
}

void KXImage::drawme(KXContext *context, int16_t sx, int16_t sy, uint16_t width, uint16_t height, int16_t dx,
                     int16_t dy)
{
    if (getkind() == F_PICT) {
        const std::vector<uint8_t> &b = getblob(0);
        KXRectangle frame{int16_t(dx - sx), int16_t(dy - sy), rect.width, rect.height};
        KXRectangle dest{dx, dy, width, height};
        context->drawpict(const_cast<uint8_t *>(b.data()), uint32_t(b.size()), false, frame, dest);
        return;
    }
    // A closed image is drawn from a form made for this draw only.
    std::unique_ptr<Opened> once;
    Opened *o = useopened(once);
    // The animation of an open image starts at its first draw.
    if ((state & IS_ANIM_WAITING) && opened != 0) {
        state &= ~uint32_t(IS_ANIM_WAITING);
        if (nframes > 1 && loopsleft != 0 && gifframes != nullptr)
            armanimation();
    }
    if (state & IS_FILE_NOT_LOADED) {
        // The file could not be read: a grey stipple of the foreground colour on white.
        KXColor white = context->getwhite();
        context->setbackground(white);
        setforeground(context, 0, false, false);
        context->setfillstyle(KX_FILL_OPAQUE_STIPPLED, nullptr, 0, 0);
        context->fillrect(KXRectangle{dx, dy, width, height});
        context->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        return;
    }
    // A supplied image pixmap shows as it is, through the supplied mask when there is one.
    if (drawable *given = suppliedimagepixmap()) {
        context->drawalphaimage(nullptr, nullptr, suppliedmaskpixmap(), given, sx, sy, width, height, dx, dy);
        return;
    }
    if (o == nullptr || !o->ok || o->pixels.width == 0 || o->pixels.height == 0 || !makepixmaps(*o))
        return;
    // A supplied mask takes the place of the picture's own mask and alpha.
    if (drawable *givenmask = suppliedmaskpixmap()) {
        context->drawalphaimage(nullptr, nullptr, givenmask, o->image, sx, sy, width, height, dx, dy);
        return;
    }
    KXBitmap alpha{};
    if (!o->alpha.empty()) {
        alpha.width = o->pixels.width;
        alpha.height = o->pixels.height;
        alpha.depth = 8;
        alpha.bits_per_pixel = 8;
        alpha.bytes_per_line = o->alpharow;
        alpha.data = o->alpha.data();
    }
    context->drawalphaimage(nullptr, o->alpha.empty() ? nullptr : &alpha, o->mask, o->image, sx, sy, width,
                            height, dx, dy);
}

bool KXImage::getwindowshape(std::vector<uint8_t> &shape, uint16_t &width, uint16_t &height)
{
    setflag(true, F_I_ALWAYS_BUFFER);
    open();
    const KXPixels *p = openedpixels();
    if (p != nullptr && p->width != 0 && p->height != 0) {
        width = p->width;
        height = p->height;
        size_t n = size_t(width) * height;
        shape.resize(n);
        for (size_t i = 0; i < n; i++)
            shape[i] = (!p->alpha.empty() ? p->alpha[i] > 127 : p->opaque(i)) ? 1 : 0;
    }
    close();
    return true;
}
