// The queue of visual effects: the visual statement (and hide, show, unlock and go with a
// "with visual" clause) appends entries; the next change of a window's picture plays and frees
// them all (KXStack::effectrect, engine/runtime/effectdriver.cpp, which the object model reaches
// through KXeffecthooks).
#pragma once

#include <cstdint>

// One named argument of an effect; a value written with "id" starts with "id ".
struct KXEffectArgument {
    KXEffectArgument *next = nullptr;
    char *name = nullptr;  // owned
    char *value = nullptr; // owned
};

// One queued effect.
class KXEffectList
{
  public:
    KXEffectList *next = nullptr;
    char *name = nullptr;                  // owned: the evaluated effect name
    char *sound = nullptr;                 // owned, or null
    KXEffectArgument *arguments = nullptr; // owned, in the order of the script
    uint16_t kind = 0;                     // Visual_effects number, 0 for an effect known by name
    uint16_t direction = 0;                // 0 or a direction word's number
    uint16_t speed = 32;                   // 29 to 34
    uint16_t image = 38;                   // the picture the effect ends on

    KXEffectList() = default;
    KXEffectList(const KXEffectList &) = delete;
    KXEffectList &operator=(const KXEffectList &) = delete;
    ~KXEffectList();
};

// The pending effects, oldest first; empty at start.
extern KXEffectList *KXcur_effects;

// Appends an entry at the end of the queue (which takes it over).
void KXU_queueeffect(KXEffectList *effect);
// Takes the whole queue (which becomes empty); the caller frees it with KXU_freeeffects.
KXEffectList *KXU_takeeffects();
// Frees a list of entries.
void KXU_freeeffects(KXEffectList *list);

// The effect rate: the duration of a very slow effect in milliseconds (2000).
extern uint16_t KXeffectrate;

// The duration in milliseconds of an effect of that kind and speed at the current effect rate.
uint32_t KXU_effectduration(uint16_t kind, uint16_t speed);

class KXStack;
struct KXRectangle;
// The effect run, which lies above the kinds of objects (it plays the effects' sounds and the
// movie engine's transitions): the object model reaches it only through this table (filled by
// the wiring, engine/wiring).
struct KXEffectHooks {
    // Plays the queued effects over the rectangle of the stack's window (KXStack::effectrect);
    // true when the user aborted.
    bool (*play)(KXStack *stack, const KXRectangle &rect);
};
extern KXEffectHooks KXeffecthooks;
