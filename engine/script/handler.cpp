// The compiled handler: parsing a handler's header and body, name resolution for the statements
// compiled inside it, argument binding, the statement loop, and text compiled and run on the fly
// in its context (do, value).

#include "handler.h"
#include "argframe.h"
#include "error.h"
#include "execpoint.h"
#include "handlercall.h"
#include "handlerlist.h"
#include "handlerrun.h"
#include "hooks.h"
#include "literal.h"
#include "parameter.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "statement.h"
#include "tracing.h"
#include "variable.h"
#include "varref.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>

// Turns a handler's script text into a linked list of statements and runs that list against slot
// variables set up for one call. parse builds the list and the parameter names; while statements
// compile, findvar, newvar, newglobal and the constant methods map names to slots. The same
// methods serve do and value texts during a call: then executing is nonzero, the added names are
// copied, and the counts in cur let dropadded remove them again. bindgeneral and bindparams fill
// the argument slots, newlocals and droplocals make and release the locals, and settle decides
// after a watched statement whether the call goes on. Statement lists, spare blocks and owned
// texts belong to the handler and go with it.
bool KXHandler::gotpass = false;
// Address from which stack depth is measured; while it is 0 the depth check is off and reports no
// excess.
uintptr_t KXstackbase = 0;
uint32_t KXHandler::s_running = 0;
// Cached result of KXU_stackcapacity; 0 means the process limit has not been read yet.
uintptr_t KXstackusable = 0;

namespace
{

bool debugging()
{
    return KXU_debugging();
}

// Machine-stack guard: depth is measured from the outermost running handler call, and the limit
// is never more than the stack the process may actually use (less a safety margin), so that a
// large recursionLimit cannot turn runaway recursion into a crash.
bool stackexceeded(uintptr_t here)
{
    // Without a base there is nothing to measure from, so a zero base counts as within the limit
    // rather than as a huge depth.
    if (!KXcheckstack || KXstackbase == 0)
        return false;
    // The distance is taken in whichever direction is positive, so the check works for stacks that
    // grow up or down and the unsigned subtraction cannot wrap.
    uintptr_t used = KXstackbase > here ? KXstackbase - here : here - KXstackbase;
    // Within the recursion limit and the capacity (read once) the stack is fine.
    if (used <= KXrecursionlimit && used <= KXstackusable)
        return false;
    // Reached when the quick test fails, which includes the first check, while the cached capacity
    // is still 0. The smaller of the two limits decides: with a recursion limit of 20 MB and a
    // capacity of 7.75 MB, a depth of 8 MB is refused.
    uintptr_t limit = KXrecursionlimit;
    uintptr_t cap = KXU_stackcapacity();
    if (limit > cap)
        limit = cap;
    return used > limit;
}

} // namespace

// Works out the usable stack once and keeps it, so a limit changed later in the process is not
// noticed. A failed query or an unlimited stack falls back to 8 MiB, which less the 256 KiB margin
// gives 8126464 bytes.
uintptr_t KXU_stackcapacity()
{
    uintptr_t &cap = KXstackusable;
    if (cap == 0) {
        const uintptr_t margin = 256 * 1024;
        uintptr_t size = 8 * 1024 * 1024;
        struct rlimit rl;
        // A limit is taken over only above twice the margin, 512 KiB, so that the subtraction
        // below leaves more than 256 KiB and cannot wrap.
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur > 2 * margin)
            size = (uintptr_t)rl.rlim_cur;
        cap = size - margin;
    }
    return cap;
}

bool KXU_stackpastlimit(uintptr_t here)
{
    return stackexceeded(here);
}

KXHandler::KXHandler(Handler_type p_type, bool p_private) : isprivate(p_private), type(p_type) {}

KXHandler::~KXHandler()
{
    deletestatements(statements);
    statements = nullptr;
    freelocals();
    // Spare blocks are raw storage whose variables were already destroyed in droplocals, so only
    // the memory is released here.
    for (const SpareBlock &b : sparelocals)
        ::operator delete(b.block);
    // Freed last, since names and values of locals can point into these texts. They come from
    // malloc, hence free.
    for (char *t : ownedtexts)
        free(t);
}

// Deletes a whole list, and accepts null. The link is read before the delete because it lives in
// the statement being destroyed.
void KXHandler::deletestatements(KXStatement *list)
{
    while (list != nullptr) {
        KXStatement *next = list->next;
        delete list;
        list = next;
    }
}

uint32_t KXHandler::linecount()
{
    uint32_t count = 0;
    for (KXStatement *s = statements; s != nullptr; s = s->next)
        count += s->linecount();
    return count;
}

// Copies a string into memory the handler owns, NUL-terminated, and returns a view of it. On
// failed allocation the result has a null sptr, which tells failure from an empty input: that
// still gets a one-byte buffer.
KXString KXHandler::ownedcopy(const KXString &s)
{
    char *copy = (char *)malloc(s.length + 1);
    if (copy == nullptr)
        return KXString();
    if (s.length != 0)
        memcpy(copy, s.sptr, s.length);
    copy[s.length] = '\0';
    ownedtexts.push_back(copy);
    // The count in cur has to follow the vector, as dropadded compares against such a count to
    // find the texts added later.
    cur.nowned = (uint32_t)ownedtexts.size();
    return KXString(copy, s.length);
}

