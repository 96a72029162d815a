// KXStyledText: styled text as an object, so that it travels in a pickle on the clipboard and in
// drag and drop: a ring of paragraphs with their runs, owned by the object. Its owner is the
// stack whose font table the runs refer to. Its record is the byte 25 followed by one paragraph
// record per paragraph.
#pragma once

#include "kinds.h"
#include "object.h"

class KXField;
class KXParagraph;

// The field with the text focus (KXactivefield) takes the clipboard's text: styled text with its
// runs, else plain text. False when there is no such field or the clipboard holds no text.
bool KXF_pasteclipboard();

class KXStyledText : public KXObject
{
  public:
    KXStyledText() = default;
    KXStyledText(const KXStyledText &) = delete;
    KXStyledText &operator=(const KXStyledText &) = delete;
    ~KXStyledText() override;

    // Takes the ring over (when the object holds none).
    void setparagraphs(KXParagraph *ring);
    KXParagraph *getparagraphs() const { return paragraphs; }
    // Hands the ring over with every paragraph's field set; the object holds none afterwards.
    KXParagraph *grabparagraphs(KXField *field);

    // Each paragraph in order; false when one refuses.
    bool visit(KXVisitStyle style, KXObjectVisitor *visitor) override;
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    // After the tag: paragraph records while the next byte is 12; the first other byte is left
    // in the stream. A failed read keeps no paragraphs.
    IO_stat load(IO_header *stream, const char *version) override;

  private:
    KXParagraph *paragraphs = nullptr;
};
