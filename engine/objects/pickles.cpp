// Pickles: objects as self-contained records in a byte string, the form in which they travel
// through the clipboard and drag and drop. Each record carries one object in the stack-file
// format 2.7 together with the fonts it uses, so that it can be rebuilt in another stack.
#include <cstring>
#include <new>
#include <vector>

#include "card.h"
#include "control.h"
#include "controlrecord.h"
#include "group.h"
#include "iofile.h"
#include "kindhooks.h"
#include "kinds.h"
#include "object.h"
#include "sharedstring.h"
#include "stack.h"
#include "stream.h"

// One pickle being built: the memory stream it is written to and whether a record failed.
struct KXPickleContext {
    IO_header *stream = nullptr;
    bool failed = false;
};

namespace
{

const char PICKLE_MAGIC[8] = {'O', 'R', 'C', 'H', '2', '7', '0', '0'};
const uint32_t PICKLE_MAGIC_LENGTH = 8;
// The magic and the length word.
const uint32_t PICKLE_HEADER_LENGTH = 12;
const uint8_t PICKLE_NATIVE_CHARSET = 1;

// Gathers the font indexes of the objects that carry a font of their own, each once, in the
// order first met.
class PickleListFontsVisitor : public KXObjectVisitor
{
  public:
    std::vector<uint16_t> fonts;

    bool OnObject(KXObject *object) override
    {
        if (object->getflag(F_FONT))
            add(object->getfontindex());
        return true;
    }
    // The runs of styled text with a font of their own.
    bool OnRunFont(uint16_t &index, bool &) override
    {
        add(index);
        return true;
    }

  private:
    void add(uint16_t index)
    {
        for (uint16_t f : fonts)
            if (f == index)
                return;
        fonts.push_back(index);
    }
};

// Maps the fonts of an unpickled object tree into the target stack's font table, and binds the
// per-card data its controls carry for the card they were copied from (stored as card 0) to the
// card they are pasted onto: cardid, or 0 for a pickled card, whose controls keep their ids.
class UnpickleVisitor : public KXObjectVisitor
{
  public:
    struct Pair {
        uint16_t source;
        uint16_t target;
    };
    UnpickleVisitor(const std::vector<Pair> &p_fonts, uint32_t p_cardid) : fonts(p_fonts), cardid(p_cardid) {}

    bool OnObject(KXObject *object) override
    {
        if (object->getflag(F_FONT))
            object->setfontindex(map(object->getfontindex()));
        return true;
    }
    bool OnControl(KXControl *control) override
    {
        control->bindcopieddata(cardid);
        return OnObject(control);
    }
    // A stack is left as it was read.
    bool OnStack(KXStack *) override { return true; }
    bool OnRunFont(uint16_t &index, bool &remap) override
    {
        index = map(index);
        remap = true;
        return true;
    }

  private:
    uint16_t map(uint16_t source) const
    {
        for (const Pair &p : fonts)
            if (p.source == source)
                return p.target;
        return 0;
    }

