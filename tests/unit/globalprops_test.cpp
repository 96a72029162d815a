// The engine's settings read and set through a property node that names no object: initial
// values, values read back after setting, and the errors of bad values.

#include "globalprops.h"

#include "debugger.h"
#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "object.h"
#include "osservices.h"
#include "property.h"
#include "scriptcontext.h"
#include "stackfile.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

class GlobalPropsTest : public ::testing::Test
{
  protected:
    // Every test starts from the engine's initial settings, whatever ran before it.
    void SetUp() override
    {
        KXresetglobals();
        KXeerror = new KXError();
    }
    void TearDown() override
    {
        delete KXeerror;
        KXeerror = nullptr;
    }

    // The engine's initial settings again, keeping the error list.
    void restart()
    {
        KXError *kept = KXeerror;
        KXresetglobals();
        KXeerror = kept;
        KXeerror->clear();
    }

    // The text of the setting.
    std::string get(Properties which)
    {
        KXProperty p;
        p.which = which;
        KXExecPoint ep;
        EXPECT_EQ(p.evalglobal(ep), ES_NORMAL) << which;
        const KXString &s = ep.getsvalue();
        return std::string(s.getstring() == nullptr ? "" : s.getstring(), s.getlength());
    }

    Exec_stat set(Properties which, const char *value)
    {
        KXProperty p;
        p.which = which;
        p.line = 7;
        p.column = 3;
        KXExecPoint ep;
        ep.setsvalue(KXString(value));
        return p.setglobal(ep);
    }

    std::string errors()
    {
        const KXString &s = KXeerror->getsvalue();
        return std::string(s.getstring() == nullptr ? "" : s.getstring(), s.getlength());
    }
};

struct ReadCase {
    Properties which;
    const char *expected;
};

