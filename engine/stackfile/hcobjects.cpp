// HyperCard objects: the CARD and BKGD blocks with their parts and texts, sounds, and the new
// engine stack built from them (cards, background groups, buttons, fields, per-card texts,
// images, icon and cursor groups, audio clips).
#include "hcparts.h"

#include "audioclip.h"
#include "button.h"
#include "card.h"
#include "carddata.h"
#include "field.h"
#include "fieldtext.h"
#include "group.h"
#include "image.h"
#include "objptr.h"
#include "paragraph.h"
#include "scrollbar.h"
#include "stack.h"
#include "startup.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{

// Button and field flags the conversion sets.
enum : uint32_t {
    // The low three bits hold a number rather than separate flags, so the constants in
    // buildbutton's style switch combine it with the bits below: 0x40000061, for instance, is
    // number 1 with HF_OPAQUE and HF_SHOW_BORDER.
    HF_STYLE = 0x07,
    HF_SHOW_BORDER = 0x20,
    HF_OPAQUE = 0x40,
    HF_SHADOW = 0x80,
    HF_3D = 0x100,
    HF_CENTER = 0x200,
    HF_RIGHT = 0x400,
    HF_TRAVERSAL_ON = 0x2000,
    HF_AUTO_HILITE = 0x8000,
    HF_SHARED_HILITE = 0x10000,
    HF_SHOW_ICON = 0x20000,
    HF_SHOW_NAME = 0x40000,
    // fields
    HF_AUTO_TAB = 0x4000,
    // Several field flags share their value with a button flag: 0x8000 is HF_AUTO_HILITE on a
    // button and HF_DONT_SEARCH on a field. A flag must therefore be set only on the kind of
    // control its group belongs to.
    HF_DONT_SEARCH = 0x8000,
    HF_DONT_WRAP = 0x10000,
    HF_FIXED_HEIGHT = 0x20000,
    HF_LOCK_TEXT = 0x40000,
    HF_SHOW_LINES = 0x80000,
    HF_SHARED_TEXT = 0x100000,
    HF_LIST_BEHAVIOR = 0x200000,
    HF_VSCROLLBAR = 0x800000,
    HF_MULTIPLE_HILITES = 0x1000000,
};

// The engine's style word without any styling, 0x55. convert_style builds on it, and buildf
// compares with the same value, written as 85, to leave plain runs without a style attribute.
const uint16_t PLAIN = 85;
// How far a field's rectangle reaches beyond its text for the focus border.
const int16_t FOCUS_WIDTH = 2;

// A new object starts as a copy of the user's template when there is one, so properties the import
// does not set come from the template; without a template it gets the class defaults.
template <class T> T *fromtemplate(T *source)
{
    return source != nullptr ? new T(*source) : new T;
}

// A new[] copy of a script with its closing line feed; null for none.
char *scripttext(const std::string &script)
{
    if (script.empty())
        return nullptr;
    // The buffer needs room for the zero byte and, when the line feed is missing, for that too:
    // "abc" and "abc\n" both end up as five bytes.
    bool addlf = script.back() != '\n';
    char *text = new char[script.size() + (addlf ? 2 : 1)];
    memcpy(text, script.data(), script.size());
    size_t n = script.size();
    if (addlf)
        text[n++] = '\n';
    text[n] = '\0';
    return text;
}

} // namespace

// ---- texts ----

std::string convert_string(const std::string &text)
{
    // One byte is replaced by one byte, so the length stays the same. KXHctext::parse relies on
    // that, because its style runs hold positions counted in the stored text.
    std::string out(text);
    for (char &c : out)
        if (c == '\r')
            c = '\n';
    return out;
}

// Unlike convert_string this can lengthen the text, as 0xAD becomes the two characters "<>", so
// stored positions would not survive it. The replacement is byte by byte and applies inside quoted
// strings and comments of the script as well.
std::string convert_script(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The cast matters where char is signed: 0xAD would be negative there and match none of
        // the cases above 0x7F.
        switch (uint8_t(c)) {
        case '\r':
            out += '\n';
            break;
        case 0xAD:
            out += "<>";
            break;
        case 0xB2:
            out += "<=";
            break;
        case 0xB3:
            out += ">=";
            break;
        case 0xC2:
            out += '\\';
            break;
        default:
            out += c;
        }
    }
    return out;
}

