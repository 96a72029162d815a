// Apple events within this process: the queue of events a script sent to this engine, the
// handler that offers each event to scripts first ("appleEvent"), the built-in handlers of the
// standard events, the reply and answer bookkeeping, and sending and requesting with the wait
// for the answer.
#include "appleevents.h"

#include "card.h"
#include "dispatch.h"
#include "execpoint.h"
#include "globalsettings.h"
#include "group.h"
#include "messagenames.h"
#include "object.h"
#include "osservices.h"
#include "parameter.h"
#include "paths.h"
#include "processes.h"
#include "stack.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace
{

typedef uint32_t FourCC;

// Packs a four-letter literal into one number, first letter in the highest byte, so code("TEXT")
// is 0x54455854. The array reference of size 5 (four letters and the terminator) rejects literals
// of another length at compile time, and the uint8_t casts keep a byte above 127 from spreading
// its sign over the others.
constexpr FourCC code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// The reverse of code: the shifts run 24, 16, 8, 0, so 0x54455854 gives "TEXT" again.
std::string fourchars(FourCC c)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; i++)
        s[i] = char((c >> (24 - 8 * i)) & 0xFF);
    return s;
}

// Does at run time what code does for literals. It reads four bytes without looking for a
// terminator, so callers check the length first.
FourCC tocode(const char *p)
{
    return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) |
           (uint32_t(uint8_t(p[2])) << 8) | uint32_t(uint8_t(p[3]));
}

// System answers.
const int16_t noErr = 0;
const int16_t userCanceledErr = -128;
const int16_t errAECoercionFail = -1700;
const int16_t errAEDescNotFound = -1701;
const int16_t errAECorruptData = -1702;
// Inside this engine this answer also steers the flow: when DoSpecial returns it, dispatch goes on
// to the built-in handler of an "aevt" event.
const int16_t errAEEventNotHandled = -1708;

const FourCC keyDirectObject = code("----");
const FourCC keyErrorNumber = code("errn");
const FourCC keyErrorString = code("errs");
const FourCC keyProcessSerialNumber = code("psn ");

// A value in an event: its type and bytes (texts and 4-character codes), a number, or a list
// of file paths.
struct Desc {
    // The type decides which of the other fields counts. The default "null" reads as empty text in
    // desctext.
    FourCC type = code("null");
    std::string bytes;
    double number = 0.0;
    std::vector<std::string> files;
};

struct Event {
    FourCC evclass = 0;
    FourCC evid = 0;
    // Counts up from 1 for each event made by newevent; dispatch copies it into the reply.
    int32_t returnid = 0;
    // Makes dispatch build and queue an answer. It stays false on the answer itself, so an answer
    // is not answered in turn.
    bool wantsreply = false;
    std::vector<std::pair<FourCC, Desc>> params;

    // Gives a pointer into params, or null when the key is absent. A later put can move the
    // vector's elements, so the pointer must not be kept across one.
    const Desc *param(FourCC key) const
    {
        for (const auto &p : params)
            if (p.first == key)
                return &p.second;
        return nullptr;
    }
    // Keeps each key unique: a second put with the same key overwrites the value in place, so
    // param has one match to find.
    void put(FourCC key, const Desc &d)
    {
        for (auto &p : params)
            if (p.first == key) {
                p.second = d;
                return;
            }
        params.emplace_back(key, d);
    }
};

Desc textdesc(const std::string &s)
{
    Desc d;
    d.type = code("TEXT");
    d.bytes = s;
    return d;
}

Desc numberdesc(FourCC type, double n)
{
    Desc d;
    d.type = type;
    d.number = n;
    return d;
}

// Owns the events until they are handled, oldest first. Answers travel through the same queue as
// requests, which is why a waiting sender has to keep handling events.
std::deque<std::unique_ptr<Event>> s_queue;
int32_t s_lastreturnid = 0;

