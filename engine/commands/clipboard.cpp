// cut, copy and paste, and the clipboard function.
#include "clipboard.h"

#include <vector>

#include "audioclip.h"
#include "card.h"
#include "chunk.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "image.h"
#include "keywords.h"
#include "lifeservices.h"
#include "object.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "sellist.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "targetlist.h"
#include "transferdata.h"
#include "variable.h"
#include "varref.h"
#include "videoclip.h"

namespace
{

// These three texts go into the result and are not execution errors, so the script carries on
// after them.
const char PROTECTED_TEXT[] = "can't cut object (stack is password protected)";
const char UNWRITABLE_TEXT[] = "unable to write to clipboard";
const char NOPASTE_TEXT[] = "can't paste (empty clipboard or locked destination)";

// One collected source object and the id of the card it was named through.
struct KXObjectRef {
    // Borrowed: the reference frees nothing, and a cut passes the object itself on.
    KXObject *object;
    uint32_t parid;
};

// Puts the objects on the clipboard as one pickle; a cut then deletes them. 0, or the number of
// the execution error the statement fails with.
uint16_t toclipboard(const std::vector<KXObjectRef> &objects, bool cut)
{
    // One context spans all the objects: it is started once, continued for each object in target
    // order, and stopping it yields the single pickle that is stored.
    KXPickleContext *context = KXObject::startpickling();
    for (const KXObjectRef &ref : objects) {
        // A card is its own card: its controls carry their records for it alone.
        uint32_t partid = ref.object->gettype() == CT_CARD ? ref.object->getid() : ref.parid;
        KXObject::continuepickling(context, ref.object, partid);
    }
    // Storing comes before any deletion, so a cut that could not reach the clipboard leaves its
    // originals in place. The source object is passed along only when there is exactly one.
    KXObjectsStore stored =
        KXStoreObjects(KXObject::stoppickling(context), objects.size() == 1 ? objects[0].object : nullptr);
    if (stored == OBJECTS_NO_MEMORY)
        return EE_NOMEMORY;
    // Returning 0 here means the statement succeeds with the reason in the result, and the early
    // return also skips the deletions of a cut.
    if (stored == OBJECTS_NOT_WRITTEN) {
        KXU_setresult(UNWRITABLE_TEXT);
        return 0;
    }
    if (cut)
        for (const KXObjectRef &ref : objects) {
            KXObject *object = ref.object;
            // An object that refuses deletion stays where it is although its copy is already on
            // the clipboard; the others are still cut.
            if (!object->del())
                continue;
            // A stack is taken off the list of stacks to destroy before it joins the deletion
            // list, so that only one of the two holds it.
            if (object->gettype() == CT_STACK && KXtodestroy != nullptr)
                KXtodestroy->remove(static_cast<KXStack *>(object));
            // Deletion is deferred through the list, since the object may still be running a
            // handler.
            object->appendto(KXtodelete);
        }
    return 0;
}

// Copies (or, for clips, moves) the objects into a stack, card or group. 0, or the number of
// the execution error the statement fails with; the long id of the last new object goes into
// "it".
uint16_t tocontainer(const std::vector<KXObjectRef> &objects, KXObject *dest, bool cut, KXExecPoint &ep,
                     KXVarref *it)
{
    // Clips and cards go to this stack whatever the destination is; only controls are attached to
    // the destination itself or to its current card.
    KXStack *deststack = dest->getstack();
    KXObject *made = nullptr;
    uint16_t code = 0;
    for (const KXObjectRef &ref : objects) {
        KXObject *object = ref.object;
        Chunk_term type = object->gettype();
        if (type == CT_AUDIO_CLIP) {
            KXAudioClip *clip = static_cast<KXAudioClip *>(object);
            // A cut moves the clip object itself, taking it out of its old stack first so that two
            // stacks do not hold it. A copy builds a new clip and leaves the source alone.
            if (cut) {
                KXStack *from = clip->getstack();
                if (from != nullptr)
                    from->removeaclip(clip);
                deststack->appendaclip(clip);
                made = clip;
            } else {
                KXAudioClip *copy = new KXAudioClip(*clip);
                deststack->appendaclip(copy);
                made = copy;
            }
        } else if (type == CT_VIDEO_CLIP) {
            KXVideoClip *clip = static_cast<KXVideoClip *>(object);
            if (cut) {
                KXStack *from = clip->getstack();
                if (from != nullptr)
                    from->removevclip(clip);
                deststack->appendvclip(clip);
                made = clip;
            } else {
                KXVideoClip *copy = new KXVideoClip(*clip);
                deststack->appendvclip(copy);
                made = copy;
            }
        } else if (type == CT_CARD) {
            // A cut into a container moves no card.
            if (cut)
                continue;
            // The clone is made with the destination as the default stack. The old default is put
            // back right after it, before the outcome is looked at, so a failed clone does not
            // leave it changed.
            KXStack *olddefault = KXdefaultstackptr;
            KXdefaultstackptr = deststack;
            deststack->stopedit();
            KXCard *copy = static_cast<KXCard *>(object)->clone(true, true);
            KXdefaultstackptr = olddefault;
            // A failed clone leaves made at the previous object, so "it" still names something
            // that exists.
            if (copy != nullptr)
                made = copy;
        } else if (type >= CT_GROUP && type <= CT_WIDGET && type != CT_LAYER && type != CT_MAGNIFIER) {
            // A cut into a container moves no control.
            if (cut)
                continue;
            KXObject *owner = dest;
            // A stack cannot own a control directly, so its current card does. Without one the
            // loop stops with an error, and objects handled earlier stay where they were put.
            if (dest->gettype() == CT_STACK) {
                owner = deststack->getcurcard();
                if (owner == nullptr) {
                    code = EE_CLIPBOARD_BADDEST;
                    break;
                }
            }
            KXControl *control = static_cast<KXControl *>(object);
            KXStack *oldstack = control->getstack();
            // The lock is a count, so a lock already held by the script survives the matching
            // decrement. The copy is attached and adjusted unseen, then drawn once after the count
            // is lowered.
            KXlockscreen++;
            KXControl *copy = control->clone();
            // The id is cleared before attaching, so the copy cannot enter the destination under
            // the source's id.
            copy->setid(0);
            KXL_attach(copy, owner, KXL_PLACED);
            // Font indexes are tied to a stack, so they need redoing from the source stack only
            // when the copy has changed stacks.
            if (oldstack != deststack)
                copy->resetfontindex(oldstack);
            KXlockscreen--;
            copy->redrawme(copy->getrect(), false);
            made = copy;
        } else {
            code = EE_CLIPBOARD_BADOBJ;
            break;
        }
    }
    // This also runs after an error broke the loop, so "it" then names the last object made before
    // the failure. The separate execution point keeps the long id out of the caller's value.
    if (made != nullptr) {
        KXExecPoint idep(ep);
        if (made->getprop(0, P_LONG_ID, idep, KXString(), false) == ES_NORMAL && it != nullptr)
            it->set(idep);
    }
    return code;
}

} // namespace

