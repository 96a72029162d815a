// The base screen device: the answers of a machine without a user interface, the pending-message
// queue with its timers, the event wait, the delivery of user signals and termination requests,
// window geometry texts and the beep-sound choice.
#include "uidc.h"

#include "card.h"
#include "dispatch.h"
#include "execpoint.h"
#include "handler.h"
#include "messagenames.h"
#include "moving.h"
#include "numconv.h"
#include "object.h"
#include "osservices.h"
#include "parameter.h"
#include "scriptcontext.h"
#include "stack.h"
#include "util.h"
#include "variable.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <sys/select.h>

KXUIDC *KXscreen = nullptr;
bool KXquit = false;
int KXretcode = 0;
double KXmaxwait = 60.0;
uint16_t KXsyncrate = 9;
uint16_t KXmovespeed = 200;

namespace
{

// Any non-null address that no platform operation receives back in the base device.
char placeholder_storage;

template <class T> T *placeholder()
{
    return reinterpret_cast<T *>(&placeholder_storage);
}

const char beep_system[] = "system";
const char beep_internal[] = "internal";

// A new[] copy of a text, or null when memory runs out.
char *copytext(const char *s)
{
    size_t n = strlen(s);
    char *c = new (std::nothrow) char[n + 1];
    if (c != nullptr)
        memcpy(c, s, n + 1);
    return c;
}

// A parameter whose value is the text, which is freed (new[]) once copied in.
KXParameter *textparameter(char *text)
{
    KXParameter *p = new (std::nothrow) KXParameter;
    if (p != nullptr)
        p->value.assign_string(KXString(text, uint32_t(strlen(text))));
    delete[] text;
    return p;
}

// Waits up to the given seconds for socket or command-input activity. No socket layer is linked,
// so this only sleeps; a signal ends the sleep early so that it is served at once. True when a
// descriptor had work (never, for now).
bool pollsockets(double seconds)
{
    if (!(seconds > 0.0))
        return false;
    if (seconds > KXmaxwait)
        seconds = KXmaxwait;
    struct timeval tv;
    tv.tv_sec = time_t(seconds);
    tv.tv_usec = suseconds_t((seconds - double(tv.tv_sec)) * 1000000.0);
    select(0, nullptr, nullptr, nullptr, &tv);
    return false;
}

// The current card of the default stack: the receiver of signals and termination requests.
KXCard *signalcard()
{
    if (KXdefaultstackptr == nullptr)
        return nullptr;
    return KXdefaultstackptr->getcurcard();
}

} // namespace

// ---- construction ----

KXUIDC::KXUIDC()
    : messages(nullptr), nmessages(0), maxmessages(0), messageid(0), moving(nullptr), lastmovetime(0.0),
      colors(nullptr), colornames(nullptr), colorallocs(nullptr), ncolors(0), colorsread(false),
      white_pixel(), black_pixel(), gray_pixel(), background_pixel(), fixedshifts(), beepsound(nullptr),
      lockmods(0)
{
}

KXUIDC::~KXUIDC()
{
    while (nmessages != 0)
        cancelmessageindex(uint16_t(nmessages - 1), true);
    delete[] messages;
    messages = nullptr;
    maxmessages = 0;
    for (int16_t i = 0; i < ncolors; i++)
        delete[] colornames[i];
    delete[] colornames;
    delete[] colors;
    delete[] colorallocs;
}

// ---- the headless answers ----

