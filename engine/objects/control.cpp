// KXControl: the part of every control that cards and stacks rely on.
#include "control.h"

#include "card.h"
#include "util.h"

KXControl::KXControl() {}

KXControl::KXControl(const KXControl &source) : KXObject(source) {}

KXControl::~KXControl() {}

Chunk_term KXControl::gettype() const
{
    return CT_LAYER;
}

const char *KXControl::gettypestring()
{
    return "control";
}

KXControl *KXControl::clone() const
{
    return new KXControl(*this);
}

KXControl *KXControl::findid(Chunk_term type, uint32_t id, bool alternate)
{
    if (!matches(type))
        return nullptr;
    if (id == obj_id || (alternate && altid != 0 && id == altid))
        return this;
    return nullptr;
}

KXControl *KXControl::findname(Chunk_term type, const KXString &written)
{
    if (!matches(type))
        return nullptr;
    return KXU_matchname(written, type == CT_LAYER ? (int)gettype() : (int)type, name) ? this : nullptr;
}

KXControl *KXControl::findnum(Chunk_term type, uint16_t &n)
{
    if (!matches(type))
        return nullptr;
    if (n == 0)
        return this;
    n--;
    return nullptr;
}

KXCard *KXControl::getowningcard()
{
    KXObject *o = parent;
    while (o != nullptr && o->gettype() == CT_GROUP)
        o = o->getparent();
    return (o != nullptr && o->gettype() == CT_CARD) ? static_cast<KXCard *>(o) : nullptr;
}
