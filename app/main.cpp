// main: starts the engine, runs its main loop until a script quits or nothing is left, stops it.
#include "startup.h"

#include <cstdlib>

int main(int argc, char *argv[], char *envp[])
{
    if (!X_init(argc, argv, envp, 0, 0))
        exit(-1);
    X_main_loop();
    exit(X_close());
}
