// Object lookup in a stack: controls and clips by id or name, first in the stack, then in the
// other stacks of its family, then through the dispatcher; stacks by name, number, id or through
// the stackFiles list (which may load a file); adding clips to a stack; and the button an
// object's behaviour names, found by its stack's and main stack's names and its id.
#include "control.h"
#include "dispatch.h"
#include "group.h"
#include "numconv.h"
#include "parentscript.h"
#include "stack.h"
#include "util.h"

namespace
{

bool isclip(Chunk_term type)
{
    return type == CT_AUDIO_CLIP || type == CT_VIDEO_CLIP;
}

// The object of the type by id or name among one stack's clips or controls.
KXObject *ownobjid(KXStack *stack, Chunk_term type, uint32_t id)
{
    if (isclip(type))
        return stack->getAVid(type, id);
    return stack->getcontrolid(type, id, false);
}

KXObject *ownobjname(KXStack *stack, Chunk_term type, const KXString &name)
{
    if (isclip(type))
        return stack->getAVname(type, name);
    return stack->getcontrolname(type, name);
}

} // namespace

KXControl *KXStack::indexedcontrol(uint32_t id)
{
    // The index is built at the first lookup after dropcontrolids and then reused, with the groups
    // counted in the same pass.
    if (!controlidsvalid) {
        controlids.clear();
        indexedgroups = 0;
        for (KXControl *c : KXRing(controls)) {
            controlids.emplace(c->getid(), c);
            if (c->gettype() == CT_GROUP)
                indexedgroups++;
        }
        controlidsvalid = true;
    }
    auto it = controlids.find(id);
    return it != controlids.end() ? it->second : nullptr;
}

void KXStack::dropcontrolids()
{
    // The index holds bare pointers under the ids they had when it was built, so it has to be
    // dropped when a control goes away or changes its id. The next lookup builds it again.
    controlids.clear();
    controlidsvalid = false;
    controlsgone++;
}

bool KXStack::mayholdgroups()
{
    // While a group is being edited the answer is yes without counting.
    if (editing != nullptr)
        return true;
    // Called only to bring indexedgroups up to date; the control it returns does not matter.
    indexedcontrol(0);
    return indexedgroups != 0;
}

KXControl *KXStack::getcontrolname(Chunk_term type, const KXString &name)
{
    // Walks the ring, so among controls that match the name the first in ring order is found.
    for (KXControl *c : KXRing(controls))
        if (c->findname(type, name) != nullptr)
            return c;
    return nullptr;
}

KXObject *KXStack::getAVid(Chunk_term type, uint32_t id)
{
    // Any type other than an audio clip reads the video ring, so callers must sort out other types
    // first, as ownobjid and ownobjname do through isclip.
    KXObject *ring = type == CT_AUDIO_CLIP ? aclips : vclips;
    for (KXObject *o : KXRing(ring))
        if (o->getid() == id)
            return o;
    return nullptr;
}

KXObject *KXStack::getAVname(Chunk_term type, const KXString &name)
{
    KXObject *ring = type == CT_AUDIO_CLIP ? aclips : vclips;
    for (KXObject *o : KXRing(ring))
        if (KXU_matchname(name, type, o->getname()))
            return o;
    return nullptr;
}

KXObject *KXStack::getobjid(Chunk_term type, uint32_t id)
{
    if (id == 0)
        return nullptr;
    // The nearest match wins: this stack, then its family with the main stack first, then whatever
    // the dispatcher finds.
    KXObject *found = ownobjid(this, type, id);
    if (found == nullptr)
        found = getsubstackobjid(type, id);
    if (found == nullptr && KXdispatcher != nullptr)
        found = KXdispatcher->getobjid(type, id);
    return found;
}

KXObject *KXStack::getobjname(Chunk_term type, const KXString &name)
{
    uint32_t id;
    if (KXU_stoui4(name, id)) {
        // The id search runs through the whole chain before any name is compared. For "12", an
        // object with id 12 in another stack of the family wins over one named "12" in this stack;
        // the name counts only when no such id exists.
        KXObject *byid = getobjid(type, id);
        if (byid != nullptr)
            return byid;
    }
    KXObject *found = ownobjname(this, type, name);
    if (found == nullptr)
        found = getsubstackobjname(type, name);
    if (found == nullptr && KXdispatcher != nullptr)
        found = KXdispatcher->getobjname(type, name);
    return found;
}

KXObject *KXStack::getsubstackobjid(Chunk_term type, uint32_t id)
{
    KXStack *main = getmainstack();
    KXObject *found = ownobjid(main, type, id);
    // The test at the top of the loop also covers a hit in the main stack, so its substacks are
    // searched only when it has none.
    for (KXStack *s : KXRing(main->substacks)) {
        if (found != nullptr)
            break;
        found = ownobjid(s, type, id);
    }
    return found;
}

