// Object resolution: turns a compiled reference into the stack, card, background, group,
// control or special object it names when the statement runs, with the id of the card in
// whose context a control was named.

#include "chunk.h"

#include "audioclip.h"
#include "card.h"
#include "cardlist.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "globalsettings.h"
#include "group.h"
#include "kinds.h"
#include "numconv.h"
#include "objptr.h"
#include "player.h"
#include "processes.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// The value of a component's start expression, evaluated in a copy of the caller's exec
// point, as text (numbers in the exec point's number format). False when it fails.
bool evaltext(KXExpression *exp, KXExecPoint &ep, std::string &text)
{
    if (exp == nullptr)
        return false;
    KXExecPoint value(ep);
    if (exp->eval(value) != ES_NORMAL || value.getformat() == VF_ARRAY)
        return false;
    const KXString &s = value.getsvalue();
    text.clear();
    if (s.length != 0)
        text.append(s.sptr, s.length);
    return true;
}

// An id from a value: rounded half up and clamped to the unsigned 32-bit range; false when the
// value is not a number.
bool evalid(KXExpression *exp, KXExecPoint &ep, uint32_t &id)
{
    std::string text;
    if (!evaltext(exp, ep, text))
        return false;
    double d;
    if (!KXU_stor8(KXString(text.data(), uint32_t(text.size())), d) || std::isnan(d))
        return false;
    d = std::floor(d + 0.5);
    if (d < 0.0)
        d = 0.0;
    if (d > 4294967295.0)
        d = 4294967295.0;
    id = uint32_t(d);
    return true;
}

KXString view(const std::string &s)
{
    return KXString(s.data(), uint32_t(s.size()));
}

// A positive whole number written as text. Plain digits ("1", "12") are read here directly, as
// the general reader would read them; everything else goes through it.
bool positivenumber(const std::string &text, uint32_t &n)
{
    size_t l = text.size();
    if (l != 0 && l <= 9 && text[0] >= '1' && text[0] <= '9') {
        uint32_t value = 0;
        size_t i = 0;
        while (i < l && text[i] >= '0' && text[i] <= '9')
            value = value * 10 + uint32_t(text[i++] - '0');
        if (i == l) {
            n = value;
            return true;
        }
    }
    return KXU_stoui4(view(text), n) && n != 0;
}

// ---- stacks ----------------------------------------------------------------------------------

// The first stack of a reference, searched from the starting stack; without one (no default
// stack yet), among the stacks the dispatcher knows.
KXStack *findstackname(KXStack *from, const KXString &name)
{
    if (from != nullptr)
        return from->findstackname(name);
    return KXdispatcher != nullptr ? KXdispatcher->findstackname(name) : nullptr;
}

KXStack *findstackid(KXStack *from, uint32_t id)
{
    if (from != nullptr)
        return from->findstackid(id);
    return KXdispatcher != nullptr ? KXdispatcher->findstackid(id) : nullptr;
}

// ---- controls of a card or a group ---------------------------------------------------------------

// Walks a group's children in layer order (a card looks its controls up itself).
class Controlring
{
  public:
    KXControl *controls = nullptr;

    template <typename Visit> KXControl *each(Visit visit) const
    {
        for (KXControl *c : KXRing(controls)) {
            KXControl *found = visit(c);
            if (found != nullptr)
                return found;
        }
        return nullptr;
    }

    // The index-th control of the kind (0-based), groups searched into.
    KXControl *numbered(Chunk_term kind, uint32_t index) const
    {
        if (index > 65535)
            return nullptr;
        uint16_t n = uint16_t(index);
        return each([&](KXControl *c) { return c->findnum(kind, n); });
    }

    uint32_t count(Chunk_term kind) const
    {
        uint32_t total = 0;
        each([&](KXControl *c) {
            uint16_t n = 65535;
            c->findnum(kind, n);
            total += 65535u - n;
            return static_cast<KXControl *>(nullptr);
        });
        return total;
    }

