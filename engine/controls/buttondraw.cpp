// Drawing a button in the engine's own looks (Motif, Macintosh, Windows 95), or through a theme
// where one draws the part: the face, the frame of its style, the default-button ring, the label
// with its accelerator and mnemonic, the icon, the check and radio marks, the menu decorations
// (pulldown frame, option and combo arrows, cascade arrow, tab row) and the focus indicators.
#include "button.h"
#include "globalsettings.h"

#include "field.h"

#include "context.h"
#include "controldraw.h"
#include "dispatch.h"
#include "fontlist.h"
#include "geometry.h"
#include "image.h"
#include "messagenames.h"
#include "osservices.h"
#include "stack.h"
#include "startup.h"
#include "theme.h"
#include "uidc.h"

#include <algorithm>
#include <string_view>
#include <vector>

// These statics exist once for the whole class, not once per button, so they can follow one press
// on a tab row at a time. drawtabs shows a tab as pressed while the button holds the mouse focus
// and the index from getmousetab, counted from 0, equals starttab; -1 matches no tab.
int16_t KXButton::starttab = -1;
uint8_t KXButton::starthilite = 0;
int16_t KXButton::focusedtab = -1;
// The size stays 12 by 8 and draw uses that width to keep labels clear of the arrow. The position
// is scratch space: drawoption sets x and y for the button being drawn, so they mean nothing for
// another button.
KXRectangle KXButton::optionrect = {0, 0, 12, 8};

namespace
{

// A label line longer than this is cut: no drawing call measures more bytes at once, and nothing
// past it could be seen in a button.
const size_t MAX_LINE = 4096;

// Corner arithmetic is done in 32 bits and narrowed here, so the result itself has to fit a signed
// 16-bit coordinate.
KXPoint pt(int32_t x, int32_t y)
{
    return {int16_t(x), int16_t(y)};
}

// A negative size becomes 0. Without the clamp a width of -2 would turn into 65534 in the unsigned
// field, and a tiny button would paint across the window.
KXRectangle rc(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return {int16_t(x), int16_t(y), uint16_t(std::max(0, w)), uint16_t(std::max(0, h))};
}

// A negative n grows the rectangle: 10 by 10 at (5, 5) with n = -1 gives 12 by 12 at (4, 4). When
// n is more than half the size, the size stops at 0 while the origin still moves by n.
KXRectangle inset(const KXRectangle &r, int32_t n)
{
    return rc(r.x + n, r.y + n, int32_t(r.width) - 2 * n, int32_t(r.height) - 2 * n);
}

// The points are copied because the elements of an initializer list are const and live only for
// the call. Outlines in this file close themselves by repeating their first point and leave closed
// at false.
void polyline(KXContext *dc, std::initializer_list<KXPoint> points, bool closed = false)
{
    std::vector<KXPoint> p(points);
    dc->drawlines(p.data(), uint16_t(p.size()), closed);
}

void black(KXContext *dc)
{
    KXC_solid(dc, dc->getblack());
}

void gray(KXContext *dc)
{
    KXC_solid(dc, dc->getgray());
}

void macgrey(KXContext *dc)
{
    KXC_maccolor(dc, 0);
}

// False without a theme, so callers can test for a particular theme with no null check of their
// own.
bool themeid(int id)
{
    return KXcurtheme != nullptr && KXcurtheme->getthemeid() == id;
}

// A theme of the Macintosh family counts even when KXlook names another look, so the two can
// disagree; code that must follow the theme asks here and not KXlook.
bool macfamily()
{
    return KXlook == LF_MAC || (KXcurtheme != nullptr && KXcurtheme->getthemefamilyid() == LF_MAC);
}

// The lines of a text, each cut to MAX_LINE bytes, at most max lines; offsets[i] is where line i
// starts in the text.
void splitlines(const std::string &text, size_t max, std::vector<std::string_view> &lines,
                std::vector<size_t> &offsets)
{
    // The views point into text, which must outlive them unchanged. A closing newline yields a
    // last empty line whose offset is the text's size: "ab\ncd\n" gives "ab" at 0, "cd" at 3 and
    // "" at 6. An empty text gives one empty line at 0. The tab code relies on this to drop the
    // empty tail.
    size_t start = 0;
    while (lines.size() < max) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        // The cut shortens the view alone. The next line still starts after the real newline, so
        // offsets stay true positions in the text, as the mnemonic needs.
        lines.push_back(std::string_view(text).substr(start, std::min(end - start, MAX_LINE)));
        offsets.push_back(start);
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
}

// The length is limited before the cast to 16 bits; a longer text would otherwise wrap to a wrong,
// shorter length.
int32_t width(KXContext *dc, KXFontStruct *font, std::string_view text)
{
    return dc->textwidth(font, text.data(), uint16_t(std::min(text.size(), MAX_LINE)), false);
}

} // namespace

// Dragging the pointer out of the button while it is held makes this false, so the check and radio
// marks lose their pressed look until the pointer comes back.
bool KXButton::pressedinside() const
{
    return (state & CS_MFOCUSED) != 0 && KXU_point_in_rect(rect, mx, my);
}

// The caller sets info.type first, because the state depends on it. The other fields are
// overwritten here, so extra data or state bits, such as the default flag of drawstandardbutton,
// have to be added after the call.
void KXButton::getwidgetthemeinfo(KXWidgetInfo &info)
{
    info.attributes = 0;
    info.part = 0;
    info.datatype = WTHEME_DATA_NONE;
    info.data = nullptr;
    info.control = this;
    bool pressed = (state & CS_MFOCUSED) != 0;
    // Disabled takes precedence over a press. A push button gets no pressed state from the mouse
    // here: it takes it from CS_HILITED below, while other types show pressed as long as the
    // button is held with the pointer inside and it is not selected.
    if (getflag(F_DISABLED))
        info.state = WTHEME_STATE_DISABLED;
    else if (!pressed || (state & CS_SELECTED) != 0 || !KXU_point_in_rect(rect, mx, my))
        info.state = 0;
    else
        info.state = info.type == WTHEME_TYPE_PUSHBUTTON ? 0 : WTHEME_STATE_PRESSED;
    // These bits are added to the base state, so a disabled check box that is ticked carries both
    // the disabled and the hilited bit. For a push button hilited also means pressed.
    if (state & CS_HILITED) {
        info.state |= WTHEME_STATE_HILITED;
        if (info.type == WTHEME_TYPE_PUSHBUTTON)
            info.state |= WTHEME_STATE_PRESSED;
    }
    if ((state & CS_SELECTED) == 0 && KXU_point_in_rect(rect, mx, my) && hovering)
        info.state |= WTHEME_STATE_HOVER_PART;
    if (state & CS_KFOCUSED)
        info.state |= WTHEME_STATE_HASFOCUS;
}

