// KXWindowDevice: the windowed screen device, the device logic written once over a narrow
// backend (backend.h): windows of stacks, presenting their back buffers, the screen's facts,
// the pointer, the keyboard and the turn of input the event loop asks for. main makes it over
// the backend it chose and hands it to start-up, which opens it when the run has a user
// interface.
#pragma once

#include "backend.h"
#include "uidc.h"

#include <string>

class KXWindowDevice : public KXUIDC
{
  public:
    // Takes the backend over.
    explicit KXWindowDevice(KXBackend *backend);
    ~KXWindowDevice() override;

    KXBackend *getbackend() const { return backend; }
    // Why the last open failed.
    const std::string &getopenerror() const { return openerror; }

    static KXWindowId id(KXWindowptr window) { return KXWindowId(reinterpret_cast<uintptr_t>(window)); }
    static KXWindowptr windowptr(KXWindowId id) { return reinterpret_cast<KXWindowptr>(uintptr_t(id)); }

    bool open() override;
    bool close(bool force) override;
    const char *getdisplayname() override;
    uint16_t getwidth() override;
    uint16_t getheight() override;
    uint16_t getwidthmm() override;
    uint16_t getheightmm() override;
    uint16_t getdisplays(const KXDisplay *&displays) override;
    void getvendorstring(KXExecPoint &ep) override;
    bool getwindowgeometry(KXWindowptr window, KXRectangle &rect) override;
    void destroywindow(KXWindowptr &window) override;
    void raisewindow(KXWindowptr window) override;
    void iconifywindow(KXWindowptr window) override;
    void uniconifywindow(KXWindowptr window) override;
    void setname(KXWindowptr window, const char *name) override;
    void grabpointer(KXWindowptr window) override;
    void ungrabpointer() override;
    void setinputfocus(KXWindowptr window) override;
    void beep() override;
    bool handle(double sleep, bool dispatch, bool anyevent, bool &abort) override;

  protected:
    KXBackend *backend;
    bool opened;
    std::string openerror;
    KXScreenFacts facts;
    KXDisplay *displays;
    uint16_t ndisplays;

    // Delivers one event of the backend; true when it was handled.
    virtual bool dispatchevent(const KXPlatformEvent &event, bool dispatch, bool &abort);
};
