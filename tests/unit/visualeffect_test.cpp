// The visual statement and the queue of visual effects: the clause's words, the name read again
// when the statement runs, sound and parameters, the order of the queue, and a stack without a
// window discarding what is queued.

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "scriptpoint.h"
#include "stack.h"
#include "variable.h"
#include "visualeffect.h"
#include "visualeffects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Fixture for compiling single visual statements and running them against the global queue
// KXcur_effects. A test calls compile or compileok, runs exec with the shared ep, then inspects
// the entries through queue(). The error objects, the globals list and the effect queue are
// process-wide, so SetUp and TearDown must leave nothing behind for the next test.
class VisualEffectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        KXperror = new KXError;
        KXeerror = new KXError;
        handler = std::make_unique<KXHandler>(HT_MESSAGE);
        handler->newglobal(KXString("gName"));
        // Drops effects left queued earlier, since the tests check exact queue sizes.
        KXU_freeeffects(KXU_takeeffects());
    }
    void TearDown() override
    {
        KXU_freeeffects(KXU_takeeffects());
        statements.clear();
        handler.reset();
        delete KXperror;
        delete KXeerror;
        KXperror = KXeerror = nullptr;
        // The head is unlinked before it is deleted, because next must be read while the variable
        // still exists. Emptying the list also keeps a value of gName from reaching the next test.
        while (KXglobals != nullptr) {
            KXVariable *v = KXglobals;
            KXglobals = v->next;
            delete v;
        }
    }

    // Compiles one visual statement (the line starts with the word visual).
    KXVisualEffect *compile(const char *line, Parse_stat &stat)
    {
        // The script point gets a raw pointer to the text, so each string has its own heap object:
        // growing the vector moves the unique_ptrs but not the characters.
        scripts.push_back(std::make_unique<std::string>(line));
        KXScriptPoint sp(nullptr, nullptr, scripts.back()->c_str());
        sp.sethandler(handler.get());
        Symbol_type type;
        // Consumes the word visual, so that parse starts at the word after it.
        sp.next(type);
        // The fixture owns the statement before parsing starts, so a failed parse leaks nothing
        // and the returned pointer lasts until TearDown.
        statements.push_back(std::make_unique<KXVisualEffect>());
        stat = statements.back()->parse(sp);
        return statements.back().get();
    }
    KXVisualEffect *compileok(const char *line)
    {
        Parse_stat stat;
        KXVisualEffect *v = compile(line, stat);
        EXPECT_EQ(stat, PS_NORMAL) << line;
        return v;
    }
    // The queue as a list of entries, oldest first.
    static std::vector<KXEffectList *> queue()
    {
        // The entries still belong to the queue; these pointers dangle once the effects are freed.
        std::vector<KXEffectList *> out;
        for (KXEffectList *e = KXcur_effects; e != nullptr; e = e->next)
            out.push_back(e);
        return out;
    }
    static void setglobal(const char *value)
    {
        // The lookup result is used unchecked and relies on SetUp having created gName.
        KXVariable::lookupglobal(KXString("gName"))->value.assign_string(KXString(value));
    }

    std::unique_ptr<KXHandler> handler;
    std::vector<std::unique_ptr<std::string>> scripts;
    std::vector<std::unique_ptr<KXVisualEffect>> statements;
    KXExecPoint ep;
};

struct Queued {
    const char *line;
    const char *name;
    uint16_t kind, direction, speed, image;
};

TEST_F(VisualEffectTest, ClauseWordsGiveKindDirectionSpeedAndImage)
{
    // Without a speed word the speed is 32, and very changes the word it precedes: fast is 33,
    // very fast 34, slow 31, very slow 30. A very with no speed word after it gives 29. With no to
    // clause the image is 38, and with no direction word the direction is 0.
    const Queued cases[] = {
        {"visual effect \"wipe\" left very fast", "wipe", 27, 8, 34, 38},
        {"visual effect \"dissolve\" to black", "dissolve", 17, 0, 32, 37},
        {"visual effect \"Cross Fade\" slowly", "Cross Fade", 0, 0, 31, 38},
        {"visual effect \"barn\" door open", "barn", 14, 4, 32, 38},
        {"visual \"dissolve\" very", "dissolve", 17, 0, 29, 38},
        {"visual effect \"iris\" close very slow to white", "iris", 18, 3, 30, 41},
        // the name is read again when the statement runs: its words count too
        {"visual effect \"iris open\" fast", "iris open", 18, 4, 33, 38},
    };
    for (const Queued &c : cases) {
        KXVisualEffect *v = compileok(c.line);
        ASSERT_EQ(v->exec(ep), ES_NORMAL) << c.line;
        std::vector<KXEffectList *> q = queue();
        // Fatal, because q[0] is read next.
        ASSERT_EQ(q.size(), 1u) << c.line;
        EXPECT_STREQ(q[0]->name, c.name) << c.line;
        EXPECT_EQ(q[0]->kind, c.kind) << c.line;
        EXPECT_EQ(q[0]->direction, c.direction) << c.line;
        EXPECT_EQ(q[0]->speed, c.speed) << c.line;
        EXPECT_EQ(q[0]->image, c.image) << c.line;
        EXPECT_EQ(q[0]->sound, nullptr) << c.line;
        // Empties the queue so the next row again finds exactly one entry.
        KXU_freeeffects(KXU_takeeffects());
    }
}

