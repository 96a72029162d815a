// Text drag and drop of a field: starting a drag of the selection, the drop caret while a drag
// passes over the field, and putting the dropped text in.
#include "field.h"

#include "dispatch.h"
#include "fieldtext.h"
#include "inputsettings.h"
#include "messagenames.h"
#include "pendingmessages.h"
#include "sharedstring.h"
#include "stack.h"
#include "startup.h"
#include "transferdata.h"
#include "uidc.h"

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
    if (move) {
        int32_t start, end;
        if (selectedmark(false, start, end, true, false) && start != end) {
            if (index >= start && index < end) {
                KXF_freeparagraphs(ring);
                return false;
            }
            deleteselection();
            if (index >= end)
                index -= end - start;
        }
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
    settextindex(0, start, end, KXString("", 0), false);
    changed = true;
    KXactivefield = active;
}
