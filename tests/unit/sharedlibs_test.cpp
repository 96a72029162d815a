// Libraries loaded when first used: the list of files is split at ':', every file must load and
// every bound function must be found, and a table is filled only when all of them are.

#include "sharedlibs.h"

#include <gtest/gtest.h>

namespace
{

TEST(SharedLibraries, LoadsEveryFileOfTheList)
{
    struct Case {
        const char *files;
        bool loaded;
    };
    const Case cases[] = {
        {"libm.so.6", true},
        {"libm.so.6:libc.so.6", true},
        {"libm.so.6::libc.so.6:", true}, // empty entries are skipped
        {"", false},
        {":", false},
        {nullptr, false},
        {"libkinetrix-no-such-library.so.1", false},
        {"libm.so.6:libkinetrix-no-such-library.so.1", false}, // one missing file fails the list
        {"libkinetrix-no-such-library.so.1:libm.so.6", false},
    };
    for (const Case &c : cases) {
        KXSharedLibraries libs(c.files);
        EXPECT_EQ(libs.loaded(), c.loaded) << (c.files != nullptr ? c.files : "(null)");
    }
}

TEST(SharedLibraries, FindsASymbolInAnyOfTheFiles)
{
    KXSharedLibraries libs("libc.so.6:libm.so.6");
    ASSERT_TRUE(libs.loaded());
    EXPECT_NE(libs.symbol("cbrt"), nullptr); // in libm, the second file
    EXPECT_NE(libs.symbol("strlen"), nullptr);
    EXPECT_EQ(libs.symbol("kinetrix_no_such_function"), nullptr);
}

struct Table {
    double (*floor)(double) = nullptr;
    double (*missing)(double) = nullptr;
};

void bindgood(KXSharedLibraries &libs, Table &t)
{
    libs.bind("floor", t.floor);
}

void bindbad(KXSharedLibraries &libs, Table &t)
{
    libs.bind("floor", t.floor);
    libs.bind("kinetrix_no_such_function", t.missing);
}

TEST(SharedLibraries, FillsATableOnlyWhenEveryFunctionIsFound)
{
    Table table;
    EXPECT_TRUE(KXS_bindall(table, "libm.so.6", bindgood));
    ASSERT_NE(table.floor, nullptr);
    EXPECT_EQ(table.floor(2.5), 2.0);

    Table other;
    EXPECT_FALSE(KXS_bindall(other, "libm.so.6", bindbad));
    EXPECT_EQ(other.floor, nullptr); // left as it was, though floor was found
    EXPECT_FALSE(KXS_bindall(other, "libkinetrix-no-such-library.so.1", bindgood));
    EXPECT_EQ(other.floor, nullptr);
}

} // namespace