// 0xFFFF stands for no style of its own and gives plain. Otherwise each known bit adds its own
// engine bit to 85 or 87, so 0x0300 gives 87 + 0x0100 = 343. Bits not tested here are dropped;
// outline (0x0800) is dealt with in KXHcpart::build from the stored word.
uint16_t convert_style(uint16_t style)
{
    if (style == 0xFFFF)
        return PLAIN;
    uint16_t result = (style & 0x0100) ? 87 : PLAIN;
    if (style & 0x0200)
        result += 0x0100;
    if (style & 0x0400)
        result += 0x1000;
    if (style & 0x8000)
        result += 0x4000;
    return result;
}

bool KXHctext::parse(KXHcstak &, const KXHcbytes &entry, uint16_t level)
{
    int16_t id = entry.s16(0);
    cardpart = id < 0;
    // The sign tells the layer: -5 is card part 5 and 5 is background part 5. Negating in 32 bits
    // keeps -32768 from overflowing.
    partid = uint16_t(id < 0 ? -int32_t(id) : id);
    if (level == 1) {
        text = convert_string(entry.cstring(2));
        return true;
    }
    // At level 2 a length word follows the id and counts everything after itself, including the
    // style data. A zero length is a valid empty text as long as the four header bytes are there.
    uint16_t length = entry.u16(2);
    if (!entry.has(4, length) || length == 0)
        return length == 0 && entry.has(0, 4);
    // A first byte below 0x80 marks text without style runs; that byte is counted in length but is
    // not text, hence the start at 5 and length - 1.
    if (entry.u8(4) < 0x80) {
        text = convert_string(std::string((const char *)entry.p + 5, length - 1));
        return true;
    }
    // With the top bit set, the word is the size of the style data, itself included, and the text
    // starts right after it. A size of 10 means 10 / 2 - 1 = 4 more words, which are two pairs of
    // position and style id.
    uint16_t b = entry.u16(4) & 0x7FFF;
    if (b < 2 || b > length)
        return false;
    for (size_t i = 0; i + 1 < size_t(b / 2); i++)
        runs.push_back(entry.u16(6 + 2 * i));
    text = convert_string(std::string((const char *)entry.p + 4 + b, size_t(length - b)));
    // The text length closes the list as the end of the last run, so two pairs give five entries.
    // buildf's loop, which looks two entries ahead, depends on it.
    runs.push_back(uint16_t(text.size()));
    return true;
}

// The field must already have its stack as parent, since the fonts of the runs are set through it.
// The record carries the text's cardid, which is 0 for background-level text.
KXCdata *KXHctext::buildf(KXHcstak &stak, KXField *field) const
{
    KXCdata *data = new KXCdata(cardid);
    KXParagraph *ring = KXF_texttoparagraphs(field, KXString(text.data(), uint32_t(text.size())), false);
    // Each style run reaches from its position to the next run's (the last to the end of the
    // text), positions counting the line ends; it is set on the part of every paragraph it covers.
    for (size_t k = 0; k + 2 < runs.size(); k += 2) {
        uint32_t start = runs[k], end = runs[k + 2];
        const char *font;
        int16_t size;
        uint16_t style;
        stak.getatts(runs[k + 1], font, size, style);
        uint32_t pstart = 0;
        for (KXParagraph *p : KXRing(ring)) {
            uint32_t pend = pstart + p->gettextsize();
            // The run is clipped to this paragraph. For "ab\ncd" and a run from 1 to 4, the first
            // paragraph (0 to 2) gets 1 to 2, and the second, starting at 3, gets 0 to 1 in its
            // own positions.
            uint32_t si = start > pstart ? start : pstart, ei = end < pend ? end : pend;
            if (si < ei) {
                uint16_t s = uint16_t(si - pstart), e = uint16_t(ei - pstart);
                if (font != nullptr)
                    p->setatts(s, e, P_TEXTFONT, KXString(font), 0, 0, nullptr, nullptr, 0, false);
                if (size != -1)
                    p->setatts(s, e, P_TEXTSIZE, KXString(), uint16_t(size), 0, nullptr, nullptr, 0, false);
                if (style != 85)
                    p->setatts(s, e, P_TEXTSTYLE, KXString(), 0, style, nullptr, nullptr, 0, false);
            }
            // The extra one steps over the line feed between paragraphs, which the run positions
            // count but no paragraph's text holds.
            pstart = pend + 1;
        }
    }
    data->setparagraphs(ring);
    return data;
}

KXCdata *KXHctext::buildb() const
{
    KXCdata *data = new KXCdata(cardid);
    data->setset(!text.empty() && text[0] == '1');
    return data;
}

