// Pickles: the record envelope written by hand from its layout (magic, length, character set,
// font list, the object's record, end byte), fonts mapped into the pasting stack's font table,
// several objects in one pickle, cards with their controls, custom properties carried along, and
// damaged pickles that give no object and leave none behind.

#include "support/objecttree.h"
#include "support/recordbytes.h"

#include "button.h"
#include "iofile.h"
#include "objptr.h"
#include "sharedstring.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace kxtest;

// A null string gives "", so a failed pickle shows up as a mismatch in a comparison, not as a
// crash. The length is passed on because the data holds zero bytes, such as the font count 0, and
// a copy up to the first NUL would lose the rest.
std::string bytesof(KXSharedString *s)
{
    return s == nullptr ? std::string() : std::string(s->GetBytes(), s->GetLength());
}

// The object's own record, as its kind writes it in format 2.7.
std::string record(KXObject &object)
{
    // The format version is a global that save reads, so it is set for this one record and put
    // back below. The checks in between are EXPECT, which carries on after a failure, so the old
    // version is restored even then.
    uint16_t oldversion = KXstackfileversion;
    KXstackfileversion = 2700;
    IO_header *s = KXS_fakeopenwrite();
    EXPECT_EQ(object.save(s, 0, false), IO_NORMAL);
    // A card's save does not write its controls. They follow through saveobjects, in the same
    // stream, as a pickled card has them.
    if (object.gettype() == CT_CARD) {
        EXPECT_EQ(static_cast<KXCard &>(object).saveobjects(s, 0), IO_NORMAL);
    }
    KXstackfileversion = oldversion;
    char *bytes = nullptr;
    uint32_t length = 0;
    // The closed stream hands over its buffer, which is freed here with delete[] once the bytes
    // are copied.
    KXS_fakeclosewrite(s, bytes, length);
    std::string out(bytes != nullptr ? bytes : "", length);
    delete[] bytes;
    return out;
}

// A pickle record around a body (character set, fonts, object record, end byte).
std::string envelope(const std::string &body)
{
    // The length counts the body alone, not the 12 bytes of magic and length before it. Without
    // fonts the body is 1 + 2 + the record + 1 bytes.
    return "ORCH2700" + u32(uint32_t(body.size())) + body;
}

KXSharedString *shared(const std::string &bytes)
{
    return KXSharedString::Create(bytes.data(), uint32_t(bytes.size()));
}

// Deletes a ring of unpickled objects.
void freering(KXObject *objects)
{
    // remove takes the object out of the ring and moves the head on, so it must come before the
    // delete. The head is null after the last one, and a null ring is left alone.
    while (objects != nullptr) {
        KXObject *o = objects;
        o->remove(objects);
        delete o;
    }
}

int ringsize(KXObject *objects)
{
    int n = 0;
    for (KXObject *o : KXRing(objects)) {
        (void)o;
        n++;
    }
    return n;
}

// An object whose record cannot be written.
class Unwritable : public KXButton
{
  public:
    IO_stat save(IO_header *, uint32_t, bool) override { return IO_ERROR; }
};

// Gives each test a fresh stack with one card. The stack serves both as the origin of the pickled
// objects and, in most tests, as the stack they are pasted into.
class PicklesTest : public World
{
  protected:
    KXStack *source = nullptr;
    KXCard *card = nullptr;

    void SetUp() override
    {
        World::SetUp();
        source = newstack("Source");
        card = numberedcards(source, 1)[0];
    }

    // The button goes into the stack's list of controls first and then gets its place on the card,
    // which refers to it through an object pointer. Buttons made one after the other keep that
    // order on the card.
    KXButton *newbutton(const char *name)
    {
        KXButton *b = new KXButton;
        b->setname_cstring(name);
        source->appendcontrol(b);
        card->newcontrol(b, false);
        return b;
    }
};

