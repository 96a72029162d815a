// The window system in memory: windows are buffers, events are posted by the caller, calls are
// logged.
#include "memorybackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Simulates a window system with plain containers: windows maps ids to their state and pixel
// buffers, order holds the stacking, and events is a first-in, first-out queue. A caller injects
// input with post, the engine side takes it through nextevent or dodrag, and present fills the
// buffers that pixel and grabscreen read back. Many calls add a text entry to log, often before
// checking that the window exists, so calls with unknown ids show up as well. takelog returns
// those entries and empties the log.
std::string rectext(const KXRectangle &r)
{
    // Even four 32-bit numbers with their commas take at most 45 characters and the end byte, so
    // nothing is cut off.
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%d,%d,%u,%u", r.x, r.y, r.width, r.height);
    return buffer;
}

} // namespace

KXMemoryBackend::KXMemoryBackend()
{
    facts.width = 1024;
    facts.height = 768;
    // 1024 pixels over 271 mm and 768 over 203 mm both come to about 96 pixels per inch.
    facts.widthmm = 271;
    facts.heightmm = 203;
    facts.name = "memory";
    facts.vendor = "Kinetrix memory";
    facts.viewports.push_back({0, 0, 1024, 768});
    // The bar's 22 rows and these 746 add up to the 768 of the screen.
    facts.workareas.push_back({0, 22, 1024, 746});
}

namespace
{

// The pixels a window keeps: its rows as far as a backing store keeps them.
size_t keptpixels(const KXRectangle &r)
{
    // The buffer can hold fewer rows than the window is high. pixel and grabscreen compare buffer
    // sizes with this count, so every resize of a buffer must use it too.
    return size_t(r.width) * KX_backingheight(r.width, r.height);
}

} // namespace

// Takes the event by value because it fills in the local position before queuing. An event for an
// unknown window is queued with the local position it came with, and a configure event with a zero
// width or height leaves the stored rectangle alone.
void KXMemoryBackend::post(KXPlatformEvent event)
{
    auto it = windows.find(event.window);
    if (it != windows.end() && event.what == KXEV_CONFIGURE && event.rect.width != 0 &&
        event.rect.height != 0) {
        // The user moved or sized the window: the window system knows its new rectangle at once.
        KXMemoryWindow &w = it->second;
        // A pure move keeps the pixels; a new size clears them, since the old rows no longer fit
        // the new width.
        if (w.desc.rect.width != event.rect.width || w.desc.rect.height != event.rect.height)
            w.pixels.assign(keptpixels(event.rect), 0);
        w.desc.rect = event.rect;
    }
    if (it != windows.end()) {
        // Uses the rectangle as just updated above. With the window at 100,50, a pointer at 130,70
        // becomes 30,20.
        event.local.x = int16_t(event.where.x - it->second.desc.rect.x);
        event.local.y = int16_t(event.where.y - it->second.desc.rect.y);
    }
    events.push_back(event);
}

// Makes the entry if the id is new. Such a window is hidden and has no pixel buffer until present
// or a change of size gives it one.
void KXMemoryBackend::place(KXWindowId window, const KXRectangle &rect)
{
    KXMemoryWindow &w = windows[window];
    w.desc.rect = rect;
    tofront(window);
    // Keeps createwindow from handing out an id already placed: after placing 7, the next one made
    // is 8 or higher.
    if (window >= nextid)
        nextid = window + 1;
}

std::string KXMemoryBackend::takelog()
{
    std::string all;
    for (const std::string &entry : log)
        all += entry + ";";
    log.clear();
    return all;
}

uint32_t KXMemoryBackend::pixel(KXWindowId window, int x, int y) const
{
    auto it = windows.find(window);
    if (it == windows.end())
        return 0;
    const KXMemoryWindow &w = it->second;
    // The size test covers a placed window that was never presented, whose buffer is still empty.
    // The x test matters as well: an x past the width would read from the next row.
    if (x < 0 || y < 0 || x >= w.desc.rect.width ||
        y >= KX_backingheight(w.desc.rect.width, w.desc.rect.height) ||
        w.pixels.size() < keptpixels(w.desc.rect))
        return 0;
    return w.pixels[size_t(y) * w.desc.rect.width + size_t(x)];
}