// The settings as every start of the engine finds them.
TEST_F(GlobalPropsTest, InitialValues)
{
    const ReadCase cases[] = {
        {P_IDLERATE, "200"},
        {P_IDLETICKS, "12"},
        {P_STACKFILEVERSION, "2.7"},
        {P_SOCKETTIMEOUTINTERVAL, "10000"},
        {P_TOOL, "browse tool"},
        {P_TWELVEHOURTIME, "true"},
        {P_BLINDTYPING, "true"},
        {P_LOCKMOVES, "false"},
        {P_LOCKSCREEN, "false"},
        {P_BLINKRATE, "600"},
        {P_REPEATRATE, "50"},
        {P_REPEATDELAY, "250"},
        {P_TYPINGRATE, "100"},
        {P_SYNCRATE, "9"},
        {P_EFFECTRATE, "2000"},
        {P_MOVESPEED, "200"},
        {P_DOUBLECLICKINTERVAL, "250"},
        {P_DOUBLECLICKDELTA, "4"},
        {P_EXTENDKEY, "5"},
        {P_TRACEDELAY, "500"},
        {P_TRACEUNTIL, "65535"},
        {P_DRAGDELTA, "4"},
        {P_JPEGQUALITY, "100"},
        {P_QTIDLERATE, "50"},
        {P_GRIDSIZE, "4"},
        {P_MULTISPACE, "1"},
        {P_SLICES, "16"},
        {P_USERLEVEL, "8"},
        {P_TOOLTIPDELAY, "500"},
        {P_RECURSIONLIMIT, "400000"},
        {P_POLYSIDES, "4"},
        {P_ARCANGLE, "360"},
        {P_ROUNDRADIUS, "15"},
        {P_BRUSH, "8"},
        {P_ERASER, "2"},
        {P_SPRAY, "34"},
        {P_RECORDRATE, "22.05"},
        {P_RECORDCHANNELS, "1"},
        {P_RECORDSAMPLESIZE, "8"},
        {P_RECORDCOMPRESSION, "raw "},
        {P_RECORDINPUT, "dflt"},
        {P_RECORDFORMAT, "aiff"},
        {P_PAINTCOMPRESSION, "rle"},
        {P_SELECTIONMODE, "intersect"},
        {P_DRAGACTION, "none"},
        {P_ALLOWABLEDRAGACTIONS, ""},
        {P_ACCEPTDROP, "false"},
        {P_BACKDROP, "none"},
        {P_SCRIPTTEXTSIZE, ""},
        {P_CURSOR, ""},
        {P_DRAGIMAGEOFFSET, ""},
        {P_FTPPROXY, ""},
        {P_EDITSCRIPTS, "true"},
        {P_MULTIEFFECT, "false"},
        {P_ITEMDEL, ","},
        {P_CENTURYCUTOFF, "35"},
        {P_SCREENGAMMA, "1.7"},
        {P_LOOKANDFEEL, "Macintosh"},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(get(c.which), c.expected) << "property " << c.which;
    // The table's initial values agree with the settings' storage.
    for (const KXSetting *row = KXSetting::begin(); row != KXSetting::end(); row++) {
        if (row->initial != nullptr) {
            EXPECT_EQ(get(row->which), row->initial) << row->name;
        }
    }
}

// Every row is the property its word names, once; every global property word has a row, and
// every row can be read and set (or says why not).
TEST_F(GlobalPropsTest, TableMatchesKeywords)
{
    std::set<uint32_t> seen;
    for (const KXSetting *row = KXSetting::begin(); row != KXSetting::end(); row++) {
        const LT *entry = KX_lookup_keyword(SP_FACTOR, row->name);
        ASSERT_NE(entry, nullptr) << row->name;
        EXPECT_EQ(entry->type, TT_PROPERTY) << row->name;
        EXPECT_EQ(uint32_t(entry->which), uint32_t(row->which)) << row->name;
        EXPECT_TRUE(seen.insert(row->which).second) << row->name << " has two rows";
        EXPECT_EQ(KXSetting::find(row->which), row) << row->name;
        bool plain = row->kind != SK_RULES && row->kind != SK_CONSTANT;
        EXPECT_EQ(row->global != nullptr, plain) << row->name;
        if (row->kind == SK_RULES) {
            EXPECT_TRUE(row->get != nullptr) << row->name;
            EXPECT_TRUE(row->set != nullptr || (row->flags & (SF_READONLY | SF_IGNORED)) != 0) << row->name;
        }
    }
    const LT *table = table_pointers[SP_FACTOR];
    for (uint16_t i = 0; i < table_sizes[SP_FACTOR]; i++) {
        const LT &entry = table[i];
        if (entry.type == TT_PROPERTY && entry.which >= P_CASESENSITIVE && entry.which <= P_LIBRARIES) {
            EXPECT_NE(KXSetting::find(uint32_t(entry.which)), nullptr) << entry.token << " has no row";
        }
    }
    EXPECT_EQ(KXSetting::find(P_NAME), nullptr);
    EXPECT_EQ(KXSetting::find(100000), nullptr);
}

// A brush or pattern number names an image: without the image the value is refused with its
// error and the value, while reading still works.
TEST_F(GlobalPropsTest, BrushAndPatternNeedTheirImages)
{
    struct Case {
        Properties which;
        const char *value;     // a value of the specified form
        const char *readerror; // null: reading works
        const char *seterror;
    };
    const Case cases[] = {
        // Brushes and patterns are images: without the image the value is refused.
        {P_BRUSH, "8", nullptr, "445,7,3,8"},
        {P_PENPATTERN, "1", nullptr, "459,7,3,1"},
    };
    for (const Case &c : cases) {
        KXProperty p;
        p.which = c.which;
        p.line = 7;
        p.column = 3;
        KXExecPoint ep;
        KXeerror->clear();
        EXPECT_EQ(p.evalglobal(ep), c.readerror != nullptr ? ES_ERROR : ES_NORMAL) << c.which;
        EXPECT_EQ(errors(), c.readerror != nullptr ? c.readerror : "");
        KXeerror->clear();
        EXPECT_EQ(set(c.which, c.value), ES_ERROR) << c.which;
        EXPECT_EQ(errors(), c.seterror);
    }
}

// The tool is chosen by its name.
TEST_F(GlobalPropsTest, ToolIsChosenByName)
{
    ASSERT_EQ(set(P_TOOL, "pencil"), ES_NORMAL);
    EXPECT_EQ(get(P_TOOL), "pencil tool");
    EXPECT_EQ(set(P_TOOL, "nonsense"), ES_ERROR);
    EXPECT_EQ(errors(), "61,7,3,nonsense");
    EXPECT_EQ(get(P_TOOL), "pencil tool");
    ASSERT_EQ(set(P_TOOL, "browse"), ES_NORMAL);
    EXPECT_EQ(get(P_TOOL), "browse tool");
}

struct SetCase {
    Properties which;
    const char *value;
    Properties readback;
    const char *expected;
};

TEST_F(GlobalPropsTest, SetThenRead)
{
    const SetCase cases[] = {
        {P_IDLERATE, "0", P_IDLERATE, "1"},
        {P_IDLETICKS, "6", P_IDLERATE, "100"},
        {P_IDLETICKS, "0", P_IDLERATE, "1"},
        {P_BLINKRATE, "0", P_BLINKRATE, "1"},
        {P_SYNCRATE, "0", P_SYNCRATE, "1"},
        {P_STARTANGLE, "400", P_STARTANGLE, "40"},
        {P_ARCANGLE, "361", P_ARCANGLE, "0"},
        {P_ARCANGLE, "90", P_ARCANGLE, "90"},
        {P_RECORDRATE, "10", P_RECORDRATE, "11.025"},
        {P_RECORDRATE, "100", P_RECORDRATE, "48"},
        {P_RECORDRATE, "9", P_RECORDRATE, "8"},
        {P_RECORDRATE, "30", P_RECORDRATE, "32"},
        {P_RECORDCHANNELS, "5", P_RECORDCHANNELS, "2"},
        {P_RECORDCHANNELS, "0", P_RECORDCHANNELS, "1"},
        {P_RECORDSAMPLESIZE, "12", P_RECORDSAMPLESIZE, "16"},
        {P_STACKFILEVERSION, "2.4", P_STACKFILEVERSION, "2.4"},
        {P_STACKFILEVERSION, "2.7", P_STACKFILEVERSION, "2.7"},
        {P_SECUREMODE, "false", P_SECUREMODE, "true"},
        {P_ALLOWABLEDRAGACTIONS, "copy,link", P_ALLOWABLEDRAGACTIONS, "copy"},
        {P_ALLOWABLEDRAGACTIONS, "LINK", P_ALLOWABLEDRAGACTIONS, "link"},
        {P_ALLOWABLEDRAGACTIONS, "link,move", P_ALLOWABLEDRAGACTIONS, "move"},
        {P_ALLOWABLEDRAGACTIONS, "", P_ALLOWABLEDRAGACTIONS, ""},
        {P_DRAGACTION, "Copy", P_DRAGACTION, "copy"},
        {P_DRAGACTION, "copy", P_ACCEPTDROP, "true"},
        {P_ACCEPTDROP, "false", P_DRAGACTION, "none"},
        {P_ACCEPTDROP, "true", P_DRAGACTION, "copy"},
        {P_PAINTCOMPRESSION, "PNG", P_PAINTCOMPRESSION, "png"},
        {P_PAINTCOMPRESSION, "bmp", P_PAINTCOMPRESSION, "rle"},
        {P_SELECTIONMODE, "surround", P_SELECTIONMODE, "surround"},
        {P_SELECTIONMODE, "INTERSECT", P_SELECTIONMODE, "intersect"},
        {P_RECORDFORMAT, "Wave", P_RECORDFORMAT, "wave"},
        {P_RECORDFORMAT, "mp3", P_RECORDFORMAT, "movie"},
        {P_RECORDCOMPRESSION, "ima4", P_RECORDCOMPRESSION, "ima4"},
        {P_WINDOWBOUNDINGRECT, "10,20,110,220", P_WINDOWBOUNDINGRECT, "10,20,110,220"},
        {P_WINDOWBOUNDINGRECT, "10,20,5,5", P_WINDOWBOUNDINGRECT, "10,20,11,21"},
        {P_SOCKETTIMEOUTINTERVAL, "2500", P_SOCKETTIMEOUTINTERVAL, "2500"},
        {P_SOCKETTIMEOUTINTERVAL, "0", P_SOCKETTIMEOUTINTERVAL, "1"},
        {P_FTPPROXY, "proxy.example", P_FTPPROXY, "proxy.example:80"},
        {P_FTPPROXY, "proxy.example:2121", P_FTPPROXY, "proxy.example:2121"},
        {P_FTPPROXY, "", P_FTPPROXY, ""},
        {P_DASHES, "4,2,1", P_DASHES, "4,2,1"},
        {P_DASHES, "", P_DASHES, ""},
        {P_POLYSIDES, "1", P_POLYSIDES, "3"},
        {P_LINESIZE, "3", P_PENWIDTH, "3"},
        {P_PENHEIGHT, "2", P_LINESIZE, "2"},
        {P_SCRIPTTEXTSIZE, "12", P_SCRIPTTEXTSIZE, "12"},
        {P_SCRIPTTEXTSIZE, "0", P_SCRIPTTEXTSIZE, ""},
        {P_CURSOR, "29", P_CURSOR, "29"},
        {P_HTTPHEADERS, "X-A: 1", P_HTTPHEADERS, "X-A: 1"},
        {P_HTTPHEADERS, "", P_HTTPHEADERS, ""},
        {P_SHELLCOMMAND, "/bin/zsh", P_SHELLCOMMAND, "/bin/zsh"},
        {P_FILETYPE, "ABCDEFGHIJ", P_FILETYPE, "ABCDEFGH"},
        {P_LOOKANDFEEL, "Windows 95", P_LOOKANDFEEL, "Windows 95"},
        {P_LOOKANDFEEL, "Appearance Manager", P_LOOKANDFEEL, "Windows 95"},
        {P_LOOKANDFEEL, "anything", P_LOOKANDFEEL, "Motif"},
        {P_LOOKANDFEEL, "Macintosh", P_LOOKANDFEEL, "Macintosh"},
        {P_BACKDROP, "red", P_BACKDROP, "red"},
        {P_BACKDROP, "0", P_BACKDROP, "none"},
        {P_LOCKMOVES, "TRUE", P_LOCKMOVES, "true"},
        {P_LOCKMOVES, "false", P_LOCKMOVES, "false"},
        {P_SHOWGROUPS, "true", P_UNDERLINELINKS, "true"},
        {P_RANDOMSEED, "12345", P_RANDOMSEED, "12345"},
        {P_TRACEUNTIL, "70000", P_TRACEUNTIL, "70000"},
        {P_MULTIEFFECT, "true", P_MULTIEFFECT, "false"},
        {P_EDITSCRIPTS, "false", P_EDITSCRIPTS, "true"},
    };
    for (const SetCase &c : cases) {
        EXPECT_EQ(set(c.which, c.value), ES_NORMAL) << "property " << c.which << " to " << c.value;
        EXPECT_EQ(get(c.readback), c.expected) << "property " << c.which << " to " << c.value;
    }
    EXPECT_EQ(errors(), "");
}

// The typed rows' rules, each case from the engine's initial settings: limits bring a number
// within them or wrap it, scales and steps change what is held, a value of the wrong form is the
// row's error and leaves the setting as it was (a stepped row records the error and goes on with
// what it held), and no setting held elsewhere moves.
TEST_F(GlobalPropsTest, RowFormsLimitsScalesStepsAndErrors)
{
    struct Case {
        Properties which;
        const char *value;
        Exec_stat stat;
        Properties readback;
        const char *expected; // what the readback reads after
        const char *error;    // the error added (code, line, column), or empty
    };
    const Case cases[] = {
        // 16-bit rates: the low 16 bits of the number are kept, and 0 is stored as 1; a value
        // that is no number is the row's error.
        {P_IDLERATE, "0", ES_NORMAL, P_IDLERATE, "1", ""},
        {P_QTIDLERATE, "65535", ES_NORMAL, P_QTIDLERATE, "65535", ""},
        {P_BLINKRATE, "65536", ES_NORMAL, P_BLINKRATE, "1", ""},
        {P_SYNCRATE, "-1", ES_NORMAL, P_SYNCRATE, "65535", ""},
        {P_SYNCRATE, "fast", ES_ERROR, P_SYNCRATE, "9", "439,7,3"},
        // Ticks are held as whole milliseconds (ticks x 1000 / 60), at least 1, and read back
        // from them.
        {P_IDLETICKS, "6", ES_NORMAL, P_IDLERATE, "100", ""},
        {P_IDLETICKS, "1", ES_NORMAL, P_IDLERATE, "16", ""},
        {P_IDLETICKS, "1", ES_NORMAL, P_IDLETICKS, "0", ""},
        {P_IDLETICKS, "0", ES_NORMAL, P_IDLERATE, "1", ""},
        {P_IDLETICKS, "3932", ES_NORMAL, P_IDLERATE, "65533", ""},
        // More ticks than 16 bits of milliseconds hold: the longest rate, not a short one.
        {P_IDLETICKS, "3933", ES_NORMAL, P_IDLERATE, "65535", ""},
        {P_IDLETICKS, "65535", ES_NORMAL, P_IDLERATE, "65535", ""},
        {P_IDLETICKS, "often", ES_ERROR, P_IDLERATE, "200", "424,7,3"},
        // Milliseconds held as seconds, at least one millisecond.
        {P_SOCKETTIMEOUTINTERVAL, "1500.4", ES_NORMAL, P_SOCKETTIMEOUTINTERVAL, "1500", ""},
        {P_SOCKETTIMEOUTINTERVAL, "0.5", ES_NORMAL, P_SOCKETTIMEOUTINTERVAL, "1", ""},
        {P_SOCKETTIMEOUTINTERVAL, "-20", ES_NORMAL, P_SOCKETTIMEOUTINTERVAL, "1", ""},
        {P_SOCKETTIMEOUTINTERVAL, "soon", ES_ERROR, P_SOCKETTIMEOUTINTERVAL, "10000", "461,7,3"},
        // A real as it is set.
        {P_SCREENGAMMA, "2.25", ES_NORMAL, P_SCREENGAMMA, "2.25", ""},
        {P_SCREENGAMMA, "dark", ES_ERROR, P_SCREENGAMMA, "1.7", "453,7,3"},
        // Angles: modulo 360 and 361.
        {P_STARTANGLE, "359", ES_NORMAL, P_STARTANGLE, "359", ""},
        {P_STARTANGLE, "360", ES_NORMAL, P_STARTANGLE, "0", ""},
        {P_STARTANGLE, "65535", ES_NORMAL, P_STARTANGLE, "15", ""},
        {P_STARTANGLE, "-1", ES_NORMAL, P_STARTANGLE, "15", ""},
        {P_STARTANGLE, "x", ES_ERROR, P_STARTANGLE, "0", "435,7,3"},
        {P_ARCANGLE, "360", ES_NORMAL, P_ARCANGLE, "360", ""},
        {P_ARCANGLE, "722", ES_NORMAL, P_ARCANGLE, "0", ""},
        {P_ARCANGLE, "wide", ES_ERROR, P_ARCANGLE, "360", "413,7,3"},
        // Steps: the bounds belong to the step below them.
        {P_RECORDRATE, "11.076", ES_NORMAL, P_RECORDRATE, "11.025", ""},
        {P_RECORDRATE, "11.077", ES_NORMAL, P_RECORDRATE, "11.127", ""},
        {P_RECORDRATE, "46.05", ES_NORMAL, P_RECORDRATE, "44.1", ""},
        {P_RECORDRATE, "46.06", ES_NORMAL, P_RECORDRATE, "48", ""},
        {P_RECORDRATE, "-5", ES_NORMAL, P_RECORDRATE, "8", ""},
        {P_RECORDCHANNELS, "1", ES_NORMAL, P_RECORDCHANNELS, "1", ""},
        {P_RECORDCHANNELS, "2", ES_NORMAL, P_RECORDCHANNELS, "2", ""},
        {P_RECORDCHANNELS, "stereo", ES_NORMAL, P_RECORDCHANNELS, "1", "453,7,3"},
        {P_RECORDSAMPLESIZE, "8", ES_NORMAL, P_RECORDSAMPLESIZE, "8", ""},
        {P_RECORDSAMPLESIZE, "9", ES_NORMAL, P_RECORDSAMPLESIZE, "16", ""},
        {P_RECORDSAMPLESIZE, "65536", ES_NORMAL, P_RECORDSAMPLESIZE, "8", ""},
        {P_RECORDSAMPLESIZE, "deep", ES_NORMAL, P_RECORDSAMPLESIZE, "8", "453,7,3"},
        // A number that reads empty while it is 0.
        {P_SCRIPTTEXTSIZE, "9", ES_NORMAL, P_SCRIPTTEXTSIZE, "9", ""},
        {P_SCRIPTTEXTSIZE, "big", ES_ERROR, P_SCRIPTTEXTSIZE, "", "453,7,3"},
        // A code of at most eight characters.
        {P_STACKFILETYPE, "KXSTKXST+", ES_NORMAL, P_STACKFILETYPE, "KXSTKXST", ""},
        {P_FILETYPE, "", ES_NORMAL, P_FILETYPE, "", ""},
        // Four-character codes: exactly four.
        {P_RECORDINPUT, "mic ", ES_NORMAL, P_RECORDINPUT, "mic ", ""},
        {P_RECORDINPUT, "mic", ES_ERROR, P_RECORDINPUT, "dflt", "482,7,3,mic"},
        {P_RECORDCOMPRESSION, "", ES_ERROR, P_RECORDCOMPRESSION, "raw ", "481,7,3"},
        // Words over a 32-bit number that refuse any other word.
        {P_DRAGACTION, "LINK", ES_NORMAL, P_DRAGACTION, "link", ""},
        {P_DRAGACTION, "none", ES_NORMAL, P_ACCEPTDROP, "false", ""},
        {P_DRAGACTION, "drop", ES_ERROR, P_DRAGACTION, "none", "637,7,3"},
        // A constant whose setting takes only a boolean.
        {P_USERMODIFY, "false", ES_NORMAL, P_USERMODIFY, "true", ""},
        {P_USERMODIFY, "never", ES_ERROR, P_USERMODIFY, "true", "452,7,3"},
        // The lock count takes booleans.
        {P_LOCKSCREEN, "maybe", ES_ERROR, P_LOCKSCREEN, "false", "452,7,3"},
        // A 32-bit number with a follow-up when it changes.
        {P_ICON, "4000000000", ES_NORMAL, P_ICON, "4000000000", ""},
        {P_ICON, "-4", ES_NORMAL, P_ICON, "0", ""},
        {P_ICON, "none", ES_ERROR, P_ICON, "0", "561,7,3"},
        // A service's number: the row's error for a value that is no unsigned number.
        {P_UMASK, "x", ES_ERROR, P_UMASK, nullptr, "462,7,3"},
        // Properties of objects the engine holds: without the object they read empty (or
        // false) and setting them is error 449 with the value.
        {P_EDITBACKGROUND, "true", ES_ERROR, P_EDITBACKGROUND, "false", "449,7,3,true"},
        {P_MENUBAR, "Menus", ES_NORMAL, P_MENUBAR, "", ""},
        {P_TRACESTACK, "no such stack", ES_ERROR, P_TRACESTACK, "", "437,7,3"},
    };
    // The settings held in a global by their rows, read before and after each case.
    auto plain = [](const KXSetting &row) {
        return row.get == nullptr && row.kind != SK_RULES && row.kind != SK_OBJECT && row.kind != SK_SERVICE;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("property ") + std::to_string(c.which) + " to " + c.value);
        restart();
        const KXSetting *row = KXSetting::find(c.which);
        ASSERT_NE(row, nullptr);
        std::vector<std::string> before;
        for (const KXSetting *other = KXSetting::begin(); other != KXSetting::end(); other++)
            before.push_back(plain(*other) ? get(other->which) : "");
        EXPECT_EQ(set(c.which, c.value), c.stat);
        if (c.expected != nullptr) {
            EXPECT_EQ(get(c.readback), c.expected);
        }
        std::string text = errors();
        if (c.error[0] == '\0') {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        }
        size_t i = 0;
        for (const KXSetting *other = KXSetting::begin(); other != KXSetting::end(); other++, i++) {
            if (plain(*other) && other != row && other->global != row->global) {
                EXPECT_EQ(get(other->which), before[i]) << other->name << " moved";
            }
        }
    }
    restart();
}