TEST_F(PicklesTest, OneRecordWithoutFonts)
{
    KXButton *b = newbutton("Plain");
    KXSharedString *p = KXObject::pickle(b, 0);
    ASSERT_NE(p, nullptr);
    // The caller holds the only reference, so each test must release the pickle itself.
    EXPECT_EQ(p->GetReferences(), 1u);
    std::string body = std::string(1, '\x01') + u16(0) + record(*b) + std::string(1, '\0');
    EXPECT_EQ(bytesof(p), envelope(body));

    KXObject *objects = KXObject::unpickle(p, source);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(ringsize(objects), 1);
    EXPECT_EQ(objects->gettype(), CT_BUTTON);
    EXPECT_STREQ(objects->getname(), "Plain");
    // An unpickled object has no parent yet, even though a stack was given for its fonts. Nobody
    // else owns it, so the test must free the ring.
    EXPECT_EQ(objects->getparent(), nullptr);
    // Writing the copy again compares all that the record holds at once, without a check for each
    // field.
    EXPECT_EQ(record(*objects), record(*b));
    freering(objects);
    p->Release();
}

// The record is format 2.7 whatever format stacks are being saved in.
TEST_F(PicklesTest, RecordsAreAlwaysFormat27)
{
    KXButton *b = newbutton("Old");
    std::string expected = record(*b);
    uint16_t oldversion = KXstackfileversion;
    KXstackfileversion = 2400;
    KXSharedString *p = KXObject::pickle(b, 0);
    // Pickling may switch the global version for its own writing, but must leave it as it found
    // it, or the next stack would be saved in the wrong format.
    EXPECT_EQ(KXstackfileversion, 2400);
    KXstackfileversion = oldversion;
    ASSERT_NE(p, nullptr);
    // The record starts after 8 bytes of magic, 4 of length, 1 of character set and 2 of font
    // count: 15 in all, as this button uses no font.
    EXPECT_EQ(bytesof(p).substr(15, expected.size()), expected);
    p->Release();
}

TEST_F(PicklesTest, FontsAreListedAndMappedIntoTheTargetStack)
{
    source->loadfont("Courier", 10, 0);
    source->loadfont("Geneva", 9, 0);
    source->loadfont("Helvetica", 12, 1);
    // Font indexes count from 0, so the fourth font gets 3. An index this high cannot be mistaken
    // for the index 1 it is mapped to below.
    ASSERT_EQ(source->loadfont("Times", 14, 2), 3);
    KXButton *b = newbutton("Styled");
    b->setflag(true, F_FONT);
    b->setfontindex(3);

    KXSharedString *p = KXObject::pickle(b, 0);
    ASSERT_NE(p, nullptr);
    // Only the font the button uses is listed, not the three before it: count 1, then index 3,
    // size 14, style 2 and the name. The record keeps the source's index 3, and the list tells the
    // reader which font that was.
    std::string fonts = u16(1) + u16(3) + u16(14) + u16(2) + s2("Times");
    std::string body = std::string(1, '\x01') + fonts + record(*b) + std::string(1, '\0');
    EXPECT_EQ(bytesof(p), envelope(body));

    // A stack holding the same font at index 1.
    KXStack *same = newstack("Same");
    same->loadfont("Courier", 10, 0);
    same->loadfont("Times", 14, 2);
    KXObject *objects = KXObject::unpickle(p, same);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->getfontindex(), 1);
    // The matching font was found, so none was added: the table still has its two entries.
    EXPECT_EQ(same->getnfonts(), 2);
    freering(objects);

    // A stack without it: the font is appended and the button gets its index.
    KXStack *other = newstack("Other");
    other->loadfont("Courier", 10, 0);
    objects = KXObject::unpickle(p, other);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(other->getnfonts(), 2);
    EXPECT_EQ(objects->getfontindex(), 1);
    const char *fname = nullptr;
    uint16_t size = 0, style = 0;
    other->lookupfontcache(1, fname, size, style);
    EXPECT_STREQ(fname, "Times");
    EXPECT_EQ(size, 14);
    EXPECT_EQ(style, 2);
    freering(objects);
    p->Release();
}

TEST_F(PicklesTest, SeveralObjectsGiveOneRecordEachInOrder)
{
    KXButton *first = newbutton("First");
    KXButton *second = newbutton("Second");
    KXPickleContext *context = KXObject::startpickling();
    ASSERT_NE(context, nullptr);
    KXObject::continuepickling(context, first, 0);
    KXObject::continuepickling(context, second, 0);
    KXSharedString *p = KXObject::stoppickling(context);
    ASSERT_NE(p, nullptr);
    KXSharedString *one = KXObject::pickle(first, 0);
    KXSharedString *two = KXObject::pickle(second, 0);
    // Each object has a whole envelope of its own, with magic, length and font list, so a pickle
    // of several is the single pickles laid end to end.
    EXPECT_EQ(bytesof(p), bytesof(one) + bytesof(two));
    one->Release();
    two->Release();

    KXObject *objects = KXObject::unpickle(p, source);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(ringsize(objects), 2);
    EXPECT_STREQ(objects->getname(), "First");
    EXPECT_STREQ(static_cast<KXObject *>(objects->next())->getname(), "Second");
    freering(objects);
    p->Release();
}

