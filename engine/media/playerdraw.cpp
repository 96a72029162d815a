// The player's drawing (its movie and controller, straight into the context or through a buffer
// when the player is selected, always buffers, or the context is not a window's) and its input:
// presses, releases and keys become engine messages and reach the controller.
#include "globalsettings.h"
#include "player.h"

#include "card.h"
#include "context.h"
#include "eventloop.h"
#include "messagenames.h"
#include "moviecontroller.h"
#include "offscreen.h"
#include "pixmap.h"
#include "stack.h"
#include "startup.h"

#include <vector>

namespace
{

// The stack state bit set while a visual effect runs.
const uint32_t STACK_IN_EFFECT = 0x20000000u;

} // namespace

// Collects the card's disposable players, then draws them from the end of the list, so the one
// nearest the head of KXplayers is drawn last and lies on top. A list of A, B, C is drawn C, B, A.
void KXPlayer::drawcard(KXCard *card, KXContext *context, const KXRectangle &dirty)
{
    std::vector<KXPlayer *> shown;
    for (KXPlayer *p = KXplayers; p != nullptr; p = p->nextplayer)
        if (p->disposable && p->getparent() == card)
            shown.push_back(p);
    for (auto p = shown.rbegin(); p != shown.rend(); ++p)
        (*p)->redraw(context, dirty);
}

// Makes the buffer match the active rectangle. draw() calls this on each pass that wants a buffer,
// so a pixmap that already has the right size is kept and only a change of size costs a new one.
void KXPlayer::bufferdraw()
{
    if (controller == nullptr)
        return;
    KXRectangle inner = getactiverect();
    KXSurface *s = KXG_pixmap_surface(buffer);
    if (s != nullptr && s->width == inner.width && s->height == inner.height)
        return;
    drawable *fresh = KXG_pixmap_create(inner.width, inner.height, 32);
    if (buffer != nullptr)
        KXG_pixmap_destroy(buffer);
    // Without a buffer the player draws unbuffered.
    buffer = fresh;
}

void KXPlayer::unbufferdraw()
{
    if (buffer != nullptr)
        KXG_pixmap_destroy(buffer);
    // Cleared so that draw() takes the direct path and a later call does not destroy the same
    // pixmap twice.
    buffer = nullptr;
}

// With isoffscreen set, the opacity, the ink, the begin/end pair and the selection marks are all
// left out, and only the player's own picture and borders are drawn.
void KXPlayer::draw(KXContext *context, const KXRectangle &, bool isoffscreen)
{
    if (!isoffscreen) {
        // Scales a percentage to 0..255 in whole numbers: 100 gives 255, and 50 gives 127.
        context->setopacity(uint8_t(blendlevel * 255 / 100));
        context->setfunction(ink);
        context->begin(false);
    }
    // The focus border shrinks the member rect itself, so that the borders drawn further down fall
    // inside it. Any way out of this function must put the saved value back.
    KXRectangle saved = rect;
    bool focusborder = KXlook == LF_MOTIF && (state & CS_KFOCUSED) && !getextraflag(EF_NO_FOCUS_BORDER);
    if (focusborder) {
        drawfocus(context, rect, KXfocuswidth);
        rect = KXU_reduce_rect(rect, int16_t(KXfocuswidth));
    }
    // A player that is closing must not have its movie prepared again by a late redraw.
    if (!(state & CS_PL_CLOSING))
        prepare("");
    if (controller != nullptr) {
        controller->setvisible(getflag(F_VISIBLE) && getflag(F_PL_SHOW_CONTROLLER));
        KXStack *stack = getstack();
        // Decided anew at each draw, so a buffer is released at the first draw for which none of
        // these reasons holds.
        bool wanted = (state & CS_SELECTED) || getflag(F_PL_ALWAYS_BUFFER) ||
                      (stack != nullptr && stack->getstate(STACK_IN_EFFECT)) || context->gettype() != 0;
        if (wanted)
            bufferdraw();
        else if (buffer != nullptr)
            unbufferdraw();
        KXRectangle inner = getactiverect();
        KXSurface *surface = KXG_pixmap_surface(buffer);
        KXQuickDrawContext *bc = nullptr;
        // If no pixmap could be made, bc stays null and the controller draws straight into the
        // context instead.
        if (surface != nullptr && surface->pixels != nullptr)
            bc = KXQuickDrawContext::create_with_surface(surface, true, false, KXG_defaultcolors());
        if (bc != nullptr) {
            // Each pixel is overwritten first, so whatever the controller leaves uncovered does
            // not show the previous frame.
            for (uint32_t y = 0; y < surface->height; y++) {
                uint32_t *row = surface->row(y);
                for (uint32_t x = 0; x < surface->width; x++)
                    row[x] = 0xFF000000u;
            }
            // The buffer holds only the active rectangle, so the controller draws at its origin;
            // the copy then moves the result to inner.x, inner.y.
            controller->draw(bc, 0, 0);
            delete bc;
            context->copyarea(buffer, uint32_t(inner.x), uint32_t(inner.y), 0, 0, inner.width, inner.height);
        } else {
            controller->draw(context, inner.x, inner.y);
        }
    }
    if (getflag(F_SHOW_BORDER)) {
        if (getflag(F_3D))
            draw3d(context, rect, 2, borderwidth);
        else
            drawborder(context, rect, borderwidth);
    }
    // Restored before the selection is drawn, which therefore goes around the full rectangle.
    rect = saved;
    if (!isoffscreen) {
        context->end();
        if (state & CS_SELECTED)
            drawselected(context, KXselectioncolor);
    }
}