bool KXUIDC::hasfeature(KXPlatformFeature)
{
    return false;
}
void KXUIDC::setstatus(const char *) {}
int KXUIDC::textwidth(KXFontStruct *, const char *, uint16_t, bool)
{
    return 0;
}
bool KXUIDC::open()
{
    return true;
}
bool KXUIDC::close(bool)
{
    return true;
}
const char *KXUIDC::getdisplayname()
{
    return "";
}
void KXUIDC::resetcursors() {}
void KXUIDC::setcursor(KXWindowptr, KXCursor *) {}
void KXUIDC::grabpointer(KXWindowptr) {}
void KXUIDC::ungrabpointer() {}
uint16_t KXUIDC::getwidth()
{
    return 1;
}
uint16_t KXUIDC::getheight()
{
    return 1;
}
uint16_t KXUIDC::getwidthmm()
{
    return 1;
}
uint16_t KXUIDC::getheightmm()
{
    return 1;
}
uint16_t KXUIDC::getmaxpoints()
{
    return 1;
}
uint16_t KXUIDC::getvclass()
{
    return 1;
}
uint16_t KXUIDC::getdepth()
{
    return 0;
}
uint16_t KXUIDC::getrealdepth()
{
    return 0;
}

uint16_t KXUIDC::getdisplays(const KXDisplay *&displays)
{
    displays = nullptr;
    return 0;
}

const KXDisplay *KXUIDC::getnearestdisplay(const KXRectangle &rect)
{
    const KXDisplay *displays = nullptr;
    uint16_t count = getdisplays(displays);
    if (count == 0 || displays == nullptr)
        return nullptr;
    const KXDisplay *best = nullptr;
    int64_t bestarea = 0;
    const KXDisplay *nearest = nullptr;
    int64_t nearestdistance = 0;
    int64_t cx = int64_t(rect.x) + rect.width / 2;
    int64_t cy = int64_t(rect.y) + rect.height / 2;
    for (uint16_t i = 0; i < count; i++) {
        const KXRectangle &w = displays[i].workarea;
        int64_t left = rect.x > w.x ? rect.x : w.x;
        int64_t top = rect.y > w.y ? rect.y : w.y;
        int64_t right = std::min(int64_t(rect.x) + rect.width, int64_t(w.x) + w.width);
        int64_t bottom = std::min(int64_t(rect.y) + rect.height, int64_t(w.y) + w.height);
        int64_t area = (right > left && bottom > top) ? (right - left) * (bottom - top) : 0;
        if (area > bestarea) {
            bestarea = area;
            best = &displays[i];
        }
        int64_t ddx = cx - (int64_t(w.x) + w.width / 2);
        int64_t ddy = cy - (int64_t(w.y) + w.height / 2);
        int64_t distance = ddx * ddx + ddy * ddy;
        if (nearest == nullptr || distance < nearestdistance) {
            nearest = &displays[i];
            nearestdistance = distance;
        }
    }
    return best != nullptr ? best : nearest;
}

void KXUIDC::openwindow(KXWindowptr, bool) {}
void KXUIDC::closewindow(KXWindowptr) {}
void KXUIDC::destroywindow(KXWindowptr &) {}
void KXUIDC::raisewindow(KXWindowptr) {}
void KXUIDC::iconifywindow(KXWindowptr) {}
void KXUIDC::uniconifywindow(KXWindowptr) {}
void KXUIDC::setname(KXWindowptr, const char *) {}
void KXUIDC::setcmap(KXStack *) {}
void KXUIDC::sync(KXWindowptr) {}
void KXUIDC::flush(KXWindowptr) {}
void KXUIDC::beep() {}
void KXUIDC::setinputfocus(KXWindowptr) {}
void KXUIDC::freepixmap(drawable *&) {}
drawable *KXUIDC::createpixmap(uint16_t, uint16_t, uint16_t, bool)
{
    return placeholder<drawable>();
}
bool KXUIDC::lockpixmap(drawable *, void *&, uint32_t &)
{
    return false;
}
void KXUIDC::unlockpixmap(drawable *, void *, uint32_t) {}
drawable *KXUIDC::createstipple(uint16_t, uint16_t, uint32_t *)
{
    return placeholder<drawable>();
}

bool KXUIDC::getwindowgeometry(KXWindowptr, KXRectangle &rect)
{
    KXU_set_rect(rect, 0, 0, 32, 32);
    return true;
}

bool KXUIDC::getpixmapgeometry(drawable *, uint16_t &width, uint16_t &height, uint16_t &depth)
{
    width = 32;
    height = 32;
    depth = 8;
    return true;
}

