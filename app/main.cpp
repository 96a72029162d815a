// main: starts the engine, runs its main loop until a script quits or nothing is left, stops it.
#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <new>

int main(int argc, char *argv[], char *envp[])
{
    // Statements turn memory that runs out into an error a script can catch; what runs outside
    // them (reading the first stack, the main loop's own work) ends with a message instead.
    try {
        if (!X_init(argc, argv, envp, 0, 0))
            exit(-1);
        X_main_loop();
        exit(X_close());
    } catch (const std::bad_alloc &) {
        fprintf(stderr, "%s: out of memory\n", argc > 0 ? argv[0] : "kinetrix");
        return 1;
    }
}