// The parts are painted back to front: face, default ring, frame, label with icon, then marks. The
// rectangle r shrinks on the way as the label strip, shadow, focus border and ring take their
// share, so the order of the steps decides where later parts land. When isoffscreen is true the
// caller is in charge of opacity, ink, begin and end, and the selection handles are not drawn.
void KXButton::draw(KXContext *dc, const KXRectangle &dirty, bool isoffscreen)
{
    if (!isoffscreen) {
        // Scales a percentage to a byte: 100 gives 255 and 50 gives 127.
        dc->setopacity(uint8_t(blendlevel * 255 / 100));
        dc->setfunction(ink);
        dc->begin(false);
    }
    const uint16_t style = flags & F_BUTTON_STYLE;
    const bool menu = style == BS_MENU;
    const bool checkradio = style == BS_CHECKBOX || style == BS_RADIO;
    const bool theme = KXcurtheme != nullptr;
    uint16_t index;
    // Only the answer matters here, the index is thrown away: a colour or pattern of the button's
    // own counts as its own background, and that rules out the theme's and the standard face.
    const bool ownback = getcindex(DI_BACK, index) || getpindex(DI_BACK, index);
    const bool ownhilite = getcindex(DI_HILITE, index) || getpindex(DI_HILITE, index);
    const bool threed = getflag(F_3D);
    const bool showborder = getflag(F_SHOW_BORDER);
    const bool autoarm = getflag(F_AUTO_ARM);
    const bool opaque = getflag(F_OPAQUE);
    const bool shadow = getflag(F_SHADOW);
    const bool showicon = getflag(F_SHOW_ICON);
    const bool disabled = getflag(F_DISABLED);
    const bool hilited = (state & CS_HILITED) != 0;
    const bool armed = (state & CS_ARMED) != 0;
    const bool focused = (state & CS_KFOCUSED) != 0;
    const bool menuopen = (state & CS_MENU_OPEN) != 0;
    const bool isdefault = (state & CS_SHOW_DEFAULT) != 0;
    const bool tabbed = menu && menumode == WM_TOP_LEVEL;
    const bool option = menu && menumode == WM_OPTION;
    const bool combo = menu && menumode == WM_COMBO;
    const bool cascade = menu && menumode == WM_CASCADE;
    const int32_t bw = borderwidth;

    // When this holds, drawstandardbutton draws the frame and the fill below keeps one pixel clear
    // for it. A single departure, such as a drop shadow, a transparent face or a background colour
    // of its own, sends the button to the plain draw3d or drawborder frames instead.
    const bool standardface = (KXlook == LF_MAC || theme) && threed && showborder && !autoarm &&
                              ((style == BS_STANDARD && KXlook == LF_MAC && !theme) ||
                               (style == BS_STANDARD && KXT_supports(WTHEME_TYPE_PUSHBUTTON)) ||
                               (style == BS_RECTANGLE && KXT_supports(WTHEME_TYPE_BEVELBUTTON))) &&
                              opaque && !shadow && !ownback;
    const bool themeversion = KXmajorosversion >= 6 && theme;
    // This kind of menu button shows its state by reversing the face while its menu is open, so it
    // is kept out of menuhilite, which reacts to the keyboard focus.
    const bool macoption = KXlook == LF_MAC && !theme && menu && (option || combo);
    // Set for buttons that light up like menu items. It must steer the face, the label and the
    // marks alike, or a label could end up in the same colour as the face under it.
    const bool menuhilite = KXlook != LF_MOTIF && !macoption &&
                            ((combo) || (option && !themeversion) || (autoarm && armed && !showborder));
    // The one pixel moves label and icon down and to the right, so the button looks pushed in.
    // Where it is 1, the hilite does not reverse the face as well.
    const int32_t pshift =
        threed && KXlook == LF_WIN95 && hilited && (style == BS_STANDARD || (checkradio && showicon)) ? 1 : 0;

    const char *fname = nullptr;
    uint16_t lineheight = 0, fsize = 0, fstyle = 0;
    KXFontStruct *font = nullptr;
    // The font can come back null. Then ascent and descent count as 0 and the label block further
    // down is skipped.
    getfontatts(fname, lineheight, fsize, fstyle, font);
    const int32_t ascent = font != nullptr ? font->ascent : 0;
    const int32_t descent = font != nullptr ? font->descent : 0;

    // The face's rectangle: the label width and the shadow come off it.
    KXRectangle r = rect;
    // The strip at the left is left to the name. With rect at x = 10 and 200 wide and a label
    // width of 60, the face starts at 70 and is 140 wide.
    if (labelwidth != 0)
        r = rc(r.x + labelwidth, r.y, int32_t(r.width) - labelwidth, r.height);
    // A positive offset takes the room from the right and bottom, a negative one from the left and
    // top: with -4 the face moves 4 right and 4 down and loses 4 from both sizes. drawshadow later
    // gets the full rect.
    if (shadow) {
        int32_t s = shadowoffset;
        if (s >= 0)
            r = rc(r.x, r.y, int32_t(r.width) - s, int32_t(r.height) - s);
        else
            r = rc(r.x - s, r.y - s, int32_t(r.width) + s, int32_t(r.height) + s);
    }
    // Starts as the whole control; drawoption narrows it so that a long label cannot run over the
    // arrow.
    KXRectangle labelclip = rect;

    // The Motif focus border.
    const bool motiffocus = KXlook == LF_MOTIF && focused && (showborder || !autoarm) &&
                            (extraflags & EF_NO_FOCUS_BORDER) == 0 && !tabbed;
    if (motiffocus) {
        drawfocus(dc, r, KXfocuswidth);
        r = inset(r, KXfocuswidth);
    }

    // The middle of the area between the margins, taken before the default ring shrinks r, so the
    // ring does not move the label. For r at 0, 100 wide, with margins of 4: 0 + 4 + 92 / 2 = 50.
    const int32_t cxbase = r.x + leftmargin + ((int32_t(r.width) - leftmargin - rightmargin) >> 1);
    const int32_t cybase = r.y + topmargin + ((int32_t(r.height) - topmargin - bottommargin) >> 1);
    int32_t cx = cxbase, cy = cybase;

    // The face.
    if (opaque) {
        // No fill is done where the theme has a widget for the face. This asks for less than
        // standardface, which also needs F_3D and no auto-arm and which decides whether
        // drawstandardbutton is called.
        bool themeface = theme && !ownback && showborder && !shadow &&
                         ((style == BS_STANDARD && KXT_supports(WTHEME_TYPE_PUSHBUTTON)) ||
                          (style == BS_RECTANGLE && KXT_supports(WTHEME_TYPE_BEVELBUTTON)));
        if (!themeface) {
            // The fill stays inside the frame's pixels. A round rectangle is stroked along a line
            // bw / 2 inside r, so its fill goes in by just that half; the other styles give up the
            // full border width, and the Motif default ring takes 4 more.
            KXRectangle f = r;
            if (style == BS_ROUNDRECT) {
                if (showborder)
                    f = inset(f, bw / 2);
            } else {
                if (showborder && !standardface)
                    f = inset(f, bw);
                if (KXlook == LF_MOTIF && isdefault)
                    f = inset(f, 4);
            }
            // A check box or radio button without an icon is not reversed by hilite or arming,
            // since its mark shows the state. An open menu cancels the focus reversal in the
            // second case, while in the third being open is what reverses the face.
            bool reversed = (((hilited && getflag(F_HILITE_FILL)) ||
                              (armed && (getflag(F_ARM_FILL) || (!showborder && KXlook != LF_MOTIF)))) &&
                             pshift == 0 && (showicon || !checkradio)) ||
                            (menuhilite && focused && !menuopen) || (macoption && menuopen);
            bool hl = (menuhilite || (armed && !showborder)) && !macoption;
            // A pattern's origin follows the face inside the Motif focus border.
            KXRectangle saved = rect;
            if (motiffocus)
                rect = inset(rect, KXfocuswidth);
            setforeground(dc, DI_BACK, reversed, hl);
            // rect is the control's real geometry and is read again below for the shadow, the clip
            // and the name strip, so the shifted value must not outlive the one call.
            rect = saved;
            switch (style) {
            case BS_STANDARD:
            case BS_CHECKBOX:
            case BS_RADIO:
            case BS_MENU:
            case BS_RECTANGLE:
                if (standardface) {
                    // The outermost pixel belongs to the outline from drawmacborder. A hilited
                    // button uses its own hilite colour or pattern if it has one, else gray.
                    f = inset(f, 1);
                    if (hilited) {
                        if (ownhilite)
                            setforeground(dc, DI_HILITE, false, false);
                        else
                            gray(dc);
                    }
                    dc->fillrect(f);
                } else if (tabbed) {
                    // The area beside the tabs is left unpainted, because drawtabs fills the tabs
                    // one by one. With an ascent of 12 the fill starts 19 pixels down, a little
                    // above the pane's top edge, so no gap shows between the two.
                    int32_t h = int32_t(f.height) - (ascent + 7);
                    if (h > 0)
                        dc->fillrect(rc(f.x, f.y + ascent + 7, f.width, h));
                } else {
                    dc->fillrect(f);
                }
                break;
            case BS_ROUNDRECT:
                // The corner value must equal the one given to drawroundrect for the frame, or the
                // fill would stick out of the corners.
                dc->fillroundrect(f, 15);
                break;
            case BS_OVAL:
                dc->fillarc(f, 0, 360);
                break;
            default:
                break;
            }
        }
    }

    // The default-button ring.
    if (isdefault && !theme) {
        // The ring takes the outer edge of r, and r then shrinks by its thickness so that the
        // frame fits inside: 3 pixels for Macintosh, 1 for Windows and 4 for Motif. With a theme
        // there is no ring; drawstandardbutton passes the default state to the theme instead.
        if (KXlook == LF_MAC) {
            drawmacdefault(dc, r);
            r = inset(r, 3);
        } else if (KXlook == LF_WIN95) {
            drawborder(dc, r, 1);
            r = inset(r, 1);
        } else if (KXlook == LF_MOTIF) {
            draw3d(dc, r, 2, uint16_t(bw / 2));
            drawborder(dc, r, uint16_t(bw / 2));
            r = inset(r, 4);
        }
    }

    // The frame of the style.
    const bool hiliteborder = hilited && getflag(F_HILITE_BORDER);
    const bool armborder = (armed || focused) && getflag(F_ARM_BORDER);
    if (style == BS_STANDARD || style == BS_CHECKBOX || style == BS_RADIO || style == BS_RECTANGLE ||
        (cascade && autoarm)) {
        // Uses rect and not r, since r has already given up the space the shadow falls on.
        if (shadow)
            drawshadow(dc, rect, shadowoffset);
        if (!threed) {
            if (hiliteborder || showborder || armborder)
                drawborder(dc, r, uint16_t(bw));
        } else if (hiliteborder ||
                   (autoarm && armed && getflag(F_ARM_BORDER) && !checkradio && KXlook == LF_MOTIF)) {
            if (standardface)
                drawstandardbutton(dc, r);
            else if (KXlook != LF_MOTIF && isdefault && bw == 2) {
                setforeground(dc, DI_BOTTOM, false, false);
                dc->drawrect(r);
            } else
                draw3d(dc, r, showborder ? 3 : 0, uint16_t(bw));
        } else if (showborder || (KXlook == LF_MOTIF && armborder)) {
            if (standardface)
                drawstandardbutton(dc, r);
            else
                draw3d(dc, r, bw >= r.height ? 3 : 0, uint16_t(bw));
        } else if (themeid(8) && (armed || focused) && !ownback && autoarm) {
            KXWidgetInfo info;
            info.type = 55;
            getwidgetthemeinfo(info);
            KXcurtheme->drawwidget(dc, info, r);
        }
    } else if (style == BS_ROUNDRECT) {
        if (bw > 0) {
            // The line attributes belong to the context and would change the lines of the parts
            // drawn later, so width 0 is put back after the frame. A border of 1 is itself drawn
            // with width 0.
            dc->setlineatts(uint16_t(bw - 1), KX_LINE_SOLID, 0, 2);
            setforeground(dc, DI_FORE, false, false);
            dc->drawroundrect(inset(r, bw / 2), 15);
            dc->setlineatts(0, KX_LINE_SOLID, 0, 2);
        }
    } else if (menu) {
        if (menumode == WM_PULLDOWN) {
            if (showborder || (armed && (KXlook == LF_MOTIF || themeid(8))))
                drawpulldown(dc, r);
        } else if (option) {
            drawoption(dc, r, labelclip);
        } else if (tabbed) {
            // drawtabs takes r by reference and, outside the Macintosh family, leaves it as the
            // pane below the tabs; what follows then works with that smaller rectangle.
            drawtabs(dc, r);
        } else if (combo) {
            // The entry field of a combo box is the label's place; the arrow is at the right.
            drawcombo(dc, r);
            // The entry field shows the text itself, so the label, icon and focus steps are
            // skipped. Without a field the code goes on and draws the label as for other menus.
            if (entry != nullptr) {
                entry->draw(dc, dirty, false);
                // This early return has to finish the drawing just as the end of the method does:
                // a change to the one belongs in the other too, or begin stays without its end.
                if (!isoffscreen) {
                    dc->end();
                    if (state & CS_SELECTED)
                        drawselected(dc, KXselectioncolor);
                }
                return;
            }
        }
    } else if (style == BS_OVAL) {
        if (hiliteborder || showborder || armborder) {
            setforeground(dc, DI_FORE, false, false);
            dc->drawarc(r, 0, 360);
        }
    }

    // The label's colour.
    if (!disabled) {
        // On a hilited face the label takes the background colour with the hilite flag. Otherwise
        // it takes the foreground, reversed together with the face; the Windows standard button is
        // left out because it shifts its label instead of reversing.
        if ((menuhilite && focused && !menuopen) ||
            (standardface && hilited && !KXaqua && !themeid(6) && !themeid(8)) ||
            (menu && KXlook != LF_MOTIF && opaque && armed && !showborder))
            setforeground(dc, DI_BACK, false, true);
        else
            setforeground(dc, DI_FORE,
                          ((hilited && getflag(F_HILITE_FILL)) || (armed && getflag(F_ARM_FILL))) && opaque &&
                              !((style == BS_STANDARD && KXlook == LF_WIN95) || KXaqua),
                          false);
    } else if (KXlook == LF_MOTIF) {
        // Only the fill style changes to stippled; the current pattern and origin are read first
        // and handed back. The stipple stays on through the label and the icon beside it and is
        // taken off after the label block.
        setforeground(dc, DI_FORE, false, false);
        uint16_t fs;
        drawable *pattern;
        int16_t px, py;
        dc->getfillstyle(fs, pattern, px, py);
        dc->setfillstyle(KX_FILL_STIPPLED, pattern, px, py);
    } else if (macfamily()) {
        gray(dc);
    } else {
        setforeground(dc, DI_TOP, false, false);
    }

    // The label, the icon beside it and the name in the label-width strip.
    bool icondrawn = false;
    // The icon follows the state the drawing shows.
    reseticon();
    KXImage *icon = showicon ? getshownicon() : nullptr;
    std::string text = getlabeltext();
    // The name in the label strip and the Windows focus rectangle are drawn inside this block too,
    // so a button with no visible label gets neither.
    if (getflag(F_BUTTON_SHOW_NAME) && !text.empty() && menuitemkind != 2 && font != nullptr) {
        std::vector<std::string_view> lines;
        std::vector<size_t> offsets;
        // No more lines than could show in the button.
        size_t maxlines = size_t(rect.height) / std::max<uint16_t>(lineheight, 1) + 2;
        splitlines(text, maxlines, lines, offsets);
        // Counts all lines of the text, not just those split off, so that the block is centred by
        // its full height. The cap keeps the product with an ordinary line height well inside 32
        // bits.
        size_t total = 1 + size_t(std::count(text.begin(), text.end(), '\n'));
        int32_t nlines = int32_t(std::min<size_t>(total, 65535));
        int32_t x = r.x + leftmargin - 2 + bw;
        // The first baseline of a block centred on cy. With cy = 50, a line height of 16, ascent
        // 11 and descent 3, two lines start at 50 - 16 + 11 + 3 - 2 = 46 and the next is at 62; a
        // single line sits at 54.
        int32_t y = cy - (nlines * lineheight) / 2 + ascent + descent - 2;
        int32_t th = nlines == 1 ? ascent : nlines * lineheight;
        uint16_t align = flags & 0x600;
        if (icon != nullptr) {
            // A centred label goes to the bottom with the icon above it: at cy = 50 and a one-line
            // text of ascent 11 the icon's centre rises to 44. Otherwise the icon takes the side
            // opposite the text: left for a right-aligned label, right for a left-aligned one.
            if (align == F_ALIGN_CENTER) {
                cy = cy - th / 2 - 1;
                y = r.y + r.height - bottommargin - th + ascent - descent - 1;
            } else if (align == 0x400) {
                cx = r.x + leftmargin + icon->getrect().width / 2;
            } else {
                cx = r.x + r.width - rightmargin - icon->getrect().width / 2;
            }
            const KXRectangle &ir = icon->getrect();
            icon->drawme(dc, 0, 0, ir.width, ir.height, int16_t(cx + pshift - ir.width / 2),
                         int16_t(cy + pshift - ir.height / 2));
            // Keeps the step at the end from drawing the icon a second time.
            icondrawn = true;
        }
        // Kept aside because the loop moves y on, while the name strip and the focus rectangle
        // need the first line's position.
        const int32_t firstbaseline = y;
        dc->setfont(fname, fsize, fstyle, font);
        // Limits the text to the damaged area and to the part free of the option arrow. The clip
        // goes back to dirty after the loop, since the remaining parts may lie outside labelclip.
        KXRectangle clip = KXU_intersect_rect(dirty, labelclip);
        dc->setclip(clip);
        int32_t lastx = x, lasttw = 0;
        int32_t bottom = rect.y + rect.height + ascent;
        // y - ascent is the top of the line. The extra ascent in bottom lets a line or so too many
        // through, which the clip hides, and spares the work for lines far below the button.
        for (size_t i = 0; i < lines.size() && y - ascent < bottom; i++) {
            std::string line(lines[i]);
            int32_t tw = width(dc, font, line);
            if (align == F_ALIGN_CENTER) {
                // The menu arrows at the right push the centre to the left. In the Macintosh and
                // Windows looks an option menu replaces that estimate with the true middle of the
                // narrowed clip, so drawoption must have run before.
                x = cx - tw / 2;
                if (combo || option)
                    x -= optionrect.width;
                if (option && (KXlook == LF_MAC || KXlook == LF_WIN95))
                    x = labelclip.x + (int32_t(labelclip.width) - leftmargin) / 2 - tw / 2;
                if (cascade)
                    x -= r.height / 2;
            } else if (align == 0x400) {
                // The -bw + 2 mirrors the -2 + bw of the left-aligned start. An option menu keeps
                // 24 pixels free for its arrow, a cascade a square as wide as the button is high.
                x = r.x + r.width - rightmargin - tw - bw + 2;
                if (option)
                    x -= 2 * optionrect.width;
                if (cascade)
                    x -= r.height;
            } else if (i == 0) {
                // For left-aligned text x carries over from line to line, so the room for the mark
                // is added once, on the first line; adding it on each would make a staircase. With
                // a left margin of 4 and a border of 2 the box covers pixels 2 to 14 of r and the
                // Windows label starts at 20.
                if (checkradio && !showicon) {
                    if (KXlook == LF_WIN95) {
                        x += leftmargin + 12;
                        y += 1;
                    } else
                        x += leftmargin + 13;
                }
                if (KXaqua && themeid(7) && ((standardface && style == BS_STANDARD) || option))
                    x += 5;
            }
            // Disabled Windows text looks engraved: a light copy one pixel down and to the right,
            // then the dark text over it. The light colour is already set on entry to the loop.
            if (disabled && KXlook == LF_WIN95) {
                drawlabel(dc, x + 1, y + 1, tw, r, line, offsets[i], font, fstyle);
                if (cascade)
                    drawcascade(dc, rc(r.x + 1, r.y + 1, r.width, r.height));
                setforeground(dc, DI_BOTTOM, false, false);
            }
            drawlabel(dc, x + pshift, y + pshift, tw, r, line, offsets[i], font, fstyle);
            if (cascade)
                drawcascade(dc, r);
            // The light colour has to be back before the next line, whose first copy is drawn
            // without setting a colour.
            if (disabled && KXlook == LF_WIN95)
                setforeground(dc, DI_TOP, false, false);
            lastx = x;
            lasttw = tw;
            y += lineheight;
        }
        dc->setclip(dirty);
        if (labelwidth > 0 && getname() != nullptr && *getname() != '\0') {
            // Placed from rect.x and not r.x, because r begins to the right of this strip. It
            // shares the baseline of the label's first line.
            std::string name(getname());
            dc->drawtext(int16_t(rect.x + leftmargin), int16_t(firstbaseline), name.data(),
                         uint16_t(std::min(name.size(), MAX_LINE)), font, 0, false);
        }
        // The Windows focus rectangle, dotted.
        if (KXlook == LF_WIN95 && focused && !autoarm && !menuhilite) {
            // A check box or radio button with one line has the rectangle tight around its text,
            // taken from the position the loop left behind. Other buttons get it 3 pixels inside
            // the frame.
            KXRectangle f = checkradio && nlines == 1
                                ? rc(lastx - 1, firstbaseline - ascent, lasttw + 2, ascent + descent)
                                : inset(r, 3);
            setforeground(dc, DI_BACK, false, false);
            // The opaque stipple mixes foreground and background, which makes the dots. Both
            // settings live in the context, so they are put back once the four one-pixel edges are
            // filled.
            dc->setbackground(dc->getblack());
            dc->setfillstyle(KX_FILL_OPAQUE_STIPPLED, nullptr, 0, 0);
            dc->fillrect(rc(f.x, f.y, f.width, 1));
            dc->fillrect(rc(f.x, f.y + f.height - 1, f.width, 1));
            dc->fillrect(rc(f.x, f.y, 1, f.height));
            dc->fillrect(rc(f.x + f.width - 1, f.y, 1, f.height));
            dc->setbackground(KXColor{0, 0, 0, 0});
            dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
        }
    }
    if (disabled && KXlook == LF_MOTIF)
        dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);

    // The tick and the dot.
    if (checkradio && !showicon && (hilited || !getflag(F_SHOW_HILITE))) {
        if (style == BS_CHECKBOX)
            drawcheck(dc, r, menuhilite);
        else
            drawradio(dc, r, menuhilite);
    }

    // An icon without a label, centred.
    if (!icondrawn && icon != nullptr) {
        const KXRectangle &ir = icon->getrect();
        icon->drawme(dc, 0, 0, ir.width, ir.height, int16_t(cx + pshift - ir.width / 2),
                     int16_t(cy + pshift - ir.height / 2));
    }

    if (!isoffscreen) {
        dc->end();
        if (state & CS_SELECTED)
            drawselected(dc, KXselectioncolor);
    }
}