// ---- parts ----

bool KXHcpart::parse(const KXHcbytes &part)
{
    if (!part.has(0, 30))
        return false;
    partid = part.u16(2);
    isfield = part.u8(4) == 2;
    // Two separate bytes make one flag word: byte 5 is the high half and byte 14 the low half. The
    // masks in buildbutton and buildfield are written for this combined layout.
    partflags = uint16_t(part.u8(5) << 8 | part.u8(14));
    int32_t top = part.s16(6), left = part.s16(8), bottom = part.s16(10), right = part.s16(12);
    rect.x = int16_t(left);
    rect.y = int16_t(top);
    // The stored right and bottom lie outside the part, as the stack's own reports show them.
    int32_t w = right - left, h = bottom - top;
    // The edges are stored as top, left, bottom, right. Left 20 and right 100 give a width of 80;
    // an edge pair in the wrong order gives 0 instead of wrapping to a huge unsigned size.
    rect.width = uint16_t(w > 0 && w <= 65535 ? w : 0);
    rect.height = uint16_t(h > 0 && h <= 65535 ? h : 0);
    style = part.u8(15);
    labelwidth = part.s16(16);
    icon = part.s16(18);
    alignment = part.u8(21);
    fontid = part.s16(22);
    textsize = part.s16(24);
    hctextstyle = part.u16(26);
    textstyle = convert_style(hctextstyle);
    lineheight = part.s16(28);
    name = part.cstring(30);
    // The script follows the name's terminating zero byte and one more byte.
    size_t end = part.zero(30);
    // With the name "OK" at 30 the zero byte is at 32 and the script starts at 34. A name that
    // runs to the end of the record makes end equal to part.n, and the part has no script.
    if (end + 2 < part.n)
        script = convert_script(part.cstring(end + 2));
    return true;
}

// The caller must pass card as true only for a KXHccard, because the object is cast down on the
// strength of it. Level 2 blocks have four more bytes before the bitmap id, so each offset from
// there on is 4 higher than at level 1.
bool KXHclayer::parse(KXHcstak &stak, const KXHcbytes &block, bool card)
{
    bool one = stak.level == 1;
    id = block.u32(8);
    // maxid has to cover the ids of the file before build hands out new ones with ++maxid, or a
    // new button could take the id of a card or picture.
    stak.raiseid(id);
    bitmapid = block.u32(one ? 12 : 16);
    flags = block.u8(one ? 16 : 20);
    size_t partcount, contentcount, at;
    if (card) {
        static_cast<KXHccard *>(this)->bkgdid = block.u32(one ? 32 : 36);
        partcount = block.u16(one ? 36 : 40);
        contentcount = block.u16(one ? 44 : 48);
        at = one ? 50 : 54;
    } else {
        // Level 1 leaves nextbkgd at 0, so build takes the backgrounds its chain walk does not
        // reach in block order.
        if (!one)
            nextbkgd = block.u32(28);
        partcount = block.u16(one ? 32 : 36);
        contentcount = block.u16(one ? 40 : 44);
        at = one ? 46 : 50;
    }

    for (size_t i = 0; i < partcount; i++) {
        size_t size = block.u16(at);
        // Records are padded to an even size, so 31 takes 32 bytes. Refusing sizes under 30 also
        // guarantees that the loop moves forward on a zero size.
        size += size & 1;
        if (size < 30 || !block.has(at, size))
            return false;
        KXHcbytes bytes = block.from(at, size);
        uint8_t type = bytes.u8(4);
        // Type 1 is a button and 2 a field. Another type is logged and stepped over by its size,
        // so one unknown object does not cost the whole card.
        if (type == 1 || type == 2) {
            std::unique_ptr<KXHcpart> part(new KXHcpart);
            if (!part->parse(bytes))
                return false;
            parts.push_back(std::move(part));
        } else if (card)
            stak.addlog("Error: Unknown object type %x", type);
        else
            stak.addlog("Error: bad object type %x", type);
        at += size;
    }

    for (size_t i = 0; i < contentcount; i++) {
        std::unique_ptr<KXHctext> text(new KXHctext);
        if (one) {
            if (!block.has(at, 2))
                return false;
            // A level 1 entry is the part id and a zero-terminated text, with no length and no
            // padding, so the next entry starts right after the zero byte. An entry without its
            // zero byte fails the block.
            size_t end = block.zero(at + 2);
            if (end >= block.n)
                return false;
            text->parse(stak, block.from(at, end + 1 - at), 1);
            at = end + 1;
        } else {
            // Level 2 entries start at even offsets. The step at the end of the loop adds a pad
            // byte after an odd length: length 5 advances 4 + 5 + 1 = 10.
            at += at & 1;
            if (!block.has(at, 4))
                return false;
            size_t length = block.u16(at + 2);
            if (!block.has(at + 4, length))
                return false;
            if (!text->parse(stak, block.from(at, 4 + length), 2))
                return false;
            at += 4 + length + (length & 1);
        }
        text->cardid = card ? id : 0;
        texts.push_back(std::move(text));
    }

    // The layer's name and script have no offset of their own; they follow the last text, so they
    // can be found only after every part and text has been stepped over correctly.
    name = block.cstring(at);
    size_t end = block.zero(at);
    if (end < block.n)
        script = convert_script(block.cstring(end + 1));
    return true;
}