TEST_F(PicklesTest, NothingWrittenOrAFailedRecordGivesNoPickle)
{
    EXPECT_EQ(KXObject::stoppickling(KXObject::startpickling()), nullptr);
    EXPECT_EQ(KXObject::stoppickling(nullptr), nullptr);
    // Without a context this must simply do nothing; the test passes if the call returns.
    KXObject::continuepickling(nullptr, card, 0);
    Unwritable broken;
    EXPECT_EQ(KXObject::pickle(&broken, 0), nullptr);
    // A failed record fails the whole pickle, even after a good one.
    KXButton *good = newbutton("Good");
    KXPickleContext *context = KXObject::startpickling();
    KXObject::continuepickling(context, good, 0);
    // The good record is already written when this one fails. The failure must be remembered until
    // stoppickling, which then gives null instead of a pickle of one object.
    KXObject::continuepickling(context, &broken, 0);
    EXPECT_EQ(KXObject::stoppickling(context), nullptr);
}

TEST_F(PicklesTest, CardsCarryTheirControls)
{
    newbutton("One");
    newbutton("Two");
    KXSharedString *p = KXObject::pickle(card, 0);
    ASSERT_NE(p, nullptr);
    std::string body = std::string(1, '\x01') + u16(0) + record(*card) + std::string(1, '\0');
    EXPECT_EQ(bytesof(p), envelope(body));

    KXObject *objects = KXObject::unpickle(p, source);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->gettype(), CT_CARD);
    KXCard *copy = static_cast<KXCard *>(objects);
    std::string names;
    for (KXObjptr *o : KXRing(copy->getobjptrs())) {
        // The pointer must already lead to the copied control, as the copied card has no stack in
        // which to look it up.
        KXControl *c = o->getcached();
        ASSERT_NE(c, nullptr);
        names += std::string(c->getname()) + ",";
    }
    EXPECT_EQ(names, "One,Two,");
    EXPECT_EQ(record(*copy), record(*card));
    freering(objects);
    p->Release();
}

TEST_F(PicklesTest, CustomPropertiesTravelWithTheObject)
{
    KXExecPoint ep(card);
    ep.setsvalue(KXString("12"));
    ASSERT_EQ(card->setprop(0, P_CUSTOM, ep, KXString("uSize"), KXString(), false), ES_NORMAL);
    ep.setsvalue(KXString("blue"));
    // With a second name, the first one names a property set and the second a property in it. That
    // is why the list of sets read below holds uPrefs but not uSize.
    ASSERT_EQ(card->setprop(0, P_CUSTOM, ep, KXString("uPrefs"), KXString("uColor"), false), ES_NORMAL);
    KXSharedString *p = KXObject::pickle(card, 0);
    ASSERT_NE(p, nullptr);
    KXObject *objects = KXObject::unpickle(p, source);
    ASSERT_NE(objects, nullptr);
    KXExecPoint rp(objects);
    ASSERT_EQ(objects->getprop(0, P_CUSTOMPROPERTYSETS, rp, KXString(), false), ES_NORMAL);
    EXPECT_EQ(text(rp.getsvalue()), "uPrefs");
    // getprop takes the property's name from the value of rp and puts the result in its place, so
    // the name must be set again before each call.
    rp.setsvalue(KXString("uSize"));
    ASSERT_EQ(objects->getprop(0, P_CUSTOM, rp, KXString(), false), ES_NORMAL);
    rp.tos();
    EXPECT_EQ(text(rp.getsvalue()), "12");
    rp.setsvalue(KXString("uPrefs"));
    ASSERT_EQ(objects->getprop(0, P_CUSTOM, rp, KXString("uColor"), false), ES_NORMAL);
    EXPECT_EQ(text(rp.getsvalue()), "blue");
    freering(objects);
    p->Release();
}

