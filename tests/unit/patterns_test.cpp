// The pattern pixmap cache: one pixmap per image shared by its users, made at the first use and
// gone with the last reference; a handle the cache does not know changes nothing.

#include "image.h"
#include "patterns.h"
#include "pixmap.h"

#include <gtest/gtest.h>

namespace
{

struct Patterns : ::testing::Test {
    KXImage a, b;
    void SetUp() override
    {
        KXPixels p;
        p.width = 2;
        p.height = 1;
        p.pixels = {0xFF0000, 0x0000FF};
        a.storepixels(p, KXCompression());
        b.storepixels(p, KXCompression());
    }
};

TEST_F(Patterns, UsersOfOneImageShareItsPixmap)
{
    KXPixmaplist cache;
    drawable *first = cache.allocimage(&a);
    drawable *second = cache.allocimage(&a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache.references(&a), 2);
    // The pixmap holds the picture, opaque.
    KXSurface *s = KXG_pixmap_surface(first);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->row(0)[0], 0xFFFF0000u);
    EXPECT_EQ(s->row(0)[1], 0xFF0000FFu);

    // Another image (as another stack's image of the same id would be) has its own.
    drawable *other = cache.allocimage(&b);
    EXPECT_NE(other, first);

    cache.freepat(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(cache.references(&a), 1);
    cache.freepat(second);
    EXPECT_EQ(cache.references(&a), 0);
    // Made anew at the next use.
    drawable *again = cache.allocimage(&a);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(cache.references(&a), 1);
    cache.freepat(again);
    cache.freepat(other);
}

TEST_F(Patterns, NullAndUnknownHandlesChangeNothing)
{
    KXPixmaplist cache;
    drawable *none = nullptr;
    cache.freepat(none);
    EXPECT_EQ(cache.allocimage(nullptr), nullptr);
    drawable *mine = cache.allocimage(&a);
    drawable *stranger = KXG_pixmap_create(1, 1, 32);
    drawable *handle = stranger;
    cache.freepat(handle);
    EXPECT_EQ(handle, stranger);
    EXPECT_EQ(cache.references(&a), 1);
    KXG_pixmap_destroy(stranger);
    cache.freepat(mine);
    // A forgotten image no longer answers for its address.
    drawable *kept = cache.allocimage(&b);
    cache.forget(&b);
    EXPECT_EQ(cache.references(&b), 0);
    drawable *fresh = cache.allocimage(&b);
    EXPECT_NE(fresh, kept);
    cache.freepat(kept);
    cache.freepat(fresh);
}

} // namespace