KXHcpart *KXHclayer::findpart(uint16_t partid, bool field) const
{
    // Every text of a layer and of its cards looks for its part: an index keeps that linear.
    if (!indexed) {
        // Button and field ids share one map: field 7 has the key 0x10007 and button 7 the key 7.
        // emplace keeps the first part of a repeated id. Parts added after the first lookup would
        // not be found, as the index is made once.
        for (const auto &p : parts)
            partindex.emplace(uint32_t(p->partid) | (p->isfield ? 0x10000u : 0), p.get());
        indexed = true;
    }
    auto found = partindex.find(uint32_t(partid) | (field ? 0x10000u : 0));
    return found != partindex.end() ? found->second : nullptr;
}

// The part keeps a bare pointer to the text, which stays owned by its layer, so the KXHcstak must
// outlive the building of its parts. build ignores a false result, which leaves a text without a
// part out of the new stack.
bool KXHclayer::give(const KXHctext *text) const
{
    KXHcpart *part = findpart(text->partid, true);
    if (part == nullptr)
        part = findpart(text->partid, false);
    if (part == nullptr)
        return false;
    part->texts.push_back(text);
    return true;
}

// ---- building parts ----

void KXHcpart::setfont(KXHcstak &stak, KXStack *stack, KXControl *control)
{
    const char *font = stak.getfont(fontid);
    // A part with no known font, size 12 and plain style sets no font of its own. As soon as one
    // of the three differs a complete font is needed, so a missing name becomes helvetica.
    if (font != nullptr || textsize != 12 || textstyle != PLAIN) {
        control->setflag(true, F_FONT);
        control->setfontindex(
            stack->loadfont(font != nullptr ? font : "helvetica", uint16_t(textsize), textstyle));
    }
}

// Outline is tested in the stored style word because convert_style drops it. The check for 0xFFFF
// comes first, as that value has the outline bit set without meaning it.
KXControl *KXHcpart::build(KXHcstak &stak, KXStack *stack)
{
    KXControl *control =
        isfield ? (KXControl *)buildfield(stak, stack) : (KXControl *)buildbutton(stak, stack);
    // Outline text shows white.
    if (hctextstyle != 0xFFFF && (hctextstyle & 0x0800))
        control->setcolor(DI_FORE, KXString("white"));
    return control;
}

