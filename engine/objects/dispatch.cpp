// The dispatcher: root of the message path, owner of the main stacks, root property defaults
// and lookups across all main stacks.
#include "dispatch.h"

#include "card.h"
#include "control.h"
#include "error.h"
#include "execpoint.h"
#include "fontlist.h"
#include "handler.h"
#include "kindhooks.h"
#include "proptable.h"
#include "scriptcontext.h"
#include "stack.h"
#include "uidc.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <sys/resource.h>
#include <vector>

KXStackFileHooks KXstackfilehooks = {};

namespace
{

// The stack-password key text while no creator text is set.
const char kCreator[] = "KINETRIX";

bool namematches(KXObject *object, const KXString &name)
{
    const char *n = object->getname();
    return n != nullptr && KXString(n).equalnocase(name);
}

// The stack itself or one of its substacks with that id.
KXStack *stackwithid(KXStack *mainstack, uint32_t id)
{
    if (mainstack->getid() == id)
        return mainstack;
    KXStack *sub = mainstack->getsubstacks();
    if (sub != nullptr) {
        for (KXStack *s : KXRing(sub)) {
            if (s->getid() == id)
                return s;
        }
    }
    return nullptr;
}

KXStack *substackwithname(KXStack *mainstack, const KXString &name)
{
    KXStack *sub = mainstack->getsubstacks();
    if (sub != nullptr) {
        for (KXStack *s : KXRing(sub)) {
            if (namematches(s, name))
                return s;
        }
    }
    return nullptr;
}

// An object of that kind and id in the stack.
KXObject *objectwithid(KXStack *stack, Chunk_term type, uint32_t id)
{
    switch (type) {
    case CT_STACK:
        return stack->getid() == id ? stack : nullptr;
    case CT_CARD:
        return stack->getcardid(id);
    case CT_AUDIO_CLIP:
    case CT_VIDEO_CLIP:
        return stack->getAVid(type, id);
    default:
        if (type >= CT_GROUP)
            return stack->getcontrolid(type, id, true);
        return nullptr;
    }
}

} // namespace

KXDispatch::KXDispatch()
{
    setname_cstring("dispatch");
    flags = 0;
    // The screen device delivers its windows' events here from now on.
    KXwindowclient = this;
}

KXDispatch::~KXDispatch()
{
    // The home stack goes last.
    while (stacks != nullptr) {
        KXStack *last = static_cast<KXStack *>(stacks->prev());
        last->remove(stacks);
        delete last;
    }
    while (panels != nullptr) {
        KXStack *last = static_cast<KXStack *>(panels->prev());
        last->remove(panels);
    }
    for (KXObject *image : imagecache)
        delete image;
    imagecache.clear();
    delete[] startdir;
    delete[] enginedir;
    delete[] creator;
    delete fonts;
    // The stacks' windows went above, still telling this dispatcher their events.
    if (KXwindowclient == this)
        KXwindowclient = nullptr;
}

// ---- the end of the message path ----

Exec_stat KXDispatch::handle(Handler_type type, const char *mess, KXParameter *params, bool, bool)
{
    if (KXO_recursiontoodeep()) {
        KXE_execerror(EE_RECURSION, 0, 0);
        KXerrorptr = gethome();
        return ES_ERROR;
    }
    Exec_stat stat = ES_NOT_HANDLED;
    bool passed = false;
    if (KXbackscripts != nullptr) {
        KXObjectList *entry = KXbackscripts;
        do {
            // The next entry is taken first: a handler may add entries behind this one.
            KXObjectList *nextentry = entry->next();
            if (!entry->getremoved() && entry->getobject() != nullptr) {
                stat = entry->getobject()->handle(type, mess, params, false, false);
                if (stat != ES_PASS && stat != ES_NOT_HANDLED)
                    return stat;
                if (stat == ES_PASS)
                    passed = true;
            }
            entry = nextentry;
        } while (KXbackscripts != nullptr && entry != KXbackscripts);
    }
    if (KXmessagemessages && stat != ES_PASS && KXtargetptr != nullptr)
        KXtargetptr->sendmessage(type, mess, false);
    return passed ? ES_PASS : stat;
}

// ---- root property defaults ----

