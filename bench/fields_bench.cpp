// Fields in DejaVu Sans 12: laying out 1 MB of styled text (1,000 paragraphs) in a field 400
// pixels wide, against the floor of shaping the same text with HarfBuzz and FreeType advances
// alone; typing one character into a field of 100,000 lines (the line laid out again and the
// field's text drawn); scrolling such a field by a page and drawing it; drawing a page of a
// styled field of 10,000 lines, against HarfBuzz, FreeType and cairo drawing the same lines.

#include "../tests/unit/support/pngdump.h"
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
#if KX_BENCH_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#endif
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <memory>
#include <string>
#include <vector>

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

// The FreeType face fontconfig picks for a pattern such as "DejaVu Sans:bold", at 12 points.
static FT_Face openface(FT_Library lib, const char *name)
{
    FcInit();
    FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>(name));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern *m = FcFontMatch(nullptr, p, &r);
    FcChar8 *file = nullptr;
    FcPatternGetString(m, FC_FILE, 0, &file);
    FT_Face face = nullptr;
    FT_New_Face(lib, reinterpret_cast<const char *>(file), 0, &face);
    FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
    FcPatternDestroy(m);
    FcPatternDestroy(p);
    return face;
}

// The floor: the same paragraphs shaped by HarfBuzz over the FreeType face, advances summed.
void BM_ShapeMegabyteFloor(benchmark::State &state)
{
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face = openface(lib, "DejaVu Sans");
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

// A field of 10,000 lines of about 70 bytes, 640 x 480, every fourth word bold, italic or red
// (set as htmlText), scrolled to line 5,000; each pass draws the field's page into a memory
// context.
const int PAGE_W = 640, PAGE_H = 480, PAGE_LINES = 10000, PAGE_FIRST = 5000;

struct StyledRun {
    std::string text;
    int style; // 0 plain, 1 bold, 2 italic, 3 red
};

std::vector<std::vector<StyledRun>> pagelines()
{
    std::vector<std::vector<StyledRun>> lines;
    for (int i = 0; i < PAGE_LINES; i++) {
        std::string text = KXbench_words(70, unsigned(i));
        std::vector<StyledRun> runs;
        size_t at = 0;
        int n = 0;
        while (at < text.size()) {
            size_t space = text.find(' ', at);
            size_t end = space == std::string::npos ? text.size() : space + 1;
            int style = n % 4 == 3 ? 1 + (n / 4) % 3 : 0;
            if (!runs.empty() && runs.back().style == style)
                runs.back().text += text.substr(at, end - at);
            else
                runs.push_back({text.substr(at, end - at), style});
            at = end;
            n++;
        }
        lines.push_back(runs);
    }
    return lines;
}

struct PageField : FieldWorld {
    std::unique_ptr<KXQuickDrawContext> dc;
    PageField() : FieldWorld(PAGE_W, PAGE_H)
    {
        static const char *open[] = {"", "<b>", "<i>", "<font color=\"#FF0000\">"};
        static const char *close[] = {"", "</b>", "</i>", "</font>"};
        std::string html;
        for (const auto &line : pagelines()) {
            html += "<p>";
            for (const StyledRun &r : line)
                html += std::string(open[r.style]) + r.text + close[r.style];
            html += "</p>\n";
        }
        field->sethtml(0, KXString(html.data(), uint32_t(html.size())));
        dc.reset(
            KXQuickDrawContext::create_with_parameters(PAGE_W, PAGE_H, false, false, KXG_defaultcolors()));
        draw();
        int32_t before = int32_t(field->getparagraphs()->getheight(0));
        field->vscroll(PAGE_FIRST * before, false);
    }
    void draw()
    {
        dc->setclip({0, 0, PAGE_W, PAGE_H});
        field->draw(dc.get(), {0, 0, PAGE_W, PAGE_H}, false);
    }
};

void BM_DrawStyledPage(benchmark::State &state)
{
    PageField w;
    for (auto _ : state)
        w.draw();
    KXBitmap *b = w.dc->lock();
    pngdump::write("fieldpage_engine", reinterpret_cast<uint32_t *>(b->data), PAGE_W, PAGE_H,
                   b->bytes_per_line, 1, true);
    w.dc->unlock(b);
}
BENCHMARK(BM_DrawStyledPage)->Unit(benchmark::kMicrosecond);

// Every page of the field, from the top, scrolled by the page's height.
void BM_DrawStyledAllPages(benchmark::State &state)
{
    PageField w;
    for (auto _ : state) {
        w.field->vscroll(-w.field->getscrolly(), false);
        for (int64_t page = 0; page < int64_t(w.field->getcontentheight()); page += PAGE_H) {
            w.draw();
            w.field->vscroll(PAGE_H, false);
        }
    }
}
BENCHMARK(BM_DrawStyledAllPages)->Unit(benchmark::kMillisecond);

#if KX_BENCH_CAIRO
// The yardstick: the same lines, each run shaped by HarfBuzz over the FreeType face of its style
// and drawn by cairo (grey anti-aliasing, no hinting, as the engine draws) into an image surface
// cleared to white, one line every line height.
struct PeerPage {
    FT_Library lib;
    FT_Face faces[4];
    hb_font_t *hb[4];
    cairo_font_face_t *cfaces[4];
    cairo_scaled_font_t *scaled[4];
    cairo_font_options_t *options;
    std::vector<std::vector<StyledRun>> lines = pagelines();
    int lineheight, ascent;
    cairo_surface_t *surface;
    cairo_t *cr;
    hb_buffer_t *buffer;
    std::vector<cairo_glyph_t> glyphs;

    PeerPage()
    {
        const char *names[] = {"DejaVu Sans", "DejaVu Sans:bold", "DejaVu Sans:oblique", "DejaVu Sans"};
        FcInit();
        FT_Init_FreeType(&lib);
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, 12, 12);
        cairo_matrix_init_identity(&identity);
        for (int i = 0; i < 4; i++) {
            faces[i] = openface(lib, names[i]);
            hb[i] = hb_ft_font_create_referenced(faces[i]);
            cfaces[i] = cairo_ft_font_face_create_for_ft_face(faces[i], FT_LOAD_NO_HINTING);
            scaled[i] = cairo_scaled_font_create(cfaces[i], &size, &identity, options);
        }
        lineheight = int((faces[0]->size->metrics.ascender - faces[0]->size->metrics.descender + 63) >> 6);
        ascent = int((faces[0]->size->metrics.ascender + 63) >> 6);
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, PAGE_W, PAGE_H);
        cr = cairo_create(surface);
        buffer = hb_buffer_create();
    }
    ~PeerPage()
    {
        hb_buffer_destroy(buffer);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        for (int i = 0; i < 4; i++) {
            cairo_scaled_font_destroy(scaled[i]);
            cairo_font_face_destroy(cfaces[i]);
            hb_font_destroy(hb[i]);
        }
        cairo_font_options_destroy(options);
        // hb_ft_font_create_referenced holds a reference of each face, dropped with the font.
        for (int i = 0; i < 4; i++)
            FT_Done_Face(faces[i]);
        FT_Done_FreeType(lib);
    }
    // Each run of each line shaped once, as the engine's layout keeps them: the glyphs with
    // their offsets from the line's start (x) and baseline (y), per run.
    struct ShapedRun {
        int style;
        std::vector<cairo_glyph_t> glyphs;
    };
    std::vector<std::vector<ShapedRun>> shaped;
    void shapeall()
    {
        shaped.clear();
        for (const auto &line : lines) {
            std::vector<ShapedRun> runs;
            double pen = 0;
            for (const StyledRun &r : line) {
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf8(buffer, r.text.data(), int(r.text.size()), 0, int(r.text.size()));
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(hb[r.style], buffer, nullptr, 0);
                unsigned n;
                hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
                hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
                ShapedRun run{r.style, std::vector<cairo_glyph_t>(n)};
                for (unsigned g = 0; g < n; g++) {
                    run.glyphs[g] = {info[g].codepoint, pen + pos[g].x_offset / 64.0,
                                     -pos[g].y_offset / 64.0};
                    pen += pos[g].x_advance / 64.0;
                }
                runs.push_back(std::move(run));
            }
            shaped.push_back(std::move(runs));
        }
    }
    // The page whose first line is first from the glyphs shaped beforehand (shapeall): only the
    // drawing; the number of lines drawn.
    int drawshaped(int first)
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        int l = 0;
        for (; l * lineheight < PAGE_H && first + l < PAGE_LINES; l++) {
            double x = 4, baseline = 4 + l * lineheight + ascent;
            for (const ShapedRun &r : shaped[size_t(first + l)]) {
                glyphs.resize(r.glyphs.size());
                for (size_t g = 0; g < glyphs.size(); g++)
                    glyphs[g] = {r.glyphs[g].index, x + r.glyphs[g].x, baseline + r.glyphs[g].y};
                cairo_set_scaled_font(cr, scaled[r.style]);
                if (r.style == 3)
                    cairo_set_source_rgb(cr, 1, 0, 0);
                else
                    cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
            }
        }
        cairo_surface_flush(surface);
        return l;
    }
    // The page whose first line is first, every run shaped as it is drawn; the number of lines
    // drawn.
    int draw(int first)
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        int l = 0;
        for (; l * lineheight < PAGE_H && first + l < PAGE_LINES; l++) {
            double pen = 4, baseline = 4 + l * lineheight + ascent;
            for (const StyledRun &r : lines[size_t(first + l)]) {
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf8(buffer, r.text.data(), int(r.text.size()), 0, int(r.text.size()));
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(hb[r.style], buffer, nullptr, 0);
                unsigned n;
                hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
                hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
                glyphs.resize(n);
                for (unsigned g = 0; g < n; g++) {
                    glyphs[g] = {info[g].codepoint, pen + pos[g].x_offset / 64.0,
                                 baseline - pos[g].y_offset / 64.0};
                    pen += pos[g].x_advance / 64.0;
                }
                cairo_set_scaled_font(cr, scaled[r.style]);
                if (r.style == 3)
                    cairo_set_source_rgb(cr, 1, 0, 0);
                else
                    cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_show_glyphs(cr, glyphs.data(), int(n));
            }
        }
        cairo_surface_flush(surface);
        return l;
    }
};

