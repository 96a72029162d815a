// The Mac style scrap ('styl') import: the input's first two bytes give the length of the
// scrap that follows; the rest is the text. The paragraphs made are written as HTML again.
#include "execpoint.h"
#include "fieldtext.h"
#include "fuzzengine.h"
#include "paragraph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KXStack *stack = kxfuzz::start("");
    static KXField *field = nullptr;
    if (field == nullptr) {
        field = new KXField;
        field->setparent(stack);
    }
    if (size < 2)
        return 0;
    size_t scraplength = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    KXString scrap((const char *)data + 2, (uint32_t)scraplength);
    KXString text((const char *)data + 2 + scraplength, (uint32_t)(size - 2 - scraplength));
    KXParagraph *ring = field->macstyletexttoparagraphs(text, scrap);
    KXExecPoint ep;
    field->getparagraphhtml(ep, ring, ring->prev());
    KXF_freeparagraphs(ring);
    kxfuzz::reset();
    return 0;
}