// Draws one line from x on the baseline y in the colour the caller has set, and changes no colour
// itself; that is what lets draw call it twice for engraved text. offset is where the line starts
// in the whole label and serves to find the mnemonic.
void KXButton::drawlabel(KXContext *dc, int32_t x, int32_t y, int32_t tw, const KXRectangle &r,
                         const std::string &line, size_t offset, KXFontStruct *font, uint16_t fontstyle)
{
    const bool option = (flags & F_BUTTON_STYLE) == BS_MENU && menumode == WM_OPTION;
    if (option && KXlook != LF_WIN95)
        x += 2;
    if (KXaqua && themeid(7) && ((flags & F_BUTTON_STYLE) == BS_STANDARD || option))
        y -= 1;
    dc->drawtext(int16_t(x), int16_t(y), line.data(), uint16_t(line.size()), font, 0, false);
    if (!acceltext.empty()) {
        std::string_view a(acceltext.data(), std::min(acceltext.size(), MAX_LINE));
        int32_t aw = width(dc, font, a);
        int32_t edge = r.x + r.width - rightmargin;
        // With a default right margin the accelerator ends at the margin. A margin set wider acts
        // as a column of its own: with the right side at 200, a margin of 60 and text 30 wide it
        // starts at 140, not at 110, so accelerators of equal buttons line up at their left.
        int32_t ax = rightmargin == KXControl::defaultmargin || menuitemkind == 1 ? edge - aw : edge;
        dc->drawtext(int16_t(ax), int16_t(y), a.data(), uint16_t(a.size()), font, 0, false);
    }
    // This bit draws a line one pixel below the baseline, the next one a line half the ascent
    // above it. Both span tw, so tw must be the width of this very line.
    if (fontstyle & 0x1000)
        dc->drawline(int16_t(x), int16_t(y + 1), int16_t(x + tw), int16_t(y + 1));
    if (fontstyle & 0x2000) {
        int32_t sy = y - (font != nullptr ? font->ascent : 0) / 2;
        dc->drawline(int16_t(x), int16_t(sy), int16_t(x + tw), int16_t(sy));
    }
    if (mnemonic != 0 && KXlook != LF_MAC &&
        !(KXcurtheme != nullptr && KXcurtheme->getthemefamilyid() == LF_MAC)) {
        // The mnemonic is a position in the whole label counted from 1, with 0 for none. In
        // "Save\nAll" the value 6 is past the 4 letters of the first line; for the second, at
        // offset 5, it gives i = 0, the A. Testing m > offset first keeps the unsigned subtraction
        // from wrapping.
        size_t m = mnemonic;
        if (m > offset && m - offset <= line.size()) {
            size_t i = m - offset - 1;
            int32_t x1 = x + dc->textwidth(font, line.data(), uint16_t(i), false);
            int32_t w1 = dc->textwidth(font, line.data() + i, 1, false);
            dc->drawline(int16_t(x1), int16_t(y + mnemonicoffset), int16_t(x1 + w1),
                         int16_t(y + mnemonicoffset));
        }
    }
}

