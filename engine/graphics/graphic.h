// KXGraphic: the graphic object, one vector shape (rectangle, rounded rectangle, polygon, curve,
// oval, regular polygon, line) with its outline, fill, gradients, arrows, markers, dashes, an
// optional label and an optional edit tool that drags its vertices or gradient points.
// graphic.cpp holds the geometry and the mouse, graphicprops.cpp the properties, graphicdraw.cpp
// the drawing and hit-testing, and the stack-file layer its record.
#pragma once

#include <cstdint>
#include <memory>

#include "control.h"

struct KXGradientFill;
class KXEditTool;
class KXVectorMovie;
class KXObjectOutputStream;
class KXObjectInputStream;

// The bits of the flags word that belong to a graphic.
enum {
    F_G_STYLE = 0x07,
    F_G_FILLED = 0x40, // the object's opaque bit
    F_G_LABEL_ALIGN = 0x600,
    F_G_LABEL_CENTER = 0x200,
    F_G_LABEL_RIGHT = 0x400,
    F_G_CAP_ROUND = 0x4000,
    F_G_JOIN = 0x18000,
    F_G_JOIN_MITER = 0x10000,
    F_G_JOIN_BEVEL = 0x18000,
    F_G_MARKER_DRAWN = 0x20000,
    F_G_MARKER_FILLED = 0x40000,
    F_G_DONT_RESIZE = 0x80000,
    F_G_DASHES = 0x100000,
    F_G_START_ARROW = 0x200000,
    F_G_END_ARROW = 0x400000,
    F_G_SHOW_NAME = 0x800000,
    F_G_ANTI_ALIASED = 0x1000000,
    F_G_LABEL = 0x2000000,
    F_G_CAP_SQUARE = 0x4000000,
    F_G_FILL_RULE = 0x30000000,
    F_G_FILL_RULE_NONE = 0x10000000,
    F_G_FILL_RULE_NONZERO = 0x20000000,
    F_G_FILL_RULE_EVENODD = 0x30000000,
};

// The state bit of a polygon, curve or line being drawn point by point.
enum {
    CS_G_CREATE_POINTS = 0x2000,
};

enum Graphic_style {
    GS_RECTANGLE = 0,
    GS_ROUNDRECT = 1,
    GS_POLYGON = 2,
    GS_CURVE = 3,
    GS_OVAL = 4,
    GS_REGULAR = 5,
    GS_LINE = 6,
    GS_VECTORMOVIE = 7,
};

// Cap, join and fill-rule numbers as the properties name them.
enum { GC_BUTT = 0, GC_ROUND = 1, GC_SQUARE = 2 };
enum { GJ_ROUND = 0, GJ_MITER = 1, GJ_BEVEL = 2 };
enum { GR_NONE = 0, GR_NONZERO = 1, GR_EVENODD = 2 };

class KXGraphic : public KXControl
{
  protected:
    uint16_t linesize = 1;   // 0: no outline
    uint16_t angle = 0;      // rotation of a regular polygon, 0..359
    uint16_t startangle = 0; // of an oval, 0..359
    uint16_t arcangle = 360; // of an oval, 0..360
    uint16_t roundradius = 15;
    uint16_t arrowsize = 3;
    uint16_t nsides = 4; // of a regular polygon, at least 3
    uint16_t ndashes = 0;
    uint8_t *dashes = nullptr; // malloc'd lengths, alternately on and off
    uint16_t nrealpoints = 0;
    KXPoint *realpoints = nullptr; // malloc'd regular-polygon cache (sides + 1 points)
    // What the cache was made for: the shape's rectangle (inside the focus border, the border
    // and half the outline), the angle and the sides; any other is made again.
    KXRectangle realrect = {0, 0, 0, 0};
    uint16_t realangle = 0;
    uint16_t realsides = 0;
    uint16_t npoints = 0;
    KXPoint *points = nullptr; // malloc'd
    uint16_t nmarkerpoints = 0;
    KXPoint *markerpoints = nullptr; // malloc'd, relative to the vertex they are drawn at
    uint16_t markerlsize = 1;
    KXPoint *oldpoints = nullptr; // malloc'd reference copy of the points (npoints of them)
    KXRectangle oldrect = {0, 0, 0, 0};
    char *label = nullptr; // new[], labelsize bytes, no terminating NUL
    uint16_t labelsize = 0;
    KXGradientFill *fillgradient = nullptr;
    KXGradientFill *strokegradient = nullptr;
    std::unique_ptr<KXEditTool> edittool;
    // The frames of the vector-movie style; a copy of the graphic shares its original's movie.
    std::shared_ptr<KXVectorMovie> movie;
    float miterlimit = 10.0f;

