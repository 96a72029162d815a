// Tests of the date-time core: the pattern language in both directions, validation and
// normalisation, the weekday, seconds since 1970 and the local time of a fixed zone, and the
// rewriting of the C library's time patterns into the engine's notation. Calendar and zone
// values were checked with python3's datetime, calendar and time modules (TZ fixed below).
#include "datelocale.h"
#include "datetime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace
{

// The zone is fixed before any test runs: the C library takes it once.
class ZoneEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // The local-time cases need this zone's offsets, -300 minutes in winter and -240 in
        // summer. The last argument replaces a value inherited from the shell. Without the zone
        // database glibc falls back to UTC and those cases fail.
        setenv("TZ", "America/New_York", 1);
        // TheCLocaleIsEnglish depends on this; a locale taken from the user's environment could
        // bring other names and patterns.
        setenv("LC_ALL", "C", 1);
        // Makes the C library read the TZ just set.
        tzset();
    }
};

// Initialising this at namespace scope registers the environment before main runs the tests.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const ::testing::Environment *const s_zone = ::testing::AddGlobalTestEnvironment(new ZoneEnvironment);

// The arguments follow the member order of KXDateTime, ending with the bias in minutes. Times
// default to midnight with bias 0.
KXDateTime make(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0, int32_t s = 0, int32_t b = 0)
{
    return KXDateTime{y, mo, d, h, mi, s, b};
}

// Writes the fields without padding or correction, so out-of-range values stay visible, as in
// "2007--1-40 25:0:0 0" for month -1 and day 40.
std::string fields(const KXDateTime &dt)
{
    // Seven 32-bit numbers take at most 11 characters each, 77 in all, and the six separators and
    // the terminator bring that to 84.
    char buffer[128];
    snprintf(buffer, sizeof buffer, "%d-%d-%d %d:%d:%d %d", dt.year, dt.month, dt.day, dt.hour, dt.minute,
             dt.second, dt.bias);
    return buffer;
}

std::string format(const char *pattern, const KXDateTime &dt)
{
    std::string out;
    datetime_format(&g_english_locale, pattern, dt, out);
    return out;
}