// The event a script is handling, valid only while it is offered.
const Event *aePtr = nullptr;
// The reply the script gave with the reply command.
char *replymessage = nullptr;
uint32_t replylength = 0;
// The key under which DoSpecial stores replymessage in the reply event. It is read only while
// replymessage is set, so freereply leaves it alone.
FourCC replykeyword = 0;
// The answer to the last event this engine sent and waits for.
char *AEanswerErr = nullptr;
// A non-null pointer here or in AEanswerErr is the sign that an answer has come, so an answer
// without data has to be stored as an empty string and not as null.
char *AEanswerData = nullptr;

void freereply()
{
    delete[] replymessage;
    replymessage = nullptr;
    replylength = 0;
}

void setresult(const char *text)
{
    KXU_setresult(text);
}

// Looked up anew after a script has run, because a handler may have changed the default stack or
// its card.
KXCard *currentcard()
{
    return KXdefaultstackptr != nullptr ? KXdefaultstackptr->getcurcard() : nullptr;
}

// The direct object as text: 0, or the failure (not there, or not text).
int16_t directtext(const Event &ev, std::string &text)
{
    const Desc *d = ev.param(keyDirectObject);
    if (d == nullptr)
        return errAEDescNotFound;
    if (d->type != code("TEXT"))
        return errAECoercionFail;
    text = d->bytes;
    return noErr;
}

// The value as text by its type; false with the failure for a type that has no text.
bool desctext(const Desc &d, std::string &out)
{
    char buffer[64];
    FourCC t = d.type;
    if (t == code("TEXT")) {
        out = d.bytes;
    } else if (t == code("bool")) {
        out = d.number != 0.0 ? "true" : "false";
    } else if (t == code("doub") || t == code("sing")) {
        // The width of 12 pads short numbers on the left: 1.5 becomes nine spaces followed by
        // "1.5".
        snprintf(buffer, sizeof buffer, "%12.12g", d.number);
        out = buffer;
    } else if (t == code("long") || t == code("shor")) {
        snprintf(buffer, sizeof buffer, "%d", (int)d.number);
        out = buffer;
    } else if (t == code("magn")) {
        snprintf(buffer, sizeof buffer, "%u", (unsigned)d.number);
        out = buffer;
    } else if (t == code("null")) {
        out.clear();
    } else if (t == code("type")) {
        // For "type" values the bytes already hold the four letters, as attribute fills them in.
        out = d.bytes;
    } else if ((t == code("fsrf") || t == code("fss ")) && d.files.size() == 1) {
        out = d.files[0];
    } else {
        snprintf(buffer, sizeof buffer, "unknown type %4.4s", fourchars(t).c_str());
        out = buffer;
    }
    return true;
}

// The attributes of an event that can be read.
bool attribute(const Event &ev, FourCC key, Desc &d)
{
    if (key == code("evcl") || key == code("evid")) {
        d.type = code("type");
        d.bytes = fourchars(key == code("evcl") ? ev.evclass : ev.evid);
        return true;
    }
    if (key == code("rtid")) {
        d = numberdesc(code("long"), ev.returnid);
        return true;
    }
    if (key == code("tran")) {
        d = numberdesc(code("long"), 0);
        return true;
    }
    return false;
}

// Tells attribute keys from parameter keys. It also lists attributes that the function attribute
// cannot supply, such as "from"; these end as "not found" and are not looked up among the
// parameters.
bool isattributekeyword(FourCC key)
{
    static const char *const keys[] = {"addr", "evcl", "evid", "esrc", "inte", "miss",
                                       "optk", "from", "rtid", "timo", "tran"};
    for (const char *k : keys)
        if (key == tocode(k))
            return true;
    return false;
}

// ---- the handlers ----

