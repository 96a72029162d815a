// A card with many controls: hit-testing a mouse position through the stack's window entry, moving
// a control to another layer, looking a control up by name and by id, sending a message to a
// closed card, and creating and deleting controls. Each at 1,000 and 10,000 controls, to compare
// the time for ten times the controls.

#include "benchworld.h"
#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "kxstring.h"
#include "objectglobals.h"
#include "objptr.h"
#include "stack.h"
#include "variable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

// A main stack with two cards; the first holds n controls in a grid of 10 x 10 pixel cells,
// 100 to a row, named "c1" .. "cN". The stack is open on the first card.
struct Tree {
    KXStack *stack = nullptr;
    KXCard *card = nullptr;
    KXCard *other = nullptr;
    std::vector<KXControl *> controls;

    explicit Tree(int n)
    {
        KXbench_makeworld();
        stack = KXbench_newstack("Many");
        card = new KXCard;
        stack->appendcard(card);
        other = new KXCard;
        stack->appendcard(other);
        stack->setcard(card);
        for (int i = 0; i < n; i++)
            controls.push_back(add(i));
        stack->open();
    }

    KXControl *add(int i)
    {
        KXControl *c = new KXControl;
        c->setname_cstring(("c" + std::to_string(i + 1)).c_str());
        c->setrect(KXRectangle{(int16_t)((i % 100) * 10), (int16_t)((i / 100) * 10), 10, 10});
        stack->appendcontrol(c);
        card->newcontrol(c, false);
        return c;
    }

    void remove(KXControl *c)
    {
        card->removecontrol(c, false, true);
        stack->removecontrol(c);
        delete c;
    }

    ~Tree() { KXbench_freeworld(); }
};

// The mouse moving between two controls far apart (the first and the last cell).
void BM_HitTest(benchmark::State &state)
{
    Tree t((int)state.range(0));
    int last = (int)state.range(0) - 1;
    int16_t x2 = (int16_t)((last % 100) * 10 + 5);
    int16_t y2 = (int16_t)((last / 100) * 10 + 5);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(flip ? t.stack->mfocus(5, 5) : t.stack->mfocus(x2, y2));
    }
}

// The bottom control to the top layer (its layer is then the top one; the next bottom control
// moves next).
void BM_Relayer(benchmark::State &state)
{
    Tree t((int)state.range(0));
    uint16_t top = (uint16_t)state.range(0);
    for (auto _ : state) {
        KXControl *bottom = t.card->getobjptrs()->getref();
        if (!t.card->relayer(bottom, top))
            state.SkipWithError("relayer failed");
    }
}

// The last control by name: the whole ring is searched.
void BM_LookupByName(benchmark::State &state)
{
    Tree t((int)state.range(0));
    std::string name = "c" + std::to_string(state.range(0));
    KXString n(name.data(), (uint32_t)name.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(t.stack->getcontrolname(CT_LAYER, n));
}

// The last control by id, as a card's entry finds its control.
void BM_LookupById(benchmark::State &state)
{
    Tree t((int)state.range(0));
    uint32_t id = t.controls.back()->getid();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.stack->getcontrolid(CT_LAYER, id, false));
}

// A message to a card that is not open: its entries find their controls again.
void BM_MessageToClosedCard(benchmark::State &state)
{
    Tree t((int)state.range(0));
    t.stack->setcard(t.other);
    for (auto _ : state)
        t.card->message("nothingHandlesThis");
}

// n controls made on the open card, then deleted, newest first.
void BM_CreateDelete(benchmark::State &state)
{
    Tree t(0);
    int n = (int)state.range(0);
    for (auto _ : state) {
        std::vector<KXControl *> made;
        made.reserve(n);
        for (int i = 0; i < n; i++)
            made.push_back(t.add(i));
        for (int i = n - 1; i >= 0; i--)
            t.remove(made[i]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_HitTest)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Relayer)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LookupByName)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LookupById)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MessageToClosedCard)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
