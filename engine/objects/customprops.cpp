// Custom properties and custom property sets: reading and setting a custom property through the
// getProp and setProp messages (the stored value serves when no handler takes the message), and
// the properties that manage the sets: customKeys, customProperties, customPropertySet,
// customPropertySets and the properties array.
#include "object.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "corehooks.h"
#include "error.h"
#include "execpoint.h"
#include "handler.h"
#include "handlercall.h"
#include "keywords.h"
#include "parameter.h"
#include "proptable.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "variable.h"

namespace
{

const uint32_t NEW_ARRAY_BUCKETS = 8;
const uint32_t PROPERTIES_ARRAY_BUCKETS = 64;

KXString view(const std::string &s)
{
    return KXString(s.data(), uint32_t(s.size()));
}

// A new set of that name (the name copied), undefined value, unlinked; null without memory.
KXVariable *newset(const KXString &name)
{
    return KXVariable::createwithname(name);
}

// Gives the exec point a copy of the value (an undefined value reads as empty).
void fetchcopy(KXVariableValue &value, KXExecPoint &ep)
{
    value.fetch(ep);
    ep.grab();
}

// Records the asking exec point as an execution context while a getProp or setProp message
// runs, when there is room.
class ExecContext
{
  public:
    // Pushing is skipped when the context array is full, and pushed remembers which case it was,
    // so the destructor lowers the count only for an entry this object added.
    explicit ExecContext(KXExecPoint &ep)
    {
        if (KXnexecutioncontexts < KX_MAX_EXEC_CONTEXTS) {
            KXexecutioncontexts[KXnexecutioncontexts++] = &ep;
            pushed = true;
        }
    }
    ~ExecContext()
    {
        if (pushed)
            KXnexecutioncontexts--;
    }
    ExecContext(const ExecContext &) = delete;
    ExecContext &operator=(const ExecContext &) = delete;

  private:
    bool pushed = false;
};

// The lines of a text with the empty lines left out.
template <class F> void eachline(const std::string &text, F f)
{
    // For "a\n\nb" the callback gets "a" (0 to 1), nothing at the second break, where start and
    // end are both 2, and "b" (3 to 4). The callback cannot stop the walk, so one that fails has
    // to ignore the lines that follow.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            f(KXString(text.data() + start, uint32_t(end - start)));
        start = end + 1;
    }
}

