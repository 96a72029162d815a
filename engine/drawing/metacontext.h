// KXMetaContext: a context that draws nothing but records every primitive as a mark, with the
// clip, stroke and fill in force, to be replayed once onto another target (printing). Groups of
// begin and end become group marks, replayed through a raster composite. A subclass decides how
// marks reach the real target.
#pragma once

#include "context.h"

// Models a drawing as a tree of tagged records and declares the context that builds it. Marks on
// one level form a doubly linked list, and a group mark heads a list of its own, so nested groups
// become nested lists. Drawing calls arrive through the overridden KXContext interface, while the
// current stroke, fill, text background, font, clip, ink and opacity sit in private fields between
// the calls. The three pure virtual methods are the points where a subclass takes over the replay.
struct KXMarkStroke {
    uint16_t style;
    uint16_t width;
    uint16_t cap;
    uint16_t join;
    // The lengths are one byte each, as setdashes takes them, so a single dash or gap is at most
    // 255. The array carries no end marker: dash_count says how many entries may be read.
    uint8_t *dashes;
    uint16_t dash_count;
    uint16_t dash_offset;
};

struct KXMarkFill {
    uint16_t style;
    KXColor colour;
    // Pattern and gradient are plain pointers. Copying this struct copies the addresses, and both
    // records then refer to the same objects, which have to outlive them.
    drawable *pattern;
    int16_t origin_x;
    int16_t origin_y;
    KXGradientFill *gradient;
    KXRectangle gradient_rect;
};

// The value stored in a mark's type tells which member of its union is in use. The numbering skips
// 9, so a table indexed by type needs a hole there.
enum KXMarkType {
    MARK_TYPE_LINE = 1,
    MARK_TYPE_POLYGON = 2,
    MARK_TYPE_TEXT = 3,
    MARK_TYPE_RECTANGLE = 4,
    MARK_TYPE_ROUND_RECTANGLE = 5,
    MARK_TYPE_ARC = 6,
    MARK_TYPE_IMAGE = 7,
    MARK_TYPE_METAFILE = 8,
    MARK_TYPE_THEME = 10,
    MARK_TYPE_GROUP = 11,
};

// A tagged union: read only the member that type names, because the members share the same bytes.
// In a line mark, for example, the coordinates lie where a polygon mark keeps its points pointer.
// A mark takes the room of the largest member whatever its type, so a field added to image
// enlarges the others too.
struct KXMark {
    uint32_t type;
    KXMark *next;
    KXMark *previous;
    // Held by value, so a later change of the context's clip cannot reach a mark already recorded.
    // The stroke and fill below are pointers, and a change made through them shows in whatever
    // mark points to the same record.
    KXRectangle clip;
    KXMarkStroke *stroke;
    KXMarkFill *fill;
    union {
        struct {
            int16_t x1, y1, x2, y2;
        } line;
        struct {
            KXPoint *points;
            // Sixteen bits limit one polygon to 65535 points.
            uint16_t count;
        } polygon;
        struct {
            KXMarkFill *background;
            KXFontStruct *font;
            int16_t x, y;
            char *data;
            // The length travels with the bytes, so the text needs no closing zero and may contain
            // zero bytes.
            uint16_t length;
            uint8_t unicode;
        } text;
        struct {
            KXRectangle bounds;
        } rectangle;
        struct {
            KXRectangle bounds;
            uint16_t radius;
        } round_rectangle;
        struct {
            KXRectangle bounds;
            uint16_t start, angle;
            uint8_t complete;
        } arc;
        struct {
            drawable *pixels, *mask;
            KXBitmap *image, *alpha;
            KXRectangle source, destination;
            drawable *replay_pixels;
            KXRectangle replay_source;
            int16_t replay_x, replay_y;
        } image;
        struct {
            uint8_t copied;
            uint8_t *data;
            uint32_t length;
            KXRectangle second, first;
        } metafile;
        struct {
            uint32_t type;
            KXThemeDrawInfo *info;
        } theme;
        struct {
            // The children of a group hang from head, while the mark's own next leads to its
            // sibling. With tail at hand a mark can be appended without walking the list.
            KXMark *head, *tail;
            uint8_t opacity, function;
        } group;
    };
};

class KXMetaContext : public KXContext
{
  public:
    // The default for colors is evaluated at each call that leaves it out, so it takes what
    // KXG_defaultcolors returns at that moment. Being explicit, the constructor keeps a rectangle
    // from turning into a context unasked.
    explicit KXMetaContext(const KXRectangle &clip, const KXContextColors &colors = KXG_defaultcolors());
    ~KXMetaContext() override;

    // Replays the root group's marks onto the target.
    void execute();
    // Replays one mark through another context, clipped to clip.
    void mark_indirect(KXContext *target, KXMark *mark, const KXRectangle &clip);
    // The first mark of the root group (null when nothing was recorded).
    KXMark *getmarks() const;

    // This and the next two are pure virtual, so the class cannot be instantiated until a subclass
    // defines all three.
    virtual void domark(KXMark *mark) = 0;
    virtual KXContext *begincomposite(const KXRectangle &area) = 0;
    // The region is untyped, as is the result of computemaskregion, so the compiler cannot check
    // the cast an implementation makes: both sides must agree on the real type.
    virtual void endcomposite(KXContext *context, void *region) = 0;