bool KXMemoryBackend::open(std::string &error)
{
    // Noted before the failure test, so a refused open is logged too.
    note("open");
    if (failopen) {
        error = "memory";
        return false;
    }
    return true;
}

void KXMemoryBackend::close()
{
    note("close");
}

void KXMemoryBackend::screen(KXScreenFacts &out)
{
    out = facts;
}

KXWindowId KXMemoryBackend::createwindow(const KXWindowDesc &desc)
{
    // Ids count up from 1, which leaves 0 free to mean no window in focus, grab and inputwindow.
    KXWindowId id = nextid++;
    KXMemoryWindow &w = windows[id];
    w.desc = desc;
    // Opacity and fullscreen get fields of their own; later changes go there and desc keeps the
    // values the window was made with.
    w.opacity = desc.opacity;
    w.fullscreen = desc.fullscreen;
    w.pixels.assign(keptpixels(desc.rect), 0);
    // The window takes its place in the order now, but stacking leaves it out until showwindow
    // makes it visible.
    tofront(id);
    // Holds "0x", up to eight hex digits and the end byte.
    char attributes[16];
    snprintf(attributes, sizeof attributes, "0x%X", desc.attributes);
    note("create " + std::to_string(id) + " class " + std::to_string(desc.wclass) + " " + attributes +
         (desc.borderless ? " borderless" : "") + (desc.modal ? " modal" : "") + " " + rectext(desc.rect) +
         " \"" + desc.title + "\"");
    return id;
}

void KXMemoryBackend::destroywindow(KXWindowId window)
{
    note("destroy " + std::to_string(window));
    windows.erase(window);
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
    // Focus and grab must not go on naming a window that is gone.
    if (focus == window)
        focus = 0;
    if (grab == window)
        grab = 0;
}

void KXMemoryBackend::showwindow(KXWindowId window, bool show)
{
    note((show ? "show " : "hide ") + std::to_string(window));
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    it->second.visible = show;
    // Shown windows come up in front.
    if (show)
        tofront(window);
}

void KXMemoryBackend::raisewindow(KXWindowId window)
{
    note("raise " + std::to_string(window));
    // tofront adds any id it is given, so this test keeps unknown windows out of the order.
    if (windows.count(window) != 0)
        tofront(window);
}

void KXMemoryBackend::tofront(KXWindowId window)
{
    // Removing the id first keeps it in the list only once. The last entry is the front: 1,2,3
    // with 1 raised becomes 2,3,1.
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
    order.push_back(window);
}

void KXMemoryBackend::stacking(std::vector<KXWindowId> &out)
{
    out.clear();
    for (KXWindowId w : order) {
        auto it = windows.find(w);
        if (it != windows.end() && it->second.visible && !it->second.iconic)
            out.push_back(w);
    }
}

bool KXMemoryBackend::grabscreen(const KXRectangle &rect, std::vector<uint32_t> &pixels)
{
    note("grab " + rectext(rect));
    // Forces the alpha byte to 255, so the result is opaque whatever desktop holds.
    pixels.assign(size_t(rect.width) * rect.height, desktop | 0xFF000000u);
    std::vector<KXWindowId> shown;
    stacking(shown);
    for (KXWindowId id : shown) {
        const KXMemoryWindow &w = windows[id];
        const KXRectangle &wr = w.desc.rect;
        // A window whose buffer does not match its rectangle, such as a placed one never
        // presented, would be indexed wrongly below and is left out.
        if (w.pixels.size() != keptpixels(wr))
            continue;
        // The mask counts only with one byte per kept pixel; an empty mask or one of another size
        // leaves the window unshaped.
        bool shaped = w.shape.size() == w.pixels.size();
        uint32_t alpha = w.opacity;
        // The overlap of both rectangles in screen coordinates, right end excluded. A grab at x
        // 100, 200 wide, and a window at x 250, 100 wide, share 250 to 299.
        int x0 = std::max<int>(rect.x, wr.x), x1 = std::min<int>(rect.x + rect.width, wr.x + wr.width);
        int y0 = std::max<int>(rect.y, wr.y),
            y1 = std::min<int>(rect.y + rect.height, wr.y + KX_backingheight(wr.width, wr.height));
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                size_t from = size_t(y - wr.y) * wr.width + size_t(x - wr.x);
                if (shaped && w.shape[from] == 0)
                    continue;
                uint32_t &to = pixels[size_t(y - rect.y) * rect.width + size_t(x - rect.x)];
                uint32_t over = w.pixels[from], mixed = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t a = (over >> shift) & 255, b = (to >> shift) & 255;
                    // Blends one colour channel, with 127 added to round to the nearest value.
                    // Opacity 255 gives a exactly and 0 gives b; 200 over 0 at opacity 128 is
                    // 25727 / 255 = 100. The presented pixel's own alpha byte plays no part.
                    mixed |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
                }
                to = mixed;
            }
    }
    return true;
}