// Security settings: file access, once turned off, stays off whatever is set; a value that is
// no boolean is refused and turns nothing off.
TEST_F(GlobalPropsTest, SecureModeOnlyTurnsFileAccessOff)
{
    KXnofiles = false;
    EXPECT_EQ(set(P_SECUREMODE, "maybe"), ES_ERROR);
    EXPECT_NE(errors().find("452,7,3"), std::string::npos) << errors();
    EXPECT_FALSE(KXnofiles);
    EXPECT_EQ(get(P_SECUREMODE), "false");
    ASSERT_EQ(set(P_SECUREMODE, "true"), ES_NORMAL);
    EXPECT_TRUE(KXnofiles);
    ASSERT_EQ(set(P_SECUREMODE, "false"), ES_NORMAL);
    EXPECT_TRUE(KXnofiles);
    EXPECT_EQ(get(P_SECUREMODE), "true");
    KXnofiles = false;
}

TEST_F(GlobalPropsTest, StackFileVersionIsStoredAsNumber)
{
    ASSERT_EQ(set(P_STACKFILEVERSION, "2.4"), ES_NORMAL);
    EXPECT_EQ(KXstackfileversion, 2400);
    // Versions above 2701 are refused.
    EXPECT_EQ(set(P_STACKFILEVERSION, "2.7.5"), ES_ERROR);
    EXPECT_EQ(KXstackfileversion, 2400);
    ASSERT_EQ(set(P_STACKFILEVERSION, "2.5.1"), ES_NORMAL);
    EXPECT_EQ(KXstackfileversion, 2510);
    EXPECT_EQ(get(P_STACKFILEVERSION), "2.5.1");
    KXstackfileversion = 2750;
    EXPECT_EQ(get(P_STACKFILEVERSION), "2.7.5");
    ASSERT_EQ(set(P_STACKFILEVERSION, "2.7"), ES_NORMAL);
    EXPECT_EQ(KXstackfileversion, 2700);
}

