// KXField as a part of a menu button: the list of a combo box's menu panel (a locked list whose
// hilite follows the pointer) and the entry field in which a combo box's text is typed.
#include "button.h"
#include "field.h"
#include "startup.h"

#include <string>

namespace
{

// The flags of a menu list: autoArm, listBehavior, sharedText, lockText, fixedLineHeight,
// dontWrap, traversalOn, visible, threeD, opaque and showBorder.
const uint32_t MENU_LIST_FLAGS = 0x80372960;
// The flags of a combo box's entry: sharedText, fixedLineHeight, dontWrap, autoTab, traversalOn,
// visible, threeD, opaque and showBorder.
const uint32_t ENTRY_FLAGS = 0x136960;

} // namespace

void KXField::setupmenu(const KXString &text, uint16_t lineheight, bool scrollbar, bool unicode)
{
    flags = MENU_LIST_FLAGS;
    if (scrollbar)
        setsprop(P_VSCROLLBAR, KXString("true"));
    setsprop(P_TEXTHEIGHT, KXString(std::to_string(lineheight).c_str()));
    topmargin = bottommargin = 6;
    borderwidth = 0;
    settext(0, text, false, unicode);
    state |= CS_FIELD_MENU;
}

void KXField::setupentry(KXButton *button, const KXString &text, bool unicode)
{
    setparent(button);
    setid(button->getid());
    setname_cstring(button->getname() != nullptr ? button->getname() : "");
    borderwidth = 0;
    if (KXlook == LF_WIN95) {
        const char *fname = nullptr;
        uint16_t height = 0, size = 0, style = 0;
        KXFontStruct *font = nullptr;
        button->getfontatts(fname, height, size, style, font);
        leftmargin = 4;
        topmargin = size > 10 ? 5 : 9;
    } else {
        topmargin = 6;
    }
    flags = ENTRY_FLAGS;
    settext(0, text, false, unicode);
}