void KXMemoryBackend::iconifywindow(KXWindowId window, bool iconic)
{
    note((iconic ? "iconify " : "uniconify ") + std::to_string(window));
    auto it = windows.find(window);
    // Asking for the state the window already has queues no event, so repeated calls report one
    // change.
    if (it == windows.end() || it->second.iconic == iconic)
        return;
    it->second.iconic = iconic;
    // The window manager reports the change as it would for a user's.
    KXPlatformEvent e;
    e.what = KXEV_ICONIFY;
    e.window = window;
    e.message = iconic ? 1 : 0;
    events.push_back(e);
}

void KXMemoryBackend::settitle(KXWindowId window, const std::string &utf8)
{
    note("title " + std::to_string(window) + " \"" + utf8 + "\"");
    auto it = windows.find(window);
    if (it != windows.end())
        it->second.desc.title = utf8;
}

void KXMemoryBackend::setgeometry(KXWindowId window, const KXRectangle &rect)
{
    note("geometry " + std::to_string(window) + " " + rectext(rect));
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    KXMemoryWindow &w = it->second;
    // Same rule as in post: a move keeps the pixels, a new size clears them. Unlike iconifywindow,
    // this queues no event.
    if (w.desc.rect.width != rect.width || w.desc.rect.height != rect.height)
        w.pixels.assign(keptpixels(rect), 0);
    w.desc.rect = rect;
}

bool KXMemoryBackend::getgeometry(KXWindowId window, KXRectangle &rect)
{
    auto it = windows.find(window);
    // For an unknown window rect is left as the caller had it.
    if (it == windows.end())
        return false;
    rect = it->second.desc.rect;
    return true;
}

void KXMemoryBackend::setlimits(KXWindowId window, uint16_t minw, uint16_t minh, uint16_t maxw, uint16_t maxh)
{
    note("limits " + std::to_string(window) + " " + std::to_string(minw) + "," + std::to_string(minh) + "," +
         std::to_string(maxw) + "," + std::to_string(maxh));
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    // The limits are only recorded; setgeometry does not clamp to them.
    it->second.desc.minwidth = minw;
    it->second.desc.minheight = minh;
    it->second.desc.maxwidth = maxw;
    it->second.desc.maxheight = maxh;
}

// Width and height go only into the log. The mask is stored as given, and grabscreen checks its
// length and treats a zero byte as outside the shape.
void KXMemoryBackend::setshape(KXWindowId window, uint16_t width, uint16_t height,
                               const std::vector<uint8_t> &mask)
{
    note("shape " + std::to_string(window) + " " + std::to_string(width) + "x" + std::to_string(height));
    auto it = windows.find(window);
    if (it != windows.end())
        it->second.shape = mask;
}

void KXMemoryBackend::setfullscreen(KXWindowId window, bool full)
{
    note((full ? "fullscreen " : "windowed ") + std::to_string(window));
    auto it = windows.find(window);
    if (it != windows.end())
        it->second.fullscreen = full;
}

void KXMemoryBackend::setopacity(KXWindowId window, uint8_t alpha)
{
    note("opacity " + std::to_string(window) + " " + std::to_string(alpha));
    auto it = windows.find(window);
    if (it != windows.end())
        it->second.opacity = alpha;
}

void KXMemoryBackend::setfocus(KXWindowId window)
{
    note("focus " + std::to_string(window));
    focus = window;
}

