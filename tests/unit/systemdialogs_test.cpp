// The file choosers' filters: records built from type strings and the files each lists.
#include "systemdialogs.h"

#include <gtest/gtest.h>

namespace
{

using Strings = std::vector<std::string>;

// A type string is cut at its bars into label, extensions and types. A label alone, or one
// followed by just a closing bar, gets "*" in both lists, while extensions given without types
// leave the types list empty: "Images|jpg,png" lists two extensions and no type.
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
        // Stops the test on a wrong count, since the lines below index records[0].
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
    // What counts is the text after the last dot of the file's own name. "/p/name." has nothing
    // after its dot, and the dot of "/p.jpg/file" belongs to a directory, so neither is listed as
    // an image.
    struct Case {
        const char *name;
        bool listed;
    } cases[] = {
        {"/p/photo.jpg", true}, {"/p/PHOTO.PNG", true}, {"shot.Png", true},     {"/p/README", false},
        {"/p/name.", false},    {"/p/a.gif", false},    {"/p.jpg/file", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KXA_listed(images, c.name), c.listed) << c.name;
    // The "*" extension lists names with no extension at all, such as README.
    FilterRecord all = build_filter_records_from_types({"All files"})[0];
    EXPECT_TRUE(KXA_listed(all, "/p/README"));
    EXPECT_TRUE(KXA_listed(all, "x.any"));
}

TEST(ChooserOutputTest, ColoursComeFromTheChoosersFormsAndAnythingElseIsRefused)
{
    struct Case {
        const char *output;
        bool read;
        int r, g, b;
    };
    // Components are rounded and then held to 0 to 255: 1.5 gives 2, 300 and inf give 255, -5
    // gives 0. A nan in a component refuses the whole answer, as do a missing component, missing
    // brackets and another colour form.
    const Case cases[] = {
        {"rgb(12,200,255)", true, 12, 200, 255},
        {"rgba(1.5, 2, 300, 0.5)", true, 2, 2, 255},
        {"rgb(-5,0,inf)", true, 0, 0, 255},
        {"#1a2B3c", true, 0x1a, 0x2b, 0x3c},
        {"rgb(nan,0,0)", false, 0, 0, 0},
        {"rgb(1,nan,2)", false, 0, 0, 0},
        {"rgb(1,2)", false, 0, 0, 0},
        {"rgb 1,2,3", false, 0, 0, 0},
        {"hsl(1,2,3)", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        // No expected component is -1, so an accepted answer that left one unset would show.
        int r = -1, g = -1, b = -1;
        EXPECT_EQ(KXA_answercolor(c.output, r, g, b), c.read);
        if (c.read) {
            EXPECT_EQ(r, c.r);
            EXPECT_EQ(g, c.g);
            EXPECT_EQ(b, c.b);
        }
    }
    // Paths: one a line, the empty lines and carriage returns of the program's output dropped.
    EXPECT_EQ(KXA_answerlines("/tmp/a b\r\n\r\n/tmp/c\n"), "/tmp/a b\n/tmp/c");
}

} // namespace
