// KXGroup: a control that owns child controls; a background when shared by cards.
#include "group.h"

#include <cstring>

#include "carddata.h"
#include "error.h"
#include "execpoint.h"
#include "scriptcontext.h"
#include "scrollbar.h"
#include "stack.h"

KXGroup::KXGroup()
    : controls(nullptr), vscrollbar(nullptr), hscrollbar(nullptr), scrollx(0), scrolly(0),
      scrollbarwidth(KXscrollbarwidth), labelsize(0), label(nullptr), minrect{0, 0, 0, 0}
{
}

namespace
{

// A copy of a group's scrollbar for the copy: it reports to its group, not to scripts.
KXScrollbar *copyscrollbar(const KXScrollbar *source, KXGroup *owner)
{
    if (source == nullptr)
        return nullptr;
    KXScrollbar *copy = new KXScrollbar(*source);
    copy->setparent(owner);
    copy->allowmessages(false);
    copy->setflag(owner->getflag(F_DISABLED), F_DISABLED);
    return copy;
}

} // namespace

// Children are copied with their ids; the copy owns them.
KXGroup::KXGroup(const KXGroup &source)
    : KXControl(source), controls(nullptr), vscrollbar(nullptr), hscrollbar(nullptr), scrollx(source.scrollx),
      scrolly(source.scrolly), scrollbarwidth(source.scrollbarwidth), labelsize(0), label(nullptr),
      minrect(source.minrect)
{
    for (KXControl *c : KXRing(source.controls)) {
        KXControl *copy = c->clone();
        copy->setid(c->getid());
        copy->setparent(this);
        copy->appendto(controls);
    }
    if (source.label != nullptr) {
        label = new char[source.labelsize + 1];
        memcpy(label, source.label, source.labelsize);
        label[source.labelsize] = '\0';
        labelsize = source.labelsize;
    }
    vscrollbar = copyscrollbar(source.vscrollbar, this);
    hscrollbar = copyscrollbar(source.hscrollbar, this);
}

KXGroup::~KXGroup()
{
    delete[] label;
    while (controls != nullptr) {
        KXControl *c = controls;
        c->remove(controls);
        delete c;
    }
    delete vscrollbar;
    delete hscrollbar;
}

void KXGroup::setlabel(const char *bytes, uint16_t size)
{
    delete[] label;
    label = nullptr;
    labelsize = 0;
    if (bytes == nullptr || size == 0) {
        setflag(false, F_LABEL);
        return;
    }
    label = new char[size + 1];
    memcpy(label, bytes, size);
    label[size] = '\0';
    labelsize = size;
    setflag(true, F_LABEL);
}

KXCdata *KXGroup::getdata(uint32_t cardid, bool clone)
{
    KXCdata *ring = nullptr;
    for (KXControl *c : KXRing(controls)) {
        KXCdata *d = c->getdata(cardid, clone);
        if (d != nullptr)
            d->appendto(ring);
    }
    return ring;
}

void KXGroup::replacedata(KXCdata *&data, uint32_t cardid)
{
    for (KXControl *c : KXRing(controls))
        c->replacedata(data, cardid);
}

void KXGroup::resetfontindex(KXStack *oldstack)
{
    for (KXControl *c : KXRing(controls))
        c->resetfontindex(oldstack);
    KXControl::resetfontindex(oldstack);
}

void KXGroup::setchildprops(uint32_t partid, Properties which, KXExecPoint &ep)
{
    KXlockscreen++;
    KXerrorlock++;
    KXString none("", 0);
    for (KXControl *c : KXRing(controls)) {
        KXExecPoint value(ep);
        c->setprop(partid, which, value, none, none, false);
    }
    KXerrorlock--;
    KXlockscreen--;
    if (which == P_DISABLED || which == P_ENABLED || which == P_OPAQUE || which == P_THREED) {
        for (KXScrollbar *sb : {vscrollbar, hscrollbar})
            if (sb != nullptr) {
                sb->setflag(getflag(F_3D), F_3D);
                sb->setflag(getflag(F_OPAQUE), F_OPAQUE);
                sb->setflag(getflag(F_DISABLED), F_DISABLED);
            }
    }
}

Chunk_term KXGroup::gettype() const
{
    return CT_GROUP;
}

const char *KXGroup::gettypestring()
{
    return "group";
}

KXControl *KXGroup::clone() const
{
    return new KXGroup(*this);
}

