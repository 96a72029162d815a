// The scrollbar's life cycle, geometry and input: the thumb and the value range, the arrows and
// page areas that repeat on timers, dragging the thumb, the keys, and what fields and groups
// use to drive their own scrollbars.
#include "scrollbar.h"

#include "card.h"
#include "eventloop.h"
#include "globalsettings.h"
#include "kxstring.h"
#include "messagenames.h"
#include "numconv.h"
#include "osservices.h"
#include "pendingmessages.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns pointer, key and timer events into a new thumb position and tells scripts about it. A
// press in mdown() picks an action and stores it in mode; arrows and page areas then step through
// timer(), which re-arms itself until mup() clears mode, while a press on the thumb sets CS_SCROLL
// and lets mfocus() drag from markpos. Input paths end in update(), which clamps the position,
// redraws and sends the message. Painting areas and hit tests both rest on compute_bar() and
// compute_thumb(), which need the barsize that compute_barsize() derives from the rectangle, so it
// has to run after each size change.
const char *const KXScrollbar::firsttimer = "internal";
const char *const KXScrollbar::repeattimer = "internal2";
// Static, so one press at a time is tracked for all scrollbars. SM_CLEARED means that no arrow or
// page action is running; mdown() relies on finding it cleared to recognise a press on the thumb.
uint16_t KXScrollbar::mode = SM_CLEARED;
// The thumb position when the drag began, also shared by all scrollbars. mfocus() adds the
// pointer's whole travel to it.
double KXScrollbar::markpos = 0.0;

