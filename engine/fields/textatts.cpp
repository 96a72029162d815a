// Converting the text attributes between their script texts and their stored numbers.
#include "textatts.h"

#include "error.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "numconv.h"
#include "object.h"

#include <cctype>
#include <cstring>

// The position is the stored number: center is 1, kept in the flags as 1 << 9 = 512. Reordering
// the words would change the meaning of stored alignments.
const char *const KXF_alignstrings[4] = {"left", "center", "right", "justify"};

namespace
{

// The position is the number in the FA_WEIGHT bits, so bold is 7. Entry 0 also answers for numbers
// past the table.
const char *const weightstrings[10] = {"undefined", "ultralight", "extralight", "light",     "semilight",
                                       "medium",    "demibold",   "bold",       "extrabold", "ultrabold"};

const char *const expandstrings[10] = {"undefined",     "ultracondensed", "extracondensed", "condensed",
                                       "semicondensed", "normal",         "semiexpanded",   "expanded",
                                       "extraexpanded", "ultraexpanded"};

// 5 is medium among the weights and normal among the expansions; unparsestyle leaves both
// unwritten.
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
// A word added here is both parsed and written, so the buffer in KXF_unparsetextatts must have
// room for it.
const Decoration decorations[] = {
    {"box", FA_BOX},   {"threedbox", FA_3D_BOX}, {"underline", FA_UNDERLINE}, {"strikeout", FA_STRIKEOUT},
    {"link", FA_LINK},
};

// Applies one style word to style; false when it is no style word.
bool applystyleword(uint16_t &style, const KXString &word)
{
    // Weight and expansion replace the earlier value, while slants and decorations add up:
    // "bold,light" ends as light, "box,link" keeps both. "undefined" is in both tables and is
    // taken as a weight, which is tried first.
    if (KXF_setweightstring(style, word) || KXF_setexpandstring(style, word) ||
        KXF_setslantlongstring(style, word))
        return true;
    if (isword(word, "plain") || isword(word, "mixed")) {
        // Drops what earlier words set, so order matters: "bold,plain" is plain, but "plain,bold"
        // is bold.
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

// Collects into a local value, so a bad word leaves style as it was. An empty value gives
// FA_PLAIN. Spaces are skipped after a comma but not before one: "bold, box" is accepted and "bold
// ,box" is not. A trailing comma is accepted, an empty word between two commas is not.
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
        while (p < end && isspace((unsigned char)*p))
            p++;
    }
    style = result;
    return true;
}

// The textStyle words of style, comma-separated, into text (room for every word).
void unparsestyle(uint16_t style, char *text)
{
    // add looks at the first byte to decide whether a comma is needed, so the text must start
    // empty.
    text[0] = '\0';
    auto add = [text](const char *word) {
        if (text[0] != '\0')
            strcat(text, ",");
        strcat(text, word);
    };
    if (KXF_getweightint(style) != DEFAULT_WEIGHT)
        add(KXF_getweightstring(style));
    // Gives one word even when both slant bits are set; italic wins.
    if (style & (FA_ITALIC | FA_OBLIQUE))
        add(KXF_getslantlongstring(style));
    for (const Decoration &d : decorations)
        if (style & d.bit)
            add(d.word);
    if (KXF_getexpandint(style) != DEFAULT_EXPAND)
        add(KXF_getexpandstring(style));
}

} // namespace

uint16_t KXF_getweightint(uint16_t style)
{
    return style & FA_WEIGHT;
}

const char *KXF_getweightstring(uint16_t style)
{
    uint16_t w = KXF_getweightint(style);
    // Numbers from 10 up read as "undefined", which keeps the index inside the table.
    return weightstrings[w < 10 ? w : 0];
}

uint16_t KXF_getexpandint(uint16_t style)
{
    // The number sits four bits up: normal, 5, is stored as 5 << 4 = 80.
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
    // Clears the old weight first; or-ing light (3) onto medium (5) would give 7, bold.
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

// Sets one bit without clearing the other, so "oblique,italic" leaves both set.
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
    switch (which) {
    case P_TEXTALIGN:
        ep.setsvalue(KXString(KXF_alignstrings[(flags & F_ALIGNMENT) >> 9]));
        break;
    case P_TEXTFONT:
        ep.setsvalue(KXString(fontname != nullptr ? fontname : ""));
        break;
    case P_TEXTHEIGHT:
        ep.setint(height);
        break;
    case P_TEXTSIZE:
        ep.setint(size);
        break;
    case P_TEXTSTYLE:
        if (style == FA_PLAIN)
            ep.setsvalue(KXString("plain"));
        else {
            // Every word at most once: weight, slant, five decorations, expansion.
            char text[128];
            // The longest text takes 73 bytes: 10 for the weight, 7 for oblique, 34 for the
            // decorations, 14 for the expansion, 7 commas and the ending null.
            unparsestyle(style, text);
            // Copied because the buffer ends with this block, unlike the literal set above.
            ep.copysvalue(text, uint32_t(strlen(text)));
        }
        break;
    default:
        break;
    }
    return true;
}

bool KXF_parsetextatts(Properties which, const KXString &value, uint32_t &flags, char *&fontname,
                       uint16_t &height, uint16_t &size, uint16_t &style)
{
    switch (which) {
    case P_TEXTALIGN: {
        // Cleared first because the new number is or-ed in; an empty value thus leaves 0, which is
        // left.
        flags &= ~uint32_t(F_ALIGNMENT);
        if (value.length == 0)
            return true;
        int a = findword(value, KXF_alignstrings, 4);
        if (a < 0) {
            KXE_execerror(EE_OBJECT_BADALIGN, 0, 0, value);
            return false;
        }
        flags |= uint32_t(a) << 9;
        return true;
    }
    case P_TEXTFONT:
        // The caller gets a new array to free with delete[]. The pointer that fontname held before
        // is overwritten, not freed.
        fontname = new char[value.length + 1];
        if (value.length != 0)
            memcpy(fontname, value.sptr, value.length);
        fontname[value.length] = '\0';
        return true;
    case P_TEXTHEIGHT: {
        int16_t h;
        if (!KXU_stoi2(value, h)) {
            KXE_execerror(EE_OBJECT_BADHEIGHT, 0, 0, value);
            return false;
        }
        height = uint16_t(h);
        return true;
    }
    case P_TEXTSIZE: {
        // An empty size is accepted as 0; the height has no such case and passes every value to
        // the number check.
        if (value.length == 0) {
            size = 0;
            return true;
        }
        int16_t s;
        if (!KXU_stoi2(value, s)) {
            KXE_execerror(EE_OBJECT_BADSIZE, 0, 0, value);
            return false;
        }
        size = uint16_t(s);
        return true;
    }
    case P_TEXTSTYLE:
        if (!parsestyle(value, style)) {
            KXE_execerror(EE_OBJECT_BADSTYLE, 0, 0, value);
            return false;
        }
        return true;
    // Other properties are accepted and change nothing.
    default:
        return true;
    }
}
