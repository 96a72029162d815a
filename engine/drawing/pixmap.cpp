// 32-bit surfaces and pixmap drawables.
#include "pixmap.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace
{

// The numbered pixmaps. Numbers start high so that they are not mistaken for the small
// numbers of windows.
struct Numbers {
    // Guards live and next together, so that choosing a free number and recording its pixmap is
    // one step for other threads.
    std::mutex lock;
    // Points at pixmaps without owning them. KXG_pixmap_number adds an entry and
    // KXG_pixmap_destroy removes it.
    std::unordered_map<uint32_t, drawable *> live;
    uint32_t next = 0x10000;
};

Numbers &numbers()
{
    // Built at the first call, which C++ makes safe when several threads arrive at once.
    static Numbers n;
    return n;
}

} // namespace

KXSurface *KXG_surface_create(uint32_t width, uint32_t height, uint16_t depth)
{
    // The product is taken in 64 bits because in 32 bits a 65536 x 65536 request would wrap to 0
    // and pass the limit.
    if (uint64_t(width) * height > KX_SURFACE_MAX_PIXELS || (depth != 32 && depth != 1))
        return nullptr;
    KXSurface *s = new (std::nothrow) KXSurface;
    if (s == nullptr)
        return nullptr;
    s->width = width;
    s->height = height;
    s->depth = depth;
    // A row of depth 1 is padded to whole 32-bit words: 33 pixels take 2 words, a stride of 8.
    s->stride = depth == 32 ? width * 4 : ((width + 31) / 32) * 4;
    s->owned = true;
    size_t words = size_t(s->stride / 4) * height;
    // With no words to hold, pixels stays null and the surface still counts as made.
    if (words != 0) {
        s->pixels = new (std::nothrow) uint32_t[words];
        if (s->pixels == nullptr) {
            delete s;
            return nullptr;
        }
        memset(s->pixels, 0, words * 4);
    }
    return s;
}

KXSurface *KXG_surface_wrap(uint32_t *pixels, uint32_t width, uint32_t height, uint32_t stride)
{
    KXSurface *s = new (std::nothrow) KXSurface;
    if (s == nullptr)
        return nullptr;
    s->pixels = pixels;
    s->width = width;
    s->height = height;
    s->stride = stride & ~3u;
    s->owned = false;
    return s;
}

void KXG_surface_destroy(KXSurface *surface)
{
    if (surface == nullptr)
        return;
    if (surface->owned)
        delete[] surface->pixels;
    delete surface;
}

drawable *KXG_pixmap_create(uint32_t width, uint32_t height, uint16_t depth)
{
    KXSurface *s = KXG_surface_create(width, height, depth);
    if (s == nullptr)
        return nullptr;
    drawable *d = new (std::nothrow) drawable;
    if (d == nullptr) {
        // No drawable holds the surface yet, so it has to be freed here.
        KXG_surface_destroy(s);
        return nullptr;
    }
    d->type = KX_DRAWABLE_PIXMAP;
    d->handle = s;
    return d;
}

void KXG_pixmap_destroy(drawable *&pixmap)
{
    if (pixmap == nullptr)
        return;
    // The entry goes before the memory does, so a lookup by number can't find a pixmap that is
    // already deleted. A pixmap that was never numbered has no entry.
    if (pixmap->number != 0) {
        Numbers &n = numbers();
        std::lock_guard<std::mutex> hold(n.lock);
        n.live.erase(pixmap->number);
    }
    // The handle of a window is not a KXSurface, so for a window just the record is deleted.
    if (pixmap->type == KX_DRAWABLE_PIXMAP)
        KXG_surface_destroy(static_cast<KXSurface *>(pixmap->handle));
    delete pixmap;
    pixmap = nullptr;
}

KXSurface *KXG_pixmap_surface(const drawable *pixmap)
{
    if (pixmap == nullptr || pixmap->type != KX_DRAWABLE_PIXMAP)
        return nullptr;
    return static_cast<KXSurface *>(pixmap->handle);
}

uint32_t KXG_pixmap_number(drawable *pixmap)
{
    // Refuses null and windows in one test, before the number is read.
    if (KXG_pixmap_surface(pixmap) == nullptr)
        return 0;
    if (pixmap->number != 0)
        return pixmap->number;
    Numbers &n = numbers();
    std::lock_guard<std::mutex> hold(n.lock);
    // The next number not 0 and not held by a live pixmap (after a wrap some still are).
    while (n.next == 0 || n.live.count(n.next) != 0)
        n.next++;
    pixmap->number = n.next++;
    n.live[pixmap->number] = pixmap;
    return pixmap->number;
}

drawable *KXG_pixmap_numbered(uint32_t number)
{
    if (number == 0)
        return nullptr;
    Numbers &n = numbers();
    std::lock_guard<std::mutex> hold(n.lock);
    auto it = n.live.find(number);
    return it != n.live.end() ? it->second : nullptr;
}