// Draws the face settled on by standardface, either as a theme widget or with the Macintosh lines.
// The theme branch draws it whole and returns; the other adds lines to the face draw has already
// filled.
void KXButton::drawstandardbutton(KXContext *dc, const KXRectangle &r)
{
    uint32_t type =
        (flags & F_BUTTON_STYLE) == BS_STANDARD ? WTHEME_TYPE_PUSHBUTTON : WTHEME_TYPE_BEVELBUTTON;
    if (KXT_supports(type)) {
        KXWidgetInfo info;
        info.type = type;
        getwidgetthemeinfo(info);
        // Added after getwidgetthemeinfo, which would have overwritten it.
        if (state & CS_SHOW_DEFAULT)
            info.state |= WTHEME_STATE_DEFAULT;
        // Tells the theme that a button, not necessarily this one, has the focus while a mouse
        // button is down in the same stack.
        if (KXmousestackptr != nullptr && KXmousestackptr == getstack() && KXbuttonstate != 0 &&
            KXControl::focused != nullptr && KXControl::focused->gettype() == CT_BUTTON)
            info.state |= WTHEME_STATE_CONTROL_PRESSED;
        KXcurtheme->drawwidget(dc, info, r);
        // The native theme's default push button pulses: each drawing on the screen arms the
        // next one.
        if ((info.state & WTHEME_STATE_DEFAULT) && !(info.state & WTHEME_STATE_PRESSED) &&
            KXcurtheme->getthemeid() == 7 && KXaqua && dc->gettype() == KX_CONTEXT_SCREEN &&
            !getflag(F_DISABLED) && (flags & F_BUTTON_STYLE) == BS_STANDARD)
            KXscreen_addtimer(this, KXM_internal, 80);
        return;
    }
    // A disabled button keeps just the grey outline, without any bevel.
    drawmacborder(dc, r);
    if (getflag(F_DISABLED))
        return;
    const int32_t L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
    // Being hilited swaps the two shades at the bottom and right and leaves out the light line at
    // the top and left, so the face looks sunk. For a button of 60 by 20 at the origin the inner
    // shade runs at y = 17 and x = 57, the outer at 18 and 58, and the outline at 19 and 59.
    const bool hilited = (state & CS_HILITED) != 0;
    if (hilited)
        macgrey(dc);
    else
        setforeground(dc, DI_BOTTOM, false, false);
    polyline(dc, {pt(L + 1, B - 3), pt(R - 4, B - 3), pt(R - 4, B - 4), pt(R - 3, B - 4), pt(R - 3, T + 1)});
    if (!hilited) {
        setforeground(dc, DI_TOP, false, false);
        polyline(dc,
                 {pt(L + 2, B - 3), pt(L + 2, T + 2), pt(L + 3, T + 3), pt(L + 2, T + 2), pt(R - 3, T + 2)});
    }
    if (hilited)
        setforeground(dc, DI_BOTTOM, false, false);
    else
        macgrey(dc);
    polyline(dc, {pt(L + 2, B - 2), pt(R - 3, B - 2), pt(R - 3, B - 3), pt(R - 2, B - 3), pt(R - 2, T + 2)});
}

void KXButton::drawmacborder(KXContext *dc, const KXRectangle &r)
{
    // R and B lie one past the last column and row, so the outline's far sides are at R - 1 and B
    // - 1. The corners are cut by 2 pixels and the first point is repeated to close the shape.
    const int32_t L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
    if (getflag(F_DISABLED))
        gray(dc);
    else
        black(dc);
    polyline(dc, {pt(L + 2, T), pt(R - 3, T), pt(R - 1, T + 2), pt(R - 1, B - 3), pt(R - 3, B - 1),
                  pt(L + 2, B - 1), pt(L, B - 3), pt(L, T + 2), pt(L + 2, T)});
}

// Draws the ring in the outer 3 pixels that draw takes off r afterwards. A disabled button shows
// the outline alone but gives up the same room, so its frame does not jump when it is enabled.
void KXButton::drawmacdefault(KXContext *dc, const KXRectangle &r)
{
    const int32_t L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
    if (getflag(F_DISABLED))
        gray(dc);
    else
        black(dc);
    polyline(dc, {pt(L + 3, T), pt(R - 4, T), pt(R - 1, T + 3), pt(R - 1, B - 4), pt(R - 4, B - 1),
                  pt(L + 3, B - 1), pt(L, B - 4), pt(L, T + 3), pt(L + 3, T)});
    if (getflag(F_DISABLED))
        return;
    setforeground(dc, DI_BOTTOM, false, false);
    // At the corners this line steps past the 3 pixels of the ring, for instance to (L + 3, T +
    // 3). That is the place the cut corner of the button's own outline leaves free.
    polyline(dc, {pt(L + 4, T + 2), pt(R - 5, T + 2), pt(R - 5, T + 3), pt(R - 4, T + 3), pt(R - 4, T + 4),
                  pt(R - 3, T + 3), pt(R - 3, B - 4), pt(R - 4, B - 5), pt(R - 4, B - 4), pt(R - 5, B - 4),
                  pt(R - 4, B - 3), pt(L + 2, B - 3), pt(L + 4, B - 4), pt(L + 3, B - 4), pt(L + 3, B - 5),
                  pt(L + 2, B - 4), pt(L + 2, T + 4), pt(L + 3, T + 4), pt(L + 3, T + 3), pt(L + 4, T + 3)});
    macgrey(dc);
    polyline(dc, {pt(L + 3, B - 2), pt(R - 4, B - 2), pt(R - 2, B - 4), pt(R - 2, T + 3)});
}

void KXButton::drawpulldown(KXContext *dc, const KXRectangle &r)
{
    // No border width means no frame at all, not even the theme's. A button with its own
    // background colour or pattern skips the theme as well and gets the plain 3D frame.
    if (borderwidth == 0)
        return;
    uint16_t index;
    if (KXT_supports(WTHEME_TYPE_PULLDOWN) && !getcindex(DI_BACK, index) && !getpindex(DI_BACK, index)) {
        KXWidgetInfo info;
        info.type = WTHEME_TYPE_PULLDOWN;
        getwidgetthemeinfo(info);
        KXcurtheme->drawwidget(dc, info, r);
        return;
    }
    draw3d(dc, r, 0, borderwidth);
}

void KXButton::drawcascade(KXContext *dc, const KXRectangle &r)
{
    const int32_t T = r.y, R = r.x + r.width;
    if (KXlook == LF_MOTIF) {
        // The triangle follows the button's height. At a height of 24 the tip is at (R - 7, T +
        // 12) and the other two corners are at (R - 16, T + 8) and (R - 16, T + 16).
        int32_t q = r.height / 4, h2 = r.height / 2;
        KXPoint p[3];
        p[0] = pt(R - q - 1, T + h2);
        p[1] = pt(p[0].x - h2 + 3, T + h2 - q + 2);
        p[2] = pt(p[1].x, T + h2 + q - 2);
        bool rev = (state & (CS_ARMED | CS_KFOCUSED)) != 0;
        if (rev) {
            setforeground(dc, DI_HILITE, false, false);
            dc->fillpolygon(p, 3);
        }
        // Each pass draws the outline one pixel further out, so the bevel grows outward to
        // borderwidth lines; the count stops at 64. The sides through p[1] get the top shade and
        // the one from p[0] to p[2] the bottom shade, exchanged while the item is armed or
        // focused.
        for (int i = 0; i < borderwidth && i < 64; i++) {
            setforeground(dc, DI_TOP, rev, false);
            dc->drawlines(p, 3, false);
            setforeground(dc, DI_BOTTOM, rev, false);
            dc->drawline(p[0].x, p[0].y, p[2].x, p[2].y);
            p[0].x++;
            p[1].x--;
            p[1].y--;
            p[2].x--;
            p[2].y++;
        }
    } else {
        int32_t y = T + r.height / 2;
        // Filled in whatever foreground the caller has set, so the arrow matches the label. It
        // also lets draw engrave a disabled arrow with two calls in two colours.
        KXPoint p[3] = {pt(R - 9, y), pt(R - 13, y + 4), pt(R - 13, y - 4)};
        dc->fillpolygon(p, 3);
    }
    if (getflag(F_SHOW_BORDER) && !themeid(7))
        draw3d(dc, r, 0, borderwidth);
}

// The shade lines run along B and R, one pixel outside r, so callers pass a rectangle already
// inset from their frame.
void KXButton::drawmacpopup(KXContext *dc, const KXRectangle &r)
{
    const int32_t L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
    const bool open = (state & CS_MENU_OPEN) != 0;
    if (!getflag(F_DISABLED)) {
        draw3d(dc, r, open ? 2 : 0, 1);
        macgrey(dc);
        polyline(dc, {pt(L, B), pt(R - 1, B), pt(R - 1, B - 1), pt(R, B - 1), pt(R, T)});
    } else {
        gray(dc);
        dc->drawline(int16_t(L), int16_t(T - 1), int16_t(L), int16_t(B));
    }
    // Both arrows are three quarters of the width: for 16 pixels, q = 4 and the size is 12,
    // starting 2 in from the left, the upper one at T - 1 and the lower at T + 5.
    int32_t q = r.width / 4;
    uint16_t size = uint16_t(std::max(0, int32_t(r.width) - q));
    drawarrow(dc, int16_t(L + r.width / 8), int16_t(T - 1), size, AD_UP, false, open);
    drawarrow(dc, int16_t(L + r.width / 8), int16_t(T + q + 1), size, AD_DOWN, false, open);
}

// Draws the box and arrow around the text, not the text. drawoption calls it too for the Windows
// look, so a change here shows in option menus as well.
void KXButton::drawcombo(KXContext *dc, const KXRectangle &r)
{
    const int32_t L = r.x, T = r.y, R = r.x + r.width;
    const int32_t bw = borderwidth;
    const bool open = (state & CS_MENU_OPEN) != 0;
    if (KXT_supports(WTHEME_TYPE_COMBO)) {
        KXWidgetInfo info;
        info.type = WTHEME_TYPE_COMBO;
        getwidgetthemeinfo(info);
        // Set after getwidgetthemeinfo, which clears both fields.
        info.datatype = WTHEME_DATA_OBJECT;
        info.data = this;
        KXcurtheme->drawwidget(dc, info, r);
        return;
    }
    if (KXlook == LF_MAC) {
        // The field and the square arrow box leave a gap of 2 pixels: for 120 by 22 the field is
        // 96 wide and the box covers 98 to 119.
        drawborder(dc, rc(L, T, int32_t(r.width) - r.height - 2, r.height), 1);
        KXRectangle a = rc(R - r.height, T, r.height, r.height);
        setforeground(dc, DI_BACK, open, false);
        dc->fillrect(a);
        drawmacborder(dc, a);
        drawmacpopup(dc, inset(a, 2));
    } else if (KXlook == LF_WIN95) {
        // The arrow square lies inside the border: for 120 by 22 and a border of 2 it starts at
        // 100, is 18 wide and ends at the inner edge of the frame drawn next.
        drawarrow(dc, int16_t(R - r.height + bw), int16_t(T + bw),
                  uint16_t(std::max(0, int32_t(r.height) - 2 * bw)), AD_DOWN, true, open);
        draw3d(dc, r, 2, uint16_t(bw));
    } else {
        setforeground(dc, DI_BACK, false, false);
        dc->fillrect(rc(R - r.height, T, r.height, r.height));
        drawarrow(dc, int16_t(R - r.height + bw), int16_t(T + 2 * bw + 1),
                  uint16_t(std::max(0, int32_t(r.height) - 2 * bw - 6)), AD_DOWN, true, open);
        draw3d(dc, r, 2, uint16_t(bw));
    }
}

