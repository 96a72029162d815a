// The records of cards, groups, controls and per-card data, written by hand from their layouts and
// round-tripped through memory; copying and pasting cards with their controls and per-card data;
// placing, pasting, deleting and undoing controls.

#include "support/objectrecords.h"
#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "button.h"
#include "carddata.h"
#include "controlrecord.h"
#include "field.h"
#include "iofile.h"
#include "magnify.h"
#include "objptr.h"
#include "scrollbar.h"
#include "sellist.h"
#include "stackfile.h"
#include "stream.h"
#include "uidc.h"
#include "undolist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace kxtest;

// A record read back and saved again gives the same bytes. (The first reading gives an object
// its default property set, so the second generation is compared.)
template <class T> std::string resaved(const std::string &bytes, const char *version)
{
    T first;
    uint32_t left;
    EXPECT_EQ(loaded(first, bytes.substr(1) + '\4', version, left), IO_NORMAL);
    std::string once = saved(first);
    T second;
    EXPECT_EQ(loaded(second, once.substr(1) + '\4', version, left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(saved(second), once);
    return once;
}

KXControl *named(KXControl *control, const char *name, KXRectangle r)
{
    control->setname_cstring(name);
    control->setrect(r);
    return control;
}

// A button and a field that keep per-card data, as background controls do.
class DataButton : public KXButton
{
  public:
    KXCdata *data = nullptr;
    ~DataButton() override
    {
        while (data != nullptr) {
            KXCdata *d = data;
            d->remove(data);
            delete d;
        }
    }
    KXControl *clone() const override { return new DataButton(*this); }
    // Each card keeps its own hilite.
    DataButton() { setflag(false, F_SHARED_HILITE); }
    DataButton(const DataButton &source) : KXButton(source) {}
    KXCdata *getdata(uint32_t cardid, bool clone) override
    {
        for (KXCdata *d : KXRing(data))
            if (d->getid() == cardid)
                return clone ? new KXCdata(*d) : d;
        return nullptr;
    }
    void replacedata(KXCdata *&ring, uint32_t cardid) override
    {
        for (KXCdata *d : KXRing(ring))
            if (d->getid() == cardid) {
                d->remove(ring);
                d->appendto(data);
                return;
            }
    }
};

class KindsTest : public World
{
  protected:
    void SetUp() override
    {
        World::SetUp();
        KXstackfileversion = 2700;
        KXencryptstring = nullptr;
    }
    void TearDown() override
    {
        KXstackfileversion = 2700;
        World::TearDown();
    }
};

// ---- card record ----

TEST_F(KindsTest, CardWritesOneObjectPointerPerControlBottomLayerFirst)
{
    KXCard *card = newcard(home, "c1");
    KXControl *a = newcontrol(home, card, "a");
    KXGroup *g = newgroup(home, card, "g", false);
    KXControl *b = newcontrol(home, card, "b");
    std::string expected = std::string(1, '\4') + objectrecord(*card) + '\7' + u32(a->getid()) + '\7' +
                           u32(g->getid()) + '\7' + u32(b->getid());
    std::string bytes = saved(*card);
    EXPECT_EQ(bytes, expected);

    // Reading stops at the first byte that is not 7 and leaves it for the next record.
    KXCard back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + '\5', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
    std::string ids;
    for (KXObjptr *p : KXRing(back.getobjptrs())) {
        ids += std::to_string(p->getid()) + " ";
        EXPECT_EQ(p->getparent(), &back);
    }
    EXPECT_EQ(ids, std::to_string(a->getid()) + " " + std::to_string(g->getid()) + " " +
                       std::to_string(b->getid()) + " ");
    EXPECT_STREQ(back.getname(), "c1");
    // Read and saved again, the card gives the same bytes.
    std::string again = saved(back);
    KXCard back2;
    ASSERT_EQ(loaded(back2, again.substr(1) + '\5', "2.7", left), IO_NORMAL);
    EXPECT_EQ(saved(back2), again);
}

TEST_F(KindsTest, OlderFormatsWriteOpaqueCardsAndReadThemOpaqueWithInkCopy)
{
    KXCard *card = newcard(home, "c1");
    card->setflag(false, F_CARD_OPAQUE);
    uint32_t flags = card->getflags();
    // The flags word follows the tag, the id and the name.
    const size_t at = 1 + 4 + s2("c1").size();
    std::string now = saved(*card);
    EXPECT_EQ(now.substr(at, 4), u32(flags));
    KXstackfileversion = 2400;
    std::string old = saved(*card);
    EXPECT_EQ(old.substr(at, 4), u32(flags | F_CARD_OPAQUE));
    EXPECT_EQ(card->getflags(), flags);

    for (const char *version : {"2.4", "1.3"}) {
        KXCard back;
        uint32_t left;
        ASSERT_EQ(loaded(back, old.substr(1) + '\5', version, left), IO_NORMAL);
        EXPECT_TRUE(back.getflag(F_CARD_OPAQUE));
        EXPECT_EQ(back.getink(), 3);
    }
    // A card of the current format keeps its flags, and its top is 0 whatever was stored.
    KXstackfileversion = 2700;
    card->setrect({5, 9, 100, 80});
    KXCard back;
    uint32_t left;
    ASSERT_EQ(loaded(back, saved(*card).substr(1) + '\5', "2.7", left), IO_NORMAL);
    EXPECT_FALSE(back.getflag(F_CARD_OPAQUE));
    EXPECT_EQ(back.getrect().x, 5);
    EXPECT_EQ(back.getrect().y, 0);
}

TEST_F(KindsTest, ClipboardFormCarriesTheControlsInEntryOrder)
{
    KXCard *card = newcard(home, "c1");
    KXButton *button = new KXButton;
    named(button, "b", {1, 2, 30, 40});
    home->appendcontrol(button);
    card->newcontrol(button, false);
    KXGroup *g = newgroup(home, card, "g", true);
    KXField *child = new KXField;
    named(child, "f", {3, 4, 50, 60});
    g->appendcontrol(child);

    IO_header *s = KXS_fakeopenwrite();
    ASSERT_EQ(card->save(s, 0, false), IO_NORMAL);
    ASSERT_EQ(card->saveobjects(s, 0), IO_NORMAL);
    std::string bytes = bytesof(s);

    // The card record, then the button (tag 8) and the group (tag 5) with its field (tag 10).
    std::string cardpart = saved(*card);
    ASSERT_EQ(bytes.substr(0, cardpart.size()), cardpart);
    std::string objects = bytes.substr(cardpart.size());
    EXPECT_EQ(objects, saved(*button) + saved(*g));
    // The field: its common record, its four margins (8) and its first indent (0).
    EXPECT_EQ(saved(*g), std::string(1, '\5') + objectrecord(*g) + '\12' + objectrecord(*child) + u16(8) +
                             u16(8) + u16(8) + u16(8) + u16(0) + '\6');

    IO_header *r = KXS_fakeopen(bytes.data() + 1, uint32_t(bytes.size() - 1));
    KXCard back;
    back.setstate(true, CS_OWN_CONTROLS);
    ASSERT_EQ(back.load(r, "2.7"), IO_NORMAL);
    ASSERT_EQ(back.loadobjects(r, "2.7"), IO_NORMAL);
    EXPECT_EQ(KXS_tell(r), int64_t(bytes.size() - 1));
    KXS_close(r);
    KXObjptr *p = back.getobjptrs();
    ASSERT_NE(p, nullptr);
    KXControl *b2 = p->getref();
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->gettype(), CT_BUTTON);
    EXPECT_STREQ(b2->getname(), "b");
    EXPECT_EQ(b2->getrect().height, 40);
    KXControl *g2 = p->next()->getref();
    ASSERT_NE(g2, nullptr);
    ASSERT_EQ(g2->gettype(), CT_GROUP);
    KXControl *f2 = static_cast<KXGroup *>(g2)->getcontrols();
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->gettype(), CT_FIELD);
    EXPECT_EQ(f2->getparent(), g2);

    // An unknown control tag in the clipboard form gives status 2.
    std::string bad = bytes.substr(1, cardpart.size() - 1) + '\2';
    IO_header *r2 = KXS_fakeopen(bad.data(), uint32_t(bad.size()));
    KXCard other;
    other.setstate(true, CS_OWN_CONTROLS);
    ASSERT_EQ(other.load(r2, "2.7"), IO_NORMAL);
    EXPECT_EQ(other.loadobjects(r2, "2.7"), IO_ERROR);
    KXS_close(r2);
}