// Offers the event to scripts first; -1708 lets the standard handlers have it.
int16_t DoSpecial(const Event &ev, Event *reply)
{
    // Answers must reach DoAEAnswer, where the waiting sender's data is stored, so scripts are not
    // offered them.
    if (ev.evclass == code("tsvc") || (ev.evclass == code("aevt") && ev.evid == code("ansr")))
        return errAEEventNotHandled;
    KXCard *card = currentcard();
    if (card == nullptr)
        return errAEEventNotHandled;

    // The event is the one being handled until this returns (a nested event restores the outer).
    struct Current {
        const Event *saved;
        explicit Current(const Event *ev) : saved(aePtr) { aePtr = ev; }
        ~Current() { aePtr = saved; }
    } current(&ev);
    KXParameter *p1 = new KXParameter;
    p1->value.assign_string(KXString(fourchars(ev.evclass).c_str(), 4));
    KXParameter *p2 = new KXParameter;
    p2->value.assign_string(KXString(fourchars(ev.evid).c_str(), 4));
    KXParameter *p3 = new KXParameter;
    // The message carries class, id and an empty third parameter, for example "misc", "dosc" and
    // empty.
    p3->value.assign_empty();
    p1->next = p2;
    p2->next = p3;
    Exec_stat stat = card->message(KXM_apple_event, p1);
    KXParameter::deletelist(p1);

    int16_t answer = errAEEventNotHandled;
    // Any other status means that a script took the event, so the standard handling is skipped
    // unless the answer below is again "not handled".
    if (stat != ES_PASS && stat != ES_NOT_HANDLED) {
        if (stat == ES_ERROR) {
            // The number goes into the reply here, so dispatch finds one present and does not add
            // its own.
            if (reply != nullptr)
                reply->put(keyErrorNumber, numberdesc(code("shor"), errAECorruptData));
            answer = errAECorruptData;
        } else if (replymessage != nullptr) {
            if (reply != nullptr) {
                reply->put(replykeyword, textdesc(std::string(replymessage, replylength)));
                answer = noErr;
            } else {
                // With no sender waiting, the script's reply text has nowhere to go and the event
                // counts as not handled, so an "aevt" event still goes on to its built-in handler.
                answer = errAEEventNotHandled;
            }
        } else {
            answer = noErr;
        }
        freereply();
        return answer;
    }

    // No script took the event, so the engine runs the text itself: "dosc" executes it as
    // statements and answers with the result, "eval" evaluates it as an expression and answers
    // with the value. The current object lives to the end of the function, so the executed text
    // can still ask about this event.
    if (ev.evclass == code("misc") && (ev.evid == code("dosc") || ev.evid == code("eval"))) {
        std::string text;
        int16_t err = directtext(ev, text);
        if (err != noErr)
            return err;
        // The appleEvent handler has run since the card was first fetched, so the card is fetched
        // and checked again.
        card = currentcard();
        if (card == nullptr)
            return errAEEventNotHandled;
        KXExecPoint ep(card);
        std::string value;
        if (ev.evid == code("dosc")) {
            card->domess(text.c_str());
            if (KXresult != nullptr) {
                KXresult->value.fetch(ep);
                // An array, or a value that cannot be turned into text, leaves value empty; the
                // sender then gets empty text and no error.
                if (ep.getformat() != VF_ARRAY && ep.tos() == ES_NORMAL)
                    value.assign(ep.getsvalue().sptr, ep.getsvalue().length);
            }
        } else {
            card->eval(text.c_str(), ep);
            if (ep.getformat() != VF_ARRAY && ep.tos() == ES_NORMAL)
                value.assign(ep.getsvalue().sptr, ep.getsvalue().length);
        }
        if (reply != nullptr)
            reply->put(keyDirectObject, textdesc(value));
        return noErr;
    }
    return errAEEventNotHandled;
}

