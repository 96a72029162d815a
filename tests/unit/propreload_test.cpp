// Every property row of every kind a stack file keeps, set to ordinary and hostile values
// (negative, past 16 bits, past 32 bits, NaN, infinities, long texts): a value the row takes
// reads back the same after the stack is saved and read again, so a set that the file cannot
// hold is refused (or brought within what it holds) when it is made, never changed by a reload.
#include "support/objecttree.h"

#include "kinds.h"
#include "proptable.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace kxtest;

// The rows that answer for an object of the table's kind: its own and its base kinds' not
// hidden by a nearer row.
std::vector<const KXPropRow *> answering(const KXPropTable &table)
{
    std::vector<const KXPropRow *> rows;
    for (const KXPropTable *t = &table; t != nullptr; t = t->getbase())
        for (const KXPropRow &row : *t)
            if (table.find(row.which) == &row)
                rows.push_back(&row);
    return rows;
}

// Values a script may give any property: the edges of 8, 16 and 32 bits, numbers no field
// holds, and texts. (A fraction may come back to the nearest step the record keeps.)
const char *const VALUES[] = {"0",     "1",     "-1",         "255",         "256",         "-32769",
                              "65535", "65536", "2147483648", "-2147483649", "1e300",       "nan",
                              "inf",   "-inf",  "true",       "false",       "10,20,30,40", "text"};

// Ordinary values: the first that a row takes and that reads other than a new object's value
// tells whether the stack file keeps the row at all (for the kind, in the state the test made).
const char *const ORDINARY[] = {"3", "true", "false", "text", "10,20,30,40", "2"};

// Properties that describe where the object is, not what it holds, and the object's script.
const std::set<std::string> SKIPPED = {"number",  "layer",  "name",     "id",        "altid",
                                       "shortid", "script", "behavior", "properties"};

