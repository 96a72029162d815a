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

  protected:
};