// ---------------------------------------------------------------------------------------------
// Compiling

Parse_stat KXHandler::parse(KXScriptPoint &sp, bool p_prop)
{
    // Reads from the handler's name through its matching end line. Statements are linked in as
    // soon as they parse, so after an error the handler holds a partial list, which its destructor
    // frees.
    prop = p_prop;
    firstline = sp.getline();
    handlerlist = sp.gethandlerlist();

    Symbol_type stype;
    const LT *entry = nullptr;
    if (sp.next(stype) != PS_NORMAL)
        return KXE_parseerror(PE_HANDLER_NONAME, sp);
    // A word that is already a command cannot name a handler: a line starting with it would be
    // compiled as that command and could not reach the handler.
    if (stype != ST_ID || sp.lookup(SP_COMMAND, entry) == PS_NORMAL)
        return KXE_parseerror(PE_HANDLER_BADNAME, sp);
    name = sp.gettoken();

    // getprop/setprop: an optional "[key]" names the first parameter.
    if (prop) {
        Parse_stat stat = sp.next(stype);
        if (stat == PS_NORMAL && stype == ST_LB && sp.gettoken().length == 1 &&
            sp.gettoken().sptr[0] == '[') {
            if (sp.next(stype) != PS_NORMAL || stype != ST_ID)
                return KXE_parseerror(PE_HANDLER_BADPARAM, sp);
            KXString key = sp.gettoken();
            if (sp.next(stype) != PS_NORMAL || stype != ST_RB || sp.gettoken().sptr[0] != ']')
                return KXE_parseerror(PE_HANDLER_BADPARAM, sp);
            // The key becomes parameter 0, before the names that follow. A header with "[k] v"
            // ends with paramnames k, v and nparams 2; keyform later tells bindparams not to skip
            // the first argument.
            paramnames.push_back(key);
            nparams++;
            keyform = true;
        } else if (stat == PS_NORMAL) {
            // No bracket followed, so the token is already the first ordinary parameter and is
            // handed back for the loop below.
            sp.backup();
        } else if (stat == PS_ERROR) {
            return KXE_parseerror(PE_HANDLER_BADPARAM, sp);
        }
    }

    // Parameter names up to the end of the line.
    for (;;) {
        Parse_stat stat = sp.next(stype);
        if (stat == PS_EOL || stat == PS_EOF)
            break;
        if (stat != PS_NORMAL)
            return KXE_parseerror(PE_HANDLER_BADPARAM, sp);
        // Separators are merely skipped, so names may be parted by commas or by blanks alone.
        if (stype == ST_SEP)
            continue;
        KXExpression *constant = nullptr;
        if (stype != ST_ID || sp.lookup(SP_FACTOR, entry) == PS_NORMAL) {
            return KXE_parseerror(PE_HANDLER_BADPARAM, sp);
        }
        // Names of constants are refused as parameters. A successful lookup allocates an
        // expression, which has to be deleted here as nothing else takes it.
        if (sp.lookupconstant(&constant) == PS_NORMAL) {
            delete constant;
            return KXE_parseerror(PE_HANDLER_BADPARAM, sp);
        }
        // Slot indexes are 16 bits wide, so the count stops at 65535 instead of wrapping to 0.
        if (nparams == UINT16_MAX)
            return KXE_parseerror(PE_HANDLER_BADPARAM, sp);
        paramnames.push_back(sp.gettoken());
        nparams++;
    }
    if (sp.skip_eol() != PS_NORMAL)
        return KXE_parseerror(PE_HANDLER_BADPARAMEOL, sp);
    for (const KXString &p : paramnames) {
        // The "@" stays in the stored name; findvar matches the name with or without it. One such
        // parameter sets refparams for the whole handler.
        if (p.length != 0 && p.sptr[0] == '@')
            refparams = true;
        // One entry per parameter, parallel to paramnames, so that binding can test a flag instead
        // of examining the name on each call.
        parammirrors.push_back(KXVariable::mirrors(p));
        if (KXVariable::mirrors(p))
            mirroredparams = true;
    }
    // Neither references nor mirrored names: the binding needs no extra work per slot for such a
    // handler.
    plainparams = !refparams && !mirroredparams;

    // Must come before the body is read, since the statements resolve their variable names through
    // the handler set in the script point.
    sp.sethandler(this);

    KXStatement *last = nullptr;
    for (;;) {
        Parse_stat stat = sp.next(stype);
        if (stat == PS_EOL) {
            if (sp.skip_eol() != PS_NORMAL)
                return KXE_parseerror(PE_HANDLER_BADLINE, sp);
            continue;
        }
        if (stat != PS_NORMAL || stype != ST_ID)
            return KXE_parseerror(PE_HANDLER_BADLINE, sp);

        KXStatement *statement = nullptr;
        if (sp.lookup(SP_COMMAND, entry) == PS_NORMAL) {
            if (entry->type == TT_STATEMENT) {
                statement = KXhooks.newstatement((Statements)entry->which);
            } else if (entry->type == TT_END) {
                // The word after end must be this handler's name, compared without regard to case.
                // A bare end, or the end of something else, is an error here.
                if (sp.next(stype) != PS_NORMAL || stype != ST_ID)
                    return KXE_parseerror(PE_HANDLER_NOEND, sp);
                if (!sp.gettoken().equalnocase(name))
                    return KXE_parseerror(PE_HANDLER_BADEND, sp);
                lastline = sp.getline();
                sp.skip_eol();
                return PS_NORMAL;
            } else {
                // Command words that neither start a statement nor end the handler cannot open a
                // line at this level.
                return KXE_parseerror(PE_HANDLER_NOTCOMMAND, sp);
            }
        } else {
            // A word that is no built-in command is taken as a call by name, resolved when it runs
            // rather than checked here.
            statement = new KXComref(sp.gettoken());
        }
        // The failed statement is not linked in yet, so it is deleted here; the ones before it are
        // already owned through statements.
        if (statement == nullptr || statement->parse(sp) != PS_NORMAL) {
            KXE_parseerror(PE_HANDLER_BADCOMMAND, sp);
            delete statement;
            return PS_ERROR;
        }
        if (last == nullptr)
            statements = statement;
        else
            last->next = statement;
        last = statement;
    }
}

