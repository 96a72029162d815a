// The card's own properties and geometry: its number and layer in the stack, the properties a
// card refuses, its flags, its groups, its default button and the rectangle of its controls;
// the drawn border width and the test whether a control can be redrawn alone.
#include <cstdio>
#include <cstring>

#include "card.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "numconv.h"
#include "objptr.h"
#include "proptable.h"
#include "stack.h"
#include "startup.h"

namespace
{

// A property a card does not have: reading and setting it give error 361.
constexpr KXPropRow notacard(const char *name, Properties which)
{
    return {name, which, PK_RULES, 0, 0, EE_OBJECT_NOTPROP, 0, nullptr, nullptr};
}

// A property a card reads as any object does but cannot set: setting it gives error 361.
constexpr KXPropRow readonly(const char *name, Properties which)
{
    return {name, which, PK_RULES, 0, 0, 0, 0, KXP_pass, nullptr};
}

} // namespace

struct KXCardProps {
    static KXCard &me(KXPropCall &c) { return c.as<KXCard>(); }

    static Exec_stat get_number(KXPropCall &c)
    {
        KXCard &card = me(c);
        uint32_t n = 0;
        KXStack *stack = card.parent != nullptr ? card.getstack() : nullptr;
        if (stack != nullptr)
            stack->count(CT_CARD, CT_UNDEFINED, &card, n);
        c.ep.setuint(n);
        return ES_NORMAL;
    }

    // "top" hands -1 to the stack's renumbering (the last place), "bottom" 1, else a number.
    static Exec_stat set_number(KXPropCall &c)
    {
        KXCard &card = me(c);
        KXString v = KXP_valueof(c.ep);
        uint32_t number;
        if (v.equalnocase(KXString("top")))
            number = UINT32_MAX;
        else if (v.equalnocase(KXString("bottom")))
            number = 1;
        else if (!KXU_stoui4(v, number)) {
            KXE_execerror(EE_OBJECT_NAN, 0, 0, v);
            return ES_ERROR;
        }
        if (card.parent != nullptr) {
            KXStack *stack = card.getstack();
            if (stack != nullptr)
                stack->renumber(&card, number);
        }
        return ES_NORMAL;
    }

