// The properties the field answers itself: its flags, style, margins, first indent, tab stops,
// label, text in its forms, scrolling, and what the laid-out lines give (formatted sizes, page
// heights); everything else goes to the control's properties.
#include "field.h"

#include "card.h"
#include "carddata.h"
#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "paragraph.h"
#include "proptable.h"
#include "scrollbar.h"
#include "scrollprops.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

bool toboolean(const KXString &v, bool &on)
{
    if (v.equalnocase(KXString("true")))
        on = true;
    else if (v.equalnocase(KXString("false")))
        on = false;
    else
        return false;
    return true;
}

} // namespace

struct KXFieldProps {
    static KXField &me(KXPropCall &c) { return c.as<KXField>(); }

    static Exec_stat get_style(KXPropCall &c)
    {
        KXField &f = me(c);
        const char *s = f.getflag(F_FIELD_VSCROLLBAR) ? "scrolling"
                        : !f.getflag(F_OPAQUE)        ? "transparent"
                        : f.getflag(F_SHADOW)         ? "shadow"
                        : f.getflag(F_SHOW_BORDER)    ? "rectangle"
                                                      : "opaque";
        c.ep.copysvalue(s);
        return ES_NORMAL;
    }

    static Exec_stat set_style(KXPropCall &c)
    {
        KXField &f = me(c);
        KXString v = KXP_valueof(c.ep);
        const uint32_t was = f.flags;
        f.flags &= ~(uint32_t)(F_SHOW_BORDER | F_OPAQUE | F_SHADOW);
        if (v.equalnocase(KXString("scrolling"))) {
            if (!f.getflag(F_FIELD_VSCROLLBAR)) {
                KXExecPoint on(c.ep);
                on.copysvalue("true", 4);
                bool dirty = false;
                if (f.setsbprop(P_VSCROLLBAR, on, f.scrollx, f.scrolly, f.sbwidth, f.hbar, f.vbar, dirty) ==
                    ES_ERROR)
                    return ES_ERROR;
            }
            f.flags |= F_SHOW_BORDER | F_OPAQUE;
            if (f.flags != was)
                f.changedlook(true);
            return ES_NORMAL;
        }
        delete f.vbar;
        delete f.hbar;
        f.vbar = f.hbar = nullptr;
        f.flags &= ~(uint32_t)(F_FIELD_VSCROLLBAR | F_FIELD_HSCROLLBAR);
        if (v.equalnocase(KXString("transparent")))
            f.flags |= F_3D;
        else if (v.equalnocase(KXString("shadow")))
            f.flags |= F_SHOW_BORDER | F_OPAQUE | F_SHADOW;
        else if (v.equalnocase(KXString("opaque")))
            f.flags |= F_OPAQUE;
        else
            f.flags |= F_SHOW_BORDER | F_OPAQUE;
        if (f.flags != was)
            f.changedlook(true);
        return ES_NORMAL;
    }

    // lockText and traversalOn. A change (any setting of a list field) hides the I-beam; a
    // focused field that can no longer take the keyboard drops its selection and the card's
    // keyboard focus; the scrollbars never take the keyboard. A locked field that keeps
    // traversalOn keeps its focus and its selection.
    static Exec_stat newfocus(KXPropCall &c)
    {
        KXField &f = me(c);
        if (!c.changed && !f.getflag(F_LIST_BEHAVIOR))
            return ES_NORMAL;
        if (f.ibeam)
            f.showibeam(false);
        if (f.getstate(CS_KFOCUSED) && !f.getflag(F_TRAVERSAL_ON)) {
            f.unselect(true, true);
            KXCard *card = f.getcard();
            if (card != nullptr)
                card->kfocusset(nullptr);
        }
        for (KXControl *sb : {f.hbar, f.vbar})
            if (sb != nullptr)
                sb->setflag(false, F_TRAVERSAL_ON);
        if (f.opened != 0)
            f.redrawme(f.rect, false);
        return ES_NORMAL;
    }

