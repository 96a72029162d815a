// The record tags of the stack file, and for the controls the tag of each kind and the making of
// a control from its tag.
#pragma once

#include <cstdint>

#include "chunkterms.h"

class KXControl;

// The record tags: stacks, cards, groups, controls and clips.
enum {
    OT_STACK = 3,
    OT_CARD = 4,
    OT_GROUP = 5,
    OT_GROUP_END = 6,
    OT_OBJPTR = 7,
    OT_BUTTON = 8,
    OT_FIELD = 10,
    OT_IMAGE = 14,
    OT_SCROLLBAR = 15,
    OT_MAGNIFY = 16,
    OT_COLORS = 17,
    OT_GRAPHIC = 18,
    OT_EPS = 19,
    OT_AUDIO_CLIP = 20,
    OT_VIDEO_CLIP = 21,
    OT_ENCRYPT_STACK = 22,
    OT_PLAYER = 23,
};

// The tag of a control kind's record; 0 for a kind that has no record.
uint8_t KXR_controltag(Chunk_term type);
// A new control of the kind a record tag names; null for a tag of no control kind, or of a
// kind not built (magnifiers and colour palettes).
KXControl *KXR_newcontrol(uint8_t tag);
