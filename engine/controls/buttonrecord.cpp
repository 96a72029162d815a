// The button's record: tag 8, the control's record (its extended block holds the hoverIcon), the
// icon ids, label, labelWidth, margins, menu name and text, family, menu settings, accelerator
// and mnemonic, the property sets, and the per-card hilite records (tag 9).
#include <cstring>
#include <memory>

#include "button.h"
#include "carddata.h"
#include "controlrecord.h"
#include "iofile.h"
#include "stack.h"
#include "stream.h"

#include "bytestream.h"

namespace
{

// Labels, menu texts and accelerator texts are UTF-16 when the button's font is a Unicode font.
IO_stat writetext(const std::string &text, IO_header *stream, bool unicode)
{
    return IO_write_string(text.empty() ? nullptr : text.data(), uint32_t(text.size()), stream, unicode, 2);
}

IO_stat readtext(std::string &text, IO_header *stream, bool unicode)
{
    char *bytes = nullptr;
    uint32_t count = 0;
    IO_stat stat = IO_read_string(bytes, count, stream, unicode, 2);
    if (stat == IO_NORMAL)
        text.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? count : 0);
    delete[] bytes;
    return stat;
}

// Whether the file's version (three characters compared) is at or before the one given.
bool atorbefore(const char *version, const char *than)
{
    return strncmp(version, than, 3) <= 0;
}

void shrink(KXRectangle &r, int16_t by)
{
    r.x = int16_t(r.x + by);
    r.y = int16_t(r.y + by);
    r.width = r.width > 2 * by ? uint16_t(r.width - 2 * by) : 0;
    r.height = r.height > 2 * by ? uint16_t(r.height - 2 * by) : 0;
}

} // namespace

IO_stat KXButton::save(IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(OT_BUTTON, stream);
    if (stat != IO_NORMAL)
        return stat;
    // A combo box's label is what its entry holds.
    getentrytext();
    // The margins are stored only when one differs from the default; the icon ids only with an
    // icon record.
    setflag(hasdefaultmargins(), F_NO_MARGINS);
    setflag(icons != nullptr, F_HAS_ICONS);
    uint32_t hover = geticonid(BI_HOVER);
    if ((stat = KXControl::save(stream, partid, extended || hover != 0)) != IO_NORMAL)
        return stat;
    const bool unicode = KXR_unicodefont(this);

    if (icons != nullptr)
        for (Button_icon slot : {BI_ARMED, BI_DISABLED, BI_HILITE, BI_ICON, BI_VISITED})
            if ((stat = IO_write_uint4(icons->ids[slot], stream)) != IO_NORMAL)
                return stat;
    if (getflag(F_BUTTON_LABEL) && (stat = writetext(label, stream, unicode)) != IO_NORMAL)
        return stat;
    if (getflag(F_LABEL_WIDTH) && (stat = IO_write_uint2(labelwidth, stream)) != IO_NORMAL)
        return stat;
    if (!getflag(F_NO_MARGINS)) {
        if ((stat = IO_write_int2(leftmargin, stream)) != IO_NORMAL ||
            (stat = IO_write_int2(rightmargin, stream)) != IO_NORMAL ||
            (stat = IO_write_int2(topmargin, stream)) != IO_NORMAL ||
            (stat = IO_write_int2(bottommargin, stream)) != IO_NORMAL)
            return stat;
    }
    if ((stat = IO_write_string(menuname.empty() ? nullptr : menuname.c_str(), stream, 2)) != IO_NORMAL)
        return stat;
    if (getflag(F_MENU_STRING) && (stat = writetext(menustring, stream, unicode)) != IO_NORMAL)
        return stat;
    if ((stat = IO_write_uint1(uint8_t((family << 4) | (menubutton & 0x0F)), stream)) != IO_NORMAL)
        return stat;
    // The menu window modes 7 to 11 are stored as 6 to 10.
    if ((stat = IO_write_uint1(menumode > 5 ? uint8_t(menumode - 1) : menumode, stream)) != IO_NORMAL)
        return stat;
    if ((menumode == WM_OPTION || menumode == WM_TOP_LEVEL) && (!menuname.empty() || getflag(F_MENU_STRING)))
        if ((stat = IO_write_uint2(menuhistory, stream)) != IO_NORMAL)
            return stat;
    if (getflag(F_MENU_LINES) && (stat = IO_write_uint2(menulines, stream)) != IO_NORMAL)
        return stat;
    if ((stat = writetext(acceltext, stream, unicode)) != IO_NORMAL)
        return stat;
    // The reader maps a key of 255 or less from ISO 8859-1 to the native set: the key is
    // written the other way so that it reads back as it was.
    uint16_t storedkey = accelkey;
    if (storedkey > 127 && storedkey <= 255) {
        char c = char(storedkey);
        IO_mac_to_iso(&c, 1);
        storedkey = uint8_t(c);
    }
    if ((stat = IO_write_uint2(storedkey, stream)) != IO_NORMAL ||
        (stat = IO_write_uint1(accelmods, stream)) != IO_NORMAL ||
        (stat = IO_write_uint1(mnemonic, stream)) != IO_NORMAL)
        return stat;

    if ((stat = savepsets(stream)) != IO_NORMAL)
        return stat;
    // One card's copy of a button with a shared hilite (a copy on the clipboard) carries the
    // shared record, so that the pasted button keeps its hilite.
    if (getflag(F_SHARED_HILITE) && partid != 0) {
        KXCdata *shared = finddata(0);
        return shared != nullptr ? shared->save(stream, CD_BUTTON_TAG, 0) : IO_NORMAL;
    }
    for (KXCdata *d : KXRing(carddata))
        if ((stat = d->save(stream, CD_BUTTON_TAG, partid)) != IO_NORMAL)
            return stat;
    return IO_NORMAL;
}

