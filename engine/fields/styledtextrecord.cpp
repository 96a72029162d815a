// The record of a styled text in a pickle: the byte 25, then its paragraphs' records.
#include "fieldtext.h"
#include "iofile.h"
#include "paragraph.h"
#include "stream.h"
#include "styledtext.h"

namespace
{

const uint8_t PARAGRAPH_TAG = 12;

} // namespace

IO_stat KXStyledText::save(IO_header *stream, uint32_t partid, bool)
{
    IO_stat stat = IO_write_uint1(OT_STYLED_TEXT, stream);
    for (KXParagraph *p : KXRing(paragraphs)) {
        // A failed write, of the tag or of a paragraph, ends the loop and is the status returned.
        if (stat != IO_NORMAL)
            break;
        stat = p->save(stream, partid);
    }
    return stat;
}

IO_stat KXStyledText::load(IO_header *stream, const char *version)
{
    KXParagraph *ring = nullptr;
    while (true) {
        uint8_t tag;
        IO_stat stat = IO_read_uint1(&tag, stream);
        // The byte that ends the list is stepped back over, for whoever reads next. There has to
        // be such a byte: a failed read here fails the load.
        if (stat == IO_NORMAL && tag != PARAGRAPH_TAG)
            stat = KXS_seek_cur(stream, -1);
        else if (stat == IO_NORMAL) {
            KXParagraph *p = new KXParagraph;
            // Linked in before it is loaded, so that a failed load frees it with the rest of the
            // ring.
            p->appendto(ring);
            stat = p->load(stream, version);
            if (stat == IO_NORMAL)
                continue;
        }
        if (stat != IO_NORMAL) {
            KXF_freeparagraphs(ring);
            return stat;
        }
        break;
    }
    // The old paragraphs go only once the whole list has been read.
    KXF_freeparagraphs(paragraphs);
    paragraphs = ring;
    return IO_NORMAL;
}
