// The field record: tag 10, the common record, the four margins and the first indent (int16),
// the tab stops when the field has its own (a count and the stops, uint16), the property sets,
// one card-data record (tag 11) per card text, then the vertical and horizontal scrollbars'
// records (tag 15).
#include "carddata.h"
#include "controlrecord.h"
#include "field.h"
#include "iofile.h"
#include "paragraph.h"
#include "scrollbar.h"
#include "stream.h"

#include <cstring>

IO_stat KXField::save(IO_header *stream, uint32_t partid, bool extended)
{
    IO_stat stat = IO_write_uint1(OT_FIELD, stream);
    if (stat == IO_NORMAL)
        stat = KXControl::save(stream, partid, extended);
    for (int16_t v : {leftmargin, rightmargin, topmargin, bottommargin, firstindent})
        if (stat == IO_NORMAL)
            stat = IO_write_int2(v, stream);
    if (stat == IO_NORMAL && getflag(F_TABS)) {
        stat = IO_write_uint2(uint16_t(tabstops.size()), stream);
        for (size_t i = 0; stat == IO_NORMAL && i < tabstops.size(); i++)
            stat = IO_write_uint2(tabstops[i], stream);
    }
    if (stat == IO_NORMAL)
        stat = savepsets(stream);
    if (stat != IO_NORMAL)
        return stat;
    // The text on disk is the text shown.
    storeparagraphs();
    if (getflag(F_FIELD_SHARED_TEXT)) {
        KXCdata *shared = finddata(0);
        if (shared != nullptr && (stat = shared->save(stream, CD_FIELD_TAG, 0)) != IO_NORMAL)
            return stat;
    } else {
        for (KXCdata *d : KXRing(carddata))
            if ((stat = d->save(stream, CD_FIELD_TAG, partid)) != IO_NORMAL)
                return stat;
    }
    if (vbar != nullptr && (stat = vbar->save(stream, partid, extended)) != IO_NORMAL)
        return stat;
    if (hbar != nullptr && (stat = hbar->save(stream, partid, extended)) != IO_NORMAL)
        return stat;
    return IO_NORMAL;
}

namespace
{

// Reads one of the field's scrollbars: it follows the field's disabled state and sends no
// messages of its own.
IO_stat loadscrollbar(KXField *field, IO_header *stream, const char *version, KXControl *&bar)
{
    KXScrollbar *sb = new KXScrollbar;
    sb->setparent(field);
    IO_stat stat = sb->load(stream, version);
    if (stat != IO_NORMAL) {
        delete sb;
        return stat;
    }
    sb->setflag(field->getflag(F_DISABLED), F_DISABLED);
    sb->allowmessages(false);
    bar = sb;
    return IO_NORMAL;
}

} // namespace

IO_stat KXField::load(IO_header *stream, const char *version)
{
    IO_stat stat = KXControl::load(stream, version);
    for (int16_t *v : {&leftmargin, &rightmargin, &topmargin, &bottommargin, &firstindent})
        if (stat == IO_NORMAL)
            stat = IO_read_int2(v, stream);
    if (stat == IO_NORMAL && getflag(F_TABS)) {
        uint16_t count;
        if ((stat = IO_read_uint2(&count, stream)) == IO_NORMAL) {
            tabstops.assign(count, 0);
            for (uint16_t i = 0; stat == IO_NORMAL && i < count; i++)
                stat = IO_read_uint2(&tabstops[i], stream);
        }
    }
    if (stat != IO_NORMAL)
        return stat;
    if (strncmp(version, "2.0", 3) <= 0) {
        // Older files stored the rectangle with the focus border around it.
        rect = KXU_reduce_rect(rect, (int16_t)KXfocuswidth);
        if (getflag(F_LIST_BEHAVIOR))
            flags |= F_TRAVERSAL_ON;
    }
    if (getflag(F_VGRID))
        flags |= F_DONT_WRAP;
    if ((stat = loadpsets(stream)) != IO_NORMAL)
        return stat;
    while (true) {
        uint8_t tag;
        if ((stat = IO_read_uint1(&tag, stream)) != IO_NORMAL)
            return stat;
        if (tag == CD_FIELD_TAG) {
            KXCdata *d = new KXCdata;
            if ((stat = d->load(stream, this, version)) != IO_NORMAL) {
                delete d;
                return stat;
            }
            d->appendto(carddata);
        } else if (tag == OT_SCROLLBAR && getflag(F_FIELD_VSCROLLBAR) && vbar == nullptr) {
            if ((stat = loadscrollbar(this, stream, version, vbar)) != IO_NORMAL)
                return stat;
            sbwidth = vbar->getrect().width;
        } else if (tag == OT_SCROLLBAR && getflag(F_FIELD_HSCROLLBAR) && hbar == nullptr) {
            if ((stat = loadscrollbar(this, stream, version, hbar)) != IO_NORMAL)
                return stat;
            if (!getflag(F_FIELD_VSCROLLBAR))
                sbwidth = hbar->getrect().height;
        } else {
            return KXS_seek_cur(stream, -1);
        }
    }
}