IO_stat KXButton::load(IO_header *stream, const char *version)
{
    IO_stat stat = KXControl::load(stream, version);
    if (stat != IO_NORMAL)
        return stat;

    if (atorbefore(version, "2.3")) {
        uint32_t icon = 0, hilite = 0;
        if ((stat = IO_read_uint4(&icon, stream)) != IO_NORMAL)
            return stat;
        if (getflag(F_HAS_ICONS) && (stat = IO_read_uint4(&hilite, stream)) != IO_NORMAL)
            return stat;
        if (icon != 0 || hilite != 0) {
            setflag(true, F_HAS_ICONS);
            icons = std::make_unique<KXButtonIcons>();
            icons->ids[BI_ICON] = icon;
            icons->ids[BI_HILITE] = hilite;
        } else
            setflag(false, F_HAS_ICONS);
    } else if (getflag(F_HAS_ICONS)) {
        // The record the extended block made keeps its hoverIcon.
        if (icons == nullptr)
            icons = std::make_unique<KXButtonIcons>();
        icons->curicon = nullptr;
        for (Button_icon slot : {BI_ARMED, BI_DISABLED, BI_HILITE, BI_ICON, BI_VISITED})
            if ((stat = IO_read_uint4(&icons->ids[slot], stream)) != IO_NORMAL)
                return stat;
    }

    // The font is known from the common record (and the stack's font table read before it).
    // It says how a text is read only when the text has bytes, which most buttons' texts do
    // not: it is looked up (through the owners) once, at the first such text.
    int unicodefont = -1;
    auto unicode = [&](IO_header *from) {
        if (unicodefont < 0) {
            // The text's length, read ahead: an empty text is read alike either way.
            int64_t at = KXS_tell(from);
            uint16_t prefix = 0;
            bool empty = at >= 0 && IO_read_uint2(&prefix, from) == IO_NORMAL && prefix == 0;
            if (at >= 0 && KXS_seek_set(from, at) == IO_NORMAL && empty)
                return false;
            unicodefont = KXR_unicodefont(this) ? 1 : 0;
        }
        return unicodefont == 1;
    };
    if (getflag(F_BUTTON_LABEL) && (stat = readtext(label, stream, unicode(stream))) != IO_NORMAL)
        return stat;
    if (getflag(F_LABEL_WIDTH) && (stat = IO_read_uint2(&labelwidth, stream)) != IO_NORMAL)
        return stat;
    if (!getflag(F_NO_MARGINS)) {
        if ((stat = IO_read_int2(&leftmargin, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&rightmargin, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&topmargin, stream)) != IO_NORMAL ||
            (stat = IO_read_int2(&bottommargin, stream)) != IO_NORMAL)
            return stat;
        if (hasdefaultmargins())
            setflag(true, F_NO_MARGINS);
    }

    char *name = nullptr;
    if ((stat = IO_read_string(name, stream, 2)) != IO_NORMAL)
        return stat;
    menuname.assign(name != nullptr ? name : "");
    delete[] name;
    if (getflag(F_MENU_STRING) && (stat = readtext(menustring, stream, unicode(stream))) != IO_NORMAL)
        return stat;
    uint8_t byte;
    if ((stat = IO_read_uint1(&byte, stream)) != IO_NORMAL)
        return stat;
    family = byte >> 4;
    menubutton = byte & 0x0F;
    if ((stat = IO_read_uint1(&menumode, stream)) != IO_NORMAL)
        return stat;
    if (menumode > 5)
        menumode++;
    if ((menumode == WM_OPTION || menumode == WM_TOP_LEVEL) && (!menuname.empty() || getflag(F_MENU_STRING)))
        if ((stat = IO_read_uint2(&menuhistory, stream)) != IO_NORMAL)
            return stat;
    if (getflag(F_MENU_LINES) && (stat = IO_read_uint2(&menulines, stream)) != IO_NORMAL)
        return stat;
    if ((stat = readtext(acceltext, stream, unicode(stream))) != IO_NORMAL)
        return stat;
    if ((stat = IO_read_uint2(&accelkey, stream)) != IO_NORMAL ||
        (stat = IO_read_uint1(&accelmods, stream)) != IO_NORMAL ||
        (stat = IO_read_uint1(&mnemonic, stream)) != IO_NORMAL)
        return stat;
    if (accelkey != 0 && accelkey <= 255) {
        char c = char(accelkey);
        IO_iso_to_mac(&c, 1);
        accelkey = uint8_t(c);
    }

    if (atorbefore(version, "2.0")) {
        if (getflag(F_DEFAULT))
            shrink(rect, 4);
        else if (getflag(F_TRAVERSAL_ON) && !getflag(F_AUTO_ARM))
            shrink(rect, int16_t(KXfocuswidth));
        if (!menuname.empty()) {
            if (menumode != WM_CASCADE)
                setflag(false, F_AUTO_ARM);
            flags = (flags & ~uint32_t(F_BUTTON_STYLE)) | BS_MENU;
            setflag(true, F_OPAQUE);
        }
        if (getflag(F_AUTO_ARM))
            setflag(true, F_TRAVERSAL_ON | F_OPAQUE);
    }

    if ((stat = loadpsets(stream)) != IO_NORMAL)
        return stat;
    for (;;) {
        if ((stat = IO_read_uint1(&byte, stream)) != IO_NORMAL)
            return stat;
        if (byte != CD_BUTTON_TAG)
            return KXS_seek_cur(stream, -1);
        KXCdata *d = new KXCdata;
        if ((stat = d->load(stream, this, version)) != IO_NORMAL) {
            delete d;
            return stat;
        }
        d->appendto(carddata);
    }
}

IO_stat KXButton::extendedsave(KXObjectOutputStream &stream, uint32_t partid)
{
    IO_stat stat = stream.WriteU32(geticonid(BI_HOVER));
    if (stat != IO_NORMAL)
        return stat;
    return KXObject::extendedsave(stream, partid);
}

IO_stat KXButton::extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining)
{
    if (remaining < 4)
        return KXObject::extendedload(stream, version, remaining);
    uint32_t hover;
    IO_stat stat = stream.ReadU32(hover);
    if (stat != IO_NORMAL)
        return stat;
    // A record of no icons at all would come back as stored icons on the next save.
    if (hover != 0) {
        icons = std::make_unique<KXButtonIcons>();
        icons->ids[BI_HOVER] = hover;
    }
    return KXObject::extendedload(stream, version, remaining - 4);
}
