// KXStack: the document object, owner of its cards, controls, clips and substacks.
#include "stack.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "card.h"
#include "cardlist.h"
#include "control.h"
#include "dispatch.h"
#include "error.h"
#include "external.h"
#include "group.h"
#include "handlercall.h"
#include "kindhooks.h"
#include "messagenames.h"
#include "osservices.h"
#include "parentscript.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stacklist.h"
#include "startup.h"
#include "tracing.h"
#include "uidc.h"
#include "undolist.h"
#include "util.h"

namespace
{

// The static default stack, when it is the given one, becomes the top stack, and the default stack
// the static default stack. With no other stack on top the home stack takes over: a run is
// never left without a default stack while its home stack lives.
void movedefaults(KXStack *stack)
{
    if (KXstaticdefaultstackptr == stack) {
        KXstaticdefaultstackptr = KXtopstackptr != stack ? KXtopstackptr : nullptr;
        if (KXstaticdefaultstackptr == nullptr && KXdispatcher != nullptr && KXdispatcher->gethome() != stack)
            KXstaticdefaultstackptr = KXdispatcher->gethome();
    }
    if (KXdefaultstackptr == stack)
        KXdefaultstackptr = KXstaticdefaultstackptr;
}

} // namespace

KXStack::KXStack()
    : window(nullptr), iconwindow(nullptr), cursor(nullptr), substacks(nullptr), cards(nullptr),
      curcard(nullptr), controls(nullptr), editing(nullptr), savecard(nullptr), savecards(nullptr),
      savecontrols(nullptr), aclips(nullptr), vclips(nullptr), drawrect{0, 0, 0, 0}, needsredraw(false),
      backgroundid(0), mode(WM_CLOSED), salt(nullptr), key(nullptr), title(nullptr), titlestring(nullptr),
      iconid(0), windowshapeid(0), minwidth(KXminstackwidth), minheight(KXminstackheight), maxwidth(65535),
      maxheight(65535), decorations(0), menuy(0), menuheight(0), scrollmode(0), old_blendlevel(100),
      linkatts(nullptr), externalfiles(nullptr), filename(nullptr), menubar(nullptr), idlefunc(nullptr),
      f_extended_state(0), parentwindow(nullptr), cursoroverride(0), old_rect{0, 0, 0, 0}, extraflag(0)
{
    obj_id = 1001;
    flags = F_STACK_DEFAULT;
    state = CS_KEYED;
    rect.x = 0;
    rect.y = 0;
    rect.width = rect.height = (uint16_t)(32 * KXminsize);
}

KXStack::KXStack(const KXStack &source)
    : KXObject(source), window(nullptr), iconwindow(nullptr), cursor(nullptr), substacks(nullptr),
      cards(nullptr), curcard(nullptr), controls(nullptr), editing(nullptr), savecard(nullptr),
      savecards(nullptr), savecontrols(nullptr), aclips(nullptr), vclips(nullptr), drawrect{0, 0, 0, 0},
      needsredraw(false), backgroundid(0), mode(WM_CLOSED), salt(KXU_newcopy(source.salt)),
      key(KXU_newcopy(source.key)), title(KXU_newcopy(source.title)), titlestring(nullptr), iconid(0),
      windowshapeid(source.windowshapeid), minwidth(source.minwidth), minheight(source.minheight),
      maxwidth(source.maxwidth), maxheight(source.maxheight), decorations(source.decorations), menuy(0),
      menuheight(0), scrollmode(0), old_blendlevel((uint8_t)source.blendlevel), linkatts(nullptr),
      externalfiles(KXU_newcopy(source.externalfiles)), filename(nullptr),
      menubar(KXU_newcopy(source.menubar)), idlefunc(nullptr), f_extended_state(0), parentwindow(nullptr),
      cursoroverride(0), old_rect{0, 0, 0, 0}, extraflag(source.extraflag)
{
    obj_id = source.obj_id;
    if (name == nullptr) {
        // An unnamed copy is named by the time, with an index for further copies in one second.
        static long lasttime = 0;
        static int index = 1;
        long now = (long)time(nullptr);
        char buffer[64];
        if (now == lasttime) {
            index++;
            snprintf(buffer, sizeof buffer, "Stack %ld.%d", now, index);
        } else {
            lasttime = now;
            index = 1;
            snprintf(buffer, sizeof buffer, "Stack %ld", now);
        }
        setname_cstring(buffer);
    }
    for (const KXStackfont &f : source.fonts)
        fonts.push_back({nullptr, KXU_newcopy(f.name), f.size, f.style});
    for (const KXStackfile &f : source.stackfiles)
        stackfiles.push_back({KXU_newcopy(f.stackname), KXU_newcopy(f.filename)});
    if (source.linkatts != nullptr) {
        linkatts = new KXLinkatts(*source.linkatts);
        linkatts->color.colorname = KXU_newcopy(source.linkatts->color.colorname);
        linkatts->hilitecolor.colorname = KXU_newcopy(source.linkatts->hilitecolor.colorname);
        linkatts->visitedcolor.colorname = KXU_newcopy(source.linkatts->visitedcolor.colorname);
    }
    for (KXControl *c : KXRing(source.controls)) {
        KXControl *n = c->clone();
        n->setid(c->getid());
        n->setparent(this);
        n->appendto(controls);
    }
    for (KXCard *cd : KXRing(source.cards)) {
        KXCard *n = new KXCard(*cd);
        n->setid(cd->getid());
        n->setparent(this);
        n->appendto(cards);
    }
    for (KXObject *a : KXRing(source.aclips)) {
        KXObject *n = a->copyclip();
        n->setid(a->getid());
        n->setparent(this);
        n->appendto(aclips);
    }
    for (KXObject *v : KXRing(source.vclips)) {
        KXObject *n = v->copyclip();
        n->setid(v->getid());
        n->setparent(this);
        n->appendto(vclips);
    }
    curcard = cards;
}

