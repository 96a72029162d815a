// KXCdata: the per-card data record in memory.
#include "carddata.h"

#include "paragraph.h"

#include <cstring>

namespace
{

// Each paragraph is unlinked before it is deleted. The loop relies on remove moving the head on
// and leaving it null after the last one.
void freeparagraphs(KXParagraph *&ring)
{
    while (ring != nullptr) {
        KXParagraph *p = ring;
        p->remove(ring);
        delete p;
    }
}

} // namespace

KXCdata::KXCdata(uint32_t cardid) : id(cardid), text(nullptr), hilite(0) {}

// The copy starts outside the source's ring and gets its own text and paragraphs. The id is taken
// whole, so its CD_PLAIN_TEXT bit still tells which form the copy holds.
KXCdata::KXCdata(const KXCdata &source) : KXDLlist(), id(source.id), text(nullptr), hilite(source.hilite)
{
    if (source.text != nullptr) {
        size_t n = strlen(source.text);
        text = new char[n + 1];
        memcpy(text, source.text, n + 1);
    }
    for (KXParagraph *p : KXRing(source.paragraphs))
        (new KXParagraph(*p))->appendto(paragraphs);
}

KXCdata *KXCdata::clone() const
{
    return new KXCdata(*this);
}

KXCdata::~KXCdata()
{
    delete[] text;
    freeparagraphs(paragraphs);
}

// Takes ownership of string, which must come from new[] because it is released with delete[]. The
// paragraph ring is freed, so nobody may still be using it.
void KXCdata::setplaintext(char *string)
{
    delete[] text;
    text = string;
    freeparagraphs(paragraphs);
    id |= CD_PLAIN_TEXT;
}

// Converts plain text on the first request, then drops the text and its flag. "a\n\nb" becomes
// three paragraphs, the middle one empty. The result is never null and still belongs to the
// record.
KXParagraph *KXCdata::getparagraphs()
{
    if ((id & CD_PLAIN_TEXT) != 0) {
        freeparagraphs(paragraphs);
        // One paragraph per line, an empty line kept as an empty paragraph: dropping them would
        // lose the field's blank lines.
        const char *s = text;
        if (s != nullptr && *s != '\0') {
            while (true) {
                const char *lf = strchr(s, '\n');
                size_t line = lf != nullptr ? size_t(lf - s) : strlen(s);
                // A paragraph holds at most 65533 bytes: a longer line goes on in the next.
                size_t n = line > 65533 ? 65533 : line;
                char *buffer = new char[n > 0 ? n : 1];
                memcpy(buffer, s, n);
                KXParagraph *p = new KXParagraph;
                p->settext(buffer, uint16_t(n));
                p->appendto(paragraphs);
                // A line of 70000 bytes gives a paragraph of 65533, and the next pass takes the
                // remaining 4467.
                if (n < line)
                    s += n;
                else if (lf == nullptr)
                    break;
                else
                    s = lf + 1;
            }
        }
        delete[] text;
        text = nullptr;
        id &= ~CD_PLAIN_TEXT;
    }
    if (paragraphs == nullptr) {
        KXParagraph *p = new KXParagraph;
        p->settext(nullptr, 0);
        p->appendto(paragraphs);
    }
    return paragraphs;
}

// The ring held before is overwritten, not freed: a caller putting in a different ring must free
// the old one itself.
void KXCdata::setparagraphs(KXParagraph *ring)
{
    paragraphs = ring;
    delete[] text;
    text = nullptr;
    id &= ~CD_PLAIN_TEXT;
}
