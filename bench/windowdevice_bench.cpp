// The windowed screen device: a mouse move over a card of 1,000 controls taken from the backend
// and handled (window and stack under the pointer, the card's hit test, enter and leave), and an
// expose of a whole 1024 x 768 window presented from its back buffer, in memory and, when
// $DISPLAY names an X server (Xvfb), with XPutImage.

#include "benchworld.h"
#include "card.h"
#include "control.h"
#include "device.h"
#include "dispatch.h"
#include "eventloop.h"
#include "memorybackend.h"
#include "objectglobals.h"
#include "stack.h"
#include "x11backend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{

// A stack of one card with n controls in a grid of 10 x 10 pixel cells, 100 to a row, open in a
// 1024 x 768 window of the device.
struct Windowed : KXbench_windowed {
    bool ok = false;

    Windowed(KXBackend *backend, int n) : KXbench_windowed(backend, "Many")
    {
        if (stack == nullptr)
            return;
        for (int i = 0; i < n; i++) {
            KXControl *c = new KXControl;
            c->setname_cstring(("c" + std::to_string(i + 1)).c_str());
            c->setflag(true, F_VISIBLE);
            c->setrect(KXRectangle{int16_t((i % 100) * 10), int16_t((i / 100) * 10), 10, 10});
            stack->appendcontrol(c);
            card->newcontrol(c, false);
        }
        ok = show(1024, 768);
    }
};

// The pointer moves between the first and the last control's cells: each move is taken from
// the backend's queue and handled, the card leaving one control and entering the other.
void BM_MouseMove(benchmark::State &state)
{
    KXMemoryBackend *memory = new KXMemoryBackend;
    Windowed w(memory, int(state.range(0)));
    if (!w.ok) {
        state.SkipWithError("no window");
        return;
    }
    int last = int(state.range(0)) - 1;
    KXPoint far = {int16_t((last % 100) * 10 + 5), int16_t((last / 100) * 10 + 5)};
    KXPlatformEvent e;
    e.what = KXEV_OS;
    e.message = 0xFA000000u;
    e.window = KXWindowDevice::id(w.window);
    bool flip = false;
    bool abort = false;
    for (auto _ : state) {
        flip = !flip;
        e.where = flip ? KXPoint{5, 5} : far;
        memory->post(e);
        w.device->handle(0.0, true, false, abort);
    }
}

// The whole window presented again from the back buffer, as after an expose.
void Expose(benchmark::State &state, Windowed &w)
{
    if (!w.ok) {
        state.SkipWithError("no display");
        return;
    }
    // A sustained run: the X server takes the images as fast as the connection carries them.
    // The whole window counts as drawn each time (a flush presents only what was drawn).
    for (auto _ : state) {
        w.device->invalidate(w.window, {0, 0, 1024, 768});
        w.device->flush(w.window);
    }
}

void BM_ExposeMemory(benchmark::State &state)
{
    Windowed w(new KXMemoryBackend, 0);
    Expose(state, w);
}

// One connection for every run: the X server is slow to take a new client after a flood.
void BM_ExposeX11(benchmark::State &state)
{
    static KXBackend *x11 = getenv("DISPLAY") != nullptr ? KX_newx11backend(nullptr) : nullptr;
    if (x11 == nullptr) {
        state.SkipWithError("no X server ($DISPLAY) or no X11 in this build");
        return;
    }
    static Windowed *w = new Windowed(x11, 0);
    Expose(state, *w);
}

} // namespace

BENCHMARK(BM_MouseMove)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExposeMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExposeX11)->Unit(benchmark::kMillisecond);
