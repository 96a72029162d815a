// KXButton's icon selection: which of the icon record's images the button shows for its state.
#include "button.h"

#include "globalsettings.h"
#include "image.h"
#include "stack.h"

void KXButton::reseticon()
{
    if (opened == 0 || icons == nullptr) {
        releaseicon();
        return;
    }
    const uint32_t *ids = icons->ids;
    const bool hover = hovering && ids[BI_HOVER] != 0;
    Button_icon slot;
    if (getflag(F_DISABLED))
        slot = BI_DISABLED;
    else if (state & CS_ARMED)
        slot = KXbuttonstate != 0 ? BI_HILITE : hover ? BI_HOVER : BI_ARMED;
    else if (hover && KXU_point_in_rect(rect, mx, my))
        slot = BI_HOVER;
    else if (state & CS_HILITED)
        slot = BI_HILITE;
    else
        slot = (state & CS_VISITED) ? BI_VISITED : BI_ICON;
    uint32_t id = ids[slot] != 0 ? ids[slot] : ids[BI_ICON];
    if (id == showniconid && icons->curicon != nullptr)
        return;
    releaseicon();
    showniconid = id;
    KXImage *image = id != 0 ? resolveimageid(id) : nullptr;
    if (image == nullptr)
        return;
    // Open while shown, so that it keeps its decoded picture and animates.
    image->open();
    image->addneed(this);
    icons->curicon = image;
}

void KXButton::releaseicon()
{
    showniconid = 0;
    if (icons == nullptr || icons->curicon == nullptr)
        return;
    KXImage *image = icons->curicon;
    icons->curicon = nullptr;
    image->close();
    image->removeneed(this);
}

KXImage *KXButton::getshownicon()
{
    return icons != nullptr && showniconid != 0 ? icons->curicon : nullptr;
}

void KXButton::drawframe(KXContext *)
{
    redrawme(rect, false);
}

void KXButton::removelink(KXObject *object)
{
    if (icons != nullptr && icons->curicon == object) {
        icons->curicon = nullptr;
        showniconid = 0;
    }
    if (object != nullptr && object->gettype() == CT_STACK)
        forgetmenu(static_cast<KXStack *>(object));
}
