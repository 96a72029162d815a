// The properties of a stack: flags, window decorations, style, sizes, identity, names and
// structure. Everything not answered here goes to the object's own properties.
#include <cstdio>
#include <cstring>
#include <string>

#include "card.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "messagenames.h"
#include "numconv.h"
#include "parentscript.h"
#include "stack.h"

namespace
{

Exec_stat fail(uint16_t code, KXExecPoint &ep)
{
    return KXE_execerror(
        code, 0, 0, ep.getformat() == VF_STRING || ep.getformat() == VF_BOTH ? ep.getsvalue() : KXString());
}

void settext(KXExecPoint &ep, const char *s)
{
    if (s == nullptr)
        s = "";
    ep.copysvalue(s, (uint32_t)strlen(s));
}

void settext(KXExecPoint &ep, const std::string &s)
{
    ep.copysvalue(s.data(), (uint32_t)s.size());
}

void setbool(KXExecPoint &ep, bool b)
{
    settext(ep, b ? "true" : "false");
}

// The value as a NUL-terminated text.
std::string valuetext(KXExecPoint &ep)
{
    if (ep.getformat() == VF_UNDEFINED || ep.getformat() == VF_ARRAY)
        return std::string();
    const KXString &s = ep.getsvalue();
    return std::string(s.getstring() != nullptr ? s.getstring() : "", s.getlength());
}

// The ids or the short names of the objects of a ring that pass the filter, one per line.
template <class T, class Filter> std::string idsornames(T *ring, bool ids, const KXString &index, Filter pass)
{
    std::string s;
    bool first = true;
    T *c = ring;
    if (c != nullptr) {
        do {
            if (pass(c)) {
                if (!first)
                    s += "\n";
                first = false;
                if (ids) {
                    s += std::to_string(c->getid());
                } else {
                    KXExecPoint e;
                    if (c->getprop(0, P_SHORT_NAME, e, index, false) == ES_NORMAL)
                        s += valuetext(e);
                }
            }
            c = c->next();
        } while (c != ring);
    }
    return s;
}

char *newstring(const std::string &s)
{
    char *d = new char[s.size() + 1];
    memcpy(d, s.c_str(), s.size() + 1);
    return d;
}

struct Flagprop {
    Properties prop;
    uint32_t bit;
    bool onstate; // a bit of the state word, not of the flags
};

const Flagprop flagprops[] = {
    {P_CANTABORT, F_CANT_ABORT, false},
    {P_CANTDELETE, F_CANT_DELETE, false},
    {P_ALWAYSBUFFER, F_ALWAYS_BUFFER, false},
    {P_DESTROYSTACK, F_DESTROY_STACK, false},
    {P_DESTROYWINDOW, F_DESTROY_WINDOW, false},
    {P_WINDOWMANAGERPLACE, F_WM_PLACE, false},
    {P_HCADDRESSING, F_HC_ADDRESSING, false},
    {P_DYNAMICPATHS, F_DYNAMIC_PATHS, false},
    {P_FORMATFORPRINTING, F_FORMAT_FOR_PRINTING, false},
    {P_RESIZABLE, F_RESIZABLE, false},
    {P_STARTUPICONIC, F_START_UP_ICONIC, false},
    {P_ICONIC, CS_ICONIC, true},
    {P_EDITMENUS, CS_EDIT_MENUS, true},
    {P_CANTMODIFY, F_CANT_MODIFY, false},
    {P_HCSTACK, F_HC_STACK, false},
};

const Flagprop *findflagprop(Properties which)
{
    for (const Flagprop &f : flagprops)
        if (f.prop == which)
            return &f;
    return nullptr;
}

// The decoration words in the order they are read back, with the bits they test and add.
struct Decoration {
    const char *word;
    uint16_t test;
    uint16_t add;
};
const Decoration decorationwords[] = {
    {"title", WD_TITLE, WD_TITLE},
    {"menu", WD_MENU, WD_MENU | WD_TITLE},
    {"minimize", WD_MINIMIZE, WD_MINIMIZE | WD_TITLE},
    {"maximize", WD_MAXIMIZE, WD_MAXIMIZE | WD_TITLE},
    {"close", WD_CLOSE, WD_CLOSE | WD_TITLE},
    {"metal", WD_METAL, WD_METAL},
    {"system", WD_UTILITY, WD_UTILITY},
    {"noshadow", WD_NOSHADOW, WD_NOSHADOW},
};

// The decoration bit behind each box property.
bool decorationbit(Properties which, uint16_t &bit)
{
    switch (which) {
    case P_CLOSEBOX:
        bit = WD_CLOSE;
        return true;
    case P_MAXIMIZEBOX:
    case P_ZOOMBOX:
        bit = WD_MAXIMIZE;
        return true;
    case P_MINIMIZEBOX:
    case P_COLLAPSEBOX:
        bit = WD_MINIMIZE;
        return true;
    case P_METAL:
        bit = WD_METAL;
        return true;
    case P_SYSTEMWINDOW:
        bit = WD_UTILITY;
        return true;
    case P_LIVERESIZING:
        bit = WD_LIVERESIZING;
        return true;
    case P_SHADOW:
        bit = WD_NOSHADOW;
        return true;
    case P_DRAGGABLE:
        bit = WD_TITLE;
        return true;
    default:
        return false;
    }
}

// Whether a stack is in the dispatcher's knowledge as a main stack of that name.
bool samename(const char *a, const char *b)
{
    return a != nullptr && b != nullptr && KXString(a).equalnocase(KXString(b));
}

} // namespace