void BM_DrawStyledPagePeer(benchmark::State &state)
{
    PeerPage p;
    for (auto _ : state)
        p.draw(PAGE_FIRST);
    pngdump::write("fieldpage_peer", reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(p.surface)),
                   PAGE_W, PAGE_H, uint32_t(cairo_image_surface_get_stride(p.surface)), 1, true);
}
BENCHMARK(BM_DrawStyledPagePeer)->Unit(benchmark::kMicrosecond);

void BM_DrawStyledAllPagesPeer(benchmark::State &state)
{
    PeerPage p;
    for (auto _ : state)
        for (int first = 0; first < PAGE_LINES;)
            first += p.draw(first);
}
BENCHMARK(BM_DrawStyledAllPagesPeer)->Unit(benchmark::kMillisecond);

// The peer that shapes every line once beforehand and only draws, as the engine reuses its
// layout: the like-for-like yardstick of the two above.
void BM_DrawStyledPageShapedPeer(benchmark::State &state)
{
    PeerPage p;
    p.shapeall();
    for (auto _ : state)
        p.drawshaped(PAGE_FIRST);
}
BENCHMARK(BM_DrawStyledPageShapedPeer)->Unit(benchmark::kMicrosecond);

void BM_DrawStyledAllPagesShapedPeer(benchmark::State &state)
{
    PeerPage p;
    p.shapeall();
    for (auto _ : state)
        for (int first = 0; first < PAGE_LINES;)
            first += p.drawshaped(first);
}
BENCHMARK(BM_DrawStyledAllPagesShapedPeer)->Unit(benchmark::kMillisecond);
#endif

} // namespace