KXStack::~KXStack()
{
    // No entry of the card lists may outlive the stack's cards.
    if (KXrecent != nullptr)
        KXrecent->deletestack(this);
    if (KXcstack != nullptr)
        KXcstack->deletestack(this);
    setflag(false, F_DESTROY_STACK);
    setstate(true, CS_DELETE_STACK);
    // Buttons that opened this stack as their menu forget it.
    std::vector<KXControl *> needing(needs);
    for (KXControl *b : needing)
        b->removelink(this);
    while (opened != 0)
        close();
    extraclose();
    while (substacks != nullptr) {
        KXStack *s = substacks;
        s->remove(substacks);
        delete s;
    }
    delete[] salt;
    delete[] key;
    delete[] title;
    delete[] titlestring;
    dropcontrolids();
    while (controls != nullptr) {
        KXControl *c = controls;
        c->remove(controls);
        delete c;
    }
    while (savecontrols != nullptr) {
        KXControl *c = savecontrols;
        c->remove(savecontrols);
        delete c;
    }
    while (cards != nullptr) {
        KXCard *c = cards;
        c->remove(cards);
        delete c;
    }
    while (savecards != nullptr) {
        KXCard *c = savecards;
        c->remove(savecards);
        delete c;
    }
    // The groups that ungroup kept for this stack go with it.
    KXGroup::freesavedgroups(this);
    curcard = nullptr;
    while (aclips != nullptr) {
        KXObject *a = aclips;
        a->remove(aclips);
        delete a;
    }
    while (vclips != nullptr) {
        KXObject *v = vclips;
        v->remove(vclips);
        delete v;
    }
    freefonts();
    delete[] externalfiles;
    // Leave the library stacks in use.
    for (uint16_t i = 0; i < KXnusing;) {
        if (KXusing[i] == this) {
            memmove(KXusing + i, KXusing + i + 1, (KXnusing - i - 1) * sizeof(KXStack *));
            KXnusing--;
        } else {
            i++;
        }
    }
    movedefaults(this);
    if (KXtopstackptr == this)
        KXtopstackptr = nullptr;
    KXkindhooks.forgetsoundstack(this);
    if (KXmousestackptr == this)
        KXmousestackptr = nullptr;
    if (KXclickstackptr == this)
        KXclickstackptr = nullptr;
    if (KXfocusedstackptr == this)
        KXfocusedstackptr = nullptr;
    // The debugger's trace stack and the message box are kept by pointer.
    if (KXtracestackptr == this)
        KXtracestackptr = nullptr;
    if (KXmbstackptr == this)
        KXmbstackptr = nullptr;
    freestackfiles();
    freelinkatts();
    delete[] filename;
    delete[] menubar;
    unloadexternals();
}

void KXStack::extraopen()
{
    if (substacks == nullptr)
        return;
    // Opening gives the object what an open object holds (its id, its colours on a screen
    // device); the count goes back so that the stack itself is still closed.
    KXObject::open();
    opened--;
}

void KXStack::extraclose()
{
    if (substacks == nullptr)
        return;
    opened++;
    KXObject::close();
}

void KXStack::freelinkatts()
{
    if (linkatts == nullptr)
        return;
    delete[] linkatts->color.colorname;
    delete[] linkatts->hilitecolor.colorname;
    delete[] linkatts->visitedcolor.colorname;
    delete linkatts;
    linkatts = nullptr;
}

void KXStack::freestackfiles()
{
    for (KXStackfile &f : stackfiles) {
        delete[] f.stackname;
        delete[] f.filename;
    }
    stackfiles.clear();
}

void KXStack::freefonts()
{
    for (KXStackfont &f : fonts)
        delete[] f.name;
    fonts.clear();
    fontlookup.clear();
    fontsindexed = 0;
}