KXButton *KXHcpart::buildbutton(KXHcstak &stak, KXStack *stack)
{
    KXButton *b = fromtemplate(KXtemplatebutton.get());
    b->setparent(stack);
    b->setname_cstring(name.empty() ? nullptr : name.c_str());
    b->setaltid(partid);
    // The file's part id is kept as altid and the button gets a fresh engine id, because HyperCard
    // numbers parts separately in each card and background, so the same number can occur many
    // times in a stack.
    b->setid(++stak.maxid);
    b->setrect(rect);
    b->setscripttext(scripttext(script));

    // The mask keeps some template flags and drops those the file decides, among them the style
    // number, border, opacity, shadow, alignment, hilite, icon and name bits.
    uint32_t f = b->getflags() & 0x0FF85918u;
    b->family = partflags & 0x0F;
    if (!(partflags & 0x0010))
        f |= HF_SHARED_HILITE;
    if (partflags & 0x0080)
        f |= HF_SHOW_NAME;
    // A button that belongs to a family highlights by itself even when its own auto-hilite bit is
    // clear.
    if ((partflags & 0x0020) || b->family != 0)
        f |= HF_AUTO_HILITE;
    if (partflags & 0x8000)
        f &= ~uint32_t(F_VISIBLE);
    if (partflags & 0x0100)
        f |= F_DISABLED;

    bool usealign = true, useicon = true;
    switch (style) {
    case 0:
        f |= 0x107;
        break;
    case 1:
        f |= 0x40000147;
        break;
    case 2:
        f |= 0xE0000167;
        break;
    case 3:
        f |= 0x40000061;
        break;
    case 4:
        f |= 0xC00000E7;
        break;
    case 5:
        f |= 0x103;
        usealign = useicon = false;
        break;
    case 6:
        f |= 0x104;
        usealign = useicon = false;
        break;
    case 8:
        f |= 0xE0000160;
        break;
    case 9:
        f |= 0xE0080160;
        break;
    case 10:
        f |= 0x40000006;
        break;
    case 11:
        f |= 0x20000365;
        b->menumode = WM_OPTION;
        // A popup stores its chosen line where other buttons store their icon id, so useicon is
        // turned off below to keep that number from being looked up as an icon.
        b->menuhistory = uint16_t(icon);
        b->labelwidth = uint16_t(labelwidth);
        if (labelwidth != 0)
            f |= F_LABEL_WIDTH;
        usealign = useicon = false;
        break;
    default:
        break;
    }
    if (usealign) {
        if (alignment == 1)
            f |= HF_CENTER;
        else if (alignment == 255)
            f |= HF_RIGHT;
    }

    // Clearing every flag and then setting f leaves exactly f, without remains of the template.
    // This must come before the icon and font steps, which add flags of their own.
    b->setflag(false, 0xFFFFFFFFu);
    b->setflag(true, f);
    uint32_t iconid = useicon ? stak.geticon(icon) : 0;
    if (iconid != 0) {
        b->seticonid(BI_ICON, iconid);
        b->setflag(true, HF_SHOW_ICON | F_FONT);
        b->setfontheight(12);
        b->setfontindex(stack->loadfont("helvetica", 9, PLAIN));
    } else {
        // The line height is four thirds of the text size, so size 12 gives 16. The icon case
        // above has the same ratio, 9 to 12.
        b->setfontheight(uint16_t(textsize * 4 / 3));
        setfont(stak, stack, b);
    }

    // A shared hilite is one record under card id 0, taken from the part's own flag. Without
    // sharing, each card's text becomes a record of that card through buildb, which reads a
    // leading "1" as highlighted.
    if (b->getflag(HF_SHARED_HILITE)) {
        KXCdata *d = new KXCdata(0);
        d->setset((partflags & 0x0040) != 0);
        b->appenddata(d);
    }
    for (const KXHctext *t : texts) {
        if (b->getflag(HF_SHARED_HILITE) || t->cardid == 0) {
            // A popup's contents are its menu, whose chosen line is its label; any other
            // button shows its contents as its label.
            if (style == 11)
                b->setmenustring(t->text);
            else
                b->setlabel(t->text);
        } else
            b->appenddata(t->buildb());
    }
    // The label is taken from the menu's chosen line, so this has to wait until both menuhistory
    // and the menu text are set.
    if (style == 11)
        b->resetlabel();
    return b;
}