TEST_F(GlobalPropsTest, AllowableDragActionsBits)
{
    ASSERT_EQ(set(P_ALLOWABLEDRAGACTIONS, "copy,link"), ES_NORMAL);
    EXPECT_EQ(KXallowabledragactions, 6u);
    ASSERT_EQ(set(P_ALLOWABLEDRAGACTIONS, "move"), ES_NORMAL);
    EXPECT_EQ(KXallowabledragactions, 1u);
}

TEST_F(GlobalPropsTest, LockScreenCounts)
{
    KXlockscreen = 0;
    ASSERT_EQ(set(P_LOCKSCREEN, "true"), ES_NORMAL);
    ASSERT_EQ(set(P_LOCKSCREEN, "true"), ES_NORMAL);
    ASSERT_EQ(set(P_LOCKSCREEN, "false"), ES_NORMAL);
    EXPECT_EQ(get(P_LOCKSCREEN), "true");
    ASSERT_EQ(set(P_LOCKSCREEN, "false"), ES_NORMAL);
    EXPECT_EQ(get(P_LOCKSCREEN), "false");
    ASSERT_EQ(set(P_LOCKSCREEN, "false"), ES_NORMAL);
    EXPECT_EQ(KXlockscreen, 0);
}

TEST_F(GlobalPropsTest, ExecPointSettings)
{
    KXProperty p;
    KXExecPoint ep;
    p.which = P_ITEMDEL;
    ep.setsvalue(KXString(";"));
    ASSERT_EQ(p.setglobal(ep), ES_NORMAL);
    EXPECT_EQ(ep.getitemdel(), ';');
    ASSERT_EQ(p.evalglobal(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength()), ";");

    p.which = P_CASESENSITIVE;
    ep.setsvalue(KXString("true"));
    ASSERT_EQ(p.setglobal(ep), ES_NORMAL);
    EXPECT_TRUE(ep.getcasesensitive());

    p.which = P_CENTURYCUTOFF;
    ep.setsvalue(KXString("50"));
    ASSERT_EQ(p.setglobal(ep), ES_NORMAL);
    EXPECT_EQ(ep.getcutoff(), 50);

    p.which = P_NUMBERFORMAT;
    ep.setsvalue(KXString("0.00"));
    ASSERT_EQ(p.setglobal(ep), ES_NORMAL);
    ASSERT_EQ(p.evalglobal(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength()), "0.00");

    // The gamma is formatted with the handler's number format.
    p.which = P_SCREENGAMMA;
    ASSERT_EQ(p.evalglobal(ep), ES_NORMAL);
    EXPECT_EQ(std::string(ep.getsvalue().getstring(), ep.getsvalue().getlength()), "1.70");
}

