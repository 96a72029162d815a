// The loop kernel: "repeat with i = 1 to N" adding the loop variable to a global, compiled by the
// handler list and run without an object.

#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlerlist.h"
#include "kxstring.h"
#include "variable.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_RepeatWithAdd(benchmark::State &state)
{
    KXU_initcasetables();
    KXperror = new KXError;
    KXeerror = new KXError;
    // Zeroing total first makes each run of the handler repeat the same work: with a range of 3 it
    // ends at 1 + 2 + 3 = 6.
    std::string script = "on t\nglobal total\nput 0 into total\nrepeat with i = 1 to " +
                         std::to_string(state.range(0)) + "\nput total + i into total\nend repeat\nend t\n";
    KXHandlerlist hl;
    // Parsed once, before the timed loop, so compiling is not part of the measured time.
    if (hl.parse(nullptr, script.c_str()) != PS_NORMAL) {
        state.SkipWithError("script did not compile");
        return;
    }
    KXHandler *h = nullptr;
    // The name must match the script's "on t"; h receives the handler that the loop executes.
    hl.findhandler(HT_MESSAGE, KXString("t"), h);
    for (auto _ : state) {
        KXExecPoint ep(nullptr, &hl, h);
        if (h->exec(ep, nullptr) != ES_NORMAL)
            state.SkipWithError("handler failed");
    }
    // Counts passes of the script's loop, not runs of the handler.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    delete KXperror;
    delete KXeerror;
    KXperror = KXeerror = nullptr;
}
BENCHMARK(BM_RepeatWithAdd)->Arg(10000000)->Unit(benchmark::kMillisecond);

// "repeat for each line" over a generated text: linear in the text size.
static void BM_RepeatForEachLine(benchmark::State &state)
{
    KXU_initcasetables();
    KXperror = new KXError;
    KXeerror = new KXError;
    std::string data;
    for (int64_t n = 0; n < state.range(0); n++)
        data += "line of text " + std::to_string(n) + "\n";
    // The text reaches the script through this global, whose name must match the script's "global
    // bigtext"; the script itself stays the same short source at both sizes.
    KXVariable *g = KXVariable::ensureglobal(KXString("bigtext"));
    g->value.assign_string(KXString(data.data(), (uint32_t)data.size()));
    // n counts the lines and returns to 0 at the start of each run.
    std::string script =
        "on t\nglobal bigtext, n\nput 0 into n\nrepeat for each line x in bigtext\nput n + 1 "
        "into n\nend repeat\nend t\n";
    KXHandlerlist hl;
    if (hl.parse(nullptr, script.c_str()) != PS_NORMAL) {
        state.SkipWithError("script did not compile");
        return;
    }
    KXHandler *h = nullptr;
    hl.findhandler(HT_MESSAGE, KXString("t"), h);
    for (auto _ : state) {
        KXExecPoint ep(nullptr, &hl, h);
        if (h->exec(ep, nullptr) != ES_NORMAL)
            state.SkipWithError("handler failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    delete KXperror;
    delete KXeerror;
    KXperror = KXeerror = nullptr;
}
// Ten times the lines between the two sizes: with linear cost the time grows about tenfold and
// items per second stay level.
BENCHMARK(BM_RepeatForEachLine)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
