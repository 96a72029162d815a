// The properties every object has: names and ids, geometry, appearance flags, border, shadow,
// ink and blend level, the script and the owner (the colour and pattern slots' are
// objectslots.cpp's).
#include "object.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "card.h"
#include "chunk.h"
#include "colornames.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handlerlist.h"
#include "hooks.h"
#include "kindhooks.h"
#include "messagenames.h"
#include "numconv.h"
#include "objptr.h"
#include "parentscript.h"
#include "proptable.h"
#include "scriptpoint.h"
#include "stack.h"
#include "textatts.h"
#include "uidc.h"
#include "variable.h"

namespace
{

// An ink is stored as an index into this table, so a name's position is its value: "srcCopy" is 3
// and "blendSrcOver" is 29. Inserting or reordering names would change the meaning of every stored
// ink, and the limit of 50 is repeated in inkname and findink.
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

// A null stack counts as not using the addressing, so callers can pass getstack() straight in
// without a test of their own.
bool stackhcaddress(KXStack *s)
{
    return s != nullptr && s->getflag(F_HC_ADDRESSING);
}

// A password-protected stack that has not been unlocked refuses its scripts.
bool stackkeyed(KXStack *s)
{
    // True means the script may be read or set. That holds for an object without a stack, for a
    // stack without a key, and for a stack whose keyed state is set; only a stack with a key and
    // without that state gives false.
    return s == nullptr || s->getkey() == nullptr || s->getstate(CS_KEYED);
}

} // namespace

// The index is checked because an ink byte can hold 50 to 255, which would read past the table;
// those values give an empty string, not null.
const char *KXObject::inkname(uint8_t i)
{
    return i < 50 ? inknames[i] : "";
}

// Looks a name up without regard to case and gives its index. When nothing matches, i is left as
// the caller had it, so the result must be tested before i is used.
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
    // Writes the word that begins an object's name or id. There are three forms: "bkgnd" alone for
    // a group directly on a stack in the long form, "card" or "bkgnd" before the type when the
    // stack uses HC addressing, and otherwise the plain type string. snprintf cuts the text to the
    // buffer, so a long type string can't overrun it.
    const char *t = gettypestring();
    // This case has to come before the HC one. A group owned by the stack would otherwise get a
    // prefix from its parent's type, and as that parent is not a group the prefix would be "card".
    if (longform && gettype() == CT_GROUP && parent != nullptr && parent->gettype() == CT_STACK) {
        snprintf(buffer, size, "bkgnd");
        return;
    }
    // The prefix follows the direct parent: a control inside a group reads as "bkgnd" plus its
    // type, any other one as "card" plus its type. Types below CT_BUTTON and objects without a
    // parent keep the bare type string.
    if (gettype() >= CT_BUTTON && parent != nullptr && stackhcaddress(getstack())) {
        snprintf(buffer, size, "%s %s", parent->gettype() == CT_GROUP ? "bkgnd" : "card", t);
        return;
    }
    snprintf(buffer, size, "%s", t);
}

// Builds all the name and id forms. The long forms call the parent's getprop, which comes back
// here for the parent's own part, so the text grows one owner at a time until an object without a
// parent ends the chain. With a type word of button, a long name starts like button "OK" of,
// followed by the parent's whole long name.
Exec_stat KXObject::names(Properties which, KXExecPoint &ep)
{
    char t[64];
    // An unsigned 32-bit id prints as at most 10 digits, so 16 bytes hold it with its terminator.
    char num[16];
    snprintf(num, sizeof num, "%u", obj_id);
    switch (which) {
    case P_NAME:
    case P_ABBREV_NAME:
        // An unnamed object is identified by its id instead. The request goes round through
        // getprop, and P_ABBREV_ID never asks for the name, so this can't loop.
        if (name == nullptr)
            return getprop(0, P_ABBREV_ID, ep, KXString("", 0), false);
        typeword(t, sizeof t, false);
        ep.copysvalue(std::string(t) + " \"" + name + "\"");
        return ES_NORMAL;
    case P_SHORT_NAME:
        // The short name is the bare name without type word or quotes. Only the unnamed fallback
        // carries the type word, as in type, "id" and number.
        if (name == nullptr) {
            typeword(t, sizeof t, false);
            ep.copysvalue(std::string(t) + " id " + num);
        } else
            ep.copysvalue(name);
        return ES_NORMAL;
    case P_LONG_NAME: {
        if (name == nullptr)
            return getprop(0, P_LONG_ID, ep, KXString("", 0), false);
        typeword(t, sizeof t, true);
        std::string s = std::string(t) + " \"" + name + "\"";
        if (parent != nullptr) {
            // The parent writes its answer into a copy of the execution point, so ep is written
            // only once, when the whole text is ready. A failure further up the chain returns an
            // error before ep has been given a partial name.
            KXExecPoint pep(ep);
            if (parent->getprop(0, P_LONG_NAME, pep, KXString("", 0), false) != ES_NORMAL)
                return ES_ERROR;
            KXString ps = KXP_valueof(pep);
            s += " of ";
            s.append(ps.getstring(), ps.getlength());
        }
        ep.copysvalue(s);
        return ES_NORMAL;
    }
    case P_ID:
    case P_SHORT_ID:
        ep.setuint(obj_id);
        return ES_NORMAL;
    case P_ABBREV_ID:
        typeword(t, sizeof t, false);
        ep.copysvalue(std::string(t) + " id " + num);
        return ES_NORMAL;
    case P_LONG_ID: {
        typeword(t, sizeof t, true);
        // An object without a parent has no owner to be found through, so its id is left out. The
        // first letter is made a capital and joined directly to the prefix: a type word of button
        // gives "the templateButton". The test for 'a' to 'z' leaves other first characters alone.
        if (parent == nullptr) {
            if (t[0] >= 'a' && t[0] <= 'z')
                t[0] = (char)(t[0] - 'a' + 'A');
            ep.copysvalue(std::string("the template") + t);
            return ES_NORMAL;
        }
        std::string s = std::string(t) + " id " + num + " of ";
        KXExecPoint pep(ep);
        if (parent->getprop(0, P_LONG_ID, pep, KXString("", 0), false) != ES_NORMAL)
            return ES_ERROR;
        KXString ps = KXP_valueof(pep);
        s.append(ps.getstring(), ps.getlength());
        ep.copysvalue(s);
        return ES_NORMAL;
    }
    default:
        return ES_ERROR;
    }
}

