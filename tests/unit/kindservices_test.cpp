// What the object model asks of every kind without knowing it: the copy of a clip for a copied
// stack, the picture an object puts on the clipboard, the menu questions of a control and the
// window shape of a picture. Each kind's answer is checked against the kind itself, so that a
// default of the base that a kind should override (or one it should keep) shows here.
#include "support/objecttree.h"

#include "audioclip.h"
#include "button.h"
#include "image.h"
#include "kinds.h"
#include "sharedstring.h"
#include "videoclip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace kxtest;

class KindServicesTest : public World
{
};

bool isclip(Chunk_term type)
{
    return type == CT_AUDIO_CLIP || type == CT_VIDEO_CLIP;
}

TEST_F(KindServicesTest, EveryKindAnswersForItself)
{
    for (size_t i = 0; i < KXnkinds; i++) {
        const KXKind &kind = KXkinds[i];
        if (kind.make == nullptr)
            continue;
        std::unique_ptr<KXObject> object(kind.make());
        ASSERT_NE(object, nullptr) << kind.word;
        // Only the clips, which a stack holds outside its cards, copy themselves for a copied
        // stack; the copy is a new object of the same kind.
        std::unique_ptr<KXObject> copy(object->copyclip());
        EXPECT_EQ(copy != nullptr, isclip(kind.type)) << kind.word;
        if (copy != nullptr) {
            EXPECT_NE(copy.get(), object.get()) << kind.word;
            EXPECT_EQ(copy->gettype(), kind.type) << kind.word;
        }
        // A new object has no picture to put on the clipboard, an empty image included.
        KXSharedString *picture = object->getclipboardimage();
        EXPECT_EQ(picture, nullptr) << kind.word;
        if (picture != nullptr)
            picture->Release();
        if (!kind.control)
            continue;
        // A new control is no cascade item, not reported by name, and only an image has a
        // window shape (empty while it has no picture).
        KXControl *control = static_cast<KXControl *>(object.get());
        control->preparemenu();
        EXPECT_FALSE(control->iscascadeitem()) << kind.word;
        EXPECT_FALSE(control->isitembyname()) << kind.word;
        EXPECT_FALSE(control->ismenuopen()) << kind.word;
        // Another kind's state bit at the value of a button's open menu is no open menu.
        control->setstate(true, CS_MENU_OPEN);
        EXPECT_EQ(control->ismenuopen(), kind.type == CT_BUTTON) << kind.word;
        control->setstate(false, CS_MENU_OPEN);
        std::vector<uint8_t> shape;
        uint16_t width = 7, height = 7;
        EXPECT_EQ(control->getwindowshape(shape, width, height), kind.type == CT_IMAGE) << kind.word;
        EXPECT_TRUE(shape.empty()) << kind.word;
        EXPECT_EQ(width, 7) << kind.word;
        EXPECT_EQ(height, 7) << kind.word;
    }
}

TEST_F(KindServicesTest, ACopiedAudioClipKeepsItsSamplesAndLoudness)
{
    KXAudioClip clip;
    clip.setname_cstring("boing");
    clip.data = "samples";
    clip.samplerate = 22050;
    clip.playloudness = 40;
    std::unique_ptr<KXObject> copy(clip.copyclip());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->gettype(), CT_AUDIO_CLIP);
    const KXAudioClip &c = static_cast<const KXAudioClip &>(*copy);
    EXPECT_STREQ(c.getname(), "boing");
    EXPECT_EQ(c.data, "samples");
    EXPECT_EQ(c.samplerate, 22050);
    EXPECT_EQ(c.playloudness, 40);
}

TEST_F(KindServicesTest, AButtonIsAMenuItemByItsMenuModeAndItemsByName)
{
    KXButton button;
    struct Case {
        uint8_t menumode;
        bool byname;
        bool cascade;
    } cases[] = {
        {0, false, false},
        {WM_CASCADE, false, true},
        {WM_PULLDOWN, true, false},
        {WM_CASCADE, true, true},
    };
    for (const Case &c : cases) {
        button.menumode = c.menumode;
        button.itemsbyname = c.byname;
        EXPECT_EQ(button.iscascadeitem(), c.cascade) << int(c.menumode);
        EXPECT_EQ(button.isitembyname(), c.byname) << int(c.menumode);
    }
}

// A 3 x 1 picture: an alpha above 127 is inside the shape, 127 and below outside; without alpha
// the mask decides.
TEST_F(KindServicesTest, AnImagesWindowShapeIsWhereItsPictureIsOpaque)
{
    KXImage image;
    KXPixels p;
    p.width = 3;
    p.height = 1;
    p.pixels.assign(3, 0xFF0000);
    p.alpha = {255, 128, 127};
    image.storepixels(p, KXCompression());
    image.setrect({0, 0, 3, 1});
    std::vector<uint8_t> shape;
    uint16_t width = 0, height = 0;
    ASSERT_TRUE(image.getwindowshape(shape, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(shape, (std::vector<uint8_t>{1, 1, 0}));
    // The image stays closed, keeping its buffer so that the shape follows its changes.
    EXPECT_EQ(static_cast<KXObject &>(image).getopened(), 0);
    EXPECT_TRUE(image.getflag(F_I_ALWAYS_BUFFER));
}

TEST_F(KindServicesTest, AnImageWithAPictureGivesTheClipboardAPicture)
{
    KXImage image;
    KXPixels p;
    p.width = 2;
    p.height = 2;
    p.pixels.assign(4, 0x00FF00);
    image.storepixels(p, KXCompression());
    image.setrect({0, 0, 2, 2});
    KXSharedString *picture = image.getclipboardimage();
    ASSERT_NE(picture, nullptr);
    // Kept in the engine's own form, the picture goes out as the bytes of a PNG file.
    ASSERT_GE(picture->GetLength(), 8u);
    EXPECT_EQ(memcmp(picture->GetBytes(), "\x89PNG\r\n\x1a\n", 8), 0);
    picture->Release();
}

} // namespace
