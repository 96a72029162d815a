// The pattern pixmap cache: one pixmap per image, counted by its users.
#include "patterns.h"

#include "image.h"
#include "pixmap.h"
#include "stack.h"

// Shares one pattern pixmap among all users of an image. allocimage finds or makes the node and
// counts a user; freepat looks the node up by pixmap, not image, so handles can still be returned
// after forget has cleared the image pointer. Each successful alloc needs one matching freepat.
KXPixmaplist KXpatterns;
drawable *KXpenpm = nullptr;
drawable *KXbrushpm = nullptr;

// The node owns its pixmap, so erasing the node is what destroys it.
KXPixmaplist::Node::~Node()
{
    if (pixmap != nullptr)
        KXG_pixmap_destroy(pixmap);
}

KXPixmaplist::~KXPixmaplist() = default;

drawable *KXPixmaplist::allocpat(uint32_t id, KXObject *object)
{
    return object != nullptr ? allocimage(object->resolveimageid(id)) : nullptr;
}

drawable *KXPixmaplist::allocimage(KXImage *image)
{
    if (image == nullptr)
        return nullptr;
    for (const std::unique_ptr<Node> &n : nodes)
        if (n->image == image) {
            n->references++;
            return n->pixmap;
        }
    auto n = std::make_unique<Node>();
    n->image = image;
    n->pixmap = image->createpat();
    // Nothing is cached on failure, so the next request tries again.
    if (n->pixmap == nullptr)
        return nullptr;
    n->references = 1;
    nodes.push_back(std::move(n));
    return nodes.back()->pixmap;
}

void KXPixmaplist::freepat(drawable *&pixmap)
{
    if (pixmap == nullptr)
        return;
    for (size_t i = 0; i < nodes.size(); i++)
        if (nodes[i]->pixmap == pixmap) {
            // The caller's handle is cleared before the pixmap can be destroyed.
            pixmap = nullptr;
            if (--nodes[i]->references == 0)
                nodes.erase(nodes.begin() + std::ptrdiff_t(i));
            return;
        }
}

void KXPixmaplist::forget(const KXImage *image)
{
    for (const std::unique_ptr<Node> &n : nodes)
        if (n->image == image)
            n->image = nullptr;
}

uint16_t KXPixmaplist::references(const KXImage *image) const
{
    for (const std::unique_ptr<Node> &n : nodes)
        if (n->image == image)
            return n->references;
    return 0;
}