KXContext *KXUIDC::createcontext(drawable *, KXBitmap *)
{
    return nullptr;
}
KXContext *KXUIDC::createcontext(drawable *, bool, bool)
{
    return nullptr;
}
KXContext *KXUIDC::creatememorycontext(uint16_t, uint16_t, bool, bool)
{
    return nullptr;
}
void KXUIDC::freecontext(KXContext *) {}
void KXUIDC::setgraphicsexposures(bool, KXStack *) {}
void KXUIDC::copyarea(drawable *, drawable *, int, int16_t, int16_t, uint16_t, uint16_t, int16_t, int16_t,
                      uint32_t)
{
}
void KXUIDC::copyplane(drawable *, drawable *, int16_t, int16_t, uint16_t, uint16_t, int16_t, int16_t,
                       uint32_t, uint32_t)
{
}

// The raster record belongs to the drawing layer, which is not linked yet: without it no raster
// can be made, and callers treat a null raster as nothing to draw.
KXBitmap *KXUIDC::createimage(uint16_t, uint16_t, uint16_t, bool, uint8_t, bool, bool)
{
    return nullptr;
}
void KXUIDC::fiximagecolors(KXBitmap *) {}
void KXUIDC::unfiximagecolors(KXBitmap *) {}
void KXUIDC::destroyimage(KXBitmap *) {}
KXBitmap *KXUIDC::copyimage(KXBitmap *, bool)
{
    return nullptr;
}
void KXUIDC::putimage(drawable *, KXBitmap *, int16_t, int16_t, int16_t, int16_t, uint16_t, uint16_t) {}
KXBitmap *KXUIDC::getimage(drawable *, int16_t, int16_t, uint16_t, uint16_t, bool)
{
    return nullptr;
}
void KXUIDC::flipimage(KXBitmap *, int, int) {}

KXCursor *KXUIDC::createcursor(KXImage *, KXImage *, uint16_t, uint16_t, int16_t, int16_t, KXColor *,
                               uint16_t)
{
    return placeholder<KXCursor>();
}
void KXUIDC::freecursor(KXCursor *) {}
KXRegion KXUIDC::createregion()
{
    return placeholder<void>();
}
void KXUIDC::destroyregion(KXRegion) {}
void KXUIDC::unionrectwithregion(const KXRectangle &, KXRegion, KXRegion) {}
void KXUIDC::subtractregion(KXRegion, KXRegion, KXRegion) {}
uint32_t KXUIDC::dtouint4(drawable *)
{
    return 1;
}

bool KXUIDC::uint4topixmap(uint32_t, drawable *&pixmap)
{
    pixmap = placeholder<drawable>();
    return true;
}

bool KXUIDC::uint4towindow(uint32_t, drawable *&window)
{
    window = placeholder<drawable>();
    return true;
}

void KXUIDC::getbeep(Properties, KXExecPoint &ep)
{
    ep.clear();
}
void KXUIDC::setbeep(Properties, int32_t) {}
void KXUIDC::getvendorstring(KXExecPoint &ep)
{
    ep.clear();
}
uint16_t KXUIDC::getpad()
{
    return 32;
}
drawable *KXUIDC::getroot()
{
    return placeholder<drawable>();
}
KXImage *KXUIDC::snapshot(const KXRectangle &, uint32_t, const char *, KXImage *)
{
    return nullptr;
}
void KXUIDC::enablebackdrop(bool) {}
void KXUIDC::disablebackdrop(bool) {}
void KXUIDC::configurebackdrop(const KXColor &, drawable *, KXImage *) {}
void KXUIDC::assignbackdrop(Window_mode, KXWindowptr) {}
void KXUIDC::hidemenu() {}
void KXUIDC::hidetaskbar() {}
void KXUIDC::showmenu() {}
void KXUIDC::showtaskbar() {}
void KXUIDC::checklock() {}
bool KXUIDC::rawalloccolor(KXColor &)
{
    return true;
}
void KXUIDC::rawfreecolor(KXColor &) {}
void KXUIDC::rawquerycolors(KXColor *, uint16_t) {}
void KXUIDC::rawquerycolor(KXColor &) {}
void KXUIDC::rawcreatecmap() {}
void KXUIDC::rawstorecolors() {}
void KXUIDC::getpaletteentry(uint32_t, KXColor &) {}
bool KXUIDC::matchcolor(KXColor &, bool)
{
    return true;
}
void KXUIDC::alloccolor(KXColor &, bool) {}
void KXUIDC::freecolor(KXColor &) {}
void KXUIDC::querycolor(KXColor &, bool) {}
KXColor *KXUIDC::getaccentcolors()
{
    return nullptr;
}
void KXUIDC::boundrect(KXRectangle &, bool, Window_mode) {}
void KXUIDC::expose() {}
bool KXUIDC::abortkey()
{
    return false;
}
void KXUIDC::waitconfigure(KXWindowptr) {}
void KXUIDC::waitreparent(KXWindowptr) {}
void KXUIDC::waitfocus() {}
void KXUIDC::querymouse(int16_t &, int16_t &) {}
uint16_t KXUIDC::querymods()
{
    return 0;
}
void KXUIDC::setmouse(int16_t, int16_t) {}

