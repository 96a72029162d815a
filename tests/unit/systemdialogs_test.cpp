// The file choosers' filters: records built from type strings and the files each lists.
#include "systemdialogs.h"

#include <gtest/gtest.h>

namespace
{

using Strings = std::vector<std::string>;

TEST(FilterRecordsTest, TypeStringsSplitIntoLabelExtensionsAndTypes)
{
    struct Case {
        const char *text;
        const char *label;
        Strings extensions;
        Strings types;
    } cases[] = {
        {"Text files|txt,text|TEXT", "Text files", {"txt", "text"}, {"TEXT"}},
        {"All files", "All files", {"*"}, {"*"}},
        {"All files|", "All files", {"*"}, {"*"}},
        {"Images|jpg,png", "Images", {"jpg", "png"}, {}},
        {"Images|jpg,png|", "Images", {"jpg", "png"}, {}},
        {"Movies|mov|MooV,MPEG", "Movies", {"mov"}, {"MooV", "MPEG"}},
        {"Stacks|kxs", "Stacks", {"kxs"}, {}},
    };
    for (const Case &c : cases) {
        std::vector<FilterRecord> records = build_filter_records_from_types({c.text});
        ASSERT_EQ(records.size(), 1u) << c.text;
        EXPECT_EQ(records[0].label, c.label) << c.text;
        EXPECT_EQ(records[0].extensions, c.extensions) << c.text;
        EXPECT_EQ(records[0].types, c.types) << c.text;
    }
    EXPECT_EQ(build_filter_records_from_types({"All files", "Text|txt|TEXT"}).size(), 2u);
}

TEST(FilterRecordsTest, ExtensionsListFilesWithoutRegardToCase)
{
    FilterRecord images = build_filter_records_from_types({"Images|jpg,png"})[0];
    struct Case {
        const char *name;
        bool listed;
    } cases[] = {
        {"/p/photo.jpg", true}, {"/p/PHOTO.PNG", true}, {"shot.Png", true},     {"/p/README", false},
        {"/p/name.", false},    {"/p/a.gif", false},    {"/p.jpg/file", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KXA_listed(images, c.name), c.listed) << c.name;
    FilterRecord all = build_filter_records_from_types({"All files"})[0];
    EXPECT_TRUE(KXA_listed(all, "/p/README"));
    EXPECT_TRUE(KXA_listed(all, "x.any"));
}

} // namespace