// Replaces the name and announces the change with a message carrying the old and new names. An
// empty text removes the name, which is then held as null and not as an empty string; names()
// depends on that to fall back to the id.
Exec_stat KXObject::setnameprop(KXExecPoint &ep)
{
    KXString text = KXP_valueof(ep);
    KXString current = name != nullptr ? KXString(name) : KXString("", 0);
    // A missing name compares as empty text, so clearing the name of an unnamed object also stops
    // here. No message is sent when nothing changes.
    if (text.equalexact(current))
        return ES_NORMAL; // kept; the caller's common tail redraws
    char *old = name;
    if (text.empty())
        name = nullptr;
    else {
        // The new name is a private copy, with each line feed turned into an underscore so that a
        // name stays on one line: "a", line feed, "b" is stored as "a_b".
        name = new char[text.getlength() + 1];
        for (uint32_t i = 0; i < text.getlength(); i++)
            name[i] = text.getstring()[i] == '\n' ? '_' : text.getstring()[i];
        name[text.getlength()] = '\0';
    }
    // The old name stays alive until the message has been delivered.
    message(KXM_name_changed, old != nullptr ? KXString(old) : KXString("", 0),
            name != nullptr ? KXString(name) : KXString("", 0));
    // The old buffer belongs to the object and is freed exactly once here; deleting null is
    // harmless when there was no old name.
    delete[] old;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The script

Exec_stat KXObject::setscriptprop(KXExecPoint &ep)
{
    // The key test comes before the other checks, so a locked stack refuses any change of script,
    // clearing it included. get_script makes the same test for reading.
    if (!stackkeyed(getstack())) {
        KXE_execerror(EE_STACK_NOKEY, 0, 0, KXString("", 0));
        return ES_ERROR;
    }
    // While the object's script is running, its handlers and text are still in use. Freeing or
    // replacing them now would leave the running code with dangling pointers, so the change is
    // refused.
    if (scriptdepth > 0) {
        KXE_execerror(EE_OBJECT_SCRIPTEXECUTING, 0, 0, KXString("", 0));
        return ES_ERROR;
    }
    KXString text = KXP_valueof(ep);
    // Empty text removes the script entirely. The text, the handler list, the F_SCRIPT flag and
    // the handler bits have to go together, so that nothing still refers to handlers of a script
    // that is gone.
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
    // The stored script always ends with a line feed. A text of 4 characters without one needs 6
    // bytes: the text, the added line feed and the terminator. With one already there, 5 bytes do
    // for the same length. The empty case has returned above, so l - 1 is a valid index.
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
    // Only an object with an id is compiled at once; one with id 0 just keeps the text and its
    // flag. hashandlers is cleared first so that no bits of the previous script survive the
    // compilation.
    if (obj_id != 0) {
        hashandlers = 0;
        // A script that does not compile is still kept, and the setting still succeeds. The
        // compile errors are moved to the result, where the caller can read them, and KXperror is
        // emptied for the next parse. In the other case the result is cleared, so an empty result
        // stands for no reported error.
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
    // Only the direct parent decides the scope, so a group nested in another group counts as being
    // in a group.
    bool ingroup = c->getparent() != nullptr && c->getparent()->gettype() == CT_GROUP;
    bool inscope = scope == 0 || (scope == 45 && !ingroup) || (scope == 44 && ingroup);
    // The control is counted before it is compared with the target, so the target includes itself
    // and positions start at 1. A group is likewise counted before its contents. For a card with
    // button A, group G holding buttons B and C, then button D, the layers are 1 to 5 in that
    // order. As buttons in scope 0, D is number 4; in scope 45 it is 2, because B and C are
    // skipped.
    if (inscope && (kind == CT_LAYER || c->gettype() == kind))
        n++;
    if (c == target)
        return true;
    // Groups are entered even when they are out of scope or of another kind, since the target may
    // be inside. The count is passed by reference and so runs on from the group's contents to its
    // next sibling.
    if (c->gettype() == CT_GROUP) {
        KXControl *first = static_cast<KXGroup *>(c)->getcontrols();
        // The controls form a ring, so the loop ends when it is back at the first one and not at
        // null; an empty group gives null and is passed over.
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

// Gives the 1-based position of target among the matching controls, or 0 when there is no card or
// the target isn't found on it. The count reached by a full pass without a find is thrown away.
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
            // An entry whose reference gives no control is skipped without being counted.
            if (c != nullptr && countupto(c, target, kind, scope, n))
                return n;
            p = p->next();
        } while (p != first);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The rows

// The functions of the base object's rows; a friend of KXObject.
struct KXObjectProps {
    // The rect that the geometry properties read and write: shrunk by the transient margin
    // unless the effective rect is asked for.
    struct Frame {
        // Members are initialised in the order they are declared, so t must stay first: the other
        // four are computed from it. With a margin of 4, an object at x 100 with width 100 has a
        // frame at left 104 with width 92. With the effective rect t is 0 and the frame is the
        // rect itself.
        uint16_t t;
        // The sizes are signed 32-bit values, so an object smaller than twice its margin gives a
        // negative size here where unsigned 16-bit values would wrap to a huge one.
        int32_t left, top, width, height;
        Frame(const KXObject &o, bool effective)
            : t(effective ? 0 : o.gettransient()), left(o.rect.x + t), top(o.rect.y + t),
              width(int32_t(o.rect.width) - 2 * t), height(int32_t(o.rect.height) - 2 * t)
        {
        }
        // The right and bottom edges are one past the last pixel: left 10 and width 100 give right
        // 110. set_rect uses the same rule when it turns edges back into sizes.
        int32_t right() const { return left + width; }
        int32_t bottom() const { return top + height; }
    };

    // The value being set, as text.
    static KXString data(KXPropCall &c) { return KXP_valueof(c.ep); }

    // A refused value: the error with the value.
    static Exec_stat bad(uint16_t code, const KXString &value)
    {
        KXE_execerror(code, 0, 0, value);
        return ES_ERROR;
    }

    // A setting that changes how the object looks: an open object redraws its rect.
    static Exec_stat redraw(KXObject &o)
    {
        // A closed object is not drawn, so the setting is simply kept. The call always succeeds,
        // which lets setters end with it as their result.
        if (o.opened)
            o.redrawme(o.rect, true);
        return ES_NORMAL;
    }

    // ---- text attributes ----

    // textAlign and the other text attributes: the object lays itself out again and redraws.
    static Exec_stat relaid(KXPropCall &c)
    {
        c.object.recompute();
        return redraw(c.object);
    }

    // The owner whose attributes an object inherits: its parent, else the default stack.
    static KXObject *fontowner(KXObject &o)
    {
        if (o.parent != nullptr)
            return o.parent;
        // The default stack must not be its own owner, or an inherited value would be looked up in
        // the object that lacks it. In that case, or without a default stack, the dispatcher is
        // the last resort.
        if (KXdefaultstackptr != nullptr && static_cast<KXObject *>(KXdefaultstackptr) != &o)
            return KXdefaultstackptr;
        return KXdispatcher;
    }

    // Reads a text attribute. An object without F_FONT has none of its own: the plain property
    // then reads empty, while the effective one is passed on to the owner, again as effective, so
    // that the search climbs until an object with its own font answers.
    static Exec_stat get_textatt(KXPropCall &c)
    {
        if ((c.object.flags & F_FONT) == 0) {
            KXObject *owner = fontowner(c.object);
            // Both tests keep the climb from stalling: without an owner, or with the object as its
            // own owner, the answer is empty instead of an endless call to itself.
            if (c.effective && owner != nullptr && owner != &c.object)
                return owner->getprop(0, c.which, c.ep, KXString("", 0), true);
            c.ep.setempty();
            return ES_NORMAL;
        }
        const char *fname;
        uint16_t height, size, style;
        KXFontStruct *font = nullptr;
        c.object.getfontatts(fname, height, size, style, font);
        KXF_unparsetextatts(c.which, c.ep, c.object.flags, fname, height, size, style);
        if (c.which == P_TEXTFONT) {
            // The name is lent: the value keeps a copy of its own.
            std::string copy(fname != nullptr ? fname : "");
            c.ep.copysvalue(copy.data(), uint32_t(copy.size()));
        }
        return ES_NORMAL;
    }

    // Sets or clears one text attribute while keeping the others. It starts from the attributes
    // now in force, changes the one asked for, and then decides whether the object has a font of
    // its own (F_FONT). Only with that flag is a font loaded from the resulting name, size and
    // style.
    static Exec_stat set_textatt(KXPropCall &c)
    {
        KXObject &o = c.object;
        KXString v = data(c);
        Textatt_kind kind = KXF_textatt(c.which)->kind;
        const char *fname;
        uint16_t height, size, style;
        KXFontStruct *font = nullptr;
        o.getfontatts(fname, height, size, style, font);
        // The font name is copied because the pointer is only lent, and the later steps may change
        // the object's font before the name is used.
        std::string name(fname != nullptr ? fname : "");
        bool own = true;
        if (v.length != 0) {
            // The parser is given a copy of the flags, so whatever it does to them doesn't reach
            // the object.
            uint32_t f = o.flags;
            char *newname = nullptr;
            // A name handed back by the parser belongs to this function, on failure too, hence the
            // delete on both paths. On failure nothing in the object has been changed yet.
            if (!KXF_parsetextatts(c.which, v, f, newname, height, size, style)) {
                delete[] newname;
                return ES_ERROR;
            }
            if (newname != nullptr) {
                name = newname;
                delete[] newname;
            }
            if (kind == TA_HEIGHT)
                o.fontheight = height;
        } else {
            // An empty value goes back to inheriting: the attribute is taken from the owner. The
            // values set here first are used when there is no owner to ask.
            KXObject *owner = fontowner(o);
            const char *oname = "helvetica";
            uint16_t oheight = 0, osize = 14, ostyle = 85;
            KXFontStruct *ofont = nullptr;
            if (owner != nullptr && owner != &o)
                owner->getfontatts(oname, oheight, osize, ostyle, ofont);
            switch (kind) {
            case TA_FONT:
                name = oname != nullptr ? oname : "";
                size = osize;
                style = ostyle;
                // Multiplying by 715827883 and shifting right by 29 is a multiplication by 4/3,
                // rounded down: size 12 gives a height of 16 and size 14 gives 18. The 64-bit cast
                // is needed, as the product would overflow 32 bits from size 7 on.
                o.fontheight = uint16_t((uint64_t(osize) * 715827883ull) >> 29);
                own = false;
                break;
            case TA_HEIGHT:
                // Clearing the height does not take the owner's height; it is derived again from
                // the object's current size.
                o.fontheight = uint16_t((uint64_t(size) * 715827883ull) >> 29);
                break;
            case TA_SIZE:
                size = osize;
                break;
            default:
                style = ostyle;
                break;
            }
            // Inheriting a size, style or height gives no font of its own.
            if (kind != TA_FONT)
                own = (o.flags & F_FONT) != 0;
        }
        // A given value always makes the font the object's own, with the attributes it had
        // inherited becoming its own as well. An empty font name is the one case that takes F_FONT
        // away. With any other empty attribute the flag stays as it was.
        if (own) {
            o.flags |= F_FONT;
            // A new size also resets the line height to 4/3 of it, so a height set earlier is
            // lost. To have both, set the size first and the height after it.
            if (kind == TA_SIZE)
                o.fontheight = uint16_t((uint64_t(size) * 715827883ull) >> 29);
        } else {
            o.flags &= ~uint32_t(F_FONT);
        }
        // The font index must follow the new name, size and style. An object that inherits keeps
        // its old index, which is why the flag is tested here.
        if ((o.flags & F_FONT) != 0) {
            KXStack *stack = o.getstack();
            if (stack != nullptr)
                o.fontindex = stack->loadfont(name.c_str(), size, style);
        }
        return relaid(c);
    }

    // Moves and sizes the object to a rect given in the frame. An unchanged rect does nothing.
    // Otherwise the union of the old and new rects redraws (unless the owning group resized to
    // answer and redraws itself), and the card's mouse focus is checked again when the mouse
    // was inside the object before and not after, or the other way round.
    static Exec_stat place(KXObject &o, const Frame &f, int32_t nleft, int32_t ntop, int32_t nwidth,
                           int32_t nheight)
    {
        // The comparison is made in frame coordinates, the same ones the caller computed from, so
        // a setting that changes nothing causes no resize, redraw or focus check.
        if (nleft == f.left && ntop == f.top && nwidth == f.width && nheight == f.height)
            return ES_NORMAL;
        KXRectangle nr;
        // The margin is put back on each side to get the object's real rect. With a margin of 4, a
        // frame at left 104 with width 92 becomes x 100 and width 100.
        nr.x = (int16_t)(nleft - f.t);
        nr.y = (int16_t)(ntop - f.t);
        nr.width = (uint16_t)(nwidth + 2 * f.t);
        nr.height = (uint16_t)(nheight + 2 * f.t);
        // The union and the mouse test need the old rect, so both must be worked out before
        // setrect replaces it. Redrawing only the new rect would leave the old picture behind
        // where the object has moved away.
        KXRectangle area = KXU_union_rect(o.rect, nr);
        KXStack *stack = o.getstack();
        bool mousecheck = false;
        // The mouse position is only meaningful for the stack the mouse is in, so other stacks
        // skip the check.
        if (o.opened && stack != nullptr && stack == KXmousestackptr) {
            bool wasin = KXU_point_in_rect(o.rect, KXmousex, KXmousey);
            bool isin = KXU_point_in_rect(nr, KXmousex, KXmousey);
            mousecheck = wasin != isin;
        }
        o.setrect(nr);
        // resizeparent must be called even for a closed object, so it stands first in the
        // condition; swapping the two tests would skip it.
        if (!o.resizeparent() && o.opened)
            o.redrawme(area, true);
        // The focus is checked last, when the object already has its new rect. mousecheck is only
        // set where stack was found to be non-null, so no second test is needed.
        if (mousecheck && stack->getcurcard() != nullptr)
            stack->getcurcard()->mfocus(KXmousex, KXmousey);
        return ES_NORMAL;
    }

    // ---- number and layer ----

    static Exec_stat get_number(KXPropCall &c)
    {
        // The number is the position among controls of the same type. Under HC addressing, card
        // controls and group controls are numbered apart, and the object's own parent picks the
        // scope, so that the object is always counted in its own series.
        KXObject &o = c.object;
        int scope = 0;
        if (stackhcaddress(o.getstack()))
            scope = o.parent != nullptr && o.parent->gettype() == CT_CARD ? 45 : 44;
        c.ep.setuint(countoncard(o.getcard(c.partid), &o, o.gettype(), scope));
        return ES_NORMAL;
    }

    // The layer counts every control on the card, the groups themselves included, with no regard
    // to type or scope. An object without a parent, or one not found on the card, is at layer 0.
    static Exec_stat get_layer(KXPropCall &c)
    {
        KXObject &o = c.object;
        c.ep.setuint(o.parent == nullptr ? 0 : countoncard(o.getcard(c.partid), &o, CT_LAYER, 0));
        return ES_NORMAL;
    }

    // Accepts a number or the words "top" and "bottom", which stand for 32767 and 1. Text that is
    // neither gives the row's error; an object that can't be moved gives a separate one.
    static Exec_stat set_layer(KXPropCall &c)
    {
        KXObject &o = c.object;
        KXString v = data(c);
        uint16_t layer;
        if (v.equalnocase(KXString("top")))
            layer = 32767;
        else if (v.equalnocase(KXString("bottom")))
            layer = 1;
        else {
            int32_t n;
            if (!KXU_stoi4(v, n))
                return bad(c.row->error, v);
            layer = (uint16_t)n;
        }
        KXCard *card = o.getcard(0);
        // The order of the tests matters: only types from CT_GROUP up are cast to a control, and
        // the card is known to exist before it is asked to relayer.
        if (o.parent == nullptr || card == nullptr || o.gettype() < CT_GROUP ||
            !card->relayer(static_cast<KXControl *>(&o), layer))
            return bad(EE_OBJECT_CANTRELAYER, v);
        return redraw(o);
    }

    // ---- geometry ----

    // The coordinates of the frame a geometry row reads, and those a move sets: four bits each,
    // the first lowest.
    enum Coordinate : uint32_t {
        // Numbering starts at 1 because 0 marks the end of a packed list. All values must stay
        // below 16 to fit in their four bits.
        C_LEFT = 1,
        C_TOP,
        C_RIGHT,
        C_BOTTOM,
        C_WIDTH,
        C_HEIGHT,
        C_HCENTER, // left plus half the width
        C_VCENTER, // top plus half the height
    };
    // Packs up to four coordinates into one number, the first in the lowest bits. Left, top, right
    // and bottom (1, 2, 3, 4) become 0x4321. A single coordinate stays below 16, which is how
    // get_frame and set_move tell a number from a list.
    static constexpr uint32_t coordinates(uint32_t first, uint32_t second = 0, uint32_t third = 0,
                                          uint32_t fourth = 0)
    {
        return first | second << 4 | third << 8 | fourth << 12;
    }
    // A geometry row: its coordinates, read by get_frame; set is its rule of setting.
    static constexpr KXPropRow framerow(const char *name, Properties which, uint32_t coords,
                                        KXPropFunction set, uint16_t error)
    {
        return {name, which, PK_RULES, coords, error, 0, 0, get_frame, set};
    }

    // Halves are truncated, and set_move uses the same division, so a centre that was set reads
    // back unchanged: with width 101, centre 200 gives left 150, and 150 + 50 is 200 again.
    static int32_t coordinate(const Frame &f, uint32_t which)
    {
        switch (which) {
        case C_LEFT:
            return f.left;
        case C_TOP:
            return f.top;
        case C_RIGHT:
            return f.right();
        case C_BOTTOM:
            return f.bottom();
        case C_WIDTH:
            return f.width;
        case C_HEIGHT:
            return f.height;
        case C_HCENTER:
            return f.left + f.width / 2;
        default:
            return f.top + f.height / 2;
        }
    }

    // One coordinate reads as an integer, several (a point or a rect) as a list.
    static Exec_stat get_frame(KXPropCall &c)
    {
        // The row's packed coordinates drive the reading. For 0x4321 the loop takes the lowest
        // four bits, shifts, and stops at 0, giving a list in packing order such as
        // "10,20,110,70".
        Frame f(c.object, c.effective);
        uint32_t coords = c.row->bit;
        if (coords < 16) {
            c.ep.setint(coordinate(f, coords));
            return ES_NORMAL;
        }
        std::string s = std::to_string(coordinate(f, coords & 15));
        for (coords >>= 4; coords != 0; coords >>= 4)
            s += "," + std::to_string(coordinate(f, coords & 15));
        c.ep.copysvalue(s);
        return ES_NORMAL;
    }

    // Takes left, top, right and bottom in the frame and turns the last two into sizes. A size
    // below 2, including a negative one from edges in reverse order, becomes 1, so the object
    // never disappears: 10,10,10,50 gives width 1 and height 40.
    static Exec_stat set_rect(KXPropCall &c)
    {
        Frame f(c.object, c.effective);
        KXString v = data(c);
        int16_t l, t, r, b;
        if (!KXU_stoi2x4(v, l, t, r, b))
            return bad(c.row->error, v);
        return place(c.object, f, l, t, r - l < 2 ? 1 : r - l, b - t < 2 ? 1 : b - t);
    }

    // An edge (a number) or a corner or the centre (a point) moves there; the size is kept.
    static Exec_stat set_move(KXPropCall &c)
    {
        Frame f(c.object, c.effective);
        KXString v = data(c);
        uint32_t coords = c.row->bit;
        // Two values are enough because the rows set through set_move name one or two coordinates.
        // A row with more would write past this array.
        int32_t values[2];
        int16_t x, y;
        // The number of coordinates picks the parser: one expects a single integer, two expect a
        // point. Either way the text is fully checked before anything moves.
        if (coords < 16 ? !KXU_stoi4(v, values[0]) : !KXU_stoi2x2(v, x, y))
            return bad(c.row->error, v);
        if (coords >= 16) {
            values[0] = x;
            values[1] = y;
        }
        int32_t left = f.left, top = f.top;
        // Each value is paired with its coordinate in packing order. The top right corner is
        // packed as right, then top (0x23), so x becomes left = x - width and y becomes top. A
        // direction that isn't named keeps its present edge.
        for (int32_t *n = values; coords != 0; coords >>= 4, n++)
            switch (coords & 15) {
            case C_LEFT:
                left = *n;
                break;
            case C_TOP:
                top = *n;
                break;
            case C_RIGHT:
                left = *n - f.width;
                break;
            case C_BOTTOM:
                top = *n - f.height;
                break;
            case C_HCENTER:
                left = *n - f.width / 2;
                break;
            default:
                top = *n - f.height / 2;
                break;
            }
        return place(c.object, f, left, top, f.width, f.height);
    }

    // width and height keep the centre unless lockLoc is set: the near edge moves by half the
    // difference, rounded toward minus infinity.
    static Exec_stat set_size(KXPropCall &c)
    {
        Frame f(c.object, c.effective);
        KXString v = data(c);
        int32_t n;
        // A negative size is refused with an error, whereas 0 is accepted and becomes 1, the same
        // minimum that set_rect keeps.
        if (!KXU_stoi4(v, n) || n < 0)
            return bad(c.row->error, v);
        if (n < 2)
            n = 1;
        bool locked = c.object.getflag(F_LOCK_LOCATION);
        // Plain division would round a negative difference toward zero, hence the separate case.
        // Growing from 100 to 105 moves the left edge 2 to the left; shrinking from 105 to 100 has
        // a difference of -5, whose half is -3, and moves it 3 to the right.
        auto half = [](int32_t d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); };
        int32_t left = f.left, top = f.top, width = f.width, height = f.height;
        if (c.which == P_WIDTH) {
            if (!locked)
                left = f.left - half(n - f.width);
            width = n;
        } else {
            if (!locked)
                top = f.top - half(n - f.height);
            height = n;
        }
        return place(c.object, f, left, top, width, height);
    }

    // ---- flags ----

    // The value as a boolean (the row's error otherwise).
    static bool boolean(KXPropCall &c, bool &b)
    {
        KXString v = data(c);
        if (KXU_stob(v, b))
            return true;
        KXE_execerror(c.row->error, 0, 0, v);
        return false;
    }

    // disabled and enabled: an object that ends up disabled gives up the keyboard focus.
    static Exec_stat after_disabled(KXPropCall &c)
    {
        KXObject &o = c.object;
        // Both properties write the same flag in opposite senses, so the test looks at the flag's
        // final state and not at the value that was given. The focus is given up through the card,
        // when there is one.
        if (o.getflag(F_DISABLED) && (o.state & CS_KFOCUSED)) {
            KXCard *card = o.getcard(0);
            if (card != nullptr)
                card->kunfocus();
        }
        return redraw(o);
    }

    // Runs after the flag has been written. An object that no longer takes part in traversal loses
    // its focused state; turning traversal on doesn't give it the focus.
    static Exec_stat after_traversalon(KXPropCall &c)
    {
        if (!c.object.getflag(F_TRAVERSAL_ON))
            c.object.state &= ~(uint32_t)CS_KFOCUSED;
        return redraw(c.object);
    }

    // shadow: a boolean, or a number that switches the shadow on with that offset.
    static Exec_stat set_shadow(KXPropCall &c)
    {
        KXObject &o = c.object;
        KXString v = data(c);
        bool b;
        // The boolean reading is tried first and changes only the flag, so turning the shadow off
        // and on again keeps its offset. Text is read as a number only if it is not a boolean, and
        // an error leaves both flag and offset as they were.
        if (KXU_stob(v, b))
            o.setflag(b, F_SHADOW);
        else {
            int32_t n;
            if (!KXU_stoi4(v, n))
                return bad(c.row->error, v);
            o.flags |= F_SHADOW;
            o.shadowoffset = (int8_t)n;
        }
        return redraw(o);
    }

    // visible and invisible (after a change only): a hidden object gives up the keyboard focus
    // and a control its grab.
    static Exec_stat after_visible(KXPropCall &c)
    {
        KXObject &o = c.object;
        bool b = o.getflag(F_VISIBLE);
        if (!b && (o.state & CS_KFOCUSED)) {
            KXCard *card = o.getcard(0);
            if (card != nullptr)
                card->kunfocus();
        }
        if (o.gettype() > 46)
            o.state &= ~(uint32_t)CS_GRAB;
        // If the owning group resized to answer the change, it redraws itself and a redraw of this
        // object alone would be superfluous.
        if (o.resizeparent())
            return ES_NORMAL;
        return redraw(o);
    }

    // The state bit is not written directly: select() and deselect() carry out the change. A value
    // that is no boolean is refused before either is called.
    static Exec_stat set_selected(KXPropCall &c)
    {
        bool b;
        if (!boolean(c, b))
            return ES_ERROR;
        if (b)
            c.object.select();
        else
            c.object.deselect();
        return ES_NORMAL;
    }

    // The reading comes from isselectable() and not from the flag that a setting writes, so it can
    // differ from the last value set. The answer is turned round because the property asks whether
    // the object can't be selected.
    static Exec_stat get_cantselect(KXPropCall &c)
    {
        c.ep.copysvalue(c.object.isselectable(!c.effective) ? "false" : "true");
        return ES_NORMAL;
    }

    // ---- script, owner and behaviour ----

    static Exec_stat get_script(KXPropCall &c)
    {
        // Refuses a locked stack with the same error as setscriptprop. An object without a script
        // reads as empty, which is not an error.
        KXObject &o = c.object;
        if (!stackkeyed(o.getstack())) {
            KXE_execerror(EE_STACK_NOKEY, 0, 0, KXString("", 0));
            return ES_ERROR;
        }
        if (o.script == nullptr)
            c.ep.setempty();
        else
            c.ep.copysvalue(o.script);
        return ES_NORMAL;
    }

    // Rebuilds the reference from the stored id and stack names, without looking the button up, so
    // it can be read whether or not the button is available. A behaviour in a substack reads like:
    // button id 1005 of stack "Sub" of stack "Main".
    static Exec_stat get_behavior(KXPropCall &c)
    {
        KXParentScript *ps = c.object.getparentscript();
        if (ps == nullptr) {
            c.ep.setempty();
            return ES_NORMAL;
        }
        std::string s = "button id " + std::to_string(ps->GetObjectId()) + " of stack \"" +
                        (ps->GetObjectStack() != nullptr ? ps->GetObjectStack() : "") + "\"";
        // The main stack's name is only stored when the button is in a substack (see
        // set_behavior), so the second part is left out for a button in a main stack.
        if (ps->GetObjectMainstack() != nullptr)
            s += std::string(" of stack \"") + ps->GetObjectMainstack() + "\"";
        c.ep.copysvalue(s);
        return ES_NORMAL;
    }

    // The value is a reference to another button, resolved now; empty releases the behaviour.
    static Exec_stat set_behavior(KXPropCall &c)
    {
        KXObject &o = c.object;
        KXString value = c.ep.getsvalue();
        if (value.length == 0) {
            // The use is released before the pointer is cleared; clearing an object that has no
            // behaviour does nothing.
            if (o.parent_script != nullptr)
                o.parent_script->Release();
            o.parent_script = nullptr;
            return ES_NORMAL;
        }
        // The reference must take the whole text; its errors are not reported.
        KXObject *button = nullptr;
        {
            // The script point works on a view of this text, so the copy must outlive the parsing.
            // It ends with the block, after the chunk has been deleted.
            std::string text(value.sptr, value.length);
            KXScriptPoint sp{KXString(text.c_str(), (uint32_t)text.size())};
            KXChunk *ref = new (std::nothrow) KXChunk(0);
            // Remembers whether the error list was empty before the attempt. Afterwards it is
            // cleared only in that case, so errors that were already pending are not lost along
            // with the ones from this lookup.
            bool clean = KXeerror == nullptr || KXeerror->isempty();
            KXerrorlock++;
            Symbol_type type;
            // After the chunk the next symbol must be the end of the text; a valid reference
            // followed by other words is refused.
            if (ref != nullptr && ref->parse(sp, false) == PS_NORMAL && sp.next(type) == PS_EOF) {
                // The lookup runs on a copy of the execution point, so c.ep still holds the
                // original value, which the error below reports.
                KXExecPoint rep(c.ep);
                uint32_t parid = 0;
                if (KXhooks.chunkgetobj(*ref, rep, button, parid, true) != ES_NORMAL)
                    button = nullptr;
            }
            KXerrorlock--;
            if (clean && KXeerror != nullptr && !KXeerror->isempty())
                KXeerror->clear();
            delete ref;
        }
        // One error covers everything that can't serve: a reference that didn't parse or resolve,
        // an object that is no button, and the object itself, which would otherwise be its own
        // behaviour.
        if (button == nullptr || button->gettype() != CT_BUTTON || button == &o) {
            KXE_execerror(EE_OBJECT_BADBEHAVIOR, 0, 0, value);
            return ES_ERROR;
        }
        // Setting the behaviour it already has returns early, without a release and a new
        // acquisition.
        KXParentScript *current = o.getparentscript();
        if (current != nullptr && current->GetObject() == button)
            return ES_NORMAL;
        KXStack *stack = button->getstack();
        if (stack == nullptr) {
            KXE_execerror(EE_OBJECT_BADBEHAVIOR, 0, 0, value);
            return ES_ERROR;
        }
        // A null main stack name stands for a button that lives in a main stack itself; for a
        // substack both names are needed to identify it.
        const char *mainstack = stack->ismainstack() ? nullptr : stack->getmainstack()->getname();
        // The new use is acquired before the old one is released, so running out of memory leaves
        // the object with the behaviour it had.
        KXParentScriptUse *use = KXParentScript::Acquire(&o, button->getid(), stack->getname(), mainstack);
        if (use == nullptr) {
            KXE_execerror(EE_NOMEMORY, 0, 0);
            return ES_ERROR;
        }
        if (o.parent_script != nullptr)
            o.parent_script->Release();
        o.parent_script = use;
        // The button is already at hand, so the parent script is bound to it at once and needn't
        // search for it by id and stack name.
        use->GetParent()->Resolve(button);
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

// The rows and the table are built once, on the first call, and live until the program ends. Each
// row ties a name and a property number to the way it is read and set; rows that share a member or
// flag, such as the four border width names, always show the same value.
const KXPropTable &KXObjectProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        // A new name redraws the object.
        KXP_accessors<&KXObject::names, &KXObject::setnameprop>("name", P_NAME, KXP_forceredraw),
        KXP_result<&KXObject::names>("short name", P_SHORT_NAME),
        KXP_result<&KXObject::names>("abbreviated name", P_ABBREV_NAME),
        KXP_result<&KXObject::names>("long name", P_LONG_NAME),
        KXP_result<&KXObject::names>("id", P_ID),
        KXP_result<&KXObject::names>("short id", P_SHORT_ID),
        KXP_result<&KXObject::names>("abbreviated id", P_ABBREV_ID),
        KXP_result<&KXObject::names>("long id", P_LONG_ID),
        KXP_member<&KXObject::altid>("altid", P_ALTID, EE_OBJECT_NAN),
        KXP_rules("number", P_NUMBER, get_number, nullptr),
        KXP_rules("layer", P_LAYER, get_layer, set_layer, EE_OBJECT_BADLAYER),

        framerow("rect", P_RECT, coordinates(C_LEFT, C_TOP, C_RIGHT, C_BOTTOM), set_rect, EE_OBJECT_NAR),
        framerow("left", P_LEFT, C_LEFT, set_move, EE_OBJECT_NAN),
        framerow("top", P_TOP, C_TOP, set_move, EE_OBJECT_NAN),
        framerow("right", P_RIGHT, C_RIGHT, set_move, EE_OBJECT_NAN),
        framerow("bottom", P_BOTTOM, C_BOTTOM, set_move, EE_OBJECT_NAN),
        framerow("width", P_WIDTH, C_WIDTH, set_size, EE_OBJECT_NAN),
        framerow("height", P_HEIGHT, C_HEIGHT, set_size, EE_OBJECT_NAN),
        framerow("loc", P_LOCATION, coordinates(C_HCENTER, C_VCENTER), set_move, EE_OBJECT_NAP),
        framerow("topleft", P_TOPLEFT, coordinates(C_LEFT, C_TOP), set_move, EE_OBJECT_NAP),
        framerow("topright", P_TOPRIGHT, coordinates(C_RIGHT, C_TOP), set_move, EE_OBJECT_NAP),
        framerow("bottomleft", P_BOTTOMLEFT, coordinates(C_LEFT, C_BOTTOM), set_move, EE_OBJECT_NAP),
        framerow("bottomright", P_BOTTOMRIGHT, coordinates(C_RIGHT, C_BOTTOM), set_move, EE_OBJECT_NAP),

        KXP_flag("showborder", P_SHOWBORDER, PK_FLAG, F_SHOW_BORDER, EE_OBJECT_NAB),
        KXP_flag("lockloc", P_LOCKLOC, PK_FLAG, F_LOCK_LOCATION, EE_OBJECT_NAB),
        KXP_flagrow("disabled", P_DISABLED, PK_FLAG, F_DISABLED, EE_OBJECT_NAB, after_disabled),
        KXP_flagrow("enabled", P_ENABLED, PK_NOTFLAG, F_DISABLED, EE_OBJECT_NAB, after_disabled),
        KXP_flag("opaque", P_OPAQUE, PK_FLAG, F_OPAQUE, EE_OBJECT_NAB),
        KXP_flag("filled", P_FILLED, PK_FLAG, F_OPAQUE, EE_OBJECT_NAB),
        KXP_flag("shadow", P_SHADOW, PK_FLAG, F_SHADOW, EE_OBJECT_NAB, set_shadow),
        KXP_member<&KXObject::shadowoffset>("shadowoffset", P_SHADOWOFFSET, EE_OBJECT_NAN, 0, 0, KXP_forceredraw, 0,
                                            PK_INT32),
        KXP_flag("threed", P_THREED, PK_FLAG, F_3D, EE_OBJECT_NAB),
        // Setting the value a visibility has does nothing.
        KXP_flagrow("visible", P_VISIBLE, PK_FLAG, F_VISIBLE, EE_OBJECT_NAB, after_visible, PO_CHANGED),
        KXP_flagrow("invisible", P_INVISIBLE, PK_NOTFLAG, F_VISIBLE, EE_OBJECT_NAB, after_visible, PO_CHANGED),
        KXP_flagrow("traversalon", P_TRAVERSALON, PK_FLAG, F_TRAVERSAL_ON, EE_OBJECT_NAB, after_traversalon),
        KXP_flagrow("showfocusborder", P_SHOWFOCUSBORDER, PK_NOTEXTRAFLAG, EF_NO_FOCUS_BORDER, EE_OBJECT_NAB, KXP_forceredraw),
        // Read as the object can be selected now (with effective: by itself alone).
        KXP_readby(KXP_flagrow("cantselect", P_CANTSELECT, PK_EXTRAFLAG, EF_CANT_SELECT, EE_OBJECT_NAB, KXP_forceredraw),
                   get_cantselect),
        KXP_flag("selected", P_SELECTED, PK_STATE, CS_SELECTED, EE_OBJECT_NAB, set_selected),

        // One width under four names, set from any 32-bit integer and kept to its low byte.
        KXP_member<&KXObject::borderwidth>("borderwidth", P_BORDERWIDTH, EE_OBJECT_NAN, 0, 0, KXP_forceredraw, 0, PK_INT32),
        KXP_member<&KXObject::borderwidth>("penwidth", P_PENWIDTH, EE_OBJECT_NAN, 0, 0, KXP_forceredraw, 0, PK_INT32),
        KXP_member<&KXObject::borderwidth>("penheight", P_PENHEIGHT, EE_OBJECT_NAN, 0, 0, KXP_forceredraw, 0, PK_INT32),
        KXP_member<&KXObject::borderwidth>("linesize", P_LINESIZE, EE_OBJECT_NAN, 0, 0, KXP_forceredraw, 0, PK_INT32),
        // An unknown ink is ignored; an ink past the names (from an old file) reads empty.
        KXP_enum<&KXObject::ink>("ink", P_INK, inknames, 0, KXP_forceredraw, PO_CHANGED | PO_EMPTYPAST),
        // The member holds the opacity, 100 minus the level.
        KXP_member<&KXObject::blendlevel>("blendlevel", P_BLENDLEVEL, EE_OBJECT_NAN, 0, 100, KXP_forceredraw,
                                          PO_CHANGED | PO_COMPLEMENT, PK_UINT16),

        KXP_slot("foregroundpixel", P_FOREGROUNDPIXEL, PK_PIXEL, DI_FORE, EE_OBJECT_BADPIXEL),
        KXP_slot("backgroundpixel", P_BACKGROUNDPIXEL, PK_PIXEL, DI_BACK, EE_OBJECT_BADPIXEL),
        KXP_slot("hilitepixel", P_HILITEPIXEL, PK_PIXEL, DI_HILITE, EE_OBJECT_BADPIXEL),
        KXP_slot("fourthpixel", P_FOURTHPIXEL, PK_PIXEL, DI_BORDER, EE_OBJECT_BADPIXEL),
        KXP_slot("toppixel", P_TOPPIXEL, PK_PIXEL, DI_TOP, EE_OBJECT_BADPIXEL),
        KXP_slot("bottompixel", P_BOTTOMPIXEL, PK_PIXEL, DI_BOTTOM, EE_OBJECT_BADPIXEL),
        KXP_slot("shadowpixel", P_SHADOWPIXEL, PK_PIXEL, DI_SHADOW, EE_OBJECT_BADPIXEL),
        KXP_slot("focuspixel", P_FOCUSPIXEL, PK_PIXEL, DI_FOCUS, EE_OBJECT_BADPIXEL),
        KXP_slot("foregroundcolor", P_FOREGROUNDCOLOR, PK_COLOR, DI_FORE, EE_OBJECT_BADCOLOR),
        KXP_slot("backgroundcolor", P_BACKGROUNDCOLOR, PK_COLOR, DI_BACK, EE_OBJECT_BADCOLOR),
        KXP_slot("hilitecolor", P_HILITECOLOR, PK_COLOR, DI_HILITE, EE_OBJECT_BADCOLOR),
        KXP_slot("bordercolor", P_BORDERCOLOR, PK_COLOR, DI_BORDER, EE_OBJECT_BADCOLOR),
        KXP_slot("topcolor", P_TOPCOLOR, PK_COLOR, DI_TOP, EE_OBJECT_BADCOLOR),
        KXP_slot("bottomcolor", P_BOTTOMCOLOR, PK_COLOR, DI_BOTTOM, EE_OBJECT_BADCOLOR),
        KXP_slot("shadowcolor", P_SHADOWCOLOR, PK_COLOR, DI_SHADOW, EE_OBJECT_BADCOLOR),
        KXP_slot("focuscolor", P_FOCUSCOLOR, PK_COLOR, DI_FOCUS, EE_OBJECT_BADCOLOR),
        KXP_slot("colors", P_COLORS, PK_COLORS, 0, EE_OBJECT_BADCOLORS),
        KXP_slot("foregroundpattern", P_FOREGROUNDPATTERN, PK_PATTERN, DI_FORE, EE_OBJECT_BADPATTERN),
        KXP_slot("backgroundpattern", P_BACKGROUNDPATTERN, PK_PATTERN, DI_BACK, EE_OBJECT_BADPATTERN),
        KXP_slot("hilitepattern", P_HILITEPATTERN, PK_PATTERN, DI_HILITE, EE_OBJECT_BADPATTERN),
        KXP_slot("borderpattern", P_BORDERPATTERN, PK_PATTERN, DI_BORDER, EE_OBJECT_BADPATTERN),
        KXP_slot("toppattern", P_TOPPATTERN, PK_PATTERN, DI_TOP, EE_OBJECT_BADPATTERN),
        KXP_slot("bottompattern", P_BOTTOMPATTERN, PK_PATTERN, DI_BOTTOM, EE_OBJECT_BADPATTERN),
        KXP_slot("shadowpattern", P_SHADOWPATTERN, PK_PATTERN, DI_SHADOW, EE_OBJECT_BADPATTERN),
        KXP_slot("focuspattern", P_FOCUSPATTERN, PK_PATTERN, DI_FOCUS, EE_OBJECT_BADPATTERN),
        KXP_slot("patterns", P_PATTERNS, PK_PATTERNS, 0, EE_OBJECT_BADPATTERN),
        // The painting words name the background (brush) and foreground (pen) slots; the
        // patterns read empty.
        KXP_slot("brushcolor", P_BRUSHCOLOR, PK_COLOR, DI_BACK, EE_OBJECT_BADCOLOR),
        KXP_slot("pencolor", P_PENCOLOR, PK_COLOR, DI_FORE, EE_OBJECT_BADCOLOR),
        KXP_readby(KXP_slot("brushpattern", P_BRUSHPATTERN, PK_PATTERN, DI_BACK, EE_OBJECT_BADPATTERN), KXP_empty),
        KXP_readby(KXP_slot("penpattern", P_PENPATTERN, PK_PATTERN, DI_FORE, EE_OBJECT_BADPATTERN), KXP_empty),
        KXP_ignored("fillback", P_FILLBACK, KXP_forceredraw),
        KXP_ignored("penback", P_PENBACK, KXP_forceredraw),

        // Bits 9 and 10 of the flags word; empty is left.
        KXP_flagfield("textalign", P_TEXTALIGN, F_ALIGNMENT, KXF_alignstrings, EE_OBJECT_BADALIGN, relaid,
                      PO_EMPTYFIRST),
        KXP_rules("textfont", P_TEXTFONT, get_textatt, set_textatt),
        KXP_rules("textheight", P_TEXTHEIGHT, get_textatt, set_textatt),
        KXP_rules("textsize", P_TEXTSIZE, get_textatt, set_textatt),
        KXP_rules("textstyle", P_TEXTSTYLE, get_textatt, set_textatt),

        KXP_rules("script", P_SCRIPT, get_script, KXP_setcall<&KXObject::setscriptprop>),
        KXP_owner("owner", P_OWNER, P_NAME),
        KXP_owner("short owner", P_SHORT_OWNER, P_SHORT_NAME),
        KXP_owner("abbreviated owner", P_ABBREV_OWNER, P_ABBREV_NAME),
        KXP_owner("long owner", P_LONG_OWNER, P_LONG_NAME),
        KXP_rules("behavior", P_BEHAVIOR, get_behavior, set_behavior),

        // Custom properties and property sets (customprops.cpp).
        KXP_accessors<&KXObject::getcustomprop, &KXObject::setcustomprop>("custom properties", P_CUSTOM),
        KXP_accessors<&KXObject::getcustomprop, &KXObject::setcustomprop>("custom properties", P_CUSTOM_VAR),
        KXP_accessors<&KXObject::getpropsetprop, &KXObject::setpropsetprop>("customkeys", P_CUSTOMKEYS),
        KXP_accessors<&KXObject::getpropsetprop, &KXObject::setpropsetprop>("customproperties", P_CUSTOMPROPERTIES),
        KXP_accessors<&KXObject::getpropsetprop, &KXObject::setpropsetprop>("custompropertyset", P_CUSTOMPROPERTYSET),
        KXP_accessors<&KXObject::getpropsetprop, &KXObject::setpropsetprop>("custompropertysets", P_CUSTOMPROPERTYSETS),
        KXP_accessors<&KXP_getproperties, &KXObject::setpropsetprop>("properties", P_PROPERTIES),
    };
    // clang-format on
    static const KXPropTable table(rows, nullptr);
    return table;
}

const KXPropTable &KXObject::objectproperties()
{
    return KXObjectProps::table();
}

// getprop and setprop both find their rows through this call, so reading and setting use the same
// table.
const KXPropTable &KXObject::proptable() const
{
    return objectproperties();
}

// The entry point for reading any property. It bundles the arguments into one call record, which
// the table passes to the function of the matching row; the answer is left in ep. Functions such
// as names() call it again on the object or its parent to reach another row.
Exec_stat KXObject::getprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index,
                            bool effective)
{
    static const KXString none("", 0);
    KXPropCall call{*this, nullptr, partid, which, ep, none, index, effective};
    return proptable().get(call);
}

// The counterpart for setting. The new value travels in ep, where data() picks it up, while name
// and index are passed on in the record.
Exec_stat KXObject::setprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &name,
                            const KXString &index, bool effective)
{
    KXPropCall call{*this, nullptr, partid, which, ep, name, index, effective};
    return proptable().set(call);
}

// Sets a property from plain text inside the engine, where no execution point is at hand. It goes
// through the same rows and checks as a setting from a script, but the status is not passed on, so
// a caller that must know the outcome should use setprop.
void KXObject::setsprop(Properties which, const KXString &text)
{
    KXExecPoint ep(this);
    ep.copysvalue(text.getstring(), text.getlength());
    setprop(0, which, ep, KXString("", 0), KXString("", 0), false);
}