KXField *KXHcpart::buildfield(KXHcstak &stak, KXStack *stack)
{
    KXField *fl = fromtemplate(KXtemplatefield.get());
    fl->setparent(stack);
    fl->setname_cstring(name.empty() ? nullptr : name.c_str());
    fl->setaltid(partid);
    fl->setid(++stak.maxid);
    fl->setscripttext(scripttext(script));
    fl->setfontheight(uint16_t(lineheight));
    setfont(stak, stack, fl);

    uint32_t f = fl->getflags() & 0xFFE23F18u;
    // Wide margins are 14 and normal ones 8.
    int16_t margin = (partflags & 0x0020) ? 14 : 8;
    fl->setmargins(margin, margin, margin, margin);
    // Two pixels are added on each side, so a 100 by 50 part at 10, 10 becomes 104 by 54 at 8, 8
    // and its inside stays where HyperCard had it.
    KXRectangle r = rect;
    r.x = int16_t(r.x - FOCUS_WIDTH);
    r.y = int16_t(r.y - FOCUS_WIDTH);
    r.width = uint16_t(r.width + 2 * FOCUS_WIDTH);
    r.height = uint16_t(r.height + 2 * FOCUS_WIDTH);
    fl->setrect(r);

    if (partflags & 0x0010)
        f |= HF_MULTIPLE_HILITES;
    if (partflags & 0x0080)
        f |= HF_LIST_BEHAVIOR | HF_TRAVERSAL_ON;
    if (partflags & 0x0040)
        f |= HF_SHOW_LINES;
    // A locked field gives up keyboard focus unless it is a list, which needs it for choosing
    // lines; that is why the list bit is tested again here.
    if (partflags & 0x0100) {
        f |= HF_LOCK_TEXT;
        if (!(partflags & 0x0080))
            f &= ~uint32_t(HF_TRAVERSAL_ON);
    }
    if (partflags & 0x0200)
        f |= HF_AUTO_TAB;
    if (partflags & 0x0400)
        f &= ~uint32_t(HF_FIXED_HEIGHT);
    if (partflags & 0x0800)
        f |= HF_SHARED_TEXT | HF_LOCK_TEXT;
    if (partflags & 0x1000)
        f |= HF_DONT_SEARCH;
    if (partflags & 0x2000)
        f |= HF_DONT_WRAP;
    if (partflags & 0x8000)
        f &= ~uint32_t(F_VISIBLE);
    if (alignment == 1)
        f |= HF_CENTER;
    else if (alignment == 255)
        f |= HF_RIGHT;

    switch (style) {
    case 0:
        f |= 0x100;
        break;
    case 1:
        f |= 0x140;
        break;
    case 2:
        f |= 0x160;
        break;
    case 4:
        f |= 0xE0;
        break;
    case 7:
        // A scrolling field: its vertical scrollbar is shown by the flag.
        f &= ~uint32_t(HF_SHOW_LINES);
        f |= 0x160 | HF_VSCROLLBAR;
        break;
    default:
        break;
    }
    fl->setflag(false, 0xFFFFFFFFu);
    fl->setflag(true, f);
    if (f & HF_VSCROLLBAR) {
        // The flag alone draws nothing: the field gets its scrollbar, as setting vScrollbar
        // gives one, placed when the field first opens.
        KXScrollbar *sb =
            KXtemplatescrollbar != nullptr ? new KXScrollbar(*KXtemplatescrollbar) : new KXScrollbar;
        // The field's final flags must be in place by now, since the scrollbar copies its 3D look
        // and disabled state from them. It does not take keyboard focus itself.
        sb->setflag(false, F_TRAVERSAL_ON);
        sb->setflag(fl->getflag(F_3D), F_3D);
        sb->setflag(fl->getflag(F_DISABLED), F_DISABLED);
        fl->setvscrollbar(sb);
    }

    for (const KXHctext *t : texts)
        fl->appenddata(t->buildf(stak, fl));
    return fl;
}

// ---- sounds ----

bool KXHcsnd::import(KXHcstak &stak, int16_t resid, const std::string &resname, const KXHcbytes &data)
{
    id = resid;
    // Resource ids are signed, and going through 16 bits counts -1 as 65535. Sign extension would
    // push maxid to the top of the 32-bit range and make the next new id wrap to 0.
    stak.raiseid(uint32_t(uint16_t(resid)));
    name = resname;
    size_t header, samplesat;
    // Format 1 has its 22-byte sound header at 20; the other format gives the header's offset at
    // 12. With 14 there, the samples start at 36.
    if (data.u16(0) == 1) {
        header = 20;
        samplesat = size_t(data.u16(18)) + 22;
    } else {
        header = data.u16(12);
        samplesat = header + 22;
    }
    if (!data.has(header, 22))
        return false;
    // A nonzero encoding byte marks an extended or compressed header, whose fields are laid out
    // differently.
    if (data.u8(header + 20) != 0)
        return false;
    rate = data.u16(header + 8);
    count = data.u32(header + 4);
    int8_t basenote = int8_t(data.u8(header + 21));
    if (!data.has(samplesat, count))
        return false;
    // The base note is the key at which the sound plays at its recorded rate, and 60 is middle C.
    // Each semitone is a factor of the twelfth root of two, so 22254 at base note 72 becomes about
    // 11127, and at 48 about 44508. Results too large for 16 bits are held at 65535.
    double r = rate / std::pow(1.05946309434, double(basenote) - 60.0);
    rate = r >= 65535.0 ? 65535 : uint16_t(r);
    samples.assign((const char *)data.p + samplesat, count);
    // The file's samples are unsigned around 128 and the clip's are signed around 0, so 128
    // becomes 0 and 255 becomes 127. build declares this encoding.
    for (char &c : samples)
        c = char(uint8_t(c) - 128);
    return true;
}

