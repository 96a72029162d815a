// The menu text parser and the accelerator key names.
#include "menuparse.h"

#include "button.h"
#include "stack.h"
#include "textencoding.h"
#include "util.h"

#include <cstring>
#include <vector>

namespace
{

// Turns the text of a menu into items, one per line, and translates between accelerator key names
// and key symbols. Each line goes through two passes over one string: parseswitches strips marks,
// disabling and depth from the front and returns where the label scan starts, then parselabel
// removes escapes and the mnemonic sign and hands what follows a "/" to parseaccelerator for the
// tag and key. What remains of the string is the label. The item's menumode must be set
// beforehand, since it decides which markup counts and which is plain text.
struct Modifier {
    const char *text;
    uint8_t length;
    uint8_t bit;
};

// The word search in parseaccelerator skips the one-character rows; symbolbit decides on those
// characters. A word counts only with a space after it, so "opt" can't match the start of "option"
// and the order of the rows doesn't matter.
const Modifier modifier_tokens[] = {
    {"shift", 5, MOD_SHIFT},     {"@", 1, MOD_SHIFT},      {"option", 6, MOD_OPTION},
    {"opt", 3, MOD_OPTION},      {"alt", 3, MOD_OPTION},   {"#", 1, MOD_OPTION},
    {"control", 7, MOD_CONTROL}, {"ctrl", 4, MOD_CONTROL}, {"%", 1, MOD_CONTROL},
    {"command", 7, MOD_COMMAND}, {"cmd", 3, MOD_COMMAND},  {"^", 1, MOD_COMMAND},
};

struct KeyName {
    uint32_t keysym;
    const char *name;
};

// The key names, in lookup order: a symbol named twice answers with its first name.
const KeyName accelerator_keys[] = {
    {0xFFBE, "f1"},
    {0xFFBF, "f2"},
    {0xFFC0, "f3"},
    {0xFFC1, "f4"},
    {0xFFC2, "f5"},
    {0xFFC3, "f6"},
    {0xFFC4, "f7"},
    {0xFFC5, "f8"},
    {0xFFC6, "f9"},
    {0xFFC7, "f10"},
    {0xFFC8, "f11"},
    {0xFFC8, "l1"},
    {0xFFC9, "f12"},
    {0xFFC9, "l2"},
    {0xFFCA, "f13"},
    {0xFFCA, "l3"},
    {0xFFCB, "f14"},
    {0xFFCB, "l4"},
    {0xFFCC, "f15"},
    {0xFFCC, "l5"},
    {0xFFCD, "f16"},
    {0xFFCD, "l6"},
    {0xFFCE, "f17"},
    {0xFFCE, "l7"},
    {0xFFCF, "f18"},
    {0xFFCF, "l8"},
    {0xFFD0, "f19"},
    {0xFFD0, "l9"},
    {0xFFD1, "f20"},
    {0xFFD1, "l10"},
    {0xFFD2, "f21"},
    {0xFFD2, "r1"},
    {0xFFD3, "f22"},
    {0xFFD3, "r2"},
    {0xFFD4, "f23"},
    {0xFFD4, "r3"},
    {0xFFD5, "f24"},
    {0xFFD5, "r4"},
    {0xFFD6, "f25"},
    {0xFFD6, "r5"},
    {0xFFD7, "f26"},
    {0xFFD7, "r6"},
    {0xFFD8, "f27"},
    {0xFFD8, "r7"},
    {0xFFD9, "f28"},
    {0xFFD9, "r8"},
    {0xFFDA, "f29"},
    {0xFFDA, "r9"},
    {0xFFDB, "f30"},
    {0xFFDB, "r10"},
    {0xFFDC, "f31"},
    {0xFFDC, "r11"},
    {0xFFDD, "f32"},
    {0xFFDD, "r12"},
    {0xFFDE, "r13"},
    {0xFFDE, "f33"},
    {0xFFDF, "f34"},
    {0xFFDF, "r14"},
    {0xFFE0, "f35"},
    {0xFFE0, "r15"},
    {0xFF08, "backspace"},
    {0xFF09, "tab"},
    {0xFF0A, "linefeed"},
    {0xFF0B, "clear"},
    {0xFF0D, "return"},
    {0xFF13, "pause"},
    {0xFF14, "scroll_lock"},
    {0xFF15, "sys_req"},
    {0xFF1B, "escape"},
    {0xFFFF, "delete"},
    {0xFF50, "home"},
    {0xFF51, "left"},
    {0xFF52, "up"},
    {0xFF53, "right"},
    {0xFF54, "down"},
    {0xFF57, "end"},
    {0xFF55, "page_up"},
    {0xFF55, "pgup"},
    {0xFF56, "page_down"},
    {0xFF56, "pgdown"},
    {0xFF58, "begin"},
    {0xFF60, "select"},
    {0xFF61, "print"},
    {0xFF62, "execute"},
    {0xFF63, "insert"},
    {0xFF65, "undo"},
    {0xFF66, "redo"},
    {0xFF67, "menu"},
    {0xFF68, "find"},
    {0xFF69, "cancel"},
    {0xFF6B, "break"},
    {0xFF7E, "mode_switch"},
    {0xFF7E, "script_switch"},
    {0xFF7F, "num_lock"},
    {0x1004FF6A, "help"},
    {0xFF80, "kp_space"},
    {0xFF89, "kp_tab"},
    {0xFF8D, "kp_enter"},
    {0xFF8D, "enter"},
    {0xFF91, "kp_f1"},
    {0xFF92, "kp_f2"},
    {0xFF93, "kp_f3"},
    {0xFF94, "kp_f4"},
    {0xFF95, "kp_begin"},
    {0xFF96, "kp_home"},
    {0xFF97, "kp_left"},
    {0xFF98, "kp_up"},
    {0xFF99, "kp_right"},
    {0xFF9A, "kp_down"},
    {0xFF9D, "kp_end"},
    {0xFF9E, "kp_insert"},
    {0xFF9F, "kp_delete"},
    {0xFF9B, "kp_page_up"},
    {0xFF9C, "kp_page_down"},
    {0xFFBD, "kp_equal"},
    {0xFFAA, "kp_multiply"},
    {0xFFAB, "kp_add"},
    {0xFFAC, "kp_separator"},
    {0xFFAD, "kp_subtract"},
    {0xFFAE, "kp_decimal"},
    {0xFFAF, "kp_divide"},
    {0xFFB0, "kp_0"},
    {0xFFB1, "kp_1"},
    {0xFFB2, "kp_2"},
    {0xFFB3, "kp_3"},
    {0xFFB4, "kp_4"},
    {0xFFB5, "kp_5"},
    {0xFFB6, "kp_6"},
    {0xFFB7, "kp_7"},
    {0xFFB8, "kp_8"},
    {0xFFB9, "kp_9"},
    {0x20, "space"},
    {0, ""},
};

// Decides whether shift may stay on an accelerator: only a to z count, after lowercasing.
bool isletter(char c)
{
    uint8_t l = KXlowercasingtable[uint8_t(c)];
    return l >= 'a' && l <= 'z';
}

// The bit of a one-character modifier symbol, 0 for any other character.
uint8_t symbolbit(char c)
{
    switch (c) {
    case '@':
        return MOD_SHIFT;
    case '#':
        return MOD_OPTION;
    case '%':
        return MOD_CONTROL;
    case '^':
        return MOD_COMMAND;
    default:
        return 0;
    }
}

// Marks, disabling and depth at the start of the line; the position after them.
size_t parseswitches(std::string &s, KXMenuItem &item)
{
    // p moves only over characters that stay in the label; a switch is erased, which brings the
    // next character to p. The order of switches is free: "!c(Bold" and "(!cBold" both give a
    // checked, disabled "Bold".
    size_t p = 0;
    while (p < s.size()) {
        char c = s[p];
        if (c == '!') {
            // After "!c" a further "!" ends the scan and is left to parselabel. Option menus take
            // no marks, so "!c" stays in their labels. The length test must come before s[p + 1]
            // is read.
            if (item.hilited || item.radio || item.menumode == WM_OPTION || p + 1 >= s.size())
                break;
            char d = s[p + 1];
            if (d == '!') {
                // A literal "!".
                s.erase(p, 1);
                p++;
                continue;
            }
            // "!c" sets a check, "!r" a radio mark that is on, "!n" nothing, and any other
            // character a radio item that is off: "!uLeft" gives radio 1, hilited 0 and the label
            // "Left".
            if (d == 'c')
                item.hilited = 1;
            else if (d == 'r')
                item.radio = item.hilited = 1;
            else if (d != 'n')
                item.radio = 1;
            s.erase(p, 2);
        } else if (c == '(') {
            if (item.disabled)
                break;
            s.erase(p, 1);
            // The first "(" is already erased here, so a second one is the literal. The scan then
            // goes on: "(((Cut" gives the label "(Cut" on a disabled item.
            if (p < s.size() && s[p] == '(') {
                // A literal "(".
                p++;
                continue;
            }
            item.disabled = 1;
        } else if (c == '\t') {
            // Only the first run of tabs sets the depth, and none does in option or combo menus;
            // other tabs stay in the label.
            if (item.menumode == WM_OPTION || item.menumode == WM_COMBO || item.depth != 0) {
                p++;
                continue;
            }
            size_t q = p;
            while (q < s.size() && s[q] == '\t')
                q++;
            item.depth = int16_t(q - p);
            s.erase(p, q - p);
        } else
            break;
    }
    return p;
}

// Takes the text after the "/" as a copy, because the tag is cut off it. "cmd shift S|save" gives
// the tag "save", the accelerator "S" and modifiers 3 (command 2, shift 1).
void parseaccelerator(std::string rest, KXMenuItem &item)
{
    // The last bar starts the tag, so the key text may hold bars itself. A bar with nothing after
    // it makes no tag and stays in the key text.
    size_t bar = rest.rfind('|');
    if (bar != std::string::npos && bar + 1 < rest.size()) {
        item.hastag = true;
        item.tag = rest.substr(bar + 1);
        rest.erase(bar);
    }
    if (item.menumode != WM_PULLDOWN && item.menumode != WM_TOP_LEVEL)
        return;
    // A lone character implies command: "Save/S" is command S. Longer text must name its
    // modifiers, so "@S" is shift alone.
    uint8_t mods = rest.size() == 1 ? MOD_COMMAND : 0;
    size_t q = 0;
    // One character is left over for the key, so a symbol in last place is the key itself: "^%" is
    // command with "%".
    while (rest.size() - q >= 2) {
        char c = rest[q];
        if (c == ' ') {
            q++;
            continue;
        }
        uint8_t bit = symbolbit(c);
        if (bit != 0) {
            // A repeated symbol ends the modifiers and the remainder is taken as a key name: "^^^"
            // leaves "^^", which no key has, so accelerator and modifiers end as 0.
            if (mods & bit)
                break;
            mods |= bit;
            q++;
            continue;
        }
        bool found = false;
        for (const Modifier &m : modifier_tokens) {
            // The size test keeps the read of the following character inside the text. "shift" by
            // itself therefore fails here and is looked up as a key name.
            if (m.length < 2 || rest.size() - q <= m.length || rest[q + m.length] != ' ')
                continue;
            if (KXString(rest.data() + q, m.length).equalnocase(KXString(m.text, m.length))) {
                mods |= m.bit;
                q += m.length;
                found = true;
                break;
            }
        }
        if (!found)
            break;
    }
    std::string key = rest.substr(q);
    if (key.size() == 1) {
        item.accelerator = uint8_t(key[0]);
        // Shift is kept only with a letter: "@a" keeps it, "@1" ends with modifiers 0.
        if (!isletter(key[0]))
            mods &= ~MOD_SHIFT;
    } else if (key.empty()) {
        item.accelerator = 0;
        mods &= ~MOD_SHIFT;
    } else {
        // "^F5" gives 0xFFC2 with command. The typed name is kept even when unknown, but the
        // modifiers are then cleared. Symbols above 255 keep shift; "space" (0x20) follows the
        // rule for single characters.
        item.accelerator = KXLookupAcceleratorKeysym(KXString(key.data(), uint32_t(key.size())));
        item.acceleratorname = key;
        if (item.accelerator == 0)
            mods = 0;
        else if (item.accelerator <= 255 && !isletter(char(item.accelerator)))
            mods &= ~MOD_SHIFT;
    }
    item.modifiers = mods;
}

// Escapes, the mnemonic and the accelerator separator, from the end of the switches.
void parselabel(std::string &s, size_t p, KXMenuItem &item)
{
    bool option = item.menumode == WM_OPTION;
    bool mnemonic = false;
    // Starting at p keeps literals of the first pass from being read again: "!!!!" is already "!!"
    // here and would shrink to "!" from position 0.
    size_t i = p;
    while (i < s.size()) {
        char c = s[i];
        bool more = i + 1 < s.size();
        if (more && (c == '\\' || (c == '(' && s[i + 1] == '(') ||
                     (!option && (c == '!' || c == '&' || c == '/') && s[i + 1] == c))) {
            // The second character is taken literally.
            s.erase(i, 1);
            i++;
            continue;
        }
        if (!option && c == '&' && !mnemonic && more) {
            s.erase(i, 1);
            // The "&" is gone, so i + 1 is the 1-based place of the character after it: "Save &As"
            // gives 6. Text before i is final, so the number stays right.
            item.mnemonic = uint32_t(i + 1);
            mnemonic = true;
            continue;
        }
        if (!option && c == '/') {
            // The text is copied before the cut and not scanned for escapes.
            std::string rest = s.substr(i + 1);
            s.erase(i);
            parseaccelerator(rest, item);
            return;
        }
        i++;
    }
}

} // namespace