void KXMemoryBackend::present(KXWindowId window, const uint32_t *pixels, uint32_t stride, uint16_t width,
                              uint16_t height, const KXRectangle &dirty)
{
    note("present " + std::to_string(window) + " " + rectext(dirty));
    auto it = windows.find(window);
    if (it == windows.end() || pixels == nullptr)
        return;
    KXMemoryWindow &w = it->second;
    // Counts each present that has a known window and pixels, even if clipping leaves nothing to
    // copy.
    w.presents++;
    uint16_t ww = w.desc.rect.width, wh = KX_backingheight(ww, w.desc.rect.height);
    // Gives a placed window its buffer at its first present.
    if (w.pixels.size() != size_t(ww) * wh)
        w.pixels.assign(size_t(ww) * wh, 0);
    int x0 = dirty.x < 0 ? 0 : dirty.x, y0 = dirty.y < 0 ? 0 : dirty.y;
    // The right end comes from the unclipped dirty.x, so a dirty x of -10 with width 30 copies
    // columns 0 to 19. The smaller of window and source width bounds it, so neither buffer is
    // overrun.
    int x1 = std::min<int>(dirty.x + dirty.width, std::min(ww, width));
    int y1 = std::min<int>(dirty.y + dirty.height, std::min(wh, height));
    // The x0 < x1 test keeps an empty span from becoming a huge size_t in the copy. stride is in
    // bytes, hence the division by 4 to step through 32-bit pixels.
    for (int y = y0; y < y1 && x0 < x1; y++)
        memcpy(&w.pixels[size_t(y) * ww + size_t(x0)], pixels + size_t(y) * (stride / 4) + size_t(x0),
               size_t(x1 - x0) * 4);
}

bool KXMemoryBackend::nextevent(KXPlatformEvent &event)
{
    if (events.empty())
        return false;
    event = events.front();
    events.pop_front();
    return true;
}

bool KXMemoryBackend::cancelkey()
{
    for (auto it = events.begin(); it != events.end(); ++it) {
        // The low byte of message is the character and the next byte the key code: 0x2F2E gives
        // '.' and 47.
        uint8_t c = uint8_t(it->message & 0xFF), k = uint8_t((it->message >> 8) & 0xFF);
        if ((it->what == KXEV_KEY_DOWN || it->what == KXEV_AUTO_KEY) &&
            ((c == '.' && (it->modifiers & KXMOD_COMMAND) != 0) || k == 53)) {
            // Only the first match is removed and the other events keep their order. The erase
            // invalidates the iterator, so the loop must end here.
            events.erase(it);
            return true;
        }
    }
    return false;
}

void KXMemoryBackend::querypointer(KXPoint &where, uint16_t &held, uint16_t &mods)
{
    where = pointer;
    // These are the stored fields. post does not update them from the events it queues;
    // warppointer and dodrag change the pointer, and a release during dodrag clears the buttons.
    held = buttons;
    mods = modifiers;
}

void KXMemoryBackend::warppointer(const KXPoint &where)
{
    note("warp " + std::to_string(where.x) + "," + std::to_string(where.y));
    pointer = where;
}

void KXMemoryBackend::grabpointer(KXWindowId window)
{
    // Grabs are counted, not logged. A new grab replaces the one before it, so a single
    // ungrabpointer releases whatever is held.
    grabs++;
    grab = window;
}

void KXMemoryBackend::ungrabpointer()
{
    ungrabs++;
    grab = 0;
}

void KXMemoryBackend::setcursor(KXWindowId window, KXCursorShape shape)
{
    auto it = windows.find(window);
    if (it != windows.end())
        it->second.cursor = shape;
}

KXCursorShape KXMemoryBackend::makecursor(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                                          const KXPoint &hot)
{
    // Refuses an empty image or one whose pixel count does not match its size; the caller gets the
    // arrow and nothing is logged.
    if (argb.size() != size_t(width) * height || width == 0 || height == 0)
        return KXCS_ARROW;
    // Takes the lowest free number, so a freed one is used again. Numbers stop at 255 because the
    // map's key is a byte; with none left the arrow is returned.
    for (int n = KXCS_MADE; n < 256; n++)
        if (madecursors.count(uint8_t(n)) == 0) {
            madecursors[uint8_t(n)] = MadeCursor{argb, width, height, hot};
            note("cursor " + std::to_string(n) + " " + std::to_string(width) + "x" + std::to_string(height) +
                 " " + std::to_string(hot.x) + "," + std::to_string(hot.y));
            return KXCursorShape(n);
        }
    return KXCS_ARROW;
}

