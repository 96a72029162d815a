// Importing a HyperCard stack of N cards (each with a field and a text on one background):
// the time should grow linearly with N. Also stacks that look up N parts, icons, fonts or pages
// by id among N (a resource fork holds about 5,000 icons at most).

#include "dispatch.h"
#include "error.h"
#include "hcimport.h"
#include "stack.h"
#include "util.h"

#include "../tests/unit/support/hcstacks.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace hctest;

static Bytes manycards(uint32_t n)
{
    const uint16_t entry = 8;
    // Pages of 200 cards each, named by the page list.
    std::vector<std::pair<uint32_t, uint16_t>> pages;
    std::vector<Bytes> pageblocks;
    for (uint32_t first = 0; first < n; first += 200) {
        std::vector<std::pair<uint32_t, bool>> cards;
        for (uint32_t i = first; i < n && i < first + 200; i++)
            cards.emplace_back(100 + i, i % 7 == 0);
        pages.emplace_back(50 + first, uint16_t(cards.size()));
        pageblocks.push_back(page(50 + first, cards, entry));
    }
    std::vector<Bytes> blocks{stak(2, 512, 342, 10), list(2, pages, entry)};
    blocks.insert(blocks.end(), pageblocks.begin(), pageblocks.end());
    Part field;
    field.type = 2;
    field.id = 1;
    Layer bg;
    bg.id = 10;
    bg.parts = {part(field)};
    blocks.push_back(layer(bg, false));
    for (uint32_t i = 0; i < n; i++) {
        Layer cd;
        cd.id = 100 + i;
        cd.bkgd = 10;
        cd.name = "card " + std::to_string(i);
        cd.contents = {content(1, "text of card " + std::to_string(i))};
        blocks.push_back(layer(cd, true));
    }
    blocks.push_back(tail());
    return join(blocks);
}

// A picture of 32 by 1 pixels, all black.
static Bytes picture(uint32_t id)
{
    Bytes b = block("BMAP", id, 64);
    put16(b, 44, 1);
    put16(b, 46, 32);
    b.push_back(0x82);
    return finish(b);
}

// N cards, each on a background of its own and each with a picture, as a stack of many
// drawings is: every card, background and picture is found again by its id.
static Bytes manylayers(uint32_t n)
{
    const uint16_t entry = 8;
    std::vector<std::pair<uint32_t, uint16_t>> pages;
    std::vector<Bytes> pageblocks;
    for (uint32_t first = 0; first < n; first += 200) {
        std::vector<std::pair<uint32_t, bool>> cards;
        for (uint32_t i = first; i < n && i < first + 200; i++)
            cards.emplace_back(100000 + i, false);
        pages.emplace_back(50 + first, uint16_t(cards.size()));
        pageblocks.push_back(page(50 + first, cards, entry));
    }
    std::vector<Bytes> blocks{stak(2, 512, 342, 200000), list(2, pages, entry)};
    blocks.insert(blocks.end(), pageblocks.begin(), pageblocks.end());
    for (uint32_t i = 0; i < n; i++) {
        Layer bg;
        bg.id = 200000 + i;
        bg.next = i + 1 < n ? bg.id + 1 : 200000;
        blocks.push_back(layer(bg, false));
        Layer cd;
        cd.id = 100000 + i;
        cd.bkgd = bg.id;
        cd.bitmap = 300000 + i;
        blocks.push_back(layer(cd, true));
        blocks.push_back(picture(cd.bitmap));
    }
    blocks.push_back(tail());
    return join(blocks);
}

static void importloop(benchmark::State &state, const Bytes &bytes)
{
    for (auto _ : state) {
        KXStack *stack = nullptr;
        char *name = new char[6];
        strcpy(name, "bench");
        if (hc_importbytes(name, nullptr, bytes.data(), bytes.size(), stack) != IO_NORMAL) {
            state.SkipWithError("import failed");
            return;
        }
        state.PauseTiming();
        delete stack;
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
static void BM_ImportCards(benchmark::State &state)
{
    KXU_initcasetables();
    importloop(state, manycards(uint32_t(state.range(0))));
}
BENCHMARK(BM_ImportCards)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_ImportCardsBackgroundsPictures(benchmark::State &state)
{
    KXU_initcasetables();
    importloop(state, manylayers(uint32_t(state.range(0))));
}
BENCHMARK(BM_ImportCardsBackgroundsPictures)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A font table of N fonts.
static Bytes fonttable(uint32_t n)
{
    Bytes b = block("FTBL", 0xFFFFFFFFu, 24);
    put16(b, 18, uint16_t(n));
    for (uint32_t i = 0; i < n; i++) {
        size_t at = b.size();
        put16(b, at, uint16_t(100 + i));
        b.resize(at + 4);
    }
    return finish(b);
}

// Stacks that make one kind of lookup by id N times against N entries, none found: texts of a
// card for parts that its background of N parts does not have (0), buttons naming an icon that
// none of N icons is (1), parts naming a font that none of N fonts is (2), a page list of N ids
// that name none of N pages (3).
static Bytes manylookups(uint32_t n, int kind)
{
    Layer bg;
    bg.id = 10;
    bg.next = 10;
    Part p;
    p.style = 3;
    p.icon = kind == 1 ? 32000 : 0;
    p.fontid = kind == 2 ? 30000 : 0;
    for (uint32_t i = 0; i < n && kind != 3; i++) {
        p.id = uint16_t(i + 1);
        bg.parts.push_back(part(p));
    }
    Layer cd;
    cd.id = 11;
    cd.bkgd = 10;
    for (uint32_t i = 0; i < n && kind == 0; i++)
        cd.contents.push_back(content(int16_t(30000), ""));
    std::vector<std::pair<uint32_t, uint16_t>> listed{{60, 1}};
    std::vector<Bytes> blocks{stak(2, 512, 342, 10)};
    if (kind == 2)
        blocks.push_back(fonttable(n));
    if (kind == 3) {
        listed.clear();
        for (uint32_t i = 0; i < n; i++)
            listed.emplace_back(900000 + i, 1);
    }
    blocks.push_back(list(2, listed, 8));
    blocks.push_back(page(60, {{11, false}}, 8));
    for (uint32_t i = 0; i < n && kind == 3; i++)
        blocks.push_back(page(100 + i, {}, 8));
    blocks.push_back(layer(bg, false));
    blocks.push_back(layer(cd, true));
    blocks.push_back(tail());
    Bytes data = join(blocks);
    if (kind != 1)
        return data;
    std::vector<Res> icons;
    for (uint32_t i = 0; i < n; i++)
        icons.push_back({"ICON", int16_t(1 + i), "", Bytes()});
    return macbinary("S", data, resourcefork(icons));
}

static void BM_ImportLookups(benchmark::State &state)
{
    KXU_initcasetables();
    importloop(state, manylookups(uint32_t(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_ImportLookups)->ArgsProduct({{2500, 5000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
