// The properties of a stack: flags, window decorations, style, sizes, identity, names and
// structure. Everything not answered here goes to the object's own properties.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "card.h"
#include "cardlist.h"
#include "charset.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "external.h"
#include "geometry.h"
#include "group.h"
#include "messagenames.h"
#include "numconv.h"
#include "objptr.h"
#include "osservices.h"
#include "parentscript.h"
#include "proptable.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "uidc.h"
#include "util.h"

namespace
{

Exec_stat fail(uint16_t code, KXExecPoint &ep)
{
    return KXE_execerror(
        code, 0, 0, ep.getformat() == VF_STRING || ep.getformat() == VF_BOTH ? ep.getsvalue() : KXString());
}

void setbool(KXExecPoint &ep, bool b)
{
    ep.copysvalue(b ? "true" : "false");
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
                        s += e.textcopy();
                }
            }
            c = c->next();
        } while (c != ring);
    }
    return s;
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

// Titles are kept in UTF-8; label gives and takes them in the native character set,
// unicodeTitle as UTF-16.
std::string utf16of8(const std::string &utf8)
{
    uint32_t bytes = UTF8ToUnicode(utf8.data(), uint32_t(utf8.size()), nullptr, 0);
    std::string out(bytes, '\0');
    if (bytes > 0)
        UTF8ToUnicode(utf8.data(), uint32_t(utf8.size()), reinterpret_cast<uint16_t *>(out.data()), bytes);
    return out;
}

std::string utf8of16(const std::string &utf16)
{
    std::vector<uint16_t> units(utf16.size() / 2);
    if (units.empty())
        return std::string();
    memcpy(units.data(), utf16.data(), units.size() * 2);
    uint32_t bytes = UnicodeToUTF8(units.data(), uint32_t(units.size() * 2), nullptr, 0);
    std::string out(bytes, '\0');
    if (bytes > 0)
        UnicodeToUTF8(units.data(), uint32_t(units.size() * 2), out.data(), int32_t(bytes));
    return out;
}

std::string utf16ofnative(const std::string &text)
{
    uint32_t bytes = 0;
    KXU_multibytetounicode(text.data(), uint32_t(text.size()), nullptr, 0, bytes, LCH_ROMAN);
    std::string out(bytes, '\0');
    if (bytes > 0)
        KXU_multibytetounicode(text.data(), uint32_t(text.size()), out.data(), bytes, bytes, LCH_ROMAN);
    out.resize(bytes);
    return out;
}

std::string nativeof16(const std::string &utf16)
{
    uint32_t bytes = 0;
    KXU_unicodetomultibyte(utf16.data(), uint32_t(utf16.size()), nullptr, 0, bytes, LCH_ROMAN);
    std::string out(bytes, '\0');
    if (bytes > 0)
        KXU_unicodetomultibyte(utf16.data(), uint32_t(utf16.size()), out.data(), bytes, bytes, LCH_ROMAN);
    out.resize(bytes);
    return out;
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
        ep.copysvalue("default");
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
    ep.copysvalue(s);
}