void KXStack::getdecorationstext(KXExecPoint &ep)
{
    if (!getflag(F_DECORATIONS)) {
        settext(ep, "default");
        return;
    }
    if (decorations & WD_WDEF) {
        ep.setuint(decorations & ~WD_WDEF);
        return;
    }
    std::string s;
    for (const Decoration &d : decorationwords) {
        if (decorations & d.test) {
            if (!s.empty())
                s += ",";
            s += d.word;
        }
    }
    settext(ep, s);
}

Exec_stat KXStack::setdecorationstext(KXExecPoint &ep)
{
    std::string text = valuetext(ep);
    uint32_t oldflags = flags;
    uint16_t olddecorations = decorations;
    uint16_t n;
    if (KXString(text.c_str()).equalnocase(KXString("default"))) {
        setflag(false, F_DECORATIONS);
    } else if (KXU_stoui2(KXString(text.c_str()), n)) {
        decorations = (uint16_t)(n | WD_WDEF);
        setflag(true, F_DECORATIONS);
    } else {
        uint16_t word = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            std::string item =
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            bool found = false;
            for (const Decoration &d : decorationwords) {
                if (KXString(item.c_str()).equalnocase(KXString(d.word))) {
                    word |= d.add;
                    found = true;
                    break;
                }
            }
            if (!found)
                return fail(EE_STACK_BADDECOR, ep);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
            while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
                start++;
        }
        decorations = word;
        setflag(true, F_DECORATIONS);
    }
    if (flags != oldflags || decorations != olddecorations)
        reopenwindow();
    return ES_NORMAL;
}

// Without a window there is nothing to reopen; the new settings apply when one is made.
void KXStack::reopenwindow() {}

Exec_stat KXStack::setflagprop(uint32_t bit, bool onstate, KXExecPoint &ep, bool &changed)
{
    bool b;
    if (ep.getboolean(b, 0, 0, EE_OBJECT_NAB) != ES_NORMAL)
        return ES_ERROR;
    uint32_t &word = onstate ? state : flags;
    uint32_t old = word;
    if (b)
        word |= bit;
    else
        word &= ~bit;
    changed = word != old;
    return ES_NORMAL;
}

