// Drawing a card, its controls and groups into a context: the card's background (over the
// stack's when the card is translucent), each control in layer order, the players the play
// command opened on it, the card's border and the rubber band; a group's background, children and border.
#include "card.h"
#include "context.h"
#include "control.h"
#include "globalsettings.h"
#include "group.h"
#include "objptr.h"
#include "stack.h"
#include "startup.h"

// Paints a card's content from back to front within a dirty rectangle. The card's draw fills the
// background and hands each control to redraw, which skips closed or hidden ones, clips to the
// overlap and resets opacity and function before calling the control's own draw. A group repeats
// that walk over its children, so nested groups recurse through draw. The context is shared and
// keeps the last control's clip and settings, so both draw methods set them again before the
// border.
void KXControl::redraw(KXContext *context, const KXRectangle &dirty)
{
    if (opened == 0 || (!getflag(F_VISIBLE) && !KXshowinvisibles))
        return;
    KXRectangle clip = KXU_intersect_rect(dirty, rect);
    if (clip.width == 0 || clip.height == 0)
        return;
    context->setopacity(255);
    context->setfunction(3);
    context->setclip(clip);
    draw(context, clip, false);
}

void KXCard::draw(KXContext *context, const KXRectangle &dirty, bool contentonly)
{
    KXStack *stack = getstack();
    if (!contentonly) {
        // The stack's background is laid down first whenever the card may let it show through:
        // blended below 100, drawn with another ink than 3, or not opaque.
        if (blendlevel < 100 || ink != 3 || (flags & F_OPAQUE) == 0) {
            if (stack != nullptr && stack != static_cast<KXObject *>(this)) {
                stack->setforeground(context, 1, false, false);
                context->fillrect(dirty);
            }
        }
        // The percentage becomes a byte, rounded down: 100 gives 255, 50 gives 127 and 0 gives 0.
        context->setopacity(uint8_t(blendlevel * 255 / 100));
        context->setfunction(ink);
        context->begin(ink != 3);
    }
    if ((flags & F_OPAQUE) != 0) {
        setforeground(context, 1, false, false);
        context->fillrect(dirty);
    }
    KXObjptr *head = objptrs;
    if (head != nullptr) {
        KXObjptr *o = head;
        do {
            // An entry whose control cannot be resolved yields null and is passed over.
            KXControl *c = o->getref();
            if (c != nullptr)
                c->redraw(context, dirty);
            o = o->next();
        } while (o != head);
    }
    // The players the play command opened on this card show over its controls.
    KXcardplayerhooks.draw(this, context, dirty);
    context->setopacity(255);
    context->setfunction(3);
    context->setclip(dirty);
    drawcardborder(context, dirty);
    if (!contentonly) {
        // Closes the group opened by begin above, so both calls must stay under the same
        // contentonly test. The rubber band comes after it and thus escapes the card's own opacity
        // and ink.
        context->end();
        context->setopacity(255);
        context->setfunction(3);
        if ((state & CS_MOVE_OR_SIZE & 0xF00) != 0) {
            static const uint8_t dashes[2] = {4, 4};
            context->setlineatts(0, 2, 0, 0);
            context->setforeground(context->getblack());
            context->setbackground(context->getwhite());
            context->setdashes(0, dashes, 2);
            context->drawrect(selrect);
            context->setlineatts(0, 1, 0, 0);
            KXColor zero{};
            context->setbackground(zero);
        }
    }
}