// ---------------------------------------------------------------------------------------------
// Names

Parse_stat KXHandler::findvar(const KXString &p_name, KXVarref **ref)
{
    // The search order decides which variable a name means when several share it: locals, then
    // parameters, then declared globals, then "$" names, then the script's own variables. The
    // caller owns the reference returned in ref.
    for (uint16_t i = 0; i < cur.nlocals; i++)
        if (localnames[i].equalnocase(p_name)) {
            *ref = new KXVarref(this, i, false);
            return PS_NORMAL;
        }
    for (uint16_t i = 0; i < nparams; i++) {
        const KXString &pn = paramnames[i];
        // A parameter declared as "@x" is found both as "@x" and as "x". The length test keeps a
        // lone "@" from matching an empty name.
        if (pn.equalnocase(p_name) || (pn.length > 1 && pn.sptr[0] == '@' &&
                                       KXString(pn.sptr + 1, pn.length - 1).equalnocase(p_name))) {
            *ref = new KXVarref(this, i, true);
            return PS_NORMAL;
        }
    }
    for (uint16_t i = 0; i < nglobals; i++)
        if (globals[i]->getname().equalnocase(p_name)) {
            *ref = new KXVarref(globals[i]);
            return PS_NORMAL;
        }
    // A name starting with "$" refers to a global that is made on first use, so it never reaches
    // the script's variables.
    if (p_name.length != 0 && p_name.sptr[0] == '$') {
        KXVariable *v = KXVariable::ensureglobal(p_name);
        if (v == nullptr)
            return PS_ERROR;
        *ref = new KXVarref(v);
        return PS_NORMAL;
    }
    if (handlerlist != nullptr)
        return handlerlist->findvar(p_name, ref);
    return PS_NO_MATCH;
}

// Adds a local and returns a reference to its slot. It does not look for an existing variable of
// that name; that is up to the caller, by way of findvar. Names starting with "$" become globals
// and take no slot.
Parse_stat KXHandler::newvar(const KXString &p_name, const KXString &init, KXVarref **ref)
{
    if (p_name.length != 0 && p_name.sptr[0] == '$') {
        KXVariable *v = KXVariable::ensureglobal(p_name);
        if (v == nullptr)
            return PS_ERROR;
        *ref = new KXVarref(v);
        return PS_NORMAL;
    }
    if (cur.nlocals == UINT16_MAX)
        return PS_ERROR;
    // While compiling, only the name and initial value are recorded; newlocals makes the variable
    // at each call. The post-increment passes the old count as the slot index, so the first local
    // gets 0.
    if (executing == 0) {
        localnames.push_back(p_name);
        localinits.push_back(init);
        *ref = new KXVarref(this, cur.nlocals++, false);
        return PS_NORMAL;
    }

    // A do or value text declares a local while the handler runs: the running call gets the
    // variable at once; text of the compiled do text dies with it, so everything is copied.
    KXString ownname = ownedcopy(p_name);
    if (ownname.sptr == nullptr)
        return PS_ERROR;
    KXVariable *v = new KXVariable(ownname);
    KXString recorded;
    // A value equal to the name, as for an undeclared word that stands for itself, shares the
    // owned copy of the name and is recorded with it. Any other value goes to the running call's
    // variable only, and the recorded one stays empty.
    if (!init.empty() && init.equalnocase(p_name)) {
        v->value.assign_constant_string(ownname);
        recorded = ownname;
    } else if (!init.empty()) {
        v->value.assign_string(init);
    }
    // Only the pointer array is replaced; the variables stay where they are, so pointers to them
    // remain good.
    KXVariable **grown = new KXVariable *[cur.nlocals + 1];
    for (uint16_t i = 0; i < cur.nlocals; i++)
        grown[i] = cur.localvars[i];
    grown[cur.nlocals] = v;
    // The first array is part of localblock, which also holds the variables themselves, and must
    // survive until droplocals. Only an array made here by an earlier addition may be deleted.
    if (cur.localvars != cur.localblock)
        delete[] cur.localvars;
    cur.localvars = grown;
    localnames.push_back(ownname);
    localinits.push_back(recorded);
    *ref = new KXVarref(this, cur.nlocals++, false);
    return PS_NORMAL;
}

