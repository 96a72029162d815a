// A field's styled text as htmlText and rtfText, both directions, for 1 MB and 2 MB of styled
// text (1,000 and 2,000 paragraphs of bold, italic, coloured and sized stretches), beside the
// same bytes written to and read from a file and the field's plain text set and read; and
// typing into a field of 10,000 lines through the dispatcher's key entry point, on the windowed
// device over the backend in memory.

#include "benchworld.h"
#include "card.h"
#include "device.h"
#include "dispatch.h"
#include "eventloop.h"
#include "execpoint.h"
#include "field.h"
#include "memorybackend.h"
#include "objectglobals.h"
#include "properties.h"
#include "stack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// A field on a stack of one card, not opened.
struct TextWorld {
    KXStack *stack = nullptr;
    KXField *field = nullptr;

    TextWorld()
    {
        KXbench_makeworld();
        stack = KXbench_newstack("Texts");
        field = KXbench_newfield(stack, KXbench_newcard(stack));
    }
    ~TextWorld()
    {
        KXdispatcher->removestack(stack);
        delete stack;
        KXbench_freeworld();
    }
};

// The HTML of paragraphs of about 1,000 bytes of text each, every tenth word bold, italic,
// red or 18 points: the field takes it in once, and its htmlText and rtfText are then written
// and read.
std::string styledhtml(int paragraphs)
{
    std::string html;
    static const char *open[] = {"<b>", "<i>", "<font color=\"#FF0000\">", "<font size=\"18\">"};
    static const char *close[] = {"</b>", "</i>", "</font>", "</font>"};
    for (int p = 0; p < paragraphs; p++) {
        html += "<p>";
        std::string text = KXbench_words(1000, unsigned(p));
        size_t at = 0;
        int n = 0;
        while (at < text.size()) {
            size_t space = text.find(' ', at);
            size_t end = space == std::string::npos ? text.size() : space + 1;
            std::string word = text.substr(at, end - at);
            if (n % 10 == 9)
                html += std::string(open[(n / 10) % 4]) + word + close[(n / 10) % 4];
            else
                html += word;
            at = end;
            n++;
        }
        html += "</p>\n";
    }
    return html;
}

std::string get(KXField *field, bool rtf)
{
    KXExecPoint ep;
    if (rtf)
        field->getrtf(0, ep);
    else
        field->gethtml(0, ep);
    const KXString &s = ep.getsvalue();
    return std::string(s.sptr, s.length);
}

// paragraphs = state.range(0); the counter "bytes" is the size of the text written and read.
void styled(benchmark::State &state, bool rtf, bool write)
{
    TextWorld w;
    std::string html = styledhtml(int(state.range(0)));
    w.field->sethtml(0, KXString(html.data(), uint32_t(html.size())));
    std::string text = get(w.field, rtf);
    for (auto _ : state) {
        if (write) {
            benchmark::DoNotOptimize(get(w.field, rtf).size());
        } else if (rtf) {
            w.field->setrtf(0, KXString(text.data(), uint32_t(text.size())));
        } else {
            w.field->sethtml(0, KXString(text.data(), uint32_t(text.size())));
        }
    }
    state.counters["bytes"] = double(text.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_HtmlTextWrite(benchmark::State &state)
{
    styled(state, false, true);
}
void BM_HtmlTextRead(benchmark::State &state)
{
    styled(state, false, false);
}
void BM_RtfTextWrite(benchmark::State &state)
{
    styled(state, true, true);
}
void BM_RtfTextRead(benchmark::State &state)
{
    styled(state, true, false);
}
BENCHMARK(BM_HtmlTextWrite)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlTextRead)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfTextWrite)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfTextRead)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The yardsticks: the field's htmlText written to a file and read back whole (through the
// page cache), and the same bytes set and read as the field's plain text.
void BM_BaselineFileWriteRead(benchmark::State &state)
{
    TextWorld w;
    std::string html = styledhtml(int(state.range(0)));
    w.field->sethtml(0, KXString(html.data(), uint32_t(html.size())));
    std::string text = get(w.field, false);
    char name[] = "/tmp/kxbenchXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    FILE *f = fdopen(fd, "w+b");
    std::string back(text.size(), '\0');
    for (auto _ : state) {
        rewind(f);
        fwrite(text.data(), 1, text.size(), f);
        fflush(f);
        rewind(f);
        benchmark::DoNotOptimize(fread(&back[0], 1, back.size(), f));
    }
    fclose(f);
    remove(name);
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_BaselineFileWriteRead)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_BaselinePlainTextSetGet(benchmark::State &state)
{
    TextWorld w;
    std::string html = styledhtml(int(state.range(0)));
    w.field->sethtml(0, KXString(html.data(), uint32_t(html.size())));
    std::string text = get(w.field, false);
    // The same number of bytes as plain text, in lines as long as the paragraphs.
    std::string plain;
    for (size_t i = 0; i < text.size(); i++)
        plain += (i % 1001 == 1000) ? '\n' : char('a' + i % 26);
    for (auto _ : state) {
        w.field->settext(0, KXString(plain.data(), uint32_t(plain.size())), false);
        KXExecPoint ep;
        w.field->gettext(0, ep);
        benchmark::DoNotOptimize(ep.getsvalue().length);
    }
    state.counters["bytes"] = double(plain.size());
}
BENCHMARK(BM_BaselinePlainTextSetGet)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Typing: a field of 10,000 lines of 40 characters, 400 by 300, open in a window of the
// windowed device over the backend in memory, focused with the caret in line 5,000; each
// iteration is one key typed through the dispatcher (key down and key up), the field laid out
// and drawn again as the device draws after an event.
struct Typing : KXbench_windowed {
    KXField *field = nullptr;
    bool ok = false;

    Typing() : KXbench_windowed(new KXMemoryBackend, "Typing")
    {
        if (stack == nullptr)
            return;
        field = KXbench_newfield(stack, card);
        field->setflag(true, F_VISIBLE);
        field->setflag(true, F_TRAVERSAL_ON);
        field->setrect({0, 0, 400, 300});
        std::string text;
        for (unsigned i = 0; i < 10000; i++) {
            text += KXbench_words(40, i);
            text += '\n';
        }
        text.pop_back();
        field->settext(0, KXString(text.data(), uint32_t(text.size())), false);
        if (!show(400, 300))
            return;
        stack->kfocusset(field);
        field->seltext(5000 * 41 + 20, 5000 * 41 + 20, true);
        ok = field->getstate(CS_KFOCUSED);
    }
};

void BM_TypeIn10kLines(benchmark::State &state)
{
    Typing t;
    if (!t.ok) {
        state.SkipWithError("the field did not take focus");
        return;
    }
    int64_t typed = 0;
    for (auto _ : state) {
        // A line of 10,000 characters would pass the paragraph limit: after 1,000 the line is
        // ended with Return and typing goes on in the new line.
        if (typed % 1000 == 999)
            KXdispatcher->wkdown(t.window, "", 0xFF0D);
        else
            KXdispatcher->wkdown(t.window, "x", 'x');
        KXdispatcher->wkup(t.window, "x", 'x');
        t.device->flush(t.window);
        typed++;
    }
}
BENCHMARK(BM_TypeIn10kLines)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace
