// The screen device's pixmaps and drawing contexts without a user interface: pixmaps are real
// 32-bit (or 1-bit mask) surfaces in memory and memory contexts draw real pixels, so that
// images and snapshots work in script mode; windows have no contexts here.
#include "offscreen.h"
#include "uidc.h"

KXContextColors KXUIDC::contextcolors() const
{
    if (!display || !opened)
        return KXG_defaultcolors();
    KXContextColors c;
    c.black = black_pixel;
    c.white = white_pixel;
    c.gray = gray_pixel;
    c.background = background_pixel;
    return c;
}

drawable *KXUIDC::createpixmap(uint16_t width, uint16_t height, uint16_t depth, bool)
{
    return KXG_pixmap_create(width, height, depth == 1 ? 1 : 32);
}

void KXUIDC::freepixmap(drawable *&pixmap)
{
    if (KXG_pixmap_surface(pixmap) != nullptr)
        KXG_pixmap_destroy(pixmap);
    pixmap = nullptr;
}

bool KXUIDC::lockpixmap(drawable *pixmap, void *&data, uint32_t &stride)
{
    KXSurface *s = KXG_pixmap_surface(pixmap);
    if (s == nullptr)
        return false;
    data = s->pixels;
    stride = s->stride;
    return true;
}

KXContext *KXUIDC::createcontext(drawable *target, KXBitmap *alpha)
{
    KXSurface *s = KXG_pixmap_surface(target);
    if (s == nullptr || s->depth != 32)
        return nullptr;
    KXQuickDrawContext *c = KXQuickDrawContext::create_with_surface(s, false, true, contextcolors());
    if (c != nullptr)
        c->setexternalalpha(alpha);
    return c;
}

KXContext *KXUIDC::createcontext(drawable *target, bool alpha, bool transient)
{
    KXSurface *s = KXG_pixmap_surface(target);
    if (s == nullptr || s->depth != 32)
        return nullptr;
    return KXQuickDrawContext::create_with_surface(s, transient, alpha, contextcolors());
}

KXContext *KXUIDC::creatememorycontext(uint16_t width, uint16_t height, bool alpha, bool transient)
{
    return KXQuickDrawContext::create_with_parameters(width, height, transient, alpha, contextcolors());
}

void KXUIDC::freecontext(KXContext *context)
{
    delete context;
}