// Declares a global and returns the count afterwards. An unchanged count means that the name was
// already declared, that the table is full or that the variable could not be had, so the result
// alone does not tell these apart.
uint16_t KXHandler::newglobal(const KXString &p_name)
{
    for (uint16_t i = 0; i < nglobals; i++)
        if (globals[i]->getname().equalnocase(p_name))
            return nglobals;
    if (nglobals == UINT16_MAX)
        return nglobals;
    KXVariable *v = KXVariable::ensureglobal(p_name);
    if (v == nullptr)
        return nglobals;
    globals.push_back(v);
    return ++nglobals;
}

Parse_stat KXHandler::newconstant(const KXString &p_name, const KXString &value)
{
    if (cur.nconstants == UINT16_MAX)
        return PS_ERROR;
    KXNamedConstant c{p_name, value};
    // Constants added during a run come from text that dies before the handler does, so their name
    // and value are copied.
    if (executing != 0) {
        c.name = ownedcopy(p_name);
        c.value = ownedcopy(value);
    }
    // Entries past the counted ones are cut off first, so that the new constant lands at index
    // cur.nconstants, where findconstant will look.
    constants.resize(cur.nconstants);
    constants.push_back(c);
    cur.nconstants++;
    return PS_NORMAL;
}

Parse_stat KXHandler::findconstant(const KXString &p_name, KXExpression **lit)
{
    // The handler's own constants hide those of the script with the same name. Each match yields a
    // new literal, which the caller owns.
    for (uint16_t i = 0; i < cur.nconstants; i++)
        if (constants[i].name.equalnocase(p_name)) {
            *lit = new KXLiteral(constants[i].value);
            return PS_NORMAL;
        }
    if (handlerlist != nullptr)
        return handlerlist->findconstant(p_name, lit);
    return PS_NO_MATCH;
}

// ---------------------------------------------------------------------------------------------
// Running

namespace
{
// One block holds a call's slot pointers followed by the storage of its variables, so that a
// call allocates at most once for all its arguments (and once for all its locals).
size_t slotvarsoffset(uint16_t nslots)
{
    size_t a = alignof(KXVariable);
    // Rounds the pointer array's size up to the alignment of KXVariable. With 3 slots, 8-byte
    // pointers and an alignment of 16, 24 becomes (24 + 15) / 16 * 16 = 32.
    return ((size_t)nslots * sizeof(KXVariable *) + a - 1) / a * a;
}

// Constructs variable i inside the block, in storage that must not hold a live one. Such a
// variable is ended by calling its destructor, never by delete. nslots must be the count the block
// was allocated for, as it sets where the variables start.
KXVariable *newslotvar(KXVariable **slots, uint16_t nslots, uint16_t i, const KXString &name)
{
    char *storage = (char *)slots + slotvarsoffset(nslots);
    return new (storage + (size_t)i * sizeof(KXVariable)) KXVariable(name);
}

// The most blocks of each kind a handler keeps: as deep as most recursions go.
const size_t MAX_SPARE_BLOCKS = 64;
} // namespace

// Returns raw storage for n slots. Only the most recently kept block is looked at, which suits
// repeated calls with the same count; a different count leaves it in place and allocates afresh.
KXVariable **KXHandler::takeblock(std::vector<SpareBlock> &spares, uint16_t n)
{
    if (!spares.empty() && spares.back().count == n) {
        KXVariable **block = spares.back().block;
        spares.pop_back();
        return block;
    }
    return (KXVariable **)::operator new(slotvarsoffset(n) + (size_t)n * sizeof(KXVariable));
}

// Takes ownership of the block, whose variables must already be destroyed. Once 64 are kept,
// further ones are freed.
void KXHandler::keepblock(std::vector<SpareBlock> &spares, KXVariable **block, uint16_t n)
{
    if (spares.size() < MAX_SPARE_BLOCKS) {
        // The fields are stored in place: a pair built on the machine stack and copied in was
        // written in two parts and read back whole, a stall of the store buffer on every call.
        SpareBlock &kept = spares.emplace_back();
        kept.block = block;
        kept.count = n;
    } else
        ::operator delete(block);
}

// Makes the locals of a call from the recorded names and initial values. The caller has to note
// the block and its count in cur, since droplocals relies on nblocklocals to know which variables
// lie inside it.
KXVariable **KXHandler::newlocals()
{
    KXVariable **block = takeblock(sparelocals, cur.nlocals);
    for (uint16_t i = 0; i < cur.nlocals; i++) {
        block[i] = newslotvar(block, cur.nlocals, i, localnames[i]);
        if (!localinits[i].empty())
            block[i]->value.assign_constant_string(localinits[i]);
    }
    return block;
}