Exec_stat KXStack::getprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index,
                           bool effective)
{
    if (const Flagprop *f = findflagprop(which)) {
        setbool(ep, f->onstate ? getstate(f->bit) : getflag(f->bit));
        return ES_NORMAL;
    }
    uint16_t bit;
    if (decorationbit(which, bit)) {
        bool set = getflag(F_DECORATIONS) && !(decorations & WD_WDEF);
        if (which == P_SHADOW)
            setbool(ep, !(set && (decorations & WD_NOSHADOW)));
        else
            setbool(ep, set && (decorations & bit) != 0);
        return ES_NORMAL;
    }
    switch (which) {
    case P_DECORATIONS:
        getdecorationstext(ep);
        return ES_NORMAL;
    case P_WINDOWSHAPE:
        ep.setuint(windowshapeid);
        return ES_NORMAL;
    case P_STYLE:
        switch (flags & F_STYLE) {
        case WM_MODELESS_STYLE:
            settext(ep, "modeless");
            break;
        case WM_PALETTE_STYLE:
            settext(ep, "palette");
            break;
        case WM_MODAL_STYLE:
            settext(ep, "modal");
            break;
        case WM_SHEET_STYLE:
            settext(ep, "sheet");
            break;
        default:
            settext(ep, "toplevel");
            break;
        }
        return ES_NORMAL;
    case P_MINWIDTH:
        ep.setuint(minwidth);
        return ES_NORMAL;
    case P_MINHEIGHT:
        ep.setuint(minheight);
        return ES_NORMAL;
    case P_MAXWIDTH:
        ep.setuint(maxwidth);
        return ES_NORMAL;
    case P_MAXHEIGHT:
        ep.setuint(maxheight);
        return ES_NORMAL;
    case P_FULLSCREEN:
        setbool(ep, (f_extended_state & 0x01000000) != 0);
        return ES_NORMAL;
    case P_VSCROLL:
        ep.setuint(0); // no menu bar is drawn into a window here
        return ES_NORMAL;
    case P_SCREEN:
        ep.setuint(1); // the base device has one screen
        return ES_NORMAL;
    case P_LONG_NAME:
    case P_LONG_ID:
        if (filename != nullptr || ismainstack()) {
            const char *n = filename != nullptr ? filename : (name != nullptr ? name : "");
            settext(ep, std::string("stack \"") + n + "\"");
            return ES_NORMAL;
        }
        return KXObject::getprop(partid, which, ep, index, effective);
    case P_NUMBER:
        ep.setuint(getsubstacknumber());
        return ES_NORMAL;
    case P_MAINSTACK:
        settext(ep, getmainstack()->getname());
        return ES_NORMAL;
    case P_OWNER:
        if (ismainstack()) {
            settext(ep, "");
            return ES_NORMAL;
        }
        return parent->getprop(0, P_LONG_ID, ep, index, false);
    case P_SUBSTACKS: {
        std::string s;
        KXStack *sub = substacks;
        if (sub != nullptr) {
            do {
                if (sub != substacks)
                    s += "\n";
                if (sub->getname() != nullptr)
                    s += sub->getname();
                sub = static_cast<KXStack *>(sub->next());
            } while (sub != substacks);
        }
        settext(ep, s);
        return ES_NORMAL;
    }
    case P_FILENAME:
        if (filename == nullptr && effective && !ismainstack())
            settext(ep, getmainstack()->getfilename());
        else
            settext(ep, filename);
        return ES_NORMAL;
    case P_LAYER:
        return fail(EE_OBJECT_NOTPROP, ep);
    case P_PIXMAPID:
        ep.setuint(0);
        return ES_NORMAL;
    case P_SIZE:
        settext(ep, "10000");
        return ES_NORMAL;
    case P_FREESIZE:
        settext(ep, "0");
        return ES_NORMAL;
    case P_SAVECOMPRESSED:
        setbool(ep, true);
        return ES_NORMAL;
    case P_WINDOWID:
        ep.setuint(0); // no window
        return ES_NORMAL;
    case P_MODE:
        ep.setuint(mode);
        return ES_NORMAL;
    case P_CHARSET:
        settext(ep, getstate(CS_TRANSLATED) ? "ISO" : "MacOS");
        return ES_NORMAL;
    case P_CURRENTCARD:
        settext(ep, curcard != nullptr ? curcard->getname() : nullptr);
        if (curcard != nullptr && curcard->getname() == nullptr)
            return curcard->getprop(0, P_SHORT_NAME, ep, index, false);
        return ES_NORMAL;
    case P_CARDIDS:
    case P_CARDNAMES:
        settext(ep, idsornames(cards, which == P_CARDIDS, index, [](KXObject *) { return true; }));
        return ES_NORMAL;
    case P_BACKGROUNDIDS:
    case P_BACKGROUNDNAMES:
        settext(ep, idsornames(editing != nullptr ? savecontrols : controls, which == P_BACKGROUNDIDS, index,
                               [](KXObject *c) {
                                   return c->gettype() == CT_GROUP &&
                                          static_cast<KXGroup *>(c)->isbackground();
                               }));
        return ES_NORMAL;
    case P_EXTERNALS:
        settext(ep, externalfiles);
        return ES_NORMAL;
    case P_EXTERNALPACKAGES:
    case P_EXTERNALCOMMANDS:
    case P_EXTERNALFUNCTIONS:
        settext(ep, ""); // no external library is loaded in this engine
        return ES_NORMAL;
    case P_EDITBACKGROUND:
        setbool(ep, editing != nullptr);
        return ES_NORMAL;
    case P_LOCKSCREEN:
        setbool(ep, KXlockscreen > 0);
        return ES_NORMAL;
    case P_ICON:
        ep.setuint(iconid);
        return ES_NORMAL;
    case P_MENUBAR:
        settext(ep, menubar);
        return ES_NORMAL;
    case P_LABEL:
        settext(ep, title);
        return ES_NORMAL;
    case P_PASSWORD:
    case P_PASSKEY:
        if (key == nullptr)
            settext(ep, "");
        else if (iskeyed())
            settext(ep, key);
        else
            settext(ep, "aaaaaaaa");
        return ES_NORMAL;
    case P_SHOWBORDER:
    case P_LOCKED:
    case P_DISABLED:
    case P_ENABLED:
    case P_OPAQUE:
    case P_THREED:
    case P_BORDERWIDTH:
    case P_TOOLTIP:
        return fail(EE_OBJECT_NOTPROP, ep);
    default:
        return KXObject::getprop(partid, which, ep, index, effective);
    }
}

