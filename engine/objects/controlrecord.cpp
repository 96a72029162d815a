// The controls' records. Every kind writes its tag and then the control's common record (the
// object record, with the rectangle the control has without its focus-border growth); the base
// control adds no fields of its own. Colour palettes and magnifiers have no fields of their
// own: their records are the common record followed by the property sets.
#include "controlrecord.h"

#include "button.h"
#include "charset.h"
#include "colorpalette.h"
#include "field.h"
#include "fontlist.h"
#include "group.h"
#include "image.h"
#include "iofile.h"
#include "magnify.h"

#include <cstring>

namespace
{

// The tag, the common record and the property sets: the record of a kind without fields of its
// own, which keeps its custom property sets through a save and a load.
IO_stat savewithtag(KXControl *control, uint8_t tag, IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(tag, stream);
    if (stat == IO_NORMAL)
        stat = control->KXControl::save(stream, partid, extended);
    if (stat == IO_NORMAL)
        stat = control->savepsets(stream);
    return stat;
}

IO_stat loadwithsets(KXControl *control, IO_header *stream, const char *version)
{
    IO_stat stat = control->KXControl::load(stream, version);
    if (stat == IO_NORMAL)
        stat = control->loadpsets(stream);
    return stat;
}

} // namespace

bool KXR_unicodefont(KXObject *object)
{
    const char *fname = nullptr;
    uint16_t height = 0, size = 0, style = 0;
    KXFontStruct *font = nullptr;
    object->getfontatts(fname, height, size, style, font);
    if (font != nullptr)
        return font->unicode != 0;
    // No font to ask: the language after the comma of "Family,Language" decides, as it does
    // for a loaded font.
    const char *comma = fname != nullptr ? strchr(fname, ',') : nullptr;
    return comma != nullptr && KXU_languagetocharset(comma + 1) != 0;
}

IO_stat KXColors::save(IO_header *stream, uint32_t partid, bool extended)
{
    return savewithtag(this, OT_COLORS, stream, partid, extended);
}

IO_stat KXColors::load(IO_header *stream, const char *version)
{
    return loadwithsets(this, stream, version);
}

IO_stat KXMagnify::save(IO_header *stream, uint32_t partid, bool extended)
{
    return savewithtag(this, OT_MAGNIFY, stream, partid, extended);
}

IO_stat KXMagnify::load(IO_header *stream, const char *version)
{
    return loadwithsets(this, stream, version);
}