bool KXPlayer::mfocus(int16_t x, int16_t y)
{
    return KXControl::mfocus(x, y);
}

void KXPlayer::munfocus()
{
    KXControl::munfocus();
}

namespace
{

// The controller's modifiers for a mouse button and the keys held.
uint16_t clickmodifiers(uint16_t button)
{
    // The button gives the base value and each held modifier adds a bit: button 1 with modifier
    // bits 1 and 4 gives 0x80 + 0x200 + 0x800 = 0xA80.
    uint16_t m = button == 1 ? 0x80 : 0x180;
    if (KXmodifierstate & 1)
        m |= 0x200;
    if (KXmodifierstate & 2)
        m |= 0x1000;
    if (KXmodifierstate & 4)
        m |= 0x800;
    return m;
}

} // namespace

bool KXPlayer::mdown(uint16_t which)
{
    // CS_MFOCUSED stays set until mup(), so a second button pressed meanwhile is refused.
    if ((state & CS_MFOCUSED) || getflag(F_DISABLED))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    state |= CS_MFOCUSED;
    if (getflag(F_TRAVERSAL_ON) && !(state & CS_KFOCUSED)) {
        KXStack *stack = getstack();
        if (stack != nullptr)
            stack->kfocusset(this);
    }
    // Passes the press on in coordinates of the active rectangle: a pointer at 130 with inner.x at
    // 100 arrives as 30. Without a controller it does nothing, but the caller still sends its
    // message.
    auto click = [this, which](bool down) {
        if (controller == nullptr || !initqt())
            return;
        KXRectangle inner = getactiverect();
        controller->click(down, int16_t(mx - inner.x), int16_t(my - inner.y), clickmodifiers(which));
    };
    // Buttons 2 and 3 act the same under every tool; only button 1 depends on the tool.
    if (which == 2 || which == 3) {
        click(true);
        message(KXM_mouse_down, which == 2 ? KXString("2") : KXString("3"));
        return true;
    }
    if (which != 1)
        return true;
    switch (gettool()) {
    case T_BROWSE:
        click(true);
        message(KXM_mouse_down, KXString("1"));
        return true;
    case T_HELP:
        return true;
    case T_POINTER:
    case T_PLAYER:
        // Under these tools the press goes to start(), which end() in mup() follows, and the movie
        // is paused rather than clicked.
        start(true);
        playpause(true);
        return true;
    default:
        return false;
    }
}

