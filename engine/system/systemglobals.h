// The operating-system layer's process-wide globals (declared in osservices.h, stream.h, sockets.h and
// iofile.h) are defined in systemglobals.cpp, with their reset.
#pragma once

// Gives every global of the operating-system layer its initial value; frees the texts it owns.
void KXresetsystemglobals();
