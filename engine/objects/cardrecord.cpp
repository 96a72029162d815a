// The card's record: tag 4, the object record, the card's property sets and one object-pointer
// record per control (bottom layer first), and the clipboard form that carries the controls.
#include <cstring>

#include "card.h"
#include "controlrecord.h"
#include "group.h"
#include "iofile.h"
#include "objptr.h"
#include "stream.h"

IO_stat KXCard::save(IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(OT_CARD, stream);
    if (stat != IO_NORMAL)
        return stat;
    // Older formats know only opaque cards.
    uint32_t oldflags = flags;
    if (KXstackfileversion <= 2699)
        flags |= F_CARD_OPAQUE;
    stat = KXObject::save(stream, partid, extended);
    flags = oldflags;
    if (stat != IO_NORMAL)
        return stat;
    if ((stat = savepsets(stream)) != IO_NORMAL)
        return stat;
    for (KXObjptr *p : KXRing(objptrs))
        if ((stat = p->save(stream, partid)) != IO_NORMAL)
            return stat;
    return IO_NORMAL;
}

IO_stat KXCard::load(IO_header *stream, const char *version)
{
    IO_stat stat = KXObject::load(stream, version);
    if (stat != IO_NORMAL)
        return stat;
    if (strncmp(version, "2.7", 3) < 0) {
        flags |= F_CARD_OPAQUE;
        ink = 3; // copy
    }
    rect.y = 0;
    if ((stat = loadpsets(stream)) != IO_NORMAL)
        return stat;
    for (;;) {
        uint8_t tag;
        if ((stat = IO_read_uint1(&tag, stream)) != IO_NORMAL)
            return stat;
        if (tag != OT_OBJPTR)
            return KXS_seek_cur(stream, -1); // the next record's tag
        KXObjptr *p = new KXObjptr;
        if ((stat = p->load(stream)) != IO_NORMAL) {
            delete p;
            return stat;
        }
        p->setparent(this);
        p->appendto(objptrs);
        entrychanged(true);
    }
}

// A card has no extended data of its own.
IO_stat KXCard::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    return defaultextendedsave(stream, partid);
}

IO_stat KXCard::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    return defaultextendedload(stream, version, remaining);
}

IO_stat KXCard::saveobjects(IO_header *stream, uint32_t partid)
{
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        // Each entry needs its control's record for the reader to stay in step.
        if (c == nullptr || KXR_controltag(c->gettype()) == 0)
            return IO_ERROR;
        IO_stat stat = c->save(stream, partid, false);
        if (stat != IO_NORMAL)
            return stat;
    }
    return IO_NORMAL;
}

IO_stat KXCard::loadobjects(IO_header *stream, const char *version)
{
    for (KXObjptr *p : KXRing(objptrs)) {
        uint8_t tag;
        IO_stat stat = IO_read_uint1(&tag, stream);
        if (stat != IO_NORMAL)
            return stat;
        KXControl *c = KXR_newcontrol(tag);
        if (c == nullptr)
            return IO_ERROR;
        c->setparent(this);
        if ((stat = c->load(stream, version)) != IO_NORMAL) {
            delete c;
            return stat;
        }
        p->setref(c);
    }
    return IO_NORMAL;
}