void KXMemoryBackend::freecursor(KXCursorShape shape)
{
    // Shapes that makecursor did not make are not in the map, so freeing one changes and logs
    // nothing.
    if (madecursors.erase(shape) != 0)
        note("freecursor " + std::to_string(shape));
}

void KXMemoryBackend::setinput(KXWindowId window, bool inlinetext)
{
    note("input " + std::to_string(window) + (inlinetext ? " inline" : ""));
    inputwindow = window;
    inputinline = inlinetext;
}

void KXMemoryBackend::resetinput(KXWindowId window)
{
    note("resetinput " + std::to_string(window));
}

bool KXMemoryBackend::keyboardlayouts(std::vector<std::string> &names, size_t &current)
{
    names = layouts;
    current = layout;
    // Both outputs are filled even when the result is false for an empty list.
    return !layouts.empty();
}

void KXMemoryBackend::setkeyboardlayout(size_t index)
{
    // An index past the list keeps the current layout and is not logged.
    if (index < layouts.size()) {
        layout = index;
        note("layout " + layouts[index]);
    }
}

void KXMemoryBackend::seticon(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height)
{
    note("icon " + std::to_string(width) + "x" + std::to_string(height));
    icon = argb;
    iconwidth = width;
    iconheight = height;
}

void KXMemoryBackend::setwindowicon(KXWindowId window, const std::vector<uint32_t> &argb, uint16_t width,
                                    uint16_t height)
{
    auto it = windows.find(window);
    if (it == windows.end())
        return;
    it->second.icon = argb;
    it->second.iconwidth = width;
    it->second.iconheight = height;
}

void KXMemoryBackend::setdragimage(const std::vector<uint32_t> &argb, uint16_t width, uint16_t height,
                                   const KXPoint &offset)
{
    note("dragimage " + std::to_string(width) + "x" + std::to_string(height) + " " +
         std::to_string(offset.x) + "," + std::to_string(offset.y));
    // The image stays set after a drag, as dodrag does not clear it.
    dragimage = argb;
    dragwidth = width;
    dragheight = height;
    dragoffset = offset;
}

void KXMemoryBackend::beep(uint8_t loudness, uint16_t pitch, uint16_t duration)
{
    beeps++;
    note("beep " + std::to_string(loudness) + " " + std::to_string(pitch) + " " + std::to_string(duration));
}

bool KXMemoryBackend::setselection(KXSelectionKind kind, std::shared_ptr<KXOffer> offer)
{
    offers[kind] = offer;
    // A selection has one owner at a time, so the other program's data goes when the engine sets
    // its own. A null offer therefore leaves no owner at all.
    foreign[kind].clear();
    std::string names;
    if (offer != nullptr)
        for (const std::string &t : offer->targets())
            names += (names.empty() ? "" : ",") + t;
    note(std::string(kind == KXSEL_PRIMARY ? "primary " : "clipboard ") +
         (offer != nullptr ? names : "none"));
    return true;
}

bool KXMemoryBackend::selectiontargets(KXSelectionKind kind, std::vector<std::string> &targets)
{
    targets.clear();
    // The engine's offer comes first and counts as an owner even if it lists no targets; foreign
    // data counts only when it has an entry.
    if (offers[kind] != nullptr) {
        targets = offers[kind]->targets();
        return true;
    }
    for (const auto &t : foreign[kind])
        targets.push_back(t.first);
    return !foreign[kind].empty();
}

bool KXMemoryBackend::selectiondata(KXSelectionKind kind, const std::string &target, std::string &bytes)
{
    // If the offer refuses the target, that refusal is the answer; foreign is not tried.
    if (offers[kind] != nullptr)
        return offers[kind]->convert(target, bytes);
    for (const auto &t : foreign[kind])
        if (t.first == target) {
            bytes = t.second;
            return true;
        }
    return false;
}

