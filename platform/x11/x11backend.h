// The Xlib backend: windows on the X server of $DISPLAY (or the -display option), presented with
// XPutImage, input read from the connection. Built when the X11 libraries are found.
#pragma once

#include "backend.h"

// A new backend for the display (null: $DISPLAY), or null when this build has no X11.
KXBackend *KX_newx11backend(const char *displayname);

// The virtual key code of an X key code (positional: the key at that place of a PC keyboard as
// the evdev driver numbers it), or 0xFF for a key without one.
uint8_t KX_x11keycode(unsigned int keycode);