bool KXUIDC::getmouse(uint16_t, bool &abort)
{
    abort = false;
    return false;
}

bool KXUIDC::getmouseclick(uint16_t, bool &abort)
{
    abort = false;
    return false;
}

void KXUIDC::flushevents(uint8_t) {}

// Rebuilding a menu bar needs the menu buttons of its group; without them there is nothing to
// rebuild.
void KXUIDC::updatemenubar(bool) {}

bool KXUIDC::istripleclick()
{
    return false;
}
void KXUIDC::getkeysdown(KXExecPoint &ep)
{
    ep.clear();
}
uint8_t KXUIDC::getkeyboardcharset()
{
    return 0;
}
void KXUIDC::setkeyboardcharset(uint8_t) {}
uint8_t KXUIDC::fontnametocharset(const char *)
{
    return 0;
}

char *KXUIDC::charsettofontname(uint8_t, const char *fontname)
{
    return fontname != nullptr ? copytext(fontname) : nullptr;
}

void KXUIDC::clearIME(KXWindowptr) {}
void KXUIDC::openIME() {}
void KXUIDC::activateIME(bool) {}
void KXUIDC::closeIME() {}
void KXUIDC::seticon(uint32_t) {}
void KXUIDC::seticonmenu(const char *) {}
void KXUIDC::enactraisewindows() {}

// The null printer needs the printer base of the drawing layer; until it is linked there is no
// printer to hand out.
KXPrinter *KXUIDC::createprinter()
{
    return nullptr;
}

void KXUIDC::listprinters(KXExecPoint &ep)
{
    ep.clear();
}
int32_t KXUIDC::getsoundvolume()
{
    return 0;
}
void KXUIDC::setsoundvolume(int32_t) {}
void KXUIDC::startplayingsound(IO_header *, KXObject *, bool, int32_t) {}
void KXUIDC::stopplayingsound() {}
bool KXUIDC::ownsselection()
{
    return false;
}
bool KXUIDC::setselection(KXPasteboard *)
{
    return false;
}
KXPasteboard *KXUIDC::getselection()
{
    return nullptr;
}
void KXUIDC::flushclipboard() {}
bool KXUIDC::ownsclipboard()
{
    return false;
}
bool KXUIDC::setclipboard(KXPasteboard *)
{
    return false;
}
KXPasteboard *KXUIDC::getclipboard()
{
    return nullptr;
}
KXDragAction KXUIDC::dodragdrop(KXPasteboard *, KXDragAction, KXImage *, const KXPoint *)
{
    return 0;
}
KXScriptEnvironment *KXUIDC::createscriptenvironment(const char *)
{
    return nullptr;
}
void KXUIDC::getcmasks(uint32_t &, uint32_t &, uint32_t &) {}

// ---- the pending-message queue ----