Chunk_term KXStack::gettype() const
{
    return CT_STACK;
}

// The stack, each card with the controls it shows (a group shown on several cards is reached
// through each of them), the audio and video clips, then the substacks with their own contents.
// While a background is being edited the stack's cards are those kept aside, not the edit card.
bool KXStack::visit(KXVisitStyle style, KXObjectVisitor *visitor)
{
    if (style == VS_CONTAINER_FIRST && !visitor->OnStack(this))
        return false;
    KXCard *const &ring = editing != nullptr && savecards != nullptr ? savecards : cards;
    for (KXCard *c : KXRing(ring))
        if (!c->visit(style, visitor))
            return false;
    for (KXObject *a : KXRing(aclips))
        if (!a->visit(style, visitor))
            return false;
    for (KXObject *v : KXRing(vclips))
        if (!v->visit(style, visitor))
            return false;
    for (KXStack *s : KXRing(substacks))
        if (!s->visit(style, visitor))
            return false;
    if (style == VS_CHILDREN_FIRST)
        return visitor->OnStack(this);
    return true;
}

KXStack *KXStack::getstack()
{
    return this;
}

// ---- Structure ----

bool KXStack::ismainstack() const
{
    if (parent == nullptr || parent->gettype() != CT_STACK)
        return true;
    KXStack *owner = static_cast<KXStack *>(parent);
    for (KXStack *s : KXRing(owner->substacks)) {
        if (s == this)
            return false;
    }
    return true;
}

bool KXStack::ishome() const
{
    return parent != nullptr && parent->gettype() != CT_STACK;
}

KXStack *KXStack::getmainstack()
{
    return ismainstack() ? this : static_cast<KXStack *>(parent);
}

void KXStack::appendsubstack(KXStack *stack)
{
    stack->setparent(this);
    stack->appendto(substacks);
}

bool KXStack::removesubstack(KXStack *stack)
{
    for (KXStack *s : KXRing(substacks)) {
        if (s == stack) {
            s->remove(substacks);
            return true;
        }
    }
    return false;
}

uint32_t KXStack::getsubstacknumber()
{
    if (ismainstack())
        return 0;
    KXStack *owner = static_cast<KXStack *>(parent);
    uint32_t n = 1;
    KXStack *s = owner->substacks;
    while (s != this) {
        n++;
        s = static_cast<KXStack *>(s->next());
    }
    return n;
}

void KXStack::appendcard(KXCard *card, KXCard *after)
{
    if (card->getid() == 0)
        card->setid(newid());
    card->setparent(this);
    if (after == nullptr || cards == nullptr)
        card->appendto(cards);
    else
        after->append(card);
    if (curcard == nullptr)
        curcard = card;
}

void KXStack::appendcontrol(KXControl *control)
{
    if (control->getid() == 0)
        control->setid(newid());
    if (control->getparent() == nullptr)
        control->setparent(this);
    control->appendto(controls);
    if (controlidsvalid) {
        controlids.emplace(control->getid(), control);
        if (control->gettype() == CT_GROUP)
            indexedgroups++;
    }
}

bool KXStack::removecontrol(KXControl *control)
{
    if (control == nullptr)
        return false;
    // An indexed control is known to be on the ring.
    if (controlidsvalid) {
        auto it = controlids.find(control->getid());
        if (it != controlids.end() && it->second == control) {
            controlids.erase(it);
            if (control->gettype() == CT_GROUP)
                indexedgroups--;
            control->remove(controls);
            controlsgone++;
            return true;
        }
    }
    for (KXControl *c : KXRing(controls)) {
        if (c == control) {
            // On the ring but not indexed under its id (the id changed): the index is stale.
            dropcontrolids();
            c->remove(controls);
            return true;
        }
    }
    return false;
}

void KXStack::recordrecent()
{
    if (KXrecent != nullptr && curcard != nullptr && (mode == WM_TOP_LEVEL || mode == WM_TOP_LEVEL_LOCKED))
        KXrecent->addcard(curcard);
}

uint32_t KXStack::newid()
{
    if (obj_id < KX_MAXID)
        return ++obj_id;
    // The count has reached the largest id (a stack file or a script set it that high): it
    // never wraps into ids in use; the lowest id no object of the stack has is given instead.
    for (uint32_t id = 1; id < KX_MAXID; id++)
        if (!idinuse(id))
            return id;
    return 0;
}

bool KXStack::idinuse(uint32_t id)
{
    return getcardid(id) != nullptr || getcontrolid(CT_LAYER, id, true) != nullptr ||
           getAVid(CT_AUDIO_CLIP, id) != nullptr || getAVid(CT_VIDEO_CLIP, id) != nullptr;
}