void KXCard::drawcardborder(KXContext *context, const KXRectangle &dirty)
{
    if ((flags & F_SHOW_BORDER) == 0 || context->gettype() == KX_CONTEXT_PRINTER)
        return;
    uint16_t width = (KXlook == 4 && stack_is_menu()) ? 3 : borderwidth;
    KXRectangle inner = KXU_reduce_rect(rect, int16_t(width));
    // A dirty rectangle wholly within the border's inner edge touches no part of the border, so
    // nothing is drawn.
    if (KXU_rect_in_rect(dirty, inner))
        return;
    context->setclip(dirty);
    if ((flags & F_CARD_3D) != 0)
        draw3d(context, rect, 0, width);
    else if (width == 3 && KXlook == 4 && stack_is_menu()) {
        drawborder(context, KXU_reduce_rect(rect, 1), borderwidth);
        int16_t w = int16_t(rect.width), h = int16_t(rect.height);
        // Each array is one bent line. On a card of 100 by 50, white runs (1,48), (1,1), (98,1) up
        // the left and along the top; grey runs (2,47), (97,47), (97,2) along the bottom and up
        // the right; the last does the same one pixel further out, through (99,49).
        KXPoint white[3] = {{1, int16_t(h - 2)}, {1, 1}, {int16_t(w - 2), 1}};
        KXPoint grey[3] = {{2, int16_t(h - 3)}, {int16_t(w - 3), int16_t(h - 3)}, {int16_t(w - 3), 2}};
        KXPoint mac[3] = {{2, int16_t(h - 1)}, {int16_t(w - 1), int16_t(h - 1)}, {int16_t(w - 1), 2}};
        context->setfillstyle(1, nullptr, 0, 0);
        context->setforeground(context->getwhite());
        context->drawlines(white, 3, false);
        context->setforeground(context->getgray());
        context->drawlines(grey, 3, false);
        context->setforeground(maccolors[0]);
        context->drawlines(mac, 3, false);
    } else
        drawborder(context, rect, width);
    // Reached only when a border was drawn; the early returns leave the caller's clip in force.
    context->clearclip();
}

bool KXCard::stack_is_menu()
{
    KXStack *stack = getstack();
    if (stack == nullptr)
        return false;
    int mode = int(stack->getmode());
    return mode >= 7 && mode <= 10;
}

void KXGroup::draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen)
{
    // An offscreen caller gets neither the compositing group nor the selection marks, and must
    // supply its own opacity and ink.
    if (!isoffscreen) {
        context->setopacity(uint8_t(blendlevel * 255 / 100));
        context->setfunction(ink);
        context->begin(ink != 3);
    }
    if ((flags & F_OPAQUE) != 0) {
        setforeground(context, 1, false, false);
        context->fillrect(rect);
    }
    // Children are cut to the group's content rectangle as well as to the dirty one, so a child
    // reaching beyond it does not paint there.
    KXRectangle content = KXU_intersect_rect(dirty, getgrect());
    if (controls != nullptr && content.width != 0 && content.height != 0) {
        KXControl *c = controls;
        do {
            if (c->getopened() != 0 && (c->getflag(F_VISIBLE) || KXshowinvisibles)) {
                KXRectangle clip = KXU_intersect_rect(content, c->getrect());
                if (clip.width != 0 && clip.height != 0) {
                    context->setopacity(255);
                    context->setfunction(3);
                    context->setclip(clip);
                    c->draw(context, clip, false);
                }
            }
            c = static_cast<KXControl *>(c->next());
        } while (c != controls);
    }
    // The group's own scrollbars, over the content and inside the border.
    for (KXControl *sb : {hscrollbar, vscrollbar}) {
        if (sb == nullptr)
            continue;
        // Clipped against dirty and not content, so a scrollbar is drawn even when no part of the
        // content needs it.
        KXRectangle clip = KXU_intersect_rect(dirty, sb->getrect());
        if (clip.width != 0 && clip.height != 0) {
            context->setopacity(255);
            context->setfunction(3);
            context->setclip(clip);
            sb->draw(context, clip, false);
        }
    }
    context->setclip(dirty);
    context->setopacity(255);
    context->setfunction(3);
    drawbord(context, dirty);
    if (!isoffscreen) {
        context->end();
        // Drawn after end, so that a blended group does not fade its own selection marks.
        if (state & CS_SELECTED)
            drawselected(context, KXselectioncolor);
    }
}

// The group's border without a title: a bevel (sunken) with threeD, else a plain frame. A title
// in the frame needs the group's font, which text drawing brings.
void KXGroup::drawbord(KXContext *context, const KXRectangle &)
{
    if ((flags & F_SHOW_BORDER) == 0)
        return;
    if ((flags & F_3D) != 0)
        draw3d(context, rect, 2, borderwidth);
    else
        drawborder(context, rect, borderwidth);
}