KXAudioClip *KXHcsnd::build() const
{
    KXAudioClip *clip = fromtemplate(KXtemplateaudio.get());
    clip->data = samples;
    clip->setname_cstring(name.empty() ? nullptr : name.c_str());
    clip->encoding = AC_SIGNED_LINEAR;
    clip->channels = 1;
    clip->samplebytes = 1;
    clip->samplerate = rate;
    return clip;
}

// ---- the stack ----

namespace
{

KXGroup *newbackground(KXStack *stack, uint32_t id, const char *name)
{
    KXGroup *g = fromtemplate(KXtemplategroup.get());
    g->setparent(stack);
    g->setflag(false, F_GROUP_ONLY);
    g->setid(id);
    g->setname_cstring(name);
    return g;
}

// Appends the controls to the group's children. Appending one computes the group's rectangle
// over all its children, which made many children quadratic: they are linked in first and the
// rectangle computed once, as the last append would leave it.
void appendchildren(KXGroup *g, const std::vector<KXControl *> &children)
{
    // Without children the rectangle is not recomputed, so a background with no parts keeps the
    // one it already has.
    if (children.empty())
        return;
    // The children form a ring, so the one before the first is the last. In a background the
    // picture is already there, and the parts are linked in behind it.
    KXControl *last = g->getcontrols() != nullptr ? g->getcontrols()->prev() : nullptr;
    for (KXControl *c : children) {
        g->insertcontrol(c, last);
        last = c;
    }
    g->computeminrect(false);
}

} // namespace