KXObject *KXStack::getsubstackobjname(Chunk_term type, const KXString &name)
{
    KXStack *main = getmainstack();
    KXObject *found = ownobjname(main, type, name);
    for (KXStack *s : KXRing(main->substacks)) {
        if (found != nullptr)
            break;
        found = ownobjname(s, type, name);
    }
    return found;
}

KXStack *KXStack::findsubstackname(const KXString &name)
{
    if (findname(CT_STACK, name) != nullptr)
        return this;
    // A number counts this stack's own substacks; a name searches the whole family.
    uint32_t n;
    bool number = KXU_stoui4(name, n);
    KXStack *from = number ? this : getmainstack();
    if (number) {
        // For "2" the counter reaches 0 at the second substack. A number past the last one gives
        // null and is not tried as a name.
        for (KXStack *s : KXRing(from->substacks))
            if (--n == 0)
                return s;
        return nullptr;
    }
    for (KXStack *s : KXRing(from->substacks))
        if (s->findname(CT_STACK, name) != nullptr)
            return s;
    return nullptr;
}

KXStack *KXStack::findstackname(const KXString &name)
{
    KXStack *found = findsubstackname(name);
    if (found == nullptr && KXdispatcher != nullptr)
        found = KXdispatcher->findstackname(name);
    return found;
}

KXStack *KXStack::findsubstackid(uint32_t id)
{
    // Without this check, 0 would match any stack whose altid is 0.
    if (id == 0)
        return nullptr;
    if (altid == id)
        return this;
    // The substacks of the main stack are compared, so a substack also finds its siblings.
    for (KXStack *s : KXRing(getmainstack()->substacks))
        if (s->altid == id)
            return s;
    return nullptr;
}

KXStack *KXStack::findstackid(uint32_t id)
{
    if (id == 0)
        return nullptr;
    KXStack *found = findsubstackid(id);
    if (found == nullptr && KXdispatcher != nullptr)
        found = KXdispatcher->findstackid(id);
    return found;
}

KXStack *KXStack::findstackfile(const KXString &name)
{
    char *file = getstackfile(name);
    if (file == nullptr || KXdispatcher == nullptr) {
        // The name belongs to this method and is freed on each way out; delete[] accepts null, so
        // both conditions can share this branch.
        delete[] file;
        return nullptr;
    }
    KXStack *loaded = nullptr;
    IO_stat stat = KXdispatcher->loadfile(file, loaded);
    delete[] file;
    if (stat != IO_NORMAL || loaded == nullptr)
        return nullptr;
    // The name may be that of the loaded stack or of one of its substacks. If neither matches, the
    // file's own stack is the answer, since the list gave this file for the name.
    KXStack *sub = loaded->findsubstackname(name);
    return sub != nullptr ? sub : loaded;
}

void KXStack::appendaclip(KXObject *clip)
{
    clip->appendto(aclips);
    // The clip gets a new id from this stack, replacing the one it came with, so code that refers
    // to it by id must read the id after this call.
    clip->setid(newid());
    clip->setparent(this);
}

void KXStack::appendvclip(KXObject *clip)
{
    clip->appendto(vclips);
    clip->setid(newid());
    clip->setparent(this);
}

// ---- behaviours ----

bool KXObject::resolveparentscript()
{
    // A chain of behaviours that leads back to itself is followed only so far.
    static uint16_t depth = 0;
    if (parent_script == nullptr)
        return true;
    KXParentScript *behaviour = parent_script->GetParent();
    // A reference blocked by an earlier failure is not looked up again.
    if (behaviour == nullptr || behaviour->IsBlocked())
        return true;
    KXStack *stack = KXdispatcher != nullptr ? KXdispatcher->findprecisestack(behaviour->GetObjectStack(),
                                                                              behaviour->GetObjectMainstack())
                                             : nullptr;
    KXControl *button =
        stack != nullptr ? stack->getcontrolid(CT_BUTTON, behaviour->GetObjectId(), true) : nullptr;
    if (button == nullptr) {
        // A behaviour that cannot be found is not an error: the reference is blocked and the
        // object carries on without it.
        behaviour->Block();
        return true;
    }
    behaviour->Resolve(button);
    // The depth is shared by the nested calls. The outermost runs at 0 and the one at 64 still
    // resolves its own button but goes no deeper, so a loop ends after 65 objects.
    if (depth >= 64)
        return true;
    depth++;
    // The button may have a behaviour of its own, which is resolved in turn. The depth must be
    // lowered again afterwards, or later calls would start with less room.
    bool ok = button->resolveparentscript();
    depth--;
    return ok;
}
