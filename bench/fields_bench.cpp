// Fields in DejaVu Sans 12: laying out 1 MB of styled text (1,000 paragraphs) in a field 400
// pixels wide, against the floor of shaping the same text with HarfBuzz and FreeType advances
// alone; typing one character into a field of 100,000 lines (the line laid out again and the
// field's text drawn); scrolling such a field by a page and drawing it.

#include "benchworld.h"
#include "card.h"
#include "context.h"
#include "field.h"
#include "fontlist.h"
#include "offscreen.h"
#include "paragraph.h"
#include "properties.h"
#include "stack.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <memory>
#include <string>

namespace
{

struct FieldWorld {
    KXStack *stack = nullptr;
    KXField *field = nullptr;

    FieldWorld(uint16_t width, uint16_t height)
    {
        KXbench_makeworld();
        stack = KXbench_newstack("Fields");
        field = KXbench_newfield(stack, KXbench_newcard(stack));
        field->setrect(KXRectangle{0, 0, width, height});
        stack->open();
    }
    ~FieldWorld() { KXbench_freeworld(); }
};

// 1,000 paragraphs of 1,000 bytes; every tenth word-sized stretch bold or italic.
std::string megabyte()
{
    std::string text;
    for (unsigned i = 0; i < 1000; i++) {
        text += KXbench_words(1000, i);
        if (i != 999)
            text += '\n';
    }
    return text;
}

void BM_LayOutStyledMegabyte(benchmark::State &state)
{
    FieldWorld w(400, 300);
    std::string text = megabyte();
    w.field->settext(0, KXString(text.data(), uint32_t(text.size())), false);
    for (size_t at = 0; at + 8 < text.size(); at += 100)
        w.field->settextatts(0, P_TEXTSTYLE, KXString(at % 200 == 0 ? "bold" : "italic"), int32_t(at),
                             int32_t(at + 8));
    for (auto _ : state) {
        w.field->recompute();
        benchmark::DoNotOptimize(w.field->getcontentheight());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LayOutStyledMegabyte)->Unit(benchmark::kMillisecond);

// The floor: the same paragraphs shaped by HarfBuzz over the FreeType face, advances summed.
void BM_ShapeMegabyteFloor(benchmark::State &state)
{
    FcInit();
    FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>("DejaVu Sans"));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern *m = FcFontMatch(nullptr, p, &r);
    FcChar8 *file = nullptr;
    FcPatternGetString(m, FC_FILE, 0, &file);
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Face(lib, reinterpret_cast<const char *>(file), 0, &face);
    FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
    hb_font_t *font = hb_ft_font_create_referenced(face);
    hb_buffer_t *buffer = hb_buffer_create();
    std::string text = megabyte();
    for (auto _ : state) {
        int64_t total = 0;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, text.data() + start, int(end - start), 0, int(end - start));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned n;
            hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
            for (unsigned i = 0; i < n; i++)
                total += pos[i].x_advance;
            start = end + 1;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    FcPatternDestroy(m);
    FcPatternDestroy(p);
}
BENCHMARK(BM_ShapeMegabyteFloor)->Unit(benchmark::kMillisecond);

// A field of 100,000 short lines, 400 x 300, scrolled to the middle.
struct LongField : FieldWorld {
    std::unique_ptr<KXQuickDrawContext> dc;
    LongField() : FieldWorld(400, 300)
    {
        std::string text;
        for (unsigned i = 0; i < 100000; i++) {
            text += KXbench_words(40, i);
            text += '\n';
        }
        text.pop_back();
        field->settext(0, KXString(text.data(), uint32_t(text.size())), false);
        field->vscroll(50000 * 16, false);
        dc.reset(KXQuickDrawContext::create_with_parameters(400, 300, false, false, KXG_defaultcolors()));
    }
    void draw()
    {
        dc->setclip({0, 0, 400, 300});
        field->draw(dc.get(), {0, 0, 400, 300}, false);
    }
};

void BM_TypeOneCharacterIn100kLines(benchmark::State &state)
{
    LongField w;
    w.draw();
    // The paragraph at the top of the view.
    KXParagraph *p = w.field->getparagraphs();
    for (int i = 0; i < 50000; i++)
        p = p->next();
    for (auto _ : state) {
        p->setfocusedindex(3);
        p->finsert(KXString("x"), true);
        p->markstale();
        w.field->layout();
        w.draw();
        state.PauseTiming();
        p->deletestring(3, 4);
        p->markstale();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeOneCharacterIn100kLines)->Unit(benchmark::kMicrosecond);

void BM_ScrollPageIn100kLines(benchmark::State &state)
{
    LongField w;
    int32_t step = 300;
    for (auto _ : state) {
        w.field->vscroll(step, false);
        w.draw();
        step = -step;
    }
}
BENCHMARK(BM_ScrollPageIn100kLines)->Unit(benchmark::kMicrosecond);

} // namespace
