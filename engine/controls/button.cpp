// KXButton: the new button's settings, copying and freeing the button's own fields and per-card
// records, its icon record and its label.
#include "button.h"

#include "card.h"
#include "carddata.h"
#include "field.h"
#include "group.h"
#include "objptr.h"
#include "stack.h"
#include "stacklist.h"
#include "util.h"

// Manages what a button owns beyond the common control: a ring of per-card hilite records, an
// optional icon record, and the label and menu texts. Setters keep the flag bits in step with the
// stored data, and readers such as getlabeltext rely on those bits. A pulldown menu button also
// answers to searches and counts for menus, while other kinds go to the base class. The hilite
// ring is keyed by card id, or by 0 when the hilite is shared between cards.
KXButton::KXButton()
{
    flags |= F_ALIGN_CENTER | F_TRAVERSAL_ON | F_AUTO_HILITE | F_SHARED_HILITE | F_BUTTON_SHOW_NAME |
             F_ARM_BORDER | F_HILITE_FILL | F_HILITE_BORDER;
    // The margins start as the default ones, which are not stored.
    flags |= F_NO_MARGINS;
}

// The menu, the entry and the shown icon id are left at their defaults: the first two may be owned
// by the source, and sharing them would delete them twice.
KXButton::KXButton(const KXButton &source)
    : KXControl(source), family(source.family), menumode(source.menumode), menubutton(source.menubutton),
      menuhistory(source.menuhistory), menulines(source.menulines), labelwidth(source.labelwidth),
      label(source.label), menuname(source.menuname), menustring(source.menustring),
      acceltext(source.acceltext), accelkey(source.accelkey), accelmods(source.accelmods),
      mnemonic(source.mnemonic), menuitemkind(source.menuitemkind)
{
    for (KXCdata *d : KXRing(source.carddata))
        (new KXCdata(*d))->appendto(carddata);
    // The copy shows no image until it opens.
    if (source.icons != nullptr) {
        icons = std::make_unique<KXButtonIcons>(*source.icons);
        // The pointer stands for the source's use of the image, which the copy must not release.
        icons->curicon = nullptr;
    }
}

KXButton::~KXButton()
{
    // The image must be released while the icon record still exists, and the entry is read back
    // into the label as it goes, so both come before the members are destroyed.
    releaseicon();
    deleteentry();
    freebuiltmenu(true);
    // Drops the list's references to this button, which would otherwise dangle.
    if (KXstacks != nullptr) {
        KXstacks->deleteaccelerator(this, nullptr);
        KXstacks->deletemenu(this);
    }
    while (carddata != nullptr) {
        KXCdata *d = carddata;
        d->remove(carddata);
        delete d;
    }
}

bool KXButton::ismenu(Chunk_term type) const
{
    return type == CT_MENU && (flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_PULLDOWN;
}

KXControl *KXButton::findname(Chunk_term type, const KXString &written)
{
    if (!ismenu(type))
        return KXControl::findname(type, written);
    return KXU_matchname(written, CT_MENU, getname()) ? this : nullptr;
}

KXControl *KXButton::findnum(Chunk_term type, uint16_t &n)
{
    if (!ismenu(type))
        return KXControl::findnum(type, n);
    // n counts down over the menus passed: with 2, the first leaves 1, the second 0, and the third
    // is returned.
    if (n == 0)
        return this;
    n--;
    return nullptr;
}

bool KXButton::count(Chunk_term kind, KXObject *stop, uint32_t &n)
{
    if (ismenu(kind))
        n++;
    return KXControl::count(kind, stop, n);
}

void KXButton::appenddata(KXCdata *record)
{
    record->appendto(carddata);
}

void KXButton::setpasteddataid(uint32_t cardid)
{
    // A shared record keeps id 0, since that is the key it is looked up by.
    if (getflag(F_SHARED_HILITE))
        return;
    KXCdata *d = finddata(0);
    if (d != nullptr)
        d->setid(cardid);
}

KXCdata *KXButton::finddata(uint32_t cardid) const
{
    for (KXCdata *d : KXRing(carddata))
        if (d->getid() == cardid)
            return d;
    return nullptr;
}

void KXButton::seticonid(Button_icon slot, uint32_t id)
{
    if (icons == nullptr)
        icons = std::make_unique<KXButtonIcons>();
    icons->ids[slot] = id;
    // One id other than 0 keeps the record. Clearing the last one frees it, after releasing the
    // image it points to.
    for (uint32_t i : icons->ids)
        if (i != 0) {
            setflag(true, F_SHOW_ICON | F_HAS_ICONS);
            return;
        }
    releaseicon();
    icons.reset();
    setflag(false, F_SHOW_ICON | F_HAS_ICONS);
}

std::string KXButton::getlabeltext() const
{
    // A combo box shows what its entry holds.
    if (entry != nullptr)
        return entrytext();
    if (getflag(F_BUTTON_LABEL))
        return label;
    return getname() != nullptr ? std::string(getname()) : std::string();
}

void KXButton::setlabel(const std::string &text)
{
    label = text;
    setflag(!text.empty(), F_BUTTON_LABEL);
    // An open entry takes precedence in getlabeltext, so it has to receive the new text too.
    if (entry != nullptr)
        entry->settext(0, KXString(text.data(), uint32_t(text.size())), false);
}

void KXButton::setmenustring(const std::string &text)
{
    // A menu already built from the old text is not touched here.
    menustring = text;
    setflag(!text.empty(), F_MENU_STRING);
}

void KXButton::radio()
{
    if (family == 0)
        return;
    KXCard *card = getcard();
    if (card == nullptr)
        return;
    // The other buttons of the family share this button's owner: the card, or a group.
    KXObject *owner = getparent();
    // In a group only its direct controls are searched. The hilites change for the current card's
    // id, and this button's own is left alone.
    if (owner != nullptr && owner->gettype() == CT_GROUP) {
        for (KXControl *c : KXRing(static_cast<KXGroup *>(owner)->getcontrols()))
            if (c != this && c->gettype() == CT_BUTTON && static_cast<KXButton *>(c)->family == family)
                static_cast<KXButton *>(c)->resethilite(card->getid(), 0);
        return;
    }
    // The card's list also refers to groups and may hold unresolved references, hence the checks
    // for null, type and owner.
    for (KXObjptr *p : KXRing(card->getobjptrs())) {
        KXControl *c = p->getref();
        if (c != nullptr && c != this && c->gettype() == CT_BUTTON && c->getparent() == owner &&
            static_cast<KXButton *>(c)->family == family)
            static_cast<KXButton *>(c)->resethilite(card->getid(), 0);
    }
}
