// Object lookup in a stack: ids before names, the family before the dispatcher, substacks by name
// and number, alternate ids, and stacks named in stackFiles loaded from their files.

#include "support/objecttree.h"

#include "audioclip.h"
#include "button.h"
#include "stackfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

using namespace kxtest;

// A stack whose alternate id a test sets.
class AltStack : public KXStack
{
  public:
    void setalternate(uint16_t id) { altid = id; }
};

class StackLookupTest : public World
{
  protected:
    KXButton *button(KXStack *stack, const char *name, uint32_t id)
    {
        KXButton *b = new KXButton;
        b->setname_cstring(name);
        b->setid(id);
        stack->appendcontrol(b);
        return b;
    }
};

TEST_F(StackLookupTest, IdsBeforeNamesAndTheFamilyBeforeOthers)
{
    KXStack *main = newstack("Main");
    KXStack *sub = newstack("Sub", main);
    main->appendsubstack(sub);
    KXStack *other = newstack("Other");
    KXButton *named = button(main, "1005", 2000);
    KXButton *byid = button(sub, "b", 1005);
    KXButton *far = button(other, "far", 3000);

    // A name that is a number is tried as an id first, across the family.
    EXPECT_EQ(main->getobjname(CT_BUTTON, KXString("1005")), byid);
    EXPECT_EQ(main->getobjname(CT_BUTTON, KXString("2000")), named);
    EXPECT_EQ(sub->getobjid(CT_BUTTON, 2000), named);
    // Other stacks through the dispatcher.
    EXPECT_EQ(main->getobjid(CT_BUTTON, 3000), far);
    EXPECT_EQ(main->getobjid(CT_LAYER, 3000), far);
    EXPECT_EQ(main->getobjid(CT_FIELD, 3000), nullptr);
    // Id 0 finds nothing without searching.
    EXPECT_EQ(main->getobjid(CT_AUDIO_CLIP, 0), nullptr);
    EXPECT_EQ(main->getobjid(CT_BUTTON, 0), nullptr);

    KXAudioClip *clip = new KXAudioClip;
    clip->setname_cstring("Ding");
    main->appendaclip(clip);
    EXPECT_EQ(clip->getparent(), main);
    EXPECT_NE(clip->getid(), 0u);
    EXPECT_EQ(sub->getobjid(CT_AUDIO_CLIP, clip->getid()), clip);
    EXPECT_EQ(sub->getobjname(CT_AUDIO_CLIP, KXString("ding")), clip);
    EXPECT_EQ(sub->getobjname(CT_VIDEO_CLIP, KXString("ding")), nullptr);
    main->removeaclip(clip);
    delete clip;
}

TEST_F(StackLookupTest, SubstacksByNameNumberAndAlternateId)
{
    KXStack *main = newstack("Main");
    KXStack *a = newstack("A", main);
    main->appendsubstack(a);
    AltStack *b = new AltStack;
    b->setname_cstring("B");
    main->appendsubstack(b);
    b->setalternate(77);

    EXPECT_EQ(main->findsubstackname(KXString("Main")), main);
    EXPECT_EQ(main->findsubstackname(KXString("2")), b);
    // A substack finds a sibling by name through its main stack, but numbers count its own.
    EXPECT_EQ(a->findsubstackname(KXString("b")), b);
    EXPECT_EQ(a->findsubstackname(KXString("1")), nullptr);
    EXPECT_EQ(a->findsubstackid(77), b);
    EXPECT_EQ(a->findsubstackid(0), nullptr);
    EXPECT_EQ(a->findstackname(KXString("Home")), home);
}

TEST_F(StackLookupTest, StackFilesLoadTheNamedStack)
{
    char folder[] = "/tmp/kxlookupXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/lib.kx";

    KXStack *lib = newstack("Library");
    KXStack *inner = newstack("Inner", lib);
    lib->appendsubstack(inner);
    ASSERT_EQ(KXdispatcher->savestack(lib, path.c_str()), IO_NORMAL);
    ASSERT_TRUE(lib->del());
    delete lib;

    KXStack *main = newstack("Main");
    main->setstackfiles(KXString(("Library," + path + "\nInner," + path).c_str()));
    EXPECT_EQ(main->findstackfile(KXString("Nothing")), nullptr);
    KXStack *found = main->findstackfile(KXString("library"));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->getname(), "Library");
    // A substack of the file is found by its own name.
    KXStack *sub = main->findstackfile(KXString("Inner"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getparent(), found);
    // The dispatcher looks through the stackFiles of its stacks too.
    EXPECT_EQ(KXdispatcher->findstackname(KXString("Library")), found);

    unlink(path.c_str());
    rmdir(folder);
}

} // namespace

// Controls found by id stay right while the ring changes: added, removed, their ids changed on
// the ring, ids shared by two controls, kinds that do not match.
TEST_F(StackLookupTest, ControlsByIdFollowTheRing)
{
    KXStack *s = newstack("S");
    KXButton *a = button(s, "a", 10);
    KXButton *b = button(s, "b", 11);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 10, false), a);
    EXPECT_EQ(s->getcontrolid(CT_BUTTON, 11, false), b);
    EXPECT_EQ(s->getcontrolid(CT_FIELD, 11, false), nullptr);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 12, false), nullptr);

    // Added after the first lookup.
    KXButton *c = button(s, "c", 12);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 12, false), c);

    // An id changed while on the ring: found by the new id only; removing it still works and
    // leaves nothing behind that names it.
    b->setid(20);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 11, false), nullptr);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 20, false), b);
    EXPECT_TRUE(s->removecontrol(b));
    delete b;
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 20, false), nullptr);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 11, false), nullptr);

    // Two controls with one id: the first on the ring, then the other once the first is gone.
    KXButton *d = button(s, "d", 10);
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 10, false), a);
    EXPECT_TRUE(s->removecontrol(a));
    delete a;
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 10, false), d);
    // Removing a control that is not on the ring fails.
    KXButton loose;
    loose.setid(12);
    EXPECT_FALSE(s->removecontrol(&loose));
    EXPECT_EQ(s->getcontrolid(CT_LAYER, 12, false), c);
}
