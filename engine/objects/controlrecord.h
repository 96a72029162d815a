// The controls' records: the record tags and the making of a control from its tag are rows of the
// kinds' table (kinds.h).
#pragma once

#include "kinds.h"
#include "kxtypes.h"

#include <cstdint>

class KXControl;
class KXObject;
struct IO_header;

// The record of a kind without fields of its own: the tag, the control's common record and the
// property sets, so that its custom property sets last through a save and a load.
IO_stat KXR_savewithsets(KXControl *control, uint8_t tag, IO_header *stream, uint32_t partid, bool extended);
// Its reading after the tag: the common record and the property sets.
IO_stat KXR_loadwithsets(KXControl *control, IO_header *stream, const char *version);

// Whether the object's font (its own or the one it inherits) is a Unicode font: the labels and
// menu texts of its record are then UTF-16.
bool KXR_unicodefont(KXObject *object);