// Besides drawing, this hands back in labelclip the part of the control the label may use. draw
// centres and clips by it, so each look has to take off the width of its own arrow.
void KXButton::drawoption(KXContext *dc, const KXRectangle &r, KXRectangle &labelclip)
{
    const int32_t T = r.y, R = r.x + r.width;
    const int32_t bw = borderwidth;
    labelclip = rect;
    if (KXT_supports(WTHEME_TYPE_OPTIONBUTTON)) {
        KXWidgetInfo info;
        info.type = WTHEME_TYPE_OPTIONBUTTON;
        getwidgetthemeinfo(info);
        labelclip.width = uint16_t(std::max(0, int32_t(labelclip.width) - KXcurtheme->getmetric(12)));
        KXcurtheme->drawwidget(dc, info, rect);
        return;
    }
    if (KXlook == LF_MAC) {
        // The right end of the inset rectangle is split off as a square for the popup arrows. For
        // 100 by 22 the face is 78 by 20 with the square beside it, and the label clip loses 22.
        KXRectangle face = inset(r, 1);
        face.width = uint16_t(std::max(0, int32_t(face.width) - face.height));
        if (!getflag(F_DISABLED))
            draw3d(dc, face, (state & CS_MENU_OPEN) ? 2 : 0, 1);
        drawmacborder(dc, r);
        drawmacpopup(dc, inset(rc(face.x + face.width, face.y, face.height, face.height), 1));
        labelclip.width = uint16_t(std::max(0, int32_t(labelclip.width) - r.height));
    } else if (KXlook == LF_WIN95) {
        drawcombo(dc, r);
        // Takes 4 pixels at the left and the arrow square at the right: a control of 100 by 22
        // gets a clip from 4 that is 74 wide and ends at 78, where the square begins.
        labelclip.x = int16_t(labelclip.x + 4);
        labelclip.width = uint16_t(std::max(0, int32_t(labelclip.width) - (r.height + 4)));
    } else {
        // Centres the 8 pixel high bar. With R = 100 and a border of 2 it runs from 82 to 94, and
        // the clip, shortened by 27, ends at 73. The 8 and the 12 have to agree with the size
        // given to optionrect at its definition.
        optionrect.y = int16_t(T + (int32_t(r.height) - 8) / 2);
        optionrect.x = int16_t(R - 12 - 6 - bw + 2);
        if (!getflag(F_3D)) {
            drawborder(dc, optionrect, 2);
            drawborder(dc, r, uint16_t(bw));
        } else {
            draw3d(dc, optionrect, 0, 2);
            draw3d(dc, r, 0, uint16_t(bw));
        }
        labelclip.width = uint16_t(std::max(0, int32_t(labelclip.width) - (bw + 25)));
    }
}

// menuhilite comes from draw and lets the tick turn white on a hilited menu item. The box is 13 by
// 13 and centred in the height: at a height of 23 it starts 6 pixels down.
void KXButton::drawcheck(KXContext *dc, const KXRectangle &r, bool menuhilite)
{
    const int32_t L = r.x, T = r.y;
    KXRectangle box = rc(L + leftmargin - 2, T + 1 + (int32_t(r.height) - 13) / 2, 13, 13);
    const bool autoarm = getflag(F_AUTO_ARM);
    const bool hilited = (state & CS_HILITED) != 0;
    const bool disabled = getflag(F_DISABLED);
    uint16_t index;
    const bool ownback = getcindex(DI_BACK, index) || getpindex(DI_BACK, index);
    // Auto-arming boxes pass the theme by, as they look like menu items with a bare tick.
    if (KXT_supports(WTHEME_TYPE_CHECKBOX) && !autoarm) {
        KXWidgetInfo info;
        info.type = WTHEME_TYPE_CHECKBOX;
        getwidgetthemeinfo(info);
        KXcurtheme->drawwidget(dc, info, themeid(7) ? rect : box);
        return;
    }
    KXRectangle inner = inset(box, 2);
    bool tick = false;
    if (KXlook == LF_MAC && !autoarm) {
        KXRectangle b = rc(box.x + 1, box.y + 1, 10, 10);
        // The disabled Macintosh box is an empty grey outline and returns before the tick, so it
        // does not show whether it is set.
        if (disabled) {
            gray(dc);
            dc->drawrect(b);
            return;
        }
        if (pressedinside()) {
            macgrey(dc);
            dc->fillrect(b);
            draw3d(dc, b, 2, 1);
        } else {
            setforeground(dc, DI_BACK, false, false);
            dc->fillrect(b);
            draw3d(dc, b, 0, 1);
        }
        if (hilited) {
            int32_t x = b.x, y = b.y;
            black(dc);
            polyline(dc, {pt(x + 1, y + 4), pt(x + 4, y + 7), pt(x + 11, y), pt(x + 10, y), pt(x + 4, y + 6),
                          pt(x + 2, y + 4)});
            setforeground(dc, DI_SHADOW, false, false);
            polyline(dc, {pt(x + 2, y + 6), pt(x + 4, y + 8), pt(x + 5, y + 8), pt(x + 12, y + 1)});
            macgrey(dc);
            polyline(dc, {pt(x + 4, y + 8), pt(x + 11, y + 1)});
        }
        // The outline comes last because the tick and its shadow reach past the 10 pixel box and
        // cross its right side; drawn earlier, it would be broken by the lighter strokes.
        black(dc);
        dc->drawrect(inset(b, -1));
        return;
    }
    if (KXlook == LF_WIN95 && !autoarm) {
        draw3d(dc, box, 2, 2);
        if (ownback)
            setforeground(dc, DI_BACK, false, false);
        else if (pressedinside())
            gray(dc);
        else
            KXC_solid(dc, dc->getwhite());
        // A disabled box keeps the background it stands on, but its tick is still drawn below.
        if (!disabled)
            dc->fillrect(inner);
        tick = true;
    } else if ((KXlook == LF_MAC || KXlook == LF_WIN95) && autoarm) {
        tick = true;
    } else if (KXlook == LF_MOTIF) {
        // The Motif box has no tick: a set box changes its bevel and reverses its fill, so the
        // method returns before the tick.
        box.x = int16_t(box.x + 2);
        box.y = int16_t(box.y - 1);
        if (!getflag(F_3D))
            drawborder(dc, box, 2);
        else
            draw3d(dc, box, hilited ? 2 : 0, 2);
        setforeground(dc, DI_BACK, hilited, false);
        dc->fillrect(inset(box, 2));
        return;
    }
    if (tick && hilited) {
        int32_t x = inner.x, y = inner.y;
        if (menuhilite && (state & CS_ARMED))
            KXC_solid(dc, dc->getwhite());
        else
            black(dc);
        // One line passes over the tick three times, a pixel lower each time: from (1, 3) by (3,
        // 5) to (7, 1), back one lower, and out again two lower. This gives a stroke 3 pixels
        // high.
        polyline(dc,
                 {pt(x + 1, y + 3), pt(x + 3, y + 5), pt(x + 7, y + 1), pt(x + 7, y + 2), pt(x + 3, y + 6),
                  pt(x + 1, y + 4), pt(x + 1, y + 5), pt(x + 3, y + 7), pt(x + 7, y + 3)});
    }
}

