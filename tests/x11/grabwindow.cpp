// Writes what a window shows as a PNG file, or prints the colour of one of its pixels.
// Usage: x11_grabwindow WINDOW-ID OUTPUT.png | x11_grabwindow WINDOW-ID X Y (on $DISPLAY).
// The pixel form prints R,G,B. Exit 1 on failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// Writes the image row by row as 8-bit RGB and returns false when the file can't be opened, libpng
// reports an error or the final close fails. It only reads the image; the caller keeps ownership
// and destroys it.
bool writepng(const char *path, XImage *image)
{
    FILE *f = fopen(path, "wb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // The null test comes first so that png_jmpbuf is not used on a failed allocation. Later
    // libpng errors jump back to this setjmp, so one branch frees the structs and closes the file
    // for all of them.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, unsigned(image->width), unsigned(image->height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(image->width) * 3);
    for (int y = 0; y < image->height; y++) {
        for (int x = 0; x < image->width; x++) {
            // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x336699
            // becomes the bytes 51, 102, 153.
            unsigned long p = XGetPixel(image, x, y);
            row[size_t(x) * 3] = png_byte((p >> 16) & 0xFF);
            row[size_t(x) * 3 + 1] = png_byte((p >> 8) & 0xFF);
            row[size_t(x) * 3 + 2] = png_byte(p & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at the close, so its result decides success.
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: x11_grabwindow WINDOW-ID OUTPUT.png | WINDOW-ID X Y\n");
        return 1;
    }
    char *end = nullptr;
    unsigned long window = strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0) {
        fprintf(stderr, "x11_grabwindow: not a window id: %s\n", argv[1]);
        return 1;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "x11_grabwindow: cannot open the display\n");
        return 1;
    }
    XWindowAttributes wa;
    // XGetImage on a window that is not viewable raises an X error, whose default handler ends the
    // program, so the map state is checked first.
    if (!XGetWindowAttributes(display, Window(window), &wa) || wa.map_state != IsViewable) {
        fprintf(stderr, "x11_grabwindow: the window is not shown\n");
        return 1;
    }
    XImage *image =
        XGetImage(display, Window(window), 0, 0, unsigned(wa.width), unsigned(wa.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        fprintf(stderr, "x11_grabwindow: cannot read the window\n");
        return 1;
    }
    int status = 0;
    if (argc == 3) {
        if (!writepng(argv[2], image)) {
            fprintf(stderr, "x11_grabwindow: cannot write %s\n", argv[2]);
            status = 1;
        }
    } else {
        int x = atoi(argv[2]), y = atoi(argv[3]);
        // Coordinates count from 0, so in a 200 pixel wide window the last valid X is 199.
        if (x < 0 || y < 0 || x >= image->width || y >= image->height) {
            fprintf(stderr, "x11_grabwindow: %d,%d is outside the window\n", x, y);
            status = 1;
        } else {
            unsigned long p = XGetPixel(image, x, y);
            printf("%lu,%lu,%lu\n", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return status;
}
