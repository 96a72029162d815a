// KXWindowDevice: the windowed screen device, the device logic written once over a narrow
// backend (backend.h): windows of stacks with their class and attributes, a retained 32-bit back
// buffer per window that presents are made from, the screen's facts, the pointer and keyboard,
// click counting, held-back events, the modal rules and activation, and the turn of input the
// event loop asks for. main makes it over the backend it chose and hands it to start-up, which
// opens it when the run has a user interface.
#pragma once

#include "backend.h"
#include "uidc.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KXImage;
class KXMenubarModel;
class KXDockMenuModel;
class KXStack;

class KXWindowDevice : public KXUIDC
{
  public:
    // Takes the backend over.
    explicit KXWindowDevice(KXBackend *backend);
    ~KXWindowDevice() override;

    // The retained back buffer of a window (null when it has none): 0xAARRGGBB, width * height.
    const std::vector<uint32_t> *backbuffer(KXWindowptr window, uint16_t &width, uint16_t &height) const;
    KXWindowptr getactivewindow() const { return windowptr(activewindow); }
    KXWindowptr getmousewindow() const { return windowptr(mousewindow); }

    void flushevents(uint8_t kind) override;
    // The dock menu is a model only: there is no dock to show it (see KXDockMenuModel).
    void seticonmenu(const char *menu) override;
    KXDockMenuModel *getdockmenu() const { return dockmenu.get(); }
    // True when the script must stop: the abort flag, or Command-period (or Escape) waiting at the
    // window system while interrupts are allowed (else only the interrupt is noted); the window
    // system is looked at twice a second at most.
    bool abortkey() override;
    bool handle(double sleep, bool dispatch, bool anyevent, bool &abort) override;
    // There is no system menu bar: the menu-bar group's buttons stay in the stack's window, and
    // the menu bar's model (numbered menus, submenus, accelerators) is rebuilt from the group.
    void updatemenubar(bool force) override;
    // A choice of item (1-based) in a menu of the model.
    void domenu(uint16_t id, uint16_t item);
    KXMenubarModel *getmenubar() const { return menumodel.get(); }

  protected:
    std::unique_ptr<KXMenubarModel> menumodel;
    std::unique_ptr<KXDockMenuModel> dockmenu;

    // The screens changed: read again, "desktopChanged" when the displays differ, the backdrop
    // fitted to the new screen.
    void screenchanged();
    // Delivers one event; true when it was handled.
    virtual bool dispatchevent(const KXPlatformEvent &event, bool dispatch, bool &abort);
    // A drag from another program over a window: entering, moving, leaving, dropped.
    bool dragevent(const KXPlatformEvent &event);
    // The input method's text changed: its confirmed part goes into the active field, the rest
    // stands there as the composition.
    void compose(const KXPlatformEvent &event);
    // A press or release on the backdrop: the stacks go back over it, and the scripts hear of
    // the click while the backdrop property shows it.
    bool backdropevent(const KXPlatformEvent &event, bool dispatch);
    // The modifiers a drag reports, in force for the length of a dispatcher call.
    uint16_t swapmods(uint16_t modifiers);
    // A release owed for the press held is delivered (a menu of the window system took it).
    void clearmdown(uint16_t which);
    // Another program became active: presses and menus end, the keyboard focus goes, "suspend"
    // is sent; true when an open menu was cancelled. resume: "resume" and the focus comes back.
    bool suspend();
    void resume();
};
