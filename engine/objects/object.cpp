// The object base class: construction, copying, destruction, opening and closing, and the defaults
// of the virtual operations. The flags and the slot arrays are objectstate.cpp's, the slots'
// properties objectslots.cpp's and the object's font stackfonts.cpp's.
#include "object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "group.h"
#include "handlerlist.h"
#include "kindhooks.h"
#include "kinds.h"
#include "parentscript.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "sockets.h"
#include "stack.h"
#include "tracing.h"
#include "uidc.h"
#include "undolist.h"
#include "util.h"
#include "variable.h"

// Gives each object a lifecycle counted by opened: the first open takes an id, screen colours and
// pattern pixmaps, the last close gives the pixmaps back and leaves menu and selection.
// Destruction runs the remaining closes, then clears the global pointers and lists that still
// refer to the object, and frees its own memory last. Questions an object can't answer alone, such
// as its stack, visibility or an image by id, climb the parent chain. Much of the rest is fallback
// behaviour for derived kinds, and the visitor entries at the end hand specific kinds on to more
// general ones.
KXObject *KXObject::attachedmenu = nullptr;
uint8_t KXObject::menudepth = 0;
int16_t KXObject::startx = 0;
int16_t KXObject::starty = 0;
const uint8_t KXObject::dashlist[2] = {4, 4};

namespace
{

// A deep copy of a chain of custom property sets (names and values, same order).
KXVariable *copysets(const KXVariable *source)
{
    // tail holds the address of the link to fill next, first the head and then each copy's next,
    // so appending needs no special case for the first set and order is kept. A null source gives
    // null. If a set can't be created, the copying stops and the sets made so far are returned.
    KXVariable *first = nullptr;
    KXVariable **tail = &first;
    for (const KXVariable *v = source; v != nullptr; v = v->next) {
        KXVariable *c = KXVariable::createwithname(v->name);
        if (c == nullptr)
            break;
        c->value.copy(v->value);
        *tail = c;
        tail = &c->next;
    }
    return first;
}

} // namespace

// An obj_id of 0 means that no id has been given yet; the first open asks the stack for one. The
// null arrays go with the zero counts, so loops over colours and patterns do nothing.
KXObject::KXObject()
    : obj_id(0), parent(nullptr), name(nullptr), flags(F_OBJECT_DEFAULT), rect{0, 0, 0, 0}, colors(nullptr),
      colornames(nullptr), patternids(nullptr), patterns(nullptr), script(nullptr), hlist(nullptr),
      props(nullptr), state(0), fontindex(0), fontheight(0), dflags(0), ncolors(0), npatterns(0), altid(0),
      hashandlers(0), opened(0), scriptdepth(0), borderwidth(2), shadowoffset(4), ink(3), extraflags(0),
      blendlevel(100), tooltip(nullptr), parent_script(nullptr)
{
}

// The copy owns duplicates of the strings and property sets, because both objects free theirs on
// destruction. What belongs to the source's live existence is reset: id, open count, script depth,
// handler list and selected state. The copy therefore starts closed and gets its own id when first
// opened.
KXObject::KXObject(const KXObject &source)
    : KXDLlist(source), obj_id(0), parent(source.parent), name(KXU_newcopy(source.name)), flags(source.flags),
      rect(source.rect), colors(nullptr), colornames(nullptr), patternids(nullptr), patterns(nullptr),
      script(KXU_newcopy(source.script)), hlist(nullptr), props(copysets(source.props)),
      state(source.state & ~(uint32_t)CS_SELECTED), fontindex(source.fontindex),
      fontheight(source.fontheight), dflags(source.dflags), ncolors(source.ncolors),
      npatterns(source.npatterns), altid(source.altid), hashandlers(0), opened(0), scriptdepth(0),
      borderwidth(source.borderwidth), shadowoffset(source.shadowoffset), ink(source.ink),
      extraflags(source.extraflags), blendlevel(source.blendlevel), tooltip(KXU_newcopy(source.tooltip)),
      parent_script(nullptr)
{
    // A source without a parent yields a copy owned by the default stack, so the copy's upward
    // walks have somewhere to go.
    if (parent == nullptr)
        parent = KXdefaultstackptr;
    if (ncolors > 0) {
        // Both arrays share the index and the length ncolors. The count was already copied in the
        // initialiser list, so they have to be filled here before anything loops over them.
        colors = new KXColor[ncolors];
        colornames = new char *[ncolors];
        for (uint16_t i = 0; i < ncolors; i++) {
            colors[i] = source.colors[i];
            colornames[i] = KXU_newcopy(source.colornames[i]);
        }
    }
    if (npatterns > 0) {
        patternids = new uint32_t[npatterns];
        patterns = new drawable *[npatterns];
        for (uint16_t i = 0; i < npatterns; i++) {
            patternids[i] = source.patternids[i];
            patterns[i] = nullptr; // filled when the copy opens
        }
    }
    // The behaviour link is cloned for the copy, not shared, since each object releases its own
    // parent_script in its destructor.
    if (source.parent_script != nullptr)
        parent_script = source.parent_script->Clone(this);
}

