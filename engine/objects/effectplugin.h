// The bridge to the optional visual-effects plug-in (effectpluginapi.h): it finds and loads the
// plug-in at start-up, binds its six entry points, turns a queued effect's arguments into the
// plug-in's parameter block and runs a transition through it. These functions are the plug-in's
// only callers; without a plug-in every begin answers false and effects use the built-in
// steppers.
#pragma once

#include "effectpluginapi.h"
#include "geometry.h"

struct KXEffectArgument;

// Loads "coreimage_support.bundle" from the "plugins" folder beside the engine's program (none
// when the program was started without a folder in its path, or while file access is off).
void coreimagehack_register();
// Loads the plug-in at that path; true when all six entry points were found and it initialised.
// A plug-in loaded before is released first.
bool coreimagehack_registerpath(const char *path);
// Finalises and releases the plug-in.
void coreimagehack_unregister();
// Whether a plug-in is loaded.
bool coreimagehack_loaded();

// Starts a transition of the named effect over area; false when no plug-in is loaded, it does
// not know the name, or the arguments do not fit the effect's parameters. The ports stay the
// caller's until coreimagehack_end.
bool coreimagehack_begin(const char *name, KXEffectPort *target, KXEffectPort *start, KXEffectPort *end,
                         const KXRectangle &area, KXEffectArgument *arguments);
// Draws the frame at progress (0 to 1); true when a frame was drawn.
bool coreimagehack_step(float progress);
void coreimagehack_end();
