// The properties every object has: names and ids, geometry, appearance flags, border, shadow,
// ink and blend level, colour and pattern slots, the script and the owner.
#include "object.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "card.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handlerlist.h"
#include "messagenames.h"
#include "numconv.h"
#include "objptr.h"
#include "parentscript.h"
#include "stack.h"
#include "variable.h"

namespace
{

const char *const inknames[50] = {
    "clear",
    "srcAnd",
    "srcAndReverse",
    "srcCopy",
    "notSrcAnd",
    "noop",
    "srcXor",
    "srcOr",
    "notSrcAndReverse",
    "notSrcXor",
    "reverse",
    "srcOrReverse",
    "notSrcCopy",
    "notSrcOr",
    "notSrcOrReverse",
    "set",
    "srcBic",
    "notSrcBic",
    "blend",
    "addpin",
    "addOver",
    "subPin",
    "transparent",
    "addMax",
    "subOver",
    "adMin",
    "blendClear",
    "blendSrc",
    "blendDst",
    "blendSrcOver",
    "blendDstOver",
    "blendSrcIn",
    "blendDstIn",
    "blendSrcOut",
    "blendDstOut",
    "blendSrcAtop",
    "blendDstAtop",
    "blendXor",
    "blendPlus",
    "blendMultiply",
    "blendScreen",
    "blendOverlay",
    "blendDarken",
    "blendLighten",
    "blendDodge",
    "blendBurn",
    "blendHardLight",
    "blendSoftLight",
    "blendDifference",
    "blendExclusion",
};

void settext(KXExecPoint &ep, const std::string &s)
{
    ep.copysvalue(s.data(), (uint32_t)s.size());
}

// The exec point's value as text.
KXString valueof(KXExecPoint &ep)
{
    if (ep.getformat() == VF_UNDEFINED || ep.getformat() == VF_ARRAY)
        return KXString("", 0);
    ep.tos();
    return ep.getsvalue();
}

bool stackhcaddress(KXStack *s)
{
    return s != nullptr && s->getflag(F_HC_ADDRESSING);
}

// A password-protected stack that has not been unlocked refuses its scripts.
bool stackkeyed(KXStack *s)
{
    return s == nullptr || s->getkey() == nullptr || s->getstate(CS_KEYED);
}

int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses a colour given as "red,green,blue" (0-255 each) or as "#" and 3, 6, 9 or 12 hex digits.
// The colour names and the palette-index form belong to the screen device's colour table, which
// this engine does not have yet; such texts fail. name receives a copy of a "#" form.
bool parsecolor(const KXString &text, KXColor &color, char *&name)
{
    delete[] name;
    name = nullptr;
    const char *s = text.getstring();
    uint32_t l = text.getlength();
    if (l > 0 && s[0] == '#') {
        uint32_t n = l - 1;
        if (n != 3 && n != 6 && n != 9 && n != 12)
            return false;
        uint32_t part = n / 3;
        uint16_t comps[3];
        for (int c = 0; c < 3; c++) {
            uint32_t v = 0;
            for (uint32_t i = 0; i < part; i++) {
                int d = hexdigit(s[1 + c * part + i]);
                if (d < 0)
                    return false;
                v = (v << 4) | (uint32_t)d;
            }
            // Widen 4*part bits to 16 by repeating the bit pattern from the top.
            int bits = (int)(4 * part);
            uint32_t w = 0;
            for (int shift = 16 - bits; shift > -bits; shift -= bits)
                w |= shift >= 0 ? (v << shift) : (v >> -shift);
            comps[c] = (uint16_t)w;
        }
        color.red = comps[0];
        color.green = comps[1];
        color.blue = comps[2];
        name = new char[l + 1];
        memcpy(name, s, l);
        name[l] = '\0';
        return true;
    }
    int32_t v[3];
    const char *p = s;
    uint32_t left = l;
    for (int i = 0; i < 3; i++) {
        bool done = false;
        v[i] = KXU_strtol(p, left, ',', done);
        if (!done)
            return false;
    }
    if (left != 0)
        return false;
    for (int i = 0; i < 3; i++)
        if (v[i] < 0 || v[i] > 255)
            return false;
    color.red = (uint16_t)(v[0] * 257);
    color.green = (uint16_t)(v[1] * 257);
    color.blue = (uint16_t)(v[2] * 257);
    return true;
}

// Splits text into at most n lines (missing lines empty).
void splitlines(const KXString &text, KXString *lines, int n)
{
    KXString rest = text;
    for (int i = 0; i < n; i++) {
        if (rest.empty()) {
            lines[i] = KXString("", 0);
            continue;
        }
        KXString head, tail;
        if (rest.split('\n', head, tail)) {
            lines[i] = head;
            rest = tail;
        } else {
            lines[i] = rest;
            rest = KXString("", 0);
        }
    }
}

} // namespace

