// Number to text and text to number over the same inputs, beside snprintf("%.6f") and strtod.

#include "execpoint.h"
#include "numconv.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// A mix of script-like numbers: small integers, money-like values, fractions, large values.
const std::vector<double> &numbers()
{
    // Built once, on the first call. The fixed seed makes the generator give the same sequence in
    // each run, so the benchmarks all work on one set of inputs.
    static std::vector<double> v = [] {
        std::vector<double> r;
        std::mt19937_64 rng(42);
        std::uniform_int_distribution<int> ints(-100000, 100000);
        std::uniform_real_distribution<double> reals(-1000.0, 1000.0);
        for (int i = 0; i < 1024; i++) {
            // The four kinds take turns, so the 1,024 values hold 256 of each.
            switch (i % 4) {
            case 0:
                r.push_back(ints(rng));
                break;
            case 1:
                // Dividing by 100.0 keeps the cents: 12345 becomes 123.45, where an integer
                // division would give 123.
                r.push_back(ints(rng) / 100.0);
                break;
            case 2:
                r.push_back(reals(rng));
                break;
            default:
                r.push_back(reals(rng) * 1e9);
                break;
            }
        }
        return r;
    }();
    return v;
}

// The same numbers as text, printed with "%.6f".
const std::vector<std::string> &texts()
{
    static std::vector<std::string> v = [] {
        std::vector<std::string> r;
        for (double d : numbers()) {
            // Large enough for any finite double: the longest "%.6f" text has a sign, 309 digits,
            // a point and six decimals, 317 characters in all.
            char b[400];
            snprintf(b, sizeof(b), "%.6f", d);
            r.push_back(b);
        }
        return r;
    }();
    return v;
}

// The numbers as the engine prints them (integers without decimals, zeros stripped).
const std::vector<std::string> &enginetexts()
{
    static std::vector<std::string> v = [] {
        std::vector<std::string> r;
        // The buffer starts out null with size 0 and is passed to each conversion along with its
        // size. The calls share it, so it is freed once, after the loop.
        char *b = nullptr;
        uint32_t s = 0;
        for (double d : numbers()) {
            uint32_t l = KXU_r8tos(b, s, d, 8, 6, 0);
            // The text is copied out with its returned length, before the next conversion reuses
            // the buffer.
            r.emplace_back(b, l);
        }
        delete[] b;
        return r;
    }();
    return v;
}

void BM_r8tos(benchmark::State &state)
{
    const auto &ns = numbers();
    char *b = nullptr;
    uint32_t s = 0;
    // One iteration converts the whole set, so the time reported is for 1,024 numbers. The item
    // count below turns it into a rate per number: 10 iterations count as 10,240 items.
    for (auto _ : state)
        for (double d : ns)
            benchmark::DoNotOptimize(KXU_r8tos(b, s, d, 8, 6, 0));
    delete[] b;
    state.SetItemsProcessed(state.iterations() * ns.size());
}
BENCHMARK(BM_r8tos);

void BM_snprintf(benchmark::State &state)
{
    const auto &ns = numbers();
    char b[400];
    for (auto _ : state)
        for (double d : ns)
            benchmark::DoNotOptimize(snprintf(b, sizeof(b), "%.6f", d));
    state.SetItemsProcessed(state.iterations() * ns.size());
}
BENCHMARK(BM_snprintf);

void BM_execpoint_ntos(benchmark::State &state)
{
    const auto &ns = numbers();
    KXExecPoint ep;
    for (auto _ : state)
        for (double d : ns) {
            // The number is set again before each read, so every pass asks for the text of a newly
            // set value.
            ep.setnvalue(d);
            benchmark::DoNotOptimize(ep.getsvalue().length);
        }
    state.SetItemsProcessed(state.iterations() * ns.size());
}
BENCHMARK(BM_execpoint_ntos);

void BM_stor8(benchmark::State &state)
{
    const auto &ts = texts();
    double d;
    // The text is passed with its length, whereas strtod finds the end of the number by scanning a
    // terminated string.
    for (auto _ : state)
        for (const std::string &t : ts)
            benchmark::DoNotOptimize(KXU_stor8(KXString(t.data(), (uint32_t)t.size()), d));
    state.SetItemsProcessed(state.iterations() * ts.size());
}
BENCHMARK(BM_stor8);

void BM_strtod(benchmark::State &state)
{
    const auto &ts = texts();
    char *end;
    for (auto _ : state)
        for (const std::string &t : ts)
            benchmark::DoNotOptimize(strtod(t.c_str(), &end));
    state.SetItemsProcessed(state.iterations() * ts.size());
}
BENCHMARK(BM_strtod);

// The engine's own texts: a quarter are integers, read by the integer path.
void BM_stor8_enginetext(benchmark::State &state)
{
    // An integer such as 5 is "5" here but "5.000000" in texts(), so these inputs are shorter and
    // some have no decimal point.
    const auto &ts = enginetexts();
    double d;
    for (auto _ : state)
        for (const std::string &t : ts)
            benchmark::DoNotOptimize(KXU_stor8(KXString(t.data(), (uint32_t)t.size()), d));
    state.SetItemsProcessed(state.iterations() * ts.size());
}
BENCHMARK(BM_stor8_enginetext);

void BM_strtod_enginetext(benchmark::State &state)
{
    // The same strings as in BM_stor8_enginetext, so the two results can be compared directly.
    // They are made before the timed loop begins.
    const auto &ts = enginetexts();
    char *end;
    for (auto _ : state)
        for (const std::string &t : ts)
            benchmark::DoNotOptimize(strtod(t.c_str(), &end));
    state.SetItemsProcessed(state.iterations() * ts.size());
}
BENCHMARK(BM_strtod_enginetext);

} // namespace