    // By ordinal (first to tenth, last, middle, any), id, or name or number.
    KXControl *lookup(Chunk_term ptype, const std::string &text, Chunk_term kind) const
    {
        uint32_t n;
        switch (ptype) {
        case CT_ID:
            if (!KXU_stoui4(view(text), n))
                return nullptr;
            return each([&](KXControl *c) { return c->findid(kind, n, true); });
        case CT_EXPRESSION:
            if (positivenumber(text, n))
                return numbered(kind, n - 1);
            return each([&](KXControl *c) { return c->findname(kind, view(text)); });
        case CT_LAST:
        case CT_MIDDLE:
        case CT_ANY: {
            uint32_t total = count(kind);
            if (total == 0)
                return nullptr;
            uint32_t index = ptype == CT_LAST     ? total - 1
                             : ptype == CT_MIDDLE ? total / 2
                                                  : uint32_t(KXU_any(int32_t(total)));
            return numbered(kind, index);
        }
        default:
            if (ptype >= CT_FIRST && ptype <= CT_TENTH)
                return numbered(kind, uint32_t(ptype - CT_FIRST));
            return nullptr;
        }
    }
};

Controlring groupring(KXGroup *group)
{
    Controlring r;
    r.controls = group->getcontrols();
    return r;
}

bool isordinal(Chunk_term ptype)
{
    return ptype >= CT_RECENT && ptype <= CT_ANY;
}

} // namespace

namespace
{

// The object a chunk function names: the field of the click, the find, the pointer or the
// text selection, the control with keyboard focus, the image being edited.
KXObject *functionobject(int32_t function)
{
    switch (function) {
    case F_CLICKCHARCHUNK:
    case F_CLICKCHUNK:
    case F_CLICKFIELD:
    case F_CLICKLINE:
    case F_CLICKTEXT:
        return KXclickfield;
    case F_FOCUSEDOBJECT: {
        KXCard *card = KXdefaultstackptr != nullptr ? KXdefaultstackptr->getcurcard() : nullptr;
        if (card == nullptr)
            return nullptr;
        KXControl *focused = card->getkfocused();
        return focused != nullptr ? static_cast<KXObject *>(focused) : card;
    }
    case F_FOUNDCHUNK:
    case F_FOUNDFIELD:
    case F_FOUNDLINE:
    case F_FOUNDTEXT:
        return KXfoundfield;
    case F_MOUSECHARCHUNK:
    case F_MOUSECHUNK:
    case F_MOUSECONTROL:
    case F_MOUSELINE:
    case F_MOUSETEXT:
        return KXCard::getmousecontrol();
    case F_SELECTEDCHUNK:
    case F_SELECTEDFIELD:
    case F_SELECTEDLINE:
    case F_SELECTEDTEXT:
        return KXactivefield;
    case F_SELECTEDIMAGE:
        // Every object class derives from KXObject alone (the image class is only declared here).
        return reinterpret_cast<KXObject *>(KXactiveimage);
    default:
        return nullptr;
    }
}

// The stack held in the exec point's value: stack data contains the line "# Kinetrix " (in
// any case) or begins with "ORCH"; it is read as a stack from memory. Data of a stack already
// loaded gives that stack again. Null when the value is no stack data or does not read.
KXStack *stackdata(KXExecPoint &ep)
{
    if (ep.getformat() == VF_ARRAY || KXdispatcher == nullptr)
        return nullptr;
    const KXString &value = ep.getsvalue();
    static const KXString marker("# Kinetrix ", 11);
    uint32_t offset;
    bool isstack = KXU_offset(marker, value, offset, false) ||
                   (value.getlength() > 8 && strncmp(value.getstring(), "ORCH", 4) == 0);
    if (!isstack)
        return nullptr;
    // The reader may run scripts (a stack's messages), which can change the exec point's value.
    std::string data(value.getstring(), value.getlength());
    IO_header *stream = KXS_fakeopen(data.data(), uint32_t(data.size()));
    if (stream == nullptr)
        return nullptr;
    KXStack *loaded = nullptr;
    IO_stat stat = KXdispatcher->readfile(nullptr, "", stream, loaded);
    KXS_close(stream);
    return stat == IO_NORMAL ? loaded : nullptr;
}

} // namespace

