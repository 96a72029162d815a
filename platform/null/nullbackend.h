// KXNullBackend: the backend of a run without a user interface. There is no display: it does
// not open, knows no window, reports no event and no pointer, and keeps no selection, so the
// device over it gives the answers of a machine without a screen.
#pragma once

#include "backend.h"

// Answers each call at once with a fixed value and keeps no state, so calls may come in any order
// and none changes what a later one returns. Requests that return nothing have empty bodies.
// Answers passed through a reference differ: open, screen, querypointer, keysdown and stacking
// write theirs, while the other methods that return false leave the caller's variable as it was.
class KXNullBackend : public KXBackend
{
  public:
    bool hasdisplay() override { return false; }
    bool open(std::string &error) override;
    void close() override {}
    // No screen: every fact zero or empty.
    void screen(KXScreenFacts &facts) override { facts = KXScreenFacts(); }

    KXWindowId createwindow(const KXWindowDesc &) override { return 0; }
    void destroywindow(KXWindowId) override {}
    void showwindow(KXWindowId, bool) override {}
    void raisewindow(KXWindowId) override {}
    void iconifywindow(KXWindowId, bool) override {}
    void settitle(KXWindowId, const std::string &) override {}
    void setgeometry(KXWindowId, const KXRectangle &) override {}
    // The rectangle is not written, so a caller must look at the result before using it.
    bool getgeometry(KXWindowId, KXRectangle &) override { return false; }
    void setlimits(KXWindowId, uint16_t, uint16_t, uint16_t, uint16_t) override {}
    void setshape(KXWindowId, uint16_t, uint16_t, const std::vector<uint8_t> &) override {}
    void setfullscreen(KXWindowId, bool) override {}
    void setopacity(KXWindowId, uint8_t) override {}
    void setfocus(KXWindowId) override {}
    void present(KXWindowId, const uint32_t *, uint32_t, uint16_t, uint16_t, const KXRectangle &) override {}

    bool nextevent(KXPlatformEvent &) override { return false; }
    // A negative descriptor names no open file: poll skips such an entry, but it must not reach
    // read or select.
    int eventfd() override { return -1; }
    bool moreevents() override { return false; }
    void querypointer(KXPoint &where, uint16_t &buttons, uint16_t &modifiers) override;
    void warppointer(const KXPoint &) override {}
    void grabpointer(KXWindowId) override {}
    void ungrabpointer() override {}
    // Cleared and not just left alone, because the caller may pass a vector that still holds codes
    // from an earlier call.
    void keysdown(std::vector<uint8_t> &codes) override { codes.clear(); }

    void setinput(KXWindowId, bool) override {}
    void resetinput(KXWindowId) override {}
    void setinputspot(KXWindowId, const KXRectangle &) override {}
    std::string inputlanguage() override { return std::string(); }

    void setcursor(KXWindowId, KXCursorShape) override {}
    KXCursorShape makecursor(const std::vector<uint32_t> &, uint16_t, uint16_t, const KXPoint &) override
    {
        // The pixels are dropped and each picture gets this same value, so freecursor has nothing
        // to release.
        return KXCS_ARROW;
    }
    void freecursor(KXCursorShape) override {}
    void seticon(const std::vector<uint32_t> &, uint16_t, uint16_t) override {}
    void setwindowicon(KXWindowId, const std::vector<uint32_t> &, uint16_t, uint16_t) override {}
    void beep(uint8_t, uint16_t, uint16_t) override {}

    // The offer arrives by value, so the reference held by this call ends on return and nothing
    // here keeps the data alive.
    bool setselection(KXSelectionKind, std::shared_ptr<KXOffer>) override { return false; }
    bool ownsselection(KXSelectionKind) override { return false; }
    bool selectiontargets(KXSelectionKind, std::vector<std::string> &) override { return false; }
    bool selectiondata(KXSelectionKind, const std::string &, std::string &) override { return false; }
    void saveclipboard() override {}
    std::shared_ptr<KXOffer> offerof(KXPasteboard *) override { return nullptr; }
    KXPasteboard *pasteboardof(const std::vector<std::string> &, KXTargetReader) override { return nullptr; }

    bool dragtargets(std::vector<std::string> &) override { return false; }
    bool dragdata(const std::string &, std::string &) override { return false; }
    void dragstatus(KXWindowId, uint32_t) override {}
    void dragfinished(KXWindowId, uint32_t) override {}
    // Returns without calling the tracker, so a caller cannot count on it having run.
    uint32_t dodrag(std::shared_ptr<KXOffer>, uint32_t, KXDragTracker &) override { return KXDRAG_NONE; }
    void setdragimage(const std::vector<uint32_t> &, uint16_t, uint16_t, const KXPoint &) override {}
    void flush() override {}

    void stacking(std::vector<KXWindowId> &order) override { order.clear(); }
    bool grabscreen(const KXRectangle &, std::vector<uint32_t> &) override { return false; }
};
