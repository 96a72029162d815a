// Drawing shared by the controls of this folder: colours by value and the arrows of scrollbars
// and menu buttons.
#pragma once

#include <cstdint>

#include "context.h"
#include "control.h"

// Sets a solid foreground of that colour (its pixel made from its components).
void KXC_solid(KXContext *context, const KXColor &colour);
// One entry of the Macintosh-look palette (KXObject::maccolors) as a solid foreground.
void KXC_maccolor(KXContext *context, int index);
// The shadow colour of a control's track or background part: its own or an owner's shadow
// colour or pattern; in the Macintosh look without a theme, where nothing sets one, the look's
// light track colour (palette 6) instead of the black of the root.
void KXC_shadowfill(KXControl *control, KXContext *context);
// An arrow (Arrow_direction) in the square (x, y, size, size), with its box and frame when
// withbox, drawn pressed when pressed.
void KXC_drawarrow(KXControl *control, KXContext *context, int16_t x, int16_t y, uint16_t size,
                   Arrow_direction dir, bool withbox, bool pressed);
