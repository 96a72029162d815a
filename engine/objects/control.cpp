// KXControl: construction, lookup, placement, deletion and undo of every control.
#include "control.h"

#include <string>

#include "card.h"
#include "error.h"
#include "eventloop.h"
#include "group.h"
#include "kinds.h"
#include "messagenames.h"
#include "parentscript.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "tooltip.h"
#include "uidc.h"
#include "undolist.h"
#include "util.h"

// Carries a control through its life, from construction or copying to deletion and back. A control
// needs its parent set before attach, which positions it, gives it an id, enters it in its owner's
// lists and sends the creation messages. Deletion runs the other way: messages first, then
// unlinking, then closing until the open count is zero. The object itself survives, so undo can
// link it in again and reopen it as often as the record says. The focus pointer, offsets and
// aspect are static, shared by all controls.
int16_t KXControl::defaultmargin = 4;
KXControl *KXControl::focused = nullptr;
int16_t KXControl::xoffset = 0;
int16_t KXControl::yoffset = 0;
double KXControl::aspect = 0.0;

KXControl::KXControl()
    : leftmargin(defaultmargin), rightmargin(defaultmargin), topmargin(defaultmargin),
      bottommargin(defaultmargin), mx(0), my(0)
{
    // The position -1, -1 marks a control as not placed yet; attach tests for exactly this pair
    // before centring.
    rect.x = -1;
    rect.y = -1;
    rect.width = (uint16_t)(16 * KXminsize);
    rect.height = (uint16_t)(4 * KXminsize);
}

KXControl::KXControl(const KXControl &source)
    : KXObject(source), leftmargin(source.leftmargin), rightmargin(source.rightmargin),
      topmargin(source.topmargin), bottommargin(source.bottommargin), mx(0), my(0)
{
    // The focus border belongs to the focused source, not to the copy.
    if ((source.state & CS_KFOCUSED) && KXlook == LF_MOTIF && !source.getextraflag(EF_NO_FOCUS_BORDER)) {
        // The source's rectangle includes the border, so the copy is shrunk by its width and loses
        // the focus bit; otherwise it would stay too large with no focus to give up.
        rect = KXU_reduce_rect(rect, (int16_t)KXfocuswidth);
        state &= ~(uint32_t)CS_KFOCUSED;
    }
}

KXControl::~KXControl()
{
    // Static and global pointers to this control are cleared here, since they would dangle once it
    // is freed.
    if (focused == this)
        focused = nullptr;
    // The tooltip window borrows the text that goes with the control.
    if (KXtooltip != nullptr && tooltip != nullptr && KXtooltip->gettip() == tooltip)
        KXtooltip->settip(nullptr);
    if (KXdragdest == this)
        KXdragdest = nullptr;
    if (KXeventloop != nullptr)
        KXeventloop->stopmove(this, false);
}

void KXControl::open()
{
    // Only the selection, the refusal of messages and the kept bit survive a first opening.
    if (opened == 0)
        state &= (uint32_t)(CS_NO_MESSAGES | CS_KEEP_ON_OPEN | CS_SELECTED);
    KXObject::open();
}

void KXControl::close()
{
    // The test comes before the base close, while opened still counts this opening; 1 means the
    // last one is ending.
    if (opened == 1 && focused == this)
        focused = nullptr;
    KXObject::close();
}

Chunk_term KXControl::gettype() const
{
    return CT_LAYER;
}

KXControl *KXControl::clone() const
{
    return new KXControl(*this);
}

KXControl *KXControl::clone(bool attach, int pos)
{
    // The virtual clone makes the copy, so each kind can copy its own data, and the copy keeps the
    // source's parent, which attach relies on.
    KXControl *copy = clone();
    if (copy == nullptr || !attach)
        return copy;
    copy->attach(pos);
    if (gettype() == CT_GROUP) {
        KXCard *card = getcard();
        if (card != nullptr)
            card->message(KXM_new_background);
    }
    return copy;
}

KXControl *KXControl::findid(Chunk_term type, uint32_t id, bool alternate)
{
    if (!matches(type))
        return nullptr;
    // An altid of 0 counts as unset and never matches as an alternate.
    if (id == obj_id || (alternate && altid != 0 && id == altid))
        return this;
    return nullptr;
}

KXControl *KXControl::findname(Chunk_term type, const KXString &written)
{
    if (!matches(type))
        return nullptr;
    // A search for any control matches the name against this control's own type; a search for one
    // kind uses that kind.
    return KXU_matchname(written, type == CT_LAYER ? (int)gettype() : (int)type, name) ? this : nullptr;
}

KXControl *KXControl::findnum(Chunk_term type, uint16_t &n)
{
    if (!matches(type))
        return nullptr;
    // The count is zero-based and shared by reference between calls. With n at 2, the first two
    // matching controls lower it to 1 and then 0, and the third returns itself. Controls of
    // another type leave it alone.
    if (n == 0)
        return this;
    n--;
    return nullptr;
}

