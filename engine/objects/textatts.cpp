// Converting the text attributes between their script texts and their stored numbers.
#include "textatts.h"

#include "error.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "numconv.h"
#include "object.h"

#include <cctype>
#include <cstring>

// Converts the text attributes that an object holds between script text and stored numbers, and
// keeps the table that says who holds each attribute and which error a bad value raises. Both
// conversions first look up the property's row and switch on its kind; a property without a row,
// or one held only by a run, counts as success and changes nothing. Weight and expansion are
// stored as positions in their word arrays, so reordering an array changes what stored styles
// mean. Reading and writing a style share the decoration table.
const char *const KXF_alignstrings[4] = {"left", "center", "right", "justify"};

namespace
{

const char *const weightstrings[10] = {"undefined", "ultralight", "extralight", "light",     "semilight",
                                       "medium",    "demibold",   "bold",       "extrabold", "ultrabold"};

const char *const expandstrings[10] = {"undefined",     "ultracondensed", "extracondensed", "condensed",
                                       "semicondensed", "normal",         "semiexpanded",   "expanded",
                                       "extraexpanded", "ultraexpanded"};

// This and DEFAULT_EXPAND are the two low nibbles of FA_PLAIN (0x55), so the three must change
// together; otherwise plain parts would be written out as words.
const uint16_t DEFAULT_WEIGHT = 5;
const uint16_t DEFAULT_EXPAND = 5;

bool isword(const KXString &word, const char *known)
{
    return word.equalnocase(KXString(known));
}

// The index of word among n words, or -1.
int findword(const KXString &word, const char *const *words, int n)
{
    for (int i = 0; i < n; i++)
        if (isword(word, words[i]))
            return i;
    return -1;
}

// The decoration words in the order they are written, with their bits.
struct Decoration {
    const char *word;
    uint16_t bit;
};
// The row order is the order of the words in the text that unparsestyle writes.
const Decoration decorations[] = {
    {"box", FA_BOX},   {"threedbox", FA_3D_BOX}, {"underline", FA_UNDERLINE}, {"strikeout", FA_STRIKEOUT},
    {"link", FA_LINK},
};

// Applies one style word to style; false when it is no style word.
bool applystyleword(uint16_t &style, const KXString &word)
{
    // Weight words are tried first, so "undefined", which stands in both arrays, sets the weight
    // to 0 and leaves the expansion alone.
    if (KXF_setweightstring(style, word) || KXF_setexpandstring(style, word) ||
        KXF_setslantlongstring(style, word))
        return true;
    if (isword(word, "plain") || isword(word, "mixed")) {
        // Assigns instead of adding a bit, so the words before it are dropped: "bold,plain,box"
        // gives 0x455, medium weight with only the box bit.
        style = FA_PLAIN;
        return true;
    }
    // "group" is the older word for linked text.
    if (isword(word, "group")) {
        style |= FA_LINK;
        return true;
    }
    for (const Decoration &d : decorations)
        if (isword(word, d.word)) {
            style |= d.bit;
            return true;
        }
    return false;
}

// Builds the style in a local and stores it only after the last word has matched, so a bad word
// leaves style untouched. It starts from FA_PLAIN, so the old style is replaced and an empty value
// means plain. For example, "bold,italic" goes from 0x55 to 0x57 to 0x157.
bool parsestyle(const KXString &value, uint16_t &style)
{
    uint16_t result = FA_PLAIN;
    const char *p = value.sptr;
    const char *end = p + value.length;
    while (p < end) {
        const char *comma = static_cast<const char *>(memchr(p, ',', size_t(end - p)));
        const char *wordend = comma != nullptr ? comma : end;
        if (!applystyleword(result, KXString(p, uint32_t(wordend - p))))
            return false;
        if (comma == nullptr)
            break;
        p = comma + 1;
        // Spaces are skipped only after a comma; a space before one stays part of the word. A
        // trailing comma brings p to the end and adds no empty word.
        while (p < end && isspace((unsigned char)*p))
            p++;
    }
    style = result;
    return true;
}

// The textStyle words of style, comma-separated, into text (room for every word).
void unparsestyle(uint16_t style, char *text)
{
    text[0] = '\0';
    auto add = [text](const char *word) {
        if (text[0] != '\0')
            strcat(text, ",");
        strcat(text, word);
    };
    // Only parts that differ from plain are written, so 0x157 gives "bold,italic" and 0x55 gives
    // an empty text; that is why KXF_unparsetextatts writes "plain" itself.
    if (KXF_getweightint(style) != DEFAULT_WEIGHT)
        add(KXF_getweightstring(style));
    if (style & (FA_ITALIC | FA_OBLIQUE))
        add(KXF_getslantlongstring(style));
    for (const Decoration &d : decorations)
        if (style & d.bit)
            add(d.word);
    if (KXF_getexpandint(style) != DEFAULT_EXPAND)
        add(KXF_getexpandstring(style));
}

// Error 0 stands only in rows for which KXF_parsetextatts cannot fail: textFont takes any text,
// and the others are not held by objects.
const KXTextAttRow textatts[] = {
    {P_TEXTALIGN, TA_ALIGN, TA_OBJECT, 0, false, EE_OBJECT_BADALIGN},
    {P_TEXTFONT, TA_FONT, TA_OBJECT | TA_RUN, TA_DIFF_FONT, true, 0},
    {P_TEXTHEIGHT, TA_HEIGHT, TA_OBJECT, 0, false, EE_OBJECT_BADHEIGHT},
    {P_TEXTSIZE, TA_SIZE, TA_OBJECT | TA_RUN, TA_DIFF_SIZE, true, EE_OBJECT_BADSIZE},
    {P_TEXTSTYLE, TA_STYLE, TA_OBJECT | TA_RUN, TA_DIFF_STYLE, true, EE_OBJECT_BADSTYLE},
    {P_FORECOLOR, TA_FORECOLOR, TA_RUN, TA_DIFF_COLOR, false, 0},
    {P_BACKCOLOR, TA_BACKCOLOR, TA_RUN, TA_DIFF_COLOR, false, 0},
    {P_TEXTSHIFT, TA_SHIFT, TA_RUN, TA_DIFF_SHIFT, true, EE_FIELD_SHIFTNAN},
    {P_LINKTEXT, TA_LINK, TA_RUN, 0, false, 0},
    {P_IMAGESOURCE, TA_IMAGE, TA_RUN, 0, true, 0},
    {P_VISITED, TA_VISITED, TA_RUN, 0, false, EE_OBJECT_NAB},
};

} // namespace

