// Setting an object's properties from an array: the array's keys name the properties.

#include "array.h"
#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "object.h"
#include "scriptcontext.h"
#include "scriptpoint.h"

// Each key that names a property sets that property of the object to the element's value.
// Failures of single properties are ignored: errors are locked out while the elements are
// applied, and the screen is locked so the changes are not drawn one by one.
bool KXVariableArray::setprops(uint32_t partid, KXObject *object)
{
    if (object == nullptr)
        return true;
    KXerrorlock++;
    KXlockscreen++;
    KXExecPoint ep(object);
    uint32_t index = 0;
    KXHashentry *entry = nullptr;
    while ((entry = getnextkey(index, entry)) != nullptr) {
        KXScriptPoint sp(entry->getkey());
        Symbol_type type;
        if (sp.next(type) != PS_NORMAL)
            continue;
        const LT *te = nullptr;
        if (sp.lookup(SP_FACTOR, te) != PS_NORMAL || te == nullptr || te->type != TT_PROPERTY)
            continue;
        entry->value.fetch(ep);
        object->setprop(partid, (Properties)te->which, ep, KXString("", 0), KXString("", 0), false);
        ep.clear();
    }
    KXlockscreen--;
    KXerrorlock--;
    return true;
}