// References held elsewhere are dropped while the object's fields are still intact, and the memory
// goes at the end. A new global or list that can point at an object needs its own clearing step
// here.
KXObject::~KXObject()
{
    // Derived destructors have already run, so this calls KXObject::close and no override. Each
    // pass lowers opened by one; an object opened three times takes three passes, and only the
    // last does the closing work.
    while (opened > 0)
        close();
    if (parent_script != nullptr) {
        parent_script->Release();
        parent_script = nullptr;
    }
    // Objects that use this one as their behaviour forget it: their uses stay unbound.
    if (state & CS_IS_PARENTSCRIPT)
        KXParentScript::FlushObject(this);
    // The index is bounded by the array size as well as by the breakpoint count. Matching entries
    // keep their place and lose only their object, so the other breakpoints don't shift.
    for (uint16_t i = 0; i < KXnbreakpoints && i < KX_MAX_BREAKPOINTS; i++)
        if (KXbreakpoints[i].object == this)
            KXbreakpoints[i].object = nullptr;
    if (KXerrorptr == this)
        KXerrorptr = nullptr;
    // Sockets whose messages came here close with it.
    IO_freeobject(this);
    if (KXerrorlockptr == this)
        KXerrorlockptr = nullptr;
    if (state & CS_MENU_ATTACHED)
        closemenu(false, true);
    if (attachedmenu == this) {
        // The menu stack goes while attached: its object no longer has a menu.
        attachedmenu = nullptr;
        // menudepth is an unsigned 8-bit count, so lowering it from 0 would wrap to 255.
        if (menudepth > 0)
            menudepth--;
        // The object that showed the menu is a different one from the menu being destroyed, so its
        // attached bits must be cleared before the pointer to it is dropped below.
        if (KXmenuobjectptr != nullptr)
            KXmenuobjectptr->setstate(false, CS_MENU_ATTACHED | CS_MENU_ATTACHED_PRESS);
        if (KXdispatcher != nullptr)
            KXdispatcher->removemenu();
        KXmenuobjectptr = nullptr;
    }
    if (KXmenuobjectptr == this)
        KXmenuobjectptr = nullptr;
    if (KXdragtargetptr == this)
        KXdragtargetptr = nullptr;
    if (KXdragsource == this)
        KXdragsource = nullptr;
    if ((KXObject *)KXdragdest == this)
        KXdragdest = nullptr;
    if ((KXObject *)KXdropfield == this)
        KXdropfield = nullptr;
    if ((KXObject *)KXactivefield == this)
        KXactivefield = nullptr;
    if ((KXObject *)KXactiveimage == this)
        KXactiveimage = nullptr;
    // Still in the selection (selected while closed): it leaves it, with no script run on an
    // object that is going away.
    if (KXselected != nullptr && KXselected->isselected(this)) {
        state |= CS_NO_MESSAGES;
        KXselected->remove(this);
    }
    KXscreen_cancelmessageobject(this, nullptr);
    if (KXeventloop != nullptr)
        KXeventloop->stopmove(this, false);
    // This marks the entries as removed and leaves them in the ring; see removefrom.
    removefrom(KXfrontscripts);
    removefrom(KXbackscripts);
    if (KXundos != nullptr)
        KXundos->freeobject(this);
    delete hlist;
    hlist = nullptr;
    delete[] name;
    freeslots();
    delete[] script;
    freepropsets();
    delete[] tooltip;
}

