// Custom property sets made through the set properties travel through an object's record and its
// set records in memory: the named sets, the default set's properties and nested arrays come back
// as they were set, and saving the loaded object gives the same bytes.

#include "support/objecttree.h"

#include "iofile.h"
#include "stackfile.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace kxtest;

class CustomPropsTest : public ::testing::Test
{
  protected:
    void SetUp() override { openscripting(); }
    void TearDown() override { closeengine(true); }

    static Exec_stat setcustom(KXObject &o, const char *name, const char *key, const char *value)
    {
        KXExecPoint ep(&o);
        ep.setsvalue(KXString(value));
        return o.setprop(0, P_CUSTOM, ep, KXString(name), KXString(key), false);
    }
    static std::string getcustom(KXObject &o, const char *name, const char *key)
    {
        KXExecPoint ep(&o);
        ep.setsvalue(KXString(name));
        if (o.getprop(0, P_CUSTOM, ep, KXString(key), false) != ES_NORMAL)
            return "<error>";
        ep.tos();
        return text(ep.getsvalue());
    }
    static std::string getset(KXObject &o, Properties which, const char *index = "")
    {
        KXExecPoint ep(&o);
        if (o.getprop(0, which, ep, KXString(index), false) != ES_NORMAL)
            return "<error>";
        ep.tos();
        return text(ep.getsvalue());
    }
    static Exec_stat setset(KXObject &o, Properties which, const char *value, const char *index = "")
    {
        KXExecPoint ep(&o);
        ep.setsvalue(KXString(value));
        return o.setprop(0, which, ep, KXString(), KXString(index), false);
    }

    // The object's record and its set records in a memory stream.
    static std::string save(KXObject &o)
    {
        uint16_t oldversion = KXstackfileversion;
        KXstackfileversion = 2700;
        IO_header *stream = KXS_fakeopenwrite();
        EXPECT_EQ(o.save(stream, 0, false), IO_NORMAL);
        EXPECT_EQ(o.savepsets(stream), IO_NORMAL);
        KXstackfileversion = oldversion;
        char *bytes = nullptr;
        uint32_t length = 0;
        KXS_fakeclosewrite(stream, bytes, length);
        std::string s(bytes != nullptr ? bytes : "", length);
        delete[] bytes;
        return s;
    }
    // Reads what save wrote, followed by one more byte that the set records must leave.
    static void load(KXObject &o, const std::string &bytes)
    {
        std::string withnext = bytes + '\x07';
        IO_header *stream = KXS_fakeopen(withnext.data(), uint32_t(withnext.size()));
        ASSERT_EQ(o.load(stream, "2.7"), IO_NORMAL);
        ASSERT_EQ(o.loadpsets(stream), IO_NORMAL);
        uint8_t next = 0;
        EXPECT_EQ(IO_read_uint1(&next, stream), IO_NORMAL);
        EXPECT_EQ(next, 7);
        KXS_close(stream);
    }
};

TEST_F(CustomPropsTest, SetsMadeByThePropertiesSurviveTheRecord)
{
    KXObject source;
    ASSERT_EQ(setcustom(source, "uSize", "", "12"), ES_NORMAL);
    // A named current set: the property lands in it, and the set record carries it.
    ASSERT_EQ(setset(source, P_CUSTOMPROPERTYSET, "uPrefs"), ES_NORMAL);
    ASSERT_EQ(setcustom(source, "uColor", "", "blue"), ES_NORMAL);
    // A named set holding a flat element and a nested array.
    {
        KXExecPoint ep(&source);
        KXVariableValue tree;
        tree.assign_new_array(8);
        tree.array.lookuphash(KXString("a"), false, true)->value.assign_string(KXString("x"));
        KXVariableValue &inner = tree.array.lookuphash(KXString("b"), false, true)->value;
        inner.assign_new_array(8);
        inner.array.lookuphash(KXString("c"), false, true)->value.assign_string(KXString("2"));
        ep.setarray(&tree, false);
        ASSERT_EQ(source.setprop(0, P_CUSTOMPROPERTIES, ep, KXString(), KXString("uTree"), false), ES_NORMAL);
    }
    EXPECT_EQ(getset(source, P_CUSTOMPROPERTYSETS), "uPrefs\nuTree");

    std::string first = save(source);
    KXObject loaded;
    load(loaded, first);

    // The default set is the current set of a loaded object; the named sets keep their order.
    EXPECT_EQ(getset(loaded, P_CUSTOMPROPERTYSET), "");
    EXPECT_EQ(getset(loaded, P_CUSTOMPROPERTYSETS), "uPrefs\nuTree");
    EXPECT_EQ(getset(loaded, P_CUSTOMKEYS), "uSize");
    EXPECT_EQ(getcustom(loaded, "uSize", ""), "12");
    EXPECT_EQ(getcustom(loaded, "uPrefs", "uColor"), "blue");
    EXPECT_EQ(getcustom(loaded, "uTree", "a"), "x");
    KXVariable *tree = loaded.findpropset(KXString("uTree"));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->value.isarray());
    KXHashentry *b = tree->value.array.lookuphash(KXString("b"), false, false);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->value.isarray());
    KXHashentry *c = b->value.array.lookuphash(KXString("c"), false, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(text(c->value.getsvalue()), "2");

    // Saving what was read gives the same bytes.
    EXPECT_EQ(save(loaded), first);
}

// An object whose only sets are empty still records that it has sets, and a set emptied by
// customKeys reads back as a set without keys.
TEST_F(CustomPropsTest, EmptySetsKeepTheirPlace)
{
    KXObject source;
    ASSERT_EQ(setset(source, P_CUSTOMPROPERTYSETS, "uEmpty\nuGone"), ES_NORMAL);
    ASSERT_EQ(setset(source, P_CUSTOMKEYS, "k1\nk2", "uGone"), ES_NORMAL);
    ASSERT_EQ(setset(source, P_CUSTOMKEYS, "", "uGone"), ES_NORMAL);
    std::string bytes = save(source);
    KXObject loaded;
    load(loaded, bytes);
    EXPECT_EQ(getset(loaded, P_CUSTOMPROPERTYSETS), "uEmpty\nuGone");
    EXPECT_EQ(getset(loaded, P_CUSTOMKEYS, "uGone"), "");
    EXPECT_EQ(getset(loaded, P_CUSTOMKEYS), "");
    EXPECT_EQ(save(loaded), bytes);
}

// An object without sets saves back to the bytes it was read from (no custom-properties field
// appears).
TEST_F(CustomPropsTest, AnObjectWithoutSetsReadsBackWithoutSets)
{
    KXObject source;
    source.setname_cstring("Plain");
    std::string bytes = save(source);
    KXObject loaded;
    load(loaded, bytes);
    EXPECT_EQ(save(loaded), bytes);
}

} // namespace
