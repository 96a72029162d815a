// Asks a window to close the way a window manager does: a WM_DELETE_WINDOW client message of
// the WM_PROTOCOLS kind. With --garbage it sends instead client messages that make no sense:
// protocols of the wrong format or unknown, and XDND messages from a window that does not exist
// (entering with a version and types that are nonsense, moving far off, dropping, leaving).
// Usage: x11_closewindow [--garbage] WINDOW-ID (on $DISPLAY). Exit 1 on failure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

void send(Display *display, Window window, const char *type, int format, const long (&data)[5])
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, type, False);
    e.xclient.format = format;
    for (int i = 0; i < 5; i++)
        e.xclient.data.l[i] = data[i];
    XSendEvent(display, window, False, NoEventMask, &e);
}

void garbage(Display *display, Window window)
{
    const long nowhere = 0x7ffffff0; // no such window
    const long protocols = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    send(display, window, "WM_PROTOCOLS", 8, {protocols, 0, 0, 0, 0});
    send(display, window, "WM_PROTOCOLS", 32, {0x7fffffff, -1, -1, -1, -1});
    send(display, window, "KX_NO_SUCH_MESSAGE", 32, {-1, -1, -1, -1, -1});
    send(display, window, "XdndEnter", 32, {nowhere, long(99) << 24 | 1, -1, 0, 0x7fffffff});
    send(display, window, "XdndPosition", 32, {nowhere, 0, long(0x7fff7fff), CurrentTime, -1});
    send(display, window, "XdndPosition", 32, {nowhere, 0, -1, CurrentTime, 0});
    send(display, window, "XdndDrop", 32, {nowhere, 0, CurrentTime, 0, 0});
    send(display, window, "XdndStatus", 32, {nowhere, 3, -1, -1, -1});
    send(display, window, "XdndFinished", 32, {nowhere, 1, -1, 0, 0});
    send(display, window, "XdndLeave", 32, {nowhere + 1, 0, 0, 0, 0});
    send(display, window, "XdndDrop", 32, {0, 0, 0, 0, 0});
}

} // namespace

int main(int argc, char **argv)
{
    bool nonsense = argc == 3 && std::string(argv[1]) == "--garbage";
    if (nonsense) {
        argv++;
        argc--;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: x11_closewindow [--garbage] WINDOW-ID\n");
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
    if (nonsense)
        garbage(display, Window(window));
    else
        send(display, Window(window), "WM_PROTOCOLS", 32,
             {long(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime, 0, 0, 0});
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
