// Asks a window to close the way a window manager does: a WM_DELETE_WINDOW client message of
// the WM_PROTOCOLS kind. Usage: x11_closewindow WINDOW-ID (on $DISPLAY). Exit 1 on failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: x11_closewindow WINDOW-ID\n");
        return 1;
    }
    char *end = nullptr;
    unsigned long window = strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0) {
        fprintf(stderr, "x11_closewindow: not a window id: %s\n", argv[1]);
        return 1;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "x11_closewindow: cannot open the display\n");
        return 1;
    }
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window);
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, Window(window), False, NoEventMask, &e);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
