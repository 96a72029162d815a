// The recording context: marks in an arena of 4 KB blocks, stroke and fill records shared
// between marks until a setter changes them, groups, and the replay through another context.
#include "metacontext.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "fontlist.h"
#include "region.h"
#include "themedraw.h"

namespace
{

// Arena blocks are sized in whole multiples of this, so a request too big for one unit gets a
// larger block of its own rather than failing.
const size_t BLOCK_SIZE = 4096;

// Compares the three colour components and nothing else; setforeground and setbackground use it to
// skip a change that would cost a new record.
bool samecolor(const KXColor &a, const KXColor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

KXMetaContext::KXMetaContext(const KXRectangle &c, const KXContextColors &cl) : clip(c), colors(cl)
{
    // Opens the root group while no group exists yet, so its mark is linked under nothing and is
    // reached only through its frame. Its clip is the constructor's rectangle, which clearclip
    // later falls back to at the outermost level.
    begin(true);
}

KXMetaContext::~KXMetaContext()
{
    // Frames come from new and are deleted one by one, the root included, since end() never
    // removes it. Marks, records and copied data live in the arena and go with its blocks below,
    // so mark pointers from getmarks() die with the context.
    while (group != nullptr) {
        Frame *f = group;
        group = f->previous;
        delete f;
    }
    while (arena != nullptr) {
        Block *b = arena;
        arena = b->next;
        free(b);
    }
}

// Hands out memory by moving a cursor through the newest block. Nothing is given back singly: it
// all lasts until the destructor. Returns null when malloc fails, leaving the arena as it was.
void *KXMetaContext::allocate(size_t size)
{
    // Rounding each size up to 8 keeps the cursor 8-byte aligned for the next request; 13 bytes
    // take 16.
    size = (size + 7) & ~size_t(7);
    // Only the newest block is tried. When a request does not fit there, the rest of that block
    // stays unused, even for later small requests.
    if (arena == nullptr || arena->left < size) {
        size_t header = (sizeof(Block) + 7) & ~size_t(7);
        // Rounds header plus request up to whole blocks. With a 24-byte header, a request of 5000
        // gives (24 + 5000 + 4095) / 4096 = 2 blocks, 8192 bytes, of which 3168 are left
        // afterwards for later requests.
        size_t total = ((header + size + BLOCK_SIZE - 1) / BLOCK_SIZE) * BLOCK_SIZE;
        Block *b = static_cast<Block *>(malloc(total));
        if (b == nullptr)
            return nullptr;
        b->next = arena;
        b->cursor = reinterpret_cast<uint8_t *>(b) + header;
        b->left = total - header;
        arena = b;
    }
    void *p = arena->cursor;
    arena->cursor += size;
    arena->left -= size;
    return p;
}

// Copy on write: a record that a mark refers to is replaced by a copy before it changes (the
// copy keeps every attribute, and the one change is applied to it).
KXMarkStroke *KXMetaContext::writestroke()
{
    // A record that no mark has taken yet is edited in place, so several setters in a row before a
    // drawing call cost one record. A caller that gets null must drop its change; the old record
    // then stays current.
    if (stroke != nullptr && !stroke_used)
        return stroke;
    KXMarkStroke *s = static_cast<KXMarkStroke *>(allocate(sizeof(KXMarkStroke)));
    if (s == nullptr)
        return nullptr;
    if (stroke != nullptr)
        *s = *stroke;
    else
        *s = {1, 0, 0, 2, nullptr, 0, 0};
    stroke = s;
    // The fresh record belongs to no mark yet, so following setters may write to it until new_mark
    // sets the flag again.
    stroke_used = false;
    return s;
}

KXMarkFill *KXMetaContext::writefill()
{
    if (fill != nullptr && !fill_used)
        return fill;
    KXMarkFill *f = static_cast<KXMarkFill *>(allocate(sizeof(KXMarkFill)));
    if (f == nullptr)
        return nullptr;
    // The very first fill record starts from the context's black, solid, with no pattern or
    // gradient; later ones start from the current record.
    if (fill != nullptr)
        *f = *fill;
    else
        *f = {KX_FILL_SOLID, colors.black, nullptr, 0, 0, nullptr, {0, 0, 0, 0}};
    fill = f;
    fill_used = false;
    return f;
}

KXMarkFill *KXMetaContext::writebackground()
{
    if (background != nullptr && !background_used)
        return background;
    KXMarkFill *f = static_cast<KXMarkFill *>(allocate(sizeof(KXMarkFill)));
    if (f == nullptr)
        return nullptr;
    // Works as writefill does, but starts from white and is frozen by drawtext instead of
    // new_mark.
    if (background != nullptr)
        *f = *background;
    else
        *f = {KX_FILL_SOLID, colors.white, nullptr, 0, 0, nullptr, {0, 0, 0, 0}};
    background = f;
    background_used = false;
    return f;
}

// Makes a zeroed mark, attaches the current records and clip, and appends it to the innermost
// group. The caller fills in the part specific to the type afterwards, so anything that can fail,
// such as copying points, has to be done before this call. On null nothing has been linked.
KXMark *KXMetaContext::new_mark(uint32_t type, bool withstroke, bool withfill)
{
    KXMark *m = static_cast<KXMark *>(allocate(sizeof(KXMark)));
    if (m == nullptr)
        return nullptr;
    memset(m, 0, sizeof(KXMark));
    m->type = type;
    // A stroked mark gets the fill record too, because the foreground colour is kept there. Replay
    // tells outlines from filled shapes by whether the stroke is null, so a filled shape must not
    // be given one.
    if (withstroke || withfill) {
        if (withstroke && stroke == nullptr && writestroke() == nullptr)
            return nullptr;
        if (fill == nullptr && writefill() == nullptr)
            return nullptr;
        if (withstroke) {
            m->stroke = stroke;
            // From here on the record is shared and must not change: the next setter that alters
            // it makes a copy, and this mark keeps the attributes it was drawn with.
            stroke_used = true;
        }
        m->fill = fill;
        fill_used = true;
    }
    m->clip = clip;
    // The root group's own mark is created before any frame exists and skips this. Others go at
    // the tail, so the list runs in drawing order, which replay depends on.
    if (group != nullptr && group->group != nullptr) {
        KXMark *g = group->group;
        m->previous = g->group.tail;
        if (g->group.tail != nullptr)
            g->group.tail->next = m;
        else
            g->group.head = m;
        g->group.tail = m;
    }
    return m;
}

// Climbs from the innermost open frame to the root and returns the root's first child, so it works
// while groups are still open. Null when nothing was recorded or the root could not be made.
KXMark *KXMetaContext::getmarks() const
{
    const Frame *f = group;
    while (f != nullptr && f->previous != nullptr)
        f = f->previous;
    return f != nullptr && f->group != nullptr ? f->group->group.head : nullptr;
}

// ---- groups and state ----

void KXMetaContext::begin(bool force)
{
    // A group at full opacity with source over (ink 3 or 29) would change nothing, so it is only
    // counted in the open frame and makes no mark. Its marks then join the enclosing group
    // directly. With force set, a real group is made whatever the state.
    if (!force && opacity == 255 && (function == 3 || function == 29) && group != nullptr) {
        group->nesting++;
        return;
    }
    Frame *f = new (std::nothrow) Frame;
    // Made before the new frame becomes current, so the group's mark is linked into the enclosing
    // group and not into itself.
    KXMark *m = f == nullptr ? nullptr : new_mark(MARK_TYPE_GROUP, false, false);
    if (m == nullptr) {
        delete f;
        // Without memory the group is counted as a nested one. The caller's matching end() then
        // takes back the count instead of closing the enclosing group.
        if (group != nullptr)
            group->nesting++;
        return;
    }
    // Opacity and ink are stored on group marks alone; other marks carry neither. A drawing that
    // needs them has to be inside a group begun while they were set.
    m->group.opacity = opacity;
    m->group.function = function;
    f->previous = group;
    f->nesting = 0;
    f->group = m;
    group = f;
}

void KXMetaContext::end()
{
    if (group == nullptr)
        return;
    // Counted begins are undone before the frame itself is closed: after one real begin and two
    // counted ones, the first two calls lower nesting from 2 to 0 and the third closes the group.
    if (group->nesting > 0) {
        group->nesting--;
        return;
    }
    if (group->previous == nullptr)
        return; // the root group stays until the context is destroyed
    Frame *f = group;
    group = f->previous;
    // Only the bookkeeping frame goes; the group's mark and its children stay in the arena for
    // replay.
    delete f;
}

int KXMetaContext::gettype() const
{
    return KX_CONTEXT_PRINTER;
}

void KXMetaContext::setclip(const KXRectangle &c)
{
    clip = c;
}

const KXRectangle &KXMetaContext::getclip() const
{
    return clip;
}

// Returns to the clip that was in force when the innermost real group began, not to an unlimited
// one. A begin that was only counted adds no level here.
void KXMetaContext::clearclip()
{
    if (group != nullptr && group->group != nullptr)
        clip = group->group->clip;
}

// Origin and quality leave no trace in the recording: marks keep the coordinates they were given,
// and replay chooses the quality for each mark by whether its fill has a gradient.
void KXMetaContext::setorigin(int16_t, int16_t) {}
void KXMetaContext::clearorigin() {}
void KXMetaContext::setquality(uint8_t) {}

void KXMetaContext::setfunction(uint8_t ink)
{
    function = ink;
}

uint8_t KXMetaContext::getfunction()
{
    return function;
}

void KXMetaContext::setopacity(uint8_t o)
{
    opacity = o;
}

uint8_t KXMetaContext::getopacity()
{
    return opacity;
}

// Keeps just the font pointer, which drawtext stores in each text mark, so the font must outlive
// the recording.
void KXMetaContext::setfont(const char *, uint16_t, uint16_t, KXFontStruct *f)
{
    font = f;
}

void KXMetaContext::setforeground(const KXColor &color)
{
    if (fill != nullptr && samecolor(fill->colour, color))
        return;
    KXMarkFill *f = writefill();
    if (f != nullptr)
        f->colour = color;
}

void KXMetaContext::setbackground(const KXColor &color)
{
    if (background != nullptr && samecolor(background->colour, color))
        return;
    KXMarkFill *f = writebackground();
    if (f != nullptr)
        f->colour = color;
}

void KXMetaContext::setdashes(uint16_t offset, const uint8_t *lengths, uint16_t count)
{
    if (stroke != nullptr)
        stroke_used = true; // always a new record
    KXMarkStroke *s = writestroke();
    if (s == nullptr)
        return;
    // The lengths are copied into the arena because the mark may be replayed long after the
    // caller's array is gone. A count of 0 stores no dashes; a null array with a nonzero count
    // leaves the dashes as they were.
    uint8_t *copy = count == 0 ? nullptr : static_cast<uint8_t *>(allocate(count));
    if (count != 0 && (copy == nullptr || lengths == nullptr))
        return;
    if (count != 0)
        memcpy(copy, lengths, count);
    s->dashes = copy;
    s->dash_count = count;
    s->dash_offset = offset;
}

void KXMetaContext::setfillstyle(uint16_t style, drawable *pattern, int16_t x, int16_t y)
{
    // A tiled fill cannot do without a pattern, so it becomes a solid one with its origin at 0, 0.
    // This comes before the comparison below, so repeating such a call makes no new record.
    if (style == KX_FILL_TILED && pattern == nullptr) {
        style = KX_FILL_SOLID;
        x = 0;
        y = 0;
    }
    if (fill != nullptr && fill->style == style && fill->pattern == pattern && fill->origin_x == x &&
        fill->origin_y == y)
        return;
    KXMarkFill *f = writefill();
    if (f == nullptr)
        return;
    f->style = style;
    f->pattern = pattern;
    f->origin_x = x;
    f->origin_y = y;
}

void KXMetaContext::getfillstyle(uint16_t &style, drawable *&pattern, int16_t &x, int16_t &y)
{
    // Before any fill record exists the defaults are reported without creating one; they match
    // what writefill would start with.
    if (fill == nullptr) {
        style = KX_FILL_SOLID;
        pattern = nullptr;
        x = y = 0;
        return;
    }
    style = fill->style;
    pattern = fill->pattern;
    x = fill->origin_x;
    y = fill->origin_y;
}

void KXMetaContext::setlineatts(uint16_t width, uint16_t style, uint16_t cap, uint16_t join)
{
    // Setting the same attributes again keeps the current record, so marks drawn before and after
    // go on sharing it.
    if (stroke != nullptr && stroke->width == width && stroke->style == style && stroke->cap == cap &&
        stroke->join == join)
        return;
    KXMarkStroke *s = writestroke();
    if (s == nullptr)
        return;
    s->width = width;
    s->style = style;
    s->cap = cap;
    s->join = join;
}

void KXMetaContext::setmiterlimit(double) {}

void KXMetaContext::setgradient(KXGradientFill *gradient, const KXRectangle &rect)
{
    if (fill != nullptr && fill->gradient == gradient)
        return;
    KXMarkFill *f = writefill();
    if (f == nullptr)
        return;
    f->gradient = gradient;
    f->gradient_rect = rect;
}

// ---- primitives ----

void KXMetaContext::drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    KXMark *m = new_mark(MARK_TYPE_LINE, true, true);
    if (m != nullptr)
        m->line = {x1, y1, x2, y2};
}

void KXMetaContext::drawlines(KXPoint *points, uint16_t count, bool)
{
    if (points == nullptr || count == 0)
        return;
    // The points are copied first, so running out of memory leaves no polygon mark without its
    // points. If the mark then fails, the copy simply stays unused in the arena.
    KXPoint *copy = static_cast<KXPoint *>(allocate(sizeof(KXPoint) * count));
    if (copy == nullptr)
        return;
    memcpy(copy, points, sizeof(KXPoint) * count);
    KXMark *m = new_mark(MARK_TYPE_POLYGON, true, true);
    if (m != nullptr) {
        m->polygon.points = copy;
        m->polygon.count = count;
    }
}

void KXMetaContext::drawsegments(KXSegment *segments, uint16_t count)
{
    if (segments == nullptr)
        return;
    // Each segment becomes a line mark of its own; as no setter runs in between, they all share
    // one stroke and one fill record.
    for (uint16_t i = 0; i < count; i++)
        drawline(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2);
}

void KXMetaContext::fillpolygon(KXPoint *points, uint16_t count)
{
    if (points == nullptr || count == 0)
        return;
    KXPoint *copy = static_cast<KXPoint *>(allocate(sizeof(KXPoint) * count));
    if (copy == nullptr)
        return;
    memcpy(copy, points, sizeof(KXPoint) * count);
    // The same mark type as drawlines, but without a stroke, which is what makes replay call
    // fillpolygon.
    KXMark *m = new_mark(MARK_TYPE_POLYGON, false, true);
    if (m != nullptr) {
        m->polygon.points = copy;
        m->polygon.count = count;
    }
}

void KXMetaContext::drawtext(int16_t x, int16_t y, const char *text, uint16_t length, KXFontStruct *,
                             uint8_t image, bool unicode)
{
    // The characters are copied, so the caller's buffer may be reused at once. Empty text still
    // yields a mark, with null data; null text with a nonzero length yields none.
    char *copy = length == 0 ? nullptr : static_cast<char *>(allocate(length));
    if (length != 0 && (copy == nullptr || text == nullptr))
        return;
    if (length != 0)
        memcpy(copy, text, length);
    KXMark *m = new_mark(MARK_TYPE_TEXT, false, true);
    if (m == nullptr)
        return;
    m->text.background = image != 0 ? background : nullptr;
    // Text marks share the background record as they do the fill, so it is frozen here and a later
    // setbackground writes to a copy.
    if (m->text.background != nullptr)
        background_used = true;
    // The font is the one from the last setfont; the font argument of this call is not used.
    m->text.font = font;
    m->text.x = x;
    m->text.y = y;
    m->text.data = copy;
    m->text.length = length;
    m->text.unicode = unicode ? 1 : 0;
}

void KXMetaContext::rectangle_mark(const KXRectangle &rect, bool withstroke)
{
    KXMark *m = new_mark(MARK_TYPE_RECTANGLE, withstroke, true);
    if (m != nullptr)
        m->rectangle.bounds = rect;
}

void KXMetaContext::drawrect(const KXRectangle &rect)
{
    rectangle_mark(rect, true);
}

void KXMetaContext::fillrect(const KXRectangle &rect)
{
    rectangle_mark(rect, false);
}

void KXMetaContext::fillrects(KXRectangle *rects, uint16_t count)
{
    if (rects == nullptr)
        return;
    for (uint16_t i = 0; i < count; i++)
        rectangle_mark(rects[i], false);
}

void KXMetaContext::drawroundrect(const KXRectangle &rect, uint16_t radius)
{
    KXMark *m = new_mark(MARK_TYPE_ROUND_RECTANGLE, true, true);
    if (m != nullptr)
        m->round_rectangle = {rect, radius};
}

void KXMetaContext::fillroundrect(const KXRectangle &rect, uint16_t radius)
{
    KXMark *m = new_mark(MARK_TYPE_ROUND_RECTANGLE, false, true);
    if (m != nullptr)
        m->round_rectangle = {rect, radius};
}

void KXMetaContext::drawarc(const KXRectangle &rect, uint16_t start, uint16_t angle)
{
    KXMark *m = new_mark(MARK_TYPE_ARC, true, true);
    // The last value tells the two outlined arcs apart at replay: 0 comes back as drawarc, 1 as
    // drawsegment. For a filled arc it is not looked at, since the missing stroke already decides.
    if (m != nullptr)
        m->arc = {rect, start, angle, 0};
}

void KXMetaContext::drawsegment(const KXRectangle &rect, uint16_t start, uint16_t angle)
{
    KXMark *m = new_mark(MARK_TYPE_ARC, true, true);
    if (m != nullptr)
        m->arc = {rect, start, angle, 1};
}

void KXMetaContext::fillarc(const KXRectangle &rect, uint16_t start, uint16_t angle)
{
    KXMark *m = new_mark(MARK_TYPE_ARC, false, true);
    if (m != nullptr)
        m->arc = {rect, start, angle, 1};
}

void KXMetaContext::drawpath(KXPath *) {}
void KXMetaContext::fillpath(KXPath *, bool) {}

void KXMetaContext::drawpict(uint8_t *data, uint32_t length, bool copy, const KXRectangle &first,
                             const KXRectangle &second)
{
    uint8_t *bytes = data;
    // Without copy the mark keeps the caller's pointer, so those bytes must stay valid and
    // unchanged through the last replay.
    if (copy && length != 0) {
        bytes = static_cast<uint8_t *>(allocate(length));
        if (bytes == nullptr || data == nullptr)
            return;
        memcpy(bytes, data, length);
    }
    KXMark *m = new_mark(MARK_TYPE_METAFILE, false, false);
    if (m != nullptr)
        m->metafile = {uint8_t(copy ? 1 : 0), bytes, length, second, first};
}

void KXMetaContext::draweps(double, double, int16_t, double, double, int16_t, int16_t, const char *,
                            const char *, uint32_t, const char *, uint32_t, const char *, uint16_t, uint16_t,
                            KXFontStruct *, const KXRectangle &)
{
}

// Records two descriptions of one image: pixels, source and destination for whoever reads the
// marks, and the replay fields that mark_indirect draws from. They differ only for high-resolution
// images. Bitmaps and drawables are kept by pointer and must outlive the recording.
void KXMetaContext::image_mark(drawable *pixels, drawable *mask, KXBitmap *image, KXBitmap *alpha,
                               const KXRectangle &source, const KXRectangle &destination, drawable *replay,
                               const KXRectangle &replaysource, int16_t rx, int16_t ry)
{
    KXMark *m = new_mark(MARK_TYPE_IMAGE, false, false);
    if (m == nullptr)
        return;
    m->image.pixels = pixels;
    m->image.mask = mask;
    m->image.image = image;
    m->image.alpha = alpha;
    m->image.source = source;
    m->image.destination = destination;
    m->image.replay_pixels = replay;
    m->image.replay_source = replaysource;
    m->image.replay_x = rx;
    m->image.replay_y = ry;
}

void KXMetaContext::drawalphaimage(KXBitmap *image, KXBitmap *alpha, drawable *mask, drawable *pixels,
                                   int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx, int16_t dy)
{
    // An image mark cannot carry opacity or ink, so these cases get a group of their own to hold
    // them. A plain opaque copy with ink 3 is recorded without one.
    bool wrapped = image != nullptr || alpha != nullptr || mask != nullptr || function != 3 || opacity != 255;
    KXRectangle saved = clip;
    if (wrapped) {
        // The group begins before the clip is narrowed, so the group's mark has the caller's clip
        // and only the image inside is cut to its destination rectangle.
        begin(true);
        clip = KXU_intersect_rect(clip, {dx, dy, sw, sh});
    }
    KXRectangle source = {sx, sy, sw, sh}, destination = {dx, dy, sw, sh};
    image_mark(pixels, mask, image, alpha, source, destination, pixels, source, dx, dy);
    if (wrapped) {
        end();
        // Put back last, so the narrowed clip does not reach the next drawing.
        clip = saved;
    }
}

void KXMetaContext::drawhiresimage(drawable *hires, drawable *pixels, int16_t sx, int16_t sy, int16_t sw,
                                   int16_t sh, int16_t dx, int16_t dy, uint16_t showwidth,
                                   uint16_t showheight, uint16_t hireswidth, uint16_t hiresheight)
{
    // The high-resolution picture is recorded only directly under the root group, with ink 3 at
    // full opacity. Anywhere else the ordinary pixels are recorded alone through drawalphaimage.
    if (function == 3 && opacity == 255 && group != nullptr && group->previous == nullptr) {
        KXRectangle saved = clip;
        clip = KXU_intersect_rect(clip, {dx, dy, uint16_t(sw), uint16_t(sh)});
        // The whole picture is placed so that its visible part lands at dx, dy, and the clip hides
        // the rest. With sx 10, dx 100, sw 50 and showwidth 200 it spans 90 to 290, of which 100
        // to 150 shows. The replay fields hold the ordinary pixels for that part only.
        image_mark(hires, nullptr, nullptr, nullptr, {0, 0, hireswidth, hiresheight},
                   {int16_t(dx - sx), int16_t(dy - sy), showwidth, showheight}, pixels,
                   {sx, sy, uint16_t(sw), uint16_t(sh)}, dx, dy);
        clip = saved;
        return;
    }
    drawalphaimage(nullptr, nullptr, nullptr, pixels, sx, sy, uint16_t(sw), uint16_t(sh), dx, dy);
}

// Measured as the screen device measures: by the font's widths, or shaped for UTF-16 text.
int KXMetaContext::textwidth(KXFontStruct *f, const char *text, uint16_t length, bool unicode)
{
    return KXF_textwidth(f, text, length, unicode);
}

void KXMetaContext::applymask(KXAlphaData *, uint32_t, uint32_t) {}

void KXMetaContext::drawtheme(KXThemeDrawType type, KXThemeDrawInfo &info)
{
    // A group of its own carries the current opacity and ink for the theme mark. If the copy or
    // the mark below fails, end() still runs, so the nesting stays balanced.
    begin(true);
    // The caller's record may live on its stack: the mark keeps a copy of it in the arena.
    KXThemeDrawInfo *copy = static_cast<KXThemeDrawInfo *>(allocate(sizeof(KXThemeDrawInfo)));
    // The mark is made only once the copy has its memory, because replay dereferences the record
    // without a test.
    KXMark *m = copy == nullptr ? nullptr : new_mark(MARK_TYPE_THEME, false, false);
    if (m != nullptr) {
        *new (copy) KXThemeDrawInfo = info;
        m->theme.type = uint32_t(type);
        m->theme.info = copy;
    }
    end();
}

void KXMetaContext::copyarea(drawable *source, uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy,
                             uint32_t width, uint32_t height)
{
    // Goes through the image path, so the current ink and opacity apply to the copy as well.
    drawalphaimage(nullptr, nullptr, nullptr, source, int16_t(sx), int16_t(sy), uint16_t(width),
                   uint16_t(height), int16_t(dx), int16_t(dy));
}

void KXMetaContext::combine(drawable *, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t) {}

KXBitmap *KXMetaContext::lock()
{
    return nullptr;
}

void KXMetaContext::unlock(KXBitmap *) {}

void *KXMetaContext::computemaskregion()
{
    return nullptr;
}

void KXMetaContext::clear() {}

uint16_t KXMetaContext::getdepth() const
{
    return 32;
}

const KXColor &KXMetaContext::getblack() const
{
    return colors.black;
}

const KXColor &KXMetaContext::getwhite() const
{
    return colors.white;
}

const KXColor &KXMetaContext::getgray() const
{
    return colors.gray;
}

const KXColor &KXMetaContext::getbg() const
{
    return colors.background;
}

// ---- replay ----

void KXMetaContext::execute()
{
    // Marks outside groups are handed to domark in order. Each top-level group is built in a
    // composite that also holds everything beneath it. For marks A, group G, B, group H, the
    // composite of G receives A and G, and that of H receives A, G, B and H.
    KXMark *first = getmarks();
    for (KXMark *m = first; m != nullptr; m = m->next) {
        if (m->type != MARK_TYPE_GROUP) {
            domark(m);
            continue;
        }
        KXContext *c = begincomposite(m->clip);
        // When no composite is to be had, this group is left out and the marks after it are still
        // drawn.
        if (c == nullptr)
            continue;
        // The group is drawn alone first, so the region is computed from its own drawing and not
        // from the backdrop. It must be taken before the clear.
        mark_indirect(c, m, m->clip);
        void *region = c->computemaskregion();
        c->clear();
        // The first pass has changed the target's ink, opacity and clip, so they are reset before
        // the backdrop is drawn.
        c->setfunction(3);
        c->setopacity(255);
        c->clearclip();
        // The group's ink and opacity need the pixels below to blend with, so the marks from the
        // first up to and including this one are replayed, cut to the group's clip.
        for (KXMark *under = first; under != nullptr; under = under->next) {
            mark_indirect(c, under, m->clip);
            if (under == m)
                break;
        }
        endcomposite(c, region);
    }
}

void KXMetaContext::mark_indirect(KXContext *target, KXMark *mark, const KXRectangle &within)
{
    // Clips only ever narrow on the way down: each mark is cut by its own clip and by that of the
    // groups around it. An empty result skips the mark, and for a group its whole subtree.
    KXRectangle r = KXU_intersect_rect(mark->clip, within);
    if (r.width == 0 || r.height == 0)
        return;
    if (mark->type == MARK_TYPE_GROUP) {
        // Opacity, ink and clip must be set before begin, which takes them for the group as a
        // whole. They then return to 255 and 3, otherwise a group at 128 would have its children
        // dimmed once each and again as a group.
        target->setopacity(mark->group.opacity);
        target->setfunction(mark->group.function);
        target->setclip(r);
        target->begin(true);
        target->setopacity(255);
        target->setfunction(3);
        for (KXMark *c = mark->group.head; c != nullptr; c = c->next)
            mark_indirect(target, c, r);
        target->end();
        return;
    }
    if (mark->stroke != nullptr) {
        if (mark->stroke->dash_count != 0)
            target->setdashes(mark->stroke->dash_offset, mark->stroke->dashes, mark->stroke->dash_count);
        target->setlineatts(mark->stroke->width, mark->stroke->style, mark->stroke->cap, mark->stroke->join);
    }
    if (mark->fill != nullptr) {
        // Needed for outlines as well as fills, since the foreground colour travels in the fill
        // record.
        target->setforeground(mark->fill->colour);
        target->setfillstyle(mark->fill->style, mark->fill->pattern, mark->fill->origin_x,
                             mark->fill->origin_y);
        // A null gradient is passed on too, so that one set for an earlier mark does not carry
        // over to this one.
        target->setgradient(mark->fill->gradient, mark->fill->gradient_rect);
    }
    target->setquality(mark->fill != nullptr && mark->fill->gradient != nullptr ? 1 : 0);
    target->setclip(r);
    switch (mark->type) {
    case MARK_TYPE_LINE:
        target->drawline(mark->line.x1, mark->line.y1, mark->line.x2, mark->line.y2);
        break;
    case MARK_TYPE_POLYGON:
        if (mark->stroke != nullptr)
            target->drawlines(mark->polygon.points, mark->polygon.count, false);
        else
            target->fillpolygon(mark->polygon.points, mark->polygon.count);
        break;
    case MARK_TYPE_TEXT:
        if (mark->text.background != nullptr)
            target->setbackground(mark->text.background->colour);
        target->setfont(nullptr, 0, 0, mark->text.font);
        target->drawtext(mark->text.x, mark->text.y, mark->text.data, mark->text.length, mark->text.font,
                         mark->text.background != nullptr ? 1 : 0, mark->text.unicode != 0);
        break;
    case MARK_TYPE_RECTANGLE:
        if (mark->stroke != nullptr)
            target->drawrect(mark->rectangle.bounds);
        else
            target->fillrect(mark->rectangle.bounds);
        break;
    case MARK_TYPE_ROUND_RECTANGLE:
        if (mark->stroke != nullptr)
            target->drawroundrect(mark->round_rectangle.bounds, mark->round_rectangle.radius);
        else
            target->fillroundrect(mark->round_rectangle.bounds, mark->round_rectangle.radius);
        break;
    case MARK_TYPE_ARC:
        if (mark->stroke == nullptr)
            target->fillarc(mark->arc.bounds, mark->arc.start, mark->arc.angle);
        else if (mark->arc.complete != 0)
            target->drawsegment(mark->arc.bounds, mark->arc.start, mark->arc.angle);
        else
            target->drawarc(mark->arc.bounds, mark->arc.start, mark->arc.angle);
        break;
    case MARK_TYPE_IMAGE:
        // Draws from the replay fields, so a high-resolution image comes out here as its ordinary
        // pixels.
        target->drawalphaimage(mark->image.image, mark->image.alpha, mark->image.mask,
                               mark->image.replay_pixels, mark->image.replay_source.x,
                               mark->image.replay_source.y, mark->image.replay_source.width,
                               mark->image.replay_source.height, mark->image.replay_x, mark->image.replay_y);
        break;
    case MARK_TYPE_METAFILE:
        // Copy is false because the bytes already outlast this call. A target that keeps the
        // pointer, as another recording context does, depends on this context or the original
        // owner of the bytes staying alive.
        target->drawpict(mark->metafile.data, mark->metafile.length, false, mark->metafile.first,
                         mark->metafile.second);
        break;
    case MARK_TYPE_THEME:
        target->drawtheme(KXThemeDrawType(mark->theme.type), *mark->theme.info);
        break;
    default:
        break;
    }
}