    // sharedText: an open field keeps showing its text, which moves into the record of the new
    // mode (the shared record, or the current card's); what that record held goes to the record
    // the text came from. Leaving the text behind would blank the field, and a shared field's
    // card records are dropped when the stack is saved.
    static Exec_stat newsharing(KXPropCall &c)
    {
        KXField &f = me(c);
        if (f.paras == nullptr)
            return ES_NORMAL;
        KXCdata *old = f.carddata;
        KXCdata *d = f.getcarddata(f.shownid(), true);
        if (d != old) {
            KXParagraph *held = d->getparagraphs();
            d->setparagraphs(f.paras);
            old->setparagraphs(held);
            d->totop(f.carddata);
        }
        return ES_NORMAL;
    }

    static Exec_stat get_widemargins(KXPropCall &c)
    {
        c.ep.copysvalue(me(c).leftmargin >= KXField::widemargin ? "true" : "false");
        return ES_NORMAL;
    }

    // A bad value fails without an error entry.
    static Exec_stat set_widemargins(KXPropCall &c)
    {
        KXField &f = me(c);
        bool on;
        if (!toboolean(KXP_valueof(c.ep), on))
            return ES_ERROR;
        int16_t m = on ? KXField::widemargin : KXField::narrowmargin;
        if (f.leftmargin != m) {
            f.setmargins(m, m, m, m);
            f.changedlook(false);
        }
        return ES_NORMAL;
    }

    // Comma-separated numbers of at least 1; one not above the stop before it is a distance
    // from that stop. Any bad item leaves the old stops.
    static Exec_stat set_tabstops(KXPropCall &c)
    {
        KXString v = KXP_valueof(c.ep);
        std::vector<uint16_t> stops;
        uint32_t start = 0;
        while (v.length != 0 && start <= v.length) {
            uint32_t end = start;
            while (end < v.length && v.sptr[end] != ',')
                end++;
            KXString item(v.sptr + start, end - start);
            int32_t n;
            if (!KXU_stoi4(item, n) || n < 1)
                return KXP_error(EE_FIELD_TABSNAN, v);
            int32_t stop = !stops.empty() && n <= stops.back() ? stops.back() + n : n;
            if (stop > 65535)
                return KXP_error(EE_FIELD_TABSNAN, v);
            stops.push_back(uint16_t(stop));
            start = end + 1;
        }
        me(c).settabstops(stops);
        me(c).changedlook(true);
        return ES_NORMAL;
    }

    // The label; a field that never had one gives its selected text, which comes with the
    // selection (none yet: empty).
    // A field whose label was never set answers its selected text.
    static Exec_stat get_label(KXPropCall &c)
    {
        if (me(c).labeltext == nullptr)
            me(c).selectedtext(c.ep);
        else
            c.ep.copysvalue(me(c).labeltext);
        return ES_NORMAL;
    }

    // The text shown with a line feed at every wrap; empty when the field is not open.
    static Exec_stat get_formattedtext(KXPropCall &c)
    {
        KXField &f = me(c);
        std::string out;
        if (f.getopened() != 0 && f.getparagraphs() != nullptr) {
            f.layout();
            for (KXParagraph *p : KXRing(f.getparagraphs())) {
                if (p != f.getparagraphs())
                    out += '\n';
                p->getformattedtext(out);
            }
        }
        c.ep.copysvalue(out.data(), uint32_t(out.size()));
        return ES_NORMAL;
    }

    // hScroll, vScroll, hScrollbar, vScrollbar and scrollbarWidth: the setter fields share with
    // groups.
    static constexpr KXPropFunction set_scroll =
        KXP_setscrollprop<&KXField::scrollx, &KXField::scrolly, &KXField::sbwidth, &KXField::hbar,
                          &KXField::vbar>;