struct ErrorCase {
    Properties which;
    const char *value;
    const char *errortext; // the expected error list
};

TEST_F(GlobalPropsTest, BadValues)
{
    const ErrorCase cases[] = {
        {P_LOCKMOVES, "maybe", "452,7,3"},
        {P_IDLERATE, "fast", "424,7,3"},
        {P_STACKFILEVERSION, "3.0", "632,0,0,3.0"},
        {P_STACKFILEVERSION, "2", "632,0,0,2"},
        {P_STACKFILEVERSION, "2.3", "632,0,0,2.3"},
        {P_ALLOWABLEDRAGACTIONS, "copy,paste", "637,7,3"},
        {P_DRAGACTION, "drop", "637,7,3"},
        {P_RECORDCOMPRESSION, "abc", "481,7,3,abc"},
        {P_RECORDINPUT, "abcde", "482,7,3,abcde"},
        {P_WINDOWBOUNDINGRECT, "1,2,3", "356,0,0,1,2,3"},
        {P_SCREENMOUSELOC, "x", "350,0,0,x"},
        {P_DRAGIMAGEOFFSET, "1", "638,7,3"},
        {P_DASHES, "1,x", "233,7,3,1,x"},
        {P_CURSOR, "30", "451,7,3,30"},
        {P_ADDRESS, "here", "448,7,3,here"},
        {P_URLRESPONSE, "x", "448,7,3,x"},
        {P_LIBRARIES, "x", "448,7,3,x"},
        {P_PRINTDUPLEX, "both", "438,7,3,both"},
        {P_PRINTRANGES, "1,3-", "438,7,3,1,3-"},
        {P_PRINTCARDBORDERS, "yes", "438,7,3,yes"},
        {P_COLORMAP, "x", "416,7,3"},
    };
    for (const ErrorCase &c : cases) {
        KXeerror->clear();
        EXPECT_EQ(set(c.which, c.value), ES_ERROR) << "property " << c.which << " to " << c.value;
        std::string text = errors();
        // The settings' own error is checked; the conversion's 622 line, when present, comes
        // from the exec point.
        EXPECT_NE(text.find(c.errortext), std::string::npos) << "property " << c.which << ": " << text;
    }
}