// Loads and opens each file in turn. A file that fails to load is skipped and the answer is still
// noErr. A direct object that is plain text has no files and gives -1700; KXS_send builds such an
// event when the path does not exist.
int16_t DoOpenDoc(const Event &ev)
{
    const Desc *d = ev.param(keyDirectObject);
    if (d == nullptr)
        return errAEDescNotFound;
    if (d->files.empty())
        return errAECoercionFail;
    for (const std::string &path : d->files) {
        KXStack *stack = nullptr;
        if (KXdispatcher != nullptr && KXdispatcher->loadfile(path.c_str(), stack) == IO_NORMAL &&
            stack != nullptr)
            stack->open();
    }
    return noErr;
}

// A script refuses to quit by handling the request without passing it, which leaves the answer at
// -128. If the request is passed or not handled, or there is no card, the shut-down message is
// sent where a card exists and KXquit is set.
int16_t DoQuitApp(Event *reply)
{
    int16_t answer = userCanceledErr;
    KXCard *card = currentcard();
    Exec_stat stat = card != nullptr ? card->message(KXM_shut_down_request) : ES_NOT_HANDLED;
    if (stat == ES_PASS || stat == ES_NOT_HANDLED) {
        card = currentcard();
        if (card != nullptr)
            card->message(KXM_shut_down);
        KXquit = true;
        answer = noErr;
    }
    // The number is stored even when it is 0. DoAEAnswer takes 0 as no error and goes on to the
    // direct object, so a sender of "quit" gets empty data.
    if (reply != nullptr)
        reply->put(keyErrorNumber, numberdesc(code("shor"), answer));
    return answer;
}

// Printing documents is refused whatever the event holds, with -1708 both as the return value and
// in the reply.
int16_t DoPrintDoc(Event *reply)
{
    if (reply != nullptr)
        reply->put(keyErrorNumber, numberdesc(code("shor"), errAEEventNotHandled));
    return errAEEventNotHandled;
}

int16_t DoAppDied(const Event &ev)
{
    const Desc *d = ev.param(keyProcessSerialNumber);
    if (d == nullptr)
        return errAEDescNotFound;
    // The serial number is two 32-bit halves in raw bytes, so any size other than 8 cannot be one.
    // The bytes are copied out because the string's data need not be aligned for uint32_t.
    if (d->bytes.size() != 8)
        return errAECoercionFail;
    uint32_t sn[2];
    memcpy(sn, d->bytes.data(), 8);
    for (uint16_t i = 0; i < IO_nprocesses(); i++) {
        KXProcessNode &p = IO_process(i);
        if (p.sn[0] == sn[0] && p.sn[1] == sn[1]) {
            // A pid of 0 is set before the clean-up call, and the function returns straight after
            // it, so the loop does not go on over a table that has just been cleaned.
            p.pid = 0;
            IO_cleanprocesses();
            return noErr;
        }
    }
    return errAEEventNotHandled;
}

// Acts as if the user had picked "Preferences" from the "Edit" menu, in the current menu bar or
// else the default one. Once the menu is found the answer is noErr, whatever the script does with
// the message.
int16_t DoAppPreferences()
{
    KXGroup *bar = KXmenubar != nullptr ? KXmenubar : KXdefaultmenubar;
    if (bar == nullptr)
        return errAEEventNotHandled;
    KXControl *menu = bar->findname(CT_MENU, KXString("Edit"));
    if (menu == nullptr)
        return errAEEventNotHandled;
    menu->message(KXM_menu_pick, KXString("Preferences"));
    return noErr;
}

