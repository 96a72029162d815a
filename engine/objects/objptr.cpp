// Card entries that refer to a control by id, resolved lazily.
#include "objptr.h"

#include "card.h"
#include "control.h"
#include "iofile.h"
#include "stack.h"
#include "stream.h"

#include <cstring>

KXObjptr::~KXObjptr() {}

IO_stat KXObjptr::save(IO_header *stream, uint32_t)
{
    // The tag and the id, big-endian.
    uint8_t bytes[5] = {7, (uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8), (uint8_t)id};
    if (char *at = stream != nullptr ? KXS_writeroom(stream, 5) : nullptr) {
        memcpy(at, bytes, 5);
        return IO_NORMAL;
    }
    return KXS_write(bytes, 1, 5, stream);
}

IO_stat KXObjptr::load(IO_header *stream)
{
    // A card's entries are read in place from the stack file's memory, without a call each.
    if (const uint8_t *at = IO_inplace(stream, 4)) {
        setid(((uint32_t)at[0] << 24) | ((uint32_t)at[1] << 16) | ((uint32_t)at[2] << 8) | at[3]);
        stream->ioptr += 4;
        return IO_NORMAL;
    }
    uint8_t bytes[4];
    uint32_t count = 4;
    IO_stat stat = KXS_read(bytes, 1, count, stream);
    if (stat != IO_NORMAL)
        return stat;
    if (count != 4)
        return IO_EOF;
    setid(((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3]);
    return IO_NORMAL;
}

KXControl *KXObjptr::getref()
{
    KXCard *card = static_cast<KXCard *>(parent);
    if (ref != nullptr && (card == nullptr || card->holdsrefs(gen)))
        return ref;
    ref = nullptr;
    if (card == nullptr)
        return nullptr;
    KXStack *stack = card->getstack();
    if (stack == nullptr)
        return nullptr;
    ref = stack->getcontrolid(CT_LAYER, id, false);
    gen = card->getrefgen();
    return ref;
}

void KXObjptr::setref(KXControl *control)
{
    ref = control;
    KXCard *card = static_cast<KXCard *>(parent);
    if (card != nullptr)
        gen = card->getrefgen();
    if (control != nullptr && id != control->getid()) {
        id = control->getid();
        if (card != nullptr)
            card->entrychanged(false);
    }
}

void KXObjptr::setid(uint32_t newid)
{
    id = newid;
    ref = nullptr;
    if (parent != nullptr)
        static_cast<KXCard *>(parent)->entrychanged(true);
}

bool KXObjptr::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    KXControl *control = getref();
    // An entry whose control is gone has nothing to visit: the walk goes on.
    if (control == nullptr)
        return true;
    return control->visit(style, visitor);
}