namespace
{

// Appends an entry, growing the array by exactly one when full. False when the queue holds the
// most entries its 16-bit count allows or memory ran out.
bool appendentry(KXPendingMessage *&messages, uint16_t &nmessages, uint16_t &maxmessages,
                 const KXPendingMessage &entry)
{
    if (nmessages == maxmessages) {
        if (maxmessages == UINT16_MAX)
            return false;
        KXPendingMessage *grown = new (std::nothrow) KXPendingMessage[maxmessages + 1];
        if (grown == nullptr)
            return false;
        for (uint16_t i = 0; i < nmessages; i++)
            grown[i] = messages[i];
        delete[] messages;
        messages = grown;
        maxmessages++;
    }
    messages[nmessages++] = entry;
    return true;
}

} // namespace

void KXUIDC::addtimer(KXObject *object, const char *message, uint16_t delay)
{
    double due = KXS_time() + delay / 1000.0;
    for (uint16_t i = 0; i < nmessages; i++)
        if (messages[i].object == object && messages[i].message == message) {
            messages[i].time = due;
            return;
        }
    KXPendingMessage entry = {object, message, due, nullptr, 0, nullptr};
    appendentry(messages, nmessages, maxmessages, entry);
}

void KXUIDC::addmessage(KXObject *object, char *message, double time, KXParameter *params)
{
    KXPendingMessage entry = {object, message, time, params, messageid + 1, message};
    if (!appendentry(messages, nmessages, maxmessages, entry)) {
        // The queue is full: the message is refused and no id is handed out.
        KXParameter::deletelist(params);
        delete[] message;
        if (KXresult != nullptr)
            KXresult->value.assign_empty();
        return;
    }
    messageid++;
    if (KXresult != nullptr) {
        char buffer[16];
        int n = snprintf(buffer, sizeof buffer, "%u", messageid);
        KXresult->value.assign_string(KXString(buffer, uint32_t(n)));
    }
}

void KXUIDC::delaymessage(KXObject *object, char *message, char *param1, char *param2)
{
    KXParameter *params = nullptr;
    if (param1 != nullptr) {
        params = textparameter(param1);
        if (param2 != nullptr) {
            KXParameter *second = textparameter(param2);
            if (params != nullptr)
                params->next = second;
            else
                delete second;
        }
    } else
        delete[] param2;
    KXPendingMessage entry = {object, message, KXS_time(), params, messageid + 1, message};
    if (!appendentry(messages, nmessages, maxmessages, entry)) {
        KXParameter::deletelist(params);
        delete[] message;
        return;
    }
    messageid++;
}

void KXUIDC::cancelmessageindex(uint16_t index, bool dofree)
{
    if (index >= nmessages)
        return;
    if (dofree) {
        KXParameter::deletelist(messages[index].params);
        delete[] messages[index].ownedmessage;
    }
    for (uint16_t i = index; i + 1 < nmessages; i++)
        messages[i] = messages[i + 1];
    nmessages--;
}

void KXUIDC::cancelmessageobject(KXObject *object, const char *message)
{
    uint16_t i = 0;
    while (i < nmessages) {
        if (messages[i].object == object && (message == nullptr || messages[i].message == message))
            cancelmessageindex(i, true);
        else
            i++;
    }
}

void KXUIDC::cancelmessageid(uint32_t id)
{
    if (id == 0)
        return;
    for (uint16_t i = 0; i < nmessages; i++)
        if (messages[i].id == id) {
            cancelmessageindex(i, true);
            return;
        }
}

