// The native theme: widgets as theme draw records for the theme-support plug-in.
#include "nativetheme.h"

#include "context.h"
#include "osservices.h"

#include <cmath>
#include <cstdlib>

// Translates widget descriptions into flat records, with fields at fixed byte offsets, and passes
// them to the context's drawtheme. drawwidget picks the record layout by widget type; buttonrecord
// and trackrecord fill the larger ones, and a combo box is split by getwidgetrect into a field and
// a button that go through drawwidget again. hittest shares the short-bar rule with the drawing,
// so the arrows drawn there are the ones that answer. The globals KXaqua, KXhashiview and
// KXdoublesbarrows change kinds, rectangles and press bits, so a change to one branch usually
// needs a look at the matching geometry.
bool KXdoublesbarrows = false;

namespace
{

// Widget types beyond those theme.h names.
enum {
    // These numbers share one range with the WTHEME_TYPE_ values, because drawwidget compares both
    // against the same type field.
    TYPE_COMBO_BUTTON = 10,
    TYPE_FRAME_A = 11,
    TYPE_BORDER = 12,
    TYPE_FRAME_B = 17,
    TYPE_FRAME_C = 40,
    TYPE_GROUP_FIRST = 56,
    TYPE_GROUP_LAST = 59,
};

// Button kinds, draw states and adornments of the records.
enum : uint16_t {
    KIND_PUSH = 0,
    KIND_CHECKBOX = 1,
    KIND_RADIO = 2,
    KIND_BEVEL = 3,
    KIND_ARROW = 4,
    KIND_POPUP = 5,
    KIND_LITTLE_ARROWS = 7,
    KIND_SMALL_CHECKBOX = 13,
    KIND_SMALL_RADIO = 14,
    KIND_COMBO = 16,
};
enum : uint32_t { STATE_INACTIVE = 0, STATE_ACTIVE = 1, STATE_PRESSED = 2, STATE_PRESSED_DOWN = 3 };
// Separate bits, although buttonrecord sets at most one of them.
enum : uint16_t { ADORN_DEFAULT = 1, ADORN_INDICATOR_ONLY = 0x20, ADORN_DOWN_ARROW = 0x80 };

// Track kinds, attributes and record offsets.
enum : uint16_t { TRACK_SCROLLBAR = 0, TRACK_SMALL_SCROLLBAR = 1, TRACK_SLIDER = 2, TRACK_PROGRESS = 3 };
enum : uint16_t { TRACK_HORIZONTAL = 0x1, TRACK_SHOW_THUMB = 0x4 };
// Byte offsets into the record. Offset 30 is read by kind: a scroll bar stores four bytes there
// (30 to 33), a slider one byte with its press state right behind at 31. A field must therefore be
// written only for its own kind.
enum : size_t {
    TRACK_MIN = 10,
    TRACK_MAX = 14,
    TRACK_VALUE = 18,
    TRACK_ATTRIBUTES = 26,
    TRACK_ENABLE = 28,
    TRACK_BY_KIND = 30, // view size (scroll bar), thumb direction (slider), phase (progress)
    SLIDER_PRESS = 31,
    SCROLLBAR_PRESS = 34,
    TRACK_EXTRA = 36, // a slider's tick count, a scroll bar's horizontal flag
};
// Positions are scaled to 0 through this value, whatever the range of the widget.
const int32_t TRACK_RANGE = 32767;

bool istrack(uint32_t type)
{
    return type == WTHEME_TYPE_SMALLSCROLLBAR || type == WTHEME_TYPE_SCROLLBAR ||
           type == WTHEME_TYPE_PROGRESSBAR || type == WTHEME_TYPE_SLIDER;
}

// WTHEME_TYPE_COMBO counts as a button here, so drawwidget has to exclude it to reach its own
// branch for the two-part drawing.
bool isbutton(uint32_t type)
{
    return (type >= WTHEME_TYPE_CHECKBOX && type <= WTHEME_TYPE_OPTIONBUTTON) || type == WTHEME_TYPE_COMBO ||
           type == TYPE_COMBO_BUTTON || type == WTHEME_TYPE_PULLDOWN;
}

// Checks the datatype before the cast. The result is null for other data and may be null for
// scroll-bar data too, so callers test it.
const KXScrollbarThemeInfo *values(const KXWidgetInfo &info)
{
    return info.datatype == WTHEME_DATA_SCROLLBAR ? static_cast<const KXScrollbarThemeInfo *>(info.data)
                                                  : nullptr;
}

// A vertical bar at most twice as tall as it is wide: drawn as little arrows.
bool shortvertical(const KXRectangle &r)
{
    // The division drops the fraction, so a bar 16 wide passes up to a height of 47 (47 / 16 is 2)
    // and fails at 48. The width test has to come before the division.
    return r.width < r.height && r.width != 0 && r.height / r.width <= 2;
}

// The press state of the pressed part (0 while the widget is not pressed).
uint8_t pressstate(const KXWidgetInfo &info)
{
    if ((info.state & WTHEME_STATE_PRESSED) == 0)
        return 0;
    // The values are the press bits of the record. The two arrow bits depend on KXdoublesbarrows;
    // a part not listed shows no press.
    switch (info.part) {
    case WTHEME_PART_THUMB:
        return 0x8;
    case WTHEME_PART_TRACK_DEC:
        return 0x4;
    case WTHEME_PART_TRACK_INC:
        return 0x10;
    case WTHEME_PART_ARROW_INC:
        return KXdoublesbarrows ? 0x20 : 0x40;
    case WTHEME_PART_ARROW_DEC:
        // The system's arrows are single here: no second pair at the other end.
        return KXdoublesbarrows ? 0x2 : 0x1;
    default:
        return 0;
    }
}

void draw(KXContext *context, KXThemeDrawType type, KXThemeDrawInfo &record)
{
    // Without a context nothing is drawn, so drawwidget can run with null.
    if (context != nullptr)
        context->drawtheme(type, record);
}

} // namespace