// X is the left margin and Y the middle of the button's height, and the marks are drawn relative
// to them. As with check boxes, an auto-arming button passes the theme by and in the Macintosh and
// Windows looks shows a bare dot without a ring.
void KXButton::drawradio(KXContext *dc, const KXRectangle &r, bool menuhilite)
{
    const int32_t X = r.x + leftmargin, Y = r.y + r.height / 2;
    const bool autoarm = getflag(F_AUTO_ARM);
    const bool hilited = (state & CS_HILITED) != 0;
    const bool disabled = getflag(F_DISABLED);
    uint16_t index;
    const bool ownback = getcindex(DI_BACK, index) || getpindex(DI_BACK, index);
    const bool ownhilite = getcindex(DI_HILITE, index) || getpindex(DI_HILITE, index);
    if (KXT_supports(WTHEME_TYPE_RADIOBUTTON) && !autoarm) {
        KXWidgetInfo info;
        info.type = WTHEME_TYPE_RADIOBUTTON;
        getwidgetthemeinfo(info);
        KXRectangle box = rc(r.x + leftmargin - 2, r.y + 1 + (int32_t(r.height) - 13) / 2, 13, 13);
        KXcurtheme->drawwidget(dc, info, themeid(7) ? rect : box);
        return;
    }
    if (KXlook == LF_MAC && !autoarm && !disabled) {
        // The Macintosh radio marks: a ring 12 pixels across centred on (X + 4, Y), grey while
        // pressed inside, with a dot when hilited.
        KXRectangle ring = rc(X + 4 - 6, Y - 6, 12, 12);
        if (pressedinside())
            macgrey(dc);
        else
            KXC_solid(dc, dc->getwhite());
        dc->fillarc(ring, 0, 360);
        black(dc);
        dc->drawarc(ring, 0, 360);
        if (hilited)
            dc->fillarc(rc(X + 4 - 3, Y - 3, 6, 6), 0, 360);
        return;
    }
    bool dot = false;
    // Shared by the disabled Macintosh ring and the Windows ring. The first uses gray for both
    // arcs and returns without a dot; the second shades the upper left dark and the lower right
    // light, so the ring looks sunk.
    if ((KXlook == LF_MAC && disabled && !autoarm) || (KXlook == LF_WIN95 && !autoarm)) {
        if (disabled && KXlook == LF_MAC)
            gray(dc);
        else
            setforeground(dc, DI_BOTTOM, false, false);
        polyline(dc, {pt(X, Y + 3), pt(X, Y + 2), pt(X - 1, Y + 1), pt(X - 1, Y - 2), pt(X, Y - 3),
                      pt(X, Y - 4), pt(X + 1, Y - 5), pt(X + 2, Y - 5), pt(X + 3, Y - 6), pt(X + 6, Y - 6),
                      pt(X + 7, Y - 5), pt(X + 8, Y - 5)});
        if (!(disabled && KXlook == LF_MAC))
            setforeground(dc, DI_TOP, false, false);
        polyline(dc, {pt(X + 1, Y + 4), pt(X + 2, Y + 4), pt(X + 3, Y + 5), pt(X + 6, Y + 5),
                      pt(X + 7, Y + 4), pt(X + 8, Y + 4), pt(X + 9, Y + 3), pt(X + 9, Y + 2),
                      pt(X + 10, Y + 1), pt(X + 10, Y - 2), pt(X + 9, Y - 3), pt(X + 9, Y - 4)});
        if (KXlook == LF_MAC)
            return;
        black(dc);
        polyline(dc,
                 {pt(X + 1, Y + 2), pt(X, Y + 1), pt(X, Y - 2), pt(X + 1, Y - 3), pt(X + 1, Y - 4),
                  pt(X + 2, Y - 4), pt(X + 3, Y - 5), pt(X + 6, Y - 5), pt(X + 7, Y - 4), pt(X + 8, Y - 4)});
        if (ownback)
            setforeground(dc, DI_BACK, false, false);
        else if (pressedinside())
            gray(dc);
        else
            KXC_solid(dc, dc->getwhite());
        if (!disabled) {
            KXPoint p[9] = {pt(X + 1, Y + 1), pt(X + 1, Y - 2), pt(X + 3, Y - 4),
                            pt(X + 6, Y - 4), pt(X + 8, Y - 2), pt(X + 8, Y + 1),
                            pt(X + 6, Y + 3), pt(X + 3, Y + 3), pt(X + 1, Y + 1)};
            dc->fillpolygon(p, 9);
            // Traces the polygon in the same colour, so its edge pixels are covered whatever the
            // fill leaves out.
            dc->drawlines(p, 9, false);
        }
        dot = true;
    } else if (KXlook == LF_MAC && autoarm) {
        dot = true;
    } else if (KXlook == LF_MOTIF) {
        KXPoint p[5] = {pt(X, Y - 1), pt(X + 6, Y - 6), pt(X + 12, Y - 1), pt(X + 6, Y + 5), pt(X + 1, Y)};
        setforeground(dc, DI_BACK, hilited, false);
        dc->fillpolygon(p, 5);
        // The diamond's corners move one pixel inward after each pass, which makes an edge 3
        // pixels thick. The first three points form the upper sides and the last three the lower
        // ones; when hilited the shades are reversed, and there is no dot.
        for (int i = 0; i < 3; i++) {
            if (getflag(F_3D)) {
                setforeground(dc, DI_TOP, hilited, false);
                dc->drawlines(p, 3, false);
                setforeground(dc, DI_BOTTOM, hilited, false);
                dc->drawlines(p + 2, 3, false);
            } else {
                setforeground(dc, DI_BORDER, false, false);
                dc->drawlines(p, 5, false);
            }
            p[0].x++;
            p[1].y++;
            p[2].x--;
            p[3].y--;
            p[4].x++;
        }
        return;
    }
    if (dot && hilited) {
        // The button's own hilite colour comes first, even when it is disabled. White is for a
        // hilited menu item, where black would be hard to see.
        if (ownhilite)
            setforeground(dc, DI_HILITE, false, false);
        else if (disabled)
            setforeground(dc, DI_BOTTOM, false, false);
        else if (menuhilite && (state & CS_ARMED))
            KXC_solid(dc, dc->getwhite());
        else
            black(dc);
        // Two crossing bars, 4 by 2 and 2 by 4, give a 4 by 4 dot without its corners.
        dc->fillrect(rc(X + 3, Y - 1, 4, 2));
        dc->fillrect(rc(X + 4, Y - 2, 2, 4));
    }
}

// Returns -1 without tabs or a font, and for a pointer outside the strip of lineheight + 8 pixels
// at the top or left of the first tab. To the right of the last tab it returns the number of tabs,
// so callers have to check the upper end before using the result as an index.
int32_t KXButton::getmousetab()
{
    if (!getflag(F_MENU_STRING) || menustring.empty())
        return -1;
    const char *fname = nullptr;
    uint16_t lineheight = 0, fsize = 0, fstyle = 0;
    KXFontStruct *font = nullptr;
    getfontatts(fname, lineheight, fsize, fstyle, font);
    if (font == nullptr)
        return -1;
    KXRectangle row = rc(rect.x, rect.y, rect.width, lineheight + 8);
    if (!KXU_point_in_rect(row, mx, my))
        return -1;
    std::vector<std::string_view> tabs;
    std::vector<size_t> offsets;
    splitlines(menustring, SIZE_MAX, tabs, offsets);
    // A newline at the end of the menu text closes the last tab and does not open another. An
    // empty line elsewhere still counts, which keeps the indices equal to those in drawtabs.
    if (!tabs.empty() && tabs.back().empty() && offsets.back() == menustring.size())
        tabs.pop_back();
    int32_t x = rect.x + 2;
    if (mx < x)
        return -1;
    for (size_t i = 0; i < tabs.size(); i++) {
        std::string_view name = tabs[i];
        // The parenthesis marks a disabled tab and is not shown, so it must not be measured. Such
        // a tab still takes its place and its index is returned like the others.
        if (!name.empty() && name[0] == '(')
            name.remove_prefix(1);
        int32_t tw = KXscreen->textwidth(font, name.data(), uint16_t(name.size()), false);
        if (KXcurtheme != nullptr)
            x += tw + KXcurtheme->getmetric(1) + KXcurtheme->getmetric(2) - KXcurtheme->getmetric(0);
        else if (KXlook == LF_WIN95)
            x += tw + (2 * (lineheight + 10)) / 3 + 7;
        else
            x += tw + 12;
        if (x > mx)
            return int32_t(i);
        if (x > rect.x + rect.width)
            break;
    }
    return int32_t(tabs.size());
}