TEST_F(GlobalPropsTest, FailedSettingLeavesValue)
{
    ASSERT_EQ(set(P_IDLERATE, "150"), ES_NORMAL);
    EXPECT_EQ(set(P_IDLERATE, "x"), ES_ERROR);
    EXPECT_EQ(get(P_IDLERATE), "150");
    ASSERT_EQ(set(P_STACKFILEVERSION, "2.7"), ES_NORMAL);
    EXPECT_EQ(set(P_STACKFILEVERSION, "2.8"), ES_ERROR);
    EXPECT_EQ(get(P_STACKFILEVERSION), "2.7");
    ASSERT_EQ(set(P_IDLERATE, "200"), ES_NORMAL);
}

TEST_F(GlobalPropsTest, NonNumberRecordRateStillSnaps)
{
    KXrecordrate = 21.0;
    EXPECT_EQ(set(P_RECORDRATE, "fast"), ES_NORMAL);
    EXPECT_EQ(get(P_RECORDRATE), "22.05");
    EXPECT_NE(errors().find("453"), std::string::npos);
}

TEST_F(GlobalPropsTest, AcceptedAndIgnored)
{
    const Properties ignored[] = {P_PRINTTEXTALIGN,  P_BUFFERMODE, P_COLORWORLD,
                                  P_ALLOWKEYINFIELD, P_REMAPCOLOR, P_ALLOWFIELDREDRAW,
                                  P_STACKFILES,      P_TEXTFONT,   P_MENUBAR};
    for (Properties p : ignored)
        EXPECT_EQ(set(p, "anything"), ES_NORMAL) << p;
    EXPECT_EQ(errors(), "");
}

