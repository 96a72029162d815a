// What create, clone, delete and rename share: placing new controls and cards, and the file
// system services they call (paths are native paths, resolved against the default folder).
#pragma once

class KXCard;
class KXControl;
class KXExecPoint;
class KXObject;
class KXStack;

// Placements of a new control.
enum {
    KXL_PLACED = 0,  // the rectangle stays
    KXL_CENTRED = 3, // an unplaced control (left and top -1) is centred on its card
    KXL_OFFSET = 11, // moved right and down by the clone offset
};

// Attaches a new control to its owner (a card, a group or the stack): placement, a new id from
// the stack, the owner's list and the card's top layer; then "new<kind>" (and "newBackground"
// for a group) goes to the control.
void KXL_attach(KXControl *control, KXObject *owner, int pos);
// A new card added to the stack after its current card, which it becomes; "newCard" is sent to
// it. With controls a copy of source (its card controls copied under new ids); without, a copy
// of the card template showing the backgrounds of the current card.
KXCard *KXL_clonecard(KXCard *source, KXStack *stack, bool controls);

// A NUL-terminated copy of the exec point's text as a path (delete[] by the caller): a text
// holding a NUL byte names no file, so it gives an empty path (which every file service
// refuses) rather than the part before the NUL.
char *KXL_copypath(KXExecPoint &ep);
