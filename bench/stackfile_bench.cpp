// Stack files: saving and loading a stack of N cards with 10 controls each (4 buttons, 3 fields,
// 2 graphics and a scrollbar, each named, the buttons with a short script and a tooltip), beside
// the baseline of the same work without the record format: walking the objects (the name, the
// rectangle and the script of each card and control) and writing the file's bytes with one
// fwrite (BM_BaselineWrite; BM_BaselineWriteBytes is the fwrite alone), and reading them with
// fread and making the same number of objects of the same classes with new (a stack, the cards,
// the controls and one card entry per control). At 1,000, 10,000 and 100,000 cards.
//
// A stack is loaded in a new run of the engine: each timed load, and each timed baseline read, runs
// in a child process forked from a bench process that has not made a stack itself (the file is
// written by another child), so that every run starts from an unused heap and touches fresh
// pages. The counters: the file's bytes, the processor time of the last run (user and system),
// its page faults (the first touch of a page, which a profile shows inside the allocator) and
// the heap in use after it.

#include "benchworld.h"
#include "button.h"
#include "card.h"
#include "dispatch.h"
#include "dllist.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "graphic.h"
#include "kxstring.h"
#include "objectglobals.h"
#include "objptr.h"
#include "scrollbar.h"
#include "stack.h"
#include "stackfile.h"
#include "variable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

const int CONTROLS_PER_CARD = 10;

KXControl *newcontrolofkind(int k)
{
    if (k < 4)
        return new KXButton;
    if (k < 7)
        return new KXField;
    if (k < 9)
        return new KXGraphic;
    return new KXScrollbar;
}

double secondssince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a child process reports of its run.
struct Run {
    double seconds = -1; // negative: the work failed
    double cpu = 0;      // user and system seconds
    long faults = 0;
    size_t heap = 0;
};

double cpuseconds(const struct rusage &r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// Runs work (returning whether it succeeded) timed in a child process.
template <typename F> Run inchild(F &&work)
{
    Run run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        struct rusage r0, r1;
        getrusage(RUSAGE_SELF, &r0);
        auto start = std::chrono::steady_clock::now();
        bool ok = work();
        run.seconds = ok ? secondssince(start) : -1;
        getrusage(RUSAGE_SELF, &r1);
        run.cpu = cpuseconds(r1) - cpuseconds(r0);
        run.faults = r1.ru_minflt - r0.ru_minflt;
        run.heap = mallinfo2().uordblks;
        ssize_t written = write(fds[1], &run, sizeof run);
        _exit(written == sizeof run ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &run, sizeof run) != sizeof run)
            run.seconds = -1;
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return run;
}

// The engine's globals with a dispatcher and no stacks, and a temporary file for the stack.
struct World {
    std::string path;

    World()
    {
        KXbench_makeworld();
        KXstackfileversion = 2700;
        char name[] = "/tmp/kxbench-stackXXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path = name;
    }

    ~World()
    {
        unlink(path.c_str());
        KXbench_freeworld();
    }

    // A main stack "Bench" of n cards, each with its 10 controls.
    KXStack *build(int n)
    {
        KXStack *stack = new KXStack;
        stack->setname_cstring("Bench");
        stack->setparent(KXdispatcher);
        KXdispatcher->appendstack(stack);
        KXdefaultstackptr = stack;
        for (int i = 0; i < n; i++) {
            KXCard *card = new KXCard;
            card->setname_cstring(("card " + std::to_string(i + 1)).c_str());
            stack->appendcard(card);
            for (int k = 0; k < CONTROLS_PER_CARD; k++) {
                KXControl *c = newcontrolofkind(k);
                int number = i * CONTROLS_PER_CARD + k + 1;
                c->setname_cstring(("control " + std::to_string(number)).c_str());
                c->setrect(KXRectangle{int16_t(k * 30), int16_t(k * 20), 100, 20});
                if (k < 4) {
                    std::string script = "on mouseUp\n  put " + std::to_string(number) + "\nend mouseUp";
                    c->setscripttext(strcpy(new char[script.size() + 1], script.c_str()));
                    std::string tip = "tip " + std::to_string(number);
                    KXExecPoint ep(c);
                    ep.setsvalue(KXString(tip.c_str()));
                    c->setprop(0, P_TOOLTIP, ep, KXString(""), KXString(""), false);
                }
                stack->appendcontrol(c);
                card->newcontrol(c, false);
            }
        }
        if (stack->getcards() != nullptr)
            stack->setcard(stack->getcards());
        return stack;
    }

    void drop(KXStack *stack)
    {
        KXdefaultstackptr = nullptr;
        KXdispatcher->destroystack(stack, true);
    }

    // The stack of n cards saved to the file by a child, so that this process's heap stays unused.
    bool write(int n)
    {
        return inchild([&] {
                   return KXdispatcher->savestack(build(n), path.c_str()) == IO_NORMAL;
               }).seconds >= 0;
    }