KXCard *KXControl::getowningcard()
{
    KXObject *o = parent;
    // Nested groups are climbed until something else owns them; a control owned directly by a
    // stack gives null.
    while (o != nullptr && o->gettype() == CT_GROUP)
        o = o->getparent();
    return (o != nullptr && o->gettype() == CT_CARD) ? static_cast<KXCard *>(o) : nullptr;
}

void KXControl::redrawme(const KXRectangle &r, bool force)
{
    // Without force, a hidden control is still redrawn while KXshowinvisibles is on.
    if (!force && (opened == 0 || (!isvisible() && !KXshowinvisibles)))
        return;
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->redraw(r);
}

bool KXControl::del()
{
    // The stack is looked up before any message is sent, because the later steps need it even if a
    // handler changes the parent.
    KXStack *stack = parent != nullptr ? getstack() : nullptr;
    if (parent == nullptr || scriptdepth != 0 || stack == nullptr || stack->islocked()) {
        KXE_execerror(EE_OBJECT_CANTDELETE, 0, 0);
        return false;
    }
    const KXKind *kind = KXK_kind(gettype());
    if (kind != nullptr && kind->deletemessage != nullptr)
        message(*kind->deletemessage);
    if (gettype() == CT_GROUP)
        message(KXM_delete_background);
    // The messages may have deleted the control's owner or the control itself.
    if (parent == nullptr)
        return false;

    // The owner's kind decides who unlinks the control. A card or group may refuse, and then the
    // control is still open and the deletion reports false.
    switch (parent->gettype()) {
    case CT_CARD: {
        KXCard *card = static_cast<KXCard *>(parent);
        if (!card->deletecontrol(this, stack))
            return false;
        break;
    }
    case CT_GROUP:
        if (!static_cast<KXGroup *>(parent)->removecontrol(this, true))
            return false;
        break;
    default:
        stack->removecontrol(this);
        break;
    }
    // A background group also leaves the other cards that show it.
    if (gettype() == CT_GROUP) {
        // The parent card is skipped because deletecontrol has already dealt with it.
        for (KXCard *card : KXRing(stack->getcards()))
            if (card != parent)
                card->removecontrol(this, false, true);
    }
    // One close undoes one open, so a control opened three times is closed three times. Undo of a
    // redone deletion depends on reading the count before this loop.
    while (opened != 0)
        close();
    if (state & CS_IS_PARENTSCRIPT) {
        // The parent script entry for this object is flushed before the bit that marks it is
        // cleared.
        KXParentScript::FlushObject(this);
        state &= ~(uint32_t)CS_IS_PARENTSCRIPT;
    }
    return true;
}

void KXControl::setmargins(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    leftmargin = left;
    topmargin = top;
    rightmargin = right;
    bottommargin = bottom;
}

bool KXControl::hasdefaultmargins() const
{
    return leftmargin == defaultmargin && rightmargin == defaultmargin && topmargin == defaultmargin &&
           bottommargin == defaultmargin;
}

KXCdata *KXControl::getdata(uint32_t, bool)
{
    return nullptr;
}

void KXControl::replacedata(KXCdata *&, uint32_t) {}

void KXControl::bindcopieddata(uint32_t) {}

uint8_t KXControl::gethilite(uint32_t)
{
    return 0;
}

void KXControl::resethilite(uint32_t, uint8_t) {}

bool KXControl::isradio() const
{
    return false;
}

void KXControl::activate(bool, uint32_t) {}

bool KXControl::dragenter()
{
    return false;
}

void KXControl::dragleave() {}

void KXControl::resetfontindex(KXStack *oldstack)
{
    KXStack *stack = getstack();
    // Nothing is done for a control without its own font or one that stays in the same stack, as
    // its index is still valid there.
    if (!getflag(F_FONT) || oldstack == nullptr || stack == nullptr || oldstack == stack)
        return;
    const char *fname = nullptr;
    uint16_t size = 0, style = 0;
    // A font index means something only in its own stack's table, so it is turned into name, size
    // and style there and loaded into the new stack to get a new index.
    oldstack->lookupfontcache(fontindex, fname, size, style);
    fontindex = stack->loadfont(fname, size, style);
}

void KXControl::attach(int pos)
{
    KXStack *stack = getstack();
    if (parent == nullptr || stack == nullptr)
        return;
    // Centring applies only to an unplaced control; one that already has a position keeps it even
    // when centring is asked for.
    if (pos == KX_PLACE_CENTRED && rect.x == -1 && rect.y == -1) {
        KXCard *current = stack->getcurcard();
        if (current != nullptr)
            positionrel(current->getrect(), OP_CENTER, OP_MIDDLE);
    } else if (pos == KX_PLACE_OFFSET) {
        KXRectangle r = rect;
        r.x = (int16_t)(r.x + KXcloneoffset);
        r.y = (int16_t)(r.y + KXcloneoffset);
        setrect(r);
    }
    // An id that is already set is kept, so a caller wanting a fresh one must clear it first, as
    // paste does.
    if (obj_id == 0)
        obj_id = stack->newid();
    if (parent->gettype() == CT_GROUP) {
        KXGroup *group = static_cast<KXGroup *>(parent);
        group->appendcontrol(this);
        // An open group's children are open as often as the group.
        while (opened < group->getopened())
            open();
    } else {
        stack->appendcontrol(this);
        // A control owned by the stack rather than a card is shown on the current card.
        KXCard *card = parent->gettype() == CT_CARD ? static_cast<KXCard *>(parent) : stack->getcurcard();
        if (card != nullptr)
            card->newcontrol(this, true);
    }
    // The messages come last, so handlers find the control with its id and already in its owner's
    // lists.
    newmessage();
}

