// KXControl: the part of every control that cards and stacks rely on.
#include "control.h"

#include "card.h"
#include "error.h"
#include "group.h"
#include "messagenames.h"
#include "parentscript.h"
#include "stack.h"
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

void KXControl::redrawme(const KXRectangle &, bool) {}

bool KXControl::del()
{
    KXStack *stack = parent != nullptr ? getstack() : nullptr;
    if (parent == nullptr || scriptdepth != 0 || stack == nullptr || stack->islocked()) {
        KXE_execerror(EE_OBJECT_CANTDELETE, 0, 0);
        return false;
    }
    const char *mess = nullptr;
    switch (gettype()) {
    case CT_GROUP:
        mess = KXM_delete_group;
        break;
    case CT_BUTTON:
        mess = KXM_delete_button;
        break;
    case CT_SCROLLBAR:
        mess = KXM_delete_scrollbar;
        break;
    case CT_PLAYER:
        mess = KXM_delete_player;
        break;
    case CT_IMAGE:
        mess = KXM_delete_image;
        break;
    case CT_GRAPHIC:
        mess = KXM_delete_graphic;
        break;
    case CT_EPS:
        mess = KXM_delete_eps;
        break;
    case CT_FIELD:
        mess = KXM_delete_field;
        break;
    case CT_WIDGET:
        mess = KXM_delete_widget;
        break;
    default:
        break;
    }
    if (mess != nullptr)
        message(mess);
    if (gettype() == CT_GROUP)
        message(KXM_delete_background);
    // The messages may have deleted the control's owner or the control itself.
    if (parent == nullptr)
        return false;

    switch (parent->gettype()) {
    case CT_CARD: {
        KXCard *card = static_cast<KXCard *>(parent);
        if (!card->removecontrol(this, false, true))
            return false;
        stack->removecontrol(this);
        break;
    }
    case CT_GROUP:
        if (!static_cast<KXGroup *>(parent)->removecontrol(this, true))
            return false;
        break;
    default:
        stack->removecontrol(this);
        break;
    }
    // A background group also leaves the other cards that show it.
    if (gettype() == CT_GROUP) {
        for (KXCard *card : KXRing(stack->getcards()))
            if (card != parent)
                card->removecontrol(this, false, true);
    }
    while (opened != 0)
        close();
    if (state & CS_IS_PARENTSCRIPT) {
        KXParentScript::FlushObject(this);
        state &= ~(uint32_t)CS_IS_PARENTSCRIPT;
    }
    return true;
}
