// The common object record of a stack file: identity, flags, font, script, colours, patterns,
// rectangle and the optional fields that every kind writes after its tag byte, the extended block
// (an object stream holding the script, the kind's own data and the object's part: nested custom
// arrays and the behaviour reference), and the custom property set records after a kind's record.
#include "iofile.h"
#include "object.h"
#include "parentscript.h"
#include "stack.h"
#include "stream.h"
#include "util.h"
#include "variable.h"

#include "bytestream.h"

#include <cstdlib>
#include <cstring>

bool KXObject::s_loaded_parent_script_reference = false;

namespace
{

// Bits of the optional-fields word.
enum {
    OF_PATTERN_COUNT = 0x000F,
    OF_EXTENDED = 0x0010,
    OF_OPACITY = 0x0020,
    OF_NO_FOCUS_BORDER = 0x0040,
    OF_SAVED_UNUSED = 0x0080,
    OF_LONG_SCRIPT = 0x0100,
    OF_CANT_SELECT = 0x0200,
    OF_INK = 0x0400,
    OF_ALTID = 0x0800,
    OF_TOOLTIP = 0x1000,
    OF_SHADOW_OFFSET = 0x2000,
    OF_BORDER_WIDTH = 0x4000,
    OF_CUSTOM_PROPS = 0x8000,
};

// Tag bits of the object's part of the extended block.
enum {
    OX_NESTED_ARRAYS = 1,
    OX_BEHAVIOUR = 2,
};

const uint8_t SET_RECORD_TAG = 24;
// The longest script the 2-byte string form holds (the prefix counts the NUL).
const size_t MAX_SHORT_SCRIPT = 65534;

bool writesnewformat()
{
    return KXstackfileversion >= 2700;
}

uint16_t popcount8(uint16_t bits)
{
    uint32_t b = bits & 0xFFu;
    b = b - ((b >> 1) & 0x55u);
    b = (b & 0x33u) + ((b >> 2) & 0x33u);
    return uint16_t((b + (b >> 4)) & 0x0Fu);
}

bool isnestedset(KXVariable *set)
{
    return set->value.isarray() && set->value.getarray().isnested();
}

// The set that field 13 carries: the first set without a name.
KXVariable *defaultset(KXVariable *sets)
{
    for (KXVariable *v = sets; v != nullptr; v = v->next)
        if (v->name.length == 0)
            return v;
    return nullptr;
}

// Whether the object has custom property sets to store: a named set, or a set holding a value
// (an empty default set does not count).
bool hascustomsets(KXVariable *sets)
{
    for (KXVariable *v = sets; v != nullptr; v = v->next)
        if (v->name.length != 0 || !v->value.isundefined())
            return true;
    return false;
}

// A set's keys in the legacy form, or a 32-bit 0 when it holds no array.
IO_stat savesetkeys(KXVariable *set, IO_header *stream)
{
    if (set == nullptr || !set->value.isarray())
        return IO_write_uint4(0, stream);
    return set->value.getarray().savekeys(stream);
}

// Reads a legacy key list into the set, merging into an array it holds already; a set that was
// not an array and read no entries stays empty.
IO_stat loadsetkeys(KXVariable *set, IO_header *stream)
{
    KXVariableValue &value = set->value;
    bool wasarray = value.isarray();
    if (!wasarray)
        value.assign_new_array(8);
    IO_stat stat = value.getarray().loadkeys(stream, wasarray);
    if (!wasarray && value.isarray() && value.getarray().getnfilled() == 0)
        value.clear();
    return stat;
}

// A script read from the extended block (malloc'd) in the object's own (new[]) form.
char *takescript(char *text)
{
    char *script = KXU_newcopy(text);
    free(text);
    return script;
}

// The stream position of a handle, for patching the extended block's length afterwards.
int64_t streamposition(IO_header *stream)
{
    return KXS_isfake(stream) ? (int64_t)KXS_faketell(stream) : KXS_tell(stream);
}

// Writes the 32-bit value at an earlier position and returns to the end.
IO_stat patchuint4(IO_header *stream, int64_t at, uint32_t value)
{
    uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    if (KXS_isfake(stream)) {
        KXS_fakewriteat(stream, (uint32_t)at, bytes, 4);
        return IO_NORMAL;
    }
    int64_t end = KXS_tell(stream);
    if (end < 0 || KXS_seek_set(stream, at) != IO_NORMAL)
        return IO_ERROR;
    IO_stat stat = KXS_write(bytes, 1, 4, stream);
    if (KXS_seek_set(stream, end) != IO_NORMAL)
        return IO_ERROR;
    return stat;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The common record

IO_stat KXObject::save(IO_header *stream, uint32_t partid, bool extended)
{
    bool newformat = writesnewformat();
    bool nested = false;
    for (KXVariable *v = props; v != nullptr && !nested; v = v->next)
        nested = isnestedset(v);
    bool writeextended = (extended && newformat) || nested || parent_script != nullptr;

    IO_stat stat;
    if ((stat = IO_write_uint4(partid == 0 ? obj_id : 0, stream)) != IO_NORMAL)
        return stat;
    if ((stat = IO_write_string(name, stream, 2)) != IO_NORMAL)
        return stat;

    uint16_t word = npatterns & OF_PATTERN_COUNT;
    if (writeextended)
        word |= OF_EXTENDED;
    uint32_t writtenflags = flags;
    bool hasscript = (flags & F_SCRIPT) != 0 && script != nullptr;
    if (hasscript && (writeextended || strlen(script) > MAX_SHORT_SCRIPT)) {
        word |= OF_LONG_SCRIPT;
        writtenflags &= ~(uint32_t)F_SCRIPT;
    }
    if ((stat = IO_write_uint4(writtenflags, stream)) != IO_NORMAL)
        return stat;
    if (writtenflags & F_FONT) {
        if ((stat = IO_write_uint2(fontindex, stream)) != IO_NORMAL)
            return stat;
        if ((stat = IO_write_uint2(fontheight, stream)) != IO_NORMAL)
            return stat;
    }
    if (writtenflags & F_SCRIPT)
        if ((stat = IO_write_string(script, stream, 2)) != IO_NORMAL)
            return stat;

    if ((stat = IO_write_uint2(dflags, stream)) != IO_NORMAL)
        return stat;
    if ((stat = IO_write_uint2(ncolors, stream)) != IO_NORMAL)
        return stat;
    for (uint16_t i = 0; i < ncolors; i++) {
        if ((stat = IO_write_uint2(colors[i].red, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(colors[i].green, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(colors[i].blue, stream)) != IO_NORMAL ||
            (stat = IO_write_string(colornames[i], stream, 2)) != IO_NORMAL)
            return stat;
    }

    if (newformat && blendlevel != 100)
        word |= OF_OPACITY;
    if (extraflags & EF_NO_FOCUS_BORDER)
        word |= OF_NO_FOCUS_BORDER;
    if (extraflags & EF_SAVED_UNUSED)
        word |= OF_SAVED_UNUSED;
    if (extraflags & EF_CANT_SELECT)
        word |= OF_CANT_SELECT;
    if (ink != 3)
        word |= OF_INK;
    if (altid != 0)
        word |= OF_ALTID;
    if (tooltip != nullptr)
        word |= OF_TOOLTIP;
    if (shadowoffset != 4)
        word |= OF_SHADOW_OFFSET;
    if (borderwidth != 2)
        word |= OF_BORDER_WIDTH;
    if (hascustomsets(props))
        word |= OF_CUSTOM_PROPS;
    if ((stat = IO_write_uint2(word, stream)) != IO_NORMAL)
        return stat;
    for (uint16_t i = 0; i < (word & OF_PATTERN_COUNT); i++)
        if ((stat = IO_write_uint4(patternids[i], stream)) != IO_NORMAL)
            return stat;

    // An open object is stored without the margin it draws around itself.
    KXRectangle r = rect;
    if (opened != 0) {
        uint16_t t = gettransient();
        r.x = int16_t(r.x + t);
        r.y = int16_t(r.y + t);
        r.width = r.width > 2 * t ? uint16_t(r.width - 2 * t) : 0;
        r.height = r.height > 2 * t ? uint16_t(r.height - 2 * t) : 0;
    }
    if ((stat = IO_write_int2(r.x, stream)) != IO_NORMAL ||
        (stat = IO_write_int2(r.y, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(r.width, stream)) != IO_NORMAL ||
        (stat = IO_write_uint2(r.height, stream)) != IO_NORMAL)
        return stat;

    if (word & OF_CUSTOM_PROPS)
        if ((stat = savesetkeys(defaultset(props), stream)) != IO_NORMAL)
            return stat;
    if (word & OF_BORDER_WIDTH)
        if ((stat = IO_write_uint1(borderwidth, stream)) != IO_NORMAL)
            return stat;
    if (word & OF_SHADOW_OFFSET)
        if ((stat = IO_write_int1(shadowoffset, stream)) != IO_NORMAL)
            return stat;
    if (word & OF_TOOLTIP)
        if ((stat = IO_write_string(tooltip, stream, 2)) != IO_NORMAL)
            return stat;
    if (word & OF_ALTID)
        if ((stat = IO_write_uint2(altid, stream)) != IO_NORMAL)
            return stat;
    if (word & OF_INK)
        // Formats before 2.7 know no inks from 25 on; a byte with its high bit set is an image's
        // blend with its opacity, which those formats read.
        if ((stat = IO_write_uint1(!newformat && ink >= 25 && ink < 128 ? 3 : ink, stream)) != IO_NORMAL)
            return stat;

    if (word & OF_EXTENDED) {
        int64_t at = streamposition(stream);
        if (at < 0)
            return IO_ERROR;
        if ((stat = IO_write_uint4(0, stream)) != IO_NORMAL)
            return stat;
        {
            KXObjectOutputStream block(stream, KXencryptstring);
            stat = block.WriteCString(hasscript ? script : "");
            if (stat == IO_NORMAL)
                stat = extendedsave(block, partid);
            if (stat == IO_NORMAL)
                stat = block.Flush(true);
        }
        if (stat == IO_NORMAL)
            stat = IO_write_uint1(0, stream);
        if (stat != IO_NORMAL)
            return stat;
        int64_t end = streamposition(stream);
        if (end < at + 4)
            return IO_ERROR;
        if ((stat = patchuint4(stream, at, uint32_t(end - at - 4))) != IO_NORMAL)
            return stat;
    } else if (word & OF_LONG_SCRIPT) {
        if ((stat = IO_write_string(script, stream, 4)) != IO_NORMAL)
            return stat;
    }

    if (newformat) {
        if (word & OF_OPACITY)
            if ((stat = IO_write_uint1(blendlevel, stream)) != IO_NORMAL)
                return stat;
        if ((stat = IO_write_uint1(0, stream)) != IO_NORMAL)
            return stat;
    }
    return IO_NORMAL;
}

IO_stat KXObject::load(IO_header *stream, const char *version)
{
    IO_stat stat;
    if ((stat = IO_read_uint4(&obj_id, stream)) != IO_NORMAL)
        return stat;
    char *text = nullptr;
    if ((stat = IO_read_string(text, stream, 2)) != IO_NORMAL)
        return stat;
    delete[] name;
    name = text;
    if ((stat = IO_read_uint4(&flags, stream)) != IO_NORMAL)
        return stat;

    if (flags & F_FONT) {
        if (strncmp(version, "1.3", 3) <= 0) {
            // Old files carry the font itself, which joins the stack's font table.
            char *fontname = nullptr;
            uint16_t size, style;
            if ((stat = IO_read_string(fontname, stream, 2)) != IO_NORMAL)
                return stat;
            if ((stat = IO_read_uint2(&fontheight, stream)) != IO_NORMAL ||
                (stat = IO_read_uint2(&size, stream)) != IO_NORMAL ||
                (stat = IO_read_uint2(&style, stream)) != IO_NORMAL) {
                delete[] fontname;
                return stat;
            }
            KXStack *stack = getstack();
            fontindex = stack != nullptr ? stack->loadfont(fontname, size, style) : 0;
            delete[] fontname;
        } else {
            if ((stat = IO_read_uint2(&fontindex, stream)) != IO_NORMAL ||
                (stat = IO_read_uint2(&fontheight, stream)) != IO_NORMAL)
                return stat;
        }
    }
    if (flags & F_SCRIPT) {
        if ((stat = IO_read_string(text, stream, 2)) != IO_NORMAL)
            return stat;
        delete[] script;
        script = text;
    }

    freeslots();
    uint16_t slots, count;
    if ((stat = IO_read_uint2(&slots, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&count, stream)) != IO_NORMAL)
        return stat;
    // The arrays are indexed by slot bits: counts that disagree with them are damage. An image's
    // table holds the colours of its pixels, the slots naming its first entries.
    if (gettype() == CT_IMAGE ? count < popcount8(slots & 0xFF) : count != popcount8(slots & 0xFF))
        return IO_ERROR;
    dflags = slots;
    if (count > 0) {
        colors = new KXColor[count]();
        colornames = new char *[count]();
        ncolors = count;
        for (uint16_t i = 0; i < count; i++) {
            colors[i].pixel = i;
            if ((stat = IO_read_uint2(&colors[i].red, stream)) != IO_NORMAL ||
                (stat = IO_read_uint2(&colors[i].green, stream)) != IO_NORMAL ||
                (stat = IO_read_uint2(&colors[i].blue, stream)) != IO_NORMAL ||
                (stat = IO_read_string(colornames[i], stream, 2)) != IO_NORMAL)
                return stat;
        }
    }

    uint16_t word;
    if ((stat = IO_read_uint2(&word, stream)) != IO_NORMAL)
        return stat;
    uint16_t npats = word & OF_PATTERN_COUNT;
    if (npats != popcount8(slots >> 8))
        return IO_ERROR;
    if (npats > 0) {
        patternids = new uint32_t[npats]();
        patterns = new drawable *[npats]();
        npatterns = npats;
        for (uint16_t i = 0; i < npats; i++)
            if ((stat = IO_read_uint4(&patternids[i], stream)) != IO_NORMAL)
                return stat;
    }

    if ((stat = IO_read_int2(&rect.x, stream)) != IO_NORMAL ||
        (stat = IO_read_int2(&rect.y, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&rect.width, stream)) != IO_NORMAL ||
        (stat = IO_read_uint2(&rect.height, stream)) != IO_NORMAL)
        return stat;

    if (word & OF_CUSTOM_PROPS) {
        if (props == nullptr)
            props = KXVariable::createwithname(KXString("", 0));
        if ((stat = loadsetkeys(props, stream)) != IO_NORMAL)
            return stat;
    }
    if (word & OF_BORDER_WIDTH)
        if ((stat = IO_read_uint1(&borderwidth, stream)) != IO_NORMAL)
            return stat;
    if (word & OF_SHADOW_OFFSET)
        if ((stat = IO_read_int1(&shadowoffset, stream)) != IO_NORMAL)
            return stat;
    if (word & OF_TOOLTIP) {
        if ((stat = IO_read_string(text, stream, 2)) != IO_NORMAL)
            return stat;
        delete[] tooltip;
        tooltip = text;
    }
    if (word & OF_ALTID)
        if ((stat = IO_read_uint2(&altid, stream)) != IO_NORMAL)
            return stat;
    if (word & OF_INK)
        if ((stat = IO_read_uint1(&ink, stream)) != IO_NORMAL)
            return stat;
    if (word & OF_CANT_SELECT)
        extraflags |= EF_CANT_SELECT;
    if (word & OF_NO_FOCUS_BORDER)
        extraflags |= EF_NO_FOCUS_BORDER;

    if (word & OF_EXTENDED) {
        uint32_t length;
        if ((stat = IO_read_uint4(&length, stream)) != IO_NORMAL)
            return stat;
        // The block ends with a 0 byte (written after the scrambled stream, and unscrambled by
        // the reader together with it).
        if (length == 0)
            return IO_ERROR;
        // A block longer than the bytes left in a stack read from memory is damage: its length
        // would also size what the readers inside it may allocate.
        if (stream->fptr == nullptr && (stream->flags & (IO_FAKE | IO_FAKEWRITE)) == IO_FAKE &&
            length > stream->len - uint32_t(stream->ioptr - stream->buffer))
            return IO_ERROR;
        KXObjectInputStream block(stream, length, KXencryptstring);
        char *blockscript = nullptr;
        if ((stat = block.ReadCString(blockscript)) != IO_NORMAL)
            return stat;
        if (blockscript != nullptr) {
            delete[] script;
            script = takescript(blockscript);
            flags |= F_SCRIPT;
        }
        uint32_t remaining = block.getremaining();
        if (remaining > 1)
            if ((stat = extendedload(block, version, remaining - 1)) != IO_NORMAL)
                return stat;
        uint8_t last;
        if ((stat = block.ReadU8(last)) != IO_NORMAL)
            return stat;
        if (last != 0)
            return IO_ERROR;
        if ((stat = block.Flush()) != IO_NORMAL)
            return stat;
    } else if (word & OF_LONG_SCRIPT) {
        if ((stat = IO_read_string(text, stream, 4)) != IO_NORMAL)
            return stat;
        delete[] script;
        script = text;
        flags |= F_SCRIPT;
    }

    if (word & OF_OPACITY)
        if ((stat = IO_read_uint1(&blendlevel, stream)) != IO_NORMAL)
            return stat;
    if (strncmp(version, "2.7", 4) >= 0) {
        uint8_t trailing;
        if ((stat = IO_read_uint1(&trailing, stream)) != IO_NORMAL)
            return stat;
    }
    return IO_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The extended block: the object's part

IO_stat KXObject::extendedsave(KXObjectOutputStream &stream, uint32_t)
{
    uint32_t tag = 0;
    uint32_t size = 0;
    KXVariable *first = defaultset(props);
    for (KXVariable *v = props; v != nullptr; v = v->next) {
        if ((v == first || v->name.length != 0) && isnestedset(v)) {
            tag |= OX_NESTED_ARRAYS;
            size += 4 + v->value.getarray().measure(true);
        }
    }
    if (tag & OX_NESTED_ARRAYS)
        size += 4;

    const char *stackname = nullptr;
    const char *mainstackname = nullptr;
    if (parent_script != nullptr) {
        KXParentScript *behaviour = parent_script->GetParent();
        stackname = behaviour != nullptr ? behaviour->GetObjectStack() : nullptr;
        mainstackname = behaviour != nullptr ? behaviour->GetObjectMainstack() : nullptr;
        tag |= OX_BEHAVIOUR;
        size += 1 + 1 + 4 + uint32_t(strlen(stackname != nullptr ? stackname : "") + 1) +
                uint32_t(strlen(mainstackname != nullptr ? mainstackname : "") + 1);
    }
    if (tag == 0)
        return IO_NORMAL;

    IO_stat stat = stream.WriteTag(tag, size);
    if (stat != IO_NORMAL)
        return stat;
    if (tag & OX_NESTED_ARRAYS) {
        // The default set is number 1, the named sets follow in the order of their records.
        uint32_t number = 2;
        for (KXVariable *v = props; v != nullptr; v = v->next) {
            uint32_t n;
            if (v == first)
                n = 1;
            else if (v->name.length != 0)
                n = number++;
            else
                continue; // another unnamed set is never written
            if (!isnestedset(v))
                continue;
            if ((stat = stream.WriteU32(n)) != IO_NORMAL)
                return stat;
            if ((stat = v->value.getarray().save(stream, true)) != IO_NORMAL)
                return stat;
        }
        if ((stat = stream.WriteU32(0)) != IO_NORMAL)
            return stat;
    }
    if (tag & OX_BEHAVIOUR) {
        KXParentScript *behaviour = parent_script->GetParent();
        if ((stat = stream.WriteU8(1)) != IO_NORMAL || (stat = stream.WriteU8(128)) != IO_NORMAL ||
            (stat = stream.WriteU32(behaviour != nullptr ? behaviour->GetObjectId() : 0)) != IO_NORMAL ||
            (stat = stream.WriteCString(stackname != nullptr ? stackname : "")) != IO_NORMAL ||
            (stat = stream.WriteCString(mainstackname != nullptr ? mainstackname : "")) != IO_NORMAL)
            return stat;
    }
    return IO_NORMAL;
}

IO_stat KXObject::extendedload(KXObjectInputStream &stream, const char *, uint32_t remaining)
{
    if (remaining == 0)
        return IO_NORMAL;
    uint32_t tag, size, headerlength;
    IO_stat stat = stream.ReadTag(tag, size, headerlength);
    if (stat != IO_NORMAL)
        return stat;
    stream.Mark();

    if (tag & OX_NESTED_ARRAYS) {
        for (;;) {
            uint32_t number;
            if ((stat = stream.ReadU32(number)) != IO_NORMAL)
                return stat;
            if (number == 0)
                break;
            // Sets not made yet are added without a name; their set records name them later.
            // Each number costs four bytes of the block, which bounds how many can be missing.
            KXVariable **link = &props;
            uint32_t index = 1;
            while (*link != nullptr && index < number) {
                link = &(*link)->next;
                index++;
            }
            if (*link == nullptr) {
                if (number - index >= stream.getremaining())
                    return IO_ERROR;
                for (;;) {
                    *link = KXVariable::createwithname(KXString("", 0));
                    if (index == number)
                        break;
                    link = &(*link)->next;
                    index++;
                }
            }
            KXVariableValue &value = (*link)->value;
            bool wasarray = value.isarray();
            if (!wasarray)
                value.assign_new_array(8);
            stat = value.getarray().load(stream, wasarray);
            if (!wasarray && value.isarray() && value.getarray().getnfilled() == 0)
                value.clear();
            if (stat != IO_NORMAL)
                return stat;
        }
    }

    if (tag & OX_BEHAVIOUR) {
        uint8_t ignored;
        uint32_t id;
        if ((stat = stream.ReadU8(ignored)) != IO_NORMAL || (stat = stream.ReadU8(ignored)) != IO_NORMAL ||
            (stat = stream.ReadU32(id)) != IO_NORMAL)
            return stat;
        char *stackname = nullptr;
        char *mainstackname = nullptr;
        if ((stat = stream.ReadCString(stackname)) != IO_NORMAL)
            return stat;
        if ((stat = stream.ReadCString(mainstackname)) != IO_NORMAL) {
            free(stackname);
            return stat;
        }
        KXParentScriptUse *use = KXParentScript::Acquire(this, id, stackname, mainstackname);
        free(stackname);
        free(mainstackname);
        if (use == nullptr)
            return IO_ERROR;
        if (parent_script != nullptr)
            parent_script->Release();
        parent_script = use;
        s_loaded_parent_script_reference = true;
    }

    // Later additions to the object's part are passed over.
    return stream.Skip(size);
}

IO_stat KXObject::defaultextendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    IO_stat stat = stream.WriteTag(0, 0);
    if (stat != IO_NORMAL)
        return stat;
    return KXObject::extendedsave(stream, partid);
}

IO_stat KXObject::defaultextendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    if (remaining != 0) {
        // The kind's own tagged record (empty, or from a newer engine) is passed over.
        uint32_t tag, size, headerlength;
        IO_stat stat = stream.ReadTag(tag, size, headerlength);
        if (stat != IO_NORMAL)
            return stat;
        stream.Mark();
        if ((stat = stream.Skip(size)) != IO_NORMAL)
            return stat;
        uint64_t used = uint64_t(headerlength) + size;
        if (used > remaining)
            return IO_ERROR;
        remaining -= uint32_t(used);
    }
    return KXObject::extendedload(stream, version, remaining);
}

// ---------------------------------------------------------------------------------------------
// Custom property set records

IO_stat KXObject::savepsets(IO_header *stream)
{
    for (KXVariable *v = props; v != nullptr; v = v->next) {
        if (v->name.length == 0)
            continue;
        IO_stat stat;
        if ((stat = IO_write_uint1(SET_RECORD_TAG, stream)) != IO_NORMAL)
            return stat;
        // The name is NUL-terminated in its variable.
        if ((stat = IO_write_string(v->name.sptr, stream, 2)) != IO_NORMAL)
            return stat;
        if ((stat = savesetkeys(v, stream)) != IO_NORMAL)
            return stat;
    }
    return IO_NORMAL;
}

IO_stat KXObject::loadpsets(IO_header *stream)
{
    KXVariable *previous = props;
    for (;;) {
        uint8_t tag;
        IO_stat stat = IO_read_uint1(&tag, stream);
        if (stat != IO_NORMAL)
            return stat;
        if (tag != SET_RECORD_TAG)
            return KXS_seek_cur(stream, -1);
        // The default set comes first; an object without set records is left without one (no
        // set and an empty default set answer alike), which saves a set per loaded object.
        if (props == nullptr)
            previous = props = KXVariable::createwithname(KXString("", 0));
        char *setname = nullptr;
        if ((stat = IO_read_string(setname, stream, 2)) != IO_NORMAL)
            return stat;
        KXString named(setname != nullptr ? setname : "", setname != nullptr ? uint32_t(strlen(setname)) : 0);
        KXVariable *set = previous->next;
        if (set != nullptr) {
            // A set made by the extended block receives its name here.
            KXVariable *renamed = KXVariable::createwithname(named);
            renamed->next = set->next;
            renamed->value.exchange(set->value);
            previous->next = renamed;
            delete set;
            set = renamed;
        } else {
            set = KXVariable::createwithname(named);
            previous->next = set;
        }
        delete[] setname;
        previous = set;
        if ((stat = loadsetkeys(set, stream)) != IO_NORMAL)
            return stat;
    }
}
