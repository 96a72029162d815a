// The table of the upper layers' services; filled by the wiring (engine/wiring).
#include "hooks.h"

KXHooks KXhooks = {};
