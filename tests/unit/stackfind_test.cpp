// find and mark over the fields of a stack's cards: the field's search of one card's text by
// mode, the card's walk over its fields, the stack's walk over its cards with the found range
// carried from one find to the next, and the statements run from a script.
#include "card.h"
#include "carddata.h"
#include "execpoint.h"
#include "field.h"
#include "group.h"
#include "stack.h"
#include "variable.h"

#include "support/objecttree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using kxtest::globaltext;
using kxtest::numberedcards;
using kxtest::setscript;
using kxtest::text;
using kxtest::World;

class StackFindTest : public World
{
  protected:
    KXStack *stack = nullptr;
    std::vector<KXCard *> cards;

    void SetUp() override
    {
        World::SetUp();
        stack = newstack("S");
        cards = numberedcards(stack, 5);
        KXdefaultstackptr = stack;
    }

    // A field on the card holding the text as that card's record (or as the shared record).
    KXField *field(KXCard *card, const char *name, const char *value, bool shared = false)
    {
        KXField *f = new KXField;
        f->setname_cstring(name);
        stack->appendcontrol(f);
        card->newcontrol(f, false);
        addtext(f, shared ? 0 : card->getid(), value);
        if (shared)
            f->setflag(true, F_FIELD_SHARED_TEXT);
        return f;
    }
    static void addtext(KXField *f, uint32_t cardid, const char *value)
    {
        KXCdata *d = new KXCdata(cardid);
        char *copy = new char[strlen(value) + 1];
        strcpy(copy, value);
        d->setplaintext(copy);
        f->appenddata(d);
    }

    std::string current() { return text(KXString(stack->getcurcard()->getname())); }
    std::string result()
    {
        KXExecPoint ep;
        KXresult->value.fetch(ep);
        ep.tos();
        return text(ep.getsvalue());
    }
    // The current card, the result, and the found field with its range, after a find.
    std::string find(const char *what, Find_word mode = FIND_NORMAL)
    {
        KXExecPoint ep(stack);
        stack->find(ep, mode, KXString(what), nullptr);
        std::string out = current() + " [" + result() + "]";
        if (KXfoundfield != nullptr)
            out += " " + text(KXString(KXfoundfield->getname())) + " " +
                   std::to_string(KXfoundfield->getfoundstart()) + "+" +
                   std::to_string(KXfoundfield->getfoundlen());
        return out;
    }
    // The field's search of one card's record, recording nothing.
    static bool fieldfinds(KXField *f, KXCard *card, Find_word mode, const char *what)
    {
        KXExecPoint ep;
        return f->find(ep, card->getid(), mode, KXString(what), false);
    }
    std::string marks()
    {
        std::string out;
        for (KXCard *c : cards)
            if (c->getflag(F_MARKED))
                out += (out.empty() ? "" : " ") + text(KXString(c->getname()));
        return out;
    }
    // Runs the statements as a handler of the stack.
    void run(const std::string &statements)
    {
        setscript(stack, "on t\nglobal gOut\n" + statements + "\nend t\n");
        ASSERT_EQ(stack->handle(HT_MESSAGE, "t", nullptr, true, false), ES_NORMAL);
    }
};

