// KXButton: copying and freeing the button's own fields and per-card records.
#include "button.h"

#include "carddata.h"

KXButton::KXButton(const KXButton &source)
    : KXControl(source), family(source.family), icon(source.icon), menumode(source.menumode),
      menuhistory(source.menuhistory), labelwidth(source.labelwidth), label(source.label)
{
    for (KXCdata *d : KXRing(source.carddata))
        (new KXCdata(*d))->appendto(carddata);
}

KXButton::~KXButton()
{
    while (carddata != nullptr) {
        KXCdata *d = carddata;
        d->remove(carddata);
        delete d;
    }
}

void KXButton::appenddata(KXCdata *record)
{
    record->appendto(carddata);
}

KXCdata *KXButton::finddata(uint32_t cardid) const
{
    for (KXCdata *d : KXRing(carddata))
        if (d->getid() == cardid)
            return d;
    return nullptr;
}