// A null or empty name is stored as null, so code reading name must allow for that.
void KXObject::setname_cstring(const char *n)
{
    // The old buffer is freed only after the copy is made, so n may point into the current name.
    char *old = name;
    name = (n == nullptr || *n == '\0') ? nullptr : KXU_newcopy(n);
    delete[] old;
}

// ---------------------------------------------------------------------------------------------
// Default virtual operations

Chunk_term KXObject::gettype() const
{
    return (Chunk_term)0;
}

// A type with no entry in the kind table, which may include the base's own type 0, is reported as
// "control".
const char *KXObject::gettypestring()
{
    const KXKind *kind = KXK_kind(gettype());
    return kind != nullptr ? kind->word : "control";
}

bool KXObject::visit(KXVisitStyle, KXObjectVisitor *visitor)
{
    return visitor->OnObject(this);
}

// Opens nest: after two opens and one close, opened is 1 and the resources are still held. Only
// the change from 0 to 1 does the work below.
void KXObject::open()
{
    opened++;
    if (opened != 1)
        return;
    // An id already present is kept across closing and reopening. With no stack to ask, the id
    // stays 0 and the next first open tries again.
    if (obj_id == 0) {
        KXStack *s = getstack();
        if (s != nullptr)
            obj_id = s->newid();
    }
    // The colours get their pixels on the screen (a stack read from a file, or coloured while
    // closed, has none yet).
    for (uint16_t i = 0; i < ncolors; i++)
        KXscreen->alloccolor(colors[i], false);
    // The patterns take their pixmaps from the cache.
    for (uint16_t i = 0; i < npatterns; i++)
        patterns[i] = KXkindhooks.allocpattern(patternids[i], this);
}

// The first match wins, so an image in the stack of a behaviour hides one with the same id in the
// object's own stack. Behaviours of nearer owners are tried before those of farther ones. The
// result is null when no stack has the id.
KXControl *KXObject::resolveimage(uint32_t id)
{
    // The stacks of the behaviours along the owner chain, then the object's own stack.
    for (KXObject *o = this; o != nullptr; o = o->getparent()) {
        KXObject *behaviour = o->getparentscript() != nullptr ? o->getparentscript()->GetObject() : nullptr;
        KXStack *s = behaviour != nullptr ? behaviour->getstack() : nullptr;
        KXObject *image = s != nullptr ? s->getobjid(CT_IMAGE, id) : nullptr;
        if (image != nullptr)
            return static_cast<KXControl *>(image);
    }
    KXStack *s = getstack();
    KXObject *image = s != nullptr ? s->getobjid(CT_IMAGE, id) : nullptr;
    return image != nullptr ? static_cast<KXControl *>(image) : nullptr;
}

KXObject *KXObject::copyclip() const
{
    return nullptr;
}

KXSharedString *KXObject::getclipboardimage()
{
    return nullptr;
}

// Undoes one open; surplus calls on a closed object return at once, which keeps the unsigned count
// from wrapping. Only the change from 1 to 0 releases anything.
void KXObject::close()
{
    if (opened == 0)
        return;
    opened--;
    if (opened != 0)
        return;
    // The menu is closed while the object still has its patterns and handler list.
    if (state & CS_MENU_ATTACHED)
        closemenu(false, true);
    // The ids in patternids stay, so the next open can fetch the pixmaps again.
    for (uint16_t i = 0; i < npatterns; i++)
        if (patterns != nullptr)
            KXkindhooks.freepattern(patterns[i]);
    if (KXselected != nullptr && KXselected->isselected(this))
        KXselected->remove(this);
    state &= ~(uint32_t)CS_SELECTED;
    // The handler list is dropped only when no script of this object is running (scriptdepth 0)
    // and the list reports no variables, since deleting it would pull it from under a running
    // handler or lose their values. The script text itself is kept.
    if (KXfreescripts && scriptdepth == 0 && hlist != nullptr && hlist->getnvars() == 0) {
        delete hlist;
        hlist = nullptr;
    }
}

