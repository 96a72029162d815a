// The menu text parser: marks, disabling, depth, escapes, mnemonics, accelerators and tags of
// single lines in each menu mode; the lines of a whole text; the accelerator key names.

#include "button.h"
#include "menuparse.h"
#include "stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Feeds the menu text parser single lines, whole texts and accelerator key names and compares what
// comes back. parsed() stores the menu mode in the item before the call, because the same line
// means different things in different modes. Whole texts go through a callback object that records
// the calls it gets as strings, so their order can be compared at once. The key name test looks
// names up in both directions.
KXMenuItem parsed(const char *line, uint8_t mode)
{
    KXMenuItem item;
    item.menumode = mode;
    KXParseMenuItemString(line, uint32_t(strlen(line)), item);
    return item;
}

// Besides plain cases the table covers input that falls back: "Home/shift 1" keeps the key but
// loses the modifier, "Odd/shift nokey" ends with neither, and a backslash at the end of a line
// stays in the label. Doubling a mark makes it literal, as in "((Cut", "!!Wow", "A&&B" and "a//b".
TEST(MenuParse, LinesInEachMode)
{
    // A key, modifier or mnemonic of 0 means none. The mnemonic is the position of the marked
    // letter counted from 1, so "&File" gives 1 and "Fil&e" gives 4. The mode decides what is
    // read: a popup cuts "/O" off the label without storing a key, an option menu keeps "/Big",
    // "!c" and "&" as text, and a combo box keeps the tabs.
    struct Case {
        const char *line;
        uint8_t mode;
        const char *label;
        int depth;
        bool disabled, radio, hilited;
        uint32_t key;
        uint8_t mods;
        uint32_t mnemonic;
        const char *tag; // null: none
    } cases[] = {
        {"Open/O", WM_PULLDOWN, "Open", 0, false, false, false, 'O', MOD_COMMAND, 0, nullptr},
        {"Save/shift S", WM_PULLDOWN, "Save", 0, false, false, false, 'S', MOD_SHIFT, 0, nullptr},
        {"Quit/^Q", WM_PULLDOWN, "Quit", 0, false, false, false, 'Q', MOD_COMMAND, 0, nullptr},
        {"Tab/cmd tab", WM_TOP_LEVEL, "Tab", 0, false, false, false, 0xFF09, MOD_COMMAND, 0, nullptr},
        {"Home/shift 1", WM_PULLDOWN, "Home", 0, false, false, false, '1', 0, 0, nullptr},
        {"Odd/shift nokey", WM_PULLDOWN, "Odd", 0, false, false, false, 0, 0, 0, nullptr},
        {"Open/O", WM_POPUP, "Open", 0, false, false, false, 0, 0, 0, nullptr},
        {"!cBold", WM_PULLDOWN, "Bold", 0, false, false, true, 0, 0, 0, nullptr},
        {"!uItem", WM_PULLDOWN, "Item", 0, false, true, false, 0, 0, 0, nullptr},
        {"!rItem", WM_PULLDOWN, "Item", 0, false, true, true, 0, 0, 0, nullptr},
        {"!nItem", WM_PULLDOWN, "Item", 0, false, false, false, 0, 0, 0, nullptr},
        {"!!Wow", WM_PULLDOWN, "!Wow", 0, false, false, false, 0, 0, 0, nullptr},
        {"!cBold", WM_OPTION, "!cBold", 0, false, false, false, 0, 0, 0, nullptr},
        {"(Cut", WM_PULLDOWN, "Cut", 0, true, false, false, 0, 0, 0, nullptr},
        {"((Cut", WM_PULLDOWN, "(Cut", 0, false, false, false, 0, 0, 0, nullptr},
        {"(!cBold", WM_PULLDOWN, "Bold", 0, true, false, true, 0, 0, 0, nullptr},
        {"\t\tSub", WM_PULLDOWN, "Sub", 2, false, false, false, 0, 0, 0, nullptr},
        {"\t\tSub", WM_COMBO, "\t\tSub", 0, false, false, false, 0, 0, 0, nullptr},
        {"Copy/C|copyitem", WM_POPUP, "Copy", 0, false, false, false, 0, 0, 0, "copyitem"},
        {"Copy/|copyitem", WM_PULLDOWN, "Copy", 0, false, false, false, 0, 0, 0, "copyitem"},
        {"A&&B", WM_PULLDOWN, "A&B", 0, false, false, false, 0, 0, 0, nullptr},
        {"&File", WM_PULLDOWN, "File", 0, false, false, false, 0, 0, 1, nullptr},
        {"Fil&e", WM_PULLDOWN, "File", 0, false, false, false, 0, 0, 4, nullptr},
        {"Fil&e", WM_OPTION, "Fil&e", 0, false, false, false, 0, 0, 0, nullptr},
        {"Sizes/Big", WM_OPTION, "Sizes/Big", 0, false, false, false, 0, 0, 0, nullptr},
        {"a//b", WM_PULLDOWN, "a/b", 0, false, false, false, 0, 0, 0, nullptr},
        {"a\\/b", WM_OPTION, "a/b", 0, false, false, false, 0, 0, 0, nullptr},
        {"end\\", WM_PULLDOWN, "end\\", 0, false, false, false, 0, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        // The checks below are shared by all rows, so a failure would not tell which line and mode
        // it belongs to without this.
        SCOPED_TRACE(std::string(c.line) + " in mode " + std::to_string(c.mode));
        KXMenuItem item = parsed(c.line, c.mode);
        EXPECT_EQ(item.label, c.label);
        EXPECT_EQ(item.depth, c.depth);
        // The three marks are compared as truth values, so a nonzero value other than 1 also
        // counts as set.
        EXPECT_EQ(item.disabled != 0, c.disabled);
        EXPECT_EQ(item.radio != 0, c.radio);
        EXPECT_EQ(item.hilited != 0, c.hilited);
        EXPECT_EQ(item.accelerator, c.key);
        EXPECT_EQ(item.modifiers, c.mods);
        EXPECT_EQ(item.mnemonic, c.mnemonic);
        EXPECT_EQ(item.hastag, c.tag != nullptr);
        // A null tag must not reach the string comparison; an item without a tag is expected to
        // hold an empty one.
        EXPECT_EQ(item.tag, c.tag != nullptr ? c.tag : "");
    }
}

// Keeps what it is handed.
class Recorder : public IParseMenuCallback
{
  public:
    // One entry for each callback, in the order the parser makes them.
    std::vector<std::string> calls;
    void Start() override { calls.push_back("start"); }
    void ProcessItem(KXMenuItem *item) override
    {
        // Label and depth are joined into one string, such as "New@1", so a whole run compares as
        // a list.
        calls.push_back(item->label + "@" + std::to_string(item->depth));
    }
    void End(bool hastags) override { calls.push_back(hastags ? "end tags" : "end"); }
};

TEST(MenuParse, WholeTextsGoThroughTheConsumerInOrder)
{
    Recorder r;
    // One tagged line, Open, is enough for End to be told that the text has tags.
    std::string text = "File\n\tNew/N\n\tOpen/O|open\nEdit\n";
    EXPECT_EQ(KXParseMenuString(KXString(text.data(), uint32_t(text.size())), &r, false, WM_PULLDOWN), 0);
    // A line feed at the very end starts no further item.
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"start", "File@0", "New@1", "Open@1", "Edit@0", "end tags"}));

    Recorder none;
    // A null text of length 0 still gets its Start and End, so a consumer can rely on the pair
    // even when no item comes.
    KXParseMenuString(KXString(nullptr, 0), &none, false, WM_POPUP);
    EXPECT_EQ(none.calls, (std::vector<std::string>{"start", "end"}));

    // A Unicode menu text is parsed in the native encoding and its labels come back as UTF-16.
    const uint16_t units[] = {'(', 'A', 0xE9, '\n', 'B'};
    Recorder wide;
    // The length is in bytes, not units: five 16-bit units make 10.
    KXParseMenuString(KXString(reinterpret_cast<const char *>(units), sizeof units), &wide, true, WM_POPUP);
    // Start, two items and End; the count is asserted because the check below indexes the list.
    ASSERT_EQ(wide.calls.size(), 4u);
    const uint16_t label[] = {'A', 0xE9};
    // The "(" was taken as the disabling mark, so two units, 4 bytes, remain. The recorder appends
    // "@0" as plain bytes after them, and the expected string is put together the same way.
    EXPECT_EQ(wide.calls[1], std::string(reinterpret_cast<const char *>(label), sizeof label) + "@0");
}

