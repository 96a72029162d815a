// KXButton's menu text: its lines, the current line (menuHistory) and the label an option menu
// or combo box takes from it.
#include "button.h"

#include "execpoint.h"
#include "stack.h"

#include <algorithm>
#include <string>

namespace
{

// The button's number among its card's (or background's) buttons, as text.
std::string numberof(KXButton *button)
{
    KXExecPoint ep(button);
    // A failed lookup or an array result gives an empty string, so the descriptions built from
    // this end right after "of button ".
    if (button->getprop(0, P_NUMBER, ep, KXString("", 0), false) != ES_NORMAL || ep.getformat() == VF_ARRAY)
        return std::string();
    const KXString &n = ep.getsvalue();
    return std::string(n.sptr != nullptr ? n.sptr : "", n.length);
}

} // namespace

// Counts newlines up to but not including the last character, so a closing newline opens no
// further line: "a\nb\n" has 2 lines, while "a\n\nb" has 3. The result stops at 65535 to fit the
// return type.
uint16_t KXButton::countmenulines() const
{
    if (!getflag(F_MENU_STRING) || menustring.empty())
        return 0;
    size_t n = 1;
    for (size_t i = 0; i + 1 < menustring.size(); i++)
        if (menustring[i] == '\n')
            n++;
    return n > 65535 ? 65535 : uint16_t(n);
}

std::string KXButton::getmenuline(uint16_t n) const
{
    if (n == 0 || !getflag(F_MENU_STRING))
        return std::string();
    size_t start = 0;
    for (uint16_t line = 1; line < n; line++) {
        size_t lf = menustring.find('\n', start);
        if (lf == std::string::npos || lf + 1 >= menustring.size())
            return std::string();
        start = lf + 1;
    }
    size_t end = menustring.find('\n', start);
    return menustring.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Gives the current line as a half-open byte range, the newline left out. False means only that
// there is no menu text; a line past the end is still true, with start equal to end, and callers
// must test for that.
bool KXButton::getmenuptrs(size_t &start, size_t &end) const
{
    if (!getflag(F_MENU_STRING))
        return false;
    start = 0;
    for (uint16_t line = 1; line < menuhistory; line++) {
        size_t lf = menustring.find('\n', start);
        if (lf == std::string::npos) {
            // Beyond the lines: an empty range at the start.
            start = end = 0;
            return true;
        }
        start = lf + 1;
    }
    end = menustring.find('\n', start);
    if (end == std::string::npos)
        end = menustring.size();
    return true;
}

bool KXButton::resetlabel()
{
    if (menumode != WM_OPTION && menumode != WM_COMBO)
        return false;
    std::string was = getflag(F_BUTTON_LABEL) ? label : std::string();
    bool hadlabel = getflag(F_BUTTON_LABEL);
    size_t start, end;
    if (!getmenuptrs(start, end)) {
        setlabel(std::string());
    } else if (start == end) {
        menuhistory = 1;
        setlabel(std::string());
    } else
        setlabel(menustring.substr(start, end - start));
    return hadlabel != getflag(F_BUTTON_LABEL) || was != label;
}

void KXButton::setmenuhistory(int32_t n)
{
    // The range check ends at 1 even without menu text. With 3 lines, 9 becomes 3 and -2 becomes
    // 1.
    int32_t count = countmenulines();
    // The current item is held in 16 bits: the lines past them cannot be chosen this way.
    int32_t want = std::min<int32_t>(std::min<int32_t>(n, count), UINT16_MAX);
    if (want < 1)
        want = 1;
    uint16_t old = menuhistory;
    bool changed = want != old;
    menuhistory = uint16_t(want);
    // The message goes out before resetlabel, so while its handler runs menuhistory is already the
    // new line but the label is still the old one.
    if (changed && !getstate(CS_MFOCUSED)) {
        std::string now = getmenuline(menuhistory);
        std::string before = getmenuline(old);
        message("menuPick", KXString(now.data(), uint32_t(now.size())),
                KXString(before.data(), uint32_t(before.size())));
    }
    // resetlabel must stand first in the condition: behind a true "changed" it would be skipped
    // and the label would keep the old line's text.
    if ((resetlabel() || changed) && opened != 0)
        redrawme(rect, false);
}

void KXButton::selectedline(KXExecPoint &ep)
{
    ep.copysvalue("line " + std::to_string(menuhistory) + " of button " + numberof(this));
}

void KXButton::selectedtext(KXExecPoint &ep)
{
    // An open combo box shows its entry, which holds the label.
    if (menumode == WM_COMBO && opened != 0) {
        ep.copysvalue(getlabeltext());
        return;
    }
    size_t start, end;
    if (!getmenuptrs(start, end)) {
        ep.clear();
        return;
    }
    ep.copysvalue(menustring.substr(start, end - start));
}

void KXButton::selectedchunk(KXExecPoint &ep)
{
    size_t start, end;
    if (!getmenuptrs(start, end)) {
        ep.clear();
        return;
    }
    ep.copysvalue("char " + std::to_string(start + 1) + " to " + std::to_string(end) + " of button " +
                  numberof(this));
}