namespace
{

// A double truncated toward zero into the 16-bit coordinate range.
int16_t coord(double v)
{
    // Only NaN differs from itself. It has to go first, since the clamp below would let it through
    // to an undefined integer conversion.
    if (!(v == v))
        return 0;
    v = std::trunc(v);
    return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

uint16_t extent(double v)
{
    // Written as a negation so that NaN gives 0 along with zero and negative sizes.
    if (!(v > 0))
        return 0;
    v = std::trunc(v);
    return uint16_t(v > UINT16_MAX ? UINT16_MAX : v);
}

// The Macintosh look drawn by the engine itself.
bool ownmaclook()
{
    return KXlook == LF_MAC && KXcurtheme == nullptr;
}

int themeid()
{
    return KXcurtheme != nullptr ? KXcurtheme->getthemeid() : 0;
}

} // namespace

KXScrollbar::KXScrollbar()
{
    rect.width = 20;
    rect.height = 20;
    flags |= F_TRAVERSAL_ON | 0x0001;
}

// The two label strings are duplicated because each scrollbar deletes its own in the destructor.
// The hover part starts empty, as the pointer has not been over the copy.
KXScrollbar::KXScrollbar(const KXScrollbar &source)
    : KXControl(source), thumbpos(source.thumbpos), thumbsize(source.thumbsize), lineinc(source.lineinc),
      pageinc(source.pageinc), barsize(source.barsize), nffw(source.nffw), nftrailing(source.nftrailing),
      nfforce(source.nfforce), startstring(KXU_newcopy(source.startstring)),
      endstring(KXU_newcopy(source.endstring)), startvalue(source.startvalue), endvalue(source.endvalue),
      hover_part(0)
{
}

KXScrollbar::~KXScrollbar()
{
    delete[] startstring;
    delete[] endstring;
}

// Puts the range back to 0 to 65535 and drops the labels. The thumb's position and size stay as
// they were, so they may lie outside the new range until update() clamps them.
void KXScrollbar::reset()
{
    flags &= ~(uint32_t)F_SB_HAS_VALUES;
    startvalue = 0.0;
    endvalue = 65535.0;
    delete[] startstring;
    startstring = nullptr;
    delete[] endstring;
    endstring = nullptr;
}

std::string KXScrollbar::formatvalue(double value) const
{
    // Works in two passes: the first call gives the buffer size the number needs, the second
    // writes it and returns the length used, to which the string is then cut.
    uint32_t size = KXU_r8tosneed(value, nffw, nftrailing, nfforce);
    std::string text(size, '\0');
    uint32_t n = KXU_r8towrite(&text[0], size, value, nffw, nftrailing, nfforce);
    text.resize(n);
    return text;
}

// ---- what fields and groups drive ----

void KXScrollbar::setthumb(double position, double size, double line, double end)
{
    // Stores the values as given, without clamping, redrawing or sending a message. A page step
    // equals the thumb size, and the range starts at 0.
    thumbpos = position;
    thumbsize = size;
    pageinc = size;
    lineinc = line;
    startvalue = 0.0;
    endvalue = end;
}

// Moves the thumb without a message or clamping, unlike update(). The redrawn area joins the old
// and new thumb; with a shown Motif value or a theme it is the whole rectangle, since the text
// changes too or the theme's thumb does not follow the argument of compute_thumb().
void KXScrollbar::movethumb(double position)
{
    if (position == thumbpos)
        return;
    KXRectangle area;
    if ((getflag(F_SB_SHOW_VALUE) && KXlook == LF_MOTIF) || KXcurtheme != nullptr)
        area = rect;
    else
        area = KXU_union_rect(compute_thumb(thumbpos), compute_thumb(position));
    thumbpos = position;
    if (opened != 0)
        redrawme(area, getflag(F_SB_SHOW_VALUE) || (isscale() && KXlook != LF_MOTIF));
}

// Grows or shrinks the short side equally at both edges, so the bar keeps its centre line. Going
// from 2 to 4 on a bar 20 high gives a change of 2: height 24, and y 2 less. A square counts as
// vertical and changes its width.
void KXScrollbar::setborderwidth(uint8_t width)
{
    int32_t change = int32_t(width) - int32_t(borderwidth);
    if (rect.height < rect.width) {
        rect.height = uint16_t(std::max<int32_t>(0, rect.height + 2 * change));
        rect.y = int16_t(rect.y - change);
    } else {
        rect.width = uint16_t(std::max<int32_t>(0, rect.width + 2 * change));
        rect.x = int16_t(rect.x - change);
    }
    borderwidth = width;
}

// ---- values ----

void KXScrollbar::update(double position, const char *mess)
{
    // The range may run downwards, so its length is taken as an absolute value. A thumb larger
    // than that is cut to fit, which is also what lets issbdisabled() compare for exact equality.
    double span = std::fabs(endvalue - startvalue);
    if (span < thumbsize)
        thumbsize = span;
    // Position marks the thumb's leading edge, so a scrollbar must stop one thumb size before the
    // end. Scales and progress bars can reach the end value itself.
    double ts = isscale() || getflag(F_SB_PROGRESS) ? 0.0 : thumbsize;
    double old = thumbpos;
    if (endvalue > startvalue) {
        // With a range of 0 to 100 and a thumb of 20, position 95 would reach 115, so the thumb
        // stops at 80.
        if (position < startvalue)
            thumbpos = startvalue;
        else if (position + ts > endvalue)
            thumbpos = endvalue - ts;
        else
            thumbpos = position;
    } else {
        // The mirrored case for a falling range: from 100 to 0 with a thumb of 20, position 10
        // would reach -10, so the thumb stops at 20.
        if (position > startvalue)
            thumbpos = startvalue;
        else if (position - ts < endvalue)
            thumbpos = endvalue + ts;
        else
            thumbpos = position;
    }
    bool changed = thumbpos != old;
    // A held line arrow goes on sending its message at the end of the range, where the position no
    // longer changes. Other actions stay silent there.
    if (!changed && mode != SM_LINEDEC && mode != SM_LINEINC)
        return;
    // The position is already stored at this point, so a closed or hidden scrollbar still moves,
    // but without redraw or message.
    if (opened == 0 || !(getflag(F_VISIBLE) || KXshowinvisibles))
        return;
    if (changed)
        redrawme(rect, true);
    std::string text = formatvalue(thumbpos);
    KXString value(text.data(), uint32_t(text.size()));
    // When no handler takes the specific message, the general drag message follows with the same
    // value, so one handler can serve all movements. A drag itself is not sent twice.
    Exec_stat stat = message(mess, value);
    if ((stat == ES_PASS || stat == ES_NOT_HANDLED) && mess != KXM_scrollbar_drag)
        message(KXM_scrollbar_drag, value);
}

// Besides the disabled flag, a scrollbar counts as disabled when its thumb fills the whole range
// and there is nothing to scroll. Motif bars, scales and progress bars are exempt from that second
// rule.
bool KXScrollbar::issbdisabled() const
{
    if (getflag(F_DISABLED))
        return true;
    if (KXlook == LF_MOTIF || getflag(F_SB_SCALE | F_SB_PROGRESS))
        return false;
    return thumbsize == std::fabs(endvalue - startvalue);
}

// ---- geometry ----

KXRectangle KXScrollbar::focusreduced()
{
    KXRectangle r = rect;
    if (KXlook == LF_MOTIF && (state & CS_KFOCUSED) && !(extraflags & EF_NO_FOCUS_BORDER))
        r = KXU_reduce_rect(r, int16_t(KXfocuswidth));
    return r;
}

// Gives the part of the rectangle that holds the bar, leaving out the room for a shown value. The
// bar is the bottom strip of a horizontal Motif bar and the left strip of a vertical one; a
// horizontal bar in the other looks keeps the full rectangle. With a shown value, barsize must be
// up to date.
KXRectangle KXScrollbar::compute_bar()
{
    KXRectangle bar = focusreduced();
    if (!getflag(F_SB_SHOW_VALUE))
        return bar;
    if (KXlook == LF_MOTIF) {
        if (ishorizontal()) {
            bar.y = int16_t(bar.y + bar.height - barsize);
            bar.height = barsize;
        } else {
            bar.width = barsize;
        }
    } else if (!ishorizontal()) {
        bar.width = barsize;
    }
    return bar;
}

// Sets the bar's thickness, which is also the side of the square arrows. Without a shown value it
// is the rectangle's short side.
void KXScrollbar::compute_barsize()
{
    if (!getflag(F_SB_SHOW_VALUE)) {
        barsize = ishorizontal() ? rect.height : rect.width;
        return;
    }
    KXRectangle r = focusreduced();
    if (ishorizontal()) {
        if (KXlook != LF_MOTIF) {
            barsize = rect.height;
            return;
        }
        const char *fname;
        uint16_t height = 0, size, style;
        KXFontStruct *font = nullptr;
        getfontatts(fname, height, size, style, font);
        // In the horizontal Motif layout the text sits above the bar, so the font's height is
        // taken off. A rectangle lower than the font gives 0, not a wrapped unsigned value.
        barsize = uint16_t(std::max<int32_t>(0, int32_t(r.height) - height));
        return;
    }
    int32_t d = r.width;
    // The room for the text is measured in characters: the longest of the number width, the two
    // labels and 1. A null end label counts as 5.
    size_t n = std::max<size_t>(nffw, 1);
    if (startstring != nullptr)
        n = std::max(n, strlen(startstring));
    n = std::max<size_t>(n, endstring != nullptr ? strlen(endstring) : 5);
    int32_t zero = 0;
    const char *fname;
    uint16_t height = 0, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    zero = KXscreen->textwidth(font, "0", 1, false);
    int32_t w = uint16_t(int64_t(n) * zero);
    // A width of 100 and 5 characters of 8 pixels give w = 40, so 40 + 40 * 60 / 100 = 64 goes to
    // the text and 36 to the bar. The test for 0 prevents a division by zero.
    int32_t thickness = d == 0 ? 0 : d - (w + w * (d - w) / d);
    barsize = uint16_t(std::max<int32_t>(0, thickness));
}

KXRectangle KXScrollbar::compute_thumb(double position)
{
    KXRectangle thumb = {0, 0, 0, 0};
    // With theme support the position argument is not used: the theme answers from the info
    // record, which carries the current thumbpos. Callers asking about another position get the
    // rectangle for the current one.
    if (KXT_supports(getwidgetthemetype())) {
        KXWidgetInfo info;
        info.type = getwidgetthemetype();
        getwidgetthemeinfo(info);
        info.part = WTHEME_PART_THUMB;
        KXcurtheme->getwidgetrect(info, WTHEME_METRIC_CONTENTSIZE, rect, thumb);
        return thumb;
    }
    bool horizontal = ishorizontal();
    bool scale = isscale();
    KXRectangle bar = compute_bar();
    // A scrollbar too short for its arrows has no thumb.
    if (!scale &&
        (thumbsize == 0.0 || (horizontal ? bar.width <= 3 * bar.height : bar.height <= 3 * bar.width)))
        return thumb;
    double range = endvalue - startvalue;
    if (getflag(F_SHOW_BORDER) && (KXlook == LF_MOTIF || !scale || !horizontal))
        bar = KXU_reduce_rect(bar, ownmaclook() ? 1 : int16_t(borderwidth));
    // From here on the geometry is free of direction: L is the bar's length, T its thickness and O
    // its start along the axis. Only the result is turned back into x or y.
    double L = horizontal ? bar.width : bar.height;
    double T = horizontal ? bar.height : bar.width;
    double O = horizontal ? bar.x : bar.y;
    double along = 0, size = 0;
    if (horizontal) {
        thumb.y = bar.y;
        thumb.height = bar.height;
    } else {
        thumb.x = bar.x;
        thumb.width = bar.width;
    }
    if (scale) {
        if (!horizontal) {
            size = 30;
        } else if (KXlook == LF_MOTIF) {
            size = 30;
        } else if (ownmaclook()) {
            L -= 11;
            O += 7;
            size = 15;
            thumb.height = 16;
        } else {
            // On bars thinner than 26 the slider shrinks in proportion: a thickness of 13 gives
            // trunc(5.5) = 5 wide and 7 high. extent() turns a thickness under 6 into height 0.
            size = T < 26 ? std::trunc(T * 11 / 26) : 11;
            thumb.height = extent(std::min(T, 26.0) - 6);
        }
        // The slider travels the length less its own size. With 200 pixels, a size of 30 and a
        // range of 0 to 100, position 50 lands 85 past the start. An empty range parks it at the
        // start.
        along = range == 0.0 ? O : O + (L - size) * (position - startvalue) / range;
    } else if (KXproportionalthumbs) {
        // B is the end of the first arrow and N the track between the arrows plus one. For a bar
        // at 0, 200 long and 20 thick, B is 20 and N is 161; with a range of 0 to 100, a thumb of
        // 25 at position 50 starts at 100.5 and is 40.25 long, cut to 100 and 40.
        double B = O + T;
        double N = L - 2 * T + 1;
        // An empty range or a thumb as large as the range fills the track exactly, and this also
        // avoids dividing by zero.
        if (range == 0.0 || std::fabs(range) == thumbsize) {
            along = B;
            size = N - 1;
        } else {
            along = B + (position - startvalue) * N / range;
            size = N * thumbsize / std::fabs(range);
        }
        double minimum = ownmaclook() ? T : 8;
        if (size < minimum) {
            // Moves an enlarged thumb back by a share of the added length, so that it still ends
            // with the track in a rising range. In the example above, a thumb of 1 at position 99
            // is 1.61 long and starts at 179.39; enlarged to 8 it starts at 173 and ends at 181 as
            // before. Near the start, the check below keeps it off the first arrow.
            if (range != 0.0)
                along -= (minimum - size) * (position + thumbsize - startvalue) / std::fabs(range);
            size = minimum;
            if (along < B)
                along = B;
        }
    } else {
        size = 17;
        // The thumb has a fixed length of 17, so its travel is spread over the reachable positions
        // only. With 200 by 20 pixels, a range of 100 and a thumb of 20, position 80 gives 20 +
        // 143 = 163, and the thumb ends at 180, where the far arrow begins.
        double R = range < 0 ? range + thumbsize : range - thumbsize;
        along = O + T;
        if (R != 0.0)
            along += (L - 2 * T - 17) * (position - startvalue) / R;
    }
    if (horizontal) {
        thumb.x = coord(along);
        thumb.width = extent(size);
    } else {
        thumb.y = coord(along);
        thumb.height = extent(size);
    }
    return thumb;
}

// The thickness depends on the new size, so it is derived again after the base class has stored
// the rectangle.
void KXScrollbar::setrect(const KXRectangle &nrect)
{
    KXControl::setrect(nrect);
    compute_barsize();
}

// Redraws one arrow square: the far one for SM_LINEINC, the near one for any other mode. With a
// theme the whole scrollbar is redrawn instead.
void KXScrollbar::redrawarrow(uint16_t arrowmode)
{
    if (KXcurtheme != nullptr) {
        redrawme(rect, KXaqua);
        return;
    }
    KXRectangle bar = compute_bar();
    KXRectangle square = {bar.x, bar.y, barsize, barsize};
    if (arrowmode == SM_LINEINC) {
        if (ishorizontal())
            square.x = int16_t(bar.x + bar.width - barsize);
        else
            square.y = int16_t(bar.y + bar.height - barsize);
    }
    redrawme(square, KXaqua);
}

// ---- the theme ----

uint32_t KXScrollbar::getwidgetthemetype()
{
    if (isprogress())
        return WTHEME_TYPE_PROGRESSBAR;
    if (isscale())
        return WTHEME_TYPE_SLIDER;
    int t = 10;
    if (themeid() == 7)
        t = 14;
    else if (themeid() == 8)
        t = std::min(10, KXcurtheme->getmetric(11) - 5);
    bool small;
    if (rect.width > rect.height)
        small = rect.height < t;
    else if (rect.height > rect.width)
        small = rect.width == 0 || rect.height / rect.width <= 2 || rect.width < t;
    else
        small = rect.width < t;
    return small ? WTHEME_TYPE_SMALLSCROLLBAR : WTHEME_TYPE_SCROLLBAR;
}

// Fills in all but the type, which callers set themselves. The data pointer leads to a static
// record shared by all scrollbars, so it holds good only until the next call and must not be kept.
void KXScrollbar::getwidgetthemeinfo(KXWidgetInfo &info)
{
    static KXScrollbarThemeInfo themesbinfo;
    info.state = 0;
    if (getflag(F_DISABLED))
        info.state = WTHEME_STATE_DISABLED;
    else if ((state & CS_MFOCUSED) && !(state & CS_SELECTED) && KXU_point_in_rect(rect, mx, my))
        info.state = WTHEME_STATE_PRESSED;
    info.attributes = 0;
    info.part = WTHEME_PART_UNDEFINED;
    info.datatype = WTHEME_DATA_NONE;
    info.data = nullptr;
    info.control = this;

    if (getflag(F_SB_SHOW_VALUE))
        info.attributes |= WTHEME_ATT_SHOWVALUE;
    if (rect.height > rect.width)
        info.attributes |= WTHEME_ATT_SBVERTICAL;
    if (issbdisabled())
        info.state |= WTHEME_STATE_DISABLED;
    if ((state & CS_MFOCUSED) && !(state & CS_SELECTED))
        info.state |= WTHEME_STATE_PRESSED;
    if (state & CS_KFOCUSED)
        info.state |= WTHEME_STATE_HASFOCUS;
    if (state & 0x40)
        info.state |= WTHEME_STATE_HILITED;
    // The active part is chosen in order: a drag means the thumb, a held button the part behind
    // the current mode, and otherwise the part last hovered over. The jumps to beginning and end
    // have no case of their own and report the thumb.
    if (state & CS_SCROLL) {
        info.part = WTHEME_PART_THUMB;
    } else if ((state & CS_MFOCUSED) && mode != SM_CLEARED) {
        switch (mode) {
        case SM_LINEDEC:
            info.part = WTHEME_PART_ARROW_DEC;
            break;
        case SM_LINEINC:
            info.part = WTHEME_PART_ARROW_INC;
            break;
        case SM_PAGEDEC:
            info.part = WTHEME_PART_TRACK_DEC;
            break;
        case SM_PAGEINC:
            info.part = WTHEME_PART_TRACK_INC;
            break;
        default:
            info.part = WTHEME_PART_THUMB;
            break;
        }
    } else {
        info.part = hover_part;
    }
    if (info.part != WTHEME_PART_UNDEFINED || (state & CS_SCROLL))
        info.state |= WTHEME_STATE_HOVER_PART;
    if (!(state & CS_SELECTED) && hover_part != 0)
        info.state |= WTHEME_STATE_HOVER;
    themesbinfo = {startvalue, thumbpos, endvalue, thumbsize, pageinc, lineinc};
    info.datatype = WTHEME_DATA_SCROLLBAR;
    info.data = &themesbinfo;
}

// ---- life cycle ----

void KXScrollbar::open()
{
    KXControl::open();
    // Applies to the first open only. A side of exactly 16 or 20 pixels is switched to the other
    // of the two according to the theme; other sizes are kept. The thickness is computed after
    // this, since it depends on the result.
    if (opened == 1) {
        borderwidth = 2;
        uint16_t from = themeid() == 7 ? 20 : 16;
        uint16_t to = themeid() == 7 ? 16 : 20;
        if (rect.width == from)
            rect.width = to;
        if (rect.height == from)
            rect.height = to;
    }
    compute_barsize();
}

// ---- input ----

bool KXScrollbar::mdown(uint16_t which)
{
    // A press while another button is held is refused. CS_MFOCUSED, set below, stays on until
    // mup() clears it.
    if (state & CS_MFOCUSED)
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mdown(which);
    state |= CS_MFOCUSED;
    if (getflag(F_TRAVERSAL_ON) && !(state & CS_KFOCUSED) && !ownmaclook()) {
        KXStack *stack = getstack();
        if (stack != nullptr)
            stack->kfocusset(this);
    }
    KXRectangle bar = compute_bar();
    int32_t arrow = isscale() ? 0 : int32_t(barsize) - 1;
    Tool tool = (state & CS_NO_MESSAGES) ? T_BROWSE : gettool();
    bool horizontal = ishorizontal();
    int32_t origin = horizontal ? bar.x : bar.y;
    int32_t length = horizontal ? bar.width : bar.height;
    int32_t at = horizontal ? mx : my;
    double range = endvalue - startvalue;
    switch (which) {
    case 2: {
        if (message(KXM_mouse_down, KXString("2")) == ES_NORMAL)
            return true;
        state |= CS_SCROLL;
        // A middle click jumps to the pointer, with the thumb centred on it. For a range of 0 to
        // 100, a thumb of 20, and a bar 200 long and 20 thick, the offset is 19 and the track 162;
        // a click at 100 gives 81 * 100 / 162 = 50, less half a thumb, so position 40.
        int32_t offset = isscale() ? 15 : !KXproportionalthumbs ? 8 : arrow;
        double base = startvalue;
        if (!isscale() && KXproportionalthumbs)
            base = startvalue > endvalue ? startvalue + thumbsize / 2 : startvalue - thumbsize / 2;
        int32_t pixel = at - origin - offset;
        int32_t track = length - 2 * offset;
        update(track != 0 ? pixel * range / track + base : base, KXM_scrollbar_drag);
        // The button may now be held to drag on from here, so the position reached becomes the
        // drag's starting point.
        markpos = thumbpos;
        return true;
    }
    case 3:
        message(KXM_mouse_down, KXString("3"));
        return true;
    case 1:
        break;
    default:
        return true;
    }
    switch (tool) {
    case T_BROWSE:
        break;
    case T_HELP:
        return true;
    case T_POINTER:
    case T_SCROLLBAR:
        start(true);
        return true;
    default:
        return false;
    }
    message(KXM_mouse_down, KXString("1"));
    if (isprogress())
        return false;

    bool shift = (KXmodifierstate & 1) != 0;
    if (KXT_supports(getwidgetthemetype())) {
        KXWidgetInfo info;
        info.type = getwidgetthemetype();
        getwidgetthemeinfo(info);
        switch (KXcurtheme->hittest(info, mx, my, rect)) {
        case WTHEME_PART_ARROW_DEC:
            mode = shift ? SM_BEGINNING : SM_LINEDEC;
            break;
        case WTHEME_PART_ARROW_INC:
            mode = shift ? SM_END : SM_LINEINC;
            break;
        case WTHEME_PART_TRACK_DEC:
            mode = SM_PAGEDEC;
            break;
        case WTHEME_PART_TRACK_INC:
            mode = SM_PAGEINC;
            break;
        // A hit on the thumb, or on none of the listed parts, leaves mode cleared, which the
        // switch further down takes as the start of a drag.
        default:
            break;
        }
    } else if (at < origin + arrow) {
        mode = shift ? SM_BEGINNING : SM_LINEDEC;
    } else if (at > origin + length - arrow) {
        mode = shift ? SM_END : SM_LINEINC;
    } else {
        // Between the arrows the pointer is compared with the thumb: before it pages back, after
        // it pages forward, and on it mode stays cleared and a drag begins.
        KXRectangle thumb = compute_thumb(thumbpos);
        int32_t tstart = horizontal ? thumb.x : thumb.y;
        int32_t tsize = horizontal ? thumb.width : thumb.height;
        if (at < tstart)
            mode = SM_PAGEDEC;
        else if (at > tstart + tsize)
            mode = SM_PAGEINC;
    }

    switch (mode) {
    case SM_BEGINNING:
        update(startvalue, KXM_scrollbar_beginning);
        break;
    case SM_END:
        update(endvalue, KXM_scrollbar_end);
        break;
    case SM_LINEDEC:
    case SM_LINEINC: {
        // timer() is called directly, so the first step comes at once. It handles waiting events
        // and may run mup(), which clears mode, so the arrow to redraw is remembered beforehand.
        uint16_t pressed = mode;
        timer(firsttimer, nullptr);
        redrawarrow(pressed);
        break;
    }
    case SM_PAGEDEC:
    case SM_PAGEINC:
        timer(firsttimer, nullptr);
        break;
    default:
        markpos = thumbpos;
        state |= CS_SCROLL;
        if (KXcurtheme != nullptr)
            redrawme(rect, KXaqua);
        else if (ownmaclook())
            redrawme(compute_thumb(thumbpos), false);
        break;
    }
    return true;
}

bool KXScrollbar::mup(uint16_t which)
{
    if (!(state & CS_MFOCUSED))
        return false;
    if (state & CS_MENU_ATTACHED)
        return KXObject::mup(which);
    // Cleared before any return below, so a second release for the same press is refused at the
    // top.
    state &= ~(uint32_t)CS_MFOCUSED;
    if (state & CS_GRAB) {
        ungrab(which);
        return true;
    }
    bool inside = KXU_point_in_rect(rect, mx, my);
    if (which == 2 || which == 3) {
        if (state & CS_SCROLL) {
            state &= ~(uint32_t)CS_SCROLL;
            redrawme(rect, getflag(F_SB_SHOW_VALUE) || (isscale() && KXlook != LF_MOTIF));
        }
        mode = SM_CLEARED;
        message(inside ? KXM_mouse_up : KXM_mouse_release, which);
        return true;
    }
    if (which == 1) {
        switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
        case T_BROWSE:
            break;
        case T_HELP:
            help();
            return true;
        case T_POINTER:
        case T_SCROLLBAR:
            end();
            return true;
        default:
            return false;
        }
    }
    if (!(state & CS_SCROLL)) {
        // mode is cleared before the redraw so that the arrow is drawn released; the old value is
        // kept only to know which arrow that is.
        uint16_t old = mode;
        mode = SM_CLEARED;
        if (KXcurtheme != nullptr)
            redrawme(rect, KXaqua);
        else if (old == SM_LINEDEC || old == SM_LINEINC)
            redrawarrow(old);
    } else {
        state &= ~(uint32_t)CS_SCROLL;
        mode = SM_CLEARED;
        if (KXcurtheme != nullptr)
            redrawme(rect, KXaqua);
        else if (ownmaclook())
            redrawme(compute_thumb(thumbpos), false);
    }
    // Sent last, when the press state has been cleared and the redraws asked for, so a handler
    // finds the scrollbar at rest.
    message(inside ? KXM_mouse_up : KXM_mouse_release, uint16_t(1));
    return true;
}