bool KXNativeTheme::load()
{
    // All three entry points must be there for the theme to load. The pointer is tested first
    // because the other tests read through it.
    return KXthemesupport != nullptr && KXthemesupport->needs_vector != nullptr &&
           KXthemesupport->get_property != nullptr && KXthemesupport->draw != nullptr;
}

int KXNativeTheme::getthemeid()
{
    return 7;
}

int KXNativeTheme::getthemefamilyid()
{
    return 4;
}

const char *KXNativeTheme::getname()
{
    return "Appearance Manager";
}

int KXNativeTheme::getmetric(int metric)
{
    switch (metric) {
    case 0:
        return -1;
    case 1:
        return 11;
    case 2:
        return 12;
    case 5:
        return 22;
    case 12:
        return 21;
    default:
        return 0;
    }
}

bool KXNativeTheme::iswidgetsupported(uint32_t type)
{
    // Tabs need KXaqua and the group types 56 to 59 a system version above 0x102F; other types are
    // reported as supported, including those for which drawwidget draws nothing.
    if (type < WTHEME_TYPE_TABPANE)
        return true;
    if (type == WTHEME_TYPE_TABPANE || type == WTHEME_TYPE_TAB)
        return KXaqua;
    if (type >= TYPE_GROUP_FIRST && type <= TYPE_GROUP_LAST)
        return KXmajorosversion > 0x102F;
    return true;
}

int KXNativeTheme::getwidgetmetric(const KXWidgetInfo &, int)
{
    return 0;
}