// Apart from menumode the item must be fresh: marks, disabling or depth already set in it change
// how the line's own switches are read.
void KXParseMenuItemString(const char *line, uint32_t length, KXMenuItem &item)
{
    std::string s(line, length);
    size_t p = parseswitches(s, item);
    parselabel(s, p, item);
    item.label = std::move(s);
}

int KXParseMenuString(const KXString &text, IParseMenuCallback *callback, bool unicode, uint8_t menumode)
{
    KXString *lines = nullptr;
    uint16_t count = 0;
    if (text.sptr != nullptr && text.length != 0)
        KXU_break_string(text, lines, count, unicode);
    // Start and End are called even for empty text, so a consumer can set up and finish in them.
    callback->Start();
    bool hastags = false;
    for (uint16_t i = 0; i < count; i++) {
        KXMenuItem item;
        item.unicode = unicode ? 1 : 0;
        item.menumode = menumode;
        // The parser works on single bytes, so a UTF-16 line is converted to native text and only
        // its label back. The tag and the accelerator name stay native.
        if (unicode) {
            uint32_t units = lines[i].length / 2;
            std::vector<uint16_t> source(units);
            memcpy(source.data(), lines[i].sptr, units * 2);
            std::string native(units, '\0');
            uint32_t n = units;
            KXS_utf16tonative(source.data(), units, native.data(), n);
            native.resize(n);
            KXParseMenuItemString(native.data(), uint32_t(native.size()), item);
            std::vector<uint16_t> wide(item.label.size() + 1);
            uint32_t w = uint32_t(wide.size());
            KXS_nativetoutf16(item.label.data(), uint32_t(item.label.size()), wide.data(), w);
            item.label.assign(reinterpret_cast<const char *>(wide.data()), w * 2);
        } else
            KXParseMenuItemString(lines[i].sptr, lines[i].length, item);
        // The item lives for this turn of the loop only; a consumer must copy what it wants to
        // keep.
        callback->ProcessItem(&item);
        hastags = hastags || item.hastag;
    }
    delete[] lines;
    callback->End(hastags);
    return 0;
}

uint32_t KXLookupAcceleratorKeysym(const KXString &name)
{
    // The row with symbol 0 ends the search before its empty name is compared, so an empty name
    // gives 0.
    for (const KeyName *k = accelerator_keys; k->keysym != 0; k++)
        if (strlen(k->name) == name.length && name.equalnocase(KXString(k->name, uint32_t(strlen(k->name)))))
            return k->keysym;
    return 0;
}

const char *KXLookupAcceleratorName(uint32_t key)
{
    for (const KeyName *k = accelerator_keys; k->keysym != 0; k++)
        if (k->keysym == key)
            return k->name;
    return nullptr;
}