class PropReloadTest : public World
{
  protected:
    std::string folder;
    void SetUp() override
    {
        World::SetUp();
        char name[] = "/tmp/kxpropreloadXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override
    {
        // The templates that creating the objects made, freed as the end of a run frees them.
        for (size_t i = 0; i < KXnkinds; i++)
            if (KXkinds[i].settemplate != nullptr) {
                delete KXkinds[i].gettemplate();
                KXkinds[i].settemplate(nullptr);
            }
        KXtopstackptr = nullptr;
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        World::TearDown();
    }

    static std::string get(KXObject *o, Properties p, const KXString &name = KXString("", 0))
    {
        KXExecPoint ep(o);
        if (o->getprop(0, p, ep, name, false) != ES_NORMAL)
            return "<error>";
        ep.tos();
        return text(ep.getsvalue());
    }
    static bool set(KXObject *o, Properties p, const std::string &value,
                    const KXString &name = KXString("", 0))
    {
        KXExecPoint ep(o);
        ep.copysvalue(value.data(), uint32_t(value.size()));
        bool ok = o->setprop(0, p, ep, name, KXString("", 0), false) == ES_NORMAL;
        if (KXeerror != nullptr)
            KXeerror->clear();
        return ok;
    }

    // The stack saved to a file and read back from it (the one in memory renamed out of its way).
    KXStack *reloaded(KXStack *stack, const std::string &file)
    {
        std::string path = folder + "/" + file;
        EXPECT_EQ(KXdispatcher->savestack(stack, path.c_str()), IO_NORMAL);
        stack->setname_cstring("Old");
        IO_header *stream = KXS_open(path.c_str(), "rb", false, false, 0);
        EXPECT_NE(stream, nullptr);
        KXStack *again = nullptr;
        if (stream != nullptr) {
            EXPECT_EQ(KXdispatcher->readfile(path.c_str(), path.c_str(), stream, again), IO_NORMAL);
            KXS_close(stream);
        }
        return again;
    }
};

struct Made {
    std::string object; // the object's name
    const KXPropRow *row;
    std::string value;
    std::string read; // what it read after the set
    bool ordinary;    // the row's ordinary value
};

// Each row of each kind is set on objects of their own, one a value (so no other set changes
// what it reads): an ordinary value, and the values above. Where the file keeps the ordinary
// value, every value the row took reads the same after the reload.
TEST_F(PropReloadTest, EveryRowReadsTheSameAfterSaveAndReload)
{
    struct Kind {
        Chunk_term type;
        const char *make; // the statement that makes the object NAME on the current card
        const char *then; // a setting made after it, or null
    } kinds[] = {
        {CT_BUTTON, "create button \"NAME\"", nullptr},
        {CT_FIELD, "create field \"NAME\"", nullptr},
        {CT_FIELD, "create field \"NAME\"", "set the vScrollbar of field \"NAME\" to true"},
        {CT_SCROLLBAR, "create scrollbar \"NAME\"", nullptr},
        {CT_SCROLLBAR, "create scrollbar \"NAME\"", "set the endValue of scrollbar \"NAME\" to 100"},
        {CT_GRAPHIC, "create graphic \"NAME\"", nullptr},
        {CT_GRAPHIC, "create graphic \"NAME\"", "set the style of graphic \"NAME\" to \"polygon\""},
        {CT_GRAPHIC, "create graphic \"NAME\"", "set the style of graphic \"NAME\" to \"line\""},
        {CT_GRAPHIC, "create graphic \"NAME\"", "set the style of graphic \"NAME\" to \"roundrect\""},
        {CT_GRAPHIC, "create graphic \"NAME\"", "set the style of graphic \"NAME\" to \"oval\""},
        {CT_IMAGE, "create image \"NAME\"", nullptr},
        {CT_PLAYER, "create player \"NAME\"", nullptr},
        {CT_EPS, "import EPS from file \"FOLDER/NAME\"", nullptr},
        {CT_VIDEO_CLIP, "import videoClip from file \"FOLDER/NAME\"", nullptr},
        {CT_AUDIO_CLIP, "import audioClip from file \"FOLDER/NAME\"", nullptr},
        {CT_CARD, "create card \"NAME\"", nullptr},
    };
    int file = 0;
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(std::string(kind.make) + (kind.then != nullptr ? std::string(" / ") + kind.then : ""));
        KXStack *stack = newstack("Reload");
        stack->setcard(newcard(stack, "first"));
        KXdefaultstackptr = stack;
        int n = 0;
        auto find = [&](KXStack *in, const std::string &object) -> KXObject * {
            if (kind.type == CT_CARD)
                return in->getchild(CT_EXPRESSION, KXString(object.c_str()), CT_CARD);
            return in->getobjname(kind.type, KXString(object.c_str()));
        };
        auto named = [](std::string statement, const std::string &name, const std::string &folder) {
            for (size_t at; (at = statement.find("NAME")) != std::string::npos;)
                statement.replace(at, 4, name);
            size_t at = statement.find("FOLDER");
            if (at != std::string::npos)
                statement.replace(at, 6, folder);
            return statement;
        };
        // A new object of the kind, named "oN".
        auto make = [&](std::string &name) -> KXObject * {
            name = "o" + std::to_string(++n);
            if (std::string(kind.make).find("FOLDER") != std::string::npos)
                std::ofstream(folder + "/" + name) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n";
            EXPECT_TRUE(stack->domess(named(kind.make, name, folder).c_str())) << name;
            if (kind.then != nullptr)
                EXPECT_TRUE(stack->domess(named(kind.then, name, folder).c_str())) << name;
            return find(stack, name);
        };
        std::string name;
        KXObject *probe = make(name);
        ASSERT_NE(probe, nullptr);
        std::vector<Made> made;
        for (const KXPropRow *row : answering(probe->proptable())) {
            if (SKIPPED.count(row->name) != 0)
                continue;
            const std::string fresh = get(probe, row->which);
            for (const char *value : ORDINARY) {
                KXObject *o = make(name);
                ASSERT_NE(o, nullptr);
                if (set(o, row->which, value) && get(o, row->which) != fresh) {
                    made.push_back({name, row, value, get(o, row->which), true});
                    break;
                }
            }
            for (const char *value : VALUES) {
                KXObject *o = make(name);
                ASSERT_NE(o, nullptr);
                if (set(o, row->which, value))
                    made.push_back({name, row, value, get(o, row->which), false});
            }
        }
        // A custom property under a long name: refused, or found by that name after the reload.
        std::string longname(300, 'k');
        KXObject *custom = make(name);
        ASSERT_NE(custom, nullptr);
        const std::string customname = name;
        bool longtaken = set(custom, P_CUSTOM, "long", KXString(longname.c_str()));
        std::string longread = get(custom, P_CUSTOM, KXString(longname.c_str()));

        KXStack *again = reloaded(stack, std::to_string(++file) + ".kx");
        ASSERT_NE(again, nullptr);
        std::set<const KXPropRow *> kept;
        for (const Made &m : made) {
            KXObject *o = find(again, m.object);
            ASSERT_NE(o, nullptr) << m.object;
            if (m.ordinary && get(o, m.row->which) == m.read)
                kept.insert(m.row);
        }
        for (const Made &m : made) {
            if (m.ordinary || kept.count(m.row) == 0)
                continue;
            KXObject *o = find(again, m.object);
            EXPECT_EQ(get(o, m.row->which), m.read) << m.row->name << " set to " << m.value;
        }
        KXObject *o = find(again, customname);
        ASSERT_NE(o, nullptr);
        if (longtaken) {
            EXPECT_EQ(get(o, P_CUSTOM, KXString(longname.c_str())), longread)
                << "a 300-character custom name";
        }
        KXdispatcher->removestack(again);
        KXdispatcher->removestack(stack);
        delete again;
        delete stack;
        KXdefaultstackptr = home;
    }
}

} // namespace