    // The numbers of a list field's hilited lines, comma-separated (empty for another field).
    static Exec_stat get_hilitedlines(KXPropCall &c)
    {
        KXField &f = me(c);
        std::string out;
        if (f.opened != 0 && f.paras != nullptr && f.getflag(F_LIST_BEHAVIOR)) {
            int32_t n = 1;
            for (KXParagraph *p : KXRing(f.paras)) {
                if (p->getstate() & (PARA_FRONT | PARA_BACK)) {
                    if (!out.empty())
                        out += ',';
                    out += std::to_string(n);
                }
                n++;
            }
        }
        c.ep.copysvalue(out.data(), uint32_t(out.size()));
        return ES_NORMAL;
    }

    // Hilites the lines listed (an empty list none); an item that is not a number changes
    // nothing.
    static Exec_stat set_hilitedlines(KXPropCall &c)
    {
        KXField &f = me(c);
        if (!f.getflag(F_LIST_BEHAVIOR))
            return ES_NORMAL;
        KXString v = KXP_valueof(c.ep);
        std::vector<uint16_t> lines;
        uint32_t start = 0;
        while (v.length != 0 && start <= v.length) {
            uint32_t end = start;
            while (end < v.length && v.sptr[end] != ',')
                end++;
            int32_t n;
            if (!KXU_stoi4(KXString(v.sptr + start, end - start), n))
                return KXP_error(EE_FIELD_HILITEDNAN, v);
            lines.push_back(uint16_t(n));
            start = end + 1;
        }
        f.sethilitedlines(lines, true);
        return ES_NORMAL;
    }

    // A row whose change redraws the open field (laid out again first when reflow).
    static constexpr KXPropRow shown(KXPropRow row, bool reflow = false)
    {
        row.changed = reflow ? KXP_then<&KXField::changedlook, true> : KXP_then<&KXField::changedlook, false>;
        row.options |= PO_CHANGED;
        return row;
    }