// Fills a button record and returns the kind finally chosen, which can differ from the first
// choice when a small check box or radio button is used.
uint16_t KXNativeTheme::buttonrecord(const KXWidgetInfo &info, const KXRectangle &in, KXThemeDrawInfo &record)
{
    uint16_t kind;
    switch (info.type) {
    case WTHEME_TYPE_CHECKBOX:
        kind = KIND_CHECKBOX;
        break;
    case WTHEME_TYPE_PUSHBUTTON:
        kind = KIND_PUSH;
        break;
    case WTHEME_TYPE_RADIOBUTTON:
        kind = KIND_RADIO;
        break;
    case WTHEME_TYPE_OPTIONBUTTON:
        kind = KIND_POPUP;
        break;
    case WTHEME_TYPE_COMBO:
    case TYPE_COMBO_BUTTON:
        kind = KXaqua && KXhashiview ? KIND_COMBO : KIND_ARROW;
        break;
    default: // bevel buttons and pulldowns
        kind = KIND_BEVEL;
        break;
    }
    // Disabled wins over pressed, so a disabled button never shows a press.
    uint32_t state = (info.state & WTHEME_STATE_DISABLED)  ? STATE_INACTIVE
                     : (info.state & WTHEME_STATE_PRESSED) ? STATE_PRESSED
                                                           : STATE_ACTIVE;
    uint16_t value = (info.state & WTHEME_STATE_HILITED) ? 1 : 0;
    uint16_t adornment = 0;
    KXRectangle r = in;
    if (kind == KIND_CHECKBOX) {
        adornment = ADORN_INDICATOR_ONLY;
    } else if (kind == KIND_ARROW) {
        adornment = ADORN_DOWN_ARROW;
    } else if (kind == KIND_PUSH && (info.state & WTHEME_STATE_DEFAULT)) {
        // A default button is shrunk even while pressed, when the adornment is left off; otherwise
        // it would change size during a click.
        r = KXU_reduce_rect(r, 4);
        if ((info.state & (WTHEME_STATE_PRESSED | WTHEME_STATE_CONTROL_PRESSED)) == 0)
            adornment = ADORN_DEFAULT;
    }
    record = KXThemeDrawInfo();
    // The rectangle goes in first because the KXaqua adjustments below read its edges back as top,
    // left, bottom and right.
    record.setrect(THEME_DRAW_TYPE_BUTTON, r);
    if (KXaqua) {
        int16_t top = record.get<int16_t>(0), left = record.get<int16_t>(2);
        int16_t bottom = record.get<int16_t>(4), right = record.get<int16_t>(6);
        // Small check boxes and radio buttons keep their rectangle. For the rest, a push button 20
        // high with the edges top 10, left 10, bottom 30, right 90 ends as 9, 12, 28, 88.
        if ((kind == KIND_CHECKBOX || kind == KIND_RADIO) && r.height <= 15) {
            kind = kind == KIND_CHECKBOX ? KIND_SMALL_CHECKBOX : KIND_SMALL_RADIO;
        } else {
            if (kind == KIND_CHECKBOX || kind == KIND_RADIO)
                left--;
            if (kind == KIND_PUSH && r.height <= 20) {
                top--;
                left += 2;
                right -= 2;
            }
            if (kind == KIND_PUSH || kind == KIND_POPUP)
                bottom -= 2;
        }
        record.set<int16_t>(0, top);
        record.set<int16_t>(2, left);
        record.set<int16_t>(4, bottom);
        record.set<int16_t>(6, right);
    }
    record.set<uint16_t>(8, kind);
    record.set<uint32_t>(10, state);
    record.set<uint16_t>(14, value);
    record.set<uint16_t>(16, adornment);
    // No animation of the default button here: both times stay 0.
    return kind;
}