// A custom property named as a text: a property word of the language reads or sets that
// property; "name[key]" names a key of the set name.
bool splitcustomname(std::string &propname, std::string &key, Properties &builtin)
{
    // Only the copy for the keyword lookup is lowered; propname keeps its case for the message and
    // the stored key. The cast matters because tolower is undefined for negative char values.
    std::string lower = propname;
    for (char &c : lower)
        c = char(tolower((unsigned char)c));
    const LT *te = KX_lookup_keyword(SP_FACTOR, lower.c_str());
    if (te != nullptr && te->type == TT_PROPERTY) {
        builtin = Properties(te->which);
        return true;
    }
    // The last character is taken as the closing bracket. "prefs[size]" has its bracket at 5, so
    // the key is the 4 characters from 6, "size", and propname becomes "prefs". For "a[" keystart
    // and keyend are both 2 and the key is empty. A key found here replaces the one the caller
    // passed in.
    size_t bracket = propname.find('[');
    if (bracket != std::string::npos) {
        size_t keystart = bracket + 1;
        size_t keyend = propname.size() > keystart ? propname.size() - 1 : keystart;
        key = propname.substr(keystart, keyend - keystart);
        propname.resize(bracket);
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The sets

KXVariable *KXObject::findpropset(const KXString &setname) const
{
    // The search starts at the head of the list, which is the current set, and ignores case. An
    // empty name finds the unnamed default set wherever it stands.
    for (KXVariable *v = props; v != nullptr; v = v->next)
        if (v->name.equalnocase(setname))
            return v;
    return nullptr;
}

// Finds or makes a set. An empty name answers the head of the list, which is the current set and
// not necessarily the unnamed one. An object without sets first gets an unnamed default set, so a
// named set made here never becomes the head. Null means no memory.
KXVariable *KXObject::ensurepropset(const KXString &setname)
{
    if (props == nullptr) {
        props = newset(KXString("", 0));
        if (props == nullptr)
            return nullptr;
    }
    if (setname.empty())
        return props;
    KXVariable *set = findpropset(setname);
    if (set != nullptr)
        return set;
    set = newset(setname);
    if (set == nullptr)
        return nullptr;
    // The new set goes in behind the head, so that making a set does not change which one is
    // current.
    set->next = props->next;
    props->next = set;
    return set;
}

void KXObject::freepropsets()
{
    // The head moves on before its set is deleted, so props is null at the end and the object can
    // be given sets again.
    while (props != nullptr) {
        KXVariable *v = props;
        props = v->next;
        delete v;
    }
}

// ---------------------------------------------------------------------------------------------
// The getProp and setProp messages

Exec_stat KXObject::sendpropmessage(Handler_type type, KXExecPoint &ep, const KXString &propname,
                                    const KXString &key, KXExecPoint *value)
{
    // Answering not handled sends both callers on to the stored value.
    if (KXlockmessages)
        return ES_NOT_HANDLED;
    // With a named current set and no key the message is named after the set.
    bool bysetname = props != nullptr && !props->name.empty() && key.empty();
    // With "prefs" as the current set, reading size sends "prefs" with the parameter "size"; with
    // the unnamed set current it sends "size" with an empty parameter. prefs[size] sends "prefs"
    // with "size" in either case. The name is copied because a handler may change or delete the
    // sets while the message runs.
    std::string mess = (bysetname ? props->name : propname).tostd();
    KXString first = bysetname ? propname : key;

    // A handler of this object reading or setting its own property gets the stored value.
    KXHandler *running = ep.gethandler();
    // Without this test a setProp handler that stores its own property would send itself the same
    // message again without end.
    if (ep.getobject() == this && running != nullptr && running->getname().equalnocase(view(mess)))
        return ES_NOT_HANDLED;

    KXParameter *params = new (std::nothrow) KXParameter;
    if (params == nullptr)
        return ES_ERROR;
    params->value.assign_string(first);
    // Only setProp passes a value, which becomes the second parameter; getProp has the first
    // parameter alone.
    if (value != nullptr) {
        params->next = new (std::nothrow) KXParameter;
        if (params->next == nullptr) {
            KXParameter::deletelist(params);
            return ES_ERROR;
        }
        params->next->set_argument(*value);
    }

    // The handlers run with this object as the target and its stack as the default stack. There is
    // no return between here and the restoring below, so an error status also puts the old values
    // back.
    KXStack *olddefault = KXdefaultstackptr;
    KXObject *oldtarget = KXtargetptr;
    if (getstack() != nullptr)
        KXdefaultstackptr = getstack();
    KXtargetptr = this;
    Exec_stat stat;
    {
        ExecContext context(ep);
        // Front scripts come first. The object and its message path see the message only when
        // those pass it or do not handle it; any other status is final.
        stat = KXU_dofrontscripts(type, mess.c_str(), params);
        if (stat == ES_PASS || stat == ES_NOT_HANDLED) {
            // True for a card and for an object other than a group that lies directly on a card. A
            // group, or a control inside a group, gives false.
            bool background = gettype() == CT_CARD ||
                              (gettype() != CT_GROUP && parent != nullptr && parent->gettype() == CT_CARD);
            Exec_stat hstat = handle(type, mess.c_str(), params, true, background);
            // A pass from the front scripts is kept when nothing further handles the message;
            // otherwise the later status counts.
            stat = stat == ES_PASS && hstat == ES_NOT_HANDLED ? ES_PASS : hstat;
        }
    }
    KXdefaultstackptr = olddefault;
    KXtargetptr = oldtarget;
    KXParameter::deletelist(params);
    return stat;
}

// The exec point brings the property's name in and takes the value out, so the name is copied
// before anything writes to it. The order is a property word of the language, then the getProp
// message, then the stored value.
Exec_stat KXObject::getcustomprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index,
                                  bool effective)
{
    std::string propname = ep.textcopy();
    std::string key = index.tostd();
    if (which == P_CUSTOM_VAR) {
        Properties builtin = P_UNDEFINED;
        if (splitcustomname(propname, key, builtin))
            return getprop(partid, builtin, ep, KXString("", 0), effective);
    }

    Exec_stat stat = sendpropmessage(HT_GETPROP, ep, view(propname), view(key), nullptr);
    if (stat == ES_NORMAL) {
        // A handler that took the message leaves its answer in the result; without a result the
        // property reads as empty.
        if (KXresult != nullptr)
            fetchcopy(KXresult->value, ep);
        else
            ep.setempty();
        return ES_NORMAL;
    }
    if (stat != ES_PASS && stat != ES_NOT_HANDLED)
        return stat;

    // Without a key the name is an element of the current set; with one it names the set and the
    // key is the element. So size is looked up in the head set, and prefs[size] as "size" in the
    // set "prefs".
    KXVariable *set = key.empty() ? props : findpropset(view(propname));
    KXString element = key.empty() ? view(propname) : view(key);
    if (set != nullptr && set->value.isarray()) {
        // The last argument is false so that reading does not add the element. The case of
        // elements follows the exec point's setting, whereas set names always ignore case.
        KXHashentry *e = set->value.array.lookuphash(element, ep.getcasesensitive(), false);
        if (e != nullptr) {
            fetchcopy(e->value, ep);
            return ES_NORMAL;
        }
    }
    // A missing set or element is no error: the property reads as empty.
    ep.setempty();
    return ES_NORMAL;
}

Exec_stat KXObject::setcustomprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &pname,
                                  const KXString &index, bool effective)
{
    std::string propname = pname.tostd();
    std::string key = index.tostd();
    if (which == P_CUSTOM_VAR) {
        Properties builtin = P_UNDEFINED;
        if (splitcustomname(propname, key, builtin))
            return setprop(partid, builtin, ep, KXString("", 0), KXString("", 0), effective);
    }

    // The exec point serves both as the context of the message and as the new value. When a
    // handler takes the message nothing is stored here; keeping the value is then up to the
    // handler.
    Exec_stat stat = sendpropmessage(HT_SETPROP, ep, view(propname), view(key), &ep);
    if (stat == ES_NORMAL)
        return ES_NORMAL;
    if (stat != ES_PASS && stat != ES_NOT_HANDLED)
        return stat;

    KXString element = key.empty() ? view(propname) : view(key);
    // The stack file keeps a property's name in at most 254 bytes: a longer one would come back
    // cut, under a name no script asks for.
    if (element.getlength() > KXVariableArray::STORED_KEY_MAX)
        return KXP_error(EE_PROPERTY_CANTSET, element);
    // The empty name gives the current set, which serves a property without a key. With a key the
    // named set is made if needed, but does not become current. The length test comes before this,
    // so a refused name leaves no new set behind.
    KXVariable *set = ensurepropset(KXString("", 0));
    if (set != nullptr && !key.empty())
        set = ensurepropset(view(propname));
    if (set == nullptr)
        return ES_ERROR;
    // A new or cleared set has no array yet; a value that is not an array is replaced by an empty
    // one.
    if (!set->value.isarray())
        set->value.assign_new_array(NEW_ARRAY_BUCKETS);
    KXHashentry *e = set->value.array.lookuphash(element, ep.getcasesensitive(), true);
    if (e == nullptr || !e->value.assign(ep))
        return ES_ERROR;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The set properties

// Each name of the kind's list is read as a script naming it would read it; a property that
// cannot be read gives an empty element and no error.
Exec_stat KXP_getproperties(KXObject &object, uint32_t partid, KXExecPoint &ep)
{
    size_t count = 0;
    const char *const *names = KXP_propertynames(object.gettype(), count);
    if (names == nullptr) {
        ep.setempty();
        return ES_NORMAL;
    }
    KXVariableValue result;
    result.assign_new_array(PROPERTIES_ARRAY_BUCKETS);
    bool cs = ep.getcasesensitive();
    bool ok = true;
    // Reading a property that does not apply to the object may raise an error, which must not
    // reach the script. The loop is left only by break or by its condition, so the lock is always
    // lowered again after it.
    KXerrorlock++;
    for (size_t i = 0; ok && i < count; i++) {
        KXString name(names[i], uint32_t(strlen(names[i])));
        // The element is made before the property is read, so the array has a key for each name
        // even when the reading fails.
        KXHashentry *e = result.array.lookuphash(name, cs, true);
        if (e == nullptr) {
            ok = false;
            break;
        }
        KXScriptPoint sp(name);
        Symbol_type type;
        const LT *te = nullptr;
        if (sp.next(type) != PS_NORMAL || sp.lookup(SP_FACTOR, te) != PS_NORMAL || te == nullptr ||
            te->type != TT_PROPERTY)
            continue;
        // Each property is read into an exec point of its own, which leaves the caller's untouched
        // until the whole array is ready.
        KXExecPoint value(ep);
        value.clear();
        // A property the object could not give keeps its element without a value (it reads as
        // empty), which applying the array leaves alone.
        if (object.getprop(partid, (Properties)te->which, value, KXString("", 0), false) != ES_NORMAL)
            continue;
        ok = e->value.assign(value);
    }
    KXerrorlock--;
    if (!ok)
        return ES_ERROR;
    // The result is local and ends with this call, so the exec point must grab its own copy.
    result.fetch(ep);
    ep.grab();
    return ES_NORMAL;
}

Exec_stat KXObject::getpropsetprop(Properties which, KXExecPoint &ep, const KXString &index)
{
    switch (which) {
    case P_CUSTOMKEYS:
    case P_CUSTOMPROPERTIES: {
        KXVariable *set = index.empty() ? props : findpropset(index);
        if (set == nullptr || !set->value.isarray()) {
            ep.setempty();
            return ES_NORMAL;
        }
        if (which == P_CUSTOMKEYS)
            return set->value.array.getkeys(ep);
        fetchcopy(set->value, ep);
        return ES_NORMAL;
    }
    case P_CUSTOMPROPERTYSET:
        if (props == nullptr)
            ep.setempty();
        else
            ep.copysvalue(props->name.getstring(), props->name.getlength());
        return ES_NORMAL;
    case P_CUSTOMPROPERTYSETS: {
        std::string names;
        // The names come in list order, so a named current set is first, and the unnamed set is
        // left out. With "prefs" current, then the unnamed set, then "colors", the answer is
        // "prefs" and "colors" on two lines.
        for (KXVariable *v = props; v != nullptr; v = v->next) {
            if (v->name.empty())
                continue;
            if (!names.empty())
                names += '\n';
            names.append(v->name.getstring(), v->name.getlength());
        }
        ep.copysvalue(names.data(), uint32_t(names.size()));
        return ES_NORMAL;
    }
    default:
        return ES_ERROR;
    }
}

Exec_stat KXObject::setpropsetprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &index)
{
    switch (which) {
    case P_CUSTOMKEYS: {
        std::string text = ep.textcopy();
        // An empty list clears an existing set but does not make one.
        if (text.empty()) {
            KXVariable *set = index.empty() ? props : findpropset(index);
            if (set != nullptr)
                set->value.clear();
            return ES_NORMAL;
        }
        KXVariable *set = ensurepropset(KXString("", 0));
        if (set != nullptr && !index.empty())
            set = ensurepropset(index);
        if (set == nullptr)
            return ES_ERROR;
        bool cs = ep.getcasesensitive();
        // The new array is built aside. Listed keys take over their old values, new keys have none
        // and unlisted keys are dropped: a=1, b=2 set to the lines b, c, b becomes b=2 and c
        // without a value. An overlong key or lack of memory leaves the old array in place.
        KXVariableValue keys;
        keys.assign_new_array(NEW_ARRAY_BUCKETS);
        bool ok = true;
        eachline(text, [&](const KXString &line) {
            if (!ok || keys.array.lookuphash(line, cs, false) != nullptr)
                return;
            if (line.getlength() > KXVariableArray::STORED_KEY_MAX) {
                KXP_error(EE_PROPERTY_CANTSET, line);
                ok = false;
                return;
            }
            KXHashentry *e = keys.array.lookuphash(line, cs, true);
            if (e == nullptr) {
                ok = false;
                return;
            }
            if (set->value.isarray()) {
                KXHashentry *old = set->value.array.lookuphash(line, cs, false);
                if (old != nullptr)
                    e->value.copy(old->value);
            }
        });
        if (!ok)
            return ES_ERROR;
        // The old array passes into the local value and is freed with it.
        set->value.exchange(keys);
        return ES_NORMAL;
    }
    case P_CUSTOMPROPERTIES: {
        // Anything but an array, empty included, clears an existing set and creates none.
        if (ep.getformat() != VF_ARRAY || ep.getarray() == nullptr) {
            KXVariable *set = index.empty() ? props : findpropset(index);
            if (set != nullptr)
                set->value.clear();
            return ES_NORMAL;
        }
        // The keys are checked before a set is made, so a refused array changes nothing.
        if (!ep.getarray()->array.keysfit())
            return KXP_error(EE_PROPERTY_CANTSET, KXString("", 0));
        KXVariable *set = ensurepropset(KXString("", 0));
        if (set != nullptr && !index.empty())
            set = ensurepropset(index);
        if (set == nullptr)
            return ES_ERROR;
        // Copied aside first: the value may be the set's own array.
        KXVariableValue copy;
        copy.copy(*ep.getarray());
        set->value.exchange(copy);
        return ES_NORMAL;
    }
    case P_CUSTOMPROPERTYSET: {
        std::string text = ep.textcopy();
        KXString setname = view(text);
        if (ensurepropset(KXString("", 0)) == nullptr)
            return ES_ERROR;
        if (props->name.equalnocase(setname))
            return ES_NORMAL;
        // link is the address of the pointer that leads to the set, so the set can be taken out
        // without keeping its predecessor. The head was compared above, so the search starts
        // behind it.
        KXVariable **link = &props->next;
        while (*link != nullptr && !(*link)->name.equalnocase(setname))
            link = &(*link)->next;
        KXVariable *set = *link;
        if (set != nullptr) {
            *link = set->next;
        } else {
            set = newset(setname);
            if (set == nullptr)
                return ES_ERROR;
        }
        // Moving a set to the head is what makes it current. From unnamed, a, b, choosing b gives
        // b, unnamed, a; the empty name brings the unnamed set back to the front.
        set->next = props;
        props = set;
        return ES_NORMAL;
    }
    case P_CUSTOMPROPERTYSETS: {
        std::string text = ep.textcopy() + '\n';
        // Take the old list apart: the default set, and the named sets to choose from.
        KXVariable *old = props;
        props = nullptr;
        KXVariable *defaultset = nullptr;
        KXVariable **link = &old;
        while (*link != nullptr) {
            if ((*link)->name.empty() && defaultset == nullptr) {
                defaultset = *link;
                *link = defaultset->next;
                defaultset->next = nullptr;
            } else {
                link = &(*link)->next;
            }
        }
        bool ok = true;
        // The kept list grows in the order of the text, with tail pointing at the link the next
        // set goes into.
        KXVariable *kept = nullptr;
        KXVariable **tail = &kept;
        eachline(text, [&](const KXString &line) {
            // A name listed twice, in whatever case, counts once, at its first place.
            for (KXVariable *v = kept; v != nullptr; v = v->next)
                if (v->name.equalnocase(line))
                    return;
            KXVariable *set = nullptr;
            // A set that exists already is moved over with its values; only a name not found gets
            // a new, empty set.
            for (KXVariable **l = &old; *l != nullptr; l = &(*l)->next)
                if (!(*l)->name.empty() && (*l)->name.equalnocase(line)) {
                    set = *l;
                    *l = set->next;
                    break;
                }
            if (set == nullptr)
                set = newset(line);
            if (set == nullptr) {
                ok = false;
                return;
            }
            // A set taken from the old list still points into it, so its link is cut before it
            // becomes the tail.
            set->next = nullptr;
            *tail = set;
            tail = &set->next;
        });
        // What is left was not listed, and is deleted with its values.
        while (old != nullptr) {
            KXVariable *v = old;
            old = v->next;
            delete v;
        }
        // An empty list for an object without an unnamed set leaves it with no sets at all.
        if (defaultset == nullptr && kept != nullptr)
            defaultset = newset(KXString("", 0));
        if (defaultset != nullptr) {
            // The unnamed set goes to the head, so this setting also makes it current. From prefs,
            // unnamed, colors, the lines colors and fonts give unnamed, colors, fonts, and prefs
            // is gone.
            defaultset->next = kept;
            props = defaultset;
        } else {
            // Without memory for the default set the listed sets are kept all the same.
            props = kept;
            ok = ok && kept == nullptr;
        }
        return ok ? ES_NORMAL : ES_ERROR;
    }
    case P_PROPERTIES:
        if (ep.getformat() != VF_ARRAY || ep.getarray() == nullptr)
            return ES_NORMAL;
        {
            // The object's properties may be read while they are applied: apply a copy.
            KXVariableValue copy;
            copy.copy(*ep.getarray());
            return copy.array.setprops(partid, this) ? ES_NORMAL : ES_ERROR;
        }
    default:
        return ES_ERROR;
    }
}