void KXObject::kfocus() {}

// Accepts focus only if traversal is on, the object isn't disabled and it is visible or invisibles
// are being shown. An object that already has the focus answers false, so a search moves on past
// it.
bool KXObject::kfocusnext(bool)
{
    return (flags & F_TRAVERSAL_ON) && !(state & CS_KFOCUSED) && ((flags & F_VISIBLE) || KXshowinvisibles) &&
           !(flags & F_DISABLED);
}

bool KXObject::kfocusprev(bool)
{
    return (flags & F_TRAVERSAL_ON) && !(state & CS_KFOCUSED) && ((flags & F_VISIBLE) || KXshowinvisibles) &&
           !(flags & F_DISABLED);
}

void KXObject::kunfocus() {}

// Passed up the parent chain until an override handles it; with no parent left, the request is
// dropped.
void KXObject::mfocustake(KXControl *target)
{
    if (parent != nullptr)
        parent->mfocustake(target);
}

void KXObject::munfocus() {}

bool KXObject::doubledown(uint16_t)
{
    return false;
}

bool KXObject::doubleup(uint16_t)
{
    return false;
}

// The base knows of nothing lying above the control, so it asks its parent, and the top of the
// chain answers true.
bool KXObject::clearabove(KXControl *control, const KXRectangle &r)
{
    if (parent == nullptr)
        return true;
    return parent->clearabove(control, r);
}

// Both dimensions of the overlap must be non-zero: an overlap 5 wide and 0 high doesn't count.
// Visibility takes the enclosing groups into account through isvisible.
bool KXObject::covers(const KXRectangle &r)
{
    if (!isvisible() && !KXshowinvisibles)
        return false;
    KXRectangle i = KXU_intersect_rect(rect, r);
    return i.width != 0 && i.height != 0;
}

// Reaching this means that a kind without its own drawing was asked to draw. The empty string
// stands in for a null name, which %s can't take.
void KXObject::redrawme(const KXRectangle &, bool)
{
    fprintf(stderr, "Object: ERROR tried to redraw object %s\n", name != nullptr ? name : "");
}

uint16_t KXObject::gettransient() const
{
    return 0;
}

void KXObject::setrect(const KXRectangle &nrect)
{
    rect = nrect;
}

void KXObject::select()
{
    state |= CS_SELECTED;
}

void KXObject::deselect()
{
    state &= ~(uint32_t)CS_SELECTED;
}

// The false result tells the caller that nothing was deleted; kinds that can be deleted override
// this.
bool KXObject::del()
{
    fprintf(stderr, "Object: ERROR tried to delete %s\n", name != nullptr ? name : "");
    return false;
}

void KXObject::paste()
{
    fprintf(stderr, "Object: ERROR tried to paste %s\n", name != nullptr ? name : "");
}

void KXObject::undo(_Ustruct *)
{
    fprintf(stderr, "Object: ERROR tried to undo %s\n", name != nullptr ? name : "");
}

void KXObject::freeundo(_Ustruct *) {}

// Climbs through the parents until an override answers. An object with no parent falls back to the
// default stack, which may itself be null, so callers test the result.
KXStack *KXObject::getstack()
{
    if (parent == nullptr)
        return KXdefaultstackptr;
    return parent->getstack();
}

void KXObject::recompute() {}

// ---------------------------------------------------------------------------------------------
// Flags, state and slots

void KXObject::setscripttext(char *text)
{
    // Takes ownership of text, which must come from new[] and must not be the current script, as
    // that buffer is freed first. The handler list and handler bits belong to the old text and go
    // with it. Passing null removes the script and clears F_SCRIPT.
    delete[] script;
    script = text;
    delete hlist;
    hlist = nullptr;
    hashandlers = 0;
    setflag(text != nullptr, F_SCRIPT);
}

// ---------------------------------------------------------------------------------------------
// Queries over the owner chain

KXParentScript *KXObject::getparentscript() const
{
    // Null means either that no behaviour is set or that the link has no parent bound to it.
    return parent_script != nullptr ? parent_script->GetParent() : nullptr;
}