const char *KXObject::inkname(uint8_t i)
{
    return i < 50 ? inknames[i] : "";
}

bool KXObject::findink(const KXString &text, uint8_t &i)
{
    for (uint8_t n = 0; n < 50; n++)
        if (text.equalnocase(KXString(inknames[n]))) {
            i = n;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Names and ids

void KXObject::typeword(char *buffer, size_t size, bool longform)
{
    const char *t = gettypestring();
    if (longform && gettype() == CT_GROUP && parent != nullptr && parent->gettype() == CT_STACK) {
        snprintf(buffer, size, "bkgnd");
        return;
    }
    if (gettype() >= CT_BUTTON && parent != nullptr && stackhcaddress(getstack())) {
        snprintf(buffer, size, "%s %s", parent->gettype() == CT_GROUP ? "bkgnd" : "card", t);
        return;
    }
    snprintf(buffer, size, "%s", t);
}

Exec_stat KXObject::names(Properties which, KXExecPoint &ep)
{
    char t[64];
    char num[16];
    snprintf(num, sizeof num, "%u", obj_id);
    switch (which) {
    case P_NAME:
    case P_ABBREV_NAME:
        if (name == nullptr)
            return getprop(0, P_ABBREV_ID, ep, KXString("", 0), false);
        typeword(t, sizeof t, false);
        settext(ep, std::string(t) + " \"" + name + "\"");
        return ES_NORMAL;
    case P_SHORT_NAME:
        if (name == nullptr) {
            typeword(t, sizeof t, false);
            settext(ep, std::string(t) + " id " + num);
        } else
            settext(ep, name);
        return ES_NORMAL;
    case P_LONG_NAME: {
        if (name == nullptr)
            return getprop(0, P_LONG_ID, ep, KXString("", 0), false);
        typeword(t, sizeof t, true);
        std::string s = std::string(t) + " \"" + name + "\"";
        if (parent != nullptr) {
            KXExecPoint pep(ep);
            if (parent->getprop(0, P_LONG_NAME, pep, KXString("", 0), false) != ES_NORMAL)
                return ES_ERROR;
            KXString ps = valueof(pep);
            s += " of ";
            s.append(ps.getstring(), ps.getlength());
        }
        settext(ep, s);
        return ES_NORMAL;
    }
    case P_ID:
    case P_SHORT_ID:
        ep.setuint(obj_id);
        return ES_NORMAL;
    case P_ABBREV_ID:
        typeword(t, sizeof t, false);
        settext(ep, std::string(t) + " id " + num);
        return ES_NORMAL;
    case P_LONG_ID: {
        typeword(t, sizeof t, true);
        if (parent == nullptr) {
            if (t[0] >= 'a' && t[0] <= 'z')
                t[0] = (char)(t[0] - 'a' + 'A');
            settext(ep, std::string("the template") + t);
            return ES_NORMAL;
        }
        std::string s = std::string(t) + " id " + num + " of ";
        KXExecPoint pep(ep);
        if (parent->getprop(0, P_LONG_ID, pep, KXString("", 0), false) != ES_NORMAL)
            return ES_ERROR;
        KXString ps = valueof(pep);
        s.append(ps.getstring(), ps.getlength());
        settext(ep, s);
        return ES_NORMAL;
    }
    default:
        return ES_ERROR;
    }
}

Exec_stat KXObject::setnameprop(KXExecPoint &ep)
{
    KXString text = valueof(ep);
    KXString current = name != nullptr ? KXString(name) : KXString("", 0);
    if (text.equalexact(current))
        return ES_NORMAL; // kept; the caller's common tail redraws
    char *old = name;
    if (text.empty())
        name = nullptr;
    else {
        name = new char[text.getlength() + 1];
        for (uint32_t i = 0; i < text.getlength(); i++)
            name[i] = text.getstring()[i] == '\n' ? '_' : text.getstring()[i];
        name[text.getlength()] = '\0';
    }
    // The old name stays alive until the message has been delivered.
    message(KXM_name_changed, old != nullptr ? KXString(old) : KXString("", 0),
            name != nullptr ? KXString(name) : KXString("", 0));
    delete[] old;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Colour and pattern slots

bool KXObject::setcolor(uint16_t slot, const KXString &text)
{
    if (slot >= KX_NSLOTS)
        return false;
    uint16_t i;
    if (text.empty()) {
        if (getcindex(slot, i))
            destroycindex(slot, i);
        return true;
    }
    if (!getcindex(slot, i))
        i = createcindex(slot);
    KXColor c = colors[i];
    char *cname = nullptr;
    if (!parsecolor(text, c, cname)) {
        KXE_execerror(EE_OBJECT_BADCOLOR, 0, 0, text);
        return false;
    }
    colors[i] = c;
    delete[] colornames[i];
    colornames[i] = cname;
    uint16_t p;
    if (getpindex(slot, p))
        destroypindex(slot, p);
    return true;
}

bool KXObject::setcolors(const KXString &text)
{
    KXString lines[KX_NSLOTS];
    splitlines(text, lines, KX_NSLOTS);
    KXColor parsed[KX_NSLOTS];
    char *pnames[KX_NSLOTS] = {};
    for (int s = 0; s < KX_NSLOTS; s++) {
        if (lines[s].empty())
            continue;
        parsed[s] = KXColor{0, 0, 0, 0};
        if (!parsecolor(lines[s], parsed[s], pnames[s])) {
            for (int j = 0; j < KX_NSLOTS; j++)
                delete[] pnames[j];
            KXE_execerror(EE_OBJECT_BADCOLORS, 0, 0, text);
            return false;
        }
    }
    for (uint16_t s = 0; s < KX_NSLOTS; s++) {
        uint16_t i;
        if (getpindex(s, i))
            destroypindex(s, i);
        if (lines[s].empty()) {
            if (getcindex(s, i))
                destroycindex(s, i);
            continue;
        }
        if (!getcindex(s, i))
            i = createcindex(s);
        colors[i] = parsed[s];
        delete[] colornames[i];
        colornames[i] = pnames[s];
    }
    return true;
}

bool KXObject::setpattern(uint16_t slot, const KXString &text)
{
    if (slot >= KX_NSLOTS)
        return false;
    uint16_t i;
    if (text.empty()) {
        if (getpindex(slot, i))
            destroypindex(slot, i);
        return true;
    }
    uint32_t id;
    if (!KXU_stoui4(text, id)) {
        KXE_execerror(EE_OBJECT_BADPATTERN, 0, 0, text);
        return false;
    }
    if (!getpindex(slot, i))
        i = createpindex(slot);
    patterns[i] = nullptr; // no pattern cache without a screen device
    patternids[i] = id <= 135 ? id + 136 : id;
    if (getcindex(slot, i))
        destroycindex(slot, i);
    return true;
}

bool KXObject::setpatterns(const KXString &text)
{
    KXString lines[KX_NSLOTS];
    splitlines(text, lines, KX_NSLOTS);
    for (uint16_t s = 0; s < KX_NSLOTS; s++)
        if (!setpattern(s, lines[s]))
            return false;
    return true;
}

Exec_stat KXObject::getslotprop(Properties which, KXExecPoint &ep, bool effective)
{
    uint16_t i;
    if (which >= P_FOREGROUNDPIXEL && which <= P_FOCUSPIXEL) {
        uint16_t slot = (uint16_t)(which - P_FOREGROUNDPIXEL);
        if (opened && getcindex(slot, i)) {
            ep.setuint(colors[i].pixel & 0xFFFFFF);
            return ES_NORMAL;
        }
        which = (Properties)(P_FOREGROUNDCOLOR + slot);
    }
    if (which >= P_FOREGROUNDCOLOR && which <= P_FOCUSCOLOR) {
        uint16_t slot = (uint16_t)(which - P_FOREGROUNDCOLOR);
        if (getcindex(slot, i)) {
            if (colornames[i] != nullptr)
                settext(ep, colornames[i]);
            else {
                char buf[32];
                snprintf(buf, sizeof buf, "%d,%d,%d", colors[i].red >> 8, colors[i].green >> 8,
                         colors[i].blue >> 8);
                settext(ep, buf);
            }
            return ES_NORMAL;
        }
        if (effective && parent != nullptr)
            return parent->getprop(0, which, ep, KXString("", 0), true);
        ep.setempty();
        return ES_NORMAL;
    }
    if (which >= P_FOREGROUNDPATTERN && which <= P_FOCUSPATTERN) {
        uint16_t slot = (uint16_t)(which - P_FOREGROUNDPATTERN);
        if (getpindex(slot, i)) {
            uint32_t id = patternids[i];
            ep.setuint(id >= 137 && id <= 299 ? id - 136 : id);
            return ES_NORMAL;
        }
        if (effective && parent != nullptr)
            return parent->getprop(0, which, ep, KXString("", 0), true);
        ep.setempty();
        return ES_NORMAL;
    }
    // The eight lines of "colors" or "patterns".
    Properties first = which == P_COLORS ? P_FOREGROUNDCOLOR : P_FOREGROUNDPATTERN;
    std::string all;
    for (int s = 0; s < KX_NSLOTS; s++) {
        KXExecPoint sep(ep);
        if (getprop(0, (Properties)(first + s), sep, KXString("", 0), effective) != ES_NORMAL)
            return ES_ERROR;
        KXString v = valueof(sep);
        all.append(v.getstring(), v.getlength());
        if (s < KX_NSLOTS - 1)
            all += '\n';
    }
    settext(ep, all);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The script

Exec_stat KXObject::setscriptprop(KXExecPoint &ep)
{
    if (!stackkeyed(getstack())) {
        KXE_execerror(EE_STACK_NOKEY, 0, 0, KXString("", 0));
        return ES_ERROR;
    }
    if (scriptdepth > 0) {
        KXE_execerror(EE_OBJECT_SCRIPTEXECUTING, 0, 0, KXString("", 0));
        return ES_ERROR;
    }
    KXString text = valueof(ep);
    if (text.empty()) {
        delete[] script;
        script = nullptr;
        delete hlist;
        hlist = nullptr;
        flags &= ~(uint32_t)F_SCRIPT;
        hashandlers = 0;
        return ES_NORMAL;
    }
    uint32_t l = text.getlength();
    bool addlf = text.getstring()[l - 1] != '\n';
    char *ns = new char[l + (addlf ? 2 : 1)];
    memcpy(ns, text.getstring(), l);
    if (addlf)
        ns[l++] = '\n';
    ns[l] = '\0';
    // The script locals of the previous compilation are named by views of the old text; it
    // stays alive until the new script has taken over the ones it keeps (preserveVariables).
    char *oldscript = script;
    script = ns;
    flags |= F_SCRIPT;
    if (obj_id != 0) {
        hashandlers = 0;
        if (!parsescript(false, true) && KXperror != nullptr && !KXperror->isempty()) {
            if (KXresult != nullptr)
                KXresult->value.assign_string(KXperror->getsvalue());
            KXperror->clear();
        } else if (KXresult != nullptr)
            KXresult->value.assign_string(KXString("", 0));
    }
    delete[] oldscript;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Counting on the card

namespace
{

// Counts, in layer order on the card, the controls that match until target is reached; groups
// are searched into. scope: 0 all, 45 only controls owned by the card, 44 only those in groups.
bool countupto(KXControl *c, KXObject *target, Chunk_term kind, int scope, uint16_t &n)
{
    bool ingroup = c->getparent() != nullptr && c->getparent()->gettype() == CT_GROUP;
    bool inscope = scope == 0 || (scope == 45 && !ingroup) || (scope == 44 && ingroup);
    if (inscope && (kind == CT_LAYER || c->gettype() == kind))
        n++;
    if (c == target)
        return true;
    if (c->gettype() == CT_GROUP) {
        KXControl *first = static_cast<KXGroup *>(c)->getcontrols();
        KXControl *k = first;
        if (k != nullptr)
            do {
                if (countupto(k, target, kind, scope, n))
                    return true;
                k = static_cast<KXControl *>(k->next());
            } while (k != first);
    }
    return false;
}

uint16_t countoncard(KXCard *card, KXObject *target, Chunk_term kind, int scope)
{
    if (card == nullptr)
        return 0;
    uint16_t n = 0;
    KXObjptr *first = card->getobjptrs();
    KXObjptr *p = first;
    if (p != nullptr)
        do {
            KXControl *c = p->getref();
            if (c != nullptr && countupto(c, target, kind, scope, n))
                return n;
            p = p->next();
        } while (p != first);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// getprop and setprop

Exec_stat KXObject::getprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &,
                            bool effective)
{
    char buf[64];
    uint16_t t = effective ? 0 : gettransient();
    int32_t left = rect.x + t, top = rect.y + t;
    int32_t width = (int32_t)rect.width - 2 * t, height = (int32_t)rect.height - 2 * t;
    int32_t right = left + width, bottom = top + height;
    switch (which) {
    case P_NAME:
    case P_SHORT_NAME:
    case P_ABBREV_NAME:
    case P_LONG_NAME:
    case P_ID:
    case P_SHORT_ID:
    case P_ABBREV_ID:
    case P_LONG_ID:
        return names(which, ep);
    case P_ALTID:
        ep.setuint(altid);
        return ES_NORMAL;
    case P_NUMBER: {
        KXCard *card = partid != 0 ? getcard(partid) : getcard(0);
        int scope = 0;
        if (stackhcaddress(getstack()))
            scope = parent != nullptr && parent->gettype() == CT_CARD ? 45 : 44;
        ep.setuint(countoncard(card, this, gettype(), scope));
        return ES_NORMAL;
    }
    case P_LAYER:
        ep.setuint(parent == nullptr ? 0 : countoncard(getcard(partid), this, CT_LAYER, 0));
        return ES_NORMAL;
    case P_RECT:
        snprintf(buf, sizeof buf, "%d,%d,%d,%d", left, top, right, bottom);
        settext(ep, buf);
        return ES_NORMAL;
    case P_LEFT:
        ep.setint(left);
        return ES_NORMAL;
    case P_TOP:
        ep.setint(top);
        return ES_NORMAL;
    case P_RIGHT:
        ep.setint(right);
        return ES_NORMAL;
    case P_BOTTOM:
        ep.setint(bottom);
        return ES_NORMAL;
    case P_WIDTH:
        ep.setint(width);
        return ES_NORMAL;
    case P_HEIGHT:
        ep.setint(height);
        return ES_NORMAL;
    case P_LOCATION:
        snprintf(buf, sizeof buf, "%d,%d", left + width / 2, top + height / 2);
        settext(ep, buf);
        return ES_NORMAL;
    case P_TOPLEFT:
    case P_TOPRIGHT:
    case P_BOTTOMLEFT:
    case P_BOTTOMRIGHT:
        snprintf(buf, sizeof buf, "%d,%d", which == P_TOPLEFT || which == P_BOTTOMLEFT ? left : right,
                 which == P_TOPLEFT || which == P_TOPRIGHT ? top : bottom);
        settext(ep, buf);
        return ES_NORMAL;
    case P_SHOWBORDER:
    case P_LOCKLOC:
    case P_DISABLED:
    case P_OPAQUE:
    case P_FILLED:
    case P_SHADOW:
    case P_THREED:
    case P_VISIBLE:
    case P_TRAVERSALON:
    case P_ENABLED:
    case P_INVISIBLE: {
        uint32_t bit = 0;
        bool invert = false;
        switch (which) {
        case P_SHOWBORDER:
            bit = F_SHOW_BORDER;
            break;
        case P_LOCKLOC:
            bit = F_LOCK_LOCATION;
            break;
        case P_DISABLED:
            bit = F_DISABLED;
            break;
        case P_ENABLED:
            bit = F_DISABLED;
            invert = true;
            break;
        case P_OPAQUE:
        case P_FILLED:
            bit = F_OPAQUE;
            break;
        case P_SHADOW:
            bit = F_SHADOW;
            break;
        case P_THREED:
            bit = F_3D;
            break;
        case P_VISIBLE:
            bit = F_VISIBLE;
            break;
        case P_INVISIBLE:
            bit = F_VISIBLE;
            invert = true;
            break;
        default:
            bit = F_TRAVERSAL_ON;
            break;
        }
        settext(ep, (((flags & bit) != 0) != invert) ? "true" : "false");
        return ES_NORMAL;
    }
    case P_SHADOWOFFSET:
        ep.setint(shadowoffset);
        return ES_NORMAL;
    case P_BORDERWIDTH:
    case P_PENWIDTH:
    case P_PENHEIGHT:
    case P_LINESIZE:
        ep.setuint(borderwidth);
        return ES_NORMAL;
    case P_SELECTED:
        settext(ep, (state & CS_SELECTED) ? "true" : "false");
        return ES_NORMAL;
    case P_INK:
        settext(ep, inkname(ink));
        return ES_NORMAL;
    case P_BLENDLEVEL:
        ep.setuint(100u - blendlevel);
        return ES_NORMAL;
    case P_SHOWFOCUSBORDER:
        settext(ep, (extraflags & EF_NO_FOCUS_BORDER) ? "false" : "true");
        return ES_NORMAL;
    case P_CANTSELECT:
        settext(ep, isselectable(!effective) ? "false" : "true");
        return ES_NORMAL;
    case P_BRUSHCOLOR:
        return getslotprop(P_BACKGROUNDCOLOR, ep, effective);
    case P_PENCOLOR:
        return getslotprop(P_FOREGROUNDCOLOR, ep, effective);
    case P_BRUSHPATTERN:
    case P_PENPATTERN:
    case P_FILLBACK:
    case P_PENBACK:
        ep.setempty();
        return ES_NORMAL;
    case P_SCRIPT:
        if (!stackkeyed(getstack())) {
            KXE_execerror(EE_STACK_NOKEY, 0, 0, KXString("", 0));
            return ES_ERROR;
        }
        if (script == nullptr)
            ep.setempty();
        else
            settext(ep, script);
        return ES_NORMAL;
    case P_OWNER:
    case P_SHORT_OWNER:
    case P_ABBREV_OWNER:
    case P_LONG_OWNER:
        if (parent == nullptr) {
            ep.setempty();
            return ES_NORMAL;
        }
        return parent->getprop(0, (Properties)(P_NAME + (which - P_OWNER)), ep, KXString("", 0), false);
    case P_BEHAVIOR: {
        KXParentScript *ps = getparentscript();
        if (ps == nullptr) {
            ep.setempty();
            return ES_NORMAL;
        }
        std::string s = "button id " + std::to_string(ps->GetObjectId()) + " of stack \"" +
                        (ps->GetObjectStack() != nullptr ? ps->GetObjectStack() : "") + "\"";
        if (ps->GetObjectMainstack() != nullptr)
            s += std::string(" of stack \"") + ps->GetObjectMainstack() + "\"";
        settext(ep, s);
        return ES_NORMAL;
    }
    default:
        if ((which >= P_FOREGROUNDPIXEL && which <= P_PATTERNS))
            return getslotprop(which, ep, effective);
        KXE_execerror(EE_OBJECT_GETNOPROP, 0, 0, KXString("", 0));
        return ES_ERROR;
    }
}

void KXObject::setsprop(Properties which, const KXString &text)
{
    KXExecPoint ep(this);
    ep.copysvalue(text.getstring(), text.getlength());
    setprop(0, which, ep, KXString("", 0), KXString("", 0), false);
}

Exec_stat KXObject::setprop(uint32_t, Properties which, KXExecPoint &ep, const KXString &, const KXString &,
                            bool effective)
{
    KXString data = valueof(ep);
    uint16_t t = effective ? 0 : gettransient();
    // The geometry in the frame the properties use.
    int32_t left = rect.x + t, top = rect.y + t;
    int32_t width = (int32_t)rect.width - 2 * t, height = (int32_t)rect.height - 2 * t;
    int32_t nleft = left, ntop = top, nwidth = width, nheight = height;
    bool dirty = true;
    bool changed = false;
    bool b;
    switch (which) {
    case P_NAME:
        if (setnameprop(ep) != ES_NORMAL)
            return ES_ERROR;
        break;
    case P_ALTID: {
        uint16_t v;
        if (!KXU_stoui2(data, v)) {
            KXE_execerror(EE_OBJECT_NAN, 0, 0, data);
            return ES_ERROR;
        }
        altid = v;
        dirty = false;
        break;
    }
    case P_LAYER: {
        uint16_t layer;
        if (data.equalnocase(KXString("top")))
            layer = 32767;
        else if (data.equalnocase(KXString("bottom")))
            layer = 1;
        else {
            int32_t v;
            if (!KXU_stoi4(data, v)) {
                KXE_execerror(EE_OBJECT_BADLAYER, 0, 0, data);
                return ES_ERROR;
            }
            layer = (uint16_t)v;
        }
        KXCard *card = getcard(0);
        if (parent == nullptr || card == nullptr || gettype() < CT_GROUP ||
            !card->relayer(static_cast<KXControl *>(this), layer)) {
            KXE_execerror(EE_OBJECT_CANTRELAYER, 0, 0, data);
            return ES_ERROR;
        }
        break;
    }
    case P_RECT: {
        int16_t l, tp, r, bt;
        if (!KXU_stoi2x4(data, l, tp, r, bt)) {
            KXE_execerror(EE_OBJECT_NAR, 0, 0, data);
            return ES_ERROR;
        }
        nleft = l;
        ntop = tp;
        nwidth = r - l < 2 ? 1 : r - l;
        nheight = bt - tp < 2 ? 1 : bt - tp;
        break;
    }
    case P_LEFT:
    case P_TOP:
    case P_RIGHT:
    case P_BOTTOM: {
        int32_t v;
        if (!KXU_stoi4(data, v)) {
            KXE_execerror(EE_OBJECT_NAN, 0, 0, data);
            return ES_ERROR;
        }
        if (which == P_LEFT)
            nleft = v;
        else if (which == P_TOP)
            ntop = v;
        else if (which == P_RIGHT)
            nleft = v - width;
        else
            ntop = v - height;
        break;
    }
    case P_WIDTH:
    case P_HEIGHT: {
        int32_t v;
        if (!KXU_stoi4(data, v) || v < 0) {
            KXE_execerror(EE_OBJECT_NAN, 0, 0, data);
            return ES_ERROR;
        }
        if (v < 2)
            v = 1;
        bool locked = (flags & F_LOCK_LOCATION) != 0;
        // Keep the centre: the near edge moves by half the difference, rounded down.
        auto half = [](int32_t d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); };
        if (which == P_WIDTH) {
            if (!locked)
                nleft = left - half(v - width);
            nwidth = v;
        } else {
            if (!locked)
                ntop = top - half(v - height);
            nheight = v;
        }
        break;
    }
    case P_LOCATION:
    case P_TOPLEFT:
    case P_TOPRIGHT:
    case P_BOTTOMLEFT:
    case P_BOTTOMRIGHT: {
        int16_t x, y;
        if (!KXU_stoi2x2(data, x, y)) {
            KXE_execerror(EE_OBJECT_NAP, 0, 0, data);
            return ES_ERROR;
        }
        if (which == P_LOCATION) {
            nleft = x - width / 2;
            ntop = y - height / 2;
        } else {
            nleft = which == P_TOPLEFT || which == P_BOTTOMLEFT ? x : x - width;
            ntop = which == P_TOPLEFT || which == P_TOPRIGHT ? y : y - height;
        }
        break;
    }
    case P_SHOWBORDER:
    case P_LOCKLOC:
    case P_OPAQUE:
    case P_FILLED:
    case P_THREED:
    case P_DISABLED:
    case P_ENABLED:
    case P_TRAVERSALON: {
        if (!KXU_stob(data, b)) {
            KXE_execerror(EE_OBJECT_NAB, 0, 0, data);
            return ES_ERROR;
        }
        uint32_t bit = which == P_SHOWBORDER                       ? F_SHOW_BORDER
                       : which == P_LOCKLOC                        ? F_LOCK_LOCATION
                       : which == P_THREED                         ? F_3D
                       : which == P_DISABLED || which == P_ENABLED ? F_DISABLED
                       : which == P_TRAVERSALON                    ? F_TRAVERSAL_ON
                                                                   : F_OPAQUE;
        if (which == P_ENABLED)
            b = !b;
        setflag(b, bit);
        if (bit == F_DISABLED && b && (state & CS_KFOCUSED)) {
            KXCard *card = getcard(0);
            if (card != nullptr)
                card->kunfocus();
        }
        if (bit == F_TRAVERSAL_ON && !b)
            state &= ~(uint32_t)CS_KFOCUSED;
        break;
    }
    case P_SHADOW: {
        if (KXU_stob(data, b))
            setflag(b, F_SHADOW);
        else {
            int32_t v;
            if (!KXU_stoi4(data, v)) {
                KXE_execerror(EE_OBJECT_NAB, 0, 0, data);
                return ES_ERROR;
            }
            flags |= F_SHADOW;
            shadowoffset = (int8_t)v;
        }
        break;
    }
    case P_SHADOWOFFSET: {
        int32_t v;
        if (!KXU_stoi4(data, v)) {
            KXE_execerror(EE_OBJECT_NAN, 0, 0, data);
            return ES_ERROR;
        }
        shadowoffset = (int8_t)v;
        break;
    }
    case P_BORDERWIDTH:
    case P_PENWIDTH:
    case P_PENHEIGHT:
    case P_LINESIZE: {
        int32_t v;
        if (!KXU_stoi4(data, v)) {
            KXE_execerror(EE_OBJECT_NAN, 0, 0, data);
            return ES_ERROR;
        }
        borderwidth = (uint8_t)v;
        break;
    }
    case P_VISIBLE:
    case P_INVISIBLE: {
        if (!KXU_stob(data, b)) {
            KXE_execerror(EE_OBJECT_NAB, 0, 0, data);
            return ES_ERROR;
        }
        if (which == P_INVISIBLE)
            b = !b;
        if (((flags & F_VISIBLE) != 0) == b) {
            dirty = false;
            break;
        }
        setflag(b, F_VISIBLE);
        if (!b && (state & CS_KFOCUSED)) {
            KXCard *card = getcard(0);
            if (card != nullptr)
                card->kunfocus();
        }
        if (gettype() > 46)
            state &= ~(uint32_t)CS_GRAB;
        if (resizeparent())
            dirty = false;
        break;
    }
    case P_SELECTED:
        if (!KXU_stob(data, b)) {
            KXE_execerror(EE_OBJECT_NAB, 0, 0, data);
            return ES_ERROR;
        }
        if (b)
            select();
        else
            deselect();
        dirty = false;
        break;
    case P_INK: {
        uint8_t n;
        dirty = false;
        if (findink(data, n) && n != ink) {
            ink = n;
            dirty = true;
        }
        break;
    }
    case P_BLENDLEVEL: {
        uint16_t v;
        if (!KXU_stoui2(data, v)) {
            KXE_execerror(EE_OBJECT_NAN, 0, 0, data);
            return ES_ERROR;
        }
        if (v > 100)
            v = 100;
        dirty = blendlevel != 100 - v;
        blendlevel = (uint8_t)(100 - v);
        break;
    }
    case P_SHOWFOCUSBORDER:
        if (!KXU_stob(data, b)) {
            KXE_execerror(EE_OBJECT_NAB, 0, 0, data);
            return ES_ERROR;
        }
        setextraflag(!b, EF_NO_FOCUS_BORDER);
        break;
    case P_CANTSELECT:
        if (!KXU_stob(data, b)) {
            KXE_execerror(EE_OBJECT_NAB, 0, 0, data);
            return ES_ERROR;
        }
        setextraflag(b, EF_CANT_SELECT);
        break;
    case P_COLORS:
        if (!setcolors(data))
            return ES_ERROR;
        break;
    case P_PATTERNS:
        if (!setpatterns(data))
            return ES_ERROR;
        break;
    case P_BRUSHCOLOR:
    case P_PENCOLOR:
        if (!setcolor(which == P_BRUSHCOLOR ? DI_BACK : DI_FORE, data))
            return ES_ERROR;
        break;
    case P_BRUSHPATTERN:
    case P_PENPATTERN:
        if (!setpattern(which == P_BRUSHPATTERN ? DI_BACK : DI_FORE, data))
            return ES_ERROR;
        break;
    case P_FILLBACK:
    case P_PENBACK:
        break;
    case P_SCRIPT:
        return setscriptprop(ep);
    default:
        if (which >= P_FOREGROUNDPIXEL && which <= P_FOCUSPIXEL) {
            uint32_t pixel;
            if (!KXU_stoui4(data, pixel)) {
                KXE_execerror(EE_OBJECT_BADPIXEL, 0, 0, data);
                return ES_ERROR;
            }
            uint16_t slot = (uint16_t)(which - P_FOREGROUNDPIXEL), i;
            if (!getcindex(slot, i))
                i = createcindex(slot);
            // Without a screen device the pixel cannot be turned into components.
            colors[i].pixel = pixel;
            delete[] colornames[i];
            colornames[i] = nullptr;
            break;
        }
        if (which >= P_FOREGROUNDCOLOR && which <= P_FOCUSCOLOR) {
            if (!setcolor((uint16_t)(which - P_FOREGROUNDCOLOR), data))
                return ES_ERROR;
            break;
        }
        if (which >= P_FOREGROUNDPATTERN && which <= P_FOCUSPATTERN) {
            if (!setpattern((uint16_t)(which - P_FOREGROUNDPATTERN), data))
                return ES_ERROR;
            break;
        }
        KXE_execerror(EE_OBJECT_NOTPROP, 0, 0, KXString("", 0));
        return ES_ERROR;
    }

    // The common tail: store a changed rect, then redraw what changed.
    KXRectangle area = rect;
    if (nleft != left || ntop != top || nwidth != width || nheight != height) {
        KXRectangle nr;
        nr.x = (int16_t)(nleft - t);
        nr.y = (int16_t)(ntop - t);
        nr.width = (uint16_t)(nwidth + 2 * t);
        nr.height = (uint16_t)(nheight + 2 * t);
        area = KXU_union_rect(rect, nr);
        KXStack *stack = getstack();
        bool mousecheck = false;
        if (opened && stack != nullptr && stack == KXmousestackptr) {
            bool wasin = KXU_point_in_rect(rect, KXmousex, KXmousey);
            bool isin = KXU_point_in_rect(nr, KXmousex, KXmousey);
            mousecheck = wasin != isin;
        }
        setrect(nr);
        changed = true;
        if (resizeparent())
            dirty = false;
        if (dirty && opened)
            redrawme(area, true);
        if (mousecheck && stack->getcurcard() != nullptr)
            stack->getcurcard()->mfocus(KXmousex, KXmousey);
        return ES_NORMAL;
    }
    if (which == P_RECT || which == P_LEFT || which == P_TOP || which == P_RIGHT || which == P_BOTTOM ||
        which == P_WIDTH || which == P_HEIGHT || which == P_LOCATION || which == P_TOPLEFT ||
        which == P_TOPRIGHT || which == P_BOTTOMLEFT || which == P_BOTTOMRIGHT)
        dirty = false; // an unchanged rect does not redraw
    (void)changed;
    if (dirty && opened)
        redrawme(area, true);
    return ES_NORMAL;
}