namespace
{

// The pixel (its lowest 24 bits) of the screen device's background colour, of its white for the
// top pixel, of its black for the others.
Exec_stat get_devicepixel(KXPropCall &c)
{
    uint32_t pixel = c.which == P_BACKGROUNDPIXEL ? KXscreen->getbackground().pixel
                     : c.which == P_TOPPIXEL      ? KXscreen->getwhite().pixel
                                                  : KXscreen->getblack().pixel;
    c.ep.setuint(pixel & 0xFFFFFFu);
    return ES_NORMAL;
}

// The root defaults that objects inherit; the dispatcher has no other property. Setting is not
// dispatched through the table: the dispatcher accepts every setting and ignores it.
// clang-format off
const KXPropRow dispatchrows[] = {
    // The pixels of the screen device's standard colours.
    KXP_rules("foregroundpixel", P_FOREGROUNDPIXEL, get_devicepixel, nullptr),
    KXP_rules("backgroundpixel", P_BACKGROUNDPIXEL, get_devicepixel, nullptr),
    KXP_rules("hilitepixel", P_HILITEPIXEL, get_devicepixel, nullptr),
    KXP_rules("fourthpixel", P_FOURTHPIXEL, get_devicepixel, nullptr),
    KXP_rules("toppixel", P_TOPPIXEL, get_devicepixel, nullptr),
    KXP_rules("bottompixel", P_BOTTOMPIXEL, get_devicepixel, nullptr),
    KXP_rules("shadowpixel", P_SHADOWPIXEL, get_devicepixel, nullptr),
    KXP_rules("focuspixel", P_FOCUSPIXEL, get_devicepixel, nullptr),
    KXP_constant("foregroundcolor", P_FOREGROUNDCOLOR, "black"),
    KXP_constant("backgroundcolor", P_BACKGROUNDCOLOR, "white"),
    KXP_constant("hilitecolor", P_HILITECOLOR, "white"),
    KXP_constant("bordercolor", P_BORDERCOLOR, "black"),
    KXP_constant("topcolor", P_TOPCOLOR, "black"),
    KXP_constant("bottomcolor", P_BOTTOMCOLOR, "black"),
    KXP_constant("shadowcolor", P_SHADOWCOLOR, "black"),
    KXP_constant("focuscolor", P_FOCUSCOLOR, "black"),
    KXP_constant("foregroundpattern", P_FOREGROUNDPATTERN, ""),
    KXP_constant("backgroundpattern", P_BACKGROUNDPATTERN, ""),
    KXP_constant("hilitepattern", P_HILITEPATTERN, ""),
    KXP_constant("borderpattern", P_BORDERPATTERN, ""),
    KXP_constant("toppattern", P_TOPPATTERN, ""),
    KXP_constant("bottompattern", P_BOTTOMPATTERN, ""),
    KXP_constant("shadowpattern", P_SHADOWPATTERN, ""),
    KXP_constant("focuspattern", P_FOCUSPATTERN, ""),
    KXP_constant("textalign", P_TEXTALIGN, "left"),
    KXP_constant("textfont", P_TEXTFONT, "helvetica"),
    KXP_constnumber("textheight", P_TEXTHEIGHT, 18),
    KXP_constnumber("textsize", P_TEXTSIZE, 14),
    KXP_constant("textstyle", P_TEXTSTYLE, "plain"),
};
// clang-format on

} // namespace

const KXPropTable &KXDispatch::proptable() const
{
    static const KXPropTable table(dispatchrows, nullptr);
    return table;
}

Exec_stat KXDispatch::setprop(uint32_t, Properties, KXExecPoint &, const KXString &, const KXString &, bool)
{
    return ES_NORMAL;
}

// ---- the rings of main stacks and panels ----

void KXDispatch::appendstack(KXStack *stack)
{
    if (stack != nullptr)
        stack->appendto(stacks);
}

void KXDispatch::removestack(KXStack *stack)
{
    if (stack != nullptr && ismainstack(stack))
        stack->remove(stacks);
}

bool KXDispatch::ismainstack(KXStack *stack) const
{
    if (stacks == nullptr || stack == nullptr)
        return false;
    for (KXStack *s : KXRing(stacks)) {
        if (s == stack)
            return true;
    }
    return false;
}

void KXDispatch::destroystack(KXStack *stack, bool unlink)
{
    if (stack == nullptr)
        return;
    if (unlink)
        removestack(stack);
    if (stack == KXstaticdefaultstackptr)
        KXstaticdefaultstackptr = stacks;
    if (stack == KXdefaultstackptr)
        KXdefaultstackptr = KXstaticdefaultstackptr;
    bool oldlock = KXlockmessages;
    KXlockmessages = true;
    delete stack;
    KXlockmessages = oldlock;
}

void KXDispatch::appendpanel(KXStack *stack)
{
    if (stack != nullptr)
        stack->appendto(panels);
}

void KXDispatch::removepanel(KXStack *stack)
{
    if (stack == nullptr || panels == nullptr)
        return;
    for (KXStack *s : KXRing(panels)) {
        if (s == stack) {
            stack->remove(panels);
            return;
        }
    }
}

// ---- lookups ----

