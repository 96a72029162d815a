// The controls' records. Every kind writes its tag and then the control's common record (the
// object record, with the rectangle the control has without its focus-border growth); the base
// control adds no fields of its own. A kind without fields of its own (colour palettes,
// magnifiers) writes the common record followed by the property sets.
#include "controlrecord.h"

#include "charset.h"
#include "control.h"
#include "fontlist.h"
#include "iofile.h"

#include <cstring>

IO_stat KXR_savewithsets(KXControl *control, uint8_t tag, IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(tag, stream);
    if (stat == IO_NORMAL)
        stat = control->KXControl::save(stream, partid, extended);
    if (stat == IO_NORMAL)
        stat = control->savepsets(stream);
    return stat;
}

IO_stat KXR_loadwithsets(KXControl *control, IO_header *stream, const char *version)
{
    IO_stat stat = control->KXControl::load(stream, version);
    if (stat == IO_NORMAL)
        stat = control->loadpsets(stream);
    return stat;
}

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
