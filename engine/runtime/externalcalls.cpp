// The callbacks through which external libraries reach the engine: the table handed to each
// library when it loads, and the same operations exported from the executable under fixed
// names. Each reports 0 (success), 1 (failure) or 2 (another outcome) in the status word; texts
// given to the library are malloc'd copies that it frees with the engine's release function.
#include "external.h"

#include "card.h"
#include "control.h"
#include "corehooks.h"
#include "dispatch.h"
#include "execpoint.h"
#include "group.h"
#include "handler.h"
#include "handlercall.h"
#include "messagenames.h"
#include "numconv.h"
#include "objptr.h"
#include "properties.h"
#include "stack.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// These go into the library's status word. Outcomes that come from an Exec_stat pass through
// trans_stat, while the lookup callbacks choose between the first two themselves.
const int STATUS_OK = 0;
const int STATUS_FAILED = 1;
const int STATUS_OTHER = 2;

// A library may pass no status word, so the callbacks write it through here and never dereference
// the pointer themselves.
void setstatus(int *status, int value)
{
    if (status != nullptr)
        *status = value;
}

int trans_stat(Exec_stat stat)
{
    if (stat == ES_NORMAL)
        return STATUS_OK;
    // Every state other than normal and error becomes 2, so the library can tell a statement that
    // ended in another way from one that failed.
    return stat == ES_ERROR ? STATUS_FAILED : STATUS_OTHER;
}

// The exec point's value as a new text (an array gives the empty text).
char *copyvalue(KXExecPoint &ep)
{
    const KXString s = ep.textvalue();
    // The length is passed along with the pointer, so the text is not measured by a terminating
    // zero here.
    return KXU_malloccopy(s.sptr, s.length);
}

// The value as text in the exec point's number format (an array or nothing gives empty).
void fetchtext(KXVariableValue &value, KXExecPoint &ep)
{
    // Arrays and undefined values are settled before the fetch, so callers can rely on finding
    // text in the exec point afterwards. For a number, the tos() below turns the fetched value
    // into its text.
    if (value.isarray() || value.isundefined()) {
        ep.setsvalue(KXString("", 0));
        return;
    }
    value.fetch(ep);
    ep.tos();
}

// The running handler and its exec point, or null when no handler runs.
KXHandler *runninghandler()
{
    return KXEPptr != nullptr ? KXEPptr->gethandler() : nullptr;
}

// The variable the name denotes in the running handler, or null.
KXVariable *findvariable(const char *name)
{
    KXHandler *h = runninghandler();
    // A non-null result from this function implies that KXEPptr is set. The callbacks that use
    // findvariable rely on this when they dereference KXEPptr without a test of their own.
    if (h == nullptr || name == nullptr)
        return nullptr;
    KXVarref *ref = nullptr;
    KXVariable *v = nullptr;
    if (h->findvar(KXString(name), &ref) == PS_NORMAL && ref != nullptr)
        v = ref->fetchvar(*KXEPptr);
    // The reference only serves to reach the variable and is deleted on success and failure alike;
    // deleting null does nothing. The variable returned is not the caller's to delete.
    delete ref;
    return v;
}

// Field and image lookups and statement execution all start from the default stack's current card,
// so changing the default stack changes what a library reaches. The result can be null.
KXCard *currentcard()
{
    return KXdefaultstackptr != nullptr ? KXdefaultstackptr->getcurcard() : nullptr;
}

Exec_stat runstatements(const char *text)
{
    KXCard *card = currentcard();
    if (card == nullptr || text == nullptr)
        return ES_ERROR;
    // The previous setting is saved rather than assumed to be true. If the statements lead back
    // into this function, the inner call restores false and only the outermost one brings the
    // original value back.
    bool oldcheck = KXcheckstack;
    KXcheckstack = false;
    bool ok = card->domess(text);
    KXcheckstack = oldcheck;
    // Only normal or error leaves here, so a library that sends statements sees status 0 or 1,
    // never 2.
    return ok ? ES_NORMAL : ES_ERROR;
}