// In browse mode the second press of a quick pair acts as an ordinary press, so fast clicks on an
// arrow each give a step. doubleup() matches it, or the press would never be ended.
bool KXScrollbar::doubledown(uint16_t which)
{
    Tool tool = (state & CS_NO_MESSAGES) ? T_BROWSE : gettool();
    if (which == 1 && tool == T_BROWSE)
        return mdown(1);
    return KXControl::doubledown(which);
}

bool KXScrollbar::doubleup(uint16_t which)
{
    Tool tool = (state & CS_NO_MESSAGES) ? T_BROWSE : gettool();
    if (which == 1 && tool == T_BROWSE)
        return mup(1);
    return KXControl::doubleup(which);
}

void KXScrollbar::timer(const char *mess, KXParameter *params)
{
    bool first = mess != nullptr && strcmp(mess, firsttimer) == 0;
    if (!first && (mess == nullptr || strcmp(mess, repeattimer) != 0)) {
        KXControl::timer(mess, params);
        return;
    }
    // A release that came in the meantime is seen before the next step.
    if (KXeventloop != nullptr && !KXnoui)
        KXeventloop->wait(KXsyncrate / 1000.0, true, true);
    // The button is already up although the release has not reached this scrollbar, so the press
    // is ended here and no further step is taken.
    if ((state & CS_MFOCUSED) && KXbuttonstate == 0) {
        mup(1);
        return;
    }
    // A timer still queued after the action ended dies here, since it returns without arming the
    // next one.
    if (mode == SM_CLEARED)
        return;
    // The first step is followed by the longer-lived KXrepeatdelay setting, later ones by
    // KXrepeatrate. The next timer is armed before update() sends its message.
    if (KXeventloop != nullptr)
        KXeventloop->addtimer(this, repeattimer, first ? KXrepeatdelay : KXrepeatrate);
    bool scale = isscale();
    switch (mode) {
    case SM_LINEDEC:
        update(thumbpos - lineinc, KXM_scrollbar_line_dec);
        break;
    case SM_LINEINC:
        update(thumbpos + lineinc, KXM_scrollbar_line_inc);
        break;
    case SM_PAGEDEC:
        // On a scrollbar a page step is one line short, so that a line stays in view: a page of 20
        // and a line of 2 move by 18. Scales move by the full page.
        update(thumbpos - (scale ? pageinc : pageinc - lineinc), KXM_scrollbar_page_dec);
        break;
    case SM_PAGEINC:
        update(thumbpos + (scale ? pageinc : pageinc - lineinc), KXM_scrollbar_page_inc);
        break;
    default:
        break;
    }
    // A page action stops when the thumb reaches the pointer.
    if (mode == SM_PAGEDEC || mode == SM_PAGEINC) {
        KXRectangle thumb = compute_thumb(thumbpos);
        bool horizontal = ishorizontal();
        int32_t at = horizontal ? mx : my;
        int32_t tstart = horizontal ? thumb.x : thumb.y;
        int32_t tend = tstart + (horizontal ? thumb.width : thumb.height);
        if (mode == SM_PAGEDEC ? at > tend : at < tstart)
            mode = SM_CLEARED;
    }
    // A scrollbar inside a field or group makes its owner read the new positions. A parent that is
    // not a card is taken to be a control.
    if (parent != nullptr && parent->gettype() != CT_CARD)
        static_cast<KXControl *>(parent)->readscrollbars();
}

