// Array table against std::unordered_map with a case-folding hash: insert then look up the
// same 1,000,000 short keys.

#include "array.h"
#include "variable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

const int N = 1000000;

const std::vector<std::string> &keys()
{
    // The lambda runs on the first call only; both benchmarks then share the same vector, fetched
    // before their timed loops.
    static std::vector<std::string> k = [] {
        std::vector<std::string> v;
        v.reserve(N);
        char buf[32];
        for (int i = 0; i < N; i++) {
            // The modulus is prime and larger than N, so no number repeats: i = 1 gives Key7919,
            // and i = 1263 gives 10001697 % 10000019, Key1678. From i = 271182 the product no
            // longer fits an int, hence the long long.
            int n = snprintf(buf, sizeof(buf), "Key%lld", (long long)i * 7919 % 10000019);
            v.emplace_back(buf, n);
        }
        return v;
    }();
    return k;
}

struct FoldHash {
    size_t operator()(const std::string &s) const
    {
        uint32_t h = 0;
        // As unsigned char, bytes above 127 cannot become negative table indexes. Folding before
        // hashing gives keys that FoldEqual treats as equal the same hash, as unordered_map
        // requires.
        for (unsigned char c : s)
            h = h * 9 + KXlowercasingtable[c];
        return h;
    }
};
struct FoldEqual {
    bool operator()(const std::string &a, const std::string &b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (KXlowercasingtable[(unsigned char)a[i]] != KXlowercasingtable[(unsigned char)b[i]])
                return false;
        return true;
    }
};

void BM_KXArrayInsertLookup(benchmark::State &state)
{
    KXU_initcasetables();
    const auto &k = keys();
    for (auto _ : state) {
        KXVariableValue v;
        v.assign_new_array(8);
        for (int i = 0; i < N; i++)
            v.array.lookuphash(KXString(k[i].data(), (uint32_t)k[i].size()), false, true)
                ->value.assign_real(i);
        double sum = 0;
        // Dereferences each result at once, relying on the loop above having inserted every key.
        for (int i = 0; i < N; i++)
            sum +=
                v.array.lookuphash(KXString(k[i].data(), (uint32_t)k[i].size()), false, false)->value.nvalue;
        benchmark::DoNotOptimize(sum);
    }
    // One insert and one lookup per key: 2,000,000 items an iteration.
    state.SetItemsProcessed(state.iterations() * N * 2);
}
BENCHMARK(BM_KXArrayInsertLookup)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsertLookup(benchmark::State &state)
{
    KXU_initcasetables();
    const auto &k = keys();
    for (auto _ : state) {
        // Starts empty and unreserved in each iteration, so growing and freeing the map are timed
        // too.
        std::unordered_map<std::string, double, FoldHash, FoldEqual> m;
        for (int i = 0; i < N; i++)
            m[k[i]] = i;
        double sum = 0;
        for (int i = 0; i < N; i++)
            sum += m.find(k[i])->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * N * 2);
}
BENCHMARK(BM_UnorderedMapInsertLookup)->Unit(benchmark::kMillisecond);

} // namespace