bool KXUIDC::handlepending(double &curtime, double &eventtime, bool dispatch)
{
    uint16_t handled = 0;
    bool fired = false;
    while (handled < nmessages) {
        // The entry due first; the one queued first wins a tie.
        int32_t chosen = -1;
        for (uint16_t i = 0; i < nmessages; i++) {
            if (!dispatch && messages[i].id != 0)
                continue;
            if (chosen < 0 || messages[i].time < messages[chosen].time)
                chosen = i;
        }
        if (chosen < 0)
            break;
        KXPendingMessage &entry = messages[chosen];
        if (entry.time > curtime) {
            if (entry.time < eventtime)
                eventtime = entry.time;
            break;
        }
        handled++;
        if (!dispatch && entry.message != nullptr &&
            (entry.message == KXM_idle || strcmp(entry.message, KXM_idle) == 0)) {
            // Idle messages wait for a dispatching pass.
            entry.time = curtime + KXidleRate / 1000.0;
            continue;
        }
        // Out of the queue before the handler runs: a nested wait cannot fire it again, and the
        // object may re-arm a timer of the same name.
        KXObject *object = entry.object;
        const char *message = entry.message;
        KXParameter *params = entry.params;
        char *owned = entry.ownedmessage;
        cancelmessageindex(uint16_t(chosen), false);
        KXSaveprops saved;
        KXU_saveprops(saved);
        KXU_resetprops(false);
        if (object != nullptr)
            object->timer(message, params);
        KXU_restoreprops(saved);
        KXParameter::deletelist(params);
        delete[] owned;
        curtime = KXS_time();
        fired = true;
    }
    if (moving != nullptr)
        handlemoves(curtime, eventtime);
    // No socket layer is linked: sockets never need attention before the longest wait.
    double sockettime = curtime + KXmaxwait;
    if (sockettime < eventtime)
        eventtime = sockettime;
    return fired;
}

void KXUIDC::listmessages(KXExecPoint &ep)
{
    std::string text;
    bool first = true;
    char *numbuffer = nullptr;
    uint32_t numsize = 0;
    for (uint16_t i = 0; i < nmessages; i++) {
        const KXPendingMessage &entry = messages[i];
        if (entry.id == 0)
            continue;
        if (!first)
            text += '\n';
        first = false;
        char idtext[16];
        snprintf(idtext, sizeof idtext, "%u", entry.id);
        text += idtext;
        text += ',';
        uint32_t n = KXU_r8tos(numbuffer, numsize, entry.time, 6, 6, 0);
        text.append(numbuffer, n);
        text += ',';
        if (entry.message != nullptr)
            text += entry.message;
        text += ',';
        if (entry.object != nullptr) {
            KXExecPoint idep(ep);
            if (entry.object->getprop(0, P_LONG_ID, idep, KXString(), false) == ES_NORMAL) {
                idep.tos();
                if (idep.getformat() != VF_ARRAY)
                    text.append(idep.getsvalue().sptr != nullptr ? idep.getsvalue().sptr : "",
                                idep.getsvalue().length);
            }
        }
    }
    delete[] numbuffer;
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

void KXUIDC::siguser()
{
    while (KXsiguser1 > 0) {
        KXsiguser1 = uint16_t(KXsiguser1 - 1);
        KXCard *card = signalcard();
        if (card != nullptr)
            card->message(KXM_signal, KXString("1", 1));
    }
    while (KXsiguser2 > 0) {
        KXsiguser2 = uint16_t(KXsiguser2 - 1);
        KXCard *card = signalcard();
        if (card != nullptr)
            card->message(KXM_signal, KXString("2", 1));
    }
    // Termination requests: the card may refuse (handled), accept (passed) or ignore them.
    while (KXtermrequests > 0 && !KXquit) {
        KXtermrequests = KXtermrequests - 1;
        KXCard *card = signalcard();
        Exec_stat stat = ES_NOT_HANDLED;
        KXHandler::gotpass = false;
        if (card != nullptr)
            stat = card->message(KXM_shut_down_request);
        if (stat == ES_NORMAL)
            continue;
        // A handler that passed it: the path reports the pass, or nobody else took it.
        if (stat == ES_PASS || (stat == ES_NOT_HANDLED && KXHandler::gotpass)) {
            card = signalcard();
            if (card != nullptr)
                card->message(KXM_shut_down);
            KXquit = true;
        } else {
            fprintf(stderr, "%s exiting on signal %d\n", KXcmd != nullptr ? KXcmd : "", SIGTERM);
            KXretcode = 1;
            KXquit = true;
        }
    }
}

bool KXUIDC::wait(double duration, bool dispatch, bool anyevent)
{
    double now = KXS_time();
    if (!(duration > 0.0))
        duration = 0.0;
    double deadline = now + duration;
    double curtime = now;
    bool done = false;
    do {
        double eventtime = deadline;
        bool fired = handlepending(curtime, eventtime, dispatch);
        siguser();
        if (KXquit)
            return true;
        if (eventtime > curtime) {
            done = pollsockets(fired ? 0.0 : eventtime - curtime);
            curtime = KXS_time();
        }
        if (!(deadline > curtime) || (anyevent && (fired || done)))
            break;
    } while (true);
    return false;
}

// ---- geometry texts ----

namespace
{

// Reads an optional sign and decimal digits; a sign alone reads as 0. False when nothing was
// consumed. Values beyond 32 bits are held at the limit.
bool readnumber(const char *&p, int32_t &value)
{
    const char *start = p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < INT32_MAX)
            n = n * 10 + (*p - '0');
        p++;
    }
    if (n > INT32_MAX)
        n = INT32_MAX;
    value = int32_t(negative ? -n : n);
    return p != start;
}

} // namespace