    const std::vector<Pair> &fonts;
    uint32_t cardid;
};

IO_stat writerecord(IO_header *stream, KXObject *object, uint32_t partid)
{
    IO_stat stat = IO_write(PICKLE_MAGIC, 1, PICKLE_MAGIC_LENGTH, stream);
    if (stat != IO_NORMAL || (stat = IO_write_uint4(0, stream)) != IO_NORMAL)
        return stat;
    uint32_t start = KXS_faketell(stream);
    if ((stat = IO_write_uint1(PICKLE_NATIVE_CHARSET, stream)) != IO_NORMAL)
        return stat;

    PickleListFontsVisitor list;
    object->visit(VS_CONTAINER_FIRST, &list);
    if ((stat = IO_write_uint2(uint16_t(list.fonts.size()), stream)) != IO_NORMAL)
        return stat;
    KXStack *stack = object->getstack();
    for (uint16_t index : list.fonts) {
        const char *fname = "helvetica";
        uint16_t size = 14;
        uint16_t style = 0x55;
        if (stack != nullptr)
            stack->lookupfontcache(index, fname, size, style);
        if ((stat = IO_write_uint2(index, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(size, stream)) != IO_NORMAL ||
            (stat = IO_write_uint2(style, stream)) != IO_NORMAL ||
            (stat = IO_write_string(fname, stream, 2)) != IO_NORMAL)
            return stat;
    }

    if ((stat = object->save(stream, partid, false)) != IO_NORMAL)
        return stat;
    if (object->gettype() == CT_CARD &&
        (stat = static_cast<KXCard *>(object)->saveobjects(stream, partid)) != IO_NORMAL)
        return stat;
    if ((stat = IO_write_uint1(0, stream)) != IO_NORMAL)
        return stat;

    uint32_t length = KXS_faketell(stream) - start;
    uint8_t bytes[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    KXS_fakewriteat(stream, start - 4, bytes, 4);
    return IO_NORMAL;
}

// A new, empty object of the kind a record tag names; null for a tag of no kind that can be
// read from a pickle.
KXObject *newobject(uint8_t tag)
{
    switch (tag) {
    case OT_CARD:
        return new (std::nothrow) KXCard;
    case OT_GROUP:
        return new (std::nothrow) KXGroup;
    case OT_STACK:
    case OT_ENCRYPT_STACK:
        return new (std::nothrow) KXStack;
    case OT_STYLED_TEXT:
        return KXkindhooks.newstyledtext();
    case OT_AUDIO_CLIP:
    case OT_VIDEO_CLIP:
        return KXK_kindoftag(tag)->make();
    default:
        return KXR_newcontrol(tag);
    }
}

// Reads one record's body (after the magic and length) from a stream over exactly its bytes.
KXObject *readrecord(IO_header *stream, uint32_t length, KXStack *target)
{
    uint8_t charset;
    if (IO_read_uint1(&charset, stream) != IO_NORMAL)
        return nullptr;
    KXtranslatechars = charset != PICKLE_NATIVE_CHARSET;

    uint16_t nfonts;
    if (IO_read_uint2(&nfonts, stream) != IO_NORMAL || length < 2 * uint32_t(nfonts))
        return nullptr;
    std::vector<UnpickleVisitor::Pair> fonts;
    for (uint16_t i = 0; i < nfonts; i++) {
        uint16_t index, size, style;
        char *fname = nullptr;
        if (IO_read_uint2(&index, stream) != IO_NORMAL || IO_read_uint2(&size, stream) != IO_NORMAL ||
            IO_read_uint2(&style, stream) != IO_NORMAL || IO_read_string(fname, stream, 2) != IO_NORMAL) {
            delete[] fname;
            return nullptr;
        }
        uint16_t mapped =
            target != nullptr ? target->loadfont(fname != nullptr ? fname : "", size, style) : 0;
        delete[] fname;
        fonts.push_back({index, mapped});
    }

    uint8_t tag;
    if (IO_read_uint1(&tag, stream) != IO_NORMAL)
        return nullptr;
    KXObject *object = newobject(tag);
    if (object == nullptr)
        return nullptr;
    IO_stat stat;
    if (tag == OT_STACK || tag == OT_ENCRYPT_STACK) {
        // A stack's record holds its cards and controls; its substacks follow it.
        // The key of a protected stack scrambles only its own strings, also when it fails.
        char *entrykey = KXencryptstring;
        KXStack *stack = static_cast<KXStack *>(object);
        stat = stack->load(stream, "2.7", tag);
        if (stat == IO_NORMAL)
            stat = stack->load_substacks(stream, "2.7");
        KXencryptstring = entrykey;
    } else {
        stat = object->load(stream, "2.7");
    }
    if (tag == OT_CARD) {
        // A card attached to no stack owns the controls it was read with.
        object->setstate(true, CS_OWN_CONTROLS);
        if (stat == IO_NORMAL)
            stat = static_cast<KXCard *>(object)->loadobjects(stream, "2.7");
    }
    if (stat != IO_NORMAL) {
        delete object;
        return nullptr;
    }
    // Styled text belongs to the stack whose font table its runs now refer to.
    if (tag == OT_STYLED_TEXT)
        object->setparent(target);
    KXCard *card = tag != OT_CARD && target != nullptr ? target->getcurcard() : nullptr;
    UnpickleVisitor visitor(fonts, card != nullptr ? card->getid() : 0);
    if (!object->visit(VS_CONTAINER_FIRST, &visitor)) {
        delete object;
        return nullptr;
    }
    return object;
}

} // namespace

KXPickleContext *KXObject::startpickling()
{
    KXPickleContext *context = new (std::nothrow) KXPickleContext;
    if (context == nullptr)
        return nullptr;
    context->stream = KXS_fakeopenwrite();
    if (context->stream == nullptr) {
        delete context;
        return nullptr;
    }
    return context;
}

void KXObject::continuepickling(KXPickleContext *context, KXObject *object, uint32_t partid)
{
    if (context == nullptr || object == nullptr)
        return;
    // Every record is written in format 2.7, whatever the stacks are saved in.
    uint16_t oldversion = KXstackfileversion;
    KXstackfileversion = 2700;
    if (writerecord(context->stream, object, partid) != IO_NORMAL)
        context->failed = true;
    KXstackfileversion = oldversion;
}

KXSharedString *KXObject::stoppickling(KXPickleContext *context)
{
    if (context == nullptr)
        return nullptr;
    char *bytes = nullptr;
    uint32_t length = 0;
    IO_stat stat = KXS_fakeclosewrite(context->stream, bytes, length);
    bool failed = context->failed;
    delete context;
    // A pickle whose last record could not be written whole is not handed out.
    if (stat != IO_NORMAL || failed || length == 0) {
        delete[] bytes;
        return nullptr;
    }
    return KXSharedString::CreateNoCopy(bytes, length);
}

KXSharedString *KXObject::pickle(KXObject *object, uint32_t partid)
{
    KXPickleContext *context = startpickling();
    continuepickling(context, object, partid);
    return stoppickling(context);
}

KXObject *KXObject::unpickle(KXSharedString *pickle, KXStack *target)
{
    if (pickle == nullptr || pickle->GetLength() == 0)
        return nullptr;
    const char *bytes = pickle->GetBytes();
    uint32_t remaining = pickle->GetLength();
    KXObject *objects = nullptr;
    bool ok = true;
    while (remaining != 0) {
        if (remaining < PICKLE_HEADER_LENGTH || memcmp(bytes, PICKLE_MAGIC, PICKLE_MAGIC_LENGTH) != 0) {
            ok = false;
            break;
        }
        const uint8_t *l = reinterpret_cast<const uint8_t *>(bytes + PICKLE_MAGIC_LENGTH);
        uint32_t length = uint32_t(l[0]) << 24 | uint32_t(l[1]) << 16 | uint32_t(l[2]) << 8 | l[3];
        bytes += PICKLE_HEADER_LENGTH;
        remaining -= PICKLE_HEADER_LENGTH;
        if (length > remaining) {
            ok = false;
            break;
        }
        IO_header *stream = KXS_fakeopen(bytes, length);
        KXObject *object = stream != nullptr ? readrecord(stream, length, target) : nullptr;
        if (stream != nullptr)
            KXS_close(stream);
        if (object == nullptr) {
            ok = false;
            break;
        }
        object->appendto(objects);
        bytes += length;
        remaining -= length;
    }
    if (!ok) {
        while (objects != nullptr) {
            KXObject *object = objects;
            object->remove(objects);
            delete object;
        }
        return nullptr;
    }
    return objects;
}
