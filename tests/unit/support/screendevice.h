// The screen device over the backend in memory, on a screen a test describes: the test sets the
// backend's facts (size, depth, visual class, name, vendor, the screens and their work areas),
// then show() opens the device on them, or readscreen() reads them without opening it.
#pragma once

#include "memorybackend.h"
#include "uidc.h"

#include <string>

namespace kxtest
{

class ScreenDevice : public KXUIDC
{
  public:
    KXMemoryBackend *memory;

    ScreenDevice() : ScreenDevice(new KXMemoryBackend) {}
    // Takes the backend over.
    explicit ScreenDevice(KXMemoryBackend *backend) : KXUIDC(backend), memory(backend) {}

    // Opens the backend, unless it is open, and reads its screen as the facts now stand.
    void show()
    {
        if (!opened) {
            std::string error;
            opened = backend->open(error);
        }
        readfacts();
    }
    // Reads the screens as the facts now stand, leaving the device as open or closed as it is.
    void readscreen() { readfacts(); }
};

} // namespace kxtest