  public:
    KXGraphic();
    KXGraphic(const KXGraphic &source);
    ~KXGraphic() override;

    Chunk_term gettype() const override { return CT_GRAPHIC; }
    KXControl *clone() const override { return new KXGraphic(*this); }

    // The record (the stack-file layer, graphicrecord.cpp).
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat load(IO_header *stream, const char *version) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;

    // The mouse (graphic.cpp).
    bool mfocus(int16_t x, int16_t y) override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    void setrect(const KXRectangle &nrect) override;
    void fliph() override;
    void flipv() override;

    const KXPropTable &proptable() const override;

    // Drawing and hit-testing (graphicdraw.cpp).
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;
    bool maskrect(const KXRectangle &r) override;

    // ---- geometry ----
    Graphic_style getstyle() const { return Graphic_style(flags & F_G_STYLE); }
    // Whether the style keeps a point list.
    bool haspoints() const
    {
        Graphic_style s = getstyle();
        return s == GS_POLYGON || s == GS_CURVE || s == GS_LINE;
    }
    KXPoint *getpoints() { return points; }
    uint16_t getnumpoints() const { return npoints; }
    const KXPoint *getmarkerpoints() const { return markerpoints; }
    uint16_t getnummarkerpoints() const { return nmarkerpoints; }
    KXGradientFill *getgradient() { return fillgradient; }
    KXGradientFill *getstrokegradient() { return strokegradient; }
    KXEditTool *getedittool() { return edittool.get(); }
    KXVectorMovie *getmovie() { return movie.get(); }
    uint16_t getlinesize() const { return linesize; }
    float getmiterlimit() const { return miterlimit; }
    const KXPoint *getrealpoints() const { return realpoints; }
    uint16_t getnumrealpoints() const { return nrealpoints; }
    bool hasreferencepoints() const { return oldpoints != nullptr; }

    // Moves one point; with finish a filled graphic's sub-paths are closed, the rectangle is
    // recomputed and the change drawn.
    void setpoint(uint16_t index, int16_t x, int16_t y, bool finish);
    // The rectangle becomes the points' bounding box grown by the allowances.
    void compute_minrect();
    // Control rectangle to shape rectangle and back.
    KXRectangle reduce_minrect(const KXRectangle &r) const;
    KXRectangle expand_minrect(const KXRectangle &r) const;
    static void compute_extents(const KXPoint *pts, uint16_t count, int16_t &minx, int16_t &miny,
                                int16_t &maxx, int16_t &maxy);
    // Appends to every open sub-path a copy of its first point (polygons only).
    void closepolygon(KXPoint *&pts, uint16_t &count);
    // Moves or rescales a gradient's points with the rectangle becoming r.
    void setgradientrect(KXGradientFill *gradient, const KXRectangle &r);
    // Drops the regular-polygon cache.
    void delpoints();
    // Drops the reference points of resizing.
    void droprefpoints();
    uint16_t get_arrow_size() const;
    // The label, else the object's name.
    KXString getlabeltext() const;
    int getfillrule() const;
    void setfillrule(int rule);
    int getcapstyle() const;
    void setcapstyle(int style);
    int getjoinstyle() const;
    void setjoinstyle(int style);
    // Builds the regular-polygon cache in shaperect() when it is missing; drawing and the hit test
    // both build it here, so the shape is the same whichever of them comes first.
    void makerealpoints();
    // The edit tool: null removes it.
    void setedittool(KXEditTool *tool);

    friend struct KXGraphicProps;
    friend struct KXGraphicRecord;

  private:
    // Under the Motif look a focused graphic draws a focus border inside its rectangle.
    bool showsfocusborder() const;
    // The rectangle the shape is drawn in: the control rectangle inside the focus border, the
    // border and half the outline.
    KXRectangle shaperect() const;
    // The allowance around the shape for its outline, caps, joins and arrows.
    int32_t allowance() const;
    void freeall();
    // Parts of draw.
    void draw_arrow(KXContext *context, KXPoint from, KXPoint to);
    void draw_lines(KXContext *context, KXPoint *pts, uint16_t count);
    void fill_polygons(KXContext *context, KXPoint *pts, uint16_t count);
    void drawlabel(KXContext *context, const KXRectangle &d);
    void setcolorslot(KXContext *context, uint16_t slot);
};

// The allocation of the point arrays: malloc'd copies (null for none or no memory).
KXPoint *KXG_copypoints(const KXPoint *pts, uint16_t count);