Exec_stat KXStack::setprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &pname,
                           const KXString &index, bool effective)
{
    if (const Flagprop *f = findflagprop(which)) {
        if (which == P_HCSTACK)
            return fail(EE_OBJECT_NOTPROP, ep);
        uint32_t oldflags = flags;
        bool changed;
        if (setflagprop(f->bit, f->onstate, ep, changed) != ES_NORMAL)
            return ES_ERROR;
        if (which == P_CANTMODIFY && changed) {
            if (!iskeyed()) {
                flags = oldflags;
                return fail(EE_STACK_NOKEY, ep);
            }
            if (mode == WM_TOP_LEVEL || mode == WM_TOP_LEVEL_LOCKED)
                mode = getflag(F_CANT_MODIFY) ? WM_TOP_LEVEL_LOCKED : WM_TOP_LEVEL;
        }
        if (changed && opened != 0 && (which == P_RESIZABLE || which == P_ICONIC))
            reopenwindow();
        return ES_NORMAL;
    }
    uint16_t bit;
    if (decorationbit(which, bit)) {
        bool b;
        if (ep.getboolean(b, 0, 0, EE_OBJECT_NAB) != ES_NORMAL)
            return ES_ERROR;
        if (!getflag(F_DECORATIONS)) {
            decorations = WD_TITLE | WD_MENU | WD_MINIMIZE | WD_MAXIMIZE | WD_CLOSE;
            setflag(true, F_DECORATIONS);
        }
        if (which == P_SHADOW)
            b = !b;
        if (b)
            decorations |= bit;
        else
            decorations &= (uint16_t)~bit;
        if (opened != 0)
            reopenwindow();
        return ES_NORMAL;
    }
    std::string text = valuetext(ep);
    switch (which) {
    case P_DECORATIONS:
        return setdecorationstext(ep);
    case P_WINDOWSHAPE: {
        uint32_t id;
        if (!KXU_stoui4(KXString(text.c_str()), id))
            return fail(EE_STACK_NOTNUM, ep);
        windowshapeid = id;
        if (id != 0) {
            decorations = WD_SHAPE;
            setflag(true, F_DECORATIONS);
        } else {
            decorations &= (uint16_t)~WD_SHAPE;
            setflag(false, F_DECORATIONS);
        }
        if (opened != 0)
            reopenwindow();
        return ES_NORMAL;
    }
    case P_STYLE: {
        KXString t(text.c_str());
        uint32_t style = WM_TOP_LEVEL_STYLE;
        if (t.equalnocase(KXString("sheet")) || t.equalnocase(KXString("modal")) ||
            t.equalnocase(KXString("dialog")) || t.equalnocase(KXString("movable")))
            style = WM_MODAL_STYLE;
        else if (t.equalnocase(KXString("modeless")))
            style = WM_MODELESS_STYLE;
        else if (t.equalnocase(KXString("palette")) || t.equalnocase(KXString("shadow")) ||
                 t.equalnocase(KXString("roundrect")))
            style = WM_PALETTE_STYLE;
        flags = (flags & ~(uint32_t)F_STYLE) | style;
        if (opened != 0) {
            mode = WM_TOP_LEVEL;
            reopenwindow();
        }
        return ES_NORMAL;
    }
    case P_MINWIDTH:
    case P_MINHEIGHT:
    case P_MAXWIDTH:
    case P_MAXHEIGHT: {
        uint32_t v;
        if (!KXU_stoui4(KXString(text.c_str()), v) || v > 65535)
            return fail(EE_STACK_BADSIZE, ep);
        uint16_t n = (uint16_t)v;
        switch (which) {
        case P_MINWIDTH:
            minwidth = n;
            if (maxwidth < n)
                maxwidth = n;
            break;
        case P_MINHEIGHT:
            minheight = n;
            if (maxheight < n)
                maxheight = n;
            break;
        case P_MAXWIDTH:
            maxwidth = n;
            if (minwidth > n)
                minwidth = n;
            break;
        default:
            maxheight = n;
            if (minheight > n)
                minheight = n;
            break;
        }
        return ES_NORMAL;
    }
    case P_FULLSCREEN: {
        bool b;
        if (ep.getboolean(b, 0, 0, EE_OBJECT_NAB) != ES_NORMAL)
            return ES_ERROR;
        bool was = (f_extended_state & 0x01000000) != 0;
        if (b == was)
            return ES_NORMAL;
        if (b) {
            old_rect = rect;
            f_extended_state |= 0x01000000;
        } else {
            f_extended_state &= ~0x01000000u;
            if (old_rect.width != 0 && old_rect.height != 0)
                rect = old_rect;
        }
        if (opened != 0)
            reopenwindow();
        return ES_NORMAL;
    }
    case P_NAME: {
        std::string n = text;
        for (char &c : n)
            if (c == ',')
                c = '_';
        if (n.empty())
            n = "Untitled";
        bool changed = !samename(name, n.c_str());
        setname_cstring(n.c_str());
        if (changed) {
            KXParentScript::FlushStack(this);
            if (ismainstack()) {
                KXStack *s = substacks;
                if (s != nullptr) {
                    do {
                        KXParentScript::FlushStack(s);
                        s = static_cast<KXStack *>(s->next());
                    } while (s != substacks);
                }
            }
        }
        return ES_NORMAL;
    }
    case P_ID: {
        uint32_t id;
        if (!KXU_stoui4(KXString(text.c_str()), id) || id < obj_id)
            return fail(EE_STACK_BADID, ep);
        if (id > obj_id) {
            uint32_t old = obj_id;
            obj_id = id;
            std::string o = std::to_string(old), n = std::to_string(id);
            message(KXM_id_changed, KXString(o.c_str()), KXString(n.c_str()));
        }
        return ES_NORMAL;
    }
    case P_MAINSTACK: {
        KXStack *target = nullptr;
        if (samename(name, text.c_str()))
            target = this;
        else if (KXdispatcher != nullptr)
            target = KXdispatcher->findmainstackname(KXString(text.c_str()));
        if (target == nullptr)
            return fail(EE_STACK_NOMAIN, ep);
        if (target != this && !target->ismainstack())
            return fail(EE_STACK_NOTMAIN, ep);
        if (parent == nullptr || ishome() || (substacks != nullptr && target != this))
            return fail(EE_STACK_CANTMAIN, ep);
        KXStack *oldmain = getmainstack();
        if (oldmain == target)
            return ES_NORMAL;
        std::string oldname = oldmain->getname() != nullptr ? oldmain->getname() : "";
        if (ismainstack()) {
            if (KXdispatcher != nullptr)
                KXdispatcher->removestack(this);
        } else {
            oldmain->removesubstack(this);
        }
        if (target == this) {
            parent = KXdispatcher != nullptr && KXdispatcher->gethome() != nullptr
                         ? static_cast<KXObject *>(KXdispatcher->gethome())
                         : static_cast<KXObject *>(KXdispatcher);
            if (KXdispatcher != nullptr)
                KXdispatcher->appendstack(this);
        } else {
            target->appendsubstack(this);
        }
        std::string newname = getmainstack()->getname() != nullptr ? getmainstack()->getname() : "";
        if (!samename(oldname.c_str(), newname.c_str()))
            KXParentScript::FlushStack(this);
        message(KXM_main_stack_changed, KXString(oldname.c_str()), KXString(newname.c_str()));
        return ES_NORMAL;
    }
    case P_FILENAME:
        if (!ismainstack())
            return fail(EE_STACK_NOTMAIN, ep);
        setfilename(text.c_str());
        return ES_NORMAL;
    case P_EXTERNALS:
        setexternalfiles(text.c_str());
        return ES_NORMAL;
    case P_MENUBAR:
        if (samename(menubar, text.c_str()) || (menubar == nullptr && text.empty()))
            return ES_NORMAL;
        delete[] menubar;
        menubar = text.empty() ? nullptr : newstring(text);
        setflag(menubar != nullptr, F_MENU_BAR);
        return ES_NORMAL;
    case P_LABEL:
        delete[] title;
        title = text.empty() ? nullptr : newstring(text);
        setflag(title != nullptr, F_TITLE);
        return ES_NORMAL;
    case P_ICON: {
        uint32_t id;
        if (!KXU_stoui4(KXString(text.c_str()), id))
            return fail(EE_STACK_NOTNUM, ep);
        if (opened != 0)
            iconid = id;
        return ES_NORMAL;
    }
    case P_CURRENTCARD: {
        KXCard *target = nullptr;
        KXCard *c = cards;
        uint32_t n;
        bool isnumber = KXU_stoui4(KXString(text.c_str()), n);
        if (c != nullptr) {
            uint32_t i = 1;
            do {
                if (c->findname(CT_CARD, KXString(text.c_str())) != nullptr ||
                    (isnumber && (i == n || c->getid() == n))) {
                    target = c;
                    break;
                }
                i++;
                c = c->next();
            } while (c != cards);
        }
        if (target != nullptr)
            setcard(target);
        return ES_NORMAL;
    }
    case P_LOCKSCREEN: {
        bool b;
        if (ep.getboolean(b, 0, 0, EE_OBJECT_NAB) != ES_NORMAL)
            return ES_ERROR;
        if (b)
            KXlockscreen++;
        else if (KXlockscreen > 0)
            KXlockscreen--;
        return ES_NORMAL;
    }
    case P_SAVECOMPRESSED:
        return ES_NORMAL;
    case P_LAYER:
    case P_SHOWBORDER:
    case P_LOCKED:
    case P_DISABLED:
    case P_ENABLED:
    case P_OPAQUE:
    case P_THREED:
    case P_BORDERWIDTH:
    case P_TOOLTIP:
        return fail(EE_OBJECT_NOTPROP, ep);
    case P_PASSKEY:
        if (key == nullptr) {
            setstate(true, CS_KEYED);
            return ES_NORMAL;
        }
        return KXObject::setprop(partid, which, ep, pname, index, effective);
    default:
        return KXObject::setprop(partid, which, ep, pname, index, effective);
    }
}