// ---- group record ----

TEST_F(KindsTest, PlainGroupWritesTagRecordChildrenAndEndTagOnly)
{
    KXCard *card = newcard(home, "c1");
    KXGroup *g = newgroup(home, card, "g", false);
    KXButton *b = new KXButton;
    named(b, "b", {10, 10, 20, 20});
    g->appendcontrol(b);
    std::string bytes = saved(*g);
    EXPECT_EQ(bytes, std::string(1, '\5') + objectrecord(*g) + saved(*b) + '\6');

    KXGroup back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1) + '\4', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u); // the end tag is read, the next record's tag is not
    ASSERT_NE(back.getcontrols(), nullptr);
    EXPECT_EQ(back.getcontrols()->getparent(), &back);
    resaved<KXGroup>(bytes, "2.7");

    // Without the end tag the record ends at the first byte that is no child's tag.
    ASSERT_EQ(loaded(back, objectrecord(*g).substr(0) + '\4', "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 1u);
}

TEST_F(KindsTest, GroupOptionalFieldsFollowTheirFlags)
{
    KXCard *card = newcard(home, "c1");
    KXGroup *g = newgroup(home, card, "g", false);
    g->setlabel("Title", 5);
    g->setmargins(1, 2, 3, 4); // left, top, right, bottom
    g->setflag(true, F_MARGINS);
    g->setsprop(P_BOUNDINGRECT, KXString("10,20,110,70"));
    ASSERT_TRUE(g->getflag(F_BOUNDING_RECT | F_LABEL));
    std::string fields =
        s2("Title") + u16(1) + u16(3) + u16(2) + u16(4) + u16(10) + u16(20) + u16(100) + u16(50);
    std::string bytes = saved(*g);
    EXPECT_EQ(bytes, std::string(1, '\5') + objectrecord(*g) + fields + '\6');

    KXGroup back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1), "2.7", left), IO_NORMAL);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(std::string(back.getlabel(), back.getlabelsize()), "Title");
    EXPECT_EQ(back.getleftmargin(), 1);
    EXPECT_EQ(back.gettopmargin(), 2);
    EXPECT_EQ(back.getrightmargin(), 3);
    EXPECT_EQ(back.getbottommargin(), 4);
    EXPECT_EQ(back.getminrect().x, 10);
    EXPECT_EQ(back.getminrect().height, 50);
    std::string again = resaved<KXGroup>(bytes, "2.7");
    EXPECT_EQ(again.substr(again.size() - fields.size() - 1), fields + '\6');

    // Margins that are all the default clear the flag on reading: the next save omits them.
    KXGroup plain;
    plain.setflag(true, F_MARGINS);
    std::string withmargins = saved(plain);
    KXGroup reread;
    ASSERT_EQ(loaded(reread, withmargins.substr(1), "2.7", left), IO_NORMAL);
    EXPECT_FALSE(reread.getflag(F_MARGINS));
    EXPECT_EQ(withmargins.substr(withmargins.size() - 9), u16(4) + u16(4) + u16(4) + u16(4) + '\6');
    // The margins are gone (the empty default set that reading made stores nothing).
    EXPECT_EQ(saved(reread).size() + 8, withmargins.size());
}

