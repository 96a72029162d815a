// Statements as they run: the input is run through `do` inside a try, with file, process and
// shell access off, a step budget, waits that never sleep and network sockets refused.
#include "fuzzengine.h"

#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>

// No input reaches the network: the engine's sockets and name look-ups fail at once, as on a
// machine without a network.
extern "C" int socket(int, int, int)
{
    errno = EACCES;
    return -1;
}

extern "C" int getaddrinfo(const char *, const char *, const struct addrinfo *, struct addrinfo **)
{
    return EAI_FAIL;
}

namespace
{

// The event loop whose turns of input do not sleep: each turn serves what is ready at once and
// counts against the step budget, so `wait until false` ends like an endless loop does.
class FuzzLoop : public KXEventLoop
{
  public:
    bool turn(double, bool, bool, bool &abort) override
    {
        abort = KXsteplimit != 0 && ++KXsteps > KXsteplimit;
        return KXU_pollsockets(0.0);
    }
};

const char *const kScript = "on fz x\n  try\n    do x\n  catch e\n  end try\nend fz\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static KXStack *stack = kxfuzz::start(kScript, new FuzzLoop);
    kxfuzz::run(stack, data, size);
    return 0;
}
