// Tokenising a generated 10,000-line script, with and without keyword look-ups; reports lines
// per second.
#include <benchmark/benchmark.h>

#include <string>

#include "scriptpoint.h"

namespace
{

// A multiple of the ten sample lines, so each of them occurs exactly 1,000 times in the script.
const int kLines = 10000;

// A mix of statements, literals, numbers, operators, comments and continuations.
const std::string &script()
{
    static std::string s;
    // The text is built on the first call and kept for the whole run. Both benchmarks call this
    // before their timed loop, so building it is not measured.
    if (s.empty()) {
        const char *lines[] = {
            "on mouseUp pWhich -- a message handler",
            "  put \"Hello, world; again\" into field \"greeting\" of card 1",
            "  add 1.5e+2 to tTotal[\"key\"]; subtract 0x1F from y",
            "  if the number of lines of tList > 10 and x <> y then \\",
            "      beep 2",
            "  repeat with i = 1 to the number of items of tData # count",
            "    put item i of tData && word 2 of line i of field 1 after tResult",
            "  end repeat",
            "  /* a block comment */ set the itemDelimiter to comma",
            "end mouseUp",
        };
        for (int i = 0; i < kLines; i++) {
            s += lines[i % 10];
            s += '\n';
        }
    }
    return s;
}

void BM_TokeniseScript(benchmark::State &state)
{
    const std::string &text = script();
    long tokens = 0;
    for (auto _ : state) {
        // A new script point for each pass starts again at the top of the text. It is given a
        // pointer into the static string, which outlives it.
        KXScriptPoint sp(nullptr, nullptr, text.c_str());
        while (sp.nexttoken() == PS_NORMAL)
            tokens++;
        benchmark::DoNotOptimize(sp.getline());
    }
    // kIsRate divides the total by the elapsed time: 50 passes of 10,000 lines in half a second
    // give 1,000,000 lines/s.
    state.counters["lines/s"] =
        benchmark::Counter((double)kLines * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["tokens/s"] = benchmark::Counter((double)tokens, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokeniseScript)->Unit(benchmark::kMillisecond);

// Every word is also looked up in the factor table, as the expression parser does.
void BM_TokeniseAndLookUp(benchmark::State &state)
{
    const std::string &text = script();
    long found = 0;
    for (auto _ : state) {
        KXScriptPoint sp(nullptr, nullptr, text.c_str());
        Symbol_type type;
        for (;;) {
            Parse_stat s = sp.next(type);
            // The end of a line does not end the pass: skip_eol moves on to the next one, and the
            // pass is over when it returns anything but PS_NORMAL.
            if (s == PS_EOL) {
                if (sp.skip_eol() != PS_NORMAL)
                    break;
                continue;
            }
            if (s != PS_NORMAL)
                break;
            const LT *e;
            // The type is tested first, so tokens that are neither ST_ID nor ST_OP cost no
            // look-up. Only successful look-ups are counted, and the entry left in e is not used.
            if ((type == ST_ID || type == ST_OP) && sp.lookup(SP_FACTOR, e) == PS_NORMAL)
                found++;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines/s"] =
        benchmark::Counter((double)kLines * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokeniseAndLookUp)->Unit(benchmark::kMillisecond);

} // namespace