void KXNativeTheme::trackrecord(const KXWidgetInfo &info, const KXRectangle &in, KXThemeDrawInfo &record)
{
    record = KXThemeDrawInfo();
    uint16_t kind = info.type == WTHEME_TYPE_PROGRESSBAR      ? TRACK_PROGRESS
                    : info.type == WTHEME_TYPE_SLIDER         ? TRACK_SLIDER
                    : info.type == WTHEME_TYPE_SMALLSCROLLBAR ? TRACK_SMALL_SCROLLBAR
                                                              : TRACK_SCROLLBAR;
    // The kind is written before the values are tested, since drawwidget reads it back even when
    // there are none.
    record.set<uint16_t>(0, kind);
    const KXScrollbarThemeInfo *v = values(info);
    if (v == nullptr)
        return;
    double range = v->endvalue - v->startvalue;
    // A bar's thumb can travel only the range less its own size. With 0 to 100, thumb size 20 and
    // position 40 the range is 80 and the value 40 * 32767 / 80, cut to 16383. Sliders and
    // progress bars use the full range.
    if (kind != TRACK_PROGRESS && kind != TRACK_SLIDER)
        range -= v->thumbsize;
    double scaled = range != 0 ? (v->thumbpos - v->startvalue) * TRACK_RANGE / range : 0;
    // Converting a double outside the int32 range is undefined, so the value is clamped first;
    // infinities and NaN become 0.
    int32_t value = std::isfinite(scaled)
                        ? int32_t(std::trunc(std::max(-2147483648.0, std::min(2147483647.0, scaled))))
                        : 0;
    record.set<int32_t>(TRACK_MIN, 0);
    record.set<int32_t>(TRACK_MAX, TRACK_RANGE);
    record.set<int32_t>(TRACK_VALUE, value);
    KXRectangle r = in;
    if (KXaqua && kind == TRACK_SLIDER)
        r = KXU_reduce_rect(r, 2);
    // Taken from the incoming rectangle, because r may be shrunk and is given a fixed thickness
    // below. A square counts as vertical.
    bool horizontal = in.width > in.height;
    uint16_t attributes = TRACK_SHOW_THUMB | (horizontal ? TRACK_HORIZONTAL : 0);
    bool disabled = (info.state & WTHEME_STATE_DISABLED) != 0;
    // The sense is inverted: 1 is stored for a disabled track, 0 for an enabled one.
    record.set<uint8_t>(TRACK_ENABLE, disabled ? 1 : 0);
    if (kind == TRACK_SLIDER) {
        if (horizontal)
            r.height = 16;
        else
            r.width = 17;
        record.set<uint8_t>(TRACK_BY_KIND, (info.attributes & WTHEME_ATT_SHOWVALUE) ? 2 : 0);
        record.set<uint8_t>(SLIDER_PRESS, disabled ? 0 : pressstate(info));
    } else if (kind == TRACK_PROGRESS) {
        // A progress bar is marked horizontal whatever its shape, and the thumb bit is dropped.
        attributes = TRACK_HORIZONTAL;
        record.set<uint8_t>(TRACK_BY_KIND, 0);
    } else {
        record.set<uint8_t>(SCROLLBAR_PRESS, disabled ? 0 : pressstate(info));
        if (range != 0) {
            // The view size uses the same scale as the value: thumb size 20 in a range of 80 gives
            // 32767 * 20 / 80, cut to 8191.
            double view = TRACK_RANGE * v->thumbsize / range;
            record.set<int32_t>(
                TRACK_BY_KIND,
                std::isfinite(view)
                    ? int32_t(std::trunc(std::max(-2147483648.0, std::min(2147483647.0, view))))
                    : 0);
        } else {
            // The thumb fills the whole range, so there is nothing to scroll: the maximum becomes
            // 0 and the view size 1, which also avoids dividing by 0.
            record.set<int32_t>(TRACK_MAX, 0);
            record.set<int32_t>(TRACK_BY_KIND, 1);
        }
    }
    // Sliders and progress bars use the scroll-bar layout for their rectangle too, as the track
    // kinds share one record.
    record.setrect(THEME_DRAW_TYPE_SCROLLBAR, r);
    record.set<uint16_t>(TRACK_ATTRIBUTES, attributes);
}

void KXNativeTheme::getwidgetrect(const KXWidgetInfo &info, int metric, const KXRectangle &in,
                                  KXRectangle &out)
{
    bool combo = info.type == WTHEME_TYPE_COMBO;
    bool track = info.type == WTHEME_TYPE_SCROLLBAR || info.type == WTHEME_TYPE_PROGRESSBAR ||
                 info.type == WTHEME_TYPE_SLIDER;
    // Only the content size of a combo box or track is handled here; other requests go to the base
    // class.
    if (metric != WTHEME_METRIC_CONTENTSIZE || (!combo && !track)) {
        KXTheme::getwidgetrect(info, metric, in, out);
        return;
    }
    // The thumb and track areas of a track are the system's to measure; with no system to ask,
    // the result stays as it was.
    if (info.part != WTHEME_PART_COMBOTEXT && info.part != WTHEME_PART_COMBOBUTTON)
        return;
    bool hiview = KXaqua && KXhashiview;
    int32_t button = hiview ? 18 : 22;
    if (info.part == WTHEME_PART_COMBOTEXT) {
        KXRectangle r = KXU_reduce_rect(in, 2);
        // Computed in 32 bits and held at 0, since the width is unsigned: 10 less 22 would
        // otherwise wrap to 65524. A reduced width of 96 leaves 74 beside a 22-wide button.
        r.width = uint16_t(std::max<int32_t>(0, int32_t(r.width) - button));
        out = r;
    } else if (hiview) {
        // The button part is the whole combo box here, matching the combo kind that buttonrecord
        // picks under the same two globals.
        out = in;
    } else {
        // The button sits at the right end. With x 10 and width 100 it starts at 86 under KXaqua,
        // ending 2 pixels short of the edge, and otherwise at 88, flush with it.
        out = {int16_t(in.x + in.width - (KXaqua ? 24 : 22)), in.y, uint16_t(button), in.height};
    }
}

