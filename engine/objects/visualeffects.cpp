// The queue of visual effects, which the visual statement fills and the stack's effect run
// (engine/runtime/effectdriver.cpp, reached through KXeffecthooks) plays and empties.

#include "visualeffects.h"

#include "effectsteppers.h"

KXEffectList *KXcur_effects = nullptr;
KXEffectHooks KXeffecthooks = {};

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

uint32_t KXU_effectduration(uint16_t kind, uint16_t speed)
{
    return KXU_effectduration(kind, speed, KXeffectrate);
}
