// The per-card data record in a stack file: the tag (9 button, 11 field), the card id, then a
// button's hilite byte, or a field's plain text or its paragraph records.
#include "carddata.h"

#include "field.h"
#include "iofile.h"
#include "object.h"
#include "paragraph.h"
#include "stream.h"

IO_stat KXCdata::save(IO_header *stream, uint8_t type, uint32_t partid)
{
    // Saving one card writes only that card's record, under id 0.
    if (partid != 0 && id != partid)
        return IO_NORMAL;
    IO_stat stat = IO_write_uint1(type, stream);
    if (stat != IO_NORMAL)
        return stat;
    if ((stat = IO_write_uint4(partid != 0 ? 0 : id, stream)) != IO_NORMAL)
        return stat;
    if (type == CD_BUTTON_TAG)
        return IO_write_uint1(hilite, stream);
    if (partid == 0 && (id & CD_PLAIN_TEXT) != 0)
        return IO_write_string(text, stream, 1);
    for (KXParagraph *p : KXRing(paragraphs))
        if ((stat = p->save(stream, partid)) != IO_NORMAL)
            return stat;
    return IO_NORMAL;
}

IO_stat KXCdata::load(IO_header *stream, KXObject *owner, const char *version)
{
    IO_stat stat = IO_read_uint4(&id, stream);
    if (stat != IO_NORMAL)
        return stat;
    if (owner != nullptr && owner->gettype() == CT_BUTTON) {
        uint8_t b;
        if ((stat = IO_read_uint1(&b, stream)) != IO_NORMAL)
            return stat;
        hilite = b == 2 ? 2 : b != 0 ? 1 : 0;
    }
    if ((id & CD_PLAIN_TEXT) != 0) {
        delete[] text;
        text = nullptr;
        return IO_read_string(text, stream, 1);
    }
    KXField *field =
        owner != nullptr && owner->gettype() == CT_FIELD ? static_cast<KXField *>(owner) : nullptr;
    while (true) {
        uint8_t next;
        if ((stat = IO_read_uint1(&next, stream)) != IO_NORMAL)
            return stat;
        if (next != CD_PARAGRAPH_TAG)
            return KXS_seek_cur(stream, -1);
        KXParagraph *p = new KXParagraph;
        p->setparent(field);
        // The paragraphs read so far stay with the record, also when this one fails.
        p->appendto(paragraphs);
        if ((stat = p->load(stream, version)) != IO_NORMAL)
            return stat;
    }
}