KXControl *KXStack::getcontrolid(Chunk_term type, uint32_t id, bool insidegroups)
{
    // Top-level controls by the index; a miss or a control whose id or kind differs is looked for
    // on the rings as before.
    if (!insidegroups && editing == nullptr) {
        KXControl *c = indexedcontrol(id);
        if (c != nullptr && c->getid() == id && c->matches(type))
            return c;
    }
    KXControl *rings[2] = {controls, editing != nullptr ? savecontrols : nullptr};
    for (KXControl *ring : rings)
        for (KXControl *c : KXRing(ring)) {
            if (insidegroups && c->gettype() == CT_GROUP) {
                KXControl *found = static_cast<KXGroup *>(c)->findchildwithid(type, id);
                if (found != nullptr)
                    return found;
            }
            if (c->getid() == id && c->matches(type))
                return c;
        }
    return nullptr;
}

KXCard *KXStack::getcardid(uint32_t id)
{
    for (KXCard *c : KXRing(cards)) {
        if (c->getid() == id)
            return c;
    }
    return nullptr;
}

bool KXStack::islocked() const
{
    return getflag(F_CANT_MODIFY);
}

bool KXStack::iskeyed() const
{
    return getstate(CS_KEYED);
}

Tool KXStack::gettool(KXObject *object)
{
    if (KXcurtool == T_HELP)
        return T_HELP;
    if (mode == WM_TOP_LEVEL && object != nullptr && object->isselectable(false))
        return KXcurtool;
    return T_BROWSE;
}

Tool KXstack_gettool(KXStack *stack, KXObject *object)
{
    return stack != nullptr ? stack->gettool(object) : KXcurtool;
}

void KXStack::setfilename(const char *f)
{
    // Copied before the old name goes, in case f is the old name itself.
    char *nf = (f != nullptr && *f != '\0') ? KXU_newcopy(f) : nullptr;
    if (nf != nullptr)
        KXU_fix_path(nf);
    delete[] filename;
    filename = nf;
}

void KXStack::setexternalfiles(const char *text)
{
    delete[] externalfiles;
    externalfiles = (text != nullptr && *text != '\0') ? KXU_newcopy(text) : nullptr;
}

// ---- The message path ----

Exec_stat KXStack::call_external(Handler_type type, const char *mess, KXParameter *params)
{
    for (KXExternal *e : externals) {
        Exec_stat stat = e->Handle(this, type, KXString(mess), params);
        if (stat != ES_NOT_HANDLED)
            return stat;
    }
    return ES_NOT_HANDLED;
}

void KXStack::loadexternals()
{
    // Native code loads only while file access is on, and never from the current folder: a
    // relative line names a library in the folder of the stack's file (the main stack's for a
    // substack), and a stack without a file loads no relative line.
    if (!externals.empty() || externalfiles == nullptr || KXnofiles)
        return;
    const char *file = filename;
    if (file == nullptr && !ismainstack() && parent != nullptr)
        file = static_cast<KXStack *>(parent)->getfilename();
    std::string folder;
    if (file != nullptr && *file != '\0') {
        const char *slash = strrchr(file, '/');
        folder = slash != nullptr ? std::string(file, size_t(slash - file + 1)) : std::string("./");
    }
    const char *p = externalfiles;
    while (*p != '\0') {
        const char *end = strchr(p, '\n');
        size_t l = end != nullptr ? (size_t)(end - p) : strlen(p);
        if (l != 0) {
            std::string line(p, l);
            if (line[0] != '/' && line[0] != '~') {
                if (folder.empty())
                    break;
                line = folder + line;
            }
            KXExternal *e = KXExternal::Load(line.c_str());
            if (e == nullptr)
                break; // the first library that fails ends the loading
            externals.push_back(e);
        }
        if (end == nullptr)
            break;
        p = end + 1;
    }
}

void KXStack::realize()
{
    // The screen device makes the window; without a user interface there is none and only the
    // externals are started.
    if (!KXnoui && window == nullptr) {
        // Made with its whole title, so the window never shows a bare name first.
        window = KXscreen->realizewindow(this, windowtitle());
        // The window is made with the stack's opacity.
        old_blendlevel = blendlevel;
        if (windowshapeid != 0)
            loadwindowshape();
    }
    start_externals();
}

void KXStack::start_externals()
{
    loadexternals();
}

void KXStack::setidlefunc(void (*func)())
{
    idlefunc = func;
    KXscreen_addtimer(this, KXM_idle, KXidleRate);
}

void KXStack::unloadexternals()
{
    for (KXExternal *e : externals)
        KXExternal::Unload(e);
    externals.clear();
}