TEST_F(KindsTest, GroupScrollbarRecordsFillVerticalThenHorizontalThenChildren)
{
    KXGroup g;
    g.setflag(true, F_VSCROLLBAR | F_HSCROLLBAR);
    KXScrollbar v, h, third;
    named(&v, "v", {0, 0, 16, 100});
    named(&h, "h", {0, 0, 100, 16});
    named(&third, "third", {0, 0, 10, 10});
    std::string bytes = std::string(1, '\5') + objectrecord(g) + saved(v) + saved(h) + saved(third) + '\6';

    KXGroup back;
    uint32_t left;
    ASSERT_EQ(loaded(back, bytes.substr(1), "2.7", left), IO_NORMAL);
    ASSERT_NE(back.getvscrollbar(), nullptr);
    ASSERT_NE(back.gethscrollbar(), nullptr);
    EXPECT_STREQ(back.getvscrollbar()->getname(), "v");
    EXPECT_STREQ(back.gethscrollbar()->getname(), "h");
    EXPECT_TRUE(back.getvscrollbar()->getstate(CS_NO_MESSAGES));
    EXPECT_EQ(back.getscrollbarwidth(), 16);
    ASSERT_NE(back.getcontrols(), nullptr);
    EXPECT_STREQ(back.getcontrols()->getname(), "third");
    resaved<KXGroup>(bytes, "2.7");

    // Without the flags every scrollbar is an ordinary child.
    KXGroup none;
    std::string plain = std::string(1, '\5') + objectrecord(none) + saved(v) + saved(h) + '\6';
    KXGroup back2;
    ASSERT_EQ(loaded(back2, plain.substr(1), "2.7", left), IO_NORMAL);
    EXPECT_EQ(back2.getvscrollbar(), nullptr);
    EXPECT_EQ(back2.gethscrollbar(), nullptr);
}

TEST_F(KindsTest, FirstFormatGroupThatOnlySurroundsItsChildrenLosesBorderAndOpacity)
{
    KXstackfileversion = 2400; // no trailing byte, as in the oldest files
    KXGroup g;
    g.setrect({10, 10, 100, 50});
    g.setflag(true, F_SHOW_BORDER | F_OPAQUE);
    KXScrollbar child;
    named(&child, "b", {10, 10, 100, 50});
    // Without traversalOn: such old files kept a focusable scrollbar's focus border in its rect.
    child.setflag(false, F_TRAVERSAL_ON);
    std::string bytes = objectrecord(g) + saved(child) + '\6';
    for (const char *version : {"1.0", "2.4"}) {
        KXGroup back;
        uint32_t left;
        ASSERT_EQ(loaded(back, bytes, version, left), IO_NORMAL);
        bool old = strcmp(version, "1.0") == 0;
        EXPECT_EQ(back.getflag(F_SHOW_BORDER), !old) << version;
        EXPECT_EQ(back.getflag(F_OPAQUE), !old) << version;
    }
}

