// The clipboard's styled text: the conversions between the text types and styled text (a
// pickled KXStyledText), and the paragraphs a field takes from transfer data. The template
// field builds and renders the paragraphs.
#include "transferdata.h"

#include "execpoint.h"
#include "field.h"
#include "fieldtext.h"
#include "kxstring.h"
#include "object.h"
#include "paragraph.h"
#include "sharedstring.h"
#include "stack.h"
#include "startup.h"
#include "styledtext.h"

namespace
{

// The field that builds and renders the paragraphs of a conversion: the template field. When it
// belongs to no stack it is placed in the default stack for the conversion's length, so that
// the runs' fonts are registered in (and read back from) a font table.
class ConversionField
{
  public:
    // A field that already has a stack is left where it is. placed records that this object did
    // the placing, so the destructor undoes just that.
    ConversionField() : field(KXtemplatefield)
    {
        if (field != nullptr && field->getstack() == nullptr && KXdefaultstackptr != nullptr) {
            field->setparent(KXdefaultstackptr);
            placed = true;
        }
    }
    ~ConversionField()
    {
        if (placed)
            field->setparent(nullptr);
    }
    // With a copy, whichever object was destroyed first would take the field out of the stack
    // while the other still relied on it.
    ConversionField(const ConversionField &) = delete;
    ConversionField &operator=(const ConversionField &) = delete;

    KXField *get() const { return field; }
    // Null without a template field, or when it had no stack and there was no default stack to
    // place it in.
    KXStack *stack() const { return field != nullptr ? field->getstack() : nullptr; }

  private:
    KXField *field;
    bool placed = false;
};

enum StyledSource { FROM_TEXT, FROM_UNICODE, FROM_RTF, FROM_HTML };

// Builds paragraphs from the data and pickles them as styled text.
KXSharedString *tostyled(KXSharedString *data, StyledSource from)
{
    // Declared first so that it is destroyed last: the field keeps its stack until the result is
    // pickled and the styled text below is gone.
    ConversionField conversion;
    KXField *field = conversion.get();
    if (data == nullptr || field == nullptr)
        return nullptr;
    KXString text(data->GetBytes(), data->GetLength());
    KXParagraph *ring = nullptr;
    switch (from) {
    case FROM_TEXT:
        ring = field->texttoparagraphs(text, false);
        break;
    case FROM_UNICODE:
        ring = field->texttoparagraphs(text, true);
        break;
    case FROM_RTF:
        ring = field->rtftoparagraphs(text);
        break;
    case FROM_HTML:
        ring = field->htmltoparagraphs(text);
        break;
    }
    if (ring == nullptr)
        return nullptr;
    // A local object that owns the ring from setparagraphs on, so the paragraphs are freed on
    // return, after pickle has made the result.
    KXStyledText styled;
    styled.setparent(conversion.stack());
    styled.setparagraphs(ring);
    return KXObject::pickle(&styled, 0);
}

enum StyledTarget { TO_TEXT, TO_UNICODE, TO_RTF, TO_HTML };

// Unpickles styled text and renders its paragraphs as the target kind.
KXSharedString *fromstyled(KXSharedString *data, StyledTarget to)
{
    ConversionField conversion;
    KXField *field = conversion.get();
    if (data == nullptr || field == nullptr)
        return nullptr;
    KXObject *objects = KXObject::unpickle(data, conversion.stack());
    // Accepts exactly one object: one whose next is itself is alone in its ring, and the cast
    // gives null when it is of another kind.
    KXStyledText *styled =
        objects != nullptr && objects->next() == objects ? dynamic_cast<KXStyledText *>(objects) : nullptr;
    if (styled == nullptr) {
        // The loop relies on remove to move the list head on and to leave it null after the last
        // object. Unlinking comes before delete so that no neighbour points at freed memory.
        while (objects != nullptr) {
            KXObject *o = objects;
            o->remove(objects);
            delete o;
        }
        return nullptr;
    }
    // The ring is taken out before the delete, which would otherwise free it; from here on this
    // function has to free it.
    KXParagraph *ring = styled->grabparagraphs(field);
    delete styled;
    KXExecPoint ep;
    ep.setitemdel(',');
    ep.setcolumndel('\t');
    ep.setlinedel('\n');
    ep.setrowdel('\n');
    ep.setnumberformat(8, 6, 0);
    if (ring != nullptr) {
        switch (to) {
        case TO_TEXT:
            // The ring is circular, so the paragraph before the first is the last, and the pair
            // covers the whole ring.
            field->getparagraphtext(ep, ring, ring->prev(), false);
            break;
        case TO_UNICODE:
            field->getparagraphtext(ep, ring, ring->prev(), true);
            break;
        case TO_RTF:
            field->getparagraphrtf(ep, ring, ring->prev());
            break;
        case TO_HTML:
            field->getparagraphhtml(ep, ring, ring->prev());
            break;
        }
        // The output is read from ep after this, so the calls above must not leave ep pointing
        // into the paragraphs.
        KXF_freeparagraphs(ring);
    } else {
        // A styled text without paragraphs converts to empty text. Null is the answer for no data,
        // no field, or data that is not a single styled text.
        ep.clear();
    }
    const KXString &out = ep.getsvalue();
    return KXSharedString::Create(out.sptr, out.length);
}

} // namespace

KXSharedString *KXConvertRTFToStyledText(KXSharedString *data)
{
    return tostyled(data, FROM_RTF);
}

KXSharedString *KXConvertHTMLToStyledText(KXSharedString *data)
{
    return tostyled(data, FROM_HTML);
}