    size_t filesize() const
    {
        FILE *f = fopen(path.c_str(), "rb");
        if (f == nullptr)
            return 0;
        fseek(f, 0, SEEK_END);
        long size = ftell(f);
        fclose(f);
        return size > 0 ? size_t(size) : 0;
    }
};

void report(benchmark::State &state, const Run &last, size_t bytes)
{
    state.counters["bytes"] = double(bytes);
    state.counters["cpu"] = last.cpu;
    state.counters["faults"] = double(last.faults);
    state.counters["heap"] = double(last.heap);
}

void BM_Save(benchmark::State &state)
{
    World w;
    KXStack *stack = w.build((int)state.range(0));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (KXdispatcher->savestack(stack, w.path.c_str()) != IO_NORMAL)
            state.SkipWithError("save failed");
        state.SetIterationTime(secondssince(start));
    }
    state.counters["bytes"] = double(w.filesize());
    w.drop(stack);
}

// What a record takes from an object: its name, rectangle and script.
inline size_t visit(const KXObject *o)
{
    size_t sum = o->getrect().x + o->getrect().width;
    if (o->getname() != nullptr)
        sum += strlen(o->getname());
    if (o->getscript() != nullptr)
        sum += strlen(o->getscript());
    return sum;
}

// The bytes of a saved stack of the same size written with one fwrite, after a walk over the
// stack's cards and controls (with walk false, the fwrite alone).
void baselinewrite(benchmark::State &state, bool walk)
{
    World w;
    int n = (int)state.range(0);
    if (!w.write(n))
        state.SkipWithError("save failed");
    std::vector<char> bytes(w.filesize());
    KXStack *stack = walk ? w.build(n) : nullptr;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (stack != nullptr) {
            size_t sum = 0;
            for (KXCard *c : KXRing(stack->getcards()))
                sum += visit(c);
            for (KXControl *c : KXRing(stack->getcontrols()))
                sum += visit(c);
            benchmark::DoNotOptimize(sum);
        }
        FILE *f = fopen(w.path.c_str(), "wb");
        size_t written = f != nullptr ? fwrite(bytes.data(), 1, bytes.size(), f) : 0;
        if (f == nullptr || fclose(f) != 0 || written != bytes.size())
            state.SkipWithError("write failed");
        state.SetIterationTime(secondssince(start));
    }
    if (stack != nullptr)
        w.drop(stack);
}

void BM_BaselineWrite(benchmark::State &state)
{
    baselinewrite(state, true);
}

void BM_BaselineWriteBytes(benchmark::State &state)
{
    baselinewrite(state, false);
}

void BM_Load(benchmark::State &state)
{
    World w;
    if (!w.write((int)state.range(0)))
        state.SkipWithError("save failed");
    Run run;
    for (auto _ : state) {
        run = inchild([&] {
            KXStack *stack = nullptr;
            return KXdispatcher->loadfile(w.path.c_str(), stack) == IO_NORMAL && stack != nullptr;
        });
        if (run.seconds < 0) {
            state.SkipWithError("load failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    report(state, run, w.filesize());
}

// The file's bytes read with fread into a new buffer, and a stack, n cards, their controls and
// one card entry per control made with new.
__attribute__((noinline)) bool baselineread(const std::string &path, size_t size, int n)
{
    FILE *f = fopen(path.c_str(), "rb");
    char *bytes = new char[size];
    size_t read = f != nullptr ? fread(bytes, 1, size, f) : 0;
    if (f != nullptr)
        fclose(f);
    std::vector<KXObject *> objects;
    std::vector<KXObjptr *> entries;
    objects.reserve(size_t(n) * (CONTROLS_PER_CARD + 1) + 1);
    entries.reserve(size_t(n) * CONTROLS_PER_CARD);
    objects.push_back(new KXStack);
    for (int i = 0; i < n; i++) {
        objects.push_back(new KXCard);
        for (int k = 0; k < CONTROLS_PER_CARD; k++) {
            objects.push_back(newcontrolofkind(k));
            entries.push_back(new KXObjptr);
        }
    }
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(objects.data());
    benchmark::DoNotOptimize(entries.data());
    return read == size;
}

void BM_BaselineRead(benchmark::State &state)
{
    World w;
    int n = (int)state.range(0);
    if (!w.write(n))
        state.SkipWithError("save failed");
    size_t size = w.filesize();
    Run run;
    for (auto _ : state) {
        run = inchild([&] { return baselineread(w.path, size, n); });
        if (run.seconds < 0) {
            state.SkipWithError("read failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    report(state, run, size);
}

} // namespace

#define CARDS Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Save)->CARDS;
BENCHMARK(BM_BaselineWrite)->CARDS;
BENCHMARK(BM_BaselineWriteBytes)->CARDS;
BENCHMARK(BM_Load)->CARDS;
BENCHMARK(BM_BaselineRead)->CARDS;
