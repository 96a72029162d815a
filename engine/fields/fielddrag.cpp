// Text drag and drop of a field: starting a drag of the selection, the drop caret while a drag
// passes over the field, and putting the dropped text in.
#include "field.h"

#include "dispatch.h"
#include "fieldtext.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "paragraph.h"
#include "pendingmessages.h"
#include "sharedstring.h"
#include "stack.h"
#include "startup.h"
#include "transferdata.h"
#include "uidc.h"
#include "undolist.h"

#include <algorithm>

bool KXField::mdrag()
{
    if (getstate(CS_HSCROLL) || getstate(CS_VSCROLL))
        return false;
    bool inside = dragclick;
    if (!getflag(F_LOCK_TEXT) && !inside)
        return false;
    dragclick = false;
    Exec_stat stat = message(KXM_drag_start);
    KXdragtargetptr = this;
    if (stat == ES_NORMAL || !inside || KXdragdata == nullptr)
        return true;
    int32_t start, end;
    if (!selectedmark(false, start, end, true, false) || start == end)
        return true;
    KXSharedString *styles = pickleselection(start, end);
    if (styles == nullptr)
        return true;
    KXallowabledragactions = 3;
    if (KXdragdata->Store(TRANSFER_TYPE_STYLES, styles))
        dragsourcetext = true;
    styles->Release();
    return true;
}

bool KXField::dragenter()
{
    if (getflag(F_LOCK_TEXT) || KXdragdata == nullptr || !KXdragdata->HasText())
        return false;
    state |= CS_DRAG_TEXT;
    state &= ~(uint32_t)CS_MFOCUSED;
    KXdragaction = 2;
    dragtext();
    KXscreen_addtimer(this, KXM_internal2, KXsyncrate);
    return true;
}

void KXField::dragtext()
{
    int32_t index = -1;
    if (opened != 0 && paras != nullptr) {
        int8_t where;
        index = indexatpoint(mx, my, false, where);
    }
    if (index != dropindex) {
        if (dropindex >= 0)
            redrawme(KXU_reduce_rect(indexrect(dropindex), -2), false);
        dropindex = index;
        if (dropindex >= 0)
            redrawme(KXU_reduce_rect(indexrect(dropindex), -2), false);
    }
    bool own = KXdispatcher != nullptr && KXdispatcher->isdragsource();
    KXdragaction = own && (KXmodifierstate & 4) == 0 && (KXallowabledragactions & 1) != 0 ? 1 : 2;
}

void KXField::dragleave()
{
    if (dropindex >= 0 && opened != 0)
        redrawme(KXU_reduce_rect(indexrect(dropindex), -2), false);
    dropindex = -1;
    state &= ~(uint32_t)CS_DRAG_TEXT;
    KXStack *stack = getstack();
    if (stack != nullptr && opened != 0)
        stack->resetcursor(true);
}

bool KXField::droptext(KXParagraph *ring, int32_t index, bool move)
{
    if (ring == nullptr)
        return false;
    KXStack *stack = getstack();
    if (getflag(F_LOCK_TEXT) || (stack != nullptr && stack->islocked()) || getopened() == 0) {
        KXF_freeparagraphs(ring);
        return false;
    }
    int32_t length = int32_t(KXF_pgsize(ring)) - 1;
    int32_t start, end;
    if (move && selectedmark(false, start, end, true, false) && start != end) {
        if (index >= start && index < end) {
            KXF_freeparagraphs(ring);
            return false;
        }
        // A move within the field is one edit: its undo record holds the moved text and both
        // places, so that undo puts the text back where it was (and undo again moves it again).
        if (index >= end)
            index -= end - start;
        bool active = KXactivefield == this;
        KXParagraph *moved = copyparagraphs(0, start, end);
        settextindex(0, start, end, KXString("", 0), false);
        insertparagraphs(0, ring, index, index);
        saveundo(7, index, uint32_t(std::max(length, 0)), moved, false);
        if (KXundos != nullptr && KXundos->getobject() == this && KXundos->getstate() != nullptr)
            KXundos->getstate()->ud.text.oldindex = uint32_t(start);
        changed = true;
        if (active)
            KXactivefield = this;
        seltext(index, index + std::max(length, 0), true);
        return true;
    }
    index = std::max(index, 0);
    seltext(index, index, true);
    if (!pastestyled(ring))
        return false;
    seltext(index, index + std::max(length, 0), true);
    return true;
}

