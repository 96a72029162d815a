// A keystroke in a field of 10,000 lines against its minimal peer in one run: `BM_Keystroke`
// types into the field as `BM_TypeIn10kLines` of fieldtext_bench does (a 400 x 300 field of
// lines of 40 characters, open in a window of the windowed device over the backend in memory,
// the caret in line 5,000; key down and key up through the dispatcher, the window flushed).
// `BM_KeystrokePeer` does the least a program built on HarfBuzz and cairo would: the character
// goes into the paragraph's text, which is shaped again by HarfBuzz over the FreeType face and
// wrapped at spaces to the view's width; its lines from the caret's on are filled white and
// drawn by cairo (grey anti-aliasing, no hinting, as the engine draws), and their rows copied
// into a window buffer of the view's size, which stands for presenting them.
#include "benchworld.h"
#include "card.h"
#include "device.h"
#include "dispatch.h"
#include "field.h"
#include "memorybackend.h"
#include "objectglobals.h"
#include "properties.h"
#include "stack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cairo-ft.h>
#include <cairo.h>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <string>
#include <vector>

namespace
{

const int VIEW_W = 400, VIEW_H = 300, LINES = 10000, CARET_LINE = 5000;

struct Typing : KXbench_windowed {
    KXField *field = nullptr;
    bool ok = false;

    Typing() : KXbench_windowed(new KXMemoryBackend, "Keystroke")
    {
        if (stack == nullptr)
            return;
        field = KXbench_newfield(stack, card);
        field->setflag(true, F_VISIBLE);
        field->setflag(true, F_TRAVERSAL_ON);
        field->setrect({0, 0, VIEW_W, VIEW_H});
        std::string text;
        for (unsigned i = 0; i < LINES; i++) {
            text += KXbench_words(40, i);
            text += '\n';
        }
        text.pop_back();
        field->settext(0, KXString(text.data(), uint32_t(text.size())), false);
        if (!show(VIEW_W, VIEW_H))
            return;
        stack->kfocusset(field);
        field->seltext(CARET_LINE * 41 + 20, CARET_LINE * 41 + 20, true);
        ok = field->getstate(CS_KFOCUSED);
    }
};

void BM_Keystroke(benchmark::State &state)
{
    Typing t;
    if (!t.ok) {
        state.SkipWithError("the field did not take focus");
        return;
    }
    int64_t typed = 0;
    for (auto _ : state) {
        // A line past 1,000 characters is ended with Return, as in BM_TypeIn10kLines.
        if (typed % 1000 == 999)
            KXdispatcher->wkdown(t.window, "", 0xFF0D);
        else
            KXdispatcher->wkdown(t.window, "x", 'x');
        KXdispatcher->wkup(t.window, "x", 'x');
        t.device->flush(t.window);
        typed++;
    }
}
BENCHMARK(BM_Keystroke)->Iterations(10000)->Unit(benchmark::kMicrosecond);

FT_Face openface(FT_Library lib, const char *name)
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

struct PeerTyping {
    FT_Library lib;
    FT_Face face;
    hb_font_t *hb;
    cairo_font_face_t *cface;
    cairo_scaled_font_t *scaled;
    cairo_font_options_t *options;
    cairo_surface_t *surface;
    cairo_t *cr;
    hb_buffer_t *buffer;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<unsigned> starts; // the first glyph of each wrapped line, then the count
    std::vector<std::string> lines;
    std::vector<uint32_t> window;
    int lineheight, ascent;
    size_t line = CARET_LINE, caret = 20;

    PeerTyping() : window(size_t(VIEW_W) * VIEW_H)
    {
        FT_Init_FreeType(&lib);
        face = openface(lib, "DejaVu Sans");
        hb = hb_ft_font_create_referenced(face);
        options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, 12, 12);
        cairo_matrix_init_identity(&identity);
        cface = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
        scaled = cairo_scaled_font_create(cface, &size, &identity, options);
        lineheight = int((face->size->metrics.ascender - face->size->metrics.descender + 63) >> 6);
        ascent = int((face->size->metrics.ascender + 63) >> 6);
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, VIEW_W, VIEW_H);
        cr = cairo_create(surface);
        cairo_set_scaled_font(cr, scaled);
        buffer = hb_buffer_create();
        for (unsigned i = 0; i < LINES; i++)
            lines.push_back(KXbench_words(40, i));
    }
    ~PeerTyping()
    {
        hb_buffer_destroy(buffer);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        cairo_scaled_font_destroy(scaled);
        cairo_font_face_destroy(cface);
        hb_font_destroy(hb);
        cairo_font_options_destroy(options);
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    // The caret's paragraph shaped again and wrapped at spaces to the view's width; its lines
    // from the caret's on (those the character moved) filled white and drawn, the caret's line
    // kept in the middle row of the view, and those rows copied to the window.
    void drawline()
    {
        const int top = (VIEW_H / lineheight / 2) * lineheight;
        const std::string &text = lines[line];
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(hb, buffer, nullptr, 0);
        unsigned n;
        hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
        hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);
        // Greedy wrapping: a line ends after its last space that still fits.
        starts.clear();
        starts.push_back(0);
        double width = 0;
        unsigned lastbreak = 0;
        double breakwidth = 0;
        for (unsigned g = 0; g < n; g++) {
            width += pos[g].x_advance / 64.0;
            if (text[info[g].cluster] == ' ') {
                lastbreak = g + 1;
                breakwidth = width;
            }
            if (width > VIEW_W - 8 && lastbreak > starts.back()) {
                starts.push_back(lastbreak);
                width -= breakwidth;
                lastbreak = starts.back();
                breakwidth = 0;
            }
        }
        starts.push_back(n);
        size_t first = 0;
        while (first + 2 < starts.size() && info[starts[first + 1]].cluster <= caret)
            first++;
        glyphs.clear();
        int bottom = top;
        for (size_t l = first; l + 1 < starts.size() && bottom < VIEW_H; l++, bottom += lineheight) {
            double pen = 4, baseline = bottom + ascent;
            for (unsigned g = starts[l]; g < starts[l + 1]; g++) {
                glyphs.push_back(
                    {info[g].codepoint, pen + pos[g].x_offset / 64.0, baseline - pos[g].y_offset / 64.0});
                pen += pos[g].x_advance / 64.0;
            }
        }
        bottom = std::min(bottom, VIEW_H);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, top, VIEW_W, bottom - top);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        cairo_surface_flush(surface);
        const uint8_t *pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = top; y < bottom; y++)
            memcpy(&window[size_t(y) * VIEW_W], pixels + size_t(y) * size_t(stride), size_t(VIEW_W) * 4);
    }
    void type(int64_t typed)
    {
        if (typed % 1000 == 999) {
            // Return: the rest of the line becomes a new line after it.
            std::string rest = lines[line].substr(caret);
            lines[line].erase(caret);
            lines.insert(lines.begin() + std::ptrdiff_t(line) + 1, rest);
            line++;
            caret = 0;
        } else {
            lines[line].insert(caret, 1, 'x');
            caret++;
        }
        drawline();
    }
};

void BM_KeystrokePeer(benchmark::State &state)
{
    PeerTyping p;
    int64_t typed = 0;
    for (auto _ : state)
        p.type(typed++);
}
BENCHMARK(BM_KeystrokePeer)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace
