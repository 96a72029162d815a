// KXStyledText: styled text held as an object for pickles.
#include "styledtext.h"

#include "fieldtext.h"
#include "paragraph.h"

// Paragraphs handed on through grabparagraphs are no longer held, so they are not freed here.
KXStyledText::~KXStyledText()
{
    KXF_freeparagraphs(paragraphs);
}

// When a ring is already held the new one is not taken, and it stays the caller's to free.
void KXStyledText::setparagraphs(KXParagraph *ring)
{
    if (paragraphs == nullptr)
        paragraphs = ring;
}

KXParagraph *KXStyledText::grabparagraphs(KXField *field)
{
    for (KXParagraph *p : KXRing(paragraphs))
        p->setparent(field);
    KXParagraph *ring = paragraphs;
    // Without this the destructor would free paragraphs that now belong to the caller.
    paragraphs = nullptr;
    return ring;
}

bool KXStyledText::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    for (KXParagraph *p : KXRing(paragraphs))
        if (!p->visit(style, visitor))
            return false;
    return true;
}