bool KXUIDC::position(const char *geometry, KXRectangle &rect)
{
    if (geometry == nullptr || *geometry == '\0')
        return false;
    const char *p = geometry;
    if (*p == '=')
        p++;
    int32_t n;
    if (*p != '+' && *p != '-' && *p != 'x') {
        if (!readnumber(p, n))
            return false;
        rect.width = uint16_t(n);
    }
    if (*p == 'x' || *p == 'X') {
        p++;
        if (!readnumber(p, n))
            return false;
        rect.height = uint16_t(n);
    }
    if (*p == '+' || *p == '-') {
        bool fromright = *p++ == '-';
        if (!readnumber(p, n))
            return false;
        rect.x = int16_t(fromright ? int32_t(getwidth()) - n - rect.width : n);
        if (*p == '+' || *p == '-') {
            bool frombottom = *p++ == '-';
            if (!readnumber(p, n))
                return false;
            rect.y = int16_t(frombottom ? int32_t(getheight()) - n - rect.height : n);
        }
    }
    return *p == '\0';
}

void KXUIDC::getfixed(uint16_t &rs, uint16_t &gs, uint16_t &bs, uint16_t &rw, uint16_t &gw, uint16_t &bw)
{
    rs = fixedshifts[0];
    gs = fixedshifts[1];
    bs = fixedshifts[2];
    rw = fixedshifts[3];
    gw = fixedshifts[4];
    bw = fixedshifts[5];
}

const char *KXUIDC::getbeepsound()
{
    return beepsound != nullptr ? beepsound : beep_system;
}

bool KXUIDC::setbeepsound(const char *sound)
{
    if (sound == nullptr)
        return false;
    if (strcasecmp(sound, beep_internal) == 0)
        beepsound = beep_internal;
    else if (strcasecmp(sound, beep_system) == 0)
        beepsound = beep_system;
    else
        return false;
    return true;
}

// ---- the services message delivery calls ----

void KXscreen_addtimer(KXObject *object, const char *message, uint16_t delay)
{
    if (KXscreen != nullptr)
        KXscreen->addtimer(object, message, delay);
}

void KXscreen_cancelmessageobject(KXObject *object, const char *message)
{
    if (KXscreen != nullptr)
        KXscreen->cancelmessageobject(object, message);
}

void KXscreen_delaymessage(KXObject *object, char *message, char *param1, char *param2)
{
    if (KXscreen != nullptr)
        KXscreen->delaymessage(object, message, param1, param2);
    else {
        delete[] message;
        delete[] param1;
        delete[] param2;
    }
}

bool KXscreen_abortkey()
{
    return KXscreen != nullptr && KXscreen->abortkey();
}

void KXscreen_flush(KXStack *stack)
{
    if (KXscreen != nullptr && stack != nullptr)
        KXscreen->flush(stack->getw());
}