TEST_F(KindsTest, AMagnifierIsItsTagAndTheCommonRecord)
{
    // Tag 16, the control's common record and its property sets: read back as a magnifier.
    KXMagnify m;
    named(&m, "view", {0, 0, 256, 256});
    const std::string bytes = saved(m);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(uint8_t(bytes[0]), OT_MAGNIFY);
    KXGroup g;
    uint32_t left;
    ASSERT_EQ(loaded(g, objectrecord(g) + bytes + '\6', "2.7", left), IO_NORMAL);
    KXControl *c = g.getcontrols();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->gettype(), CT_MAGNIFIER);
    EXPECT_STREQ(c->getname(), "view");
    EXPECT_EQ(c->getrect().width, 256);
    EXPECT_EQ(saved(*c), bytes);
}

TEST_F(KindsTest, DamagedGroupAndCardRecordsFailWithoutHarm)
{
    KXCard *card = newcard(home, "c1");
    KXGroup *g = newgroup(home, card, "g", false);
    g->setlabel("L", 1);
    KXGroup *inner = new KXGroup;
    named(inner, "inner", {1, 1, 5, 5});
    g->appendcontrol(inner);
    KXButton *b = new KXButton;
    named(b, "b", {1, 1, 5, 5});
    inner->appendcontrol(b);
    std::string bytes = saved(*g).substr(1);
    // Truncated at every byte: never normal, nothing leaks (the sanitizer run checks).
    for (size_t n = 0; n < bytes.size(); n++) {
        KXGroup back;
        uint32_t left;
        EXPECT_NE(loaded(back, bytes.substr(0, n), "2.7", left), IO_NORMAL) << n;
    }
    std::string cardbytes = saved(*card).substr(1);
    for (size_t n = 0; n < cardbytes.size(); n++) {
        KXCard back;
        uint32_t left;
        EXPECT_NE(loaded(back, cardbytes.substr(0, n), "2.7", left), IO_NORMAL) << n;
    }
    // A magnifier's record and a colour palette's, each cut after its tag, are not read whole.
    KXGroup empty;
    std::string one = objectrecord(empty);
    KXGroup back;
    uint32_t left;
    EXPECT_NE(loaded(back, one + '\20', "2.7", left), IO_NORMAL);
    KXGroup withpalette;
    EXPECT_EQ(loaded(withpalette, one + '\21', "2.7", left), IO_EOF);

    // Groups nested without end are refused before the machine stack runs out.
    std::string nested;
    for (int i = 0; i < 5000; i++)
        nested += one + '\5';
    KXGroup deep;
    EXPECT_EQ(loaded(deep, nested, "2.7", left), IO_ERROR);
}

// ---- per-card data ----

TEST_F(KindsTest, CardDataRecords)
{
    struct Case {
        const char *what;
        uint8_t type;
        uint32_t id;
        const char *text; // plain text, or null
        bool hilite;
        uint32_t partid;
        std::string expected;
    };
    const Case cases[] = {
        {"button", CD_BUTTON_TAG, 7, nullptr, true, 0, std::string(1, '\11') + u32(7) + '\1'},
        {"field paragraphs", CD_FIELD_TAG, 7, nullptr, false, 0, std::string(1, '\13') + u32(7)},
        {"plain text", CD_FIELD_TAG, 7, "a\nb", false, 0,
         std::string(1, '\13') + u32(0x80000007u) + s1("a\nb")},
        {"the saved card", CD_BUTTON_TAG, 7, nullptr, false, 7, std::string(1, '\11') + u32(0) + '\0'},
        {"another card", CD_BUTTON_TAG, 8, nullptr, true, 7, std::string()},
    };
    for (const Case &c : cases) {
        KXCdata d(c.id);
        d.setset(c.hilite);
        if (c.text != nullptr) {
            char *t = new char[strlen(c.text) + 1];
            strcpy(t, c.text);
            d.setplaintext(t);
        }
        IO_header *s = KXS_fakeopenwrite();
        ASSERT_EQ(d.save(s, c.type, c.partid), IO_NORMAL) << c.what;
        EXPECT_EQ(bytesof(s), c.expected) << c.what;
    }

    // setid keeps the plain-text bit; getid never shows it.
    KXCdata plain(0);
    plain.setplaintext(nullptr);
    plain.setid(12);
    EXPECT_EQ(plain.getid(), 12u);
    EXPECT_EQ(plain.getstoredid(), 0x8000000Cu);

    // A hilite byte of 2 is hilited; the field's record ends at the first byte that is not 12.
    KXButton button;
    KXField field;
    std::string hilite = u32(5) + '\2' + '\11';
    IO_header *r = KXS_fakeopen(hilite.data(), uint32_t(hilite.size()));
    KXCdata hb;
    ASSERT_EQ(hb.load(r, &button, "2.7"), IO_NORMAL);
    KXS_close(r);
    EXPECT_TRUE(hb.getset());
    EXPECT_EQ(hb.getid(), 5u);

    std::string fieldbytes = u32(5) + '\13';
    r = KXS_fakeopen(fieldbytes.data(), uint32_t(fieldbytes.size()));
    KXCdata fd;
    ASSERT_EQ(fd.load(r, &field, "2.7"), IO_NORMAL);
    EXPECT_EQ(KXS_tell(r), 4);
    KXS_close(r);

    std::string text = u32(0x80000009u) + s1("x\ny");
    r = KXS_fakeopen(text.data(), uint32_t(text.size()));
    KXCdata td;
    ASSERT_EQ(td.load(r, &field, "2.7"), IO_NORMAL);
    KXS_close(r);
    EXPECT_EQ(td.getid(), 9u);
    EXPECT_STREQ(td.getplaintext(), "x\ny");
    KXCdata copy(td);
    EXPECT_STREQ(copy.getplaintext(), "x\ny");
    EXPECT_NE(copy.getplaintext(), td.getplaintext());
    EXPECT_EQ(copy.getstoredid(), td.getstoredid());

    // Truncated records fail.
    for (size_t n = 0; n < text.size(); n++) {
        r = KXS_fakeopen(text.data(), uint32_t(n));
        KXCdata t;
        EXPECT_NE(t.load(r, &field, "2.7"), IO_NORMAL) << n;
        KXS_close(r);
    }
}

