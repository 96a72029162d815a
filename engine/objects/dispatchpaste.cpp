// The dispatcher's paste: what is on the clipboard goes into the default stack.
#include "dispatch.h"

#include "kindhooks.h"
#include "object.h"
#include "sellist.h"
#include "sharedstring.h"
#include "stack.h"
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
            bool pasted = KXkindhooks.pasteimage(bytes);
            bytes->Release();
            if (pasted)
                return true;
        }
    }
    if (KXactivefield != nullptr && KXkindhooks.pastetext())
        return true;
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