Exec_stat KXStack::handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                          bool background)
{
    // A stack that is not open and has no window realizes one first (which loads its
    // externals), except for startUp and while the stack is being destroyed. Realizing makes no
    // window here, so a stack with no externals left to load skips it (and the comparison of
    // the name) for every message.
    if (opened == 0 && window == nullptr && externals.empty() && externalfiles != nullptr &&
        !getstate(CS_DELETE_STACK) && mess != nullptr && strcasecmp(mess, KXM_start_up) != 0)
        realize();
    Exec_stat stat = ES_NOT_HANDLED;
    if (!(KXdynamicpath && KXdynamiccard != nullptr && KXdynamiccard->getstack() == this))
        stat = handleself(type, mess, params);

    // The stack's externals, when it has any, are offered the call next.
    if (!externals.empty() && (stat == ES_NOT_HANDLED || (stat == ES_PASS && pass))) {
        Exec_stat estat = call_external(type, mess, params);
        if (!(stat == ES_PASS && estat == ES_NOT_HANDLED))
            stat = estat;
    }

    if (pass && (stat == ES_PASS || stat == ES_NOT_HANDLED) && parent != nullptr) {
        bool main = ismainstack();
        if (main) {
            if (KXdynamicpath && KXdynamiccard != nullptr) {
                KXdynamicpath = false;
                stat = KXdynamiccard->handle(type, mess, params, pass, background);
                if (stat == ES_ERROR && KXerrorptr == nullptr)
                    KXerrorptr = this;
                return stat;
            }
            // Library stacks, the most recently started first; the first that handles it ends.
            if (KXnusing > 0) {
                bool passed = false;
                for (int i = KXnusing - 1; i >= 0; i--) {
                    stat = KXusing[i]->handle(type, mess, params, false, background);
                    if (stat != ES_PASS && stat != ES_NOT_HANDLED)
                        break;
                    if (stat == ES_PASS)
                        passed = true;
                    else if (passed)
                        stat = ES_PASS;
                }
            }
        }
        if (stat == ES_PASS || stat == ES_NOT_HANDLED) {
            KXwin = window;
            KXObject *up = parent;
            // A main stack other than home goes straight to the dispatcher above home.
            if (main && !ishome() && parent->gettype() == CT_STACK && parent->getparent() != nullptr)
                up = parent->getparent();
            Exec_stat before = stat;
            stat = up->handle(type, mess, params, pass, background);
            if (before == ES_PASS && stat == ES_NOT_HANDLED)
                stat = ES_PASS;
        }
    }
    if (stat == ES_ERROR && KXerrorptr == nullptr)
        KXerrorptr = this;
    return stat;
}

// ---- Opening and closing ----

void KXStack::open()
{
    // At its own rectangle, in its own mode, with no parent stack.
    openrect(rect, WM_OWN_MODE, nullptr, WP_DEFAULT, OP_NONE);
}

void KXStack::close()
{
    if (opened == 0)
        return;
    // A menu panel cut to the screen gets its full height back, scrolled back to its top.
    restoremenuheight();
    if (getstate(CS_CLOSING)) {
        setstate(false, CS_CLOSING);
        return;
    }
    setstate(true, CS_CLOSING);
    // A stack opened only as an object (created, or kept open for its substacks) never got the
    // opening messages: it gets no closing ones.
    if (curcard != nullptr && mode != WM_CLOSED) {
        curcard->closecontrols();
        curcard->message(KXM_close_card);
        curcard->closebackgrounds(nullptr);
        curcard->message(KXM_close_stack);
    }
    setstate(false, CS_SUSPENDED);
    if (curcard != nullptr)
        curcard->close();
    if (KXmousestackptr == this)
        KXmousestackptr = nullptr;
    if (KXclickstackptr == this)
        KXclickstackptr = nullptr;
    if (KXfocusedstackptr == this)
        KXfocusedstackptr = nullptr;
    // A closed stack leaves the open-stack list, iconified or not: the list must never hold a
    // stack that is closed (and may be deleted next).
    if (KXstacks != nullptr)
        KXstacks->remove(this);
    if (getstate(CS_ICONIC) && KXiconicstacks > 0)
        KXiconicstacks--;
    setstate(false, CS_ICONIC);
    // The window of its own goes with it (one given from outside stays its owner's); with
    // destroyWindow it is destroyed, else kept for the next opening.
    if (window != nullptr && !getstate(CS_FOREIGN_WINDOW) && mode != WM_CLOSED) {
        KXscreen->closewindow(window);
        if (getflag(F_DESTROY_WINDOW)) {
            unloadexternals();
            KXscreen->destroywindow(window);
            if (iconwindow != nullptr)
                KXscreen->destroywindow(iconwindow);
            window = nullptr;
            iconwindow = nullptr;
            delete[] titlestring;
            titlestring = nullptr;
        }
    }
    // A stack with substacks keeps its objects open for them; only the count goes down.
    if (substacks != nullptr && opened > 1)
        opened--;
    else
        KXObject::close();
    // A dialog that closes ends the waits in progress.
    if ((mode == WM_MODAL || mode == WM_SHEET))
        KXscreen->modalclosed = true;
    // Closed, whatever opening counts remain: those of substacks or of a created stack's object
    // opening are not a window mode.
    mode = WM_CLOSED;
    setstate(false, CS_CLOSING | CS_OPENING | CS_KFOCUSED);
}