    // vGrid brings dontWrap (which it then keeps); a change redraws the open field.
    static constexpr KXPropRow vgridrow()
    {
        KXPropRow row = KXP_flagbrings("vgrid", P_VGRID, F_VGRID, F_DONT_WRAP, EE_OBJECT_NAB, PO_CHANGED);
        row.changed = KXP_hooks<KXP_bringflags, KXP_then<&KXField::changedlook, false>>;
        return row;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXFieldProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_rules("style", P_STYLE, get_style, set_style),
        KXP_flagrow("autoarm", P_AUTOARM, PK_FLAG, F_FIELD_AUTO_ARM, EE_OBJECT_NAB),
        KXP_flagrow("autohilite", P_AUTOHILITE, PK_NOTFLAG, F_NO_AUTO_HILITE, EE_OBJECT_NAB),
        KXP_rules("label", P_LABEL, get_label, KXP_settext<&KXField::setlabel>),
        KXP_flagrow("autotab", P_AUTOTAB, PK_FLAG, F_AUTO_TAB, EE_OBJECT_NAB),
        KXP_flagrow("dontsearch", P_DONTSEARCH, PK_FLAG, F_FIELD_DONT_SEARCH, EE_OBJECT_NAB),
        // A list field or one with vGrid keeps dontWrap set.
        KXP_flagkeptby("dontwrap", P_DONTWRAP, F_DONT_WRAP, F_LIST_BEHAVIOR | F_VGRID, EE_OBJECT_NAB),
        shown(KXP_flagrow("fixedlineheight", P_FIXEDLINEHEIGHT, PK_FLAG, F_FIXED_HEIGHT, EE_OBJECT_NAB)),
        KXP_rules("widemargins", P_WIDEMARGINS, get_widemargins, set_widemargins),
        KXP_member<&KXField::firstindent>("firstindent", P_FIRSTINDENT, EE_OBJECT_MARGINNAN),
        KXP_flagrow("locktext", P_LOCKTEXT, PK_FLAG, F_LOCK_TEXT, EE_OBJECT_NAB, newfocus),
        KXP_flagrow("traversalon", P_TRAVERSALON, PK_FLAG, F_TRAVERSAL_ON, EE_OBJECT_NAB, newfocus),
        KXP_flagrow("sharedtext", P_SHAREDTEXT, PK_FLAG, F_FIELD_SHARED_TEXT, EE_OBJECT_NAB, newsharing, PO_CHANGED),
        shown(KXP_flagrow("showlines", P_SHOWLINES, PK_FLAG, F_SHOW_LINES, EE_OBJECT_NAB)),
        KXP_result<&KXField::getformattedwidth>("formattedwidth", P_FORMATTEDWIDTH),
        KXP_result<&KXField::getformattedheight>("formattedheight", P_FORMATTEDHEIGHT),
        KXP_memberrules<&KXField::scrollx>("hscroll", P_HSCROLL, set_scroll, 0, PO_SIGNED),
        KXP_memberrules<&KXField::scrolly>("vscroll", P_VSCROLL, set_scroll, 0, PO_SIGNED),
        shown(KXP_flag("hscrollbar", P_HSCROLLBAR, PK_FLAG, F_FIELD_HSCROLLBAR, 0, set_scroll)),
        shown(KXP_flag("vscrollbar", P_VSCROLLBAR, PK_FLAG, F_FIELD_VSCROLLBAR, 0, set_scroll)),
        shown(KXP_result<&KXField::getsbwidth>("scrollbarwidth", P_SCROLLBARWIDTH, set_scroll)),
        // A field that becomes a list is also locked and does not wrap.
        KXP_flagbrings("listbehavior", P_LISTBEHAVIOR, F_LIST_BEHAVIOR, F_LOCK_TEXT | F_DONT_WRAP, EE_OBJECT_NAB,
                       PO_CHANGED),
        KXP_result<&KXField::gettext>("text", P_TEXT, KXP_settext<&KXField::settext, false, false>),
        KXP_accessors<&KXField::gethtml, &KXField::sethtml>("htmltext", P_HTMLTEXT),
        KXP_accessors<&KXField::getrtf, &KXField::setrtf>("rtftext", P_RTFTEXT),
        KXP_accessors<&KXField::getunicode, &KXField::setunicode>("unicodetext", P_UNICODETEXT),
        // Set as formatted: two line feeds end a paragraph and a single one becomes a space.
        KXP_rules("formattedtext", P_FORMATTEDTEXT, get_formattedtext, KXP_settext<&KXField::settext, true, false>),
        KXP_flagrow("multiplehilites", P_MULTIPLEHILITES, PK_FLAG, F_MULTIPLE_HILITES, EE_OBJECT_NAB),
        KXP_flagrow("noncontiguoushilites", P_NONCONTIGUOUSHILITES, PK_FLAG, F_NONCONTIGUOUS_HILITES, EE_OBJECT_NAB),
        KXP_rules("hilitedlines", P_HILITEDLINES, get_hilitedlines, set_hilitedlines),
        KXP_list<&KXField::tabstops>("tabstops", P_TABSTOPS, set_tabstops, EE_FIELD_TABSNAN),
        KXP_flagrow("togglehilites", P_TOGGLEHILITES, PK_FLAG, F_TOGGLE_HILITES, EE_OBJECT_NAB),
        shown(KXP_flagrow("threedhilite", P_THREEDHILITE, PK_FLAG, F_3D_HILITE, EE_OBJECT_NAB)),
        shown(KXP_flagrow("hgrid", P_HGRID, PK_FLAG, F_HGRID, EE_OBJECT_NAB)),
        // Setting vGrid also sets dontWrap.
        vgridrow(),
        KXP_result<&KXField::getpageheights>("pageheights", P_PAGEHEIGHTS),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXField::proptable() const
{
    return KXFieldProps::table();
}