bool KXGroup::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    if (style == VS_CONTAINER_FIRST && !visitor->OnGroup(this))
        return false;
    for (KXControl *c : KXRing(controls)) {
        if (!c->visit(style, visitor))
            return false;
    }
    if (style == VS_CHILDREN_FIRST)
        return visitor->OnGroup(this);
    return true;
}

void KXGroup::open()
{
    KXObject::open();
    for (KXControl *c : KXRing(controls))
        c->open();
}

void KXGroup::close()
{
    if (opened == 0)
        return;
    for (KXControl *c : KXRing(controls))
        c->close();
    KXObject::close();
}

// The group itself; its children only for an alternate-id search or an image.
KXControl *KXGroup::findid(Chunk_term type, uint32_t id, bool alternate)
{
    KXControl *found = KXControl::findid(type, id, alternate);
    if (found != nullptr || !(alternate || type == CT_IMAGE))
        return found;
    for (KXControl *c : KXRing(controls)) {
        found = c->findid(type, id, alternate);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// The group itself when it matches, else the first child of that name at any depth.
KXControl *KXGroup::findname(Chunk_term type, const KXString &name)
{
    KXControl *found = KXControl::findname(type, name);
    if (found != nullptr)
        return found;
    for (KXControl *c : KXRing(controls)) {
        found = c->findname(type, name);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// The group counts first when it is of the kind, then each child in layer order: numbering is
// depth first.
KXControl *KXGroup::findnum(Chunk_term type, uint16_t &n)
{
    KXControl *found = KXControl::findnum(type, n);
    if (found != nullptr)
        return found;
    for (KXControl *c : KXRing(controls)) {
        found = c->findnum(type, n);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool KXGroup::count(Chunk_term kind, KXObject *stop, uint16_t &n)
{
    if (kind == CT_CARD) {
        KXStack *s = getstack();
        n = 0;
        if (s != nullptr) {
            s->setbackground(this);
            s->count(CT_CARD, CT_UNDEFINED, stop, n);
            s->clearbackground();
        }
        return true;
    }
    if (matches(kind))
        n++;
    if (this == stop)
        return true;
    for (KXControl *c : KXRing(controls)) {
        if (c->gettype() == CT_GROUP) {
            if (static_cast<KXGroup *>(c)->count(kind, stop, n))
                return true;
        } else {
            if (c->matches(kind))
                n++;
            if (c == stop)
                return true;
        }
    }
    return false;
}

void KXGroup::setcontrols(KXControl *ring)
{
    controls = ring;
    for (KXControl *c : KXRing(controls))
        c->setparent(this);
}

void KXGroup::appendcontrol(KXControl *control)
{
    if (control->getid() == 0) {
        KXStack *s = getstack();
        if (s != nullptr)
            control->setid(s->newid());
    }
    control->setparent(this);
    control->appendto(controls);
}

void KXGroup::insertcontrol(KXControl *control, KXControl *after)
{
    control->setparent(this);
    if (after == nullptr || controls == nullptr)
        control->insertto(controls);
    else
        after->append(control);
}

bool KXGroup::removecontrol(KXControl *control, bool)
{
    for (KXControl *c : KXRing(controls)) {
        if (c == control) {
            c->remove(controls);
            return true;
        }
    }
    return false;
}

KXControl *KXGroup::findchildwithid(Chunk_term type, uint32_t id)
{
    for (KXControl *c : KXRing(controls)) {
        if (c->getid() == id && c->matches(type))
            return c;
        if (c->gettype() == CT_GROUP) {
            KXControl *found = static_cast<KXGroup *>(c)->findchildwithid(type, id);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}

bool KXGroup::contains(KXControl *control) const
{
    for (KXControl *c : KXRing(controls)) {
        if (c == control)
            return true;
        if (c->gettype() == CT_GROUP && static_cast<KXGroup *>(c)->contains(control))
            return true;
    }
    return false;
}

bool KXGroup::computeminrect(bool)
{
    if (controls == nullptr)
        return false;
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (KXControl *c : KXRing(controls)) {
        const KXRectangle &cr = c->getrect();
        if (cr.x < l)
            l = cr.x;
        if (cr.y < t)
            t = cr.y;
        if (cr.x + cr.width > r)
            r = cr.x + cr.width;
        if (cr.y + cr.height > b)
            b = cr.y + cr.height;
    }
    KXRectangle nr = {(int16_t)l, (int16_t)t, (uint16_t)(r - l), (uint16_t)(b - t)};
    if (!getflag(F_BOUNDING_RECT))
        minrect = nr;
    if (nr.x == rect.x && nr.y == rect.y && nr.width == rect.width && nr.height == rect.height)
        return false;
    rect = nr;
    return true;
}