bool KXScrollbar::mfocus(int16_t x, int16_t y)
{
    if (!getflag(F_VISIBLE) && !KXshowinvisibles)
        return false;
    Tool tool = (state & CS_NO_MESSAGES) ? T_BROWSE : gettool();
    if (issbdisabled() && tool == T_BROWSE)
        return false;
    if (!(state & CS_SCROLL)) {
        if (KXcurtheme != nullptr && KXdragdest == nullptr &&
            KXcurtheme->getthemepropbool(WTHEME_PROP_SUPPORTHOVERING) && KXU_point_in_rect(rect, x, y) &&
            !(state & (CS_MFOCUSED | CS_SELECTED))) {
            KXWidgetInfo info;
            info.type = getwidgetthemetype();
            getwidgetthemeinfo(info);
            uint32_t part = KXcurtheme->hittest(info, x, y, rect);
            // The hit test runs on each pointer move, but a redraw is asked for only when the part
            // under the pointer changes.
            if (part != hover_part) {
                hover_part = uint8_t(part);
                redrawme(rect, KXaqua);
            }
        }
        return KXControl::mfocus(x, y);
    }
    bool horizontal = ishorizontal();
    KXRectangle bar = compute_bar();
    // The drag branch does not pass on to the base class or store the pointer, so mx and my stay
    // where they were and delta is the whole distance from there. Adding it to markpos avoids
    // piling up rounding errors.
    double delta = horizontal ? x - mx : y - my;
    double range = endvalue - startvalue;
    double length = horizontal ? bar.width : bar.height;
    double newpos;
    if (isscale()) {
        double track;
        // Each track length is the slider's travel in pixels. A vertical scale 234 high with a
        // border of 2 has 234 - 4 - 30 = 200, so 50 pixels move it a quarter of the range. A
        // length of 0 leaves the thumb at markpos.
        if (!horizontal)
            track = bar.height - 2.0 * borderwidth - 30;
        else if (KXlook == LF_WIN95)
            track = bar.width - 11.0;
        else
            track = bar.width - (30.0 - 2 * borderwidth);
        newpos = track != 0 ? markpos + delta * range / track : markpos;
    } else if (KXproportionalthumbs) {
        double e = themeid() == 7 ? (KXaqua ? 16 : 8) : 0;
        // Without the theme's extra this is the N of compute_thumb(), so the thumb keeps pace with
        // the pointer: 200 - 40 + 1 = 161 pixels cover the full range.
        double track = length - 2.0 * barsize - e + 1;
        newpos = track != 0 ? markpos + delta * range / track : markpos;
    } else {
        double track = length - 2.0 * barsize - 17;
        // The fixed thumb covers only the range less its size: with 143 pixels of travel, a range
        // of 100 and a thumb of 20, the whole way is worth 80. update() clamps whatever lies
        // beyond.
        newpos = track != 0 ? markpos + (range - thumbsize) * delta / track : markpos;
    }
    update(newpos, KXM_scrollbar_drag);
    return true;
}

