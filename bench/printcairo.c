/* The yardstick of bench/scripts/print1000.kxs: the same 1,000 pages drawn with cairo directly
   into a PDF file (argv[1], else /dev/null): 500 US-letter pages of two 256 x 256 cards, at
   (72, 72) and (72, 364), each a gray card and its 10 filled rectangles, each framed by a
   one-point line. Prints the drawing's own wall time on a line "seconds T" and its processor time
   on a line "cpu T". */
#include <cairo-pdf.h>
#include <cairo.h>

#include <stdio.h>
#include <time.h>

int main(int argc, char **argv)
{
    struct timespec t0, t1, c0, c1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    cairo_surface_t *surface = cairo_pdf_surface_create(argc > 1 ? argv[1] : "/dev/null", 612, 792);
    cairo_t *cr = cairo_create(surface);
    for (int card = 0; card < 1000; card++) {
        cairo_save(cr);
        cairo_translate(cr, 72, card % 2 == 0 ? 72 : 364);
        cairo_rectangle(cr, 0, 0, 256, 256);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        for (int j = 0; j < 10; j++) {
            double x = 10 + 24 * j, y = 10 + 24 * j;
            cairo_rectangle(cr, x, y, 20, 20);
            cairo_set_source_rgb(cr, j * 25 / 255.0, 100 / 255.0, 200 / 255.0);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_rectangle(cr, x + 0.5, y + 0.5, 19, 19);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        if (card % 2 == 1)
            cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    printf("seconds %.3f\n", (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9);
    printf("cpu %.3f\n", (c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) / 1e9);
    return 0;
}
