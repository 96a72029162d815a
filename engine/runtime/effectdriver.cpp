// The stack's effect run: each queued visual effect is animated from the window's picture before
// the change to the picture after it, in timed frames drawn by the built-in steppers, the effects
// plug-in or the movie engine's transitions into the window's retained buffer, with the effect's
// sound. The object model plays the queue through KXeffecthooks, which the wiring points here.

#include "visualeffects.h"

#include "audioclip.h"
#include "card.h"
#include "context.h"
#include "effectplugin.h"
#include "effectsteppers.h"
#include "eventloop.h"
#include "globalsettings.h"
#include "inks.h"
#include "pixmap.h"
#include "player.h"
#include "scriptcontext.h"
#include "stack.h"
#include "uidc.h"

#include <algorithm>

namespace
{

// The ink that inverts what lies beneath wherever the source is opaque.
const uint8_t ink_reverse = 10;

// A wait of the event loop between frames, input held back; true when the user aborted.
bool effectwait(double seconds)
{
    return KXeventloop->wait(seconds, false, true);
}

// The window's pixels, locked for one frame or one copy.
class WindowPixels
{
  public:
    explicit WindowPixels(KXWindowptr w) : window(w) { ok = KXscreen->lockwindow(w, surface); }
    ~WindowPixels()
    {
        if (ok)
            KXscreen->unlockwindow(window, changed);
    }
    KXSurface *get() { return ok ? &surface : nullptr; }
    void touch(const KXRectangle &r) { changed = r; }

  private:
    KXWindowptr window;
    KXSurface surface;
    KXRectangle changed = {0, 0, 0, 0};
    bool ok = false;
};

// The window's opacity at a point of a fade from blend level b0 to b1 (both in percent).
uint8_t fadeopacity(uint8_t b0, uint8_t b1, uint32_t elapsed, uint32_t duration)
{
    double t = duration == 0 ? 1.0 : double(elapsed) / double(duration);
    double level = (double(b0) * 255.0 + t * (double(b1) - double(b0)) * 255.0) / 100.0;
    return uint8_t(std::clamp(level, 0.0, 255.0));
}

// The port of a surface's rectangle, for the effects plug-in.
KXEffectPort portof(KXSurface *surface, const KXRectangle &r)
{
    if (surface == nullptr || surface->pixels == nullptr)
        return {nullptr, 0, 0, 0};
    return {surface->row(uint32_t(r.y)) + r.x, r.width, r.height, surface->stride};
}

// Animates one effect: frames at elapsed 0, then as time passes, the last one always at the
// full duration; an abort jumps to it. The frames are drawn by the stepper, or by the effects
// plug-in into its target port when one is given. When the window's opacity (b0) differs from
// the stack's blend level (b1), the window fades from one to the other over the frames. True
// when the user aborted.
bool runframes(KXWindowptr window, const KXRectangle &area, KXEffectStepper stepper, uint16_t direction,
               uint32_t duration, drawable *startimage, drawable *endimage, uint8_t b0, uint8_t b1,
               KXEffectPort *pluginport)
{
    KXSurface *start = KXG_pixmap_surface(startimage);
    KXSurface *end = KXG_pixmap_surface(endimage);
    bool abort = false;
    uint32_t elapsed = 0;
    double starttime = 0.0;
    for (;;) {
        bool changed = false;
        if (pluginport != nullptr) {
            WindowPixels target(window);
            *pluginport = portof(target.get(), area);
            if (pluginport->pixels != nullptr)
                changed = coreimagehack_step(float(double(elapsed) / double(duration)));
            if (changed)
                target.touch(area);
        } else if (stepper != nullptr) {
            WindowPixels target(window);
            if (target.get() != nullptr)
                changed = stepper(area, target.get(), start, end, direction, elapsed, duration);
            if (changed)
                target.touch(area);
        }
        if (b0 != b1)
            KXscreen->setwindowopacity(window, fadeopacity(b0, b1, elapsed, duration));
        if (elapsed == 0) {
            KXscreen->sync(window);
            KXscreen->flush(window);
            starttime = KXS_time();
            elapsed = 1;
            continue;
        }
        if (elapsed >= duration)
            break;
        if (changed) {
            KXscreen->sync(window);
            KXscreen->flush(window);
            if (effectwait(0.0))
                abort = true;
        } else if (effectwait(KXsyncrate / 1000.0)) {
            abort = true;
        }
        double ms = (KXS_time() - starttime) * 1000.0;
        uint32_t now = ms <= 0.0 ? 0u : ms >= 4294967295.0 ? 4294967295u : uint32_t(ms);
        elapsed = std::max(elapsed, now);
        if (abort || elapsed > duration)
            elapsed = duration;
    }
    return abort;
}

} // namespace

