// KXField: copying and freeing the field's per-card records.
#include "field.h"

#include "carddata.h"

KXField::KXField(const KXField &source) : KXControl(source)
{
    for (KXCdata *d : KXRing(source.carddata))
        (new KXCdata(*d))->appendto(carddata);
}

KXField::~KXField()
{
    while (carddata != nullptr) {
        KXCdata *d = carddata;
        d->remove(carddata);
        delete d;
    }
}

void KXField::appenddata(KXCdata *record)
{
    record->appendto(carddata);
}

KXCdata *KXField::finddata(uint32_t cardid) const
{
    for (KXCdata *d : KXRing(carddata))
        if (d->getid() == cardid)
            return d;
    return nullptr;
}
