// The stack record: the stack's object record with its salt and key, the stack's own fields
// (icon, title, decorations, size limits, externals, font table, stack files, menubar, link
// colours), its custom property sets, then the records of its cards, controls and clips, and for
// a main stack the records of its substacks. A password-protected stack scrambles everything
// after its key with that key.
#include "card.h"
#include "control.h"
#include "controlrecord.h"
#include "execpoint.h"
#include "group.h"
#include "iofile.h"
#include "kinds.h"
#include "objptr.h"
#include "scrambler.h"
#include "stack.h"
#include "stream.h"
#include "textencoding.h"
#include "util.h"

#include <cstring>
#include <string>

namespace
{

// Written clear in format 2.7.
const uint32_t F_STACK_RESERVED = 0x40000000u;
// Cleared when reading files older than 2.3.
const uint32_t F_OLD_CLEARED = 0x20 | 0x40 | 0x100 | 0x08000000;

// The key text under which a salt of nine characters is stored.
const char SALT_KEY[] = "kxsaltkeytext1";
// Length of the salt in memory. Its stored form is one character longer, and that extra length is
// how load recognises a scrambled salt.
const uint32_t SALT_LENGTH = 9;

// The engine's UTF-8 text in Mac Roman (a new[] text); characters Mac Roman lacks become "?".
std::string utf8tomacroman(const char *text)
{
    // The lead byte gives the top bits of the code point and the number of bytes that must follow.
    // For example C3 A9 starts with cp = 3 and extra = 1, and the loop makes (3 << 6) | 0x29 =
    // 0xE9.
    std::string out;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    while (*s != 0) {
        uint32_t cp;
        int extra;
        if (*s < 0x80) {
            cp = *s;
            extra = 0;
        } else if ((*s & 0xE0) == 0xC0) {
            cp = *s & 0x1F;
            extra = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            cp = *s & 0x0F;
            extra = 2;
        } else if ((*s & 0xF8) == 0xF0) {
            cp = *s & 0x07;
            extra = 3;
        } else {
            // A continuation byte with no lead, or a byte of 0xF8 and above, costs one "?" and one
            // byte, so decoding picks up again at the next byte.
            out += '?';
            s++;
            continue;
        }
        s++;
        int i = 0;
        // The loop stops at the first byte that is not a continuation byte. The closing zero is
        // such a byte, so a sequence cut off at the end of the text is not read past it.
        for (; i < extra && (*s & 0xC0) == 0x80; i++, s++)
            cp = (cp << 6) | (*s & 0x3F);
        // The byte that broke the sequence has not been consumed, so the outer loop looks at it
        // afresh as a possible lead byte.
        if (i < extra) {
            out += '?';
            continue;
        }
        // The conversion takes 16 bits, so a code point above 0xFFFF gets its "?" here instead of
        // being cut down to some other character.
        out += cp <= 0xFFFF ? char(KXS_unicodetomacroman(uint16_t(cp))) : '?';
    }
    return out;
}

// The result is a std::string, which callers copy if they need to keep it as a new[] text. The
// table gives 16-bit values, so three bytes are the longest sequence needed: 0x2022, for example,
// becomes E2 80 A2.
std::string macromantoutf8(const char *text)
{
    std::string out;
    for (const unsigned char *s = reinterpret_cast<const unsigned char *>(text); *s != 0; s++) {
        uint16_t u = *s < 0x80 ? *s : KXmacromantounicode[*s];
        if (u < 0x80)
            out += char(u);
        else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Writes three 16-bit components and then the colour name. readcolor takes them back in the same
// order, so the two must change together.
IO_stat writecolor(const KXLinkColor &c, IO_header *stream)
{
    IO_stat stat;
    if ((stat = IO_write_uint2(c.color.red, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(c.color.green, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(c.color.blue, stream)) != IO_NORMAL)
        return stat;
    return IO_write_string(c.colorname, stream, 2);
}

IO_stat readcolor(KXLinkColor &c, IO_header *stream)
{
    IO_stat stat;
    if ((stat = IO_read_uint2(&c.color.red, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&c.color.green, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&c.color.blue, stream)) != IO_NORMAL)
        return stat;
    return IO_read_string(c.colorname, stream, 2);
}

bool isversionbelow(const char *version, const char *than)
{
    // Only the first three characters count, so "2.7.4" is not below "2.7". Comparing as text
    // gives the right order as long as major and minor are single digits.
    return strncmp(version, than, 3) < 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

char *KXStack::passwordkey(const char *password, const char *salt)
{
    return KXX_pass(password, salt);
}

IO_stat KXStack::save(IO_header *stream, uint32_t partid, bool extended)
{
    stopedit();
    // The key in force on entry belongs to the enclosing stack, if there is one. It is kept so
    // that it can be put back once this stack and its substacks are written.
    char *entrykey = KXencryptstring;
    uint16_t scroll = getscroll();
    // The flag has to agree with the pointer: further down it alone decides whether linkatts is
    // dereferenced, and on reading it decides whether the colours are expected.
    setflag(linkatts != nullptr, F_LINK_ATTS);

    // The stack's own fields as the record stores them, for the object record only.
    uint32_t oldflags = flags;
    // The flags and rectangle are altered in place because KXObject::save writes them from the
    // object. Both are put back right after that record, before its status is tested, so a failed
    // write does not leave the altered values behind.
    KXRectangle oldrect = rect;
    bool fullscreen = (f_extended_state & 0x01000000) != 0;
    if (KXstackfileversion < 2700)
        flags |= F_STACK_OLD_FORMAT;
    else
        flags &= ~F_STACK_RESERVED;

    IO_stat stat;
    // The two layouts differ in order. With a key it is tag, salt, key, object record, since the
    // reader needs the key before it can unscramble the rest; without one it is tag, object
    // record, then the salt and key places.
    if (key != nullptr) {
        stat = IO_write_uint1(OT_ENCRYPT_STACK, stream);
        if (stat == IO_NORMAL) {
            // A salt of nine characters is stored as ten: the nine scrambled ones and a closing
            // '0'. A salt of another length is stored as it is, and a missing one as a null
            // string.
            if (salt != nullptr && strlen(salt) == SALT_LENGTH) {
                char *scrambled = KXX_passen(salt, SALT_LENGTH, SALT_KEY);
                char stored[SALT_LENGTH + 1];
                memcpy(stored, scrambled, SALT_LENGTH);
                stored[SALT_LENGTH] = '0';
                delete[] scrambled;
                stat = IO_write_string(stored, SALT_LENGTH + 1, stream, false, 2);
            } else if (salt != nullptr)
                stat = IO_write_string(salt, uint32_t(strlen(salt)), stream, false, 2);
            else
                stat = IO_write_string(nullptr, stream, 2);
        }
        if (stat == IO_NORMAL)
            stat = IO_write_string(key, stream, 2);
        if (stat == IO_NORMAL) {
            // The key comes into force only now, after salt and key are written. Set any earlier,
            // it would scramble the very strings the reader needs to get at it.
            KXencryptstring = key;
            rect.height = uint16_t(rect.height + scroll);
            stat = KXObject::save(stream, partid, extended);
        }
    } else {
        stat = IO_write_uint1(OT_STACK, stream);
        if (stat == IO_NORMAL) {
            if (fullscreen)
                rect = old_rect;
            // The stored height includes the scroll: with a height of 400 and a scroll of 22 the
            // record holds 422, while the object goes back to 400 below.
            rect.height = uint16_t(rect.height + scroll);
            stat = KXObject::save(stream, partid, extended);
        }
        // These two null strings stand in the places of salt and key, which load reads after the
        // object record in this layout.
        if (stat == IO_NORMAL)
            stat = IO_write_string(nullptr, stream, 2);
        if (stat == IO_NORMAL)
            stat = IO_write_string(nullptr, stream, 2);
    }
    flags = oldflags;
    rect = oldrect;
    if (stat != IO_NORMAL)
        return stat;

    // From here on the fields carry no tags of their own. The flag bits in the object record tell
    // which optional ones are present, so load has to test the same bits in the same order.
    if ((stat = IO_write_uint4(iconid, stream)) != IO_NORMAL)
        return stat;
    if (flags & F_TITLE) {
        std::string text = utf8tomacroman(title != nullptr ? title : "");
        // A null title with F_TITLE set is still written, as a null string, because the reader
        // expects a string wherever the flag is set.
        if ((stat = IO_write_string(title != nullptr ? text.c_str() : nullptr, stream, 2)) != IO_NORMAL)
            return stat;
    }
    if (flags & F_DECORATIONS) {
        if ((stat = IO_write_uint2(decorations, stream)) != IO_NORMAL)
            return stat;
        // The shape id follows only when WD_SHAPE is set and WD_WDEF is not. load repeats this
        // exact test; if the two differed, four bytes would be misread and everything after them
        // shifted.
        if (!(decorations & WD_WDEF) && (decorations & WD_SHAPE))
            if ((stat = IO_write_uint4(windowshapeid, stream)) != IO_NORMAL)
                return stat;
    }
    if (flags & F_RESIZABLE) {
        if ((stat = IO_write_uint2(minwidth, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(minheight, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(maxwidth, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(maxheight, stream)) != IO_NORMAL)
            return stat;
    }
    if ((stat = IO_write_string(externalfiles, stream, 2)) != IO_NORMAL)
        return stat;
    // The count goes first, since nothing marks the end of the font table.
    if ((stat = IO_write_uint2(uint16_t(fonts.size()), stream)) != IO_NORMAL)
        return stat;
    for (const KXStackfont &f : fonts) {
        if ((stat = IO_write_uint2(f.size, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(f.style, stream)) != IO_NORMAL ||
            (stat = IO_write_string(f.name, stream, 2)) != IO_NORMAL)
            return stat;
    }
    if (flags & F_STACK_FILES) {
        KXExecPoint ep;
        // The stack files are written as the single text getstackfiles builds, with its explicit
        // length; load hands that text to setstackfiles.
        getstackfiles(ep);
        const KXString &text = ep.getsvalue();
        if ((stat = IO_write_string(text.sptr != nullptr ? text.sptr : "", text.length, stream, false, 2)) !=
            IO_NORMAL)
            return stat;
    }
    if (flags & F_MENU_BAR)
        if ((stat = IO_write_string(menubar, stream, 2)) != IO_NORMAL)
            return stat;
    if (flags & F_LINK_ATTS) {
        if ((stat = writecolor(linkatts->color, stream)) != IO_NORMAL ||
            (stat = writecolor(linkatts->hilitecolor, stream)) != IO_NORMAL ||
            (stat = writecolor(linkatts->visitedcolor, stream)) != IO_NORMAL ||
            (stat = IO_write_uint1(linkatts->underline ? 1 : 0, stream)) != IO_NORMAL)
            return stat;
    }
    if ((stat = savepsets(stream)) != IO_NORMAL)
        return stat;

    // Children follow without a count, as their tags tell the reader what comes next. Substacks
    // must come last: load stops at the first tag that is not a card, clip or control, and
    // load_substacks carries on from there.
    for (KXCard *c : KXRing(cards))
        if ((stat = c->save(stream, partid, extended)) != IO_NORMAL)
            return stat;
    for (KXControl *c : KXRing(controls)) {
        // A kind without a record cannot be written: the stack is not saved rather than saved
        // without it.
        if (KXR_controltag(c->gettype()) == 0)
            return IO_ERROR;
        if ((stat = c->save(stream, partid, extended)) != IO_NORMAL)
            return stat;
    }
    for (KXObject *a : KXRing(aclips))
        if ((stat = a->save(stream, partid, extended)) != IO_NORMAL)
            return stat;
    for (KXObject *v : KXRing(vclips))
        if ((stat = v->save(stream, partid, extended)) != IO_NORMAL)
            return stat;
    // This stack's key is still in force here, so its substacks are scrambled with it as well. A
    // substack with a key of its own switches to that one and puts this one back when it is done.
    for (KXStack *s : KXRing(substacks))
        if ((stat = s->save(stream, partid, extended)) != IO_NORMAL)
            return stat;

    // Without this a sibling written next would be scrambled with this stack's key instead of the
    // key of the stack that holds them both.
    KXencryptstring = entrykey;
    return IO_NORMAL;
}

IO_stat KXStack::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    // Both directions use the default handling, as the stack's own fields all go in the main
    // record.
    return defaultextendedsave(stream, partid);
}

IO_stat KXStack::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    return defaultextendedload(stream, version, remaining);
}

// ---------------------------------------------------------------------------------------------
// Reading

IO_stat KXStack::load(IO_header *stream, const char *version, uint8_t tag)
{
    // The caller has already consumed the tag and passes it in, as it selects the layout. The
    // entry key is put back when the loop at the end meets a foreign record.
    char *entrykey = KXencryptstring;
    IO_stat stat;
    char *text = nullptr;
    uint32_t saltlength = 0;

    // Salt and key are freed and nulled before anything is read, so an early return cannot leave
    // them pointing at freed memory.
    delete[] salt;
    salt = nullptr;
    delete[] key;
    key = nullptr;
    if (tag == OT_ENCRYPT_STACK) {
        // Salt and key were written untranslated.
        bool translate = KXtranslatechars;
        KXtranslatechars = false;
        stat = IO_read_string(salt, saltlength, stream, false, 2);
        if (stat == IO_NORMAL)
            stat = IO_read_string(key, stream, 2);
        // Translation is switched back on before the status is tested, so a failed read does not
        // leave it off for later files.
        KXtranslatechars = translate;
        if (stat != IO_NORMAL)
            return stat;
        // Every string after this one is mixed with the key's 8 bytes: a damaged file whose key
        // is shorter must not make the reader use bytes past its end.
        if (key == nullptr || strlen(key) != 8)
            return IO_ERROR;
        // The key must be in force before the object record, the first part that was scrambled
        // with it.
        KXencryptstring = key;
        if ((stat = KXObject::load(stream, version)) != IO_NORMAL)
            return stat;
        // The scripts stay locked until the passkey is given.
        setstate(false, CS_KEYED);
    } else {
        if ((stat = KXObject::load(stream, version)) != IO_NORMAL)
            return stat;
        if ((stat = IO_read_string(salt, saltlength, stream, false, 2)) != IO_NORMAL)
            return stat;
        if ((stat = IO_read_string(key, stream, 2)) != IO_NORMAL)
            return stat;
        // The key scrambles the substacks that follow: one of another length than 8 is damage.
        if (key != nullptr && strlen(key) != 8)
            return IO_ERROR;
        // With no key there is nothing to unlock, so the stack counts as keyed at once. With one,
        // it stays locked as in the encrypted layout.
        setstate(key == nullptr, CS_KEYED);
    }

    if (isversionbelow(version, "2.7"))
        flags |= F_STACK_OLD_FORMAT;
    if (KXtranslatechars)
        state |= CS_TRANSLATED;
    // Ten characters mean the scrambled form. The closing marker at index 9 is overwritten by the
    // terminator and the nine before it are unscrambled in place; a salt of any other length is
    // kept as read.
    if (salt != nullptr && saltlength == SALT_LENGTH + 1) {
        salt[SALT_LENGTH] = '\0';
        KXX_passde(salt, SALT_KEY, SALT_LENGTH + 1);
    }

    if ((stat = IO_read_uint4(&iconid, stream)) != IO_NORMAL)
        return stat;
    // Files up to 1.0 hold no title or decorations, so the flags are cleared instead of reading
    // bytes that belong to the next field.
    if (strncmp(version, "1.0", 3) <= 0)
        flags &= ~(uint32_t)(F_TITLE | F_DECORATIONS);
    else {
        if (flags & F_TITLE) {
            if ((stat = IO_read_string(text, stream, 2)) != IO_NORMAL)
                return stat;
            delete[] title;
            title = nullptr;
            if (text != nullptr) {
                std::string utf = macromantoutf8(text);
                title = KXU_newcopy(utf.data(), utf.size());
                delete[] text;
            }
        }
        if (flags & F_DECORATIONS) {
            if ((stat = IO_read_uint2(&decorations, stream)) != IO_NORMAL)
                return stat;
            if (!(decorations & WD_WDEF) && (decorations & WD_SHAPE))
                if ((stat = IO_read_uint4(&windowshapeid, stream)) != IO_NORMAL)
                    return stat;
        }
    }
    // This stands after the title and decorations, which are tested with the flags as stored, and
    // before the remaining optional fields, which see the cleared ones.
    if (isversionbelow(version, "2.3"))
        flags &= ~F_OLD_CLEARED;
    if (flags & F_RESIZABLE) {
        if ((stat = IO_read_uint2(&minwidth, stream)) != IO_NORMAL ||
            (stat = IO_read_uint2(&minheight, stream)) != IO_NORMAL ||
            (stat = IO_read_uint2(&maxwidth, stream)) != IO_NORMAL ||
            (stat = IO_read_uint2(&maxheight, stream)) != IO_NORMAL)
            return stat;
        // The old default maximum meant no limit.
        if (maxwidth == 1280 && maxheight == 1024)
            maxwidth = maxheight = 65535;
    }
    if ((stat = IO_read_string(text, stream, 2)) != IO_NORMAL)
        return stat;
    delete[] externalfiles;
    // The stack takes over the buffer just read. Reading into text first means the old value is
    // freed only once the new one has arrived.
    externalfiles = text;
    // The font table exists only in files newer than 1.3; in a 1.3 file the next bytes already
    // belong to a later field.
    if (strncmp(version, "1.3", 3) > 0) {
        uint16_t count;
        if ((stat = IO_read_uint2(&count, stream)) != IO_NORMAL)
            return stat;
        for (uint16_t i = 0; i < count; i++) {
            KXStackfont f{nullptr, nullptr, 0, 0};
            if ((stat = IO_read_uint2(&f.size, stream)) != IO_NORMAL ||
                (stat = IO_read_uint2(&f.style, stream)) != IO_NORMAL ||
                (stat = IO_read_string(f.name, stream, 2)) != IO_NORMAL)
                return stat;
            // An entry without a name gets an empty one, so entries added here do not carry a null
            // name.
            if (f.name == nullptr)
                f.name = KXU_newcopy("", 0);
            fonts.push_back(f);
        }
    }
    if (flags & F_STACK_FILES) {
        uint32_t length = 0;
        if ((stat = IO_read_string(text, length, stream, false, 2)) != IO_NORMAL)
            return stat;
        // The explicit length is passed on from the record, and a null text becomes an empty one.
        setstackfiles(KXString(text != nullptr ? text : "", length));
        delete[] text;
    }
    if (flags & F_MENU_BAR) {
        if ((stat = IO_read_string(text, stream, 2)) != IO_NORMAL)
            return stat;
        delete[] menubar;
        menubar = text;
    }
    if (flags & F_LINK_ATTS) {
        freelinkatts();
        // The block is value-initialized before reading, so a read that fails halfway does not
        // leave the later colours undefined.
        linkatts = new KXLinkatts{};
        uint8_t underline;
        if ((stat = readcolor(linkatts->color, stream)) != IO_NORMAL ||
            (stat = readcolor(linkatts->hilitecolor, stream)) != IO_NORMAL ||
            (stat = readcolor(linkatts->visitedcolor, stream)) != IO_NORMAL ||
            (stat = IO_read_uint1(&underline, stream)) != IO_NORMAL)
            return stat;
        linkatts->underline = underline != 0;
    }
    if ((stat = loadpsets(stream)) != IO_NORMAL)
        return stat;

    // Each pass reads one tag and then that record. There is no count: the loop ends at the first
    // tag that makes neither a card, a clip nor a control, or on an error.
    for (;;) {
        // Space the heap has grown by is backed by large pages while a big file is read.
        KXS_heapgrown();
        uint8_t objecttag;
        if ((stat = IO_read_uint1(&objecttag, stream)) != IO_NORMAL)
            return stat;
        if (objecttag == OT_CARD) {
            KXCard *card = new KXCard;
            // The parent is set before the record is loaded, and the card joins the ring only
            // after a complete load. On failure it can therefore simply be deleted; clips and
            // controls below follow the same pattern.
            card->setparent(this);
            if ((stat = card->load(stream, version)) != IO_NORMAL) {
                delete card;
                return stat;
            }
            card->appendto(cards);
            // The first card read becomes the current one, unless the stack already has one.
            if (curcard == nullptr)
                curcard = card;
            continue;
        }
        // A clip keeps the id its record gives it.
        if (objecttag == OT_AUDIO_CLIP || objecttag == OT_VIDEO_CLIP) {
            KXObject *clip = KXK_kindoftag(objecttag)->make();
            clip->setparent(this);
            if ((stat = clip->load(stream, version)) != IO_NORMAL) {
                delete clip;
                return stat;
            }
            clip->appendto(objecttag == OT_AUDIO_CLIP ? aclips : vclips);
            continue;
        }
        KXControl *control = KXR_newcontrol(objecttag);
        if (control == nullptr) {
            // The next record is not the stack's: it is read again by the caller.
            if ((stat = KXS_seek_cur(stream, -1)) != IO_NORMAL)
                return stat;
            // The caller gets its own key back here, which is why load_substacks has to put this
            // stack's key in force again.
            KXencryptstring = entrykey;
            return IO_NORMAL;
        }
        control->setparent(this);
        if ((stat = control->load(stream, version)) != IO_NORMAL) {
            delete control;
            return stat;
        }
        control->appendto(controls);
        dropcontrolids();
    }
}

IO_stat KXStack::load_substacks(IO_header *stream, const char *version)
{
    char *entrykey = KXencryptstring;
    // save writes the substacks while the main stack's key is in force, so the same key is needed
    // to read them. Files up to 1.0 are read with whatever key was set on entry.
    if (strncmp(version, "1.0", 3) > 0)
        KXencryptstring = key;
    for (;;) {
        uint8_t tag;
        IO_stat stat = IO_read_uint1(&tag, stream);
        if (stat != IO_NORMAL)
            return stat;
        // Any other tag ends the substacks. The one-byte step back leaves it unread, so the caller
        // sees the record from its start.
        if (tag != OT_STACK && tag != OT_ENCRYPT_STACK) {
            if ((stat = KXS_seek_cur(stream, -1)) != IO_NORMAL)
                return stat;
            KXencryptstring = entrykey;
            return IO_NORMAL;
        }
        KXStack *stack = new KXStack;
        stack->setparent(this);
        // load returns with the stream at the first tag it does not know. With substacks A and B,
        // loading A stops at B's tag and steps back, and the next pass reads that tag again to
        // start B.
        if ((stat = stack->load(stream, version, tag)) != IO_NORMAL) {
            delete stack;
            return stat;
        }
        appendsubstack(stack);
    }
}