bool KXStack::effectrect(const KXRectangle &r)
{
    // The queue is taken whole: the effects are played once, or dropped.
    KXEffectList *effects = KXU_takeeffects();
    bool abort = false;
    // A stack that is closed or has no window shows nothing: its effects are discarded and
    // nothing is drawn.
    if (opened == 0 || window == nullptr || curcard == nullptr) {
        KXU_freeeffects(effects);
        return false;
    }

    // The effect area: the card below the scroll offset, within the rectangle asked for, and
    // within the shape of a shaped window.
    KXRectangle cardrect = curcard->getrect();
    uint16_t scroll = getscroll();
    cardrect.y = int16_t(scroll);
    cardrect.height = cardrect.height > scroll ? uint16_t(cardrect.height - scroll) : 0;
    KXRectangle area = KXU_intersect_rect(cardrect, r);
    const bool shaped = isshaped();
    if (shaped)
        area = KXU_intersect_rect(area, KXRectangle{0, 0, windowmaskwidth, windowmaskheight});

    bool oldlockmessages = KXlockmessages;
    KXlockmessages = true;
    KXlockscreen++;
    setstate(true, CS_EFFECT_RUNNING);

    drawable *startimage = nullptr;
    drawable *endimage = nullptr;
    bool cardshown = false;
    while (effects != nullptr && area.width != 0 && area.height != 0) {
        KXEffectList *effect = effects;
        effects = effect->next;
        effect->next = nullptr;
        uint16_t kind = effect->kind;
        uint16_t image = effect->image;
        if (image != KX_EFFECT_TO_BLACK && image != KX_EFFECT_TO_GRAY && image != KX_EFFECT_TO_INVERSE &&
            image != KX_EFFECT_TO_WHITE)
            cardshown = true;
        if (kind != KX_EFFECT_PLAIN) {
            if (startimage == nullptr)
                startimage = KXscreen->createpixmap(area.width, area.height, 32, false);
            if (endimage == nullptr)
                endimage = KXscreen->createpixmap(area.width, area.height, 32, false);
            KXSurface *start = KXG_pixmap_surface(startimage);
            KXSurface *end = KXG_pixmap_surface(endimage);
            if (start == nullptr || end == nullptr) {
                delete effect;
                break;
            }
            {
                WindowPixels target(window);
                KXU_effectcopy(target.get(), area.x, area.y, area.width, area.height, start, 0, 0);
            }
            KXContext *context = KXscreen->createcontext(endimage, true, false);
            if (context != nullptr) {
                context->setorigin(area.x, area.y);
                context->setclip(area);
                switch (image) {
                case KX_EFFECT_TO_BLACK:
                    context->setforeground(context->getblack());
                    context->fillrect(area);
                    break;
                case KX_EFFECT_TO_GRAY:
                    context->setforeground(context->getgray());
                    context->fillrect(area);
                    break;
                case KX_EFFECT_TO_WHITE:
                    context->setforeground(context->getwhite());
                    context->fillrect(area);
                    break;
                case KX_EFFECT_TO_INVERSE:
                    context->setfunction(ink_reverse);
                    context->begin(true);
                    curcard->draw(context, area, false);
                    context->end();
                    break;
                default:
                    curcard->draw(context, area, false);
                    break;
                }
                // Outside the window's shape the end image is transparent: the mask, seen
                // from the area's corner, over the image's own pixels.
                if (shaped) {
                    KXAlphaData mask;
                    mask.width = uint32_t(windowmaskwidth - area.x);
                    mask.height = uint32_t(windowmaskheight - area.y);
                    mask.bytes_per_row = windowmaskwidth;
                    mask.data = windowmask.data() + size_t(area.y) * windowmaskwidth + size_t(area.x);
                    context->setorigin(0, 0);
                    context->setclip(KXRectangle{0, 0, area.width, area.height});
                    context->applymask(&mask, area.width, area.height);
                }
                KXscreen->freecontext(context);
            }
        }
        if (effect->sound != nullptr) {
            KXU_playeffectsound(this, effect->sound);
            if (effectwait(KXsyncrate / 1000.0))
                abort = true;
        }
        KXEffectStepper stepper = kind == KX_EFFECT_PLAIN ? nullptr : KXU_effectstepper(kind);
        // An effect known only by name is offered to the effects plug-in first; otherwise it
        // plays with the built-in stepper of its effect type when the effect list knows it; its
        // duration stays that of a named effect.
        KXEffectPort targetport = {nullptr, 0, 0, 0};
        KXEffectPort startport = portof(KXG_pixmap_surface(startimage), {0, 0, area.width, area.height});
        KXEffectPort endport = portof(KXG_pixmap_surface(endimage), {0, 0, area.width, area.height});
        bool byplugin = false;
        if (kind == 0 && coreimagehack_loaded()) {
            WindowPixels target(window);
            targetport = portof(target.get(), area);
            byplugin =
                coreimagehack_begin(effect->name, &targetport, &startport, &endport, area, effect->arguments);
        }
        if (byplugin)
            kind = KX_EFFECT_PLUGIN;
        else if (kind == 0 && !KXdontuseQTeffects && KXPlayer::initqt())
            stepper = KXU_effectstepper(KXPlayer::effectkind(effect->name));
        uint32_t duration = KXU_effectduration(kind, effect->speed);
        // A plain effect has no frames of its own: it runs only to fade the window's opacity.
        if (!abort && (kind != KX_EFFECT_PLAIN || old_blendlevel != blendlevel))
            abort = runframes(window, area, stepper, effect->direction, duration, startimage, endimage,
                              old_blendlevel, blendlevel, byplugin ? &targetport : nullptr);
        if (byplugin)
            coreimagehack_end();
        if (kind != KX_EFFECT_PLAIN) {
            WindowPixels target(window);
            KXU_effectcopy(KXG_pixmap_surface(endimage), 0, 0, area.width, area.height, target.get(), area.x,
                           area.y);
            target.touch(area);
        }
        KXscreen->sync(window);
        KXscreen->flush(window);
        delete effect;
    }

    if (startimage != nullptr)
        KXscreen->freepixmap(startimage);
    if (endimage != nullptr)
        KXscreen->freepixmap(endimage);
    setstate(false, CS_EFFECT_RUNNING);
    if (KXlockscreen > 0)
        KXlockscreen--;
    KXlockmessages = oldlockmessages;
    // The window ends at the stack's blend level, also when an abort or an empty area skipped
    // the frames that fade to it.
    if (old_blendlevel != blendlevel) {
        old_blendlevel = blendlevel;
        KXscreen->setwindowopacity(window, uint8_t(blendlevel * 255 / 100));
    }
    KXU_freeeffects(effects);
    if (!cardshown)
        redraw(area);
    redraw(r);
    return abort;
}