    void begin(bool force) override;
    void end() override;
    int gettype() const override;
    void setclip(const KXRectangle &clip) override;
    const KXRectangle &getclip() const override;
    void clearclip() override;
    void setorigin(int16_t x, int16_t y) override;
    void clearorigin() override;
    void setquality(uint8_t quality) override;
    void setfunction(uint8_t ink) override;
    uint8_t getfunction() override;
    void setopacity(uint8_t opacity) override;
    uint8_t getopacity() override;
    void setfont(const char *name, uint16_t size, uint16_t style, KXFontStruct *font) override;
    void setforeground(const KXColor &color) override;
    void setbackground(const KXColor &color) override;
    void setdashes(uint16_t offset, const uint8_t *lengths, uint16_t count) override;
    void setfillstyle(uint16_t style, drawable *pattern, int16_t x, int16_t y) override;
    void getfillstyle(uint16_t &style, drawable *&pattern, int16_t &x, int16_t &y) override;
    void setlineatts(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override;
    void setmiterlimit(double limit) override;
    void setgradient(KXGradientFill *fill, const KXRectangle &rect) override;
    void drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void drawlines(KXPoint *points, uint16_t count, bool closed) override;
    void drawsegments(KXSegment *segments, uint16_t count) override;
    void drawtext(int16_t x, int16_t y, const char *text, uint16_t length, KXFontStruct *font, uint8_t image,
                  bool unicode) override;
    void drawrect(const KXRectangle &rect) override;
    void fillrect(const KXRectangle &rect) override;
    void fillrects(KXRectangle *rects, uint16_t count) override;
    void fillpolygon(KXPoint *points, uint16_t count) override;
    void drawroundrect(const KXRectangle &rect, uint16_t radius) override;
    void fillroundrect(const KXRectangle &rect, uint16_t radius) override;
    void drawarc(const KXRectangle &rect, uint16_t start, uint16_t angle) override;
    void drawsegment(const KXRectangle &rect, uint16_t start, uint16_t angle) override;
    void fillarc(const KXRectangle &rect, uint16_t start, uint16_t angle) override;
    void drawpath(KXPath *path) override;
    void fillpath(KXPath *path, bool evenodd) override;
    void drawpict(uint8_t *data, uint32_t length, bool flag, const KXRectangle &dest,
                  const KXRectangle &clip) override;
    void draweps(double sx, double sy, int16_t angle, double xscale, double yscale, int16_t tx, int16_t ty,
                 const char *prolog, const char *psprolog, uint32_t psprologlength, const char *ps,
                 uint32_t length, const char *fontname, uint16_t fontsize, uint16_t fontstyle,
                 KXFontStruct *font, const KXRectangle &rect) override;
    void drawalphaimage(KXBitmap *image, KXBitmap *alpha, drawable *mask, drawable *pixels, int16_t sx,
                        int16_t sy, uint16_t sw, uint16_t sh, int16_t dx, int16_t dy) override;
    void drawhiresimage(drawable *hires, drawable *pixels, int16_t sx, int16_t sy, int16_t sw, int16_t sh,
                        int16_t dx, int16_t dy, uint16_t showwidth, uint16_t showheight, uint16_t hireswidth,
                        uint16_t hiresheight) override;
    int textwidth(KXFontStruct *font, const char *text, uint16_t length, bool unicode) override;
    void applymask(KXAlphaData *mask, uint32_t width, uint32_t height) override;
    void drawtheme(KXThemeDrawType type, KXThemeDrawInfo &info) override;
    void copyarea(drawable *source, uint32_t dx, uint32_t dy, uint32_t sx, uint32_t sy, uint32_t width,
                  uint32_t height) override;
    void combine(drawable *source, int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t width,
                 uint32_t height) override;
    KXBitmap *lock() override;
    void unlock(KXBitmap *bitmap) override;
    void *computemaskregion() override;
    void clear() override;
    uint16_t getdepth() const override;
    const KXColor &getblack() const override;
    const KXColor &getwhite() const override;
    const KXColor &getgray() const override;
    const KXColor &getbg() const override;

  private:
    // An entry in a stack linked through previous, whose newest entry is the context's group
    // field. Each entry has its own nesting counter beside the group mark it belongs to.
    struct Frame {
        Frame *previous;
        int32_t nesting;
        KXMark *group;
    };
    // Blocks are chained through next from the arena field. The cursor and the remaining size
    // belong to the block and not to the context, so each block knows its own free room.
    struct Block {
        Block *next;
        uint8_t *cursor;
        size_t left;
    };

    void *allocate(size_t size);
    KXMark *new_mark(uint32_t type, bool stroke, bool fill);
    KXMarkStroke *writestroke();
    KXMarkFill *writefill();
    KXMarkFill *writebackground();
    void rectangle_mark(const KXRectangle &rect, bool stroke);
    void image_mark(drawable *pixels, drawable *mask, KXBitmap *image, KXBitmap *alpha,
                    const KXRectangle &source, const KXRectangle &destination, drawable *replay,
                    const KXRectangle &replaysource, int16_t rx, int16_t ry);

    uint8_t function = 3;
    uint8_t opacity = 255;
    KXRectangle clip;
    KXFontStruct *font = nullptr;
    // This record and the two below start out null and their used flags false, so code that reads
    // through them must allow for one that has not been made yet.
    KXMarkStroke *stroke = nullptr;
    KXMarkFill *fill = nullptr;
    KXMarkFill *background = nullptr;
    bool stroke_used = false, fill_used = false, background_used = false;
    Frame *group = nullptr;
    Block *arena = nullptr;
    KXContextColors colors;
};