bool KXPlayer::mup(uint16_t which)
{
    // Only a release that follows an accepted press counts.
    if (!(state & CS_MFOCUSED))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    state &= ~(uint32_t)CS_MFOCUSED;
    // A grab ends here: neither the controller nor a mouse message hears of this release.
    if (state & CS_GRAB) {
        ungrab(which);
        return true;
    }
    auto release = [this, which] {
        if (controller == nullptr || !initqt())
            return;
        KXRectangle inner = getactiverect();
        controller->click(false, int16_t(mx - inner.x), int16_t(my - inner.y), clickmodifiers(which));
        // What the click changed of the selection and the time is told after it.
        if (KXeventloop != nullptr)
            KXeventloop->addtimer(this, KXM_internal, 0);
    };
    // Tested before the controller bar can enlarge rect below, so the release is judged by the
    // rectangle as it was when the button came up.
    bool inside = KXU_point_in_rect(rect, mx, my);
    if (which == 2 || which == 3) {
        release();
        message(inside ? KXM_mouse_up : KXM_mouse_release, which == 2 ? KXString("2") : KXString("3"));
        return true;
    }
    if (which != 1)
        return true;
    switch (gettool()) {
    case T_BROWSE:
        // A click on the badge opens the controller bar.
        if (getflag(F_PL_SHOW_BADGE) && !getflag(F_PL_SHOW_CONTROLLER) && controller != nullptr &&
            controller->getvisible()) {
            KXRectangle r = rect;
            // The height grows by the bar's height while the position and width stay.
            r.height = uint16_t(r.height + KX_MC_BAR_HEIGHT);
            setflag(true, F_PL_SHOW_CONTROLLER);
            setrect(r);
            redrawme(rect, false);
        }
        release();
        message(inside ? KXM_mouse_up : KXM_mouse_release, KXString("1"));
        return true;
    case T_HELP:
        help();
        return true;
    case T_POINTER:
    case T_PLAYER:
        end();
        return true;
    default:
        return false;
    }
}

bool KXPlayer::kdown(const char *string, uint32_t key)
{
    // The message goes first, and a key handled there never reaches the controller. With
    // CS_NO_MESSAGES set, that step is skipped.
    if (!(state & CS_NO_MESSAGES) && KXObject::kdown(string, key))
        return true;
    if (state & CS_PL_PREPARED) {
        checktimes();
        if (controller == nullptr || !getflag(F_TRAVERSAL_ON))
            return false;
        static const struct {
            uint32_t keysym;
            uint8_t character;
        } keys[] = {{0xFF08, 8},  {0xFF09, 9},  {0xFF0A, 10}, {0xFF0B, 27}, {0xFF0D, 13}, {0xFF1B, 27},
                    {0xFF50, 1},  {0xFF51, 28}, {0xFF52, 30}, {0xFF53, 29}, {0xFF54, 31}, {0xFF55, 11},
                    {0xFF56, 12}, {0xFF57, 4},  {0xFF6A, 5},  {0xFF80, 32}, {0xFF8D, 3},  {0xFFFF, 127}};
        // Codes up to 127 pass unchanged, and listed keysyms are translated, as 0xFF51 to 28.
        // Anything else stays -1 and is dropped.
        int character = key <= 127 ? int(key) : -1;
        for (const auto &k : keys)
            if (k.keysym == key)
                character = k.character;
        if (character < 0)
            return false;
        // The same modifier bits as in clickmodifiers(), without the button's base value.
        uint16_t m = 0;
        if (KXmodifierstate & 1)
            m |= 0x200;
        if (KXmodifierstate & 2)
            m |= 0x1000;
        if (KXmodifierstate & 4)
            m |= 0x800;
        controller->key(uint8_t(character), m);
    }
    // Reported as not handled even when the controller was given the key.
    return false;
}

bool KXPlayer::kup(const char *, uint32_t)
{
    return false;
}
