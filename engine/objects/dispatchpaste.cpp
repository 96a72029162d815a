// The dispatcher's paste: what is on the clipboard goes into the default stack.
#include "dispatch.h"

#include "field.h"
#include "image.h"
#include "object.h"
#include "sellist.h"
#include "sharedstring.h"
#include "stack.h"
#include "styledtext.h"
#include "transferdata.h"

bool KXDispatch::dopaste(KXObject *&object, bool explicitpaste)
{
    object = nullptr;
    // Text goes into the field with the text focus; image data into the image holding the paint
    // selection. Otherwise the clipboard's objects are pasted, and the paste fails when none of
    // them found an owner.
    if (KXactivefield == nullptr && KXactiveimage != nullptr && KXclipboarddata != nullptr &&
        KXclipboarddata->Lock()) {
        KXSharedString *bytes = nullptr;
        if (KXclipboarddata->Contains(TRANSFER_TYPE_IMAGE, true))
            bytes = KXclipboarddata->Fetch(TRANSFER_TYPE_IMAGE);
        KXclipboarddata->Unlock();
        if (bytes != nullptr) {
            KXImage source;
            bool read = source.importbytes("", reinterpret_cast<const uint8_t *>(bytes->GetBytes()),
                                           bytes->GetLength(), nullptr, 0, KXCompression()) == IO_NORMAL;
            bytes->Release();
            if (read) {
                KXactiveimage->pasteimage(&source);
                return true;
            }
        }
    }
    if (KXactivefield != nullptr && KXclipboarddata != nullptr && KXclipboarddata->Lock()) {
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
                KXclipboarddata->Unlock();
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
        if (text != nullptr) {
            KXactivefield->pastetext(KXString(text->GetBytes(), text->GetLength()));
            text->Release();
            return true;
        }
    }
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr || (!explicitpaste && stack->gettool(stack) != T_POINTER))
        return false;
    if (KXclipboarddata == nullptr || !KXclipboarddata->Lock())
        return false;
    KXObject *objects = nullptr;
    if (KXclipboarddata->Contains(TRANSFER_TYPE_OBJECTS, false)) {
        KXSharedString *pickle = KXclipboarddata->Fetch(TRANSFER_TYPE_OBJECTS);
        if (pickle != nullptr) {
            objects = KXObject::unpickle(pickle, stack);
            pickle->Release();
        }
    }
    KXclipboarddata->Unlock();
    if (objects == nullptr)
        return false;

    if (KXselected != nullptr) {
        KXselected->clear(false);
        KXselected->setlocked(true);
    }
    while (objects != nullptr) {
        KXObject *o = objects;
        o->remove(objects);
        o->paste();
        if (o->getparent() != nullptr)
            object = o;
        else
            delete o;
    }
    if (KXselected != nullptr)
        KXselected->setlocked(false);
    // Objects that no owner took (a default stack that is not open for editing) were not
    // pasted: that is a failed paste, not an empty success.
    return object != nullptr;
}
