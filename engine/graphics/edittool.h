// The edit tools of a graphic: handles on the card that the mouse drags. KXPolygonEditTool moves
// the vertices of a polygon, curve or line; KXGradientEditTool moves the origin, primary and
// secondary points of the fill or stroke gradient.
#pragma once

#include <cstdint>

#include "geometry.h"

class KXContext;
class KXGraphic;
struct KXGradientFill;

enum Edit_tool_type {
    ET_GRADIENT = 0,
    ET_POLYGON = 1,
};

class KXEditTool
{
  public:
    virtual ~KXEditTool() = default;
    // True when the press grabbed a handle.
    virtual bool mdown(int16_t x, int16_t y, uint16_t button) = 0;
    // True when it moved a handle.
    virtual bool mfocus(int16_t x, int16_t y) = 0;
    // True when a drag ended.
    virtual bool mup(int16_t x, int16_t y, uint16_t button) = 0;
    virtual void drawhandles(KXContext *context) = 0;
    // The handle under the point, -1 when none.
    virtual int32_t handle_under_point(int16_t x, int16_t y) = 0;
    // The rectangle covering the handles.
    virtual KXRectangle drawrect() = 0;
    // A rectangle the graphic must contain; x is -32768 when there is none.
    virtual KXRectangle minrect() = 0;
    virtual Edit_tool_type type() = 0;
};

class KXPolygonEditTool : public KXEditTool
{
  public:
    explicit KXPolygonEditTool(KXGraphic *graphic) : graphic(graphic) {}
    bool mdown(int16_t x, int16_t y, uint16_t button) override;
    bool mfocus(int16_t x, int16_t y) override;
    bool mup(int16_t x, int16_t y, uint16_t button) override;
    void drawhandles(KXContext *context) override;
    int32_t handle_under_point(int16_t x, int16_t y) override;
    KXRectangle drawrect() override;
    KXRectangle minrect() override;
    Edit_tool_type type() override { return ET_POLYGON; }

  private:
    // The handle square of point i (empty at x -32768 for a break marker).
    KXRectangle point_rect(uint16_t i) const;
    KXGraphic *graphic;
    int32_t dragged = -1;
    int32_t second = -1; // the start of a closed sub-path, moved with its end
    int16_t xoffset = 0;
    int16_t yoffset = 0;
};

class KXGradientEditTool : public KXEditTool
{
  public:
    // Over the graphic's stroke gradient when stroke, else its fill gradient. The gradient is
    // looked up at each use, so a gradient the graphic replaces or removes is never left behind.
    KXGradientEditTool(KXGraphic *graphic, bool stroke) : graphic(graphic), stroke(stroke) {}
    bool mdown(int16_t x, int16_t y, uint16_t button) override;
    bool mfocus(int16_t x, int16_t y) override;
    bool mup(int16_t x, int16_t y, uint16_t button) override;
    void drawhandles(KXContext *context) override;
    int32_t handle_under_point(int16_t x, int16_t y) override;
    KXRectangle drawrect() override;
    KXRectangle minrect() override;
    Edit_tool_type type() override { return ET_GRADIENT; }
    // The gradient the tool edits, null when the graphic has none.
    KXGradientFill *getgradient() const;

  private:
    // The three handle squares: origin, primary, secondary, kept inside the graphic.
    void gradient_rects(KXRectangle rects[3]) const;
    KXGraphic *graphic;
    bool stroke;
    int32_t dragged = -1;
    int16_t xoffset = 0;
    int16_t yoffset = 0;
};
