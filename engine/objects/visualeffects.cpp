// The queue of visual effects and the stack's effect run.

#include "visualeffects.h"

#include "stack.h"

KXEffectList *KXcur_effects = nullptr;

KXEffectList::~KXEffectList()
{
    delete[] name;
    delete[] sound;
    while (arguments != nullptr) {
        KXEffectArgument *a = arguments;
        arguments = a->next;
        delete[] a->name;
        delete[] a->value;
        delete a;
    }
}

void KXU_queueeffect(KXEffectList *effect)
{
    effect->next = nullptr;
    KXEffectList **tail = &KXcur_effects;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = effect;
}

KXEffectList *KXU_takeeffects()
{
    KXEffectList *list = KXcur_effects;
    KXcur_effects = nullptr;
    return list;
}

void KXU_freeeffects(KXEffectList *list)
{
    while (list != nullptr) {
        KXEffectList *e = list;
        list = e->next;
        delete e;
    }
}

bool KXStack::effectrect(const KXRectangle &r)
{
    // The queue is taken whole: the effects are played once, or dropped.
    KXU_freeeffects(KXU_takeeffects());
    // A stack that is closed or has no window shows nothing: its effects are discarded and
    // nothing is drawn. This build's screen device makes no windows, so no effect can be
    // animated and the user cannot interrupt one.
    if (opened == 0 || window == nullptr)
        return false;
    redraw(r);
    return false;
}