Exec_stat KXChunk::getobj(KXExecPoint &ep, KXObject *&optr, uint32_t &parid, bool recurse)
{
    optr = nullptr;
    parid = 0;

    KXStack *sptr = KXdefaultstackptr;
    KXCard *cptr = nullptr;
    KXGroup *bptr = nullptr; // background found, or the context group
    KXGroup *gptr = nullptr; // last group found
    bool contextgroup = false;
    KXObject *first = nullptr;
    bool special = false;

    // "the templateX": the template is the answer; the rest of the reference is not used. A
    // template not made yet is an empty special object.
    if (const KXKind *kind = KXK_kindoftemplateref(desttype)) {
        optr = kind->gettemplate();
        if (optr == nullptr)
            return KXE_execerror(EE_CHUNK_NOTARGET, line, column);
        return ES_NORMAL;
    }
    switch (desttype) {
    case CD_PLAIN:
    case CD_CONTAINER:
        if (!hasobjectpart())
            return ES_ERROR;
        break;
    case CD_VARIABLE:
    case CD_EXPRESSION: {
        KXExpression *exp = desttype == CD_VARIABLE ? static_cast<KXExpression *>(destvar) : source;
        KXExecPoint value(ep);
        if (!recurse || exp == nullptr)
            return KXE_execerror(EE_CHUNK_BADOBJECTEXP, line, column);
        if (exp->eval(value) != ES_NORMAL)
            return KXE_execerror(EE_CHUNK_BADOBJECTEXP, line, column);
        std::string text;
        if (value.getformat() != VF_ARRAY) {
            const KXString &s = value.getsvalue();
            text.assign(s.sptr != nullptr ? s.sptr : "", s.length);
        }
        // The value read as a reference of its own, which must use up the whole value.
        KXScriptPoint sp(view(text));
        sp.sethandler(ep.gethandler());
        sp.sethandlerlist(ep.gethandlerlist());
        KXChunk inner(0);
        KXerrorlock++;
        bool parsed = value.getformat() != VF_ARRAY && inner.parse(sp, false) == PS_NORMAL;
        Symbol_type type;
        if (parsed && sp.next(type) == PS_NORMAL)
            parsed = false;
        KXerrorlock--;
        KXObject *found = nullptr;
        uint32_t foundpart = 0;
        if (!parsed || inner.getobj(ep, found, foundpart, false) != ES_NORMAL || found == nullptr)
            return KXE_execerror(EE_CHUNK_BADOBJECTEXP, line, column, text.c_str());
        take_components(&inner);
        first = found;
        special = true;
        break;
    }
    case CD_ME:
        first = parseobject;
        if (ep.getparentuse() != nullptr)
            first = ep.getobject();
        special = true;
        break;
    case CD_TARGET:
        first = KXtargetptr;
        special = true;
        break;
    case CD_SELECTED:
        first = KXselected != nullptr ? KXselected->getfirst() : nullptr;
        special = true;
        break;
    case CD_ERROR:
        first = KXerrorptr;
        special = true;
        break;
    case CD_TOPSTACK:
        first = KXtopstackptr;
        special = true;
        break;
    case CD_CLICKSTACK:
        first = KXclickstackptr;
        special = true;
        break;
    case CD_MOUSESTACK:
        first = KXmousestackptr;
        special = true;
        break;
    case CD_OWNER: {
        KXChunk *inner = dynamic_cast<KXChunk *>(source);
        KXObject *found = nullptr;
        uint32_t foundpart = 0;
        if (inner == nullptr || inner->getobj(ep, found, foundpart, true) != ES_NORMAL || found == nullptr)
            return KXE_execerror(EE_CHUNK_BADOBJECTEXP, line, column);
        if (found->gettype() == CT_STACK && KXdispatcher != nullptr &&
            KXdispatcher->ismainstack(static_cast<KXStack *>(found)))
            first = nullptr;
        else
            first = found->getparent();
        special = true;
        break;
    }
    case CD_MENUOBJECT:
        first = KXmenuobjectptr;
        special = true;
        break;
    case CD_FUNCTION:
        first = functionobject(function);
        special = true;
        break;
    default:
        special = true;
        break;
    }

    if (special) {
        if (first == nullptr)
            return KXE_execerror(EE_CHUNK_NOTARGET, line, column);
        switch (first->gettype()) {
        case CT_STACK:
            sptr = static_cast<KXStack *>(first);
            break;
        case CT_CARD:
            cptr = static_cast<KXCard *>(first);
            sptr = cptr->getstack();
            break;
        case CT_GROUP:
            bptr = static_cast<KXGroup *>(first);
            contextgroup = true;
            cptr = first->getcard(0);
            sptr = cptr != nullptr ? cptr->getstack() : first->getstack();
            break;
        default: {
            optr = first;
            KXCard *c = first->getcard(parid);
            if (c != nullptr)
                parid = c->getid();
            return ES_NORMAL;
        }
        }
    }

    // A url component besides objects names the stack held in the fetched value, which the
    // caller has put into the exec point; a value that is no stack, or does not read, names
    // nothing (and adds no error of its own).
    if (url != nullptr) {
        sptr = stackdata(ep);
        if (sptr == nullptr)
            return ES_ERROR;
    }

    // Stacks, outermost first; a second one is a substack of the first.
    if (stack != nullptr) {
        KXStack *from = sptr;
        bool firststack = true;
        for (KXCRef *s = stack; s != nullptr; s = s->next) {
            KXStack *found = nullptr;
            if (s->ptype == CT_THIS) {
                found = from;
            } else if (s->ptype == CT_ID) {
                uint32_t id;
                if (!evalid(s->startpos, ep, id))
                    return KXE_execerror(EE_CHUNK_BADSTACKEXP, line, column);
                found = firststack        ? findstackid(from, id)
                        : from != nullptr ? from->findsubstackid(id)
                                          : nullptr;
            } else if (s->ptype == CT_EXPRESSION) {
                std::string text;
                if (!evaltext(s->startpos, ep, text))
                    return KXE_execerror(EE_CHUNK_BADSTACKEXP, line, column);
                found = firststack        ? findstackname(from, view(text))
                        : from != nullptr ? from->findsubstackname(view(text))
                                          : nullptr;
            } else {
                return KXE_execerror(EE_CHUNK_BADSTACKEXP, line, column);
            }
            if (found == nullptr)
                return KXE_execerror(EE_CHUNK_NOSTACK, line, column);
            from = found;
            firststack = false;
        }
        sptr = from;
        if (!special) {
            cptr = nullptr;
            bptr = nullptr;
        }
    }
    if (sptr == nullptr)
        return KXE_execerror(EE_CHUNK_NOSTACK, line, column);

    // Audio and video clips: the stack's by position, id or name, then the family's and every
    // stack's by name, then the clip that is playing (audio) or an open player of the name
    // (video).
    if (object != nullptr && (object->otype == CT_AUDIO_CLIP || object->otype == CT_VIDEO_CLIP)) {
        std::string text;
        if (!isordinal(object->ptype) && !evaltext(object->startpos, ep, text))
            return KXE_execerror(EE_CHUNK_BADOBJECTEXP, line, column);
        KXObject *found = sptr->getAV(object->ptype, view(text), object->otype);
        if (found == nullptr && !isordinal(object->ptype))
            found = sptr->getobjname(object->otype, view(text));
        if (found == nullptr && object->otype == CT_AUDIO_CLIP && KXacptr != nullptr &&
            KXacptr->getname() != nullptr && KXString(KXacptr->getname()).equalnocase(view(text)))
            found = KXacptr;
        if (found == nullptr && object->otype == CT_VIDEO_CLIP) {
            IO_cleanprocesses();
            for (KXPlayer *p = KXplayers; p != nullptr && found == nullptr; p = p->getnextplayer())
                if (p->getname() != nullptr && KXString(p->getname()).equalnocase(view(text)))
                    found = p;
        }
        if (found == nullptr)
            return KXE_execerror(EE_CHUNK_NOCONTROL, line, column, text.c_str());
        optr = found;
        return ES_NORMAL;
    }

    // Background.
    if (background != nullptr) {
        std::string text;
        if (!isordinal(background->ptype)) {
            if ((background->ptype != CT_ID && background->ptype != CT_EXPRESSION) ||
                !evaltext(background->startpos, ep, text))
                return KXE_execerror(EE_CHUNK_BADBACKGROUNDEXP, line, column);
        }
        bptr = sptr->getbackground(background->ptype, view(text), CT_GROUP);
        contextgroup = false;
        if (bptr == nullptr)
            return KXE_execerror(EE_CHUNK_NOBACKGROUND, line, column);
        if (card == nullptr && group == nullptr && object == nullptr) {
            optr = bptr;
            return ES_NORMAL;
        }
    }

    if (background == nullptr && card == nullptr && group == nullptr && object == nullptr) {
        optr = first != nullptr ? first : sptr;
        return ES_NORMAL;
    }

    // Card: explicit, implied (the current card), or the context's.
    bool implied = false;
    if (card != nullptr) {
        if (background != nullptr)
            sptr->setbackground(bptr);
        if (marked)
            sptr->setmark();
        KXCard *found = nullptr;
        Exec_stat stat = ES_NORMAL;
        if (card->ptype == CT_RECENT) {
            // The card shown before the current entry of the recent-cards list.
            found = KXrecent != nullptr ? KXrecent->getrel(-1) : nullptr;
        } else if (isordinal(card->ptype)) {
            found = sptr->getchild(card->ptype, KXString(), CT_CARD);
        } else if (card->ptype == CT_ID || card->ptype == CT_EXPRESSION) {
            std::string text;
            if (!evaltext(card->startpos, ep, text))
                stat = ES_ERROR;
            else
                found = sptr->getchild(card->ptype, view(text), CT_CARD);
        } else {
            stat = ES_ERROR;
        }
        sptr->clearbackground();
        sptr->clearmark();
        if (stat != ES_NORMAL)
            return KXE_execerror(EE_CHUNK_BADCARDEXP, line, column);
        cptr = found;
        contextgroup = false;
    } else if (background == nullptr && cptr == nullptr && bptr == nullptr) {
        cptr = sptr->getchild(CT_THIS, KXString(), CT_CARD);
        implied = true;
    }
    if (cptr != nullptr) {
        parid = cptr->getid();
    } else if (card != nullptr || !((bptr != nullptr) && (group != nullptr || object != nullptr))) {
        return KXE_execerror(EE_CHUNK_NOCARD, line, column);
    }
    if (card != nullptr && group == nullptr && object == nullptr) {
        optr = cptr;
        return ES_NORMAL;
    }

    // Groups, outermost first.
    for (KXCRef *g = group; g != nullptr; g = g->next) {
        std::string text;
        if (!isordinal(g->ptype)) {
            if ((g->ptype != CT_ID && g->ptype != CT_EXPRESSION) || !evaltext(g->startpos, ep, text))
                return KXE_execerror(EE_CHUNK_BADBACKGROUNDEXP, line, column);
        }
        KXControl *found = nullptr;
        if (gptr != nullptr)
            found = groupring(gptr).lookup(g->ptype, text, CT_GROUP);
        else if (cptr != nullptr && !contextgroup)
            found = cptr->getchild(g->ptype, view(text), CT_GROUP, g->etype);
        else if (bptr != nullptr)
            found = groupring(bptr).lookup(g->ptype, text, CT_GROUP);
        if (found == nullptr)
            return KXE_execerror(EE_CHUNK_NOBACKGROUND, line, column);
        gptr = static_cast<KXGroup *>(found);
    }
    if (object == nullptr) {
        optr = gptr != nullptr ? static_cast<KXObject *>(gptr) : cptr;
        return ES_NORMAL;
    }

    // The object.
    std::string text;
    if (!isordinal(object->ptype)) {
        if ((object->ptype != CT_ID && object->ptype != CT_EXPRESSION) ||
            !evaltext(object->startpos, ep, text))
            return KXE_execerror(EE_CHUNK_BADOBJECTEXP, line, column);
    }
    if (object->otype == CT_MENU) {
        // A menu is a pulldown button of the menu-bar group.
        KXGroup *bar = KXmenubar != nullptr ? KXmenubar : KXdefaultmenubar;
        KXControl *menu = bar != nullptr ? groupring(bar).lookup(object->ptype, text, CT_MENU) : nullptr;
        if (menu == nullptr)
            return KXE_execerror(EE_CHUNK_NOCONTROL, line, column, text.c_str());
        optr = menu;
        return ES_NORMAL;
    }
    KXControl *found = nullptr;
    if (gptr != nullptr)
        found = groupring(gptr).lookup(object->ptype, text, object->otype);
    else if (cptr != nullptr && !contextgroup)
        found = cptr->getchild(object->ptype, view(text), object->otype, object->etype);
    else if (bptr != nullptr)
        found = groupring(bptr).lookup(object->ptype, text, object->otype);

    // By id, a control may lie on another card of the stack, or inside a group.
    if (found == nullptr && implied && object->ptype == CT_ID) {
        uint32_t id;
        if (KXU_stoui4(view(text), id)) {
            found = sptr->getcontrolid(object->otype, id, false);
            if (found == nullptr && stack != nullptr && card == nullptr)
                found = sptr->getcontrolid(object->otype, id, true);
        }
    }
    if (found == nullptr)
        return KXE_execerror(EE_CHUNK_NOCONTROL, line, column, text.c_str());
    optr = found;
    return ES_NORMAL;
}