// ---- Events, passed to the current card ----

bool KXStack::mdown(uint16_t which)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    return curcard->mdown(which);
}

bool KXStack::mup(uint16_t which)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    bool handled = curcard->mup(which);
    if (opened != 0 && mode <= WM_SHEET && curcard != nullptr)
        curcard->mfocus(KXmousex, KXmousey);
    return handled;
}

bool KXStack::doubledown(uint16_t which)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    return curcard->doubledown(which);
}

bool KXStack::doubleup(uint16_t which)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    return curcard->doubleup(which);
}

bool KXStack::mdrag()
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    return curcard->mdrag();
}

void KXStack::mfocustake(KXControl *target)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return;
    curcard->mfocustake(target);
}

bool KXStack::mfocus(int16_t x, int16_t y)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    if (menuscrolls())
        menuscrollfocus(x, y);
    return curcard->mfocus(x, y);
}

void KXStack::munfocus()
{
    if (opened == 0 || getstate(CS_CLOSING))
        return;
    if (KXmousestackptr == this)
        KXmousestackptr = nullptr;
    if (curcard != nullptr && KXcurtool != T_SELECT)
        curcard->munfocus();
}

void KXStack::kfocus()
{
    if (opened == 0 || getstate(CS_CLOSING))
        return;
    // The stack whose window takes the keyboard is the front one of the open stacks.
    if (KXstacks != nullptr)
        KXstacks->top(this);
    KXfocusedstackptr = this;
    if (editing == nullptr)
        recordrecent();
    if (curcard != nullptr && getstate(CS_SUSPENDED)) {
        setstate(false, CS_SUSPENDED);
        curcard->message(KXM_resume_stack);
    }
    if (!getstate(CS_KFOCUSED)) {
        setstate(true, CS_KFOCUSED);
        updatemenubar();
        if (curcard != nullptr && KXcurtool == T_BROWSE)
            curcard->kfocus();
        if (gethashandlers() & HH_IDLE)
            KXscreen_addtimer(this, KXM_idle, KXidleRate);
        if (curcard != nullptr && (curcard->gethashandlers() & HH_IDLE))
            KXscreen_addtimer(curcard, KXM_idle, KXidleRate);
    }
}

void KXStack::kunfocus()
{
    if (!getstate(CS_KFOCUSED))
        return;
    setstate(false, CS_KFOCUSED);
    if (opened != 0 && curcard != nullptr) {
        curcard->message(KXM_suspend_stack);
        setstate(true, CS_SUSPENDED);
        curcard->kunfocus();
    }
}

bool KXStack::kfocusnext(bool top)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr || islocked() || KXcurtool != T_BROWSE)
        return false;
    bool moved = curcard->kfocusnext(top);
    if (menuscrolls())
        scrollintoview();
    return moved;
}

bool KXStack::kfocusprev(bool bottom)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr || islocked() || KXcurtool != T_BROWSE)
        return false;
    bool moved = curcard->kfocusprev(bottom);
    if (menuscrolls())
        scrollintoview();
    return moved;
}

bool KXStack::kup(const char *string, uint32_t key)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    bool handled = curcard->kup(string, key);
    if (menuscrolls())
        scrollintoview();
    return handled;
}

namespace
{

// The editing keys act on the selected objects, the undo records and the clipboard; each gives
// whether it did anything.
// An image's paint selection comes before the selected objects.
bool copykey()
{
    if (KXactiveimage != nullptr) {
        KXkindhooks.copyimage();
        return true;
    }
    return KXselected != nullptr && KXselected->copy();
}

bool cutkey()
{
    if (KXactiveimage != nullptr) {
        KXkindhooks.cutimage();
        return true;
    }
    return KXselected != nullptr && KXselected->cut();
}

bool deletekey()
{
    if (KXactiveimage != nullptr) {
        KXkindhooks.deleteimage();
        return true;
    }
    return KXselected != nullptr && KXselected->del();
}

bool undokey()
{
    return KXundos != nullptr && KXundos->undo();
}

// Pastes into the top stack, which becomes the default stack.
bool pastekey()
{
    if (KXdispatcher == nullptr)
        return false;
    if (KXtopstackptr != nullptr)
        KXdefaultstackptr = KXtopstackptr;
    KXObject *object = nullptr;
    return KXdispatcher->dopaste(object, false);
}

} // namespace