void KXHandler::droplocals()
{
    // Locals a do text added after the block was made have variables (and, then, a pointer
    // array) of their own.
    for (uint16_t i = 0; i < cur.nlocals; i++) {
        // Variables inside the block are destroyed in place, as their memory goes with the block.
        // Those from newvar were allocated singly. With 3 block locals and 1 added later, indexes
        // 0 to 2 are destroyed and index 3 is deleted.
        if (i < cur.nblocklocals)
            cur.localvars[i]->~KXVariable();
        else
            delete cur.localvars[i];
    }
    if (cur.localvars != cur.localblock)
        delete[] cur.localvars;
    // The block is kept only after its variables are gone, because the next taker constructs new
    // ones over them.
    if (cur.localblock != nullptr)
        keepblock(sparelocals, cur.localblock, cur.nblocklocals);
    cur.localvars = cur.localblock = nullptr;
    cur.nblocklocals = 0;
}

void KXHandler::settleslow(KXVariableValue &value, KXExecPoint &ep)
{
    // The value is read out and stored back through a copy of the exec point, so what ep itself
    // holds is left alone.
    KXExecPoint through(ep);
    value.fetch(through);
    value.assign(through);
}

void KXHandler::copyslow(KXVariableValue &target, const KXVariableValue &given, KXExecPoint &ep)
{
    KXExecPoint through(ep);
    // The cast is needed because fetch is not declared const; the value goes to the target by way
    // of a separate exec point.
    const_cast<KXVariableValue &>(given).fetch(through);
    target.assign(through);
}

void KXHandler::badparam()
{
    // The line is reported one lower than firstline, with a guard so that an unset 0 does not go
    // below zero.
    KXE_execerror(EE_HANDLER_BADPARAM, firstline != 0 ? firstline - 1 : 0, 1, name);
}

// Binds arguments already staged in a frame to the parameters. Returns false when memory runs out
// or a reference parameter has no variable of the caller's. The results are set only on success,
// and slots may then point into staged or mine, so both frames must outlive the call.
bool KXHandler::bindgeneral(KXExecPoint &ep, KXArgframe *staged, KXArgframe &mine, KXVariable **&r_slots,
                            uint16_t &r_nslots, uint16_t &r_passed)
{
    // What the loops read is held here: the stores into the slots' variables could otherwise be
    // taken to change the handler's fields.
    const uint16_t passed = staged->nslots;
    const uint16_t np = nparams;
    // Surplus arguments keep slots too, without names. With 3 arguments and 1 parameter there are
    // 3 slots; with 1 argument and 3 parameters also 3, the last two made in mine.
    const uint16_t nslots = passed > np ? passed : np;
    const KXString *names = paramnames.data();
    const uint8_t *mirrors = parammirrors.data();
    const bool anyref = refparams;
    const bool anymirrors = mirroredparams;
    KXVariable **slots = staged->slots;
    if (nslots != passed) {
        // The parameters past the arguments get slots of their own in a frame of this call.
        if (!mine.open(nslots, nslots - passed)) {
            KXExecPoint::nomemory();
            return false;
        }
        for (uint16_t i = 0; i < passed; i++)
            mine.slots[i] = slots[i];
        slots = mine.slots;
    }
    // The staged frame's variables are all its own (KXArgframe::open(n, n) at the call site).
    KXVariable *own = staged->ownvars();
    if (staged->plain && !anyref && passed <= np) {
        // Values of their own that stay as they are: each slot takes its name, and the value
        // of a variable staged. The frame's variables were made unmirrored; the mirrored names
        // (rare) are marked and synchronized afterwards, in order, as the copies touch nothing
        // else.
        bindplain(own, slots, names, passed, ep);
        if (anymirrors) {
            for (uint16_t i = 0; i < passed; i++) {
                if (mirrors[i] != 0) {
                    own[i].setslotname(names[i], true);
                    own[i].synchronize(ep, false);
                }
            }
        }
    } else {
        // own advances along with i even for reference slots, so it is always the staged frame's
        // variable for the slot at hand.
        for (uint16_t i = 0; i < passed; i++, own++) {
            if (anyref && isrefslot(i)) {
                // The slot refers to the caller's variable: there must be one.
                if (slots[i] == own)
                    return false;
                continue;
            }
            const bool mirrored = i < np && mirrors[i] != 0;
            own->setslotname(i < np ? names[i] : KXString(), mirrored);
            KXVariable *given = slots[i];
            // The argument is a variable of the caller: its value is copied and the slot
            // redirected, so that changes in this handler do not reach the caller.
            if (given != own) {
                copyvariable(own->value, given->value, ep);
                slots[i] = own;
            } else {
                settlestaged(own->value, ep);
            }
            if (mirrored)
                own->synchronize(ep, false);
        }
    }
    // Runs only when there are fewer arguments than parameters, so i stays within names and
    // mirrors. A reference parameter left without an argument fails the call; others just get
    // their names.
    for (uint16_t i = passed; i < nslots; i++) {
        if (anyref && isrefslot(i))
            return false;
        slots[i]->setslotname(names[i], mirrors[i] != 0);
    }
    r_slots = slots;
    r_nslots = nslots;
    r_passed = passed;
    return true;
}

