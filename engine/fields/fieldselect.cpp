// KXField: the text selection of the field shown (the range and the active field), the chunks of
// the found and the selected text, and copying, cutting and pasting the selection's text.
#include "field.h"

#include "card.h"
#include "execpoint.h"
#include "fieldtext.h"
#include "paragraph.h"
#include "sharedstring.h"
#include "stack.h"
#include "styledtext.h"
#include "transferdata.h"

#include <algorithm>
#include <string>

namespace
{

// The line of the text that holds offset at: its start and its end (without its line end), and
// whether it is the last line.
void linearound(KXField *field, int32_t at, int32_t &linestart, int32_t &lineend, bool &last)
{
    KXParagraph *ring = field->opentext(0);
    KXParagraph *p = ring;
    int32_t start = 0;
    while (start + int32_t(p->gettextsize()) < at && p->next() != ring) {
        start += int32_t(p->gettextsize()) + 1;
        p = p->next();
    }
    linestart = start;
    lineend = start + int32_t(p->gettextsize());
    last = p->next() == ring;
    field->closetext(0, ring, false);
}

// A line of a list field is hilited when its selection covers it from front to back.
bool ishilited(KXParagraph *p)
{
    return (p->getstate() & (PARA_FRONT | PARA_BACK)) != 0;
}

void sethilite(KXParagraph *p, bool on)
{
    p->setselectionindex(0xFFFF, 0xFFFF, on, on);
}

} // namespace

int32_t KXField::textlength()
{
    // The open text's length is kept while no paragraph changed.
    KXParagraph *ring = paras != nullptr ? opentext(0) : nullptr;
    const KXParagraphChanges &c = KXparagraphchanges;
    if (ring != nullptr && ring == paras) {
        if (spotlength < 0 || lengthring != ring || lengthstructure != c.structure ||
            lengthedits != c.edits) {
            // Known to the place when the text was put through the field since it was counted.
            spotlength = KXF_textlength(ring, textplace);
            lengthring = ring;
            lengthstructure = c.structure;
            lengthedits = c.edits;
        }
        return spotlength;
    }
    return std::max<int32_t>(getpgsize() - 1, 0);
}

void KXField::seltext(int32_t start, int32_t end, bool focus)
{
    if (getopened() == 0 || !getflag(F_TRAVERSAL_ON))
        return;
    KXField *active = KXactivefield;
    if (active != nullptr) {
        if (active != this && focus && !getstate(CS_KFOCUSED))
            active->kunfocus();
        if (KXactivefield != nullptr)
            KXactivefield->unselect(true, true);
    }
    if (focus && !getstate(CS_KFOCUSED)) {
        KXStack *stack = getstack();
        if (stack != nullptr)
            stack->kfocusset(this);
        if (!getstate(CS_KFOCUSED))
            return;
    }
    KXactivefield = this;
    int32_t length = textlength();
    selstart = std::clamp(start, 0, length);
    selend = std::clamp(end, selstart, length);
    selanchor = selstart;
    redrawme(rect, false);
    if (getstate(CS_KFOCUSED))
        replacecursor(true, true);
    if (getflag(F_LIST_BEHAVIOR)) {
        // The lines the range touches become the hilited lines.
        int32_t s = selstart;
        int32_t e = selend;
        bool first = true;
        for (KXParagraph *p : KXRing(paras)) {
            int32_t size = int32_t(p->gettextsize()) + 1;
            bool touched = s < size && (e > 0 || first);
            sethilite(p, touched);
            if (touched)
                first = false;
            s = std::max(s - size, 0);
            e -= size;
        }
    }
}

void KXField::unselect(bool forget, bool)
{
    if (KXactivefield == this && (forget || !getstate(CS_KFOCUSED)))
        KXactivefield = nullptr;
    // A range gives way to the caret at its moving end.
    if (selecting)
        endselection();
    int32_t caret = getcaret();
    if (selstart != selend)
        redrawme(rect, false);
    selstart = selend = selanchor = caret;
}

bool KXField::selectedmark(bool wholelines, int32_t &start, int32_t &end, bool force, bool includelineend)
{
    start = end = 0;
    if (getopened() == 0)
        return false;
    if (getflag(F_LIST_BEHAVIOR)) {
        // From the first hilited line to the end (without its line end) of the last line of
        // the first run of consecutive hilited lines.
        bool found = false;
        int32_t at = 0;
        for (KXParagraph *p : KXRing(paras)) {
            if (ishilited(p)) {
                if (!found)
                    start = at;
                found = true;
                end = at + int32_t(p->gettextsize());
            } else if (found) {
                break;
            }
            at += int32_t(p->gettextsize()) + 1;
        }
        return found;
    }
    if (!force && KXactivefield != this)
        return false;
    // The text may have changed under the selection.
    int32_t length = textlength();
    start = std::min(selstart, length);
    end = std::clamp(selend, start, length);
    int32_t linestart, lineend;
    bool last;
    if (wholelines) {
        linearound(this, start, linestart, lineend, last);
        start = linestart;
        linearound(this, end, linestart, lineend, last);
        end = last ? lineend : lineend + 1;
    }
    if (includelineend && end > start) {
        linearound(this, end, linestart, lineend, last);
        if (end == lineend && !last)
            end++;
    }
    return true;
}

void KXField::selectedtext(KXExecPoint &ep)
{
    if (getflag(F_LIST_BEHAVIOR) && paras != nullptr) {
        // Every hilited line, joined by line feeds.
        std::string text;
        bool first = true;
        for (KXParagraph *p : KXRing(paras))
            if (ishilited(p)) {
                if (!first)
                    text += '\n';
                text.append(p->gettext(), p->gettextsize());
                first = false;
            }
        ep.copysvalue(text.data(), uint32_t(text.size()));
        return;
    }
    int32_t start, end;
    if (selectedmark(false, start, end, false, false))
        returntext(ep, start, end);
    else
        ep.clear();
}

