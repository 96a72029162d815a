// The backend without a display.
#include "nullbackend.h"

// Opening fails at once with a fixed reason, and a pointer query reads as zeros.
bool KXNullBackend::open(std::string &error)
{
    error = "no display";
    return false;
}

void KXNullBackend::querypointer(KXPoint &where, uint16_t &buttons, uint16_t &modifiers)
{
    where = {0, 0};
    buttons = 0;
    modifiers = 0;
}