TEST(MenuParse, AcceleratorKeyNames)
{
    // Names match whatever their case but must match as a whole: "f" and "f55" give 0 although
    // "f5" is known. 0 is also the answer to an empty name.
    EXPECT_EQ(KXLookupAcceleratorKeysym(KXString("F5")), 0xFFC2u);
    EXPECT_EQ(KXLookupAcceleratorKeysym(KXString("f5")), 0xFFC2u);
    EXPECT_EQ(KXLookupAcceleratorKeysym(KXString("f")), 0u);
    EXPECT_EQ(KXLookupAcceleratorKeysym(KXString("f55")), 0u);
    EXPECT_EQ(KXLookupAcceleratorKeysym(KXString("Help")), 0x1004FF6Au);
    EXPECT_EQ(KXLookupAcceleratorKeysym(KXString("space")), 0x20u);
    EXPECT_EQ(KXLookupAcceleratorKeysym(KXString("")), 0u);
    // The reverse lookup gives one lower-case name for a key code. X11 lets some codes share
    // names, such as 0xFFC8 for both F11 and L1, and here the answer is "f11".
    struct {
        uint32_t key;
        const char *name;
    } names[] = {{0xFFC8, "f11"}, {0xFFDE, "r13"}, {0xFF55, "page_up"}, {0xFF8D, "kp_enter"}, {0xFFBE, "f1"}};
    for (const auto &n : names)
        EXPECT_STREQ(KXLookupAcceleratorName(n.key), n.name) << n.key;
    // 0x41 is the letter A, which has no key name. The failure value is a null pointer here, where
    // the lookup by name returns 0.
    EXPECT_EQ(KXLookupAcceleratorName(0x41), nullptr);
    EXPECT_EQ(KXLookupAcceleratorName(0), nullptr);
}

} // namespace