    // One line per group on the card, bottom layer first: backgrounds only, or every group.
    static Exec_stat get_groups(KXPropCall &c)
    {
        KXCard &card = me(c);
        bool backgrounds = c.which == P_BACKGROUNDIDS || c.which == P_BACKGROUNDNAMES;
        Properties which = c.which == P_BACKGROUNDIDS || c.which == P_GROUPIDS ? P_SHORT_ID : P_SHORT_NAME;
        card.tidy();
        c.ep.setsvalue(KXString("", 0));
        bool first = true;
        Exec_stat stat = ES_NORMAL;
        for (KXObjptr *p : KXRing(card.objptrs)) {
            KXControl *control = p->getref();
            if (control == nullptr || control->gettype() != CT_GROUP)
                continue;
            if (backgrounds && !static_cast<KXGroup *>(control)->isbackground())
                continue;
            KXExecPoint value(c.ep);
            if (control->getprop(0, which, value, KXString("", 0), false) != ES_NORMAL ||
                value.tos() != ES_NORMAL) {
                stat = ES_ERROR;
                break;
            }
            c.ep.concat(value.getsvalue(), EC_RETURN, first);
            first = false;
        }
        if (card.opened == 0)
            card.clear();
        return stat;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXCardProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_rules("number", P_NUMBER, get_number, set_number),
        KXP_rules("layer", P_LAYER, get_number, set_number),
        notacard("lockloc", P_LOCKLOC),
        notacard("disabled", P_DISABLED),
        notacard("enabled", P_ENABLED),
        notacard("shadow", P_SHADOW),
        notacard("invisible", P_INVISIBLE),
        notacard("visible", P_VISIBLE),
        notacard("tooltip", P_TOOLTIP),
        notacard("traversalon", P_TRAVERSALON),
        readonly("bottom", P_BOTTOM),
        readonly("bottomleft", P_BOTTOMLEFT),
        readonly("bottomright", P_BOTTOMRIGHT),
        readonly("height", P_HEIGHT),
        readonly("left", P_LEFT),
        readonly("loc", P_LOCATION),
        readonly("rect", P_RECT),
        readonly("right", P_RIGHT),
        readonly("top", P_TOP),
        readonly("topleft", P_TOPLEFT),
        readonly("topright", P_TOPRIGHT),
        readonly("width", P_WIDTH),
        // The card's flags are not drawn.
        KXP_flagrow("cantdelete", P_CANTDELETE, PK_FLAG, F_CARD_CANT_DELETE, EE_OBJECT_NAB),
        KXP_flagrow("mark", P_MARK, PK_FLAG, F_MARKED, EE_OBJECT_NAB),
        KXP_flagrow("dontsearch", P_DONTSEARCH, PK_FLAG, F_DONT_SEARCH, EE_OBJECT_NAB),
        KXP_rules("showpict", P_SHOWPICT, KXP_true, KXP_ignore),
        KXP_rules("backgroundids", P_BACKGROUNDIDS, get_groups, nullptr),
        KXP_rules("backgroundnames", P_BACKGROUNDNAMES, get_groups, nullptr),
        KXP_rules("groupids", P_GROUPIDS, get_groups, nullptr),
        KXP_rules("groupnames", P_GROUPNAMES, get_groups, nullptr),
        KXP_related<&KXCard::getdefaultbutton>("defaultbutton", P_DEFAULTBUTTON, P_LONG_ID),
        KXP_formattedrect<&KXCard::computecrect>("formattedleft", P_FORMATTEDLEFT),
        KXP_formattedrect<&KXCard::computecrect>("formattedtop", P_FORMATTEDTOP),
        KXP_formattedrect<&KXCard::computecrect>("formattedwidth", P_FORMATTEDWIDTH),
        KXP_formattedrect<&KXCard::computecrect>("formattedheight", P_FORMATTEDHEIGHT),
        KXP_formattedrect<&KXCard::computecrect>("formattedrect", P_FORMATTEDRECT),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

const KXPropTable &KXCard::proptable() const
{
    return KXCardProps::table();
}

// ---------------------------------------------------------------------------------------------
// Geometry

// The headless device has no window to redraw; the windowed device redraws the stack's window.
void KXCard::redrawme(const KXRectangle &r, bool wholecard)
{
    KXStack *stack = getstack();
    if (stack != nullptr && parent != nullptr)
        stack->redrawme(r, wholecard);
}

uint16_t KXCard::getborderwidth()
{
    if (!getflag(F_CARD_SHOW_BORDER))
        return 0;
    KXStack *stack = getstack();
    Window_mode mode = stack != nullptr ? stack->getmode() : WM_CLOSED;
    // Menu stacks in the Macintosh look get their special frame.
    if (KXlook == 4 && mode >= WM_PULLDOWN && mode <= WM_CASCADE)
        return 3;
    return borderwidth;
}

bool KXCard::clearabove(KXControl *control, const KXRectangle &r)
{
    if (getflag(F_CARD_SHOW_BORDER)) {
        int32_t b = getborderwidth();
        if (r.x < b || r.y < b || int32_t(r.x) + r.width >= int32_t(rect.width) - b ||
            int32_t(r.y) + r.height >= int32_t(rect.height) - b)
            return false;
    }
    // A control inside a group lies on the card through its outermost group.
    KXControl *o = control;
    while (o != nullptr && o->getparent() != nullptr && o->getparent()->gettype() == CT_GROUP)
        o = static_cast<KXControl *>(o->getparent());
    KXObjptr *p = getobjptr(o);
    if (p == nullptr)
        return true;
    for (p = p->next(); p != objptrs; p = p->next()) {
        KXControl *c = p->getref();
        if (c != nullptr && c->covers(r))
            return false;
    }
    return true;
}

KXRectangle KXCard::computecrect()
{
    KXRectangle r;
    r.x = int16_t(rect.width >> 1);
    r.y = int16_t(rect.height >> 1);
    r.width = 0;
    r.height = 0;
    for (KXObjptr *p : KXRing(objptrs)) {
        KXControl *c = p->getref();
        if (c == nullptr || !c->isvisible())
            continue;
        if (r.width == 0)
            r = c->getrect();
        else
            r = KXU_union_rect(r, c->getrect());
    }
    return r;
}