bool KXStack::kdown(const char *string, uint32_t key)
{
    if (opened == 0 || getstate(CS_CLOSING) || curcard == nullptr)
        return false;
    if (curcard->kdown(string, key))
        return true;
    bool shift = (KXmodifierstate & 1) != 0;
    bool command = (KXmodifierstate & 2) != 0;
    bool option = (KXmodifierstate & 4) != 0;
    switch (key) {
    case 0xFF51: // left: the previous card, with command the first
    case 0xFF53: // right: the next card, with command the last
    {
        if (!KXnavigationarrows || mode > WM_SHEET)
            return false;
        bool left = key == 0xFF51;
        KXCard *target = nullptr;
        if (command) {
            KXCard *c = left ? cards : cards->prev();
            KXCard *start = c;
            do {
                if (c->countme(backgroundid, false)) {
                    target = c;
                    break;
                }
                c = left ? c->next() : c->prev();
            } while (c != start);
        } else {
            KXCard *c = left ? curcard->prev() : curcard->next();
            while (true) {
                if (c->countme(backgroundid, false)) {
                    target = c;
                    break;
                }
                if (c == curcard)
                    break;
                c = left ? c->prev() : c->next();
            }
        }
        if (target != nullptr)
            setcard(target);
        return true;
    }
    case 0xFF52: // up: back one card in the recent cards, with command to their start
    case 0xFF54: // down: forth one card, with command to their end
        if (!KXnavigationarrows || mode > WM_SHEET || KXrecent == nullptr)
            return false;
        if (command)
            KXrecent->godirect(key == 0xFF52);
        else
            KXrecent->gorel(key == 0xFF52 ? -1 : 1);
        return true;
    case 0xFF08: // backspace: with option undo, else delete
        return option ? undokey() : deletekey();
    case 0xFFFF: // delete: with option undo, with shift cut, else delete
        if (option)
            return undokey();
        return shift ? cutkey() : deletekey();
    case 0xFF63: // insert: with shift paste, else copy
        return shift ? pastekey() : copykey();
    case 0x1004FF02:
        return copykey();
    case 0x1004FF03:
        return cutkey();
    case 0x1004FF04:
        return pastekey();
    case 0x1004FF65:
        return undokey();
    case 0xFF0D: // return and keypad enter: the default button
    case 0xFF8D:
        if (!command && !option) {
            KXControl *button = curcard->getdefaultbutton();
            if (button == nullptr)
                return false;
            button->activate(true, key);
            return true;
        }
        break;
    default:
        break;
    }
    if (command && KXlook != LF_MOTIF) {
        switch (key) {
        case 'c':
        case 'C':
            return copykey();
        case 'v':
        case 'V':
            return pastekey();
        case 'x':
        case 'X':
            return cutkey();
        case 'z':
        case 'Z':
            return undokey();
        default:
            break;
        }
    }
    // The mnemonics: the first visible, enabled button registered under the key's character.
    if (string == nullptr || string[0] == '\0')
        return false;
    uint8_t which = KXlowercasingtable[(uint8_t)string[0]];
    for (const KXStackmnemonic &m : mnemonics)
        if (m.key == which && m.button != nullptr && m.button->isvisible() &&
            !m.button->getflag(F_DISABLED)) {
            m.button->activate(true, (uint8_t)string[0]);
            return true;
        }
    return false;
}

void KXStack::redrawme(const KXRectangle &, bool)
{
    // The stack's blend level reaches its window with the next update (held back, like the
    // card, while the screen is locked, so that an effect can fade to it).
    if (curcard != nullptr)
        redraw(curcard->getrect());
}

void KXStack::timer(const char *mess, KXParameter *params)
{
    if (mess == KXM_idle || (mess != nullptr && strcmp(mess, KXM_idle) == 0)) {
        if (opened != 0 && (gethashandlers() & HH_IDLE) && getstate(CS_KFOCUSED) && KXcurtool == T_BROWSE) {
            if (idlefunc != nullptr)
                idlefunc();
            if (message(KXM_idle) == ES_ERROR) {
                senderror();
                return;
            }
            KXscreen_addtimer(this, KXM_idle, KXidleRate);
        }
        return;
    }
    if (mess == KXM_internal || (mess != nullptr && strcmp(mess, KXM_internal) == 0)) {
        menuscrollstep();
        return;
    }
    KXObject::timer(mess, params);
}

void KXStack::setrect(const KXRectangle &nrect)
{
    if (f_extended_state & 0x01000000)
        return; // full screen keeps its rectangle
    if (nrect.x != rect.x || nrect.y != rect.y)
        setstate(true, CS_POSITION_CHANGED);
    rect = nrect;
    menuy = 0;
    menuheight = 0;
    scrollmode = 0;
    if (opened != 0 && (mode == WM_PULLDOWN || mode == WM_OPTION))
        menuheight = nrect.height;
    // An open stack's window follows now; while the screen is locked the stack owes a full
    // update, which applies the geometry when the screen is unlocked.
    if (opened != 0 && window != nullptr && !getstate(CS_OPENING)) {
        if (KXlockscreen != 0)
            setstate(true, CS_NEED_REDRAW);
        else
            setgeom();
    }
}

