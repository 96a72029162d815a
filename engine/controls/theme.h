// KXTheme: the interface through which a native look can draw, measure and hit-test the parts of
// controls instead of the engine's own drawing, and KXWidgetInfo, the description of the part a
// control asks about. The base class is the look without a native theme: every query answers no
// or zero, so callers fall back to drawing themselves. No native theme is shipped: the global
// KXcurtheme stays null unless a theme is installed.
#pragma once

#include <cstdint>

#include "geometry.h"

class KXContext;
class KXControl;

// Widget types (KXWidgetInfo::type).
enum Widget_Type {
    WTHEME_TYPE_UNDEFINED = 0,
    WTHEME_TYPE_CHECKBOX = 2,
    WTHEME_TYPE_PUSHBUTTON = 3,
    WTHEME_TYPE_BEVELBUTTON = 4,
    WTHEME_TYPE_RADIOBUTTON = 5,
    WTHEME_TYPE_OPTIONBUTTON = 6,
    WTHEME_TYPE_COMBO = 9,
    WTHEME_TYPE_PULLDOWN = 13,
    WTHEME_TYPE_TABPANE = 14,
    WTHEME_TYPE_TAB = 15,
    WTHEME_TYPE_SMALLSCROLLBAR = 19,
    WTHEME_TYPE_SCROLLBAR = 24,
    WTHEME_TYPE_PROGRESSBAR = 44,
    WTHEME_TYPE_SLIDER = 49,
};

// Widget state bits.
enum {
    WTHEME_STATE_DISABLED = 0x01,
    WTHEME_STATE_PRESSED = 0x02,
    WTHEME_STATE_HILITED = 0x04,
    WTHEME_STATE_DEFAULT = 0x08,
    WTHEME_STATE_HOVER_PART = 0x10,
    WTHEME_STATE_HASFOCUS = 0x20,
    WTHEME_STATE_HOVER = 0x40,
    WTHEME_STATE_CONTROL_PRESSED = 0x80,
};

// Widget attribute bits.
enum {
    WTHEME_ATT_SHOWVALUE = 0x2000,
    WTHEME_ATT_SBVERTICAL = 0x4000,
    WTHEME_ATT_TABRIGHTEDGE = 0x2000,
    WTHEME_ATT_TABLEFTEDGE = 0x4000,
    WTHEME_ATT_TAB = 0x8000,
    WTHEME_ATT_TABFIRSTSELECTED = 0x200000,
    WTHEME_ATT_TABLASTSELECTED = 0x400000,
};

// Parts of a widget (also the answers of a hit test).
enum Widget_Part {
    WTHEME_PART_UNDEFINED = 0,
    WTHEME_PART_ARROW_DEC = 2,
    WTHEME_PART_ARROW_INC = 3,
    WTHEME_PART_TRACK_DEC = 4,
    WTHEME_PART_TRACK_INC = 5,
    WTHEME_PART_THUMB = 6,
    WTHEME_PART_COMBOBUTTON = 7,
    WTHEME_PART_COMBOTEXT = 8,
};

// What KXWidgetInfo::data holds.
enum {
    WTHEME_DATA_NONE = 0,
    WTHEME_DATA_SCROLLBAR = 1, // six doubles: start, position, end, thumb size, page and line increments
    WTHEME_DATA_TABPANE = 2,   // two 32-bit integers
    WTHEME_DATA_OBJECT = 3,    // a KXObject *
    WTHEME_DATA_RECT = 4,      // a KXRectangle
};

// The metrics of getwidgetrect.
enum {
    WTHEME_METRIC_PARTSIZE = 9,
    WTHEME_METRIC_CONTENTSIZE = 10,
};

// Theme properties of getthemepropbool.
enum {
    WTHEME_PROP_SUPPORTHOVERING = 0,
    WTHEME_PROP_TABSELECTONMOUSEUP = 2,
};

struct KXWidgetInfo {
    uint32_t type = WTHEME_TYPE_UNDEFINED;
    uint32_t state = 0;
    uint32_t attributes = 0;
    uint32_t part = WTHEME_PART_UNDEFINED;
    uint32_t datatype = WTHEME_DATA_NONE;
    void *data = nullptr;
    KXControl *control = nullptr;
};

// The scrollbar values a scrollbar publishes to a theme, in this order.
struct KXScrollbarThemeInfo {
    double startvalue;
    double thumbpos;
    double endvalue;
    double thumbsize;
    double pageinc;
    double lineinc;
};

class KXTheme
{
  public:
    virtual ~KXTheme() = default;
    virtual bool load();
    virtual int getthemeid();
    virtual int getthemefamilyid();
    virtual const char *getname();
    virtual int getmetric(int metric);
    virtual bool iswidgetsupported(uint32_t type);
    virtual int getwidgetmetric(const KXWidgetInfo &info, int metric);
    // Metric 10: the content rectangle (empty at the given position for the base); any other
    // metric: the given rectangle.
    virtual void getwidgetrect(const KXWidgetInfo &info, int metric, const KXRectangle &in, KXRectangle &out);
    // True when the theme drew the widget.
    virtual bool drawwidget(KXContext *context, const KXWidgetInfo &info, const KXRectangle &r);
    // The part under (x, y), 0 for none.
    virtual uint32_t hittest(const KXWidgetInfo &info, int16_t x, int16_t y, const KXRectangle &r);
    virtual bool getthemepropbool(int property);
    // An object in the info's data draws its own border; otherwise width outlines in the
    // current foreground, each one pixel inside the one before.
    virtual void drawborder(KXContext *context, const KXWidgetInfo &info, const KXRectangle &r,
                            uint16_t width);
    // A colour of the theme as text; false when it has none.
    virtual bool getthemecolor(const KXWidgetInfo &info, int which, const char *&colour);
    virtual void unload();
};

// Whether a theme is loaded and draws widgets of that type.
bool KXT_supports(uint32_t type);