// ---- fields and images on the current card ----

// The scope of a lookup: "true" card objects, "false" background objects, else either.
Chunk_term scopeof(const char *scope)
{
    // The comparison is exact and case-sensitive: null, an empty text or "True" all fall through
    // to searching both scopes.
    if (scope != nullptr && strcmp(scope, "true") == 0)
        return CT_CARD;
    if (scope != nullptr && strcmp(scope, "false") == 0)
        return CT_BACKGROUND;
    return CT_UNDEFINED;
}

// Walks the group depth first, so the members of a nested group take that group's place in the
// order. Groups themselves are never added, only the controls inside them.
void collectgroup(KXGroup *group, Chunk_term kind, std::vector<KXControl *> &found)
{
    for (KXControl *c : KXRing(group->getcontrols())) {
        if (c->gettype() == CT_GROUP)
            collectgroup(static_cast<KXGroup *>(c), kind, found);
        else if (c->gettype() == kind)
            found.push_back(c);
    }
}

// The card's controls of the kind in the scope, bottom layer first, groups searched into.
std::vector<KXControl *> controlsof(KXCard *card, Chunk_term kind, Chunk_term scope)
{
    // The order built here is the numbering findcontrol uses. With field A, a background group
    // holding fields B and C, then field D, an open scope gives A, B, C, D, and D is number 4; the
    // scope "true" gives A, D, and D is number 2.
    std::vector<KXControl *> found;
    for (KXObjptr *p : KXRing(card->getobjptrs())) {
        KXControl *c = p->getref();
        // A pointer whose control cannot be resolved is passed over and takes no number.
        if (c == nullptr)
            continue;
        if (c->gettype() == CT_GROUP) {
            KXGroup *g = static_cast<KXGroup *>(c);
            // The outer group's background flag decides for everything inside it, because
            // collectgroup does not look at the scope again. A control outside any group counts as
            // a card object.
            if (scope == CT_UNDEFINED || g->isbackground() == (scope == CT_BACKGROUND))
                collectgroup(g, kind, found);
        } else if (scope != CT_BACKGROUND && c->gettype() == kind) {
            found.push_back(c);
        }
    }
    return found;
}

// The first control of the kind on the current card found by id (byid) or by name or number.
KXControl *findcontrol(Chunk_term kind, const char *which, const char *scope, bool byid)
{
    KXCard *card = currentcard();
    if (card == nullptr || which == nullptr)
        return nullptr;
    std::vector<KXControl *> found = controlsof(card, kind, scopeof(scope));
    KXString text(which);
    uint32_t number = 0;
    // An empty text is kept away from the number parser, so it is treated as a name.
    bool isnumber = text.length != 0 && KXU_stoui4(text, number);
    if (byid) {
        if (!isnumber)
            return nullptr;
        // Only controls of the right kind within the scope are compared, so an id that belongs to
        // another kind of object is not found.
        for (KXControl *c : found)
            if (c->getid() == number)
                return c;
        return nullptr;
    }
    // Text that parses as a number is always a position, counted from 1, and is never tried as a
    // name. With two controls found, "2" gives found[1], while "0" and "3" give null.
    if (isnumber)
        return number >= 1 && number <= found.size() ? found[number - 1] : nullptr;
    // When several controls share a name, the lowest layer wins, because the list runs from the
    // bottom up.
    for (KXControl *c : found)
        if (KXU_matchname(text, kind, c->getname()))
            return c;
    return nullptr;
}