// Does the same job from a list of parameter expressions, with all slots in mine. False means no
// memory or a reference parameter without a variable; r_passed is set even then.
bool KXHandler::bindparams(KXExecPoint &ep, KXParameter *args, KXArgframe &mine, KXVariable **&r_slots,
                           uint16_t &r_nslots, uint16_t &r_passed)
{
    uint32_t count = 0;
    for (KXParameter *p = args; p != nullptr; p = p->next)
        count++;
    if (count > UINT16_MAX)
        count = UINT16_MAX;
    uint16_t passed = (uint16_t)count;
    // Without a "[key]" in its header, such a handler has no parameter for the first argument, so
    // binding starts at the second.
    if (prop && !keyform && args != nullptr)
        args = args->next;
    uint16_t nslots = passed > nparams ? passed : nparams;
    r_slots = nullptr;
    r_nslots = 0;
    r_passed = passed;
    if (nslots == 0)
        return true;
    if (!mine.open(nslots, nslots)) {
        KXExecPoint::nomemory();
        return false;
    }
    KXVariable **slots = mine.slots;
    for (uint16_t i = 0; i < nslots; i++) {
        if (isrefslot(i)) {
            // The slot takes the variable itself instead of a copy, so assignments in the handler
            // reach the caller.
            KXVariable *v = args != nullptr ? args->eval_argument_var() : nullptr;
            if (v == nullptr)
                return false;
            slots[i] = v;
        } else {
            KXVariable *v = slots[i];
            v->setslotname(i < nparams ? paramnames[i] : KXString());
            if (args != nullptr) {
                // A number, and a literal number's text with its number, are stored here at
                // once as bind_argument stores them; any other value goes through the binding.
                // The call's exec point has no value of its own yet: the binding may use it.
                const KXVariableValue &given = args->argvar != nullptr ? args->argvar->value : args->value;
                if (given.format == VF_NUMBER)
                    v->value.assign_real(given.nvalue);
                else if (given.format == VF_BOTH && args->argvar == nullptr && given.buffer == nullptr &&
                         given.svalue.length != 0)
                    v->value.assign_constant_both(given.svalue, given.nvalue);
                else
                    args->bind_argument(v->value, ep);
                // Runs after the value is stored, so that synchronizing sees the argument and not
                // the empty variable.
                v->synchronize(ep, false);
            }
        }
        if (args != nullptr)
            args = args->next;
    }
    r_slots = slots;
    r_nslots = nslots;
    return true;
}

Exec_stat KXHandler::exec(KXExecPoint &ep, KXParameter *args)
{
    // Guard against runaway recursion before anything else is touched.
    if (KXU_stacktoodeep()) {
        KXE_execerror(EE_RECURSION, 0, 0, KXString());
        return ES_ERROR;
    }
    return run(ep, args);
}

// Turns a statement's result into the call's. done tells the loop to stop, and the return value
// counts only then. After a normal result the loop goes on unless KXexitall is set.
Exec_stat KXHandler::settle(KXExecPoint &ep, KXStatement *s, Exec_stat sstat, bool &done)
{
    done = true;
    switch (sstat) {
    case ES_NORMAL:
        done = KXexitall;
        return ES_NORMAL;
    // A repeat control that gets this far had no loop around it to take it, so it is handled like
    // an error.
    case ES_ERROR:
    case ES_NEXT_REPEAT:
    case ES_EXIT_REPEAT:
        // Under the debugger (outside try and lockErrorDialogs) the statement is retried
        // while tracing stays on; otherwise the failure ends the call.
        if (debugging() && KXtrylock == 0 && !KXlockerrors) {
            for (;;) {
                KXhooks.error(ep, s->line, s->column, EE_HANDLER_BADSTATEMENT);
                if (!KXtrace || KXexitall)
                    break;
                ep.setline(s->line);
                // Only a normal result ends the retries; any other goes back to the error hook.
                // The loop is left when tracing is turned off or everything is being exited.
                if (s->run(ep) == ES_NORMAL) {
                    done = KXexitall;
                    return ES_NORMAL;
                }
            }
        }
        if (KXexitall)
            return ES_NORMAL;
        KXE_execerror(EE_HANDLER_BADSTATEMENT, s->line, s->column, name);
        return ES_ERROR;
    // These end the handler without error, so the caller sees a normal result. Other results, in
    // the default case, are passed on for the caller to act on.
    case ES_EXIT_HANDLER:
    case ES_EXIT_SWITCH:
    case ES_RETURN_HANDLER:
        return ES_NORMAL;
    default:
        return sstat;
    }
}

