// The controls' records: the record tags and the making of a control from its tag are rows of the
// kinds' table (kinds.h).
#pragma once

#include "kinds.h"

class KXObject;

// Whether the object's font (its own or the one it inherits) is a Unicode font: the labels and
// menu texts of its record are then UTF-16.
bool KXR_unicodefont(KXObject *object);