char *getfield(const char *which, const char *scope, bool byid, int *status)
{
    KXControl *field = findcontrol(CT_FIELD, which, scope, byid);
    if (field == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    // A separate exec point keeps the running handler's value untouched. Any result other than
    // ES_NORMAL from the property read is reported as 1; status 2 does not occur here.
    KXExecPoint ep(field);
    if (field->getprop(0, P_TEXT, ep, KXString(), false) != ES_NORMAL) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    setstatus(status, STATUS_OK);
    return copyvalue(ep);
}

void setfield(const char *which, const char *scope, const char *text, bool byid, int *status)
{
    KXControl *field = findcontrol(CT_FIELD, which, scope, byid);
    if (field == nullptr) {
        setstatus(status, STATUS_FAILED);
        return;
    }
    KXExecPoint ep(field);
    // A null text empties the field instead of failing. The text then goes through the P_TEXT
    // property, the counterpart of the read in getfield.
    ep.copysvalue(text != nullptr ? text : "", text != nullptr ? (uint32_t)strlen(text) : 0);
    setstatus(status, field->setprop(0, P_TEXT, ep, KXString(), KXString(), false) == ES_NORMAL
                          ? STATUS_OK
                          : STATUS_FAILED);
}

void showimage(const char *which, const char *scope, bool byid, int *status)
{
    KXControl *image = findcontrol(CT_IMAGE, which, scope, byid);
    if (image == nullptr) {
        setstatus(status, STATUS_FAILED);
        return;
    }
    // Redraws the whole rectangle of the image. The status that follows says only that the image
    // was found.
    image->redrawme(image->getrect(), false);
    setstatus(status, STATUS_OK);
}

// ---- the callback table ----

char *cb_set_idle_func(char *a1, char *, char *, int *)
{
    // The first argument is not text here but a function's address carried in a char pointer.
    // Without a default stack it is dropped, and the status word is left as the library set it.
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->setidlefunc(reinterpret_cast<void (*)()>(a1));
    return nullptr;
}

char *cb_set_idle_rate(char *a1, char *, char *, int *)
{
    // The number itself travels in the pointer's bits and is never dereferenced. Only the low 16
    // bits are kept, so 70000 would become 4464.
    KXidleRate = (uint16_t)(uintptr_t)a1;
    return nullptr;
}

char *cb_message(char *a1, char *, char *, int *status)
{
    setstatus(status, trans_stat(runstatements(a1)));
    return nullptr;
}

char *cb_eval_expr(char *a1, char *, char *, int *status)
{
    KXHandler *h = runninghandler();
    if (h == nullptr || a1 == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    // Evaluation works on a copy of the running exec point, which supplies the context while
    // leaving the handler's own value alone. The copy first holds the expression's source and then
    // its result.
    KXExecPoint ep(*KXEPptr);
    ep.copysvalue(a1, (uint32_t)strlen(a1));
    Exec_stat stat = h->eval(ep);
    setstatus(status, trans_stat(stat));
    // A text is handed over only on success; otherwise the library gets null and has nothing to
    // release.
    return stat == ES_NORMAL ? copyvalue(ep) : nullptr;
}

char *cb_get_global(char *a1, char *, char *, int *status)
{
    // A global that lookupglobal does not find is a failure, whereas one that exists but is
    // undefined or holds an array succeeds with an empty text.
    KXVariable *v = a1 != nullptr ? KXVariable::lookupglobal(KXString(a1)) : nullptr;
    if (v == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    // A fresh exec point is used, so globals can be read when no handler is running.
    KXExecPoint ep;
    fetchtext(v->value, ep);
    setstatus(status, STATUS_OK);
    return copyvalue(ep);
}

char *cb_set_global(char *a1, char *a2, char *, int *status)
{
    KXVariable *v = a1 != nullptr ? KXVariable::ensureglobal(KXString(a1)) : nullptr;
    if (v == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    v->value.assign_string(KXString(a2 != nullptr ? a2 : ""));
    KXExecPoint ep;
    // Runs after the assignment, so that it works with the new value.
    v->synchronize(ep, true);
    setstatus(status, STATUS_OK);
    return nullptr;
}

// The callbacks take the control first and the scope second, the reverse of the exported
// functions. The first argument may be a name or a number, since findcontrol tells them apart.
char *cb_get_field_by_name(char *a1, char *a2, char *, int *status)
{
    return getfield(a1, a2, false, status);
}

char *cb_get_field_by_id(char *a1, char *a2, char *, int *status)
{
    return getfield(a1, a2, true, status);
}

char *cb_set_field_by_name(char *a1, char *a2, char *a3, int *status)
{
    setfield(a1, a2, a3, false, status);
    return nullptr;
}

char *cb_set_field_by_id(char *a1, char *a2, char *a3, int *status)
{
    setfield(a1, a2, a3, true, status);
    return nullptr;
}

char *cb_show_image_by_name(char *a1, char *a2, char *, int *status)
{
    showimage(a1, a2, false, status);
    return nullptr;
}

char *cb_show_image_by_id(char *a1, char *a2, char *, int *status)
{
    showimage(a1, a2, true, status);
    return nullptr;
}

char *cb_get_variable(char *a1, char *, char *, int *status)
{
    KXHandler *h = runninghandler();
    if (h == nullptr || a1 == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    // This is the running exec point itself, not a copy. It carries the name into getvar and the
    // value out, so whatever it held before is replaced.
    KXExecPoint &ep = *KXEPptr;
    ep.copysvalue(a1, (uint32_t)strlen(a1));
    Exec_stat stat = h->getvar(ep);
    setstatus(status, trans_stat(stat));
    return copyvalue(ep);
}

char *cb_set_variable(char *a1, char *a2, char *, int *status)
{
    KXHandler *h = runninghandler();
    if (h == nullptr || a1 == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    // Unlike the read above, the write uses a copy, so the running exec point keeps its value. A
    // null text is stored as empty.
    KXExecPoint ep(*KXEPptr);
    ep.copysvalue(a2 != nullptr ? a2 : "", a2 != nullptr ? (uint32_t)strlen(a2) : 0);
    setstatus(status, trans_stat(h->setvar(KXString(a1), ep)));
    return nullptr;
}

char *cb_get_variable_ex(char *a1, char *a2, char *a3, int *status)
{
    KXVariable *v = findvariable(a1);
    KXXBytes *bytes = reinterpret_cast<KXXBytes *>(a3);
    if (v == nullptr || bytes == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    setstatus(status, STATUS_OK);
    KXExecPoint &ep = *KXEPptr;
    // A null or empty key means the variable as a whole. With a key, a variable that is not an
    // array and an array lacking that key both give an empty text with status 0. Key case follows
    // the running handler's setting.
    if (a2 != nullptr && *a2 != '\0') {
        KXHashentry *e = v->value.isarray()
                             ? v->value.array.lookuphash(KXString(a2), ep.getcasesensitive(), false)
                             : nullptr;
        if (e != nullptr)
            fetchtext(e->value, ep);
        else
            ep.setsvalue(KXString("", 0));
    } else {
        fetchtext(v->value, ep);
    }
    // The bytes stay in the running handler's value register until it changes.
    const KXString s = ep.getsvalue();
    // The pointer handed out is read again after this copy, because the bytes now lie in the exec
    // point's own storage.
    ep.copysvalue(s.sptr != nullptr ? s.sptr : "", s.length);
    // These bytes are not a malloc'd copy, so the library must not release them. A later
    // cb_get_variable or cb_get_variable_ex reuses the same register, so the library has to take
    // what it needs before then.
    bytes->buffer = const_cast<char *>(ep.getsvalue().sptr);
    bytes->length = (int)ep.getsvalue().length;
    return nullptr;
}

char *cb_set_variable_ex(char *a1, char *a2, char *a3, int *status)
{
    KXVariable *v = findvariable(a1);
    KXXBytes *bytes = reinterpret_cast<KXXBytes *>(a3);
    // A null buffer is accepted only with length 0, which stores an empty text. A negative length
    // is refused before it can be cast to a huge unsigned one.
    if (v == nullptr || bytes == nullptr || bytes->length < 0 ||
        (bytes->buffer == nullptr && bytes->length != 0)) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    setstatus(status, STATUS_OK);
    KXExecPoint &ep = *KXEPptr;
    // The length is explicit, so zero bytes inside the data are kept.
    KXString text(bytes->length != 0 ? bytes->buffer : "", (uint32_t)bytes->length);
    if (a2 != nullptr && *a2 != '\0') {
        // Storing under a key turns a plain variable into an array, and its former plain value is
        // lost.
        if (!v->value.isarray())
            v->value.assign_new_array(8);
        KXHashentry *e = v->value.array.lookuphash(KXString(a2), ep.getcasesensitive(), true);
        if (e != nullptr)
            e->value.assign_string(text);
    } else {
        v->value.assign_string(text);
    }
    // Both steps follow the change, whether one element or the whole value was set, so they act on
    // the finished state.
    v->value.touch();
    v->synchronize(ep, true);
    return nullptr;
}

char *cb_get_array(char *a1, char *, char *a3, int *status)
{
    KXVariable *v = findvariable(a1);
    KXXArray *record = reinterpret_cast<KXXArray *>(a3);
    if (v == nullptr || record == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    setstatus(status, STATUS_OK);
    if (!v->value.isarray())
        return nullptr;
    KXVariableArray &array = v->value.array;
    uint32_t n = array.getnfilled();
    // With no room offered, only the number of elements is reported. A library can call once to
    // learn the count, allocate its arrays, and call again to fill them.
    if (record->nelements <= 0 || record->keys == nullptr) {
        record->nelements = (int)n;
        return nullptr;
    }
    // The smaller of the room and the element count is used: room for 3 with 5 elements fills 3,
    // and room for 10 fills 5. The record is updated so the library knows how many entries are
    // valid.
    uint32_t count = (uint32_t)record->nelements < n ? (uint32_t)record->nelements : n;
    record->nelements = (int)count;
    array.getkeys(record->keys, count);
    if (record->values != nullptr) {
        KXExecPoint &ep = *KXEPptr;
        for (uint32_t i = 0; i < count; i++) {
            // The keys were just taken from this same array, so an exact-case lookup finds each
            // one's own element even where two keys differ only in case.
            KXHashentry *e = array.lookuphash(KXString(record->keys[i]), true, false);
            KXXBytes &b = record->values[i];
            // The entry is made empty first, so a nested array or an undefined element leaves a
            // valid empty text instead of whatever the library's memory held.
            b.buffer = const_cast<char *>("");
            b.length = 0;
            if (e == nullptr || e->value.isarray() || e->value.isundefined())
                continue;
            if (e->value.getformat() == VF_NUMBER) {
                // A number's text lives in the value register until the next conversion.
                e->value.fetch(ep);
                ep.tos();
                const KXString s = ep.getsvalue();
                ep.copysvalue(s.sptr != nullptr ? s.sptr : "", s.length);
                b.buffer = const_cast<char *>(ep.getsvalue().sptr);
                b.length = (int)ep.getsvalue().length;
            } else {
                // No copy is made here: the pointer refers to the element's own text, so it is for
                // reading only and holds no longer than the element keeps that text.
                b.buffer = const_cast<char *>(e->value.getsvalue().sptr);
                b.length = (int)e->value.getsvalue().length;
            }
        }
    }
    return nullptr;
}

char *cb_set_array(char *a1, char *, char *a3, int *status)
{
    KXVariable *v = findvariable(a1);
    KXXArray *record = reinterpret_cast<KXXArray *>(a3);
    if (v == nullptr || record == nullptr) {
        setstatus(status, STATUS_FAILED);
        return nullptr;
    }
    setstatus(status, STATUS_OK);
    KXExecPoint &ep = *KXEPptr;
    // The old contents go first, so the result holds only the elements passed in. With no values,
    // or a count of zero or less, the variable simply ends up cleared.
    v->remove(ep, false);
    if (record->values == nullptr)
        return nullptr;
    for (int i = 0; i < record->nelements; i++) {
        std::string key;
        if (record->keys != nullptr && record->keys[i] != nullptr)
            key = record->keys[i];
        else
            key = std::to_string(i + 1);
        const KXXBytes &b = record->values[i];
        // A null buffer or a length of zero or less stores an empty element here, where
        // cb_set_variable_ex would refuse a negative length.
        KXString text(b.buffer != nullptr && b.length > 0 ? b.buffer : "",
                      b.buffer != nullptr && b.length > 0 ? (uint32_t)b.length : 0);
        if (!v->value.isarray())
            v->value.assign_new_array(8);
        // Keys are matched by exact case whatever the handler's setting, so "A" and "a" stay
        // separate elements. If a key occurs twice, the later value replaces the earlier one.
        KXHashentry *e = v->value.array.lookuphash(KXString(key.data(), (uint32_t)key.size()), true, true);
        if (e != nullptr)
            e->value.assign_string(text);
        v->value.touch();
        v->synchronize(ep, true);
    }
    return nullptr;
}

} // namespace

// A callback is known by its position, so entries must not be moved or dropped; the null entry
// keeps the later ones in place. The name callbacks for fields and images fill two adjacent slots
// because one function handles both names and numbers.
KXXCallback KXcbs[KXX_NCALLBACKS] = {
    cb_set_idle_func,
    nullptr,
    cb_set_idle_rate,
    cb_message,
    cb_message,
    cb_eval_expr,
    cb_get_global,
    cb_set_global,
    cb_get_field_by_name,
    cb_get_field_by_name,
    cb_get_field_by_id,
    cb_set_field_by_name,
    cb_set_field_by_name,
    cb_set_field_by_id,
    cb_show_image_by_name,
    cb_show_image_by_name,
    cb_show_image_by_id,
    cb_get_variable,
    cb_set_variable,
    cb_get_variable_ex,
    cb_set_variable_ex,
    cb_get_array,
    cb_set_array,
};

// ---- the same operations under the names the executable exports ----

namespace
{

// Turns a number into the text the callbacks expect; findcontrol parses it back into a position or
// an id.
std::string decimal(int n)
{
    return std::to_string(n);
}

} // namespace

extern "C" {

// Allocates the same way as the callbacks' results, so the library releases the copy in the same
// manner. Null gives null.
__attribute__((visibility("default"))) char *istrdup(const char *text)
{
    return text != nullptr ? KXU_malloccopy(text, strlen(text)) : nullptr;
}

__attribute__((visibility("default"))) char *GetKXStatus(void)
{
    // A new copy is made on each call, because the caller frees what it receives.
    return istrdup("ready");
}

__attribute__((visibility("default"))) void SendKXMessage(char *statements, int *status)
{
    cb_message(statements, nullptr, nullptr, status);
}

__attribute__((visibility("default"))) void SendCardMessage(char *statements, int *status)
{
    cb_message(statements, nullptr, nullptr, status);
}

__attribute__((visibility("default"))) char *EvalExpr(char *expression, int *status)
{
    return cb_eval_expr(expression, nullptr, nullptr, status);
}

__attribute__((visibility("default"))) char *GetGlobal(char *name, int *status)
{
    return cb_get_global(name, nullptr, nullptr, status);
}

__attribute__((visibility("default"))) void SetGlobal(char *name, char *value, int *status)
{
    cb_set_global(name, value, nullptr, status);
}

__attribute__((visibility("default"))) char *GetVariable(char *name, int *status)
{
    return cb_get_variable(name, nullptr, nullptr, status);
}

__attribute__((visibility("default"))) void SetVariable(char *name, char *value, int *status)
{
    cb_set_variable(name, value, nullptr, status);
}

__attribute__((visibility("default"))) void GetVariableEx(char *name, char *key, KXXBytes *value, int *status)
{
    // The callback signature has only char pointers, so the record is passed under a cast that
    // cb_get_variable_ex reverses.
    cb_get_variable_ex(name, key, reinterpret_cast<char *>(value), status);
}

__attribute__((visibility("default"))) void SetVariableEx(char *name, char *key, KXXBytes *value, int *status)
{
    cb_set_variable_ex(name, key, reinterpret_cast<char *>(value), status);
}

__attribute__((visibility("default"))) int GetArray(char *name, int *count, KXXBytes *values, char **keys,
                                                    int *status)
{
    KXXArray record;
    record.nelements = count != nullptr ? *count : 0;
    // Unless both arrays are given, the room is set to 0, which sends cb_get_array down its
    // counting branch. A count of 3 with null values on an array of 5 elements therefore returns
    // 5.
    if (values == nullptr || keys == nullptr || record.nelements == 0)
        record.nelements = 0;
    record.values = values;
    record.keys = keys;
    cb_get_array(name, nullptr, reinterpret_cast<char *>(&record), status);
    if (count != nullptr)
        *count = record.nelements;
    return record.nelements;
}

__attribute__((visibility("default"))) void SetArray(char *name, int count, KXXBytes *values, char **keys,
                                                     int *status)
{
    KXXArray record;
    // The count is passed on unchanged; null keys lead to numbering from 1 and null values to a
    // cleared variable.
    record.nelements = count;
    record.values = values;
    record.keys = keys;
    cb_set_array(name, nullptr, reinterpret_cast<char *>(&record), status);
}

__attribute__((visibility("default"))) char *GetFieldByName(char *scope, char *name, int *status)
{
    // The scope comes first in the exported functions, so the two arguments are swapped here. A
    // name made of digits is taken as a number.
    return cb_get_field_by_name(name, scope, nullptr, status);
}

__attribute__((visibility("default"))) char *GetFieldByNum(char *scope, int number, int *status)
{
    std::string n = decimal(number);
    // The string is local and lives until the callback returns, which is long enough because the
    // lookup finishes within the call. Number 2 becomes "2" and selects the second field in the
    // scope.
    return cb_get_field_by_name(&n[0], scope, nullptr, status);
}

__attribute__((visibility("default"))) char *GetFieldById(char *scope, int id, int *status)
{
    std::string n = decimal(id);
    return cb_get_field_by_id(&n[0], scope, nullptr, status);
}

__attribute__((visibility("default"))) void SetFieldByName(char *scope, char *name, char *text, int *status)
{
    cb_set_field_by_name(name, scope, text, status);
}

__attribute__((visibility("default"))) void SetFieldByNum(char *scope, int number, char *text, int *status)
{
    std::string n = decimal(number);
    // Goes by position within the scope, so the same number can mean another field once layers or
    // groups change.
    cb_set_field_by_name(&n[0], scope, text, status);
}

__attribute__((visibility("default"))) void SetFieldById(char *scope, int id, char *text, int *status)
{
    std::string n = decimal(id);
    // The id goes in as text and is compared as a number, only among fields in the given scope.
    cb_set_field_by_id(&n[0], scope, text, status);
}

__attribute__((visibility("default"))) void ShowImageByName(char *scope, char *name, int *status)
{
    cb_show_image_by_name(name, scope, nullptr, status);
}

__attribute__((visibility("default"))) void ShowImageByNum(char *scope, int number, int *status)
{
    std::string n = decimal(number);
    // Images are numbered among images alone; fields and other kinds lying between them do not
    // count.
    cb_show_image_by_name(&n[0], scope, nullptr, status);
}

__attribute__((visibility("default"))) void ShowImageById(char *scope, int id, int *status)
{
    std::string n = decimal(id);
    cb_show_image_by_id(&n[0], scope, nullptr, status);
}

} // extern "C"