// ---- cloning and pasting cards ----

TEST_F(KindsTest, CloningACardSharesItsBackgroundsInItsStackAndCopiesThemElsewhere)
{
    std::vector<KXCard *> cards = numberedcards(home, 1);
    KXCard *card = cards[0];
    KXGroup *bg = newgroup(home, card, "bg", false);
    KXControl *own = newcontrol(home, card, "own");

    KXCard *copy = card->clone(true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getparent(), home);
    EXPECT_NE(copy->getid(), card->getid());
    KXObjptr *p = copy->getobjptrs();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getid(), bg->getid());
    EXPECT_EQ(p->getref(), bg);
    KXControl *owncopy = p->next()->getref();
    ASSERT_NE(owncopy, nullptr);
    EXPECT_NE(owncopy, own);
    EXPECT_NE(owncopy->getid(), own->getid());
    EXPECT_STREQ(owncopy->getname(), "own");
    EXPECT_EQ(home->getcontrolid(CT_LAYER, owncopy->getid(), false), owncopy);
    EXPECT_FALSE(copy->getstate(CS_OWN_CONTROLS));

    // Into another stack the background is copied too, under a new id there.
    KXStack *other = newstack("Other");
    numberedcards(other, 1);
    KXdefaultstackptr = other;
    KXCard *far = card->clone(true, true);
    KXdefaultstackptr = home;
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->getparent(), other);
    KXControl *bgcopy = far->getobjptrs()->getref();
    ASSERT_NE(bgcopy, nullptr);
    EXPECT_NE(bgcopy, bg);
    EXPECT_EQ(bgcopy->gettype(), CT_GROUP);
    EXPECT_EQ(other->getcontrolid(CT_LAYER, bgcopy->getid(), false), bgcopy);

    // Without controls, with attach: a new card with the backgrounds of the current card.
    KXCard *fresh = card->clone(true, false);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh->getobjptrs(), nullptr);
    EXPECT_EQ(fresh->getobjptrs()->getid(), bg->getid());
}

TEST_F(KindsTest, UndoingACardDeletionRestoresItsIds)
{
    std::vector<KXCard *> cards = numberedcards(home, 2);
    KXCard *card = cards[1];
    KXControl *own = newcontrol(home, card, "own");
    uint32_t cardid = card->getid(), ownid = own->getid();
    ASSERT_TRUE(card->del());
    ASSERT_TRUE(card->getstate(CS_OWN_CONTROLS));

    KXCard *back = card->clone(true, true);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getid(), cardid);
    EXPECT_EQ(home->getcardid(cardid), back);
    KXControl *c = back->getobjptrs()->getref();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getid(), ownid);
    EXPECT_EQ(home->getcontrolid(CT_LAYER, ownid, false), c);
    // The deleted card gave its ids away.
    EXPECT_EQ(card->getid(), 0u);
    EXPECT_EQ(own->getid(), 0u);
    delete card;
}