// Draws the tabs from left to right, noting where the current one stands, and then the pane's
// frame with a gap under that tab. The frame has to come last, as it covers the lower ends of the
// other tabs.
void KXButton::drawtabs(KXContext *dc, KXRectangle &r)
{
    const char *fname = nullptr;
    uint16_t lineheight = 0, fsize = 0, fstyle = 0;
    KXFontStruct *font = nullptr;
    getfontatts(fname, lineheight, fsize, fstyle, font);
    if (font == nullptr)
        return;
    dc->setfont(fname, fsize, fstyle, font);
    const int32_t A = font->ascent;
    const bool mac = macfamily();
    const int32_t th = mac ? A + 8 : A + 10;
    const bool disabled = getflag(F_DISABLED);
    int32_t pressed = -1;
    // A tab looks pressed only while the pointer is on the tab where the press began. Past the
    // last tab the index equals the number of tabs and matches none in the loop.
    if (state & CS_MFOCUSED) {
        int32_t t = getmousetab();
        if (t == starttab)
            pressed = t;
    }
    const int32_t L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
    std::vector<std::string_view> tabs;
    std::vector<size_t> offsets;
    if (getflag(F_MENU_STRING))
        splitlines(menustring, SIZE_MAX, tabs, offsets);
    if (!tabs.empty() && tabs.back().empty() && offsets.back() == menustring.size())
        tabs.pop_back();
    // menuhistory counts from 1, so 0 gives -1 and no tab is current.
    const int32_t current = int32_t(menuhistory) - 1;
    int32_t x0 = r.x + 2;
    // These stay at -1 if no tab is current or if the loop stops at the right edge before reaching
    // it; the pane's top line is then drawn unbroken.
    int32_t c0 = -1, c7 = -1, ctw = 0; // the current tab's ends and its text width
    for (size_t i = 0; i < tabs.size() && x0 <= R; i++) {
        std::string_view name = tabs[i];
        bool tabdisabled = !name.empty() && name[0] == '(';
        if (tabdisabled)
            name.remove_prefix(1);
        int32_t tw = width(dc, font, name);
        bool iscurrent = int32_t(i) == current;
        int32_t lx, ly = T + A + 4;
        if (mac) {
            // The slanted sides take d pixels each. With an ascent of 12, th is 20 and d is 6; a
            // name 40 wide at x0 = 2 has its right foot at 64, and x0 moves on to 64, so
            // neighbouring tabs meet there.
            int32_t d = (th - 2) / 3;
            KXPoint p[8] = {pt(x0, T + th + 2),          pt(x0 + d, T + 3),
                            pt(x0 + d + 2, T + 1),       pt(x0 + d + 4, T),
                            pt(x0 + d + tw + 6, T),      pt(x0 + d + tw + 8, T + 1),
                            pt(x0 + d + tw + 10, T + 3), pt(x0 + 2 * d + tw + 10, T + th + 2)};
            if (iscurrent)
                setforeground(dc, DI_BACK, false, false);
            else if (int32_t(i) == pressed)
                macgrey(dc);
            else
                KXC_shadowfill(this, dc);
            dc->fillpolygon(p, 8);
            // The fill went 2 pixels below the row, but the outline stops at th. The pane's three
            // top lines later cover those pixels under the other tabs; under the current tab they
            // stay, so it runs into the pane.
            p[0].y = int16_t(T + th);
            p[7].y = int16_t(T + th);
            black(dc);
            dc->drawlines(p, 8, false);
            if (!iscurrent) {
                setforeground(dc, DI_BOTTOM, false, false);
                polyline(dc, {pt(x0 + 1, T + th), pt(x0 + d + 1, T + 3), pt(x0 + d + 2, T + 2),
                              pt(x0 + d + 4, T + 1), pt(x0 + d + tw + 5, T + 1), pt(x0 + d + tw + 7, T + 2),
                              pt(x0 + d + tw + 9, T + 3), pt(x0 + 2 * d + tw + 9, T + th)});
            }
            setforeground(dc, DI_TOP, false, false);
            polyline(dc, {pt(x0 + 2, T + th), pt(x0 + d + 1, T + 5), pt(x0 + d + 3, T + 3),
                          pt(x0 + d + 4, T + 2), pt(x0 + d + tw + 6, T + 2)});
            if (iscurrent) {
                c0 = x0;
                c7 = x0 + 2 * d + tw + 10;
                ctw = tw;
            }
            lx = x0 + th / 2 + 2;
            x0 += tw + 9 + (2 * th) / 3;
        } else {
            uint16_t index;
            if (iscurrent) {
                setforeground(dc, DI_BACK, false, false);
                // Reaches below the row on purpose, so that tab and pane join without a line
                // between them. The current tab is also drawn 2 pixels wider than the step to the
                // next one and overlaps it.
                dc->fillrect(rc(x0 + 1, T + 1, tw + 16, th + 2));
                setforeground(dc, DI_TOP, false, false);
                polyline(dc, {pt(x0, T + th), pt(x0, T + 2), pt(x0 + 2, T), pt(x0 + tw + 12, T)});
                setforeground(dc, DI_BOTTOM, false, false);
                polyline(dc, {pt(x0 + tw + 13, T + 2), pt(x0 + tw + 13, T + th)});
                black(dc);
                polyline(dc, {pt(x0 + tw + 13, T + 1), pt(x0 + tw + 14, T + 2), pt(x0 + tw + 14, T + th)});
                c0 = x0;
                ctw = tw;
            } else {
                if (getcindex(DI_SHADOW, index) || getpindex(DI_SHADOW, index))
                    setforeground(dc, DI_SHADOW, false, false);
                else
                    setforeground(dc, DI_BACK, false, false);
                dc->fillrect(rc(x0 + 3, T + 2, tw + 7, th - 3));
                setforeground(dc, DI_TOP, false, false);
                // The tab after the current one leaves out its left side, which would cut into the
                // current tab's right edge. The test for current >= 0 is needed because with no
                // current tab, current + 1 is 0 and the first tab would lose its side.
                if (int32_t(i) == current + 1 && current >= 0)
                    polyline(dc, {pt(x0 + 3, T + 3), pt(x0 + 4, T + 2), pt(x0 + tw + 11, T + 2)});
                else
                    polyline(dc, {pt(x0 + 2, T + th - 1), pt(x0 + 2, T + 4), pt(x0 + 4, T + 2),
                                  pt(x0 + tw + 11, T + 2)});
                // The tab before the current one leaves out its right side for the same reason.
                if (int32_t(i) + 1 != current) {
                    setforeground(dc, DI_BOTTOM, false, false);
                    polyline(dc, {pt(x0 + tw + 12, T + 4), pt(x0 + tw + 12, T + th - 1)});
                    black(dc);
                    polyline(
                        dc, {pt(x0 + tw + 12, T + 3), pt(x0 + tw + 13, T + 4), pt(x0 + tw + 13, T + th - 1)});
                }
                // Names on the other tabs sit 2 pixels lower, so the current tab seems to stand in
                // front.
                ly += 2;
            }
            lx = x0 + 8;
            x0 += tw + 12;
        }
        // The tab's name.
        if (tabdisabled || disabled) {
            if (KXlook == LF_MOTIF) {
                setforeground(dc, DI_FORE, false, false);
                // Stippled for this one name and set back to solid at once, because the next tab
                // may be enabled.
                dc->setfillstyle(KX_FILL_STIPPLED, nullptr, 0, 0);
                dc->drawtext(int16_t(lx), int16_t(ly), name.data(), uint16_t(name.size()), font, 0, false);
                dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
            } else if (mac) {
                gray(dc);
                dc->drawtext(int16_t(lx), int16_t(ly), name.data(), uint16_t(name.size()), font, 0, false);
            } else {
                // Engraved as in the button's label, though here the light copy is just one pixel
                // lower and not moved sideways.
                setforeground(dc, DI_TOP, false, false);
                dc->drawtext(int16_t(lx), int16_t(ly + 1), name.data(), uint16_t(name.size()), font, 0,
                             false);
                setforeground(dc, DI_BOTTOM, false, false);
                dc->drawtext(int16_t(lx), int16_t(ly), name.data(), uint16_t(name.size()), font, 0, false);
            }
        } else {
            if (int32_t(i) == pressed && KXlook == LF_MAC)
                setforeground(dc, DI_BACK, false, true);
            else
                setforeground(dc, DI_FORE, false, false);
            dc->drawtext(int16_t(lx), int16_t(ly), name.data(), uint16_t(name.size()), font, 0, false);
        }
    }
    // The pane's frame, open under the current tab.
    if (mac) {
        // With no current tab both ends go to the left edge, so the lines below run the full width
        // and close the frame.
        if (c0 < 0) {
            c0 = L;
            c7 = L;
        }
        black(dc);
        polyline(dc, {pt(c0, T + th), pt(L, T + th), pt(L, B - 1), pt(R - 1, B - 1), pt(R - 1, T + th),
                      pt(c7, T + th)});
        setforeground(dc, DI_BOTTOM, false, false);
        polyline(dc, {pt(c0 + 1, T + th + 1), pt(L + 1, T + th + 1), pt(L + 1, B - 2), pt(R - 2, B - 2),
                      pt(R - 2, T + th + 1), pt(c7, T + th + 1)});
        setforeground(dc, DI_TOP, false, false);
        polyline(dc, {pt(c0 + 1, T + th + 2), pt(L + 2, T + th + 2), pt(L + 2, B - 3), pt(R - 3, B - 3),
                      pt(R - 3, T + th + 2), pt(c7, T + th + 2)});
    } else {
        // Changes the caller's rectangle to the pane below the tabs. The Macintosh branch leaves
        // it untouched.
        r = rc(r.x, r.y + th, r.width, int32_t(r.height) - th);
        int32_t ry = r.y;
        setforeground(dc, DI_TOP, false, false);
        if (c0 < 0) {
            polyline(dc, {pt(L + 2, B - 2), pt(L + 2, ry), pt(R - 2, ry)});
        } else {
            // The top line is left out under the current tab: for a tab at 2 with a name 40 wide
            // it stops at 2 and goes on at 57, one past the tab's black right edge at 56.
            polyline(dc, {pt(L + 2, B - 2), pt(L + 2, ry), pt(c0, ry)});
            polyline(dc, {pt(c0 + ctw + 15, ry), pt(R - 2, ry)});
        }
        setforeground(dc, DI_BOTTOM, false, false);
        polyline(dc, {pt(L + 2, B - 2), pt(R - 2, B - 2), pt(R - 2, ry + 1)});
        black(dc);
        polyline(dc, {pt(L + 1, B - 1), pt(R - 1, B - 1), pt(R - 1, ry + 1)});
    }
}