const KXTextAttRow *KXF_textatt(Properties which)
{
    for (const KXTextAttRow &row : textatts)
        if (row.which == which)
            return &row;
    return nullptr;
}

uint16_t KXF_getweightint(uint16_t style)
{
    return style & FA_WEIGHT;
}

const char *KXF_getweightstring(uint16_t style)
{
    uint16_t w = KXF_getweightint(style);
    return weightstrings[w < 10 ? w : 0];
}

uint16_t KXF_getexpandint(uint16_t style)
{
    return (style & FA_EXPAND) >> 4;
}

const char *KXF_getexpandstring(uint16_t style)
{
    uint16_t e = KXF_getexpandint(style);
    return expandstrings[e < 10 ? e : 0];
}

const char *KXF_getslantlongstring(uint16_t style)
{
    if (style & FA_ITALIC)
        return "italic";
    if (style & FA_OBLIQUE)
        return "oblique";
    return "";
}

bool KXF_setweightstring(uint16_t &style, const KXString &word)
{
    int w = findword(word, weightstrings, 10);
    if (w < 0)
        return false;
    // The old weight must be cleared first: or-ing "extralight" (2) into medium (5) would give 7,
    // which is "bold".
    style = uint16_t((style & ~FA_WEIGHT) | w);
    return true;
}

bool KXF_setexpandstring(uint16_t &style, const KXString &word)
{
    int e = findword(word, expandstrings, 10);
    if (e < 0)
        return false;
    style = uint16_t((style & ~FA_EXPAND) | (e << 4));
    return true;
}

bool KXF_setslantlongstring(uint16_t &style, const KXString &word)
{
    if (isword(word, "oblique"))
        style |= FA_OBLIQUE;
    else if (isword(word, "italic"))
        style |= FA_ITALIC;
    else
        return false;
    return true;
}

bool KXF_unparsetextatts(Properties which, KXExecPoint &ep, uint32_t flags, const char *fontname,
                         uint16_t height, uint16_t size, uint16_t style)
{
    const KXTextAttRow *row = KXF_textatt(which);
    if (row == nullptr || (row->holders & TA_OBJECT) == 0)
        return true;
    switch (row->kind) {
    case TA_ALIGN:
        // The mask leaves two bits, so the index stays within the four words: 0x400 shifted down
        // by 9 is 2, "right".
        ep.setsvalue(KXString(KXF_alignstrings[(flags & F_ALIGNMENT) >> 9]));
        break;
    case TA_FONT:
        ep.setsvalue(KXString(fontname != nullptr ? fontname : ""));
        break;
    case TA_HEIGHT:
        ep.setint(height);
        break;
    case TA_SIZE:
        ep.setint(size);
        break;
    default:
        if (style == FA_PLAIN)
            ep.setsvalue(KXString("plain"));
        else {
            // Every word at most once: weight, slant, five decorations, expansion.
            char text[128];
            // The longest text is 72 characters (weight 10, slant 7, decorations 34, expansion 14
            // and seven commas), so it fits with its terminator; new decorations use up the rest.
            unparsestyle(style, text);
            // Copied, unlike the constant words above, because text ends with this block.
            ep.copysvalue(text, uint32_t(strlen(text)));
        }
        break;
    }
    return true;
}

bool KXF_parsetextatts(Properties which, const KXString &value, uint32_t &flags, char *&fontname,
                       uint16_t &height, uint16_t &size, uint16_t &style)
{
    const KXTextAttRow *row = KXF_textatt(which);
    if (row == nullptr || (row->holders & TA_OBJECT) == 0)
        return true;
    switch (row->kind) {
    case TA_ALIGN: {
        // Clearing first makes an empty value mean "left", index 0, and lets the new index be
        // or-ed in.
        flags &= ~uint32_t(F_ALIGNMENT);
        if (value.length == 0)
            return true;
        int a = findword(value, KXF_alignstrings, 4);
        if (a < 0)
            break;
        flags |= uint32_t(a) << 9;
        return true;
    }
    case TA_FONT:
        fontname = new char[value.length + 1];
        // An empty value may have no text pointer, so nothing is copied and the result is just the
        // terminator.
        if (value.length != 0)
            memcpy(fontname, value.sptr, value.length);
        fontname[value.length] = '\0';
        return true;
    case TA_HEIGHT: {
        int16_t h;
        if (!KXU_stoi2(value, h))
            break;
        height = uint16_t(h);
        return true;
    }
    case TA_SIZE: {
        // Empty is taken before the number parser and stored as 0, which stands for the owner's
        // size.
        if (value.length == 0) {
            size = 0;
            return true;
        }
        int16_t s;
        if (!KXU_stoi2(value, s))
            break;
        size = uint16_t(s);
        return true;
    }
    default:
        if (!parsestyle(value, style))
            break;
        return true;
    }
    // Reached only by a break out of the switch, which here means failure; a new case must return
    // true itself when it succeeds.
    KXE_execerror(row->error, 0, 0, value);
    return false;
}