KXStack *KXDispatch::findstackid(uint32_t id)
{
    if (id == 0 || stacks == nullptr)
        return nullptr;
    for (KXStack *s : KXRing(stacks)) {
        KXStack *found = stackwithid(s, id);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

KXObject *KXDispatch::getobjid(Chunk_term type, uint32_t id)
{
    if (stacks == nullptr)
        return nullptr;
    for (KXStack *s : KXRing(stacks)) {
        KXObject *found = objectwithid(s, type, id);
        KXStack *sub = s->getsubstacks();
        if (found == nullptr && sub != nullptr) {
            for (KXStack *t : KXRing(sub)) {
                found = objectwithid(t, type, id);
                if (found != nullptr)
                    break;
            }
        }
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

KXObject *KXDispatch::getobjname(Chunk_term type, const KXString &name)
{
    if (stacks == nullptr)
        return type == CT_IMAGE ? cachedimage(name) : nullptr;
    // Clips and controls: each main stack's family in turn.
    if (type != CT_STACK) {
        for (KXStack *s : KXRing(stacks)) {
            KXObject *found = s->getsubstackobjname(type, name);
            if (found != nullptr)
                return found;
        }
        return type == CT_IMAGE ? cachedimage(name) : nullptr;
    }
    for (KXStack *s : KXRing(stacks)) {
        if (namematches(s, name))
            return s;
        KXStack *found = substackwithname(s, name);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

namespace
{

// The most images the URL cache holds (all of them in use), and the largest picture fetched for it.
const size_t IMAGE_CACHE_MOST = 32;
const size_t IMAGE_CACHE_BYTES = size_t(64) << 20;

// Whether a name is a URL the cache fetches: http, https or file, and nothing that could cut or
// stretch what is asked (a NUL byte, a line break, an overlong name).
bool fetchableurl(const KXString &name)
{
    const uint32_t n = name.getlength();
    const char *p = name.getstring();
    if (n == 0 || n > 4096 || memchr(p, '\0', n) != nullptr || memchr(p, '\n', n) != nullptr ||
        memchr(p, '\r', n) != nullptr)
        return false;
    for (const char *scheme : {"http://", "https://", "file:"}) {
        const uint32_t k = uint32_t(strlen(scheme));
        if (n > k && strncasecmp(p, scheme, k) == 0)
            return true;
    }
    return false;
}

} // namespace

KXObject *KXDispatch::cachedimage(const KXString &name)
{
    for (size_t i = 0; i < imagecache.size();) {
        KXObject *image = imagecache[i];
        const KXString own(image->getname());
        if (own.getlength() == name.getlength() && own.equalnocase(name))
            return image;
        if (image->getopened() != 0) {
            i++;
            continue;
        }
        imagecache.erase(imagecache.begin() + std::ptrdiff_t(i));
        delete image;
    }
    // A fetch runs the script's getURL handlers: one that looks up an image by URL again gets
    // nothing rather than fetching without end.
    if (!fetchableurl(name) || fetchingimage || imagecache.size() >= IMAGE_CACHE_MOST)
        return nullptr;
    const std::string url(name.getstring(), name.getlength());
    fetchingimage = true;
    KXObject *image = KXkindhooks.fetchimage(url, IMAGE_CACHE_BYTES);
    fetchingimage = false;
    if (image == nullptr)
        return nullptr;
    imagecache.push_back(image);
    return image;
}

KXStack *KXDispatch::findmainstackname(const KXString &name)
{
    if (stacks == nullptr)
        return nullptr;
    for (KXStack *s : KXRing(stacks)) {
        if (namematches(s, name))
            return s;
    }
    return nullptr;
}

KXStack *KXDispatch::findprecisestack(const char *stackname, const char *mainstackname)
{
    if (stackname == nullptr)
        return nullptr;
    KXString wanted(mainstackname != nullptr ? mainstackname : stackname);
    KXStack *mainstack = findmainstackname(wanted);
    // Not loaded: a main stack may name its file in its stackFiles. The main stacks are taken
    // before any is loaded, as loading adds to their ring.
    if (mainstack == nullptr && stacks != nullptr) {
        std::vector<KXStack *> mainstacks;
        for (KXStack *s : KXRing(stacks))
            mainstacks.push_back(s);
        for (KXStack *s : mainstacks) {
            if (s->findstackfile(wanted) == nullptr)
                continue;
            mainstack = findmainstackname(wanted);
            if (mainstack != nullptr)
                break;
        }
    }
    if (mainstack == nullptr)
        return nullptr;
    if (mainstackname == nullptr)
        return mainstack;
    return substackwithname(mainstack, KXString(stackname));
}

void KXDispatch::getmainstacknames(KXExecPoint &ep)
{
    ep.clear();
    if (stacks == nullptr)
        return;
    std::string text;
    bool first = true;
    for (KXStack *s : KXRing(stacks)) {
        KXExecPoint name(s);
        if (s->getprop(0, P_SHORT_NAME, name, KXString(), false) == ES_NORMAL) {
            name.tos();
            if (!first)
                text += '\n';
            text.append(name.getsvalue().getstring() != nullptr ? name.getsvalue().getstring() : "",
                        name.getsvalue().getlength());
            first = false;
        }
    }
    ep.copysvalue(text.data(), (uint32_t)text.size());
}

// ---- others ----

const char *KXDispatch::getcreator() const
{
    return creator != nullptr ? creator : kCreator;
}

void KXDispatch::addmenu(KXObject *object)
{
    menuobject = object;
}

void KXDispatch::closemenus()
{
    if (menuobject != nullptr)
        menuobject->closemenu(true, true);
}