// Runs the list from s, asking before each statement whether a debugger is active, so one turned
// on midway takes effect at the next statement. after is true when a statement has already run,
// and a pending exit then stops the loop before it starts.
Exec_stat KXHandler::runwatched(KXExecPoint &ep, KXStatement *s, bool after)
{
    if (after && KXexitall)
        return ES_NORMAL;
    for (; s != nullptr; s = s->next) {
        if (debugging()) {
            KXhooks.trace(ep, s->line, s->column);
            if (KXexitall)
                break;
        }
        ep.setline(s->line);
        bool done = false;
        Exec_stat stat = settle(ep, s, s->run(ep), done);
        if (done)
            return stat;
    }
    return ES_NORMAL;
}

Exec_stat KXHandler::runfirstwatched(KXExecPoint &ep)
{
    // The header line is traced first, so the debugger can stop on entry, before the first
    // statement.
    if (debugging()) {
        KXhooks.trace(ep, firstline, 0);
        if (KXexitall)
            return ES_NORMAL;
    }
    return runwatched(ep, statements, false);
}

// Takes back what texts run during a call have added, down to the counts saved in outer. Locals
// and constants go first because their names can point into the owned texts freed afterwards.
void KXHandler::dropadded(const Running &outer)
{
    truncatelocals(outer.nlocals);
    truncateconstants(outer.nconstants);
    while (ownedtexts.size() > outer.nowned) {
        free(ownedtexts.back());
        ownedtexts.pop_back();
    }
}

// Parameter 0 is the handler's name and the arguments count from 1. A number past the last slot,
// or a call without slots, gives empty instead of an error.
void KXHandler::getparam(uint32_t n, KXExecPoint &ep)
{
    if (n == 0) {
        ep.setsvalue(name);
        return;
    }
    if (n <= cur.nparamvars && cur.paramvars != nullptr && cur.paramvars[n - 1] != nullptr) {
        cur.paramvars[n - 1]->value.fetch(ep);
        return;
    }
    ep.setempty();
}

// Writes comma-separated lists, one per line: parameters, locals, the script's variables and, with
// all, globals. Parameters a and @b with local x start as "a,@b", then "x". An empty list still
// leaves its line, so positions stay fixed.
void KXHandler::getvarnames(KXExecPoint &ep, bool all)
{
    std::string s;
    for (uint16_t i = 0; i < nparams; i++) {
        if (i != 0)
            s += ',';
        s.append(paramnames[i].sptr, paramnames[i].length);
    }
    s += '\n';
    for (uint16_t i = 0; i < cur.nlocals; i++) {
        if (i != 0)
            s += ',';
        s.append(localnames[i].sptr, localnames[i].length);
    }
    s += '\n';
    if (handlerlist != nullptr) {
        KXExecPoint names(ep);
        names.clear();
        handlerlist->appendlocalnames(names);
        const KXString &t = names.getsvalue();
        s.append(t.sptr, t.length);
    }
    if (all) {
        s += '\n';
        bool first = true;
        for (uint16_t i = 0; i < nglobals; i++) {
            if (!first)
                s += ',';
            first = false;
            s.append(globals[i]->getname().sptr, globals[i]->getname().length);
        }
        if (handlerlist != nullptr) {
            for (uint16_t i = 0; i < handlerlist->getnglobals(); i++) {
                KXVariable *g = handlerlist->getglobal(i);
                bool mine = false;
                // Globals of the script that the handler declares too are skipped by comparing the
                // variables themselves, so each appears once.
                for (uint16_t j = 0; j < nglobals && !mine; j++)
                    mine = globals[j] == g;
                if (mine)
                    continue;
                if (!first)
                    s += ',';
                first = false;
                s.append(g->getname().sptr, g->getname().length);
            }
        }
    }
    // A copy is needed because the string assembled here dies on return.
    ep.copysvalue(s.data(), (uint32_t)s.size());
}

// ---------------------------------------------------------------------------------------------
// Text compiled on the fly

Exec_stat KXHandler::eval(KXExecPoint &ep)
{
    // A text whose value evaluates itself again recurses without a handler call in between:
    // the same guard as handler calls.
    char marker = 0;
    // The address of a variable in this frame stands for the current stack position.
    if (stackexceeded((uintptr_t)&marker)) {
        KXE_execerror(EE_RECURSION, 0, 0);
        return ES_ERROR;
    }
    KXScriptPoint sp(ep);
    KXExpression *exp = nullptr;
    if (sp.parseexp(false, true, &exp) != PS_NORMAL) {
        delete exp;
        return ES_ERROR;
    }
    // The text must be one whole expression: with "1 2" the leftover token makes the evaluation
    // fail.
    if (exp == nullptr || sp.nexttoken() != PS_EOF) {
        delete exp;
        return ES_ERROR;
    }
    Exec_stat stat = exp->eval(ep);
    // The value may lie in the compiled text, which dies here.
    if (stat == ES_NORMAL && (ep.getformat() == VF_STRING || ep.getformat() == VF_BOTH))
        ep.grabsvalue();
    delete exp;
    return stat;
}

