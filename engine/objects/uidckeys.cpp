// The keyboard as the screen device reads it: the key symbols of the virtual key codes (a US
// keyboard's layout), the keys held down, and the click count of the last press.
#include "uidc.h"

#include "execpoint.h"
#include "globalsettings.h"

#include <string>
#include <vector>

namespace
{

// Key symbols of the virtual key codes 0-127, without and with shift; 0 where a code has none.
struct KeyRow {
    // Used unchecked as an index into the 128-entry arrays of KeyTables, so it must stay below
    // 128.
    uint8_t code;
    uint32_t plain;
    uint32_t shifted;
};
// A code left out, such as 10, reads as 0. KXU_keysymbol takes plain values up to 0xFEFF for
// characters and larger ones for keys without one, so a row's value also decides which path its
// key takes.
const KeyRow keyrows[] = {
    {0, 0x61, 0x41},       {1, 0x73, 0x53},       {2, 0x64, 0x44},       {3, 0x66, 0x46},
    {4, 0x68, 0x48},       {5, 0x67, 0x47},       {6, 0x7A, 0x5A},       {7, 0x78, 0x58},
    {8, 0x63, 0x43},       {9, 0x76, 0x56},       {11, 0x62, 0x42},      {12, 0x71, 0x51},
    {13, 0x77, 0x57},      {14, 0x65, 0x45},      {15, 0x72, 0x52},      {16, 0x79, 0x59},
    {17, 0x74, 0x54},      {18, 0x31, 0x21},      {19, 0x32, 0x40},      {20, 0x33, 0x23},
    {21, 0x34, 0x24},      {22, 0x36, 0x5E},      {23, 0x35, 0x25},      {24, 0x3D, 0x2B},
    {25, 0x39, 0x28},      {26, 0x37, 0x26},      {27, 0x2D, 0x5F},      {28, 0x38, 0x2A},
    {29, 0x30, 0x29},      {30, 0x5D, 0x7D},      {31, 0x6F, 0x4F},      {32, 0x75, 0x55},
    {33, 0x5B, 0x7B},      {34, 0x69, 0x49},      {35, 0x70, 0x50},      {36, 0xFF0D, 0xFF0D},
    {37, 0x6C, 0x4C},      {38, 0x6A, 0x4A},      {39, 0x27, 0x22},      {40, 0x6B, 0x4B},
    {41, 0x3B, 0x3A},      {42, 0x5C, 0x7C},      {43, 0x2C, 0x3C},      {44, 0x2F, 0x3F},
    {45, 0x6E, 0x4E},      {46, 0x6D, 0x4D},      {47, 0x2E, 0x3E},      {48, 0xFF09, 0xFF09},
    {49, 0x20, 0x20},      {50, 0x60, 0x7E},      {51, 0xFF08, 0xFF08},  {52, 0xFF8D, 0xFF8D},
    {53, 0xFF1B, 0xFF1B},  {56, 0xFFE1, 0xFFE1},  {57, 0xFFE5, 0xFFE5},  {59, 0xFFE3, 0xFFE3},
    {65, 0xFF9F, 0xFFAE},  {67, 0xFFAA, 0xFFAA},  {69, 0xFFAB, 0xFFAB},  {71, 0xFF7F, 0xFF7F},
    {75, 0xFFAF, 0xFFAF},  {76, 0xFF8D, 0xFF8D},  {78, 0xFFAD, 0xFFAD},  {81, 0xFFD5, 0xFFD5},
    {82, 0xFF9E, 0xFFB0},  {83, 0xFF9C, 0xFFB1},  {84, 0xFF99, 0xFFB2},  {85, 0xFF9B, 0xFFB3},
    {86, 0xFF96, 0xFFB4},  {87, 0xFF9D, 0xFFB5},  {88, 0xFF98, 0xFFB6},  {89, 0xFF95, 0xFFB7},
    {91, 0xFF97, 0xFFB8},  {92, 0xFF9A, 0xFFB9},  {96, 0xFFC2, 0xFFC2},  {97, 0xFFC3, 0xFFC3},
    {98, 0xFFC4, 0xFFC4},  {99, 0xFFC0, 0xFFC0},  {100, 0xFFC5, 0xFFC5}, {101, 0xFFC6, 0xFFC6},
    {103, 0xFFC8, 0xFFC8}, {105, 0xFFCA, 0xFF62}, {106, 0xFFCD, 0},      {107, 0xFF14, 0xFF20},
    {109, 0xFFC7, 0xFFC7}, {111, 0xFFC9, 0xFFC9}, {113, 0xFF13, 0xFF6B}, {114, 0x1004FF6A, 0x1004FF6A},
    {115, 0xFF50, 0xFF50}, {116, 0xFF55, 0xFF55}, {117, 0xFFFF, 0xFFFF}, {118, 0xFFC1, 0xFFC1},
    {119, 0xFF57, 0xFF57}, {120, 0xFFBF, 0xFFBF}, {121, 0xFF56, 0xFF56}, {122, 0xFFBE, 0xFFBE},
    {123, 0xFF51, 0xFF51}, {124, 0xFF53, 0xFF53}, {125, 0xFF54, 0xFF54}, {126, 0xFF52, 0xFF52},
};

// Spreads the rows into arrays indexed by key code, so a lookup needs no search; the zero
// initialisers give codes without a row their 0.
struct KeyTables {
    uint32_t plain[128] = {};
    uint32_t shifted[128] = {};
    KeyTables()
    {
        for (const KeyRow &r : keyrows) {
            plain[r.code] = r.plain;
            shifted[r.code] = r.shifted;
        }
    }
};

const KeyTables &keytables()
{
    static const KeyTables tables;
    return tables;
}

// The character a key gives with shift alone, from the table (the layout of a US keyboard).
uint32_t shiftedcharacter(uint8_t keycode)
{
    return keycode < 128 ? keytables().shifted[keycode] : 0;
}

} // namespace