void KXField::selectedchunk(KXExecPoint &ep)
{
    int32_t start, end;
    if (selectedmark(false, start, end, false, false))
        returnchunk(ep, start, end);
    else
        ep.clear();
}

void KXField::selectedline(KXExecPoint &ep)
{
    int32_t start, end;
    if (selectedmark(false, start, end, false, false))
        returnline(ep, start, end);
    else
        ep.clear();
}

bool KXField::selectedloc(KXExecPoint &ep)
{
    int32_t start, end;
    ep.clear();
    if (selectedmark(false, start, end, false, false))
        returnloc(ep, start);
    return true;
}

void KXField::foundtext(KXExecPoint &ep)
{
    int32_t start, end;
    if (foundmark(false, start, end))
        returntext(ep, start, end);
    else
        ep.clear();
}

void KXField::foundchunk(KXExecPoint &ep)
{
    int32_t start, end;
    if (foundmark(false, start, end))
        returnchunk(ep, start, end);
    else
        ep.clear();
}

void KXField::foundline(KXExecPoint &ep)
{
    int32_t start, end;
    if (foundmark(false, start, end))
        returnline(ep, start, end);
    else
        ep.clear();
}

bool KXField::foundloc(KXExecPoint &ep)
{
    int32_t start, end;
    ep.clear();
    if (foundmark(false, start, end))
        returnloc(ep, start);
    return true;
}

void KXField::centerfound()
{
    if (getopened() == 0 || foundlen == 0)
        return;
    int32_t middle = std::min(int32_t(foundstart + foundlen / 2), textlength());
    selstart = selend = selanchor = middle;
}

// ---- the clipboard ----

void KXField::copytext()
{
    if (KXclipboarddata == nullptr)
        return;
    KXParagraph *copy = nullptr;
    if (getflag(F_LIST_BEHAVIOR) && paras != nullptr) {
        // A list field copies every hilited line.
        for (KXParagraph *p : KXRing(paras))
            if (ishilited(p)) {
                KXParagraph *line = p->copystring(0, p->gettextsize());
                line->setparent(this);
                line->appendto(copy);
            }
        if (copy == nullptr)
            return;
    } else {
        int32_t start, end;
        if (!selectedmark(false, start, end, true, false) || start == end)
            return;
        copy = copyparagraphs(0, start, end);
    }
    // The clipboard offers the styled text alone: every reader converts from it, so plain-text
    // readers get the text and HTML, RTF and styles readers keep the runs' styles, which a
    // plain text offered first would strip.
    KXStyledText styled;
    styled.setparent(getstack());
    styled.setparagraphs(copy);
    KXSharedString *styles = KXObject::pickle(&styled, 0);
    if (styles == nullptr)
        return;
    KXclipboarddata->Store(TRANSFER_TYPE_STYLES, styles);
    styles->Release();
}

void KXField::cuttext()
{
    copytext();
    deleteselection();
}

void KXField::deleteselection()
{
    int32_t start, end;
    if (!selectedmark(false, start, end, true, false) || start == end)
        return;
    // An edit of the selection keeps the field active, with the caret where the range was.
    bool active = KXactivefield == this;
    saveundo(4, start, 0, copyparagraphs(0, start, end), false);
    settextindex(0, start, end, KXString("", 0), true);
    changed = true;
    if (active)
        KXactivefield = this;
}

void KXField::textreplaced(uint32_t cardid, int32_t caret)
{
    // An edit that followed the open text knows the area it changed.
    bool narrow = editareaset;
    editareaset = false;
    if (paras == nullptr || (!getflag(F_FIELD_SHARED_TEXT) && cardid != 0 && cardid != shownid()))
        return;
    if (KXactivefield == this) {
        unselect(false, true);
        narrow = false;
    }
    selstart = selend = selanchor = std::clamp(caret, 0, textlength());
    if (!narrow)
        redrawme(rect, false);
    else if (editarea.width != 0 && editarea.height != 0)
        redrawme(editarea, false);
}

void KXField::copytextindex(uint32_t cardid, int32_t start, int32_t end)
{
    KXStack *stack = getstack();
    if (getopened() == 0 || (cardid != 0 && (stack == nullptr || stack->getcurcard() == nullptr ||
                                             stack->getcurcard()->getid() != cardid)))
        return;
    seltext(start, end, false);
    copytext();
}

void KXField::cuttextindex(uint32_t cardid, int32_t start, int32_t end)
{
    KXStack *stack = getstack();
    if (getopened() == 0 || (cardid != 0 && (stack == nullptr || stack->getcurcard() == nullptr ||
                                             stack->getcurcard()->getid() != cardid)))
        return;
    seltext(start, end, false);
    cuttext();
}

bool KXField::pastetext(const KXString &text)
{
    KXStack *stack = getstack();
    if (getflag(F_LOCK_TEXT) || (stack != nullptr && stack->islocked()) || text.length == 0 ||
        getopened() == 0)
        return false;
    int32_t start, end;
    if (!selectedmark(false, start, end, true, false))
        start = end = 0;
    bool active = KXactivefield == this;
    KXParagraph *replaced = start != end ? copyparagraphs(0, start, end) : nullptr;
    settextindex(0, start, end, text, true);
    saveundo(6, start, text.length, replaced, false);
    changed = true;
    if (active)
        KXactivefield = this;
    return true;
}