// Drops the hover highlight when the pointer leaves; the redraw is needed because the theme draws
// the part from hover_part.
void KXScrollbar::munfocus()
{
    if (KXcurtheme != nullptr && KXcurtheme->getthemepropbool(WTHEME_PROP_SUPPORTHOVERING) &&
        hover_part != 0) {
        hover_part = 0;
        redrawme(rect, KXaqua);
    }
    KXControl::munfocus();
}

bool KXScrollbar::kdown(const char *string, uint32_t key)
{
    // Handlers see the key first, and one they take does not move the thumb. With messages
    // switched off the key goes straight to the scrollbar.
    if (!(state & CS_NO_MESSAGES) && KXObject::kdown(string, key))
        return true;
    switch (key) {
    case 0xff50: // Home
        update(startvalue, KXM_scrollbar_beginning);
        break;
    case 0xff51: // Left
    case 0xff52: // Up
        update(thumbpos - lineinc, KXM_scrollbar_line_dec);
        break;
    case 0xff53: // Right
    case 0xff54: // Down
        update(thumbpos + lineinc, KXM_scrollbar_line_inc);
        break;
    case 0xff55: // Page Up
        // Page keys move by the full page increment, whereas a press in the page area of a
        // scrollbar moves one line less.
        update(thumbpos - pageinc, KXM_scrollbar_page_dec);
        break;
    case 0xff56: // Page Down
        update(thumbpos + pageinc, KXM_scrollbar_page_inc);
        break;
    case 0xff57: // End
        update(endvalue, KXM_scrollbar_end);
        break;
    default:
        return false;
    }
    // Each key handled here ends with the message of a released button 1, even if the thumb was
    // already at its limit, so handlers waiting for the end of a mouse action also run for keys.
    message(KXM_mouse_up, KXString("1"));
    return true;
}