// The modes over one paragraph: where a match may start and end, and how long the found text
// is (normal finds the whole word from the match on).
TEST_F(StackFindTest, ModesAcceptMatchesByWordBoundaries)
{
    KXField *f = field(cards[0], "f", "stack of cards\nsharp, blunt");
    struct Case {
        Find_word mode;
        const char *what;
        bool found;
        uint32_t start;
        uint16_t length;
    } cases[] = {
        {FIND_NORMAL, "sta", true, 0, 5},     // the start of a word: the whole word is found
        {FIND_NORMAL, "ack", false, 0, 0},    // the end of a word does not start one
        {FIND_NORMAL, "car", true, 9, 5},     // after a space
        {FIND_NORMAL, "blu", true, 22, 5},    // after a space in the second paragraph
        {FIND_WHOLE, "of cards", true, 6, 8}, // ends at the paragraph's end
        {FIND_WHOLE, "of card", false, 0, 0}, // ends inside a word
        {FIND_WORD, "sharp", true, 15, 5},    // followed by punctuation
        {FIND_WORD, "shar", false, 0, 0},
        {FIND_CHARACTERS, "ar", true, 10, 2}, // anywhere: the first occurrence
        {FIND_STRING, "s\nsh", false, 0, 0},  // a match never spans two paragraphs
        {FIND_STRING, "CARDS", true, 9, 5},   // letters without regard to case
    };
    for (const Case &c : cases) {
        KXExecPoint ep;
        f->clearfound();
        EXPECT_EQ(f->find(ep, cards[0]->getid(), c.mode, KXString(c.what), true), c.found) << c.what;
        EXPECT_EQ(f->getfoundstart(), c.start) << c.what;
        EXPECT_EQ(f->getfoundlen(), c.length) << c.what;
        EXPECT_EQ(KXfoundfield, c.found ? f : nullptr) << c.what;
    }
    // With caseSensitive the letters must match exactly.
    KXExecPoint ep;
    ep.setcasesensitive(true);
    EXPECT_FALSE(f->find(ep, cards[0]->getid(), FIND_STRING, KXString("CARDS"), false));
}

// Without the record flag nothing is recorded; with it a second search goes on after the found
// range, and the search does not wrap.
TEST_F(StackFindTest, RecordedSearchGoesOnAfterTheFoundRange)
{
    KXField *f = field(cards[0], "f", "one two\none");
    KXExecPoint ep;
    EXPECT_TRUE(f->find(ep, cards[0]->getid(), FIND_WORD, KXString("one"), false));
    EXPECT_EQ(f->getfoundlen(), 0u);
    EXPECT_EQ(KXfoundfield, nullptr);
    ASSERT_TRUE(f->find(ep, cards[0]->getid(), FIND_WORD, KXString("one"), true));
    EXPECT_EQ(f->getfoundstart(), 0u);
    ASSERT_TRUE(f->find(ep, cards[0]->getid(), FIND_WORD, KXString("one"), true));
    EXPECT_EQ(f->getfoundstart(), 8u);
    EXPECT_FALSE(f->find(ep, cards[0]->getid(), FIND_WORD, KXString("one"), true));
    EXPECT_EQ(f->getfoundstart(), 8u);
}

// Which record is searched, and what is never searched.
TEST_F(StackFindTest, RecordsAndDontSearch)
{
    KXField *own = field(cards[0], "own", "apple");
    addtext(own, cards[1]->getid(), "pear");
    EXPECT_TRUE(fieldfinds(own, cards[0], FIND_WORD, "apple"));
    EXPECT_FALSE(fieldfinds(own, cards[0], FIND_WORD, "pear"));
    EXPECT_TRUE(fieldfinds(own, cards[1], FIND_WORD, "pear"));
    EXPECT_FALSE(fieldfinds(own, cards[2], FIND_WORD, "apple")); // no record for that card

    KXField *shared = field(cards[0], "shared", "plum", true);
    EXPECT_TRUE(fieldfinds(shared, cards[3], FIND_WORD, "plum"));

    own->setflag(true, F_FIELD_DONT_SEARCH);
    EXPECT_FALSE(fieldfinds(own, cards[0], FIND_WORD, "apple"));

    // The card: dontSearch on the card, or on a group holding the field.
    KXGroup *g = newgroup(stack, cards[2], "g", true);
    KXField *grouped = new KXField;
    grouped->setname_cstring("inner");
    addtext(grouped, cards[2]->getid(), "cherry");
    g->appendcontrol(grouped);
    KXExecPoint ep;
    EXPECT_TRUE(cards[2]->find(ep, FIND_WORD, KXString("cherry"), false, false));
    g->setflag(true, F_GROUP_DONT_SEARCH);
    EXPECT_FALSE(cards[2]->find(ep, FIND_WORD, KXString("cherry"), false, false));
    g->setflag(false, F_GROUP_DONT_SEARCH);
    cards[2]->setflag(true, F_DONT_SEARCH);
    EXPECT_FALSE(cards[2]->find(ep, FIND_WORD, KXString("cherry"), false, false));
}

