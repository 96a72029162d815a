// KXMemoryBackend: a window system in memory, for tests and KX_DEVICE=memory. Windows are
// retained 32-bit buffers that present copies into; events are injected (post) and taken in
// order; every call is noted in a log, so a run is deterministic and can be checked.
#pragma once

#include "backend.h"
#include "transfer.h"

#include <deque>
#include <map>

struct KXMemoryWindow {
    KXWindowDesc desc; // as made, with later changes to the title, limits and rectangle
    bool visible = false;
    bool iconic = false;
    bool fullscreen = false;
    uint8_t opacity = 255;
    std::vector<uint32_t> pixels; // what was presented, width * height of desc.rect
    std::vector<uint8_t> shape;
    KXCursorShape cursor = KXCS_ARROW;
    uint32_t presents = 0;
    std::vector<uint32_t> icon; // its own icon, iconwidth by iconheight
    uint16_t iconwidth = 0, iconheight = 0;
};

class KXMemoryBackend : public KXTransferBackend
{
  public:
    // The screen: 1024 by 768 pixels, its work area below a 22-pixel bar, shown in 32-bit pixels.
    KXScreenFacts facts;
    std::map<KXWindowId, KXMemoryWindow> windows;
    std::deque<KXPlatformEvent> events;
    std::vector<std::string> log;
    KXPoint pointer = {0, 0};
    uint16_t buttons = 0;
    uint16_t modifiers = 0;
    std::vector<uint8_t> keys;
    KXWindowId focus = 0;
    KXWindowId grab = 0;
    int grabs = 0;
    int ungrabs = 0;
    int beeps = 0;
    // The selections: the engine's offer of each kind while it owns it, else what another
    // program offers (target names with their bytes, in its order; none: no owner).
    std::shared_ptr<KXOffer> offers[2];
    std::vector<std::pair<std::string, std::string>> foreign[2];
    // A clipboard manager took the engine's clipboard at exit: its targets and bytes.
    std::vector<std::pair<std::string, std::string>> saved;
    // The drag from another program that is over a window (posted with KXEV_DRAG_ENTER).
    std::vector<std::pair<std::string, std::string>> dragoffer;
    // The engine's own drags: what a window of another program received, and the action it takes
    // on a drop (copy unless a test says otherwise).
    std::shared_ptr<KXOffer> dropped;
    uint32_t foreignaction = 2;
    bool failopen = false; // open fails, as without a display
    // The input method: the window it serves (0: none), whether inline, the language it
    // composes for, and the last spot it was given.
    KXWindowId inputwindow = 0;
    bool inputinline = false;
    std::string language;
    KXRectangle inputspot = {0, 0, 0, 0};
    // The keyboard's layouts by name (none: the window system tells none) and the one in use.
    std::vector<std::string> layouts;
    size_t layout = 0;
    // The windows' icon, and the image the engine's drags show (set for the next drag), with
    // their sizes and the drag image's offset from the pointer.
    std::vector<uint32_t> icon, dragimage;
    uint16_t iconwidth = 0, iconheight = 0, dragwidth = 0, dragheight = 0;
    KXPoint dragoffset = {0, 0};
    KXWindowId nextid = 1;
    // The cursors made, by number: their pixels, size and hot spot.
    struct MadeCursor {
        std::vector<uint32_t> argb;
        uint16_t width = 0, height = 0;
        KXPoint hot = {0, 0};
    };
    std::map<uint8_t, MadeCursor> madecursors;
    // The windows' stacking, back to front: a window made or shown goes to the front, as does
    // one raised.
    std::vector<KXWindowId> order;
    // What the screen shows where no window is.
    uint32_t desktop = 0xFF000000u;

    KXMemoryBackend();

    // Queues an event as the window system would deliver it; the local position is made from the
    // window's rectangle when the event names a window.
    void post(KXPlatformEvent event);
    // A window made outside the backend's own counting (tests that give stacks windows).
    void place(KXWindowId window, const KXRectangle &rect);
    // The log as one text, entries ended by ";", and emptied.
    std::string takelog();
    // The presented pixel at x, y of the window (0 when outside).
    uint32_t pixel(KXWindowId window, int x, int y) const;