TEST_F(KindsTest, PastingACardGivesNewIdsAndMovesItsPerCardData)
{
    std::vector<KXCard *> cards = numberedcards(home, 1);
    KXCard *card = cards[0];
    DataButton *b = new DataButton;
    b->setname_cstring("b");
    home->appendcontrol(b);
    card->newcontrol(b, false);
    // The clipboard form of a copied card carries its per-card data under id 0.
    KXCard *clip = card->clone(false, true);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->getstate(CS_OWN_CONTROLS));
    DataButton *cb = static_cast<DataButton *>(clip->getobjptrs()->getref());
    ASSERT_NE(cb, nullptr);
    KXCdata *d = new KXCdata(0);
    d->setset(true);
    cb->appenddata(d);

    uint32_t before = home->newid();
    clip->paste();
    EXPECT_GT(clip->getid(), before);
    EXPECT_EQ(home->getcardid(clip->getid()), clip);
    EXPECT_EQ(clip->getparent(), home);
    EXPECT_GT(cb->getid(), before);
    EXPECT_EQ(home->getcontrolid(CT_LAYER, cb->getid(), false), cb);
    EXPECT_EQ(clip->getobjptrs()->getid(), cb->getid());
    EXPECT_EQ(d->getid(), clip->getid());
    EXPECT_FALSE(clip->getstate(CS_OWN_CONTROLS));

    // A button that shares its hilite keeps its one record under id 0.
    KXCard *clip2 = card->clone(false, true);
    DataButton *cb2 = static_cast<DataButton *>(clip2->getobjptrs()->getref());
    cb2->setflag(true, 0x10000);
    KXCdata *d2 = new KXCdata(0);
    cb2->appenddata(d2);
    clip2->paste();
    EXPECT_EQ(d2->getid(), 0u);

    // A stack that cannot be modified takes nothing.
    KXCard *clip3 = card->clone(false, true);
    home->setflag(true, F_CANT_MODIFY);
    uint32_t id3 = clip3->getid();
    clip3->paste();
    EXPECT_EQ(clip3->getid(), id3);
    for (KXCard *c : KXRing(home->getcards()))
        EXPECT_NE(c, clip3);
    home->setflag(false, F_CANT_MODIFY);
    delete clip3;
}

TEST_F(KindsTest, CloningCopiesSavedCardDataOrThePerCardDataOfTheControls)
{
    std::vector<KXCard *> cards = numberedcards(home, 1);
    KXCard *card = cards[0];
    DataButton *b = new DataButton;
    home->appendcontrol(b);
    card->newcontrol(b, false);
    KXCdata *mine = new KXCdata(card->getid());
    mine->setset(true);
    mine->appendto(b->data);
    (new KXCdata(card->getid() + 100))->appendto(b->data);

    KXCard target;
    target.clonedata(card);
    ASSERT_NE(target.getsavedata(), nullptr);
    EXPECT_EQ(target.getsavedata()->next(), target.getsavedata()); // one record: this card's
    EXPECT_TRUE(target.getsavedata()->getset());
    EXPECT_NE(target.getsavedata(), mine);

    KXCard second;
    second.clonedata(&target); // from saved data
    ASSERT_NE(second.getsavedata(), nullptr);
    EXPECT_TRUE(second.getsavedata()->getset());
    EXPECT_NE(second.getsavedata(), target.getsavedata());
}

// The buttons and fields of a background, with their hilites and texts on each card.
struct Background {
    KXGroup *group;
    KXButton *own;    // a hilite per card
    KXButton *shared; // one hilite for every card
    KXField *notes;   // a text per card
};

std::string fieldtext(KXField *f, uint32_t cardid)
{
    KXExecPoint ep;
    f->gettext(cardid, ep);
    return std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength());
}

TEST_F(KindsTest, BackgroundButtonsAndFieldsKeepTheirPerCardRecords)
{
    std::vector<KXCard *> cards = numberedcards(home, 3);
    Background bg;
    bg.group = newgroup(home, cards[0], "bg", false);
    cards[1]->newcontrol(bg.group, false);
    cards[2]->newcontrol(bg.group, false);
    bg.own = new KXButton;
    bg.own->setflag(false, F_SHARED_HILITE);
    bg.shared = new KXButton;
    bg.notes = new KXField;
    bg.notes->setflag(false, F_FIELD_SHARED_TEXT);
    for (KXControl *c : std::initializer_list<KXControl *>{bg.own, bg.shared, bg.notes}) {
        c->setid(home->newid());
        bg.group->appendcontrol(c);
    }
    const uint32_t one = cards[0]->getid(), two = cards[1]->getid(), three = cards[2]->getid();
    bg.own->sethilite(one, 1);
    bg.own->sethilite(two, 2);
    bg.own->sethilite(three, 0);
    bg.shared->sethilite(0, 1);
    ASSERT_TRUE(bg.notes->settext(one, KXString("first"), false));
    ASSERT_TRUE(bg.notes->settext(two, KXString("second"), false));

    // A copy within the stack: each control takes its own record of the first card, under the
    // copy's id; the first card keeps its own.
    KXCard *copy = cards[0]->clone(true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(bg.own->gethilite(copy->getid()), 1);
    EXPECT_EQ(bg.shared->gethilite(copy->getid()), 1);
    EXPECT_EQ(fieldtext(bg.notes, copy->getid()), "first");
    EXPECT_EQ(bg.own->gethilite(one), 1);
    EXPECT_EQ(fieldtext(bg.notes, one), "first");
    EXPECT_EQ(copy->getsavedata(), nullptr); // every record was handed out

    // Deleting the second card takes its records away with it; restoring it gives them back
    // (the mixed hilite too). The shared hilite stays with the button.
    KXCard *second = cards[1];
    ASSERT_TRUE(second->del());
    EXPECT_EQ(bg.own->finddata(two), nullptr);
    EXPECT_EQ(bg.notes->finddata(two), nullptr);
    EXPECT_NE(bg.shared->finddata(0), nullptr);
    ASSERT_NE(second->getsavedata(), nullptr);
    KXCard *back = second->clone(true, true);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getid(), two);
    EXPECT_EQ(bg.own->gethilite(two), 2);
    EXPECT_EQ(fieldtext(bg.notes, two), "second");
    EXPECT_EQ(bg.shared->gethilite(two), 1);
    delete second;

    // A card deleted for good: compacting drops its records, and a shared button keeps its
    // one record.
    bg.shared->appenddata(new KXCdata(three)); // a stray record that a shared button ignores
    ASSERT_TRUE(cards[2]->del());
    delete cards[2];
    bg.own->appenddata(new KXCdata(three));
    bg.group->compactdata();
    EXPECT_EQ(bg.own->finddata(three), nullptr);
    EXPECT_NE(bg.own->finddata(one), nullptr);
    EXPECT_NE(bg.own->finddata(two), nullptr);
    EXPECT_EQ(bg.shared->finddata(three), nullptr);
    ASSERT_NE(bg.shared->finddata(0), nullptr);
    EXPECT_EQ(bg.shared->getcarddata()->next(), bg.shared->getcarddata());
}