void KXStack::recompute()
{
    if (curcard != nullptr)
        curcard->recompute();
}

// ---- Deleting and pasting ----

bool KXStack::del()
{
    if (parent == nullptr || scriptdepth != 0 || ishome())
        return false;
    if (opened != 0) {
        setflag(true, F_DESTROY_WINDOW);
        close();
    }
    KXCard *card = curcard != nullptr ? curcard : cards;
    if (card != nullptr)
        card->message(KXM_delete_stack);
    if (ismainstack()) {
        if (KXdispatcher != nullptr)
            KXdispatcher->removestack(this);
    } else {
        static_cast<KXStack *>(parent)->removesubstack(this);
    }
    movedefaults(this);
    KXParentScript::FlushStack(this);
    return true;
}

namespace
{
// Stops at the first object that runs a handler or serves as a behaviour.
class BusyVisitor : public KXObjectVisitor
{
  public:
    bool busy = false;
    bool OnObject(KXObject *object) override
    {
        busy = object->getscriptdepth() != 0 || object->getstate(CS_IS_PARENTSCRIPT);
        return !busy;
    }
};

// Whether the object is the stack or lies in it (a substack's objects included).
bool within(const KXObject *object, const KXStack *stack)
{
    for (const KXObject *o = object; o != nullptr; o = o->getparent())
        if (o == stack)
            return true;
    return false;
}
} // namespace

bool KXStack::unusedafterdelete()
{
    for (const KXObject *o : {KXtargetptr, static_cast<KXObject *>(KXmousestackptr), KXdragsource,
                              KXdragtargetptr, static_cast<KXObject *>(KXdragdest)})
        if (within(o, this))
            return false;
    BusyVisitor visitor;
    if (!visit(VS_CONTAINER_FIRST, &visitor))
        return false;
    // Controls on no card are not visited through the cards.
    for (KXControl *c : KXRing(controls))
        if (!c->visit(VS_CONTAINER_FIRST, &visitor))
            return false;
    return true;
}

namespace
{
bool dispatcherknows(const char *name, void *)
{
    return KXdispatcher != nullptr && KXdispatcher->findmainstackname(KXString(name)) != nullptr;
}
} // namespace

char *KXStack::pastename(const char *name, bool (*taken)(const char *, void *), void *context)
{
    const char *base = (name != nullptr && *name != '\0') ? name : "Unnamed";
    size_t size = strlen(base) + 32;
    char *buffer = new char[size];
    snprintf(buffer, size, "Copy of %s", base);
    for (uint32_t i = 2; taken(buffer, context); i++)
        snprintf(buffer, size, "Copy (%u) of %s", i, base);
    return buffer;
}

void KXStack::paste()
{
    if (name == nullptr || dispatcherknows(name, nullptr)) {
        char *newname = pastename(name, dispatcherknows, nullptr);
        setname_cstring(newname);
        delete[] newname;
    }
    if (KXdispatcher != nullptr) {
        parent = KXdispatcher->gethome() != nullptr ? static_cast<KXObject *>(KXdispatcher->gethome())
                                                    : static_cast<KXObject *>(KXdispatcher);
        KXdispatcher->appendstack(this);
    }
    if (KXdefaultstackptr != nullptr && KXdefaultstackptr != this) {
        // Centred on the default stack's window.
        const KXRectangle &d = KXdefaultstackptr->getrect();
        rect.x = (int16_t)(d.x + ((int32_t)d.width - (int32_t)rect.width) / 2);
        rect.y = (int16_t)(d.y + ((int32_t)d.height - (int32_t)rect.height) / 2);
    }
    open();
}

// ---- Files ----

char *KXStack::resolve_filename(const char *fname)
{
    if (fname == nullptr)
        return KXU_newcopy("");
    size_t l = strlen(fname);
    bool relative = l != 0 && fname[0] != '/' && !(l > 1 && fname[1] == ':');
    const char *base = filename;
    if (base == nullptr && !ismainstack())
        base = static_cast<KXStack *>(parent)->getfilename();
    if (relative && base != nullptr) {
        const char *slash = strrchr(base, '/');
        if (slash != nullptr) {
            const char *rest = fname;
            if ((rest[0] == '.' && (rest[1] == '/' || rest[1] == '\\')))
                rest += 2;
            std::string path(base, (size_t)(slash - base + 1));
            path += rest;
            struct stat st;
            if (stat(path.c_str(), &st) == 0)
                return KXU_newcopy(path.c_str());
        }
    }
    return KXU_newcopy(fname);
}