void KXMemoryBackend::saveclipboard()
{
    saved.clear();
    if (offers[KXSEL_CLIPBOARD] == nullptr)
        return;
    for (const std::string &t : offers[KXSEL_CLIPBOARD]->targets()) {
        std::string bytes;
        // The bytes are fetched now, so saved no longer depends on the offer. Targets the offer
        // refuses are left out and not counted in the log.
        if (offers[KXSEL_CLIPBOARD]->convert(t, bytes))
            saved.emplace_back(t, bytes);
    }
    note("saved " + std::to_string(saved.size()));
}

void KXMemoryBackend::take(KXSelectionKind kind, std::vector<std::pair<std::string, std::string>> data)
{
    // Dropping the offer makes ownsselection false at once. No event is queued to tell the engine.
    offers[kind] = nullptr;
    foreign[kind] = std::move(data);
}

bool KXMemoryBackend::read(KXSelectionKind kind, const std::string &target, std::string &bytes)
{
    return offers[kind] != nullptr && offers[kind]->convert(target, bytes);
}

bool KXMemoryBackend::dragtargets(std::vector<std::string> &targets)
{
    targets.clear();
    for (const auto &t : dragoffer)
        targets.push_back(t.first);
    // True even with no targets, unlike selectiontargets.
    return true;
}

bool KXMemoryBackend::dragdata(const std::string &target, std::string &bytes)
{
    for (const auto &t : dragoffer)
        if (t.first == target) {
            bytes = t.second;
            return true;
        }
    return false;
}

void KXMemoryBackend::dragstatus(KXWindowId window, uint32_t action)
{
    note("dragstatus " + std::to_string(window) + " " + std::to_string(action));
}

void KXMemoryBackend::dragfinished(KXWindowId window, uint32_t action)
{
    note("dragfinished " + std::to_string(window) + " " + std::to_string(action));
}

// Runs the whole drag in one call from events already queued, so the moves and the release must be
// posted beforehand. The offer must not be null.
uint32_t KXMemoryBackend::dodrag(std::shared_ptr<KXOffer> offer, uint32_t allowed, KXDragTracker &tracker)
{
    std::string names;
    for (const std::string &t : offer->targets())
        names += (names.empty() ? "" : ",") + t;
    note("dodrag " + names + " " + std::to_string(allowed));
    KXWindowId over = 0; // the engine's window under the drag, or 0
    bool outside = false;
    while (!events.empty()) {
        KXPlatformEvent e = events.front();
        events.pop_front();
        bool ours = windows.count(e.window) != 0;
        if (e.what == KXEV_OS && e.message == 0xFA000000) {
            pointer = e.where;
            // The old window is told of the leave before the new one hears of the move. Moves
            // within one window cause no leave.
            if (over != 0 && over != e.window)
                tracker.leave(over);
            over = ours ? e.window : 0;
            outside = !ours;
            if (ours)
                tracker.over(e.window, e.local, e.modifiers);
            continue;
        }
        if (e.what == KXEV_MOUSE_UP) {
            buttons = 0;
            // The window of the last move gets the drop; the window named by the release is not
            // looked at.
            if (over != 0) {
                uint32_t action = tracker.drop(over);
                note("dropped " + std::to_string(over) + " " + std::to_string(action));
                return action;
            }
            if (outside) {
                dropped = offer;
                // The other program's action counts only if the drag allows it: 2 with allowed 3
                // gives 2, with allowed 1 gives 0 and so KXDRAG_NONE. The offer is kept in dropped
                // either way.
                uint32_t action = foreignaction & allowed;
                note("dropped outside " + std::to_string(action));
                return action != 0 ? action : KXDRAG_NONE;
            }
            // A release before any move has no window to drop on and ends as a cancel.
            break;
        }
        // Any other event cancels the drag. It has already been taken off the queue; those behind
        // it stay for nextevent.
        break;
    }
    // On a cancel, the window still under the drag gets its closing leave.
    if (over != 0)
        tracker.leave(over);
    note("drag cancelled");
    return KXDRAG_NONE;
}