TEST_F(GlobalPropsTest, BreakpointsSkipUnknownObjects)
{
    KXnbreakpoints = 0;
    ASSERT_EQ(set(P_BREAKPOINTS, "no such thing,4\n,0"), ES_NORMAL);
    EXPECT_EQ(KXnbreakpoints, 0);
    EXPECT_EQ(get(P_BREAKPOINTS), "");
}

// The address is copied out of the service's buffer, which the next call replaces.
TEST_F(GlobalPropsTest, AddressIsHostAndCommand)
{
    std::string first = get(P_ADDRESS);
    std::string second = get(P_ADDRESS);
    EXPECT_EQ(first, std::string(KXS_getaddress()));
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find(':'), std::string::npos) << first;
}

// Each line is split at its last three commas; a reference holding commas keeps them.
TEST_F(GlobalPropsTest, WatchedVariablesSplitAtLastThreeCommas)
{
    ASSERT_EQ(set(P_WATCHEDVARIABLES, "a,b,c,d"), ES_NORMAL);
    EXPECT_EQ(get(P_WATCHEDVARIABLES), ",b,c,d");
    ASSERT_EQ(set(P_WATCHEDVARIABLES, "x,y,handler,var,cond\n,h,v,"), ES_NORMAL);
    EXPECT_EQ(get(P_WATCHEDVARIABLES), ",handler,var,cond\n,h,v,");
    ASSERT_EQ(set(P_WATCHEDVARIABLES, ""), ES_NORMAL);
    EXPECT_EQ(get(P_WATCHEDVARIABLES), "");
}

} // namespace