TEST_F(VisualEffectTest, ParseErrors)
{
    const std::pair<const char *, const char *> cases[] = {
        {"visual effect scroll up up", "444"},
        {"visual effect", "448"},
        {"visual effect dissolve sideways", "448"},
        {"visual effect dissolve with sound", "448"},
    };
    for (const auto &c : cases) {
        // Without this, entries from the previous row would still be in the text examined below.
        KXperror->clear();
        Parse_stat stat;
        compile(c.first, stat);
        EXPECT_EQ(stat, PS_ERROR) << c.first;
        // The statement's own entry is the last one.
        std::string all(KXperror->getsvalue().getstring(), KXperror->getsvalue().getlength());
        // A trailing newline would make the search for the last line return an empty one.
        while (!all.empty() && all.back() == '\n')
            all.pop_back();
        // With one entry there is no newline and the text is taken from 0. For example, "471,1,2"
        // followed by a line "448,1,3" yields "448,1,3", whose part before the first comma is 448.
        std::string last = all.substr(all.rfind('\n') == std::string::npos ? 0 : all.rfind('\n') + 1);
        EXPECT_EQ(last.substr(0, last.find(',')), c.second) << c.first;
    }
}

TEST_F(VisualEffectTest, SoundAndParametersInScriptOrder)
{
    KXVisualEffect *v = compileok("visual effect \"dissolve\" with sound \"chime\"");
    ASSERT_EQ(v->exec(ep), ES_NORMAL);
    v = compileok("visual effect \"Ripple\" with radius 5 and source id 1003");
    ASSERT_EQ(v->exec(ep), ES_NORMAL);
    std::vector<KXEffectList *> q = queue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_STREQ(q[0]->sound, "chime");
    EXPECT_EQ(q[0]->arguments, nullptr);
    EXPECT_STREQ(q[1]->name, "Ripple");
    ASSERT_NE(q[1]->arguments, nullptr);
    EXPECT_STREQ(q[1]->arguments->name, "radius");
    EXPECT_STREQ(q[1]->arguments->value, "5");
    ASSERT_NE(q[1]->arguments->next, nullptr);
    EXPECT_STREQ(q[1]->arguments->next->name, "source");
    // The value keeps both words, id and 1003, as text.
    EXPECT_STREQ(q[1]->arguments->next->value, "id 1003");
    EXPECT_EQ(q[1]->arguments->next->next, nullptr);
}

TEST_F(VisualEffectTest, MalformedParameterIsReportedAndSkipped)
{
    // The 5 stands where a parameter name belongs. The error is recorded, yet parse still returns
    // PS_NORMAL, which compileok checks, and radius 3 is kept.
    KXVisualEffect *v = compileok("visual effect \"Ripple\" with 5 and radius 3");
    std::string errors(KXperror->getsvalue().getstring(), KXperror->getsvalue().getlength());
    EXPECT_EQ(errors.substr(0, 4), "471,");
    ASSERT_EQ(v->exec(ep), ES_NORMAL);
    std::vector<KXEffectList *> q = queue();
    ASSERT_EQ(q.size(), 1u);
    ASSERT_NE(q[0]->arguments, nullptr);
    EXPECT_STREQ(q[0]->arguments->name, "radius");
    EXPECT_EQ(q[0]->arguments->next, nullptr);
}

TEST_F(VisualEffectTest, NameReadAgainKeepsTheFirstDirection)
{
    // Unquoted, gName is a variable, so the effect's name can differ between two runs of the same
    // statement.
    KXVisualEffect *v = compileok("visual effect gName");
    setglobal("wipe left");
    ASSERT_EQ(v->exec(ep), ES_NORMAL);
    setglobal("wipe right");
    ASSERT_EQ(v->exec(ep), ES_NORMAL);
    std::vector<KXEffectList *> q = queue();
    ASSERT_EQ(q.size(), 2u);
    // The first entry keeps its own name although gName has changed since.
    EXPECT_STREQ(q[0]->name, "wipe left");
    EXPECT_EQ(q[0]->kind, 27);
    EXPECT_EQ(q[0]->direction, 8);
    EXPECT_EQ(q[1]->direction, 8); // the first direction stays in the statement
}

TEST_F(VisualEffectTest, StackWithoutWindowDiscardsTheQueue)
{
    compileok("visual effect \"dissolve\"")->exec(ep);
    compileok("visual effect \"wipe\" up")->exec(ep);
    // Proves there is something to discard; otherwise the null check at the end would pass on a
    // queue that was empty all along.
    ASSERT_EQ(queue().size(), 2u);
    KXStack stack;
    // The call reports false and still consumes both entries, so they cannot play at a later
    // update.
    EXPECT_FALSE(stack.effectrect(KXRectangle{0, 0, 10, 10}));
    EXPECT_EQ(KXcur_effects, nullptr);
}

} // namespace
