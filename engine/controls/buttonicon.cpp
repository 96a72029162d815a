// KXButton's icon selection: which of the icon record's images the button shows for its state.
#include "button.h"

#include "image.h"
#include "inputsettings.h"

void KXButton::reseticon()
{
    if (opened == 0 || icons == nullptr) {
        showniconid = 0;
        if (icons != nullptr)
            icons->curicon = nullptr;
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
    showniconid = id;
    icons->curicon = id != 0 ? resolveimageid(id) : nullptr;
}

KXImage *KXButton::getshownicon()
{
    if (icons == nullptr || showniconid == 0)
        return nullptr;
    // Looked up again each time: the image may have gone since it was chosen.
    icons->curicon = resolveimageid(showniconid);
    return icons->curicon;
}