void KXField::deletetext(int32_t start, int32_t end)
{
    if (start >= end)
        return;
    KXField *active = KXactivefield;
    KXParagraph *deleted = copyparagraphs(0, start, end);
    // Kept beside the record of the drop that caused it, when the moved text went into another
    // field: one undo takes back both. Any other record is older than this edit, and its
    // offsets may no longer fit.
    if (KXundos != nullptr && (KXundos->getobject() != KXdropfield || KXdropfield == this))
        KXundos->freestate();
    if (KXundos != nullptr && deleted != nullptr) {
        _Ustruct *us = new _Ustruct;
        us->type = 4;
        us->ud.text.index = uint32_t(std::max(start, 0));
        us->ud.text.oldindex = 0;
        us->ud.text.count = 0;
        us->ud.text.newline = 0;
        us->ptr = deleted;
        KXundos->savestate(this, us);
    } else if (deleted != nullptr) {
        KXF_freeparagraphs(deleted);
    }
    settextindex(0, start, end, KXString("", 0), true);
    changed = true;
    KXactivefield = active;
}

// The dispatcher's side of a drop, which is mostly the text drop between fields.

void KXDispatch::endtextdrag()
{
    if (KXdragsource != nullptr && KXdragsource->gettype() == CT_FIELD)
        static_cast<KXField *>(KXdragsource)->setdragsource(false);
}

namespace
{

// The field a drag of selected text came from, or null.
KXField *textdragsource()
{
    if (KXdragsource == nullptr || KXdragsource->gettype() != CT_FIELD)
        return nullptr;
    KXField *field = static_cast<KXField *>(KXdragsource);
    return field->isdragsource() ? field : nullptr;
}

// Ends the drop caret of the field the drop went to.
void enddropcaret(KXField *field)
{
    if (field != nullptr)
        field->dragleave();
}

} // namespace

void KXDispatch::dodrop(bool sourceside)
{
    // The drag ended without a drop.
    if (!dropdone && KXdragsource != nullptr && (KXdragdest == nullptr || KXdragaction == 0)) {
        dropdone = true;
        KXdragsource->message(KXM_drag_end, nullptr, true);
        if (KXdragsource->gettype() == CT_FIELD)
            enddropcaret(static_cast<KXField *>(KXdragsource));
        return;
    }
    // The destination side has completed the drop already.
    if (sourceside)
        return;

    KXdropfield = nullptr;
    KXdropchar = 0;
    int32_t index = 0;
    bool fielddrop = false;
    if (KXdragdest != nullptr && KXdragdest->gettype() == CT_FIELD) {
        KXdropfield = static_cast<KXField *>(KXdragdest);
        fielddrop = KXdropfield->getstate(CS_DRAG_TEXT) && KXdropfield->getdropindex() >= 0;
        if (fielddrop)
            index = KXdropchar = KXdropfield->getdropindex();
    }
    KXField *from = textdragsource();

    // Text moved or copied within its own field.
    if (from != nullptr && fielddrop && from == KXdropfield) {
        int32_t start = 0, end = 0;
        from->selectedmark(false, start, end, true, false);
        if (index >= start && index < end) {
            from->message(KXM_drag_drop, nullptr, true);
            from->message(KXM_drag_end, nullptr, true);
            dropdone = true;
            enddropcaret(from);
            return;
        }
        if (from->message(KXM_drag_drop, nullptr, true) != ES_NORMAL && KXdragdata != nullptr)
            from->droptext(KXdragdata->FetchParagraphs(from), index, KXdragaction == 1);
        // "dragEnd" is not sent: the field did both sides.
        dropdone = true;
        enddropcaret(from);
        return;
    }

    int32_t start = 0, end = 0;
    bool hasrange = from != nullptr && from->selectedmark(false, start, end, true, false) && start != end;
    if (KXdragdest != nullptr) {
        Exec_stat stat = KXdragdest->message(KXM_drag_drop, nullptr, true);
        if (stat != ES_NORMAL && fielddrop && KXdragdata != nullptr)
            KXdropfield->droptext(KXdragdata->FetchParagraphs(KXdropfield), index, false);
    }
    enddropcaret(KXdropfield);
    if (KXdragsource != nullptr) {
        dropdone = true;
        Exec_stat stat = KXdragsource->message(KXM_drag_end, nullptr, true);
        // A move takes the text away from where it came, unless "dragEnd" was handled.
        if (from != nullptr && hasrange && stat != ES_NORMAL && KXdragaction == 1)
            from->deletetext(start, end);
    }
}
