// Compiling a script with many handlers: each new handler's name is checked against those
// compiled before, so the time should grow with the script's size, not with its square.

#include "error.h"
#include "handlerlist.h"
#include "kxstring.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_CompileManyHandlers(benchmark::State &state)
{
    KXU_initcasetables();
    KXperror = new KXError;
    KXeerror = new KXError;
    std::string script;
    for (int64_t i = 0; i < state.range(0); i++) {
        std::string n = std::to_string(i);
        script += "on h" + n + "\nput " + n + " into x\nend h" + n + "\n";
    }
    for (auto _ : state) {
        KXHandlerlist hl;
        if (hl.parse(nullptr, script.c_str()) != PS_NORMAL) {
            state.SkipWithError("script did not compile");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * (int64_t)script.size());
    delete KXperror;
    delete KXeerror;
    KXperror = KXeerror = nullptr;
}
BENCHMARK(BM_CompileManyHandlers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