    bool open(std::string &error) override;
    void close() override;
    void screen(KXScreenFacts &out) override;
    KXWindowId createwindow(const KXWindowDesc &desc) override;
    void destroywindow(KXWindowId window) override;
    void showwindow(KXWindowId window, bool show) override;
    void raisewindow(KXWindowId window) override;
    void iconifywindow(KXWindowId window, bool iconic) override;
    void settitle(KXWindowId window, const std::string &utf8) override;
    void setgeometry(KXWindowId window, const KXRectangle &rect) override;
    bool getgeometry(KXWindowId window, KXRectangle &rect) override;
    void setlimits(KXWindowId window, uint16_t minw, uint16_t minh, uint16_t maxw, uint16_t maxh) override;
    void setshape(KXWindowId window, uint16_t width, uint16_t height,
                  const std::vector<uint8_t> &mask) override;
    void setfullscreen(KXWindowId window, bool full) override;
    void setopacity(KXWindowId window, uint8_t alpha) override;
    void setfocus(KXWindowId window) override;
    void present(KXWindowId window, const uint32_t *pixels, uint32_t stride, uint16_t width, uint16_t height,
                 const KXRectangle &dirty) override;
    bool nextevent(KXPlatformEvent &event) override;
    int eventfd() override { return -1; }
    bool moreevents() override { return !events.empty(); }
    bool cancelkey() override;
    void querypointer(KXPoint &where, uint16_t &held, uint16_t &mods) override;
    void warppointer(const KXPoint &where) override;
    void grabpointer(KXWindowId window) override;
    void ungrabpointer() override;
    void keysdown(std::vector<uint8_t> &codes) override { codes = keys; }
    void setinput(KXWindowId window, bool inlinetext) override;
    void resetinput(KXWindowId window) override;
    void setinputspot(KXWindowId, const KXRectangle &caret) override { inputspot = caret; }
    std::string inputlanguage() override { return language; }
    bool keyboardlayouts(std::vector<std::string> &names, size_t &current) override;
    void setkeyboardlayout(size_t index) override;
    void setcursor(KXWindowId window, KXCursorShape shape) override;
    KXCursorShape makecursor(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                             const KXPoint &hot) override;
    void freecursor(KXCursorShape shape) override;
    void seticon(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height) override;
    // Counts the waits for the window system (there is nothing to wait for here).
    void sync() override { syncs++; }
    uint32_t syncs = 0;
    void setwindowicon(KXWindowId window, const std::vector<uint32_t> &argb, uint16_t width,
                       uint16_t height) override;
    void setdragimage(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                      const KXPoint &offset) override;
    void beep(uint8_t loudness, uint16_t pitch, uint16_t duration) override;
    bool setselection(KXSelectionKind kind, std::shared_ptr<KXOffer> offer) override;
    bool ownsselection(KXSelectionKind kind) override { return offers[kind] != nullptr; }
    bool selectiontargets(KXSelectionKind kind, std::vector<std::string> &targets) override;
    bool selectiondata(KXSelectionKind kind, const std::string &target, std::string &bytes) override;
    void saveclipboard() override;
    bool dragtargets(std::vector<std::string> &targets) override;
    bool dragdata(const std::string &target, std::string &bytes) override;
    void dragstatus(KXWindowId window, uint32_t action) override;
    void dragfinished(KXWindowId window, uint32_t action) override;
    // The engine's drag follows the events queued after the press: pointer moves over windows
    // (KXEV_OS moves; a window the backend did not make is another program's), then the release
    // drops; anything else, or no more events, cancels.
    uint32_t dodrag(std::shared_ptr<KXOffer> offer, uint32_t allowed, KXDragTracker &tracker) override;
    void flush() override {}
    void stacking(std::vector<KXWindowId> &out) override;
    // The screen is the desktop with the shown windows' presented pixels laid over it back to
    // front, each inside its shape and at its opacity.
    bool grabscreen(const KXRectangle &rect, std::vector<uint32_t> &pixels) override;

    // Another program takes the selection with its own data.
    void take(KXSelectionKind kind, std::vector<std::pair<std::string, std::string>> data);
    // What the engine offers as the selection, read as another program would: false when the
    // engine owns none or refuses the target.
    bool read(KXSelectionKind kind, const std::string &target, std::string &bytes);

  private:
    void note(const std::string &entry) { log.push_back(entry); }
    // Puts the window at the front of the stacking.
    void tofront(KXWindowId window);
};