// Stores the answer where waitanswer looks for it. The order matters: an error text wins over an
// error number, and the direct object is read only when there is neither, so a failed request is
// not taken for data.
int16_t DoAEAnswer(const Event &ev)
{
    const Desc *errs = ev.param(keyErrorString);
    if (errs != nullptr && errs->type == code("TEXT")) {
        delete[] AEanswerErr;
        AEanswerErr = KXU_newcopy(errs->bytes);
        return noErr;
    }
    const Desc *errn = ev.param(keyErrorNumber);
    if (errn != nullptr && (int16_t)errn->number != 0) {
        char buffer[64];
        snprintf(buffer, sizeof buffer, "Got error %d when sending Apple event", (int)(int16_t)errn->number);
        delete[] AEanswerErr;
        AEanswerErr = KXU_newcopy(buffer);
        return noErr;
    }
    delete[] AEanswerData;
    AEanswerData = nullptr;
    std::string text;
    int16_t err = directtext(ev, text);
    if (err == noErr) {
        AEanswerData = KXU_newcopy(text);
    } else if (err == errAEDescNotFound) {
        // An answer without a direct object is still an answer; the empty string makes the pointer
        // non-null and so ends the sender's wait.
        AEanswerData = KXU_newcopy("");
    } else {
        char buffer[64];
        snprintf(buffer, sizeof buffer, "Got error %d when receiving Apple event", (int)err);
        delete[] AEanswerErr;
        AEanswerErr = KXU_newcopy(buffer);
        return err;
    }
    return noErr;
}

// Delivers one event as the system would: the pre-dispatch handler first, then the handler
// installed for its class and id; the answer goes back to a sender that waits for it.
void dispatch(const Event &ev)
{
    std::unique_ptr<Event> reply;
    // The reply is made before the handlers run so that they can add to it. Its class and id,
    // "aevt" and "ansr", route it to DoAEAnswer when its own turn comes.
    if (ev.wantsreply) {
        reply.reset(new Event);
        reply->evclass = code("aevt");
        reply->evid = code("ansr");
        reply->returnid = ev.returnid;
    }
    int16_t err = DoSpecial(ev, reply.get());
    // Only "aevt" events have built-in handlers here; an unhandled event of another class keeps
    // -1708. "rapp" and "oapp" are known but need no action, and keep it too.
    if (err == errAEEventNotHandled && ev.evclass == code("aevt")) {
        FourCC id = ev.evid;
        if (id == code("rapp") || id == code("oapp"))
            err = errAEEventNotHandled;
        else if (id == code("odoc"))
            err = DoOpenDoc(ev);
        else if (id == code("pdoc"))
            err = DoPrintDoc(reply.get());
        else if (id == code("quit"))
            err = DoQuitApp(reply.get());
        else if (id == code("obit"))
            err = DoAppDied(ev);
        else if (id == code("pref"))
            err = DoAppPreferences();
        else if (id == code("ansr"))
            err = DoAEAnswer(ev);
    }
    if (reply != nullptr) {
        // A handler that put its own error number in the reply keeps it; otherwise the returned
        // error is added, so the sender learns of each failure.
        if (err != noErr && reply->param(keyErrorNumber) == nullptr)
            reply->put(keyErrorNumber, numberdesc(code("shor"), err));
        s_queue.push_back(std::move(reply));
    }
}

// This engine's own program name: the name it was started by, without its folder.
bool isthisprogram(const char *program)
{
    if (program == nullptr)
        return false;
    const char *path = KXcmd != nullptr ? KXcmd : "kinetrix";
    const char *slash = strrchr(path, '/');
    const char *name = slash != nullptr ? slash + 1 : path;
    // The comparison ignores case: started as "/opt/bin/Kinetrix", the engine answers to
    // "kinetrix". A path that ends in a slash leaves an empty name, which matches nothing.
    return *name != '\0' && strcasecmp(name, program) == 0;
}