TEST(DateTimeFormat, Directives)
{
    struct Case {
        const char *pattern;
        KXDateTime dt;
        const char *expected;
    } cases[] = {
        {"%A, %B %#d, %#Y", make(2007, 3, 14), "Wednesday, March 14, 2007"},
        {"%a, %b %d, %Y", make(2007, 3, 4), "Sun, Mar 04, 2007"},
        {"^%#m/%#d/%y", make(2007, 3, 14), "3/14/07"},
        {"%m/%d/%y", make(2009, 5, 7), "05/07/09"},
        {"!%#I:%M %p", make(2007, 3, 14, 9, 5), "9:05 AM"},
        {"!%#I:%M %p", make(2007, 3, 14, 15, 5), "3:05 PM"},
        {"!%#I:%M %p", make(2007, 3, 14, 12, 0), "12:00 PM"},
        {"!%H:%M:%S", make(2007, 3, 14, 9, 5, 7), "09:05:07"},
        {"%I", make(2007, 3, 14, 0), "12"},
        {"%#J", make(2007, 3, 14, 0), "0"},
        {"%J", make(2007, 3, 14, 0), "00"},
        {"%#I %J", make(2007, 3, 14, 13), "1 01"},
        {"%w", make(2007, 3, 14), "4"},
        {"%w", make(1970, 1, 1), "5"},
        {"%z", make(2007, 3, 14, 0, 0, 0, -330), "-0530"},
        {"%z", make(2007, 3, 14, 0, 0, 0, 0), "+0000"},
        {"%z", make(2007, 3, 14, 0, 0, 0, 60), "+0100"},
        {"%Y %#Y %y", make(7, 1, 1), "0007 7 07"},
        {"100%% %Q.", make(2007, 1, 1), "100% ."},
        {"%d", make(2007, 1, -5), "-05"},
        {"!%a, %#d %b %Y %H:%M:%S %z", make(2007, 3, 14, 10, 0, 0, 60), "Wed, 14 Mar 2007 10:00:00 +0100"},
        {"!%#Y,%#m,%#d,%#H,%#M,%#S,%#w", make(2034, 1, 2), "2034,1,2,0,0,0,2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(c.pattern, c.dt), c.expected) << c.pattern << " " << fields(c.dt);
}

// Absurd fields are written, never crash.
TEST(DateTimeFormat, AbsurdFields)
{
    // The month and the day are far outside any table of names, and the weekday has to be worked
    // out from the same values. Just one number is looked for in the result; the rest of the text
    // is left open.
    KXDateTime dt = make(INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN);
    std::string out = format("%A %a %B %b %d %m %Y %y %H %I %J %M %S %p %w %z", dt);
    EXPECT_NE(out.find("-2147483648"), std::string::npos) << out;
}

// One parse and everything it may change: the result, the fields, the found bits and the remaining
// text. For a failing case the last three are not compared with the table.
struct ParseCase {
    const char *pattern;
    bool lenient;
    const char *text;
    bool ok;
    const char *fields; // the date-time after the parse (starting from 2000-6-15 1:2:3 bias 99)
    // One bit for each part read: 1 is the year, 6 is month and day together, 24 is hour and
    // minute together, and 32 is the second. A full date gives 7, a time with seconds 56, and both
    // together 63.
    uint32_t found;
    const char *rest; // the text left
};

TEST(DateTimeParse, Cases)
{
    const char *shortdate = "^%#m/%#d/%y";
    const char *longdate = "%A, %B %#d, %#Y";
    const char *abbrevdate = "%a, %b %#d, %#Y";
    const char *internet = "!%a, %#d %b %Y %H:%M:%S %z";
    const char *items = "!%#Y,%#m,%#d,%#H,%#M,%#S,%#w";
    // Parts that the text does not give keep their starting values, so "10:30" leaves the date and
    // second 3 alone. The bias is different: every successful parse replaces the 99, with 0 when
    // the pattern has no %z.
    const ParseCase cases[] = {
        // the century cut-off (35) for two-digit years; more digits are the year itself
        {shortdate, true, "1/2/34", true, "2034-1-2 1:2:3 0", 7, ""},
        {shortdate, true, "1/2/35", true, "1935-1-2 1:2:3 0", 7, ""},
        {shortdate, true, "3/14/2007", true, "2007-3-14 1:2:3 0", 7, ""},
        {shortdate, true, "3/14/007", true, "7-3-14 1:2:3 0", 7, ""},
        // what follows the date after white space is left for the caller
        {shortdate, true, "3/14/07  10:30", true, "2007-3-14 1:2:3 0", 7, "10:30"},
        // leniently a missing year is skipped; the short pattern skips only near its end
        {shortdate, true, "3/14", true, "2000-3-14 1:2:3 0", 6, ""},
        {shortdate, true, "3-14-07", false, "", 0, ""},
        {shortdate, true, "3/14/07x", false, "", 0, ""},
        // read strictly, "^" is an ordinary character
        {shortdate, false, "3/14/07", false, "", 0, ""},
        {shortdate, false, "^3/14/07", true, "2007-3-14 1:2:3 0", 7, ""},
        // a missing weekday is skipped; names without regard to case, full names leniently
        {longdate, true, "March 14, 2007", true, "2007-3-14 1:2:3 0", 7, ""},
        {longdate, true, "wednesday, MARCH 14, 2007", true, "2007-3-14 1:2:3 0", 7, ""},
        {longdate, true, "Wed, Mar 14, 2007", true, "2007-3-14 1:2:3 0", 7, ""},
        {abbrevdate, true, "Wednesday, March 14, 2007", true, "2007-3-14 1:2:3 0", 7, ""},
        {longdate, true, "March 14 2007", true, "2007-3-14 1:2:3 0", 7, ""},
        {longdate, true, "Wednesday, 14, 2007", false, "", 0, ""},
        {longdate, false, "March 14, 2007", false, "", 0, ""},
        {abbrevdate, false, "Wed, Mar 14, 2007", true, "2007-3-14 1:2:3 0", 7, ""},
        // times: the designator, 12 as 0 before it, seconds optional only by pattern
        {"!%#I:%M %p", true, "10:30 PM", true, "2000-6-15 22:30:3 0", 24, ""},
        {"!%#I:%M %p", true, "10:30 pm", true, "2000-6-15 22:30:3 0", 24, ""},
        {"!%#I:%M %p", true, "12:15 AM", true, "2000-6-15 0:15:3 0", 24, ""},
        {"!%#I:%M %p", true, "12:15 PM", true, "2000-6-15 12:15:3 0", 24, ""},
        {"!%#I:%M %p", true, "10:30", false, "", 0, ""},
        {"!%#I:%M %p", true, "10:30 XM", false, "", 0, ""},
        {"!%#I:%M:%S %p", true, "10:30 PM", false, "", 0, ""},
        {"!%H:%M", true, "10:30", true, "2000-6-15 10:30:3 0", 24, ""},
        {"!%H:%M:%S", true, "23:59:58", true, "2000-6-15 23:59:58 0", 56, ""},
        {"!%H:%M:%S", true, "10:30", false, "", 0, ""},
        {"!%H:%M", true, "10:30x", false, "", 0, ""},
        // the internet form and its bias
        {internet, false, "Wed, 14 Mar 2007 10:00:00 +0100", true, "2007-3-14 10:0:0 60", 63, ""},
        {internet, false, "Wed, 14 Mar 2007 10:00:00 -0530", true, "2007-3-14 10:0:0 -330", 63, ""},
        {internet, false, "Wed, 14 Mar 2007 10:00:00", false, "", 0, ""},
        // items are read as they are (normalised by the caller), signs allowed
        {items, false, "2007,2,30,0,0,0,0", true, "2007-2-30 0:0:0 0", 63, ""},
        {items, false, "2007, -1, 40, 25, 0, 0, 9", true, "2007--1-40 25:0:0 0", 63, ""},
        {items, false, "99999999999999999999,1,1,0,0,0,0", true, "2147483647-1-1 0:0:0 0", 63, ""},
        {items, false, "2007,2,30", false, "", 0, ""},
        // the parts found must make sense together
        {"!%m/%Y", false, "3/2007", false, "", 0, ""},
        {"!%d", false, "5", false, "", 0, ""},
        {"!%H", false, "10", false, "", 0, ""},
        {"!%M:%S", false, "5:6", false, "", 0, ""},
        {"!%d %m", false, "5 6", true, "2000-6-5 1:2:3 0", 6, ""},
        // a directive the parser does not know, a number that is not there
        {"!%Q", false, "x", false, "", 0, ""},
        {"!%H:%M", false, ":30", false, "", 0, ""},
        {"!%H:%M", false, "+:30", false, "", 0, ""},
    };
    for (const ParseCase &c : cases) {
        // The starting values are valid but differ from what the cases read, so a field that was
        // wrongly overwritten or left alone shows up. A bias of 99 minutes is one that no case
        // yields.
        KXDateTime dt = make(2000, 6, 15, 1, 2, 3, 99);
        const KXDateTime before = dt;
        const char *text = c.text;
        uint32_t length = uint32_t(strlen(c.text));
        // A bit outside those the parser sets. It must survive, which shows that the parser adds
        // its bits to found and does not assign it.
        uint32_t found = 0x100;
        // The 35 is the century cut-off: a two-digit year below it falls in 2000 to 2034, others
        // in the 1900s, so 34 gives 2034 and 35 gives 1935. On success text and length are moved
        // past what was read.
        bool ok = datetime_parse(&g_english_locale, 35, c.lenient, c.pattern, text, length, dt, found);
        EXPECT_EQ(ok, c.ok) << c.pattern << " | " << c.text;
        if (ok) {
            EXPECT_EQ(fields(dt), c.fields) << c.pattern << " | " << c.text;
            EXPECT_EQ(found, 0x100 | c.found) << c.pattern << " | " << c.text;
            // The moved pointer and the reduced length must agree, or this string would start or
            // end in the wrong place.
            EXPECT_EQ(std::string(text, length), c.rest) << c.pattern << " | " << c.text;
        } else {
            // a failed parse changes nothing
            EXPECT_EQ(fields(dt), fields(before)) << c.pattern << " | " << c.text;
            EXPECT_EQ(found, 0x100u);
            // Both sides are const char pointers, so this compares addresses: after a failure the
            // caller's position must not have moved, and another pattern can be tried on the same
            // text.
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(length, strlen(c.text));
        }
    }
}

TEST(DateTimeCalendar, Validate)
{
    // The February cases cover the leap rule: 2008 is a leap year, 1900 is not because it is a
    // century, and 2000 is because 400 divides it. The others step just past a limit, such as hour
    // 24 or second 60; a leap second is refused.
    struct Case {
        KXDateTime dt;
        bool valid;
    } cases[] = {
        {make(2008, 2, 29), true},           {make(2007, 2, 29), false},
        {make(1900, 2, 29), false},          {make(2000, 2, 29), true},
        {make(2007, 4, 31), false},          {make(2007, 12, 31, 23, 59, 59), true},
        {make(2007, 1, 1, 24), false},       {make(2007, 1, 1, 0, 60), false},
        {make(2007, 1, 1, 0, 0, 60), false}, {make(2007, 0, 1), false},
        {make(2007, 13, 1), false},          {make(2007, 1, 0), false},
        {make(2007, 1, 1, -1), false},       {make(2007, 1, 1, 0, -1), false},
        {make(2007, 1, 1, 0, 0, -1), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(datetime_validate(c.dt), c.valid) << fields(c.dt);
}

TEST(DateTimeCalendar, Normalize)
{
    // Excess is carried upwards and shortfall is borrowed. The 1500 minutes are 25 hours, so
    // January 1 becomes January 2 at 1:00, with the bias of -60 untouched. Month 0 is December of
    // the year before, which makes month -13 November 2005. Day 400 passes the 365 days of 2007
    // and lands on day 35 of 2008, February 4.
    struct Case {
        KXDateTime dt;
        const char *expected;
    } cases[] = {
        {make(2007, 2, 30), "2007-3-2 0:0:0 0"},
        {make(2007, 3, 0), "2007-2-28 0:0:0 0"},
        {make(2008, 3, 0), "2008-2-29 0:0:0 0"},
        {make(2007, 13, 1), "2008-1-1 0:0:0 0"},
        {make(2007, 0, 1), "2006-12-1 0:0:0 0"},
        {make(2007, -13, 1), "2005-11-1 0:0:0 0"},
        {make(2007, 1, 1, 0, 0, -1), "2006-12-31 23:59:59 0"},
        {make(2007, 1, 1, 0, 1500, 0, -60), "2007-1-2 1:0:0 -60"},
        {make(2007, 12, 31, 23, 59, 60), "2008-1-1 0:0:0 0"},
        {make(2007, 1, 400), "2008-2-4 0:0:0 0"},
        {make(2007, 1, 1, -25), "2006-12-30 23:0:0 0"},
    };
    for (const Case &c : cases) {
        KXDateTime dt = c.dt;
        datetime_normalize(dt);
        EXPECT_EQ(fields(dt), c.expected) << fields(c.dt);
        // Whatever goes in, the normalised result has to pass validation as well.
        EXPECT_TRUE(datetime_validate(dt)) << fields(dt);
    }
    // Fields at the 32-bit limits are carried without overflow; the year stays at its limit.
    KXDateTime dt = make(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    // Every carry pushes the year further past the limit it already stands at, so it has to be
    // held there. The other fields are not checked.
    datetime_normalize(dt);
    EXPECT_EQ(dt.year, INT32_MAX);
    // The same in the other direction, where each borrow would take the year below the minimum.
    dt = make(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
    datetime_normalize(dt);
    EXPECT_EQ(dt.year, INT32_MIN);
}

TEST(DateTimeCalendar, Weekday)
{
    // Days count from 1 for Sunday to 7 for Saturday, the numbering that %w writes. The dates
    // include both ends of that range and a leap day.
    EXPECT_EQ(datetime_weekday(2007, 3, 14), 4); // Wednesday
    EXPECT_EQ(datetime_weekday(1970, 1, 1), 5);  // Thursday
    EXPECT_EQ(datetime_weekday(2000, 2, 29), 3); // Tuesday
    EXPECT_EQ(datetime_weekday(1900, 1, 1), 2);  // Monday
    EXPECT_EQ(datetime_weekday(2007, 4, 8), 1);  // Sunday
    EXPECT_EQ(datetime_weekday(2007, 4, 14), 7); // Saturday
}

TEST(DateTimeZone, SecondsSince1970)
{
    // The fields are universal time with bias 0, although the process runs in the New York zone.
    // Negative counts reach back before 1970: -1 is the last second of 1969.
    struct Case {
        double seconds;
        const char *fields;
    } cases[] = {
        {0, "1970-1-1 0:0:0 0"},
        {-1, "1969-12-31 23:59:59 0"},
        {1173862800, "2007-3-14 9:0:0 0"},
        {1173862800.9, "2007-3-14 9:0:0 0"},
        {32535244799.0, "3001-1-1 7:59:59 0"},
        {-32535244799.0, "938-12-31 16:0:1 0"},
    };
    for (const Case &c : cases) {
        // Every field starts with a value the conversion has to replace, including the bias of 5
        // that must become 0.
        KXDateTime dt = make(1, 1, 1, 1, 1, 1, 5);
        EXPECT_TRUE(KXS_secondstodatetime(c.seconds, dt));
        EXPECT_EQ(fields(dt), c.fields) << c.seconds;
        double back;
        EXPECT_TRUE(KXS_datetimetoseconds(dt, back));
        // The fraction is lost on the way, so 1173862800.9 comes back as 1173862800. The one
        // fractional case is positive, so the test does not tell truncation from rounding down.
        EXPECT_EQ(back, double(int64_t(c.seconds))) << c.seconds;
    }
    // Counts far outside any date, and no number at all, are held at a bound: no crash.
    KXDateTime dt;
    EXPECT_TRUE(KXS_secondstodatetime(1e300, dt));
    EXPECT_TRUE(KXS_secondstodatetime(-1e300, dt));
    // NaN compares false with everything, so plain range comparisons can let it through, and
    // converting it to an integer is undefined. Success is all that is asked here; the date itself
    // is not checked.
    EXPECT_TRUE(KXS_secondstodatetime(std::nan(""), dt));
}

TEST(DateTimeZone, LocalAndUniversal)
{
    // Local time is universal time plus the bias: 10:00 with -240 is 6:00. In the last case 2:30
    // less 300 minutes is 21:30 on the day before, which changes the day, the month and the year.
    struct Case {
        KXDateTime universal;
        const char *local;
    } cases[] = {
        {make(2007, 3, 14, 10), "2007-3-14 6:0:0 -240"}, // daylight-saving time
        {make(2007, 1, 15, 12), "2007-1-15 7:0:0 -300"}, // standard time
        {make(2007, 1, 1, 2, 30), "2006-12-31 21:30:0 -300"},
    };
    for (const Case &c : cases) {
        KXDateTime dt = c.universal;
        EXPECT_TRUE(KXS_datetimetolocal(dt));
        EXPECT_EQ(fields(dt), c.local);
        // The way back must also restore bias 0, since the comparison includes it.
        EXPECT_TRUE(KXS_datetimetouniversal(dt));
        EXPECT_EQ(fields(dt), fields(c.universal));
    }
}

TEST(DateTimeLocale, TheCLocaleIsEnglish)
{
    const KXDateTimeLocale *l = KXS_getdatetimelocale();
    // The "#" forms differ from the "^%m/%d/%y" that RecordFromCLibraryPatterns derives from the C
    // library's patterns for the same locale, so this checks that the English record is used and
    // not a derived one.
    EXPECT_STREQ(l->date_formats[0], "^%#m/%#d/%y");
    // The names are indexed from 0, so month 12 is at 11.
    EXPECT_STREQ(l->month_names[11], "December");
    EXPECT_STREQ(l->time_evening_suffix, "PM");
}

TEST(DateTimeLocale, CLibraryPatterns)
{
    struct Case {
        const char *format;
        bool ok;
        const char *pattern;
    } cases[] = {
        {"%m/%d/%y", true, "%m/%d/%y"},
        {"%-d/%-m/%y", true, "%#d/%#m/%y"},
        {"%e.%_m.%Y", true, "%#d.%#m.%Y"},
        {"%D", true, "%m/%d/%y"},
        {"%F", true, "%Y-%m-%d"},
        {"%a %d %b %Y %r %Z", true, "%a %d %b %Y %I:%M:%S %p"},
        {"%Z %H:%M", true, "%H:%M"},
        {"%a %b %e %H:%M:%S %Y", true, "%a %b %#d %H:%M:%S %Y"},
        {"%T", true, "%H:%M:%S"},
        {"%l:%M %P", true, "%#I:%M %p"},
        {"%k.%M", true, "%#H.%M"},
        {"%Ey %OH %h", true, "%y %H %b"},
        {"100%%", true, "100%%"},
        {"%j", false, ""},
        {"%c", false, ""},
        {"%x", false, ""},
    };
    for (const Case &c : cases) {
        std::string p;
        EXPECT_EQ(KXS_strftimetopattern(c.format, p), c.ok) << c.format;
        // The pattern is compared for accepted formats alone; what a refused format leaves in p is
        // not laid down.
        if (c.ok) {
            EXPECT_EQ(p, c.pattern) << c.format;
        }
    }
}

TEST(DateTimeLocale, DatePartOfDateAndTime)
{
    // The time is cut out wherever it stands: before the date, after it, or in the middle as in
    // the second case, where one space remains between %#d and %Y. Literal text belonging to the
    // date stays, such as the final d in "%Yy%mm%dd". A pattern with a time alone gives an empty
    // string.
    struct Case {
        const char *pattern;
        const char *date;
    } cases[] = {
        {"%a %d %b %Y %I:%M:%S %p ", "%a %d %b %Y"},
        {"%a %b %#d %H:%M:%S %Y", "%a %b %#d %Y"},
        {"%H:%M %d/%m/%Y", "%d/%m/%Y"},
        {"%d.%m.%Y", "%d.%m.%Y"},
        {"%Yy%mm%dd %Hh%Mm", "%Yy%mm%dd"},
        {"%H:%M:%S", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KXS_datepartofpattern(c.pattern), c.date) << c.pattern;
}

// The record's patterns from the C library's four, for the patterns of a few glibc locales (as
// python3's locale.nl_langinfo gives D_FMT, D_T_FMT, T_FMT and T_FMT_AMPM for them).
TEST(DateTimeLocale, RecordFromCLibraryPatterns)
{
    struct Case {
        const char *locale;
        const char *formats[4];
        // In order: the short date, the date with abbreviated names, the date with full names, the
        // 12-hour time without and with seconds, then the locale's usual time without and with
        // seconds. Dates get their long form by turning %a and %b into %A and %B, so the ja_JP
        // pattern, which has neither, stays the same. Where the 12-hour format is empty, as for
        // de_DE, the usual time fills those two places. Dropping the seconds also drops the
        // separator or the unit sign that goes with them.
        const char *patterns[7];
    } cases[] = {
        {"C",
         {"%m/%d/%y", "%a %b %e %H:%M:%S %Y", "%H:%M:%S", "%I:%M:%S %p"},
         {"^%m/%d/%y", "%a %b %#d %Y", "%A %B %#d %Y", "!%I:%M %p", "!%I:%M:%S %p", "!%H:%M", "!%H:%M:%S"}},
        {"de_DE",
         {"%d.%m.%Y", "%a %d %b %Y %T %Z", "%T", ""},
         {"^%d.%m.%Y", "%a %d %b %Y", "%A %d %B %Y", "!%H:%M", "!%H:%M:%S", "!%H:%M", "!%H:%M:%S"}},
        {"en_US",
         {"%m/%d/%Y", "%a %d %b %Y %r %Z", "%r", "%I:%M:%S %p"},
         {"^%m/%d/%Y", "%a %d %b %Y", "%A %d %B %Y", "!%I:%M %p", "!%I:%M:%S %p", "!%I:%M %p",
          "!%I:%M:%S %p"}},
        {"en_GB",
         {"%d/%m/%y", "%a %d %b %Y %T %Z", "%T", "%l:%M:%S %P %Z"},
         {"^%d/%m/%y", "%a %d %b %Y", "%A %d %B %Y", "!%#I:%M %p", "!%#I:%M:%S %p", "!%H:%M", "!%H:%M:%S"}},
        {"ja_JP",
         {"%Y\u5e74%m\u6708%d\u65e5", "%Y\u5e74%m\u6708%d\u65e5 %H\u6642%M\u5206%S\u79d2",
          "%H\u6642%M\u5206%S\u79d2", "%p%I\u6642%M\u5206%S\u79d2"},
         {"^%Y\u5e74%m\u6708%d\u65e5", "%Y\u5e74%m\u6708%d\u65e5", "%Y\u5e74%m\u6708%d\u65e5",
          "!%p%I\u6642%M\u5206", "!%p%I\u6642%M\u5206%S\u79d2", "!%H\u6642%M\u5206",
          "!%H\u6642%M\u5206%S\u79d2"}},
    };
    for (const Case &c : cases) {
        std::string patterns[7];
        // An assertion that ends the test, since the seven patterns mean nothing after a refusal.
        ASSERT_TRUE(
            KXS_patternsfromclibrary(c.formats[0], c.formats[1], c.formats[2], c.formats[3], patterns))
            << c.locale;
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(patterns[i], c.patterns[i]) << c.locale << " pattern " << i;
    }
    // A pattern with a directive the engine cannot write leaves the record to English.
    std::string patterns[7];
    EXPECT_FALSE(KXS_patternsfromclibrary("%x", "%c", "%X", "", patterns));
    // Every directive here has a counterpart, yet the set is refused: the short date has no year,
    // and the date-and-time pattern has no date part at all.
    EXPECT_FALSE(KXS_patternsfromclibrary("%d/%m", "%H:%M", "%H:%M", "", patterns));
}

} // namespace