TEST_F(KindsTest, PastingACardRekeysOnlyTheRecordsItCarries)
{
    // The clipboard form of a card: a field whose text came under id 0, and a button that
    // carried no record. The paste gives the field's record the card's new id and makes none.
    KXCard *clip = new KXCard;
    clip->setstate(true, CS_OWN_CONTROLS);
    KXField *f = new KXField;
    f->setflag(false, F_FIELD_SHARED_TEXT);
    KXCdata *text = new KXCdata(0);
    f->appenddata(text);
    KXButton *b = new KXButton;
    b->setflag(false, F_SHARED_HILITE);
    for (KXControl *c : std::initializer_list<KXControl *>{f, b}) {
        c->setparent(clip);
        clip->newcontrol(c, false);
    }
    numberedcards(home, 1);
    clip->paste();
    ASSERT_EQ(clip->getparent(), home);
    EXPECT_EQ(f->finddata(clip->getid()), text);
    EXPECT_EQ(f->getcarddata()->next(), f->getcarddata());
    EXPECT_EQ(b->getcarddata(), nullptr);
}

TEST_F(KindsTest, PastingACardRekeysButtonsAndControlsInGroupsButNotSharedData)
{
    // Every record the clipboard card carries under id 0: a button and a field in a group, and a
    // button and a field that share theirs with every card. Only the unshared ones are bound to
    // the pasted card.
    KXCard *clip = new KXCard;
    clip->setstate(true, CS_OWN_CONTROLS);
    KXGroup *g = new KXGroup;
    g->setparent(clip);
    clip->newcontrol(g, false);
    struct Case {
        const char *label;
        KXControl *control;
        KXCdata *record;
        bool rekeyed;
    };
    KXButton *own = new KXButton, *shared = new KXButton;
    KXField *ownf = new KXField, *sharedf = new KXField;
    own->setflag(false, F_SHARED_HILITE);
    shared->setflag(true, F_SHARED_HILITE);
    ownf->setflag(false, F_FIELD_SHARED_TEXT);
    sharedf->setflag(true, F_FIELD_SHARED_TEXT);
    Case cases[] = {{"button in a group", own, new KXCdata(0), true},
                    {"field in a group", ownf, new KXCdata(0), true},
                    {"shared hilite", shared, new KXCdata(0), false},
                    {"shared text", sharedf, new KXCdata(0), false}};
    own->appenddata(cases[0].record);
    ownf->appenddata(cases[1].record);
    shared->appenddata(cases[2].record);
    sharedf->appenddata(cases[3].record);
    g->appendcontrol(own);
    g->appendcontrol(ownf);
    for (KXControl *c : std::initializer_list<KXControl *>{shared, sharedf}) {
        c->setparent(clip);
        clip->newcontrol(c, false);
    }
    numberedcards(home, 1);
    clip->paste();
    ASSERT_EQ(clip->getparent(), home);
    for (const Case &c : cases)
        EXPECT_EQ(c.record->getid(), c.rekeyed ? clip->getid() : 0u) << c.label;
}

// ---- controls: placement, pasting, deletion and undo ----