// Returns true in every case, also for a type it doesn't draw or a track without values, so the
// result doesn't tell whether something appeared.
bool KXNativeTheme::drawwidget(KXContext *context, const KXWidgetInfo &info, const KXRectangle &r)
{
    KXThemeDrawInfo record;
    bool disabled = (info.state & WTHEME_STATE_DISABLED) != 0;
    uint32_t type = info.type;
    if (isbutton(type) && type != WTHEME_TYPE_COMBO) {
        buttonrecord(info, r, record);
        draw(context, THEME_DRAW_TYPE_BUTTON, record);
    } else if (type == WTHEME_TYPE_COMBO) {
        // The description is const, so each part works on a copy; state and attributes carry over
        // and only the part or type is changed.
        KXWidgetInfo part = info;
        KXRectangle field = r, button = r;
        part.part = WTHEME_PART_COMBOTEXT;
        getwidgetrect(part, WTHEME_METRIC_CONTENTSIZE, r, field);
        part.part = WTHEME_PART_COMBOBUTTON;
        getwidgetrect(part, WTHEME_METRIC_CONTENTSIZE, r, button);
        if (!(KXaqua && KXhashiview)) {
            KXWidgetInfo frame = info;
            frame.type = TYPE_BORDER;
            // The frame is drawn one pixel outside the text field, before the button, so the
            // button lies on top where they meet. Under KXaqua the border branch draws nothing.
            drawwidget(context, frame, KXU_reduce_rect(field, -1));
        }
        KXWidgetInfo b = info;
        b.type = TYPE_COMBO_BUTTON;
        // The changed type leads to the plain button branch, so the recursion ends after one step.
        drawwidget(context, b, button);
    } else if (type == TYPE_FRAME_A || type == TYPE_FRAME_B || type == TYPE_FRAME_C) {
        record.setrect(THEME_DRAW_TYPE_FRAME, KXU_reduce_rect(r, 1));
        // Disabled is tested first: 0 disabled, 2 pressed, 1 otherwise.
        record.set<uint32_t>(8, disabled ? 0 : (info.state & WTHEME_STATE_PRESSED) ? 2 : 1);
        draw(context, THEME_DRAW_TYPE_FRAME, record);
    } else if (type == TYPE_BORDER) {
        if (!KXaqua && context != nullptr)
            drawborder(context, info, r, 1);
    } else if (type == WTHEME_TYPE_TABPANE) {
        record.setrect(THEME_DRAW_TYPE_TAB_PANE, r);
        record.set<uint32_t>(8, disabled ? 0 : 1);
        draw(context, THEME_DRAW_TYPE_TAB_PANE, record);
    } else if (type == WTHEME_TYPE_TAB) {
        record.setrect(THEME_DRAW_TYPE_TAB, r);
        record.set<uint8_t>(8, disabled ? 1 : 0);
        record.set<uint8_t>(9, (info.state & WTHEME_STATE_HILITED) ? 1 : 0);
        record.set<uint8_t>(10, (info.state & WTHEME_STATE_PRESSED) ? 1 : 0);
        record.set<uint8_t>(11, (info.attributes & WTHEME_ATT_TABFIRSTSELECTED) ? 1 : 0);
        record.set<uint8_t>(12, (info.attributes & WTHEME_ATT_TABLASTSELECTED) ? 1 : 0);
        draw(context, THEME_DRAW_TYPE_TAB, record);
    } else if (istrack(type)) {
        const KXScrollbarThemeInfo *v = values(info);
        // Only the small scroll bar goes on without values. The slider branch below reads v
        // without a test and relies on this return.
        if (v == nullptr && type != WTHEME_TYPE_SMALLSCROLLBAR)
            return true;
        trackrecord(info, r, record);
        uint16_t kind = record.get<uint16_t>(0);
        if (kind == TRACK_SLIDER) {
            uint16_t ticks = 0;
            // The tick spacing is the page increment less the line increment: 0 to 100 with 11 and
            // 1 gives a step of 10 and 10 ticks. A step of 0 gives none.
            double step = v->pageinc - v->lineinc;
            if ((info.attributes & WTHEME_ATT_SHOWVALUE) && step != 0) {
                double n = std::trunc(std::fabs(v->endvalue - v->startvalue)) / step;
                // The clamp to 1e15 keeps the conversion to a 64-bit integer within range.
                if (std::isfinite(n))
                    ticks = uint16_t(int64_t(std::trunc(std::max(-1e15, std::min(1e15, n)))));
            }
            record.set<uint16_t>(TRACK_EXTRA, ticks);
            draw(context, THEME_DRAW_TYPE_SLIDER, record);
        } else if (kind == TRACK_PROGRESS) {
            draw(context, THEME_DRAW_TYPE_PROGRESS, record);
        } else if (shortvertical(r)) {
            // A short vertical bar is drawn as a button with a new record; the track record is
            // dropped. Moving x by one and narrowing by one keeps the right edge in place, and a
            // width of 0 stays 0.
            KXThemeDrawInfo arrows;
            KXRectangle a = r;
            a.x++;
            a.width = uint16_t(a.width > 0 ? a.width - 1 : 0);
            arrows.setrect(THEME_DRAW_TYPE_BUTTON, a);
            // When pressed, every part but the decreasing arrow shows the down arrow pressed, the
            // thumb included.
            uint32_t state = disabled                               ? STATE_INACTIVE
                             : !(info.state & WTHEME_STATE_PRESSED) ? STATE_ACTIVE
                             : info.part == WTHEME_PART_ARROW_DEC   ? STATE_PRESSED
                                                                    : STATE_PRESSED_DOWN;
            arrows.set<uint16_t>(8, KIND_LITTLE_ARROWS);
            arrows.set<uint32_t>(10, state);
            draw(context, THEME_DRAW_TYPE_BUTTON, arrows);
        } else {
            record.set<uint16_t>(TRACK_EXTRA, r.width > r.height ? 1 : 0);
            draw(context, THEME_DRAW_TYPE_SCROLLBAR, record);
        }
    } else if (type >= TYPE_GROUP_FIRST && type <= TYPE_GROUP_LAST) {
        record.setrect(THEME_DRAW_TYPE_GROUP, r);
        record.set<uint32_t>(8, disabled ? 0 : 1);
        if (info.datatype == WTHEME_DATA_RECT && info.data != nullptr) {
            const KXRectangle *title = static_cast<const KXRectangle *>(info.data);
            // Moves only the top edge, to 2 below the title: a title at y 10 with height 14 puts
            // it at 26.
            record.set<int16_t>(0, int16_t(int32_t(title->y) + title->height + 2));
        }
        // Type 57 sets the first flag, 58 the second, 59 both and 56 neither.
        record.set<uint8_t>(12, type == 57 || type == 59 ? 1 : 0);
        record.set<uint8_t>(13, type == 58 || type == 59 ? 1 : 0);
        draw(context, THEME_DRAW_TYPE_GROUP, record);
    }
    return true;
}

