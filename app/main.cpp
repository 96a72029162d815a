// main: the composition root. Chooses the screen device of a run with a user interface and
// hands it to start-up, starts the engine, runs its main loop until a script quits or nothing is
// left, stops it.
#include "device.h"
#include "memorybackend.h"
#include "pendingmessages.h"
#include "startup.h"
#include "x11backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// The display named by the -display option, or null for $DISPLAY.
const char *displayoption(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-d") == 0 || strcmp(argv[i], "-display") == 0)
            return argv[i + 1];
    return nullptr;
}

} // namespace

int main(int argc, char *argv[], char *envp[])
{
    // Statements turn memory that runs out into an error a script can catch; what runs outside
    // them (reading the first stack, the main loop's own work) ends with a message instead.
    try {
        // KX_DEVICE=memory keeps the windows in memory; without it they go to the X server of
        // $DISPLAY. Either value keeps the user interface on for a script file too.
        const char *kind = getenv("KX_DEVICE");
        bool memory = kind != nullptr && strcmp(kind, "memory") == 0;
        bool forscripts = memory || (kind != nullptr && strcmp(kind, "x11") == 0);
        KXBackend *backend = nullptr;
        if (memory)
            backend = new KXMemoryBackend;
        else
            backend = KX_newx11backend(displayoption(argc, argv));
        X_setwindowdevice(backend != nullptr ? new KXWindowDevice(backend) : nullptr, forscripts);
        if (!X_init(argc, argv, envp, 0, 0))
            exit(KXretcode != 0 ? KXretcode : -1);
        X_main_loop();
        exit(X_close());
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "%s: out of memory\n", argc > 0 ? argv[0] : "kinetrix");
        return 1;
    }
}