// Waits for the answer to the event just queued: the result is "user interrupt" or "timeout"
// when none comes; true when an answer came (the error text then in errortext).
bool waitanswer(std::string &data, std::string &errortext, bool &failed)
{
    double start = KXS_time();
    failed = false;
    while (true) {
        // A request usually takes two turns: the first dispatches the event and queues its reply,
        // the second dispatches that reply, and DoAEAnswer then fills the pointers tested below.
        KXS_handleappleevents();
        if (AEanswerErr != nullptr || AEanswerData != nullptr) {
            if (AEanswerErr != nullptr) {
                errortext = AEanswerErr;
                failed = true;
            } else {
                data = AEanswerData;
            }
            // Both are freed and cleared, whichever was used, so that the next wait does not take
            // this answer for its own.
            delete[] AEanswerErr;
            delete[] AEanswerData;
            AEanswerErr = AEanswerData = nullptr;
            return true;
        }
        if (KXS_uiwait(0.25, true)) {
            setresult("user interrupt");
            return false;
        }
        // The limit of 60 seconds is tested once a turn, after the handlers and the wait of 0.25
        // seconds, so a slow handler can stretch it.
        if (KXS_time() > start + 60.0) {
            setresult("timeout");
            return false;
        }
    }
}

// The caller owns the event until it hands it to s_queue.
Event *newevent(FourCC evclass, FourCC evid, bool reply)
{
    Event *ev = new Event;
    ev->evclass = evclass;
    ev->evid = evid;
    ev->returnid = ++s_lastreturnid;
    ev->wantsreply = reply;
    return ev;
}

} // namespace

void KXS_reply(const KXString &text, const char *keyword, bool error)
{
    // A second reply to the same event replaces the first. The text is copied because it is used
    // only after the script's handler has returned.
    freereply();
    replymessage = new char[text.length + 1];
    if (text.length != 0)
        memcpy(replymessage, text.sptr, text.length);
    replymessage[text.length] = '\0';
    replylength = text.length;
    // Takes the first four characters of the keyword; a shorter one falls back to the default. The
    // default for an error is "errs", which DoAEAnswer turns into the sender's error text.
    if (keyword != nullptr && strlen(keyword) >= 4)
        replykeyword = tocode(keyword);
    else
        replykeyword = error ? keyErrorString : keyDirectObject;
}

// Answers a script's question about the event it is handling, so it works only while DoSpecial has
// aePtr set. The selector what picks class (2), data (3), id (4), return id (6) or sender address
// (7). Failures come back as plain text such as "not found", and each path returns a new copy.
char *KXS_request_ae(const KXString &keyword, uint16_t what)
{
    if (aePtr == nullptr)
        return KXU_newcopy("No current Apple event");
    const Event &ev = *aePtr;
    Desc d;
    bool found = false;
    int16_t failure = errAEDescNotFound;
    switch (what) {
    case 2:
        found = attribute(ev, code("evcl"), d);
        break;
    case 4:
        found = attribute(ev, code("evid"), d);
        break;
    case 6:
        found = attribute(ev, code("rtid"), d);
        break;
    case 7:
        // The sender's address is not known for events within this process.
        return KXU_newcopy("");
    case 3:
        if (keyword.length != 0) {
            // The keyword is the last four characters of the text.
            if (keyword.length < 4)
                return KXU_newcopy("not found");
            // Taking the last four characters lets longer text before the code pass: "ABCDerrn"
            // asks for "errn".
            FourCC key = tocode(keyword.sptr + keyword.length - 4);
            if (isattributekeyword(key))
                found = attribute(ev, key, d);
            else if (const Desc *p = ev.param(key)) {
                d = *p;
                found = true;
            }
        } else {
            // Without a keyword the direct object is meant: its text, or its file paths joined by
            // line feeds.
            const Desc *p = ev.param(keyDirectObject);
            if (p == nullptr)
                break;
            if (p->type == code("TEXT"))
                return KXU_newcopy(p->bytes);
            if (p->files.empty()) {
                // The object is there but holds neither text nor files, so the answer is "unknown
                // type" and not "not found".
                failure = errAECoercionFail;
                break;
            }
            std::string paths;
            for (size_t i = 0; i < p->files.size(); i++) {
                if (i != 0)
                    paths += '\n';
                paths += p->files[i];
            }
            return KXU_newcopy(paths);
        }
        break;
    default:
        break;
    }
    if (!found)
        return KXU_newcopy(failure == errAECoercionFail ? "unknown type" : "not found");
    std::string text;
    desctext(d, text);
    return KXU_newcopy(text);
}