// The position arguments are unnamed because no path here reports an error.
Exec_stat KXC_cutorcopyselection(bool cut, uint16_t, uint16_t)
{
    // A field's text selection and an image's paint selection come first.
    if (KXactivefield != nullptr) {
        if (cut)
            KXactivefield->cuttext();
        else
            KXactivefield->copytext();
        return ES_NORMAL;
    }
    if (KXactiveimage != nullptr) {
        if (cut)
            KXactiveimage->cutimage();
        else
            KXactiveimage->copyimage();
        return ES_NORMAL;
    }
    // Objects are the last choice, and with nothing selected at all the command quietly succeeds.
    if (KXselected != nullptr) {
        if (cut)
            KXselected->cut();
        else
            KXselected->copy();
    }
    return ES_NORMAL;
}

// The object starts null and is returned as dopaste leaves it, so callers must test it even after
// a paste that worked. A missing dispatcher is treated like a refused paste.
KXObject *KXC_paste()
{
    KXObject *object = nullptr;
    if (KXdispatcher == nullptr || !KXdispatcher->dopaste(object, true)) {
        KXU_setresult(NOPASTE_TEXT);
        return nullptr;
    }
    return object;
}

// ---------------------------------------------------------------------------------------------
// cut and copy

KXClipboardCmd::~KXClipboardCmd()
{
    deletetargets(&targets);
    delete dest;
    delete it;
}

Parse_stat KXClipboardCmd::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // The targets, read without reporting: when they do not read, there are none.
    KXT_readoptionaltargets(*this, sp, targets);
    if (sp.skip_token(SP_FACTOR, TT_TO) == PS_NORMAL) {
        dest = new KXChunk(0);
        if (dest->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_CLIPBOARD_BADDEST, sp);
    }
    // The reference to "it" is resolved while parsing, for exec to fill when objects go into a
    // destination.
    return getit(sp, it);
}

