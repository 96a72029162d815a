// The global settings that keyboard, mouse and drag handling read. They are script-visible
// global properties, defined with the others in globalsettings.cpp; the
// object model only reads them (and the drag action, which the drag itself sets).
#pragma once

#include <cstdint>

#include "geometry.h"

class KXGroup;

extern bool KXemacskeys;                // command-C, V, X, Z are not editing keys
extern bool KXtextarrows;               // the arrow keys move the caret in fields
extern uint16_t KXblinkrate;            // milliseconds between two blinks of the caret
extern uint16_t KXdoubledelta;          // pixels a second click may be away from the first
extern uint32_t KXdragaction;           // 0 none, 1 move, 2 copy
extern uint32_t KXallowabledragactions; // the actions a drop may choose
extern uint32_t KXdragimageid;          // the image shown while dragging, 0 for none
extern KXPoint KXdragimageoffset;       // the drag image's offset from the mouse
extern KXGroup *KXmenubar;              // the menu bar group, or null
extern KXGroup *KXdefaultmenubar;       // the menu bar used when none is set, or null
extern uint16_t KXtooltipdelay;         // milliseconds before a tooltip opens, 0: none