Exec_stat KXHandler::doscript(KXExecPoint &ep, uint16_t line, uint16_t column)
{
    // A do text that does itself again recurses without a handler call in between: the same
    // guard as handler calls.
    char marker = 0;
    if (stackexceeded((uintptr_t)&marker)) {
        KXE_execerror(EE_RECURSION, line, column, KXString());
        return ES_ERROR;
    }
    ep.tos();
    // A private copy, kept for the error reports after the exec point moves on. An empty literal
    // replaces a null pointer, from which std::string may not be built.
    std::string text(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
    KXString whole(text.data(), (uint32_t)text.size());
    KXScriptPoint sp(ep);

    bool oldexplicit = KXexplicitvariables;
    // Undeclared variables are permitted while the text compiles, whatever the setting. The old
    // value is put back after the loop, which errors leave by break so that they pass there too.
    KXexplicitvariables = false;
    KXStatement *list = nullptr;
    KXStatement *last = nullptr;
    bool ok = true;
    for (;;) {
        Symbol_type stype;
        Parse_stat stat = sp.next(stype);
        if (stat == PS_EOL) {
            if (sp.skip_eol() != PS_NORMAL)
                break;
            continue;
        }
        if (stat == PS_EOF)
            break;
        if (stat != PS_NORMAL || stype != ST_ID) {
            KXE_execerror(EE_DO_BADLINE, line, column, sp.gettoken());
            ok = false;
            break;
        }
        KXStatement *statement = nullptr;
        const LT *entry = nullptr;
        if (sp.lookup(SP_COMMAND, entry) == PS_NORMAL) {
            // Unlike in a handler body, end has no meaning here and is refused with the other
            // words that start no statement.
            if (entry->type != TT_STATEMENT) {
                KXE_execerror(EE_DO_NOTCOMMAND, line, column, sp.gettoken());
                ok = false;
                break;
            }
            statement = KXhooks.newstatement((Statements)entry->which);
        } else {
            statement = new KXComref(sp.gettoken());
        }
        if (statement == nullptr || statement->parse(sp) != PS_NORMAL) {
            delete statement;
            KXE_execerror(EE_DO_BADCOMMAND, line, column, whole);
            ok = false;
            break;
        }
        if (last == nullptr)
            list = statement;
        else
            last->next = statement;
        last = statement;
    }
    KXexplicitvariables = oldexplicit;
    // The whole text is compiled before anything runs, so a mistake in the last line means that no
    // line takes effect.
    if (!ok) {
        deletestatements(list);
        return ES_ERROR;
    }

    KXExecPoint run(ep);
    run.clear();
    Exec_stat result = ES_NORMAL;
    bool allnormal = true;
    while (list != nullptr) {
        KXStatement *s = list;
        // Each statement is detached before it runs and deleted right after, so list holds just
        // the ones not yet run, and these are freed below if the loop stops early.
        list = s->next;
        s->next = nullptr;
        Exec_stat stat = s->run(run);
        delete s;
        if (stat == ES_ERROR) {
            KXE_execerror(EE_DO_BADEXEC, line, column, whole);
            result = ES_ERROR;
            allnormal = false;
            break;
        }
        // An exit, return or similar result ends the text quietly: the statements left are dropped
        // and the do still counts as normal.
        if (stat != ES_NORMAL || KXexitall) {
            allnormal = false;
            break;
        }
    }
    deletestatements(list);
    // The abort key is asked about only when every statement ran normally, so it does not add a
    // second error to one already reported.
    if (allnormal && KXU_abortkey()) {
        KXE_execerror(EE_DO_ABORT, line, column, KXString());
        return ES_ERROR;
    }
    return result;
}

// Replaces a variable's name in ep by the variable's text. The name is copied first because ep is
// reused to fetch the value. Unknown names and arrays give an error.
Exec_stat KXHandler::getvar(KXExecPoint &ep)
{
    ep.tos();
    std::string text(ep.getsvalue().sptr != nullptr ? ep.getsvalue().sptr : "", ep.getsvalue().length);
    KXVarref *ref = nullptr;
    if (findvar(KXString(text.data(), (uint32_t)text.size()), &ref) != PS_NORMAL || ref == nullptr) {
        delete ref;
        return ES_ERROR;
    }
    KXVariable *v = ref->fetchvar(ep);
    // The reference is only a way to the variable and can go as soon as the variable is found.
    delete ref;
    if (v == nullptr || v->value.isarray())
        return ES_ERROR;
    v->value.fetch(ep);
    ep.tos();
    return ES_NORMAL;
}

Exec_stat KXHandler::setvar(const KXString &p_name, KXExecPoint &ep)
{
    KXVarref *ref = nullptr;
    if (findvar(p_name, &ref) != PS_NORMAL || ref == nullptr) {
        delete ref;
        return ES_ERROR;
    }
    Exec_stat stat = ref->set(ep);
    delete ref;
    // Results other than normal are folded into an error, so callers have just two cases to
    // handle.
    return stat == ES_NORMAL ? ES_NORMAL : ES_ERROR;
}

// The slot variables of whichever call of the handler is running, for variable references.
KXVariable *KXVarref::handlerslot(KXHandler *h, uint16_t p_index, bool param)
{
    if (h == nullptr)
        return nullptr;
    // The slot is looked up anew on each use, so one compiled reference serves every call of the
    // handler, including recursive ones.
    return param ? h->getparamvar(p_index) : h->getlocalvar(p_index);
}
