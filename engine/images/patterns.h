// KXPixmaplist: the pattern pixmaps of images, one per image, shared by every object (and the
// paint tools' pen and brush) that uses the image as a fill pattern, with a reference count.
// A pixmap is a copy of the image's pixels at the control's size made at its first use; it
// goes when the last user gives it back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class KXImage;
class KXObject;
struct drawable;

class KXPixmaplist
{
  public:
    KXPixmaplist() = default;
    KXPixmaplist(const KXPixmaplist &) = delete;
    KXPixmaplist &operator=(const KXPixmaplist &) = delete;
    ~KXPixmaplist();

    // The pattern pixmap of the image the id names as seen from the object (the stacks of the
    // behaviours along its owner chain, then its own stack); null when there is none.
    drawable *allocpat(uint32_t id, KXObject *object);
    // The pattern pixmap of the image, made at the first use; null for no image.
    drawable *allocimage(KXImage *image);
    // Gives one reference back and clears the handle; the pixmap goes with its last reference.
    // A handle the cache does not know is left as it is.
    void freepat(drawable *&pixmap);
    // An image that goes away is forgotten: its pixmap stays with its users, and the image's
    // address cannot answer for another image later.
    void forget(const KXImage *image);
    // The users of the image's pixmap (0 when it has none).
    uint16_t references(const KXImage *image) const;

  private:
    struct Node {
        const KXImage *image = nullptr;
        drawable *pixmap = nullptr;
        uint16_t references = 0;
        ~Node();
    };
    std::vector<std::unique_ptr<Node>> nodes; // in the order they were made
};

// The one cache of the engine.
extern KXPixmaplist KXpatterns;

// The pen's and the brush's pattern pixmaps (taken from the cache), null while they paint
// with their colours.
extern drawable *KXpenpm;
extern drawable *KXbrushpm;