// Successive finds of one word through the cards: the next occurrence each time, in the same
// field, then in a later field, then on a later card, and around the ring to the first again.
TEST_F(StackFindTest, SuccessiveFindsWalkTheOccurrences)
{
    field(cards[0], "a", "red fox, red hen");
    field(cards[0], "b", "red sky");
    field(cards[2], "c", "blue\nred");
    EXPECT_EQ(find("red"), "c1 [] a 0+3");
    EXPECT_EQ(find("red"), "c1 [] a 9+3");
    EXPECT_EQ(find("red"), "c1 [] b 0+3");
    EXPECT_EQ(find("red"), "c3 [] c 5+3");
    EXPECT_EQ(find("red"), "c1 [] a 0+3");
    // A word found nowhere: the current card stays and the found text is gone.
    EXPECT_EQ(find("green"), "c1 [not found]");
}

// A word found only on the card the search starts from: found once, then "not found" (the
// search does not look at the start card again), then found afresh.
TEST_F(StackFindTest, OnlyOccurrenceOnTheStartCard)
{
    field(cards[3], "d", "lonely");
    stack->setcard(cards[3]);
    EXPECT_EQ(find("lonely"), "c4 [] d 0+6");
    EXPECT_EQ(find("lonely"), "c4 [not found]");
    EXPECT_EQ(find("lonely"), "c4 [] d 0+6");
}

// Several words: in normal mode each must be found on the card, in whole mode they are one piece.
TEST_F(StackFindTest, PiecesOfTheText)
{
    field(cards[1], "x", "the quick fox");
    field(cards[1], "y", "lazy dog");
    field(cards[3], "z", "a dog and a fox");
    field(cards[4], "w", "dog fox");
    EXPECT_EQ(find("  fox   dog "), "c2 [] x 10+3");
    EXPECT_EQ(find("fox dog", FIND_WHOLE), "c2 [not found]");
    stack->setcard(cards[0]);
    if (KXfoundfield != nullptr)
        KXfoundfield->clearfound();
    EXPECT_EQ(find("dog fox", FIND_WHOLE), "c5 [] w 0+7");

    std::vector<KXString> pieces;
    KXStack::breakstring(KXString(" a  b\tc "), pieces, FIND_CHARACTERS);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(text(pieces[2]), "c");
    KXStack::breakstring(KXString(" a  b"), pieces, FIND_STRING);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(text(pieces[0]), " a  b");
    KXStack::breakstring(KXString("   "), pieces, FIND_NORMAL);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(text(pieces[0]), "   ");
}

// The statements from a script: find in a named field, find empty, and marking by a find.
TEST_F(StackFindTest, StatementsFromAScript)
{
    field(cards[1], "one", "x marks");
    field(cards[1], "two", "nothing");
    field(cards[2], "one", "nothing");
    field(cards[2], "two", "x marks");
    field(cards[4], "two", "X");

    run("find whole \"x\" in field \"two\"\nput the result && the short name of this card into gOut");
    EXPECT_EQ(globaltext("gOut"), " c3");
    ASSERT_NE(KXfoundfield, nullptr);
    EXPECT_EQ(text(KXString(KXfoundfield->getname())), "two");
    run("find empty\nput the result into gOut");
    EXPECT_EQ(globaltext("gOut"), "not found");
    EXPECT_EQ(KXfoundfield, nullptr);

    run("mark cards by finding whole \"x\" in field \"two\"");
    EXPECT_EQ(marks(), "c3 c5");
    EXPECT_EQ(KXfoundfield, nullptr);
    EXPECT_EQ(current(), "c3");
    run("mark cards by finding \"marks\"");
    EXPECT_EQ(marks(), "c2 c3 c5");
    run("unmark cards by finding chars \"x\"");
    EXPECT_EQ(marks(), "");
}

} // namespace