// Most widgets answer 1 inside and 0 outside, with the right and bottom edges outside. Scroll bars
// and sliders return a part without testing that the point lies in the rectangle, so the caller
// must know that already.
uint32_t KXNativeTheme::hittest(const KXWidgetInfo &info, int16_t x, int16_t y, const KXRectangle &r)
{
    if (info.type != WTHEME_TYPE_SMALLSCROLLBAR && info.type != WTHEME_TYPE_SCROLLBAR &&
        info.type != WTHEME_TYPE_SLIDER)
        return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height ? 1 : 0;
    // The arrows and the track of a bar are the system's to hit-test; with no system to ask the
    // answer is the thumb, except on a short vertical bar whose halves are its two arrows.
    if (info.type != WTHEME_TYPE_SLIDER && shortvertical(r))
        return y > r.y + r.height / 2 ? WTHEME_PART_ARROW_INC : WTHEME_PART_ARROW_DEC;
    return WTHEME_PART_THUMB;
}

bool KXNativeTheme::getthemepropbool(int property)
{
    // Tests only the one entry point it calls, so it works without the drawing functions that load
    // asks for.
    if (KXthemesupport == nullptr || KXthemesupport->get_property == nullptr)
        return false;
    // The plug-in numbers its properties differently: 2, 3 and 4 here are 1, 0 and 2 there. Other
    // properties answer false.
    switch (property) {
    case 2:
        return KXthemesupport->get_property(1);
    case 3:
        return KXthemesupport->get_property(0);
    case 4:
        return KXthemesupport->get_property(2);
    default:
        return false;
    }
}

void KXNativeTheme::unload()
{
    // The plug-in is not the theme's: it stays installed.
}