void KXControl::newmessage()
{
    // The message name is built from the type word, so a type word of "Button" gives "newButton".
    std::string mess = std::string("new") + gettypestring();
    message(mess.c_str());
    if (gettype() == CT_GROUP)
        message(KXM_new_background);
}

void KXControl::paste()
{
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr || stack->getmode() != WM_TOP_LEVEL || stack->getcurcard() == nullptr)
        return;
    KXCard *card = stack->getcurcard();
    // Clearing the id makes attach assign a new one from the receiving stack.
    obj_id = 0;
    parent = card;
    // A control whose centre lies off the card is centred on it.
    const KXRectangle &cr = card->getrect();
    // The left and top edges count as on the card, the right and bottom edges do not. On a card at
    // x 0 and 100 wide, a control at x 90 and 40 wide has its centre at 110 and is moved.
    int32_t cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    if (cx < cr.x || cx >= cr.x + cr.width || cy < cr.y || cy >= cr.y + cr.height)
        positionrel(cr, OP_CENTER, OP_MIDDLE);
    attach(KX_PLACE_KEEP);
    // With the pointer tool the pasted control becomes the whole selection, provided attaching it
    // has opened it.
    if (KXcurtool == T_POINTER && opened != 0 && KXselected != nullptr) {
        state |= CS_SELECTED;
        KXselected->clear(false);
        KXselected->add(this);
    }
}

// Each undo turns the record into its own reverse, so calling it again with the same record redoes
// the change. A move or resize goes on to the shared setrect and redraw at the end; the deletion
// cases return early.
void KXControl::undo(_Ustruct *record)
{
    KXRectangle old = rect;
    KXRectangle newrect = rect;
    switch (record->type) {
    case UT_MOVE:
        if (getflag(F_LOCK_LOCATION))
            return;
        newrect.x = (int16_t)(newrect.x - record->ud.deltas.dx);
        newrect.y = (int16_t)(newrect.y - record->ud.deltas.dy);
        // With x at 110 and dx 10, the control goes back to 100 and dx becomes -10, so the next
        // call moves it to 110 again.
        record->ud.deltas.dx = (int16_t)-record->ud.deltas.dx;
        record->ud.deltas.dy = (int16_t)-record->ud.deltas.dy;
        break;
    case UT_SIZE:
        newrect = record->ud.rect;
        // The record takes the rectangle being replaced, ready for the next call.
        record->ud.rect = old;
        break;
    case UT_DELETE: {
        KXStack *stack = getstack();
        KXCard *card = stack != nullptr ? stack->getcurcard() : nullptr;
        if (card == nullptr)
            return;
        // The control returns to the current card: first the stack's list, then the card, then its
        // recorded layer.
        parent = card;
        stack->appendcontrol(this);
        card->newcontrol(this, false);
        bool oldrelayer = KXrelayergrouped;
        // The flag is on only for this relayer call, and its former value is put back afterwards.
        KXrelayergrouped = true;
        card->relayer(this, record->ud.layer);
        KXrelayergrouped = oldrelayer;
        // Its users' opens, which the deletion closed, come back with the card's.
        while (opened < record->opens)
            open();
        if (KXselected != nullptr) {
            bool oldlock = KXlockmessages;
            // Messages are locked while the control joins the selection; the delayed message below
            // announces the change instead.
            KXlockmessages = true;
            KXselected->add(this);
            KXlockmessages = oldlock;
        }
        const char *mess = KXM_selected_object_changed;
        char *text = new char[strlen(mess) + 1];
        strcpy(text, mess);
        KXscreen->delaymessage(this, text);
        // Type 3 means the deletion has been undone, so the next call deletes the control again.
        record->type = 3;
        return;
    }
    case 3: {
        // The count is taken before del, which closes the control down to 0; the restoring case
        // reopens it that many times. A refused deletion leaves the record as it was.
        const uint8_t opens = opened;
        if (del()) {
            record->type = UT_DELETE;
            record->opens = opens;
        }
        return;
    }
    default:
        return;
    }
    setrect(newrect);
    // The union covers both the old place, which must be cleared, and the new one.
    KXRectangle both = KXU_union_rect(old, newrect);
    redrawme(both, false);
}