// Chooses between the character c passed in and the table's symbol for key k. Key 0 with c 0x61
// gives 0x61; with c 0 and mods 1 it gives 0x41 from the shifted column.
uint32_t KXU_keysymbol(uint8_t c, uint8_t k, uint16_t mods, bool press)
{
    if (k >= 128)
        return c;
    const KeyTables &t = keytables();
    bool shift = (mods & (1 | 0x80)) != 0;
    // With bits 1 and 2 both set, the press of a character key ignores c: key 18 with mods 3 gives
    // 0x21. A code without a row finds 0 and falls through.
    if (press && (mods & 1) && (mods & 2) && t.plain[k] <= 0xFEFF) {
        uint32_t s = shiftedcharacter(k);
        if (s != 0)
            return s;
    }
    // The key's plain value counts as well as c: key 36 with c 0x0D must give 0xFF0D, where the
    // control rule below would make it 0x4D.
    if (c == 0 || c >= 0x7F || t.plain[k] > 0xFEFF)
        return shift ? t.shifted[k] : t.plain[k];
    // A control character becomes the one 0x40 higher: 0x01 gives 0x41.
    return c <= 0x1F ? c + 0x40u : c;
}

// Lists the held keys as decimal symbols with commas between: keys 0 and 18 without shift give
// "97,49".
void KXUIDC::getkeysdown(KXExecPoint &ep)
{
    ep.clear();
    if (!display)
        return;
    KXmodifierstate = querymods();
    std::vector<uint8_t> codes;
    backend->keysdown(codes);
    bool shift = (KXmodifierstate & (1 | 0x80)) != 0;
    std::string text;
    for (uint8_t k : codes) {
        // Keeps k inside the arrays; no row has code 127, so nothing is lost.
        if (k >= 127)
            continue;
        uint32_t sym = shift ? keytables().shifted[k] : keytables().plain[k];
        // Skipped before the comma is added, so no empty item appears: key 106 with shift has no
        // symbol.
        if (sym == 0)
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(sym);
    }
    ep.copysvalue(text.data(), uint32_t(text.size()));
}
