// KXGroup's radio behaviour: a radio button of the group that becomes hilited on a card
// unhilites the group's other radio buttons there; and the group's hilited button by number, id
// and name.
#include "group.h"

namespace
{

bool isbutton(const KXControl *c)
{
    return c->gettype() == CT_BUTTON;
}

bool isradiobutton(const KXControl *c)
{
    return isbutton(c) && c->isradio();
}

} // namespace

void KXGroup::radio(uint32_t cardid, KXControl *control)
{
    if (!getflag(F_RADIO_BEHAVIOR) || control == nullptr || !isradiobutton(control))
        return;
    KXControl *button = control;
    // An unhilited button counts only while it is pressed with the mouse over it.
    if (button->gethilite(cardid) == 0 &&
        !(button->getstate(CS_MFOCUSED) && KXU_point_in_rect(button->getrect(), mx, my)))
        return;
    for (KXControl *c : KXRing(controls))
        if (c != control && isradiobutton(c))
            c->resethilite(cardid, 0);
}

KXControl *KXGroup::gethilitedbutton(uint32_t cardid, uint16_t *number)
{
    uint16_t n = 0;
    for (KXControl *c : KXRing(controls)) {
        if (!isbutton(c))
            continue;
        n++;
        // The button being pressed does not count yet.
        if (mgrabbed && c == mfocused)
            continue;
        if (c->gethilite(cardid) != 0) {
            if (number != nullptr)
                *number = n;
            return c;
        }
    }
    if (number != nullptr)
        *number = 0;
    return nullptr;
}

uint16_t KXGroup::gethilited(uint32_t cardid)
{
    uint16_t n;
    gethilitedbutton(cardid, &n);
    return n;
}

uint32_t KXGroup::gethilitedid(uint32_t cardid)
{
    KXControl *b = gethilitedbutton(cardid);
    return b != nullptr ? b->getid() : 0;
}

KXString KXGroup::gethilitedname(uint32_t cardid)
{
    KXControl *b = gethilitedbutton(cardid);
    return KXString(b != nullptr && b->getname() != nullptr ? b->getname() : "");
}

void KXGroup::sethilited(uint32_t cardid, uint16_t n)
{
    uint16_t i = 0;
    for (KXControl *c : KXRing(controls))
        if (isbutton(c)) {
            i++;
            c->resethilite(cardid, i == n ? 1 : 0);
        }
}

void KXGroup::sethilitedid(uint32_t cardid, uint32_t id)
{
    for (KXControl *c : KXRing(controls))
        if (isbutton(c))
            c->resethilite(cardid, c->getid() == id ? 1 : 0);
}

void KXGroup::sethilitedname(uint32_t cardid, const KXString &name)
{
    for (KXControl *c : KXRing(controls))
        if (isbutton(c)) {
            KXString own(c->getname() != nullptr ? c->getname() : "");
            c->resethilite(cardid, own.equalnocase(name) ? 1 : 0);
        }
}