KXSharedString *KXConvertStyledTextToText(KXSharedString *data)
{
    return fromstyled(data, TO_TEXT);
}

KXSharedString *KXConvertStyledTextToUnicode(KXSharedString *data)
{
    return fromstyled(data, TO_UNICODE);
}

KXSharedString *KXConvertStyledTextToRTF(KXSharedString *data)
{
    return fromstyled(data, TO_RTF);
}

KXSharedString *KXConvertStyledTextToHTML(KXSharedString *data)
{
    return fromstyled(data, TO_HTML);
}

KXSharedString *KXConvertToStyledText(uint32_t type, KXSharedString *data)
{
    switch (type) {
    case TRANSFER_TYPE_TEXT:
    // A file list is read as plain text. The opposite switch has no case for it, so styled text
    // asked for as files gives null.
    case TRANSFER_TYPE_FILES:
        return tostyled(data, FROM_TEXT);
    case TRANSFER_TYPE_UNICODE:
        return tostyled(data, FROM_UNICODE);
    case TRANSFER_TYPE_RTF:
        return tostyled(data, FROM_RTF);
    case TRANSFER_TYPE_HTML:
        return tostyled(data, FROM_HTML);
    default:
        return nullptr;
    }
}

KXSharedString *KXConvertFromStyledText(uint32_t type, KXSharedString *styled)
{
    switch (type) {
    case TRANSFER_TYPE_TEXT:
        return fromstyled(styled, TO_TEXT);
    case TRANSFER_TYPE_UNICODE:
        return fromstyled(styled, TO_UNICODE);
    case TRANSFER_TYPE_RTF:
        return fromstyled(styled, TO_RTF);
    case TRANSFER_TYPE_HTML:
        return fromstyled(styled, TO_HTML);
    default:
        return nullptr;
    }
}

// Styled data is preferred, and plain text is looked at only when no styled data is offered:
// styled data that does not unpickle to a single styled text gives null, not the plain text. The
// ring returned has this field as its parent and belongs to the caller.
KXParagraph *KXTransferData::FetchParagraphs(KXField *field)
{
    if (field == nullptr || !Lock())
        return nullptr;
    KXParagraph *ring = nullptr;
    if (Contains(TRANSFER_TYPE_STYLES, false)) {
        KXSharedString *data = Fetch(TRANSFER_TYPE_STYLES);
        // Unpickled for the field's own stack, not the template field's, since the paragraphs are
        // to live in this field.
        KXObject *objects = data != nullptr ? KXObject::unpickle(data, field->getstack()) : nullptr;
        KXStyledText *styled = objects != nullptr && objects->next() == objects
                                   ? dynamic_cast<KXStyledText *>(objects)
                                   : nullptr;
        if (styled != nullptr) {
            ring = styled->grabparagraphs(field);
            delete styled;
        } else {
            while (objects != nullptr) {
                KXObject *o = objects;
                o->remove(objects);
                delete o;
            }
        }
        if (data != nullptr)
            data->Release();
    } else if (Contains(TRANSFER_TYPE_UNICODE, false) || Contains(TRANSFER_TYPE_TEXT, true)) {
        // UTF-16 wins when both kinds are offered; the same flag tells texttoparagraphs how to
        // read the bytes.
        bool unicode = Contains(TRANSFER_TYPE_UNICODE, false);
        KXSharedString *data = Fetch(unicode ? TRANSFER_TYPE_UNICODE : TRANSFER_TYPE_TEXT);
        if (data != nullptr) {
            ring = field->texttoparagraphs(KXString(data->GetBytes(), data->GetLength()), unicode);
            data->Release();
        }
    }
    // Every path after a successful Lock comes through here; the early return above holds no lock.
    Unlock();
    return ring;
}

// Falls back to plain text when there is no styled data or it does not unpickle to a single styled
// text. True means that a paste was handed to the field; how it went is not looked at.
bool KXF_pasteclipboard()
{
    // Lock is tried last, so a missing field or clipboard returns without a lock that would need
    // undoing.
    if (KXactivefield == nullptr || KXclipboarddata == nullptr || !KXclipboarddata->Lock())
        return false;
    // Styled text keeps its runs.
    KXSharedString *styles = nullptr;
    if (KXclipboarddata->Contains(TRANSFER_TYPE_STYLES, false))
        styles = KXclipboarddata->Fetch(TRANSFER_TYPE_STYLES);
    if (styles != nullptr) {
        KXObject *objects = KXObject::unpickle(styles, KXactivefield->getstack());
        styles->Release();
        KXStyledText *text = objects != nullptr && objects->next() == objects
                                 ? dynamic_cast<KXStyledText *>(objects)
                                 : nullptr;
        if (text != nullptr) {
            // The lock is given up before the field changes, here and in the plain text path; by
            // then the contents are held outside the clipboard.
            KXclipboarddata->Unlock();
            // Grabbing empties the object, so the delete below does not touch the paragraphs
            // passed to the field.
            KXactivefield->pastestyled(text->grabparagraphs(KXactivefield));
            delete text;
            return true;
        }
        while (objects != nullptr) {
            KXObject *o = objects;
            o->remove(objects);
            delete o;
        }
    }
    KXSharedString *text = nullptr;
    if (KXclipboarddata->Contains(TRANSFER_TYPE_TEXT, true))
        text = KXclipboarddata->Fetch(TRANSFER_TYPE_TEXT);
    KXclipboarddata->Unlock();
    if (text == nullptr)
        return false;
    // The fetched data is released only after the paste, because the string is built from its
    // bytes.
    KXactivefield->pastetext(KXString(text->GetBytes(), text->GetLength()));
    text->Release();
    return true;
}