KXStack *KXHcstak::build()
{
    KXStack *stack = fromtemplate(KXtemplatestack.get());
    stack->setflag(true, 0xC80000);
    std::string stackname = KXHc_stackname(name);
    stack->setname_cstring(stackname.empty() ? nullptr : stackname.c_str());
    stack->setscripttext(scripttext(script));
    stack->setrect(KXRectangle{left, top, uint16_t(width), uint16_t(height)});
    stack->setflag(true, F_FONT);
    stack->setfontindex(stack->loadfont("helvetica", 12, PLAIN));
    stack->setfontheight(16);

    // The backgrounds in the stack's chain from its first background, then any the chain missed.
    std::vector<KXHcbkgd *> bkgdorder;
    {
        std::unordered_map<uint32_t, KXHcbkgd *> byid;
        for (const auto &b : bkgds)
            byid.emplace(b->id, b.get());
        std::unordered_map<uint32_t, bool> taken;
        uint32_t next = firstbkgd;
        // The chain may lead back to its start: with 5 leading to 7 and 7 to 5, the walk takes
        // both and stops at the second 5. An id without a block ends it too.
        while (byid.count(next) != 0 && !taken[next]) {
            taken[next] = true;
            bkgdorder.push_back(byid[next]);
            next = byid[next]->nextbkgd;
        }
        for (const auto &b : bkgds)
            if (!taken[b->id]) {
                taken[b->id] = true;
                bkgdorder.push_back(b.get());
            }
    }

    // The cards to build, in the pages' order (or in block order without pages).
    std::vector<std::pair<KXHccard *, bool>> cardorder;
    {
        std::unordered_map<uint32_t, KXHccard *> byid;
        for (const auto &c : cards)
            byid.emplace(c->id, c.get());
        if (!cardids.empty()) {
            // A card listed twice is built once.
            for (size_t i = 0; i < cardids.size(); i++) {
                // marks runs parallel to cardids, one entry for each. A listed id without a card
                // block is skipped, and a card block the pages do not list is not built.
                auto found = byid.find(cardids[i]);
                if (found != byid.end()) {
                    cardorder.emplace_back(found->second, marks[i] != 0);
                    byid.erase(found);
                }
            }
        } else
            for (const auto &c : cards)
                cardorder.emplace_back(c.get(), false);
    }

    // Texts go to their parts: the cards' first, then each background's own.
    for (const auto &entry : cardorder) {
        // A card block also holds this card's texts for background fields and buttons. Those go to
        // the background's part and keep the card's id, which is how one shared part gets
        // different contents on each card.
        KXHccard *c = entry.first;
        KXHcbkgd *b = getbkgd(c->bkgdid);
        for (const auto &t : c->texts) {
            if (t->cardpart)
                c->give(t.get());
            else if (b != nullptr)
                b->give(t.get());
        }
    }
    for (KXHcbkgd *b : bkgdorder)
        for (const auto &t : b->texts)
            b->give(t.get());

    // The background groups and their pictures, then the card pictures (each keeps its id).
    std::unordered_map<uint32_t, KXGroup *> groups;
    std::vector<KXGroup *> grouporder;
    for (KXHcbkgd *b : bkgdorder) {
        KXGroup *g = newbackground(stack, b->id, b->name.empty() ? nullptr : b->name.c_str());
        g->setrect(KXRectangle{0, 0, uint16_t(width), uint16_t(height)});
        g->setscripttext(scripttext(b->script));
        if (b->flags & 0x40)
            g->setflag(true, F_GROUP_CANT_DELETE);
        if (b->flags & 0x08)
            g->setflag(true, F_GROUP_DONT_SEARCH);
        if (b->bitmapid != 0) {
            // Taking the bitmap out of bmaps keeps the picture inside its group; left there, the
            // loop over bmaps below would build it again as a card picture.
            std::unique_ptr<KXHcbmap> bmap = removebmap(b->bitmapid);
            if (bmap != nullptr) {
                bmap->setvisible(!(b->flags & 0x20));
                KXImage *image = bmap->build();
                if (image != nullptr)
                    g->appendcontrol(image);
            }
        }
        groups.emplace(b->id, g);
        grouporder.push_back(g);
    }
    for (const auto &entry : cardorder) {
        KXHccard *c = entry.first;
        // Visibility is settled before the images are built, because build copies it from the
        // bitmap. If cards share a picture, one card that hides it hides it for the others as
        // well.
        KXHcbmap *bmap = c->bitmapid != 0 ? getbmap(c->bitmapid) : nullptr;
        if (bmap != nullptr && (c->flags & 0x20))
            bmap->setvisible(false);
    }
    std::unordered_map<uint32_t, KXImage *> pictures;
    std::vector<KXImage *> pictureorder;
    for (const auto &bmap : bmaps) {
        if (bmap == nullptr)
            continue;
        KXImage *image = bmap->build();
        if (image == nullptr)
            continue;
        image->setparent(stack);
        pictures.emplace(image->getid(), image);
        pictureorder.push_back(image);
    }

    // The cards, each with its background, its picture and its parts.
    for (const auto &entry : cardorder) {
        KXHccard *c = entry.first;
        KXCard *card = fromtemplate(KXtemplatecard.get());
        card->setid(c->id);
        card->setname_cstring(c->name.empty() ? nullptr : c->name.c_str());
        card->setscripttext(scripttext(c->script));
        if (c->flags & 0x40)
            card->setflag(true, F_CARD_CANT_DELETE);
        if (c->flags & 0x08)
            card->setflag(true, F_DONT_SEARCH);
        card->setmark(entry.second);
        stack->appendcard(card);
        auto g = groups.find(c->bkgdid);
        // The background goes on the card first, then the card picture, then the card's parts,
        // which is the order HyperCard stacks them from back to front.
        if (g != groups.end())
            card->newcontrol(g->second, false);
        auto p = pictures.find(c->bitmapid);
        if (c->bitmapid != 0 && p != pictures.end())
            card->newcontrol(p->second, false);
        for (const auto &part : c->parts) {
            KXControl *control = part->build(*this, stack);
            stack->appendcontrol(control);
            card->newcontrol(control, false);
        }
    }

    // The backgrounds' parts, then the backgrounds and the pictures join the stack.
    for (size_t i = 0; i < bkgdorder.size(); i++) {
        std::vector<KXControl *> children;
        for (const auto &part : bkgdorder[i]->parts)
            children.push_back(part->build(*this, stack));
        // grouporder was filled in step with bkgdorder, so the same index names a background and
        // its group.
        appendchildren(grouporder[i], children);
        stack->appendcontrol(grouporder[i]);
    }
    for (KXImage *image : pictureorder)
        stack->appendcontrol(image);

    // Icons and cursors, each set in a background group of its own.
    struct {
        std::vector<std::unique_ptr<KXHcbmap>> &list;
        const char *name;
    } sets[2] = {{icons, "HC Icons"}, {cursors, "HC cursors"}};
    for (auto &set : sets) {
        if (set.list.empty())
            continue;
        KXGroup *g = newbackground(stack, ++maxid, set.name);
        std::vector<KXControl *> children;
        for (auto &bmap : set.list) {
            KXImage *image = bmap->build();
            if (image != nullptr)
                children.push_back(image);
        }
        appendchildren(g, children);
        stack->appendcontrol(g);
    }

    // New ids (the clips') follow every id the file holds.
    stack->setid(maxid);
    for (const auto &sound : sounds)
        stack->appendaclip(sound->build());
    return stack;
}