TEST_F(PicklesTest, ForeignCharacterSetTurnsOnTranslation)
{
    KXButton *b = newbutton("Latin");
    KXSharedString *p = KXObject::pickle(b, 0);
    ASSERT_NE(p, nullptr);
    std::string bytes = bytesof(p);
    p->Release();
    // Offset 12 is the character set byte, just after the magic and the length. It is written as 1
    // here, so 0 marks a pickle from the other character set.
    bytes[12] = 0;
    KXSharedString *foreign = shared(bytes);
    // Cleared first, so that a true value afterwards can only come from unpickle. It is global and
    // is cleared again below for the tests that follow.
    KXtranslatechars = false;
    KXObject *objects = KXObject::unpickle(foreign, source);
    ASSERT_NE(objects, nullptr);
    EXPECT_TRUE(KXtranslatechars);
    KXtranslatechars = false;
    freering(objects);
    foreign->Release();
}

// Every damaged form gives null and leaves no object (the sanitizer build sees leaks).
TEST_F(PicklesTest, DamagedPicklesGiveNothing)
{
    KXButton *b = newbutton("Whole");
    KXSharedString *p = KXObject::pickle(b, 0);
    ASSERT_NE(p, nullptr);
    std::string whole = bytesof(p) + bytesof(p);
    p->Release();
    std::string one = whole.substr(0, whole.size() / 2);
    std::string unknowntag = envelope(std::string(1, '\x01') + u16(0) + std::string(1, char(99)));

    // Most cases spoil one thing and keep the rest consistent. The cut record body drops its last
    // two bytes, yet envelope counts the length anew, so the damage only shows inside the record.
    // In the last two cases that start with a good record, its object has already been read and
    // must be discarded.
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than a header", "ORCH2700" + u32(0).substr(0, 3)},
        {"wrong magic", "ORCH2400" + one.substr(8)},
        {"length beyond the pickle", one.substr(0, 8) + u32(uint32_t(one.size())) + one.substr(12)},
        {"font count beyond half the record",
         envelope(std::string(1, '\x01') + u16(2) + std::string(1, '\0'))},
        {"unknown tag", unknowntag},
        {"stack records are not read", envelope(std::string(1, '\x01') + u16(0) + std::string(1, char(22)))},
        {"last record cut short", whole.substr(0, whole.size() - 1)},
        {"record body cut short", envelope(one.substr(12, one.size() - 14))},
        {"trailing bytes", one + "ORCH"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The empty case passes a null pointer, not a string of length 0.
        KXSharedString *s = c.bytes.empty() ? nullptr : shared(c.bytes);
        if (!c.bytes.empty()) {
            ASSERT_NE(s, nullptr);
        }
        EXPECT_EQ(KXObject::unpickle(s, source), nullptr);
        if (s != nullptr)
            s->Release();
    }
    // Every truncation of a two-record pickle fails without harm.
    for (size_t n = 1; n < whole.size(); n++) {
        // Cut exactly here, the data is one complete pickle and would rightly give an object.
        if (n == one.size())
            continue;
        KXSharedString *s = shared(whole.substr(0, n));
        KXObject *objects = KXObject::unpickle(s, source);
        EXPECT_EQ(objects, nullptr) << n;
        // Does nothing when the check above holds; otherwise it keeps a wrongly returned ring from
        // leaking.
        freering(objects);
        s->Release();
    }
}

} // namespace

// Expects the whole tree to travel: record calls only save for a stack, so the final comparison
// covers cards, controls and substacks just as far as save writes them.
TEST_F(PicklesTest, StacksCarryTheirCardsControlsAndSubstacks)
{
    newbutton("One");
    KXStack *sub = newstack("Sub", source);
    numberedcards(sub, 2);
    source->appendsubstack(sub);

    KXSharedString *p = KXObject::pickle(source, 0);
    ASSERT_NE(p, nullptr);
    KXObject *objects = KXObject::unpickle(p, source);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->gettype(), CT_STACK);
    KXStack *copy = static_cast<KXStack *>(objects);
    EXPECT_STREQ(copy->getname(), "Source");
    ASSERT_NE(copy->getsubstacks(), nullptr);
    EXPECT_STREQ(copy->getsubstacks()->getname(), "Sub");
    // The copy writes the same record, cards, controls and substacks as the original.
    EXPECT_EQ(record(*copy), record(*source));
    freering(objects);
    p->Release();
}