Exec_stat KXClipboardCmd::exec(KXExecPoint &ep)
{
    bool cut = iscut();
    if (targets == nullptr)
        return KXC_cutorcopyselection(cut, line, column);

    // A text chunk has to be the only target. Text goes through the field's own cut and copy by
    // character range, not through the object list below.
    if (targets->istextchunk()) {
        if (targets->next != nullptr)
            return KXE_execerror(EE_CLIPBOARD_BADTEXT, line, column);
        KXField *field = nullptr;
        uint32_t parid, start, end;
        if (!targets->marktextchunk(ep, field, parid, start, end))
            return KXE_execerror(EE_CLIPBOARD_NOTFIELDTEXT, line, column);
        if (cut)
            field->cuttextindex(parid, int32_t(start), int32_t(end));
        else
            field->copytextindex(parid, int32_t(start), int32_t(end));
        return ES_NORMAL;
    }

    // All targets are resolved before the first is touched, so a bad reference fails the statement
    // with nothing copied or deleted.
    std::vector<KXObjectRef> objects;
    for (KXChunk *t = targets; t != nullptr; t = t->next) {
        if (t->istextchunk())
            return KXE_execerror(EE_CLIPBOARD_BADTEXT, line, column);
        KXObject *object = nullptr;
        uint32_t parid = 0;
        if (t->getobj(ep, object, parid, true) != ES_NORMAL || object == nullptr)
            return KXE_execerror(EE_CLIPBOARD_BADOBJ, line, column);
        KXStack *stack = object->getstack();
        // An object of a locked stack is left out and noted in the result while the rest go on:
        // three targets with the second one locked give two objects.
        if (stack != nullptr && !stack->iskeyed()) {
            KXU_setresult(PROTECTED_TEXT);
            continue;
        }
        objects.push_back({object, parid});
    }

    KXObject *destobj = nullptr;
    if (dest != nullptr) {
        uint32_t parid = 0;
        if (dest->getobj(ep, destobj, parid, true) != ES_NORMAL || destobj == nullptr)
            return KXE_execerror(EE_CLIPBOARD_BADDEST, line, column);
        Chunk_term desttype = destobj->gettype();
        // A stack takes any type, while a card or group takes only types ranked after CT_CARD, so
        // a card into a card fails. One misfit stops the statement before the first object moves.
        for (const KXObjectRef &ref : objects) {
            bool fits = desttype == CT_STACK ||
                        ((desttype == CT_CARD || desttype == CT_GROUP) && ref.object->gettype() > CT_CARD);
            if (!fits)
                return KXE_execerror(EE_CLIPBOARD_BADMIX, line, column);
        }
    }
    // This happens when each target was protected. Returning here keeps an empty pickle from
    // replacing what the clipboard holds.
    if (objects.empty())
        return ES_NORMAL;

    uint16_t code =
        destobj != nullptr ? tocontainer(objects, destobj, cut, ep, it) : toclipboard(objects, cut);
    if (code != 0)
        return KXE_execerror(code, line, column);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// paste

KXPasteCmd::~KXPasteCmd()
{
    delete it;
}

Parse_stat KXPasteCmd::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    return getit(sp, it);
}

Exec_stat KXPasteCmd::exec(KXExecPoint &ep)
{
    KXObject *object = KXC_paste();
    // A null object leaves "it" as it was; when the paste failed, KXC_paste has already set the
    // result.
    if (object != nullptr) {
        KXExecPoint idep(ep);
        if (object->getprop(0, P_LONG_ID, idep, KXString(), false) == ES_NORMAL)
            it->set(idep);
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// the clipboard

Exec_stat KXClipboard::eval(KXExecPoint &ep)
{
    // Without the lock nothing may be asked of the clipboard, so the function answers empty and
    // explains itself in the result. Past this point there is no return before the Unlock.
    if (KXclipboarddata == nullptr || !KXclipboarddata->Lock()) {
        ep.clear();
        KXU_setresult("unable to access clipboard");
        return ES_NORMAL;
    }
    const char *kind;
    // The clipboard can offer several kinds at once and the first match wins: objects accompanied
    // by text answer "objects".
    if (KXclipboarddata->Contains(TRANSFER_TYPE_FILES, false))
        kind = "files";
    else if (KXclipboarddata->Contains(TRANSFER_TYPE_OBJECTS, false))
        kind = "objects";
    else if (KXclipboarddata->Contains(TRANSFER_TYPE_IMAGE, true))
        kind = "image";
    else if (KXclipboarddata->Contains(TRANSFER_TYPE_PRIVATE, false))
        kind = "private";
    else if (KXclipboarddata->Contains(TRANSFER_TYPE_TEXT, true))
        kind = "text";
    else
        kind = "empty";
    KXclipboarddata->Unlock();
    ep.setsvalue(KXString(kind));
    return ES_NORMAL;
}