TEST_F(KindsTest, AttachPlacesNewAndClonedControls)
{
    std::vector<KXCard *> cards = numberedcards(home, 1);
    KXCard *card = cards[0];
    card->setrect({0, 0, 400, 300});
    KXButton *b = new KXButton;
    b->setrect({-1, -1, 100, 50});
    b->setparent(card);
    b->attach(KX_PLACE_CENTRED);
    EXPECT_EQ(b->getrect().x, 150);
    EXPECT_EQ(b->getrect().y, 125);
    EXPECT_NE(b->getid(), 0u);
    EXPECT_EQ(card->getobjptrs()->prev()->getref(), b);
    EXPECT_EQ(home->getcontrolid(CT_LAYER, b->getid(), false), b);

    KXControl *copy = b->clone();
    copy->setid(0);
    copy->setparent(card);
    copy->attach(KX_PLACE_OFFSET);
    EXPECT_EQ(copy->getrect().x, 182);
    EXPECT_EQ(copy->getrect().y, 157);
    EXPECT_NE(copy->getid(), b->getid());

    // A placed control stays where it is; a group owner takes it as its top child.
    KXGroup *g = newgroup(home, card, "g", true);
    KXButton *child = new KXButton;
    child->setrect({-1, -1, 10, 10});
    child->setparent(g);
    child->attach(KX_PLACE_KEEP);
    EXPECT_EQ(child->getrect().x, -1);
    EXPECT_EQ(g->getcontrols()->prev(), child);
}

TEST_F(KindsTest, PastedControlOffTheCardIsCentredOnIt)
{
    std::vector<KXCard *> cards = numberedcards(home, 1);
    KXCard *card = cards[0];
    card->setrect({0, 0, 400, 300});
    KXButton *outside = new KXButton;
    outside->setrect({1000, 1000, 100, 50});
    KXButton *inside = new KXButton;
    inside->setrect({10, 10, 100, 50});
    // Only an editable top-level window takes pasted controls.
    outside->setid(99);
    outside->paste();
    EXPECT_EQ(outside->getid(), 99u);
    EXPECT_EQ(outside->getparent(), nullptr);
    // Opening sizes the card to the stack.
    home->setrect({0, 0, 400, 300});
    home->open();
    for (KXButton *b : {outside, inside}) {
        b->setid(99);
        b->paste();
        EXPECT_EQ(b->getparent(), card);
        EXPECT_NE(b->getid(), 99u);
    }
    EXPECT_EQ(outside->getrect().x, 150);
    EXPECT_EQ(outside->getrect().y, 125);
    EXPECT_EQ(inside->getrect().x, 10);
    home->close();
}

TEST_F(KindsTest, UndoingMovesAndResizesSwapsBackAndForth)
{
    std::vector<KXCard *> cards = numberedcards(home, 1);
    KXControl *c = newcontrol(home, cards[0], "c");
    c->setrect({50, 60, 10, 10});
    _Ustruct move;
    move.type = UT_MOVE;
    move.ud.deltas.dx = 5;
    move.ud.deltas.dy = -3;
    c->undo(&move);
    EXPECT_EQ(c->getrect().x, 45);
    EXPECT_EQ(c->getrect().y, 63);
    c->undo(&move); // a second undo redoes the move
    EXPECT_EQ(c->getrect().x, 50);
    EXPECT_EQ(c->getrect().y, 60);
    c->setflag(true, F_LOCK_LOCATION);
    c->undo(&move);
    EXPECT_EQ(c->getrect().x, 50);
    c->setflag(false, F_LOCK_LOCATION);

    _Ustruct size;
    size.type = UT_SIZE;
    size.ud.rect = {1, 2, 3, 4};
    c->undo(&size);
    EXPECT_EQ(c->getrect().width, 3);
    EXPECT_EQ(size.ud.rect.width, 10);
    c->undo(&size);
    EXPECT_EQ(c->getrect().width, 10);
}

TEST_F(KindsTest, UndoingADeletionSelectsTheControlAndQueuesTheMessage)
{
    KXselected = new KXSellist;
    KXscreen = KXU_newnouidevice();
    std::vector<KXCard *> cards = numberedcards(home, 1);
    KXCard *card = cards[0];
    card->open();
    KXControl *a = newcontrol(home, card, "a");
    KXControl *c = newcontrol(home, card, "c");
    newcontrol(home, card, "b");
    ASSERT_TRUE(c->del());
    EXPECT_EQ(card->getobjptr(c), nullptr);

    _Ustruct record;
    record.type = UT_DELETE;
    record.ud.layer = 2;
    c->undo(&record);
    EXPECT_EQ(record.type, 3);
    EXPECT_EQ(card->getobjptrs()->getref(), a);
    EXPECT_EQ(card->getobjptrs()->next()->getref(), c);
    EXPECT_TRUE(KXselected->isselected(c));
    ASSERT_EQ(KXeventloop->getnmessages(), 1);
    EXPECT_STREQ(KXeventloop->getmessages()[0].message, "selectedObjectChanged");
    EXPECT_EQ(KXeventloop->getmessages()[0].object, c);

    c->undo(&record); // deleted again
    EXPECT_EQ(record.type, UT_DELETE);
    EXPECT_EQ(card->getobjptr(c), nullptr);
    EXPECT_EQ(home->getcontrolid(CT_LAYER, c->getid(), false), nullptr);
    delete KXscreen;
    KXscreen = KXU_idledevice();
    delete c;
    card->close();
    delete KXselected;
    KXselected = nullptr;
}

} // namespace
