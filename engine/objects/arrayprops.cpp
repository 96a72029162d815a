// Setting an object's properties from an array: the array's keys name the properties.

#include "array.h"
#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "object.h"
#include "proptable.h"
#include "scriptcontext.h"
#include "scriptpoint.h"

#include <algorithm>
#include <utility>
#include <vector>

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
    // The kind's own properties go in the order of its list, so that a setting that resets
    // others (a button's style) comes before them; other keys follow as they come.
    size_t count = 0;
    const char *const *names = KXP_propertynames(object->gettype(), count);
    std::vector<std::pair<size_t, KXHashentry *>> entries;
    uint32_t index = 0;
    KXHashentry *entry = nullptr;
    while ((entry = getnextkey(index, entry)) != nullptr) {
        size_t rank = count;
        for (size_t i = 0; i < count; i++)
            if (KXString(entry->getkey()).equalnocase(KXString(names[i]))) {
                rank = i;
                break;
            }
        entries.emplace_back(rank, entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &e : entries) {
        entry = e.second;
        // An element without a value is one the source object could not give (the properties
        // array leaves it so): setting it would wipe the target's value.
        if (entry->value.isundefined())
            continue;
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
