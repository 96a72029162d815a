// The menu text of a button: one item per line, with a small markup for nesting (leading tabs),
// check and radio marks ("!c", "!r", "!" and a letter), disabled items ("("), mnemonics ("&"),
// accelerators and tags (after "/", the tag after the last "|"). KXParseMenuString parses the
// lines and hands each item in turn to a consumer; the accelerator key names are looked up in
// both directions for the acceleratorKey property.
#pragma once

#include <cstdint>
#include <string>

#include "kxstring.h"

// One parsed line.
struct KXMenuItem {
    int16_t depth = 0;   // the tabs that made it a sub-item (0: top level)
    std::string label;   // UTF-16 units (host order) when the menu text is Unicode
    uint8_t unicode = 0; // the menu text is UTF-16
    uint8_t disabled = 0;
    uint8_t radio = 0;           // it carries a radio mark
    uint8_t hilited = 0;         // the check or radio mark is set
    uint32_t accelerator = 0;    // a character (1 to 255) or a key symbol, 0 none
    std::string acceleratorname; // the key's name when it was given by name
    uint8_t modifiers = 0;       // MOD_ bits: 1 shift, 2 command, 4 option, 8 control
    uint32_t mnemonic = 0;       // 1-based position of the mnemonic character in the label, 0 none
    bool hastag = false;
    std::string tag;
    uint8_t menumode = 0; // the Window_mode of the menu being parsed
};

// The consumer of the parsed items.
class IParseMenuCallback
{
  public:
    virtual ~IParseMenuCallback() = default;
    virtual void Start() {}
    virtual void ProcessItem(KXMenuItem *item) = 0;
    virtual void End(bool) {}
};

// Parses every line of the text (16-bit units when unicode) for a menu of that mode; a line feed
// at the very end starts no further line. Always 0.
int KXParseMenuString(const KXString &text, IParseMenuCallback *callback, bool unicode, uint8_t menumode);
// One line (native bytes) into the item, whose menumode is set.
void KXParseMenuItemString(const char *line, uint32_t length, KXMenuItem &item);

// The key symbol of a key name (without regard to case, whole name only), 0 when unknown.
uint32_t KXLookupAcceleratorKeysym(const KXString &name);
// The name of the first key with that symbol, null when none.
const char *KXLookupAcceleratorName(uint32_t key);