void KXS_send(const KXString &text, const char *program, const char *eventtype, bool reply)
{
    if (!isthisprogram(program)) {
        setresult("no such program");
        return;
    }
    FourCC evclass = code("misc"), evid = code("dosc");
    // An event type counts only at exactly eight characters: "aevtodoc" gives class "aevt" and id
    // "odoc". Otherwise the text is sent as "misc" and "dosc", to be executed as script.
    if (eventtype != nullptr && strlen(eventtype) == 8) {
        evclass = tocode(eventtype);
        evid = tocode(eventtype + 4);
    }
    Event *ev = newevent(evclass, evid, reply);
    std::string s(text.sptr != nullptr ? text.sptr : "", text.length);
    bool added = false;
    if (evid == code("odoc") || evid == code("pdoc")) {
        char *resolved = KXS_resolvepath(s.c_str());
        if (resolved != nullptr) {
            if (KXS_exists(resolved, true) || KXS_exists(resolved, false)) {
                Desc d;
                d.type = code("list");
                d.files.push_back(resolved);
                ev->put(keyDirectObject, d);
                added = true;
            }
            delete[] resolved;
        }
    }
    // Text that is not an existing path goes as plain text. Empty text adds no direct object at
    // all, which directtext reports as -1701.
    if (!added && !s.empty())
        ev->put(keyDirectObject, textdesc(s));
    // The queue takes ownership here, and ev must not be used afterwards, because the wait below
    // dispatches and frees it.
    s_queue.emplace_back(ev);
    // Without a reply the event has only been queued when this returns; it runs at the next call
    // of KXS_handleappleevents.
    if (!reply) {
        setresult(nullptr);
        return;
    }
    std::string data, errortext;
    bool failed;
    if (!waitanswer(data, errortext, failed))
        return;
    setresult(failed ? errortext.c_str() : data.c_str());
}

// Like KXS_send with a reply, but the text is evaluated as an expression and its value is
// returned, not put in the result. On failure the return value is empty text and the result holds
// the reason.
char *KXS_request_program(const KXString &text, const char *program)
{
    if (!isthisprogram(program)) {
        setresult("no such program");
        return KXU_newcopy("");
    }
    Event *ev = newevent(code("misc"), code("eval"), true);
    ev->put(keyDirectObject, textdesc(std::string(text.sptr != nullptr ? text.sptr : "", text.length)));
    s_queue.emplace_back(ev);
    std::string data, errortext;
    bool failed;
    if (!waitanswer(data, errortext, failed))
        return KXU_newcopy("");
    if (failed) {
        setresult(errortext.c_str());
        return KXU_newcopy("");
    }
    setresult(nullptr);
    return KXU_newcopy(data);
}

bool KXS_appleeventspending()
{
    return !s_queue.empty();
}

bool KXS_handleappleevents()
{
    bool any = false;
    // Events queued while these are handled wait for the next turn, so that an event a
    // handler sends to itself cannot hold the wait forever.
    size_t n = s_queue.size();
    // The count is fixed at the start, but a nested wait inside a handler can empty the queue
    // early, hence the second test.
    while (n-- > 0 && !s_queue.empty()) {
        // The event leaves the queue before it is dispatched, so a nested call cannot handle it
        // twice, and it stays alive here until its handler returns.
        std::unique_ptr<Event> ev = std::move(s_queue.front());
        s_queue.pop_front();
        dispatch(*ev);
        any = true;
    }
    return any;
}

// Drops everything pending: queued events, a script's unsent reply, an uncollected answer and the
// link to the current event.
void KXS_clearappleevents()
{
    s_queue.clear();
    freereply();
    delete[] AEanswerErr;
    delete[] AEanswerData;
    AEanswerErr = AEanswerData = nullptr;
    aePtr = nullptr;
}
