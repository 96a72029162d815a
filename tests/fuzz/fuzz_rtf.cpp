// The RTF reader: the input is read into a field's paragraphs (the rtfText), which are then
// written as RTF and HTML again.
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
    KXParagraph *ring = field->rtftoparagraphs(KXString((const char *)data, (uint32_t)size));
    KXExecPoint ep;
    field->getparagraphrtf(ep, ring, ring->prev());
    field->getparagraphhtml(ep, ring, ring->prev());
    KXF_freeparagraphs(ring);
    kxfuzz::reset();
    return 0;
}