// A cardid of 0 asks for the stack's current card.
KXCard *KXObject::getcard(uint32_t cardid)
{
    KXStack *s = getstack();
    if (s == nullptr)
        return nullptr;
    return cardid != 0 ? s->getcardid(cardid) : s->getcurcard();
}

// Climbs only while the parent is a group, so the flags of the card and stack aren't consulted.
// For a visible button in a hidden group on a card, the loop passes the button, moves to the group
// and stops there, and the group's cleared flag gives false.
bool KXObject::isvisible()
{
    KXObject *o = this;
    while (o->parent != nullptr && o->parent->gettype() == CT_GROUP) {
        if (!(o->flags & F_VISIBLE))
            return false;
        o = o->parent;
    }
    return (o->flags & F_VISIBLE) != 0;
}

// With only set, just the object's own bit counts. Otherwise one blocked owner makes everything
// inside it unselectable; the climb ends at the first object whose type is not above
// CT_VIDEO_CLIP, so this test relies on the order of the type values.
bool KXObject::isselectable(bool only) const
{
    if (only)
        return !(extraflags & EF_CANT_SELECT);
    for (const KXObject *o = this; o != nullptr && o->gettype() > CT_VIDEO_CLIP; o = o->parent)
        if (o->extraflags & EF_CANT_SELECT)
            return false;
    return true;
}

// Entries are marked, not unlinked, so code walking the same ring keeps valid links. The loop
// doesn't stop at the first match, so duplicates are marked too.
void KXObject::removefrom(KXObjectList *list)
{
    for (KXObjectList *e : KXRing(list)) {
        if (e->getobject() == this)
            e->setremoved(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Object visitors

KXObjectVisitor::~KXObjectVisitor() {}

// End of the fallback chain for objects. A visitor that overrides only this still receives groups,
// by way of OnGroup, OnControl and OnObject, while overriding a middle entry catches the kinds
// that pass through it.
bool KXObjectVisitor::OnObject(KXObject *)
{
    return true;
}

// Paragraphs, blocks and font runs aren't objects, so these entries answer true by themselves and
// don't fall back to OnObject.
bool KXObjectVisitor::OnParagraph(KXParagraph *)
{
    return true;
}

bool KXObjectVisitor::OnBlock(KXBlock *)
{
    return true;
}

bool KXObjectVisitor::OnRunFont(uint16_t &, bool &)
{
    return true;
}

bool KXObjectVisitor::OnControl(KXControl *control)
{
    return OnObject(control);
}

bool KXObjectVisitor::OnStack(KXStack *stack)
{
    return OnObject(stack);
}

bool KXObjectVisitor::OnGroup(KXGroup *group)
{
    return OnControl(group);
}

bool KXObjectVisitor::OnCard(KXCard *card)
{
    return OnObject(card);
}

// The kinds' entries: the object model sees the kinds' classes only as names, so their objects
// reach the entries of their bases through the kinds' hooks.

bool KXObjectVisitor::OnButton(KXButton *button)
{
    // The hook turns the kind's pointer into its control base; with the class known only by name,
    // the compiler can't do that conversion here.
    return OnControl(KXkindhooks.buttonbase(button));
}

bool KXObjectVisitor::OnField(KXField *field)
{
    return OnControl(KXkindhooks.fieldbase(field));
}

bool KXObjectVisitor::OnImage(KXImage *image)
{
    return OnControl(KXkindhooks.imagebase(image));
}

bool KXObjectVisitor::OnScrollbar(KXScrollbar *scrollbar)
{
    return OnControl(KXkindhooks.scrollbarbase(scrollbar));
}

bool KXObjectVisitor::OnPlayer(KXPlayer *player)
{
    return OnControl(KXkindhooks.playerbase(player));
}

bool KXObjectVisitor::OnAudioClip(KXAudioClip *clip)
{
    // Audio and video clips go straight to OnObject, so a visitor that overrides only OnControl
    // doesn't see them.
    return OnObject(KXkindhooks.audioclipbase(clip));
}

bool KXObjectVisitor::OnVideoClip(KXVideoClip *clip)
{
    return OnObject(KXkindhooks.videoclipbase(clip));
}