Exec_stat KXStack::setdecorationstext(KXExecPoint &ep)
{
    std::string text = ep.textcopy();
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

// The window is made again with the stack's new style, decorations or size limits; a window
// taken from outside is kept, and a stack without one gets its window when it opens.
void KXStack::reopenwindow()
{
    if (getstate(CS_FOREIGN_WINDOW) || window == nullptr || KXnoui)
        return;
    bool visible = opened != 0 && getflag(F_VISIBLE);
    unloadexternals();
    if (visible) {
        KXlockscreen++;
        KXscreen->closewindow(window);
        KXlockscreen--;
    }
    KXscreen->destroywindow(window);
    if (iconwindow != nullptr)
        KXscreen->destroywindow(iconwindow);
    window = nullptr;
    iconwindow = nullptr;
    delete[] titlestring;
    titlestring = nullptr;
    if (opened == 0)
        return;
    if (userlevel() != 0)
        mode = (Window_mode)(userlevel() + 2);
    bool suspended = getstate(CS_DRAW_SUSPENDED);
    setstate(true, CS_DRAW_SUSPENDED);
    realize();
    sethints();
    setgeom();
    setstate(suspended, CS_DRAW_SUSPENDED);
    setwindowname();
    if (visible && window != nullptr) {
        if (curcard != nullptr) {
            drawrect = curcard->getrect();
            needsredraw = true;
        }
        KXscreen->openwindow(window, mode > WM_SHEET);
        if (getstate(CS_ICONIC))
            KXscreen->iconifywindow(window);
    }
}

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

// ---------------------------------------------------------------------------------------------
// The rows

// The functions of the stack's rows; a friend of KXStack.
struct KXStackProps {
    static KXStack &me(KXPropCall &c) { return c.as<KXStack>(); }

    // A flag property (flags or state word): only a change has further effects. cantModify
    // needs the stack keyed and switches a top-level window's mode; a resizable or iconic
    // change reopens an open stack's window.
    static Exec_stat set_flag(KXPropCall &c)
    {
        KXStack &s = me(c);
        uint32_t oldflags = s.flags;
        bool changed;
        bool wasiconic = s.getstate(CS_ICONIC);
        if (s.setflagprop(c.row->bit, c.row->kind == PK_STATE, c.ep, changed) != ES_NORMAL)
            return ES_ERROR;
        if (c.which == P_ICONIC && changed && s.opened != 0 && s.window != nullptr) {
            // The window is minimised or restored through the screen device; the stack hears
            // its "iconifyStack" or "uniconifyStack".
            bool iconic = s.getstate(CS_ICONIC);
            s.setstate(wasiconic, CS_ICONIC);
            s.sethints();
            if (iconic) {
                KXscreen->iconifywindow(s.window);
                s.iconify();
            } else {
                KXscreen->uniconifywindow(s.window);
                s.uniconify();
            }
            return ES_NORMAL;
        }
        if (c.which == P_CANTMODIFY && changed) {
            if (!s.iskeyed()) {
                s.flags = oldflags;
                return fail(EE_STACK_NOKEY, c.ep);
            }
            if (s.mode == WM_TOP_LEVEL || s.mode == WM_TOP_LEVEL_LOCKED)
                s.mode = s.getflag(F_CANT_MODIFY) ? WM_TOP_LEVEL_LOCKED : WM_TOP_LEVEL;
            // An open stack stops editing its background and shows its new mode in the title
            // ("*" while it may be changed) and the cursor; it comes to the front.
            if (s.opened != 0) {
                s.stopedit();
                s.setwindowname();
                s.resetcursor(true);
                if (KXstacks != nullptr)
                    KXstacks->top(&s);
            }
        }
        // The window is told its size limits again. Editing the menus keeps the menu-bar group
        // on the card and out of the menu bar: the window's geometry and the menu bar follow.
        if (changed && s.opened != 0 && c.which == P_STARTUPICONIC)
            s.sethints();
        if (changed && s.opened != 0 && c.which == P_EDITMENUS) {
            s.setgeom();
            s.updatemenubar();
        }
        if (changed && s.opened != 0 && (c.which == P_RESIZABLE || c.which == P_ICONIC))
            s.reopenwindow();
        return ES_NORMAL;
    }

    // ---- window decorations ----

    // A box property reads its bit of an explicit decorations word; shadow is the opposite of
    // the noshadow bit.
    static Exec_stat get_box(KXPropCall &c)
    {
        KXStack &s = me(c);
        bool set = s.getflag(F_DECORATIONS) && !(s.decorations & WD_WDEF);
        if (c.which == P_SHADOW)
            setbool(c.ep, !(set && (s.decorations & WD_NOSHADOW)));
        else
            setbool(c.ep, set && (s.decorations & c.row->bit) != 0);
        return ES_NORMAL;
    }

    // Setting a box makes "default" decorations explicit first (title, menu, minimize,
    // maximize and close).
    static Exec_stat set_box(KXPropCall &c)
    {
        KXStack &s = me(c);
        bool b;
        if (c.ep.getboolean(b, 0, 0, c.row->error) != ES_NORMAL)
            return ES_ERROR;
        if (!s.getflag(F_DECORATIONS)) {
            s.decorations = WD_TITLE | WD_MENU | WD_MINIMIZE | WD_MAXIMIZE | WD_CLOSE;
            s.setflag(true, F_DECORATIONS);
        }
        if (c.which == P_SHADOW)
            b = !b;
        if (b)
            s.decorations |= (uint16_t)c.row->bit;
        else
            s.decorations &= (uint16_t)~c.row->bit;
        if (s.opened != 0)
            s.reopenwindow();
        return ES_NORMAL;
    }

    static Exec_stat set_windowshape(KXPropCall &c)
    {
        KXStack &s = me(c);
        uint32_t id;
        if (!KXU_stoui4(KXString(c.ep.textcopy().c_str()), id))
            return fail(c.row->error, c.ep);
        s.windowshapeid = id;
        if (id != 0) {
            s.decorations = WD_SHAPE;
            s.setflag(true, F_DECORATIONS);
        } else {
            s.decorations &= (uint16_t)~WD_SHAPE;
            s.setflag(false, F_DECORATIONS);
            // The stack forgets the old mask too: visual effects would still clip to it.
            s.setwindowmask(0, 0, {});
        }
        if (s.opened != 0)
            s.reopenwindow();
        return ES_NORMAL;
    }

    // ---- style and sizes ----

    static Exec_stat set_style(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string text = c.ep.textcopy();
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
        s.flags = (s.flags & ~(uint32_t)F_STYLE) | style;
        if (s.opened != 0) {
            s.mode = WM_TOP_LEVEL;
            s.reopenwindow();
        }
        return ES_NORMAL;
    }

    // A size limit (M) keeps its partner (P) on its side: a minimum raised above its maximum
    // raises the maximum; a maximum lowered below its minimum lowers the minimum.
    template <uint16_t KXStack::*M, uint16_t KXStack::*P, bool MINIMUM>
    static Exec_stat set_size(KXPropCall &c)
    {
        KXStack &s = me(c);
        uint32_t v;
        if (!KXU_stoui4(KXString(c.ep.textcopy().c_str()), v) || v > 65535)
            return fail(c.row->error, c.ep);
        uint16_t n = (uint16_t)v;
        s.*M = n;
        if (MINIMUM ? s.*P < n : s.*P > n)
            s.*P = n;
        // An open stack keeps within its new limits, and its window is told them.
        if (s.opened != 0 && s.window != nullptr) {
            KXRectangle before = s.rect;
            s.sethints();
            if (before.width != s.rect.width || before.height != s.rect.height)
                s.setgeom();
        }
        return ES_NORMAL;
    }

    // Going full screen keeps the rect, which comes back afterwards when it has a size.
    static Exec_stat set_fullscreen(KXPropCall &c)
    {
        KXStack &s = me(c);
        bool b;
        if (c.ep.getboolean(b, 0, 0, c.row->error) != ES_NORMAL)
            return ES_ERROR;
        bool was = (s.f_extended_state & 0x01000000) != 0;
        if (b == was)
            return ES_NORMAL;
        if (b) {
            s.old_rect = s.rect;
            s.f_extended_state |= 0x01000000;
        } else {
            s.f_extended_state &= ~0x01000000u;
            if (s.old_rect.width != 0 && s.old_rect.height != 0)
                s.rect = s.old_rect;
        }
        if (s.opened != 0)
            s.reopenwindow();
        return ES_NORMAL;
    }

    // ---- identity and names ----

    // A stack with a file, and a main stack, is named by the file or its name; a substack
    // without a file by the long name chain, for its long id as well: the substack's name
    // within its main stack is what finds it again, where an id does not (a stack's id is
    // the counter of the ids its objects take).
    static Exec_stat get_longname(KXPropCall &c)
    {
        KXStack &s = me(c);
        const char *n = s.filename != nullptr ? s.filename : (s.name != nullptr ? s.name : "");
        std::string chain = std::string("stack \"") + n + "\"";
        if (s.filename == nullptr && !s.ismainstack() && s.parent != nullptr) {
            KXExecPoint pep(c.ep);
            if (s.parent->getprop(0, P_LONG_NAME, pep, KXString("", 0), false) != ES_NORMAL)
                return ES_ERROR;
            KXString owner = KXP_valueof(pep);
            chain += " of ";
            chain.append(owner.getstring(), owner.getlength());
        }
        c.ep.copysvalue(chain);
        return ES_NORMAL;
    }

    // Commas become "_"; an empty name is "Untitled". A changed name flushes the behaviour
    // scripts taken from this stack (and, for a main stack, from its substacks).
    static Exec_stat set_name(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string n = c.ep.textcopy();
        for (char &ch : n)
            if (ch == ',')
                ch = '_';
        if (n.empty())
            n = "Untitled";
        bool changed = !samename(s.name, n.c_str());
        s.setname_cstring(n.c_str());
        s.setwindowname();
        if (changed) {
            KXParentScript::FlushStack(&s);
            if (s.ismainstack()) {
                KXStack *sub = s.substacks;
                if (sub != nullptr) {
                    do {
                        KXParentScript::FlushStack(sub);
                        sub = static_cast<KXStack *>(sub->next());
                    } while (sub != s.substacks);
                }
            }
        }
        return ES_NORMAL;
    }

    // The id only grows; a new one is announced with "idChanged".
    static Exec_stat set_id(KXPropCall &c)
    {
        KXStack &s = me(c);
        uint32_t id;
        if (!KXU_stoui4(KXString(c.ep.textcopy().c_str()), id) || id < s.obj_id || id > KX_MAXID)
            return fail(c.row->error, c.ep);
        if (id > s.obj_id) {
            uint32_t old = s.obj_id;
            s.obj_id = id;
            std::string o = std::to_string(old), n = std::to_string(id);
            s.message(KXM_id_changed, KXString(o.c_str()), KXString(n.c_str()));
        }
        return ES_NORMAL;
    }

    static Exec_stat get_mainstack(KXPropCall &c)
    {
        c.ep.copysvalue(me(c).getmainstack()->getname());
        return ES_NORMAL;
    }

    // The stack becomes a main stack (named by itself) or a substack of the named main stack.
    static Exec_stat set_mainstack(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string text = c.ep.textcopy();
        KXStack *target = nullptr;
        if (samename(s.name, text.c_str()))
            target = &s;
        else if (KXdispatcher != nullptr)
            target = KXdispatcher->findmainstackname(KXString(text.c_str()));
        if (target == nullptr)
            return fail(EE_STACK_NOMAIN, c.ep);
        if (target != &s && !target->ismainstack())
            return fail(EE_STACK_NOTMAIN, c.ep);
        if (s.parent == nullptr || s.ishome() || (s.substacks != nullptr && target != &s))
            return fail(EE_STACK_CANTMAIN, c.ep);
        KXStack *oldmain = s.getmainstack();
        if (oldmain == target)
            return ES_NORMAL;
        std::string oldname = oldmain->getname() != nullptr ? oldmain->getname() : "";
        if (s.ismainstack()) {
            if (KXdispatcher != nullptr)
                KXdispatcher->removestack(&s);
        } else {
            oldmain->removesubstack(&s);
        }
        if (target == &s) {
            s.parent = KXdispatcher != nullptr && KXdispatcher->gethome() != nullptr
                           ? static_cast<KXObject *>(KXdispatcher->gethome())
                           : static_cast<KXObject *>(KXdispatcher);
            if (KXdispatcher != nullptr)
                KXdispatcher->appendstack(&s);
        } else {
            target->appendsubstack(&s);
        }
        std::string newname = s.getmainstack()->getname() != nullptr ? s.getmainstack()->getname() : "";
        if (!samename(oldname.c_str(), newname.c_str()))
            KXParentScript::FlushStack(&s);
        s.message(KXM_main_stack_changed, KXString(oldname.c_str()), KXString(newname.c_str()));
        return ES_NORMAL;
    }

    // A substack's owner is its main stack's long id; a main stack has none shown.
    static Exec_stat get_owner(KXPropCall &c)
    {
        KXStack &s = me(c);
        if (s.ismainstack()) {
            c.ep.copysvalue("");
            return ES_NORMAL;
        }
        return s.parent->getprop(0, P_LONG_ID, c.ep, c.index, false);
    }

    static Exec_stat get_substacks(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string text;
        KXStack *sub = s.substacks;
        if (sub != nullptr) {
            do {
                if (sub != s.substacks)
                    text += "\n";
                if (sub->getname() != nullptr)
                    text += sub->getname();
                sub = static_cast<KXStack *>(sub->next());
            } while (sub != s.substacks);
        }
        c.ep.copysvalue(text);
        return ES_NORMAL;
    }

    // A main stack's substacks, named one a line (error 559 naming a stack found nowhere).
    static Exec_stat set_substacks(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string text = c.ep.textcopy();
        std::string missing;
        if (!s.resubstack(KXString(text.c_str(), (uint32_t)text.size()), missing))
            return KXE_execerror(EE_SUBSTACKS_NOSTACK, 0, 0,
                                 KXString(missing.c_str(), (uint32_t)missing.size()));
        return ES_NORMAL;
    }

    static Exec_stat get_filename(KXPropCall &c)
    {
        KXStack &s = me(c);
        if (s.filename == nullptr && c.effective && !s.ismainstack())
            c.ep.copysvalue(s.getmainstack()->getfilename());
        else
            c.ep.copysvalue(s.filename);
        return ES_NORMAL;
    }

    // ---- fixed answers of a stack without a window ----

    // The screen device's number for the stack's window (0 without one).
    static Exec_stat get_windowid(KXPropCall &c)
    {
        KXWindowptr w = me(c).getwindow();
        c.ep.setuint(w != nullptr ? KXscreen->dtouint4(w) : 0);
        return ES_NORMAL;
    }

    // The screens count from 1: the one the device finds the stack's rectangle mostly on (the
    // first when it knows no screens).
    static Exec_stat get_screen(KXPropCall &c)
    {
        const KXDisplay *d = KXscreen->getnearestdisplay(me(c).getrect());
        c.ep.setuint(1 + (d != nullptr ? d->index : 0));
        return ES_NORMAL;
    }

    // ---- cards and backgrounds ----

    // The card the value names (name, number or id) becomes current; no such card: nothing.
    static Exec_stat set_currentcard(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string text = c.ep.textcopy();
        KXCard *target = nullptr;
        KXCard *card = s.cards;
        uint32_t n;
        bool isnumber = KXU_stoui4(KXString(text.c_str()), n);
        if (card != nullptr) {
            uint32_t i = 1;
            do {
                if (card->findname(CT_CARD, KXString(text.c_str())) != nullptr ||
                    (isnumber && (i == n || card->getid() == n))) {
                    target = card;
                    break;
                }
                i++;
                card = card->next();
            } while (card != s.cards);
        }
        if (target != nullptr)
            s.setcard(target);
        return ES_NORMAL;
    }

    static Exec_stat get_cards(KXPropCall &c)
    {
        c.ep.copysvalue(
            idsornames(me(c).cards, c.which == P_CARDIDS, c.index, [](KXObject *) { return true; }));
        return ES_NORMAL;
    }

    // The stack's entries of the recent-cards list, newest first.
    static Exec_stat get_recentcards(KXPropCall &c)
    {
        c.ep.setsvalue(KXString("", 0));
        if (KXrecent != nullptr) {
            if (c.which == P_RECENTCARDS)
                KXrecent->getlongids(&me(c), c.ep);
            else
                KXrecent->getnames(&me(c), c.ep);
        }
        return ES_NORMAL;
    }

    static Exec_stat get_backgrounds(KXPropCall &c)
    {
        KXStack &s = me(c);
        c.ep.copysvalue(idsornames(s.editing != nullptr ? s.savecontrols : s.controls,
                                   c.which == P_BACKGROUNDIDS, c.index, [](KXObject *o) {
                                       return o->gettype() == CT_GROUP &&
                                              static_cast<KXGroup *>(o)->isbackground();
                                   }));
        return ES_NORMAL;
    }

    // On an open stack, true edits the current card's first background (else the stack's
    // first background), false stops editing.
    static Exec_stat set_editbackground(KXPropCall &c)
    {
        KXStack &s = me(c);
        bool b = false;
        if (c.ep.getboolean(b, 0, 0, c.row->error) != ES_NORMAL)
            return ES_ERROR;
        if (s.opened == 0)
            return ES_NORMAL;
        if (!b) {
            s.stopedit();
            return ES_NORMAL;
        }
        KXGroup *background = nullptr;
        if (s.curcard != nullptr && s.curcard->getobjptrs() != nullptr)
            for (KXObjptr *p : KXRing(s.curcard->getobjptrs())) {
                KXControl *control = p->getref();
                if (control != nullptr && control->gettype() == CT_GROUP &&
                    static_cast<KXGroup *>(control)->isbackground()) {
                    background = static_cast<KXGroup *>(control);
                    break;
                }
            }
        if (background == nullptr && s.controls != nullptr)
            for (KXControl *control : KXRing(s.controls))
                if (control->gettype() == CT_GROUP && static_cast<KXGroup *>(control)->isbackground()) {
                    background = static_cast<KXGroup *>(control);
                    break;
                }
        if (background != nullptr && background != s.editing)
            s.startedit(background);
        return ES_NORMAL;
    }

    // ---- externals, icon, menu bar and title ----

    // The loaded libraries' names, one a line.
    static Exec_stat get_externalpackages(KXPropCall &c)
    {
        std::string names;
        bool first = true;
        for (KXExternal *e : me(c).getexternals()) {
            if (!first)
                names += '\n';
            names += e->getname();
            first = false;
        }
        c.ep.copysvalue(names.c_str());
        return ES_NORMAL;
    }

    // The commands (or functions: the row's bit is the handlers' type) of every loaded library,
    // one a line.
    static Exec_stat get_externalhandlers(KXPropCall &c)
    {
        std::string names;
        bool first = true;
        for (KXExternal *e : me(c).getexternals())
            e->GetHandlers(Handler_type(c.row->bit), names, first);
        c.ep.copysvalue(names.c_str());
        return ES_NORMAL;
    }

    // Only an open stack keeps the icon id.
    static Exec_stat set_icon(KXPropCall &c)
    {
        KXStack &s = me(c);
        uint32_t id;
        if (!KXU_stoui4(KXString(c.ep.textcopy().c_str()), id))
            return fail(c.row->error, c.ep);
        if (s.opened == 0 || id == s.iconid)
            return ES_NORMAL;
        s.iconid = id;
        // The window carries its icon: a new image is opened as on opening the stack and drawn
        // at once on a minimised window. Without an icon the window is made again, with the
        // window system's own icon, and minimised again when it was.
        if (id != 0 && s.window != nullptr) {
            KXControl *icon = s.resolveimage(id);
            if (icon != nullptr && icon->getopened() == 0)
                icon->open();
            if (s.getstate(CS_ICONIC))
                s.redrawicon();
        } else {
            s.reopenwindow();
        }
        return ES_NORMAL;
    }

    static Exec_stat set_menubar(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string text = c.ep.textcopy();
        if (samename(s.menubar, text.c_str()) || (s.menubar == nullptr && text.empty()))
            return ES_NORMAL;
        delete[] s.menubar;
        s.menubar = text.empty() ? nullptr : KXU_newcopy(text);
        s.setflag(s.menubar != nullptr, F_MENU_BAR);
        if (s.getopened() != 0)
            s.updatemenubar();
        return ES_NORMAL;
    }

    // label in the native character set, unicodeTitle as UTF-16; empty without a title.
    static Exec_stat get_label(KXPropCall &c)
    {
        const char *title = me(c).title;
        std::string units = utf16of8(title != nullptr ? title : "");
        c.ep.copysvalue(c.which == P_UNICODETITLE ? units : nativeof16(units));
        return ES_NORMAL;
    }

    static Exec_stat set_label(KXPropCall &c)
    {
        KXStack &s = me(c);
        std::string text = c.ep.textcopy();
        delete[] s.title;
        s.title = nullptr;
        if (!text.empty())
            s.title = KXU_newcopy(utf8of16(c.which == P_UNICODETITLE ? text : utf16ofnative(text)));
        s.setflag(s.title != nullptr, F_TITLE);
        s.setwindowname();
        return ES_NORMAL;
    }

    // ---- link attributes ----

    // The link colour a row names by its bit (link, hilite, visited); null for the underline.
    template <class A> static auto *linkcolor(A &atts, uint32_t slot)
    {
        decltype(&atts.color) colours[] = {&atts.color, &atts.hilitecolor, &atts.visitedcolor};
        return slot < 3 ? colours[slot] : nullptr;
    }

    // The stack's own link colours and underline flag; with effective, the process-wide ones
    // when it has none; else empty.
    static Exec_stat get_link(KXPropCall &c)
    {
        KXStack &s = me(c);
        const KXLinkatts *atts = s.linkatts != nullptr ? s.linkatts : c.effective ? &KXlinkatts : nullptr;
        if (atts == nullptr) {
            c.ep.setempty();
            return ES_NORMAL;
        }
        if (const KXLinkColor *colour = linkcolor(*atts, c.row->bit))
            KXU_get_color(c.ep, colour->colorname, colour->color);
        else
            setbool(c.ep, atts->underline);
        return ES_NORMAL;
    }

    // Empty removes the stack's own link attributes; otherwise the stack takes a copy of the
    // process-wide ones when it has none, then the colour or the flag is set. A refused value
    // leaves the stack as it was.
    static Exec_stat set_link(KXPropCall &c)
    {
        KXStack &s = me(c);
        if (c.ep.textcopy().empty()) {
            s.freelinkatts();
            return KXP_done(c, true);
        }
        bool made = s.linkatts == nullptr;
        if (made) {
            s.linkatts = new KXLinkatts(KXlinkatts);
            for (KXLinkColor *link :
                 {&s.linkatts->color, &s.linkatts->hilitecolor, &s.linkatts->visitedcolor})
                if (link->colorname != nullptr)
                    link->colorname = KXU_newcopy(link->colorname);
        }
        Exec_stat stat;
        if (KXLinkColor *colour = linkcolor(*s.linkatts, c.row->bit)) {
            stat = KXU_change_color(colour->color, colour->colorname, c.ep, 0, 0);
        } else {
            bool b = false;
            stat = c.ep.getboolean(b, 0, 0, EE_SETTING_NOTBOOLEAN);
            if (stat == ES_NORMAL)
                s.linkatts->underline = b;
        }
        if (stat != ES_NORMAL) {
            if (made)
                s.freelinkatts();
            return stat;
        }
        return KXP_done(c, true);
    }

    // A main stack's colours, patterns and text attributes are also those of its substacks that
    // set none of their own: every open stack is drawn again. A substack's own row has already
    // drawn it.
    static Exec_stat redrawfamily(KXPropCall &c)
    {
        if (me(c).ismainstack() && KXstacks != nullptr)
            KXstacks->redrawall(true);
        return ES_NORMAL;
    }

    // ---- password ----

    // Empty without a password; the key once the stack is keyed; else a mask.
    static Exec_stat get_password(KXPropCall &c)
    {
        KXStack &s = me(c);
        if (s.key == nullptr)
            c.ep.copysvalue("");
        else if (s.iskeyed())
            c.ep.copysvalue(s.key);
        else
            c.ep.copysvalue("aaaaaaaa");
        return ES_NORMAL;
    }

    // Only a stack without a password, or one unlocked by its passkey, takes a new one. The
    // salt is the engine's creator text; an empty password leaves the stack without one.
    static Exec_stat set_password(KXPropCall &c)
    {
        KXStack &s = me(c);
        if (s.key != nullptr && !s.iskeyed())
            return KXE_execerror(EE_STACK_NOKEY, 0, 0);
        std::string text = c.ep.textcopy();
        delete[] s.salt;
        delete[] s.key;
        s.key = nullptr;
        s.salt = KXU_newcopy(KXdispatcher != nullptr ? KXdispatcher->getcreator() : "");
        if (!text.empty())
            s.key = KXStack::passwordkey(text.c_str(), s.salt);
        return ES_NORMAL;
    }

    // The passkey unlocks a stack whose password it is; a wrong one costs a second. A stack
    // without a password is unlocked by any passkey.
    static Exec_stat set_passkey(KXPropCall &c)
    {
        KXStack &s = me(c);
        if (s.key != nullptr) {
            char *key = KXStack::passwordkey(c.ep.textcopy().c_str(), s.salt);
            bool match = strcmp(key, s.key) == 0;
            delete[] key;
            if (!match) {
                KXS_sleep(1);
                return KXE_execerror(EE_STACK_BADKEY, 0, 0);
            }
        }
        s.setstate(true, CS_KEYED);
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

namespace
{

// A flag read by its bit whose setting is refused with the error.
constexpr KXPropRow readonlyflag(const char *name, Properties which, uint32_t bit, uint16_t error)
{
    return {name, which, PK_FLAG, bit, 0, 0, error, nullptr, nullptr};
}

// The handlers of one type of every loaded library.
constexpr KXPropRow handlersrow(const char *name, Properties which, Handler_type type)
{
    return {name, which, PK_RULES, uint32_t(type), 0, 0, 0, KXStackProps::get_externalhandlers, nullptr};
}

const char *const charsetwords[2] = {"MacOS", "ISO"};

// The styles' words by their numbers; 5 to 7 read as the first.
const char *const stylewords[] = {"toplevel", "modeless", "palette", "modal", "sheet"};

// A link attribute of the stack: a colour (0 link, 1 hilite, 2 visited) or 3, the underline. The
// links are drawn anew after a set.
constexpr KXPropRow linkrow(const char *name, Properties which, uint32_t slot)
{
    return {name, which, PK_RULES,       slot, 0, 0, 0, KXStackProps::get_link, KXStackProps::set_link,
            0,    0,     KXP_forceredraw};
}

// A box of the decorations word.
constexpr KXPropRow box(const char *name, Properties which, uint16_t bit)
{
    return {name, which, PK_RULES, bit, EE_OBJECT_NAB, 0, 0, KXStackProps::get_box, KXStackProps::set_box};
}

// A colour, pattern or text attribute the object's row sets, then the stacks it shows in are
// drawn again.
constexpr KXPropRow family(const char *name, Properties which)
{
    return KXP_after(name, which, KXStackProps::redrawfamily);
}

} // namespace

const KXPropTable &KXStackProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_flag("cantabort", P_CANTABORT, PK_FLAG, F_CANT_ABORT, EE_OBJECT_NAB, set_flag),
        KXP_flag("cantdelete", P_CANTDELETE, PK_FLAG, F_CANT_DELETE, EE_OBJECT_NAB, set_flag),
        KXP_flag("alwaysbuffer", P_ALWAYSBUFFER, PK_FLAG, F_ALWAYS_BUFFER, EE_OBJECT_NAB, set_flag),
        KXP_flag("destroystack", P_DESTROYSTACK, PK_FLAG, F_DESTROY_STACK, EE_OBJECT_NAB, set_flag),
        KXP_flag("destroywindow", P_DESTROYWINDOW, PK_FLAG, F_DESTROY_WINDOW, EE_OBJECT_NAB, set_flag),
        KXP_flag("windowmanagerplace", P_WINDOWMANAGERPLACE, PK_FLAG, F_WM_PLACE, EE_OBJECT_NAB, set_flag),
        KXP_flag("hcaddressing", P_HCADDRESSING, PK_FLAG, F_HC_ADDRESSING, EE_OBJECT_NAB, set_flag),
        KXP_flag("dynamicpaths", P_DYNAMICPATHS, PK_FLAG, F_DYNAMIC_PATHS, EE_OBJECT_NAB, set_flag),
        KXP_flag("formatforprinting", P_FORMATFORPRINTING, PK_FLAG, F_FORMAT_FOR_PRINTING, EE_OBJECT_NAB, set_flag),
        KXP_flag("resizable", P_RESIZABLE, PK_FLAG, F_RESIZABLE, EE_OBJECT_NAB, set_flag),
        KXP_flag("startupiconic", P_STARTUPICONIC, PK_FLAG, F_START_UP_ICONIC, EE_OBJECT_NAB, set_flag),
        KXP_flag("iconic", P_ICONIC, PK_STATE, CS_ICONIC, EE_OBJECT_NAB, set_flag),
        KXP_flag("editmenus", P_EDITMENUS, PK_STATE, CS_EDIT_MENUS, EE_OBJECT_NAB, set_flag),
        KXP_flag("cantmodify", P_CANTMODIFY, PK_FLAG, F_CANT_MODIFY, EE_OBJECT_NAB, set_flag),
        readonlyflag("hcstack", P_HCSTACK, F_HC_STACK, EE_OBJECT_NOTPROP),

        KXP_accessors<&KXStack::getdecorationstext, &KXStack::setdecorationstext>("decorations",
                                                                                  P_DECORATIONS),
        box("closebox", P_CLOSEBOX, WD_CLOSE),
        box("maximizebox", P_MAXIMIZEBOX, WD_MAXIMIZE),
        box("zoombox", P_ZOOMBOX, WD_MAXIMIZE),
        box("minimizebox", P_MINIMIZEBOX, WD_MINIMIZE),
        box("collapsebox", P_COLLAPSEBOX, WD_MINIMIZE),
        box("metal", P_METAL, WD_METAL),
        box("systemwindow", P_SYSTEMWINDOW, WD_UTILITY),
        box("liveresizing", P_LIVERESIZING, WD_LIVERESIZING),
        box("shadow", P_SHADOW, WD_NOSHADOW),
        box("draggable", P_DRAGGABLE, WD_TITLE),
        KXP_rules("windowshape", P_WINDOWSHAPE, KXP_getmember<&KXStack::windowshapeid>, set_windowshape,
                  EE_STACK_NOTNUM),

        KXP_wordresult<&KXStack::userlevel>("style", P_STYLE, stylewords, set_style),
        KXP_memberrules<&KXStack::minwidth>("minwidth", P_MINWIDTH,
            set_size<&KXStack::minwidth, &KXStack::maxwidth, true>, EE_STACK_BADSIZE),
        KXP_memberrules<&KXStack::minheight>("minheight", P_MINHEIGHT,
            set_size<&KXStack::minheight, &KXStack::maxheight, true>, EE_STACK_BADSIZE),
        KXP_memberrules<&KXStack::maxwidth>("maxwidth", P_MAXWIDTH,
            set_size<&KXStack::maxwidth, &KXStack::minwidth, false>, EE_STACK_BADSIZE),
        KXP_memberrules<&KXStack::maxheight>("maxheight", P_MAXHEIGHT,
            set_size<&KXStack::maxheight, &KXStack::minheight, false>, EE_STACK_BADSIZE),
        KXP_result<&KXStack::isfullscreen>("fullscreen", P_FULLSCREEN, set_fullscreen, EE_OBJECT_NAB),
        KXP_result<&KXStack::getscroll>("vscroll", P_VSCROLL),
        KXP_rules("screen", P_SCREEN, get_screen, nullptr),

        KXP_rules("name", P_NAME, KXP_pass, set_name),
        KXP_rules("id", P_ID, KXP_pass, set_id, EE_STACK_BADID),
        KXP_rules("long name", P_LONG_NAME, get_longname, nullptr),
        KXP_rules("long id", P_LONG_ID, get_longname, nullptr),
        KXP_result<&KXStack::getsubstacknumber>("number", P_NUMBER),
        KXP_rules("mainstack", P_MAINSTACK, get_mainstack, set_mainstack),
        KXP_rules("owner", P_OWNER, get_owner, nullptr),
        // Only a main stack takes substacks or a file name.
        KXP_rules("substacks", P_SUBSTACKS, get_substacks,
                  KXP_only<&KXStack::ismainstack, EE_STACK_NOTMAIN, set_substacks>),
        KXP_rules("filename", P_FILENAME, get_filename,
                  KXP_only<&KXStack::ismainstack, EE_STACK_NOTMAIN, KXP_settext<&KXStack::setfilename>>),
        KXP_accessors<&KXStack::getstackfiles, &KXStack::setstackfiles>("stackfiles", P_STACKFILES),
        KXP_constnumber("pixmapid", P_PIXMAPID, 0),
        KXP_constant("size", P_SIZE, "10000"),
        KXP_constant("freesize", P_FREESIZE, "0"),
        KXP_rules("savecompressed", P_SAVECOMPRESSED, KXP_true, KXP_ignore),
        KXP_rules("windowid", P_WINDOWID, get_windowid, nullptr),
        KXP_result<&KXStack::getmode>("mode", P_MODE),
        KXP_flagwords("charset", P_CHARSET, PK_STATE, CS_TRANSLATED, charsetwords),

        KXP_related<&KXStack::getcurcard>("currentcard", P_CURRENTCARD, P_SHORT_NAME, set_currentcard),
        KXP_rules("cardids", P_CARDIDS, get_cards, nullptr),
        KXP_rules("cardnames", P_CARDNAMES, get_cards, nullptr),
        KXP_rules("backgroundids", P_BACKGROUNDIDS, get_backgrounds, nullptr),
        KXP_rules("backgroundnames", P_BACKGROUNDNAMES, get_backgrounds, nullptr),
        KXP_rules("recentcards", P_RECENTCARDS, get_recentcards, nullptr),
        KXP_rules("recentnames", P_RECENTNAMES, get_recentcards, nullptr),
        KXP_result<&KXStack::isediting>("editbackground", P_EDITBACKGROUND, set_editbackground, EE_OBJECT_NAB),

        KXP_accessors<&KXStack::getexternalfiles, &KXStack::setexternalfiles>("externals", P_EXTERNALS),
        KXP_rules("externalpackages", P_EXTERNALPACKAGES, get_externalpackages, nullptr),
        handlersrow("externalcommands", P_EXTERNALCOMMANDS, HT_MESSAGE),
        handlersrow("externalfunctions", P_EXTERNALFUNCTIONS, HT_FUNCTION),
        KXP_counter<&KXlockscreen, &KXU_screenunlocked>("lockscreen", P_LOCKSCREEN, EE_OBJECT_NAB),
        KXP_rules("icon", P_ICON, KXP_getmember<&KXStack::iconid>, set_icon, EE_STACK_NOTNUM),
        KXP_rules("menubar", P_MENUBAR, KXP_getmember<&KXStack::menubar>, set_menubar),
        KXP_rules("label", P_LABEL, get_label, set_label),
        KXP_rules("unicodetitle", P_UNICODETITLE, get_label, set_label),
        // The looks a main stack gives its substacks.
        family("foregroundpixel", P_FOREGROUNDPIXEL),
        family("backgroundpixel", P_BACKGROUNDPIXEL),
        family("hilitepixel", P_HILITEPIXEL),
        family("fourthpixel", P_FOURTHPIXEL),
        family("toppixel", P_TOPPIXEL),
        family("bottompixel", P_BOTTOMPIXEL),
        family("shadowpixel", P_SHADOWPIXEL),
        family("focuspixel", P_FOCUSPIXEL),
        family("foregroundcolor", P_FOREGROUNDCOLOR),
        family("backgroundcolor", P_BACKGROUNDCOLOR),
        family("hilitecolor", P_HILITECOLOR),
        family("bordercolor", P_BORDERCOLOR),
        family("topcolor", P_TOPCOLOR),
        family("bottomcolor", P_BOTTOMCOLOR),
        family("shadowcolor", P_SHADOWCOLOR),
        family("focuscolor", P_FOCUSCOLOR),
        family("colors", P_COLORS),
        family("foregroundpattern", P_FOREGROUNDPATTERN),
        family("backgroundpattern", P_BACKGROUNDPATTERN),
        family("hilitepattern", P_HILITEPATTERN),
        family("borderpattern", P_BORDERPATTERN),
        family("toppattern", P_TOPPATTERN),
        family("bottompattern", P_BOTTOMPATTERN),
        family("shadowpattern", P_SHADOWPATTERN),
        family("focuspattern", P_FOCUSPATTERN),
        family("patterns", P_PATTERNS),
        family("textfont", P_TEXTFONT),
        family("textheight", P_TEXTHEIGHT),
        family("textsize", P_TEXTSIZE),
        family("textstyle", P_TEXTSTYLE),

        linkrow("linkcolor", P_LINKCOLOR, 0),
        linkrow("linkhilitecolor", P_LINKHILITECOLOR, 1),
        linkrow("linkvisitedcolor", P_LINKVISITEDCOLOR, 2),
        linkrow("underlinelinks", P_UNDERLINELINKS, 3),

        KXP_rules("password", P_PASSWORD, get_password, set_password),
        KXP_rules("passkey", P_PASSKEY, get_password, set_passkey),

        // Not properties of a stack.
        KXP_refused("layer", P_LAYER, EE_OBJECT_NOTPROP),
        KXP_refused("showborder", P_SHOWBORDER, EE_OBJECT_NOTPROP),
        KXP_refused("lockloc", P_LOCKLOC, EE_OBJECT_NOTPROP),
        KXP_refused("disabled", P_DISABLED, EE_OBJECT_NOTPROP),
        KXP_refused("enabled", P_ENABLED, EE_OBJECT_NOTPROP),
        KXP_refused("opaque", P_OPAQUE, EE_OBJECT_NOTPROP),
        KXP_refused("threed", P_THREED, EE_OBJECT_NOTPROP),
        KXP_refused("borderwidth", P_BORDERWIDTH, EE_OBJECT_NOTPROP),
        KXP_refused("tooltip", P_TOOLTIP, EE_OBJECT_NOTPROP),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

const KXPropTable &KXStack::proptable() const
{
    return KXStackProps::table();
}
