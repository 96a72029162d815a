// The engine's settings read and set as global properties ("the idleRate", "set the lockMoves to
// true"): their storage, one table row per property, and the dispatch of reading and setting
// through the table. A failure adds its error and leaves the setting as it was.

#include "globalprops.h"

#include "audioclip.h"
#include "card.h"
#include "cardlist.h"
#include "colornames.h"
#include "debugger.h"
#include "dispatch.h"
#include "error.h"
#include "errorcodes.h"
#include "execpoint.h"
#include "files.h"
#include "globalsettings.h"
#include "group.h"
#include "handler.h"
#include "handlercall.h"
#include "hcimport.h"
#include "image.h"
#include "numconv.h"
#include "object.h"
#include "objectcontext.h"
#include "osservices.h"
#include "parentscript.h"
#include "paths.h"
#include "patterns.h"
#include "player.h"
#include "printdevice.h"
#include "printer.h"
#include "processes.h"
#include "property.h"
#include "proptable.h"
#include "scriptcontext.h"
#include "sharedstring.h"
#include "sockets.h"
#include "stack.h"
#include "stackfile.h"
#include "stacklist.h"
#include "startup.h"
#include "theme.h"
#include "transferdata.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"
#include "visualeffects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Value helpers

namespace
{

void setbool(KXExecPoint &ep, bool b)
{
    ep.setsvalue(b ? KXString("true", 4) : KXString("false", 5));
}

// Formats into the exec point's own buffer.
template <typename... Args> void setformat(KXExecPoint &ep, const char *format, Args... args)
{
    char *buffer = ep.getbuffer(64);
    int length = snprintf(buffer, 64, format, args...);
    if (length < 0)
        length = 0;
    if (length > 63)
        length = 63;
    ep.setsvalue(KXString(buffer, uint32_t(length)));
}

// A four-character code as its text.
void setcode(KXExecPoint &ep, uint32_t code)
{
    char text[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    ep.copysvalue(text, 4);
}

// The text of an object property (long id, name ...) appended to the exec point as a list item.
void concatprop(KXExecPoint &ep, KXObject *object, Properties which, Exec_concat ec, bool first)
{
    KXExecPoint pep(ep);
    pep.setsvalue(KXString("", 0));
    if (object != nullptr && object->getprop(0, which, pep, KXString(), false) == ES_NORMAL)
        ep.concat(pep.getsvalue(), ec, first);
    else
        ep.concat(KXString("", 0), ec, first);
}

void concattext(KXExecPoint &ep, const char *s, Exec_concat ec, bool first)
{
    ep.concat(s == nullptr ? KXString("", 0) : KXString(s), ec, first);
}

// One line of the execution contexts: object, handler, line and the behaviour's object.
void concatcontext(KXExecPoint &ep, KXExecPoint *ctx, bool first)
{
    concatprop(ep, ctx->getobject(), P_LONG_ID, EC_RETURN, first);
    KXHandler *h = ctx->gethandler();
    ep.concat(h != nullptr ? h->getname() : KXString("", 0), EC_COMMA, false);
    ep.concat(uint32_t(ctx->getline()), EC_COMMA, false);
    KXParentScriptUse *use = ctx->getparentuse();
    if (use != nullptr && use->GetParent() != nullptr && use->GetParent()->GetObject() != nullptr)
        concatprop(ep, use->GetParent()->GetObject(), P_LONG_ID, EC_COMMA, false);
}

// Replaces an owned text: the copy is made before the old text is freed, so the value may be
// the old text itself. With clear, an empty value leaves the global null.
void replacetext(char *&global, const KXString &s, bool clear)
{
    char *copy = clear && s.getlength() == 0 ? nullptr : KXU_newcopy(s);
    delete[] global;
    global = copy;
}

bool equalword(const KXString &s, const char *word)
{
    return s.equalnocase(KXString(word));
}

// The items of a comma-separated text, in order; an empty text has none.
std::vector<KXString> splititems(const KXString &s)
{
    std::vector<KXString> items;
    const char *p = s.getstring();
    uint32_t n = s.getlength();
    uint32_t start = 0;
    for (uint32_t i = 0; n != 0 && i <= n; i++) {
        if (i == n || p[i] == ',') {
            items.push_back(KXString(p + start, i - start));
            start = i + 1;
        }
    }
    return items;
}

// The non-empty lines of a text.
std::vector<KXString> splitlines(const KXString &s)
{
    std::vector<KXString> lines;
    const char *p = s.getstring();
    uint32_t n = s.getlength();
    uint32_t start = 0;
    for (uint32_t i = 0; i <= n; i++) {
        if (i == n || p[i] == '\n') {
            if (i > start)
                lines.push_back(KXString(p + start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// Splits a line at its last comma. The line is read before either part is written, so the line
// may be passed as its own head or tail.
bool splitlast(const KXString &s, KXString &head, KXString &tail)
{
    const char *text = s.getstring();
    uint32_t length = s.getlength();
    for (uint32_t i = length; i > 0; i--) {
        if (text[i - 1] == ',') {
            tail.set(text + i, length - i);
            head.set(text, i - 1);
            return true;
        }
    }
    return false;
}

// The object a reference text names, resolved quietly.
KXObject *quietobject(KXExecPoint &ep, const KXString &reference)
{
    KXExecPoint rep(ep);
    rep.copysvalue(reference.getstring(), reference.getlength());
    return KXProperty::getobj(rep);
}

// ---------------------------------------------------------------------------------------------
// The running handler's settings

// The running handler's flags and delimiters, read and set through its accessor pairs.
template <bool (KXExecPoint::*Get)() const> Exec_stat get_handlerflag(KXProperty &, KXExecPoint &ep)
{
    setbool(ep, (ep.*Get)());
    return ES_NORMAL;
}

template <void (KXExecPoint::*Set)(bool)> Exec_stat set_handlerflag(KXProperty &p, KXExecPoint &ep)
{
    bool b;
    if (ep.getboolean(b, p.line, p.column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
        return ES_ERROR;
    (ep.*Set)(b);
    return ES_NORMAL;
}

// A delimiter reads as its one character.
template <char (KXExecPoint::*Get)() const> Exec_stat get_delimiter(KXProperty &, KXExecPoint &ep)
{
    char c = (ep.*Get)();
    ep.copysvalue(&c, 1);
    return ES_NORMAL;
}

template <Exec_stat (KXExecPoint::*Set)(uint16_t, uint16_t)>
Exec_stat set_delimiter(KXProperty &p, KXExecPoint &ep)
{
    return (ep.*Set)(p.line, p.column);
}

// The century cut-off: a 16-bit number (the row's error).
template <uint16_t (KXExecPoint::*Get)() const> Exec_stat get_handlernumber(KXProperty &, KXExecPoint &ep)
{
    ep.setint((ep.*Get)());
    return ES_NORMAL;
}

template <void (KXExecPoint::*Set)(uint16_t)> Exec_stat set_handlernumber(KXProperty &p, KXExecPoint &ep)
{
    uint16_t u2;
    if (ep.getuint2(u2, p.line, p.column, KXSetting::find(p.which)->error) != ES_NORMAL)
        return ES_ERROR;
    (ep.*Set)(u2);
    return ES_NORMAL;
}

Exec_stat get_numberformat(KXProperty &, KXExecPoint &ep)
{
    KXU_getnumberformat(ep, ep.getnfwidth(), ep.getnftrailing(), ep.getnfforce());
    return ES_NORMAL;
}

Exec_stat set_numberformat(KXProperty &, KXExecPoint &ep)
{
    ep.setnumberformat();
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Switches with rules or effects

// The follow-ups of switches set by their rows.

void lockedcolormap(KXExecPoint &)
{
    KXscreen->checklock();
}

// The object whose script locked the error dialogs is remembered.
void lockederrors(KXExecPoint &ep)
{
    KXerrorlockptr = ep.getobject();
}

void lockedmenus(KXExecPoint &)
{
    KXscreen->updatemenubar(true);
}

// Unlocking the cursor gives the running object's stack the cursor it calls for.
void lockedcursor(KXExecPoint &ep)
{
    KXStack *stack = !KXlockcursor && ep.getobject() != nullptr ? ep.getobject()->getstack() : nullptr;
    if (stack != nullptr)
        stack->resetcursor(true);
}

void raisedwindows(KXExecPoint &)
{
    KXscreen->enactraisewindows();
}

void newseed(KXExecPoint &)
{
    KXU_srand();
}

// The screen lock's count fell to 0: the screen is drawn again.
void unlockedscreen(KXExecPoint &)
{
    KXU_screenunlocked();
}

// Switches that change how every stack draws: stored, then every stack drawn again.
void redrawstacks(KXExecPoint &)
{
    if (KXstacks != nullptr)
        KXstacks->redrawall(true);
}

// The native theme draws its own thumbs: the setting is left as it is while it is loaded.
Exec_stat set_proportionalthumbs(KXProperty &p, KXExecPoint &ep)
{
    bool b;
    if (ep.getboolean(b, p.line, p.column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
        return ES_ERROR;
    if (KXcurtheme != nullptr && KXcurtheme->getthemeid() == 7)
        return ES_NORMAL;
    KXproportionalthumbs = b;
    redrawstacks(ep);
    return ES_NORMAL;
}

Exec_stat get_recording(KXProperty &, KXExecPoint &ep)
{
    KXrecording = KXPlayer::isrecording();
    ep.copysvalue(KXrecording ? "true" : "false");
    return ES_NORMAL;
}

// False ends the recording and writes its file; true starts nothing (record sound does).
Exec_stat set_recording(KXProperty &p, KXExecPoint &ep)
{
    bool b;
    if (ep.getboolean(b, p.line, p.column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
        return ES_ERROR;
    if (!b)
        KXPlayer::stoprecording();
    KXrecording = KXPlayer::isrecording();
    return ES_NORMAL;
}

// What the recorder reads when a recording starts and when its file is written.
KXRecordSettings currentrecordsettings()
{
    KXRecordSettings settings;
    settings.rate = KXrecordrate;
    settings.samplesize = KXrecordsamplesize;
    settings.channels = KXrecordchannels;
    settings.compression = KXrecordcompression;
    settings.input = KXrecordinput;
    settings.format = KXrecordformat;
    return settings;
}

[[maybe_unused]] const bool recordsettingshook = (KXPlayer::recordsettings = currentrecordsettings, true);

Exec_stat get_colorworld(KXProperty &, KXExecPoint &ep)
{
    setbool(ep, KXscreen->getdepth() >= 2);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Numbers with rules

// The machine-stack depth in use now, in bytes (0 when the start is unknown).
uint32_t stackdepth()
{
    if (KXstackbottom == nullptr)
        return 0;
    char here;
    uintptr_t bottom = (uintptr_t)KXstackbottom;
    uintptr_t now = (uintptr_t)&here;
    uintptr_t used = bottom > now ? bottom - now : now - bottom;
    return used > UINT32_MAX / 3 ? UINT32_MAX / 3 : uint32_t(used);
}

// Never below three times the machine stack in use now.
Exec_stat set_recursionlimit(KXProperty &p, KXExecPoint &ep)
{
    uint32_t u4;
    if (ep.getuint4(u4, p.line, p.column, EE_SETTING_NOTNUMBER) != ES_NORMAL)
        return ES_ERROR;
    uint32_t floor = stackdepth() * 3;
    KXrecursionlimit = u4 < floor ? floor : u4;
    return ES_NORMAL;
}

Exec_stat get_beep(KXProperty &p, KXExecPoint &ep)
{
    ep.setsvalue(KXString("", 0));
    KXscreen->getbeep(Properties(p.which), ep);
    return ES_NORMAL;
}

Exec_stat set_beep(KXProperty &p, KXExecPoint &ep)
{
    int32_t i4;
    if (ep.getint4(i4, p.line, p.column, EE_SETTING_BEEP) != ES_NORMAL)
        return ES_ERROR;
    KXscreen->setbeep(Properties(p.which), i4);
    return ES_NORMAL;
}

Exec_stat set_polysides(KXProperty &p, KXExecPoint &ep)
{
    uint16_t u2;
    if (ep.getuint2(u2, p.line, p.column, EE_SETTING_POLYSIDES) != ES_NORMAL)
        return ES_ERROR;
    uint16_t maxpoints = KXscreen->getmaxpoints();
    if (u2 > maxpoints)
        u2 = maxpoints;
    KXpolysides = u2 < 3 ? 3 : u2;
    return ES_NORMAL;
}

// A new icon is shown by the screen device.
void newicon(KXExecPoint &)
{
    KXscreen->seticon(KXiconid);
}

// Brushes: an id above 135 reads as it is, a built-in one 100 less.
Exec_stat get_brush(KXProperty &p, KXExecPoint &ep)
{
    uint32_t id = p.which == P_BRUSH ? KXbrush : p.which == P_ERASER ? KXeraser : KXspray;
    ep.setint(int32_t(id > 135 ? id : id - 100));
    return ES_NORMAL;
}

// A brush, eraser or spray shape is made from an image: an id of 135 or less names a built-in
// one (100 more); the image is found from the running object. The id is kept only when the
// image is there (error 445 with the value otherwise).
Exec_stat set_brush(KXProperty &p, KXExecPoint &ep)
{
    uint32_t u4;
    if (ep.getuint4(u4, p.line, p.column, EE_SETTING_BRUSH) != ES_NORMAL)
        return ES_ERROR;
    const uint32_t id = u4 <= 135 ? u4 + 100 : u4;
    KXObject *object = ep.getobject();
    KXImage *image = object != nullptr ? object->resolveimageid(id) : nullptr;
    if (image == nullptr) {
        KXE_execerror(EE_SETTING_NOBRUSH, p.line, p.column, ep);
        return ES_ERROR;
    }
    (p.which == P_BRUSH ? KXbrush : p.which == P_ERASER ? KXeraser : KXspray) = id;
    image->createbrush(Properties(p.which));
    if (object->getstack() != nullptr)
        object->getstack()->resetcursor(true);
    return ES_NORMAL;
}

// Patterns: an id from 137 to 299 reads 136 less.
Exec_stat get_pattern(KXProperty &p, KXExecPoint &ep)
{
    uint32_t id = p.which == P_BRUSHPATTERN ? KXbrushpmid : KXpenpmid;
    if (id >= 137 && id <= 299)
        id -= 136;
    ep.setuint(id);
    return ES_NORMAL;
}

// A pen or brush pattern is an image's pixels: an id of 299 or less names a built-in one (136
// more); the image is found from the object whose script sets it (error 447 or 459 with the
// value otherwise). A paint action under way ends first, so it never paints with a pattern
// that has gone; the previous pattern is given back.
Exec_stat set_pattern(KXProperty &p, KXExecPoint &ep)
{
    const bool brush = p.which == P_BRUSHPATTERN;
    uint32_t u4;
    if (ep.getuint4(u4, p.line, p.column, brush ? EE_SETTING_BRUSHPATTERN : EE_SETTING_PENPATTERN) !=
        ES_NORMAL)
        return ES_ERROR;
    const uint32_t id = u4 <= 299 ? u4 + 136 : u4;
    drawable *pattern = KXpatterns.allocpat(id, p.parseobject != nullptr ? p.parseobject : ep.getobject());
    if (pattern == nullptr) {
        KXE_execerror(brush ? EE_SETTING_NOBRUSHPATTERN : EE_SETTING_NOPENPATTERN, p.line, p.column, ep);
        return ES_ERROR;
    }
    if (KXeditingimage != nullptr)
        KXeditingimage->canceldraw();
    drawable *&current = brush ? KXbrushpm : KXpenpm;
    KXColor &colour = brush ? KXbrushcolor : KXpencolor;
    uint32_t &patternid = brush ? KXbrushpmid : KXpenpmid;
    if (patternid == 0)
        KXscreen->freecolor(colour);
    KXpatterns.freepat(current);
    current = pattern;
    patternid = id;
    return ES_NORMAL;
}

Exec_stat get_dashes(KXProperty &, KXExecPoint &ep)
{
    ep.setsvalue(KXString("", 0));
    for (uint16_t i = 0; i < KXndashes; i++)
        ep.concat(int32_t(KXdashes[i]), EC_COMMA, i == 0);
    return ES_NORMAL;
}

Exec_stat set_dashes(KXProperty &p, KXExecPoint &ep)
{
    std::vector<int16_t> dashes;
    for (const KXString &item : splititems(ep.textvalue())) {
        int16_t d;
        if (!KXU_stoi2(item, d)) {
            KXE_execerror(EE_SETTING_DASHES, p.line, p.column, ep);
            return ES_ERROR;
        }
        dashes.push_back(d);
    }
    int16_t *copy = nullptr;
    if (!dashes.empty()) {
        copy = new int16_t[dashes.size()];
        memcpy(copy, dashes.data(), dashes.size() * sizeof(int16_t));
    }
    delete[] KXdashes;
    KXdashes = copy;
    KXndashes = uint16_t(dashes.size());
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Texts with rules

void newiconmenu(KXExecPoint &)
{
    KXscreen->seticonmenu(KXiconmenu);
}

Exec_stat get_beepsound(KXProperty &, KXExecPoint &ep)
{
    ep.copysvalue(KXscreen->getbeepsound());
    return ES_NORMAL;
}

// The screen device's answer is the setter's.
Exec_stat set_beepsound(KXProperty &, KXExecPoint &ep)
{
    KXString s = ep.textvalue();
    std::string sound(s.getstring() == nullptr ? "" : std::string(s.getstring(), s.getlength()));
    if (!KXscreen->setbeepsound(sound.c_str()))
        return ES_ERROR;
    return ES_NORMAL;
}

Exec_stat get_buffermode(KXProperty &, KXExecPoint &ep)
{
    uint16_t depth = KXscreen->getdepth();
    ep.copysvalue(depth == 1    ? "bw"
                  : depth == 2  ? "4"
                  : depth == 4  ? "16"
                  : depth == 8  ? "256"
                  : depth == 16 ? "thousands"
                                : "millions");
    return ES_NORMAL;
}

Exec_stat get_backdrop(KXProperty &, KXExecPoint &ep)
{
    ep.copysvalue(KXbackdropcolor == nullptr ? "none" : KXbackdropcolor);
    return ES_NORMAL;
}

Exec_stat set_backdrop(KXProperty &, KXExecPoint &ep)
{
    KXString s = ep.textvalue();
    KXString current(KXbackdropcolor == nullptr ? "none" : KXbackdropcolor);
    if (s.equalnocase(current))
        return ES_NORMAL;
    KXColor black = {0, 0, 0, 0};
    if (equalword(s, "none") || equalword(s, "0")) {
        delete[] KXbackdropcolor;
        KXbackdropcolor = nullptr;
        KXscreen->disablebackdrop(false);
        KXscreen->configurebackdrop(black, nullptr, nullptr);
        return ES_NORMAL;
    }
    replacetext(KXbackdropcolor, s, false);
    // Without colour parsing or pattern images the backdrop is black.
    KXscreen->configurebackdrop(black, nullptr, nullptr);
    KXscreen->enablebackdrop(false);
    return ES_NORMAL;
}

// 2700 reads 2.7, 2750 reads 2.7.5.
Exec_stat get_stackfileversion(KXProperty &, KXExecPoint &ep)
{
    unsigned v = KXstackfileversion;
    unsigned major = v / 1000;
    unsigned minor = (v % 1000) / 100;
    unsigned tens = (v % 100) / 10;
    if (v % 100 != 0)
        setformat(ep, "%u.%u.%u", major, minor, tens);
    else
        setformat(ep, "%u.%u", major, minor);
    return ES_NORMAL;
}

// "a.b.c" with up to three numbers as a * 1000 + b * 100 + c * 10; -1 with fewer than two.
int32_t parseversion(const KXString &s)
{
    std::string text(s.getstring() == nullptr ? "" : std::string(s.getstring(), s.getlength()));
    int a = 0, b = 0, c = 0;
    int n = sscanf(text.c_str(), "%d.%d.%d", &a, &b, &c);
    if (n < 2)
        return -1;
    if (n < 3)
        c = 0;
    return a * 1000 + b * 100 + c * 10;
}

Exec_stat set_stackfileversion(KXProperty &, KXExecPoint &ep)
{
    int32_t v = parseversion(ep.textvalue());
    if (v < 2400 || v > 2701) {
        KXE_execerror(EE_SETTING_STACKFILEVERSION, 0, 0, ep);
        return ES_ERROR;
    }
    KXstackfileversion = uint16_t(v);
    return ES_NORMAL;
}

Exec_stat get_tool(KXProperty &, KXExecPoint &ep)
{
    int t = int(KXcurtool);
    const char *name = t >= 0 && t < KX_NTOOLS ? KXtoolnames[t] : "";
    setformat(ep, "%s tool", name);
    return ES_NORMAL;
}

Exec_stat set_tool(KXProperty &p, KXExecPoint &ep)
{
    return KXU_choose_tool(ep, T_UNDEFINED, p.line, p.column);
}

Exec_stat get_ftpproxy(KXProperty &, KXExecPoint &ep)
{
    if (KXftpproxyhost == nullptr) {
        ep.setsvalue(KXString("", 0));
        return ES_NORMAL;
    }
    size_t n = strlen(KXftpproxyhost) + 8;
    char *buffer = ep.getbuffer(uint32_t(n));
    int length = snprintf(buffer, n, "%s:%d", KXftpproxyhost, int(KXftpproxyport));
    ep.setsvalue(KXString(buffer, uint32_t(length < 0 ? 0 : length)));
    return ES_NORMAL;
}

// A host, optionally followed by a colon and a port (80 when not given); empty clears.
Exec_stat set_ftpproxy(KXProperty &, KXExecPoint &ep)
{
    KXString s = ep.textvalue();
    if (s.getlength() == 0) {
        delete[] KXftpproxyhost;
        KXftpproxyhost = nullptr;
        KXftpproxyport = 0;
        return ES_NORMAL;
    }
    KXString host, port;
    s.split(':', host, port);
    uint16_t number = 80;
    if (port.getstring() != nullptr && !KXU_stoui2(port, number))
        number = 80;
    replacetext(KXftpproxyhost, host, false);
    KXftpproxyport = number;
    return ES_NORMAL;
}

// dialogdata and urlresponse: the variable's value, whatever its kind.
Exec_stat get_variable(KXProperty &p, KXExecPoint &ep)
{
    KXVariable *v = p.which == P_DIALOGDATA ? KXdialogdata : KXurlresult;
    if (v == nullptr)
        ep.setsvalue(KXString("", 0));
    else
        v->value.fetch(ep);
    return ES_NORMAL;
}

Exec_stat set_dialogdata(KXProperty &p, KXExecPoint &ep)
{
    if (KXdialogdata == nullptr || !KXdialogdata->value.assign(ep)) {
        KXE_execerror(EE_PROPERTY_CANTSET, p.line, p.column, ep);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Cursors, stacks, menu bars and templates

// The cursors the two properties made from images; each is given back when its property takes
// another cursor.
KXCursor *madecursors[2] = {nullptr, nullptr};

// An id above 28 names an image, whose cursor is made (29 without such an image is the arrow);
// the ids up to 28 are the built-in cursors, 6 (busy) for the cursor property stepping through
// the busy cursors' frames 16 to 23.
Exec_stat set_cursor(KXProperty &p, KXExecPoint &ep)
{
    uint32_t id;
    if (ep.getuint4(id, p.line, p.column, EE_SETTING_CURSOR) != ES_NORMAL)
        return ES_ERROR;
    static uint8_t busyframe = 0;
    KXCursor *c = nullptr, *made = nullptr;
    if (id > 28) {
        KXObject *object = ep.getobject();
        KXImage *image = object != nullptr ? object->resolveimageid(id) : nullptr;
        if (image == nullptr && id != 29) {
            KXE_execerror(EE_SETTING_NOCURSOR, p.line, p.column, ep);
            return ES_ERROR;
        }
        if (image != nullptr)
            c = made = KXscreen->imagecursor(image);
        else
            c = KXcursors[29];
    } else if (id == 6 && p.which == P_CURSOR) {
        c = KXcursors[16 + busyframe];
        busyframe = uint8_t((busyframe + 1) % 8);
    } else {
        c = KXcursors[id];
    }
    (p.which == P_CURSOR ? KXcursorid : KXdefaultcursorid) = id;
    // The cursor a script set stays over every tool's until the handlers end (unless locked);
    // the default cursor is browsing's.
    if (p.which == P_CURSOR)
        KXcursor = c;
    else
        KXdefaultcursor = id != 0 ? c : nullptr;
    KXCursor *&mine = madecursors[p.which == P_CURSOR ? 0 : 1];
    if (mine != made) {
        if (mine != nullptr)
            KXscreen->freecursor(mine);
        mine = made;
    }
    KXStack *s = KXmousestackptr != nullptr ? KXmousestackptr : KXdefaultstackptr;
    if (s != nullptr)
        s->resetcursor(true);
    return ES_NORMAL;
}

Exec_stat set_defaultstack(KXProperty &p, KXExecPoint &ep)
{
    KXStack *stack = KXdispatcher != nullptr ? KXdispatcher->findstackname(ep.textvalue()) : nullptr;
    if (stack == nullptr) {
        KXE_execerror(EE_SETTING_NODEFAULTSTACK, p.line, p.column, ep);
        return ES_ERROR;
    }
    KXdefaultstackptr = KXstaticdefaultstackptr = stack;
    return ES_NORMAL;
}

Exec_stat set_tracestack(KXProperty &p, KXExecPoint &ep)
{
    KXString name = ep.textvalue();
    if (name.getlength() == 0) {
        KXtracestackptr = nullptr;
        return ES_NORMAL;
    }
    KXStack *stack = KXdispatcher != nullptr ? KXdispatcher->findstackname(name) : nullptr;
    if (stack == nullptr) {
        KXE_execerror(EE_SETTING_TRACESTACK, p.line, p.column, ep);
        return ES_ERROR;
    }
    KXtracestackptr = stack;
    return ES_NORMAL;
}

// The group with that name among the stack's controls.
KXObject *findgroup(KXStack *stack, const KXString &name)
{
    if (stack == nullptr || name.getlength() == 0)
        return nullptr;
    KXControl *first = stack->getcontrols();
    KXControl *c = first;
    if (c == nullptr)
        return nullptr;
    do {
        const char *n = c->getname();
        if (c->gettype() == CT_GROUP && n != nullptr && KXString(n).equalnocase(name))
            return c;
        c = static_cast<KXControl *>(c->next());
    } while (c != nullptr && c != first);
    return nullptr;
}

Exec_stat set_defaultmenubar(KXProperty &p, KXExecPoint &ep)
{
    KXObject *group = findgroup(KXdefaultstackptr, ep.textvalue());
    if (group == nullptr) {
        KXE_execerror(EE_SETTING_NOMENUBAR, p.line, p.column, ep);
        return ES_ERROR;
    }
    KXdefaultmenubar = static_cast<KXGroup *>(group);
    KXscreen->updatemenubar(false);
    return ES_NORMAL;
}

Exec_stat get_defaultfolder(KXProperty &, KXExecPoint &ep)
{
    char *dir = KXS_getcurdir();
    if (dir == nullptr)
        ep.setsvalue(KXString("", 0));
    else
        ep.copysvalue(dir, uint32_t(strlen(dir)));
    delete[] dir;
    return ES_NORMAL;
}

// A folder that cannot be made the default leaves "can't open directory" in the result; the
// setting itself succeeds.
Exec_stat set_defaultfolder(KXProperty &, KXExecPoint &ep)
{
    char *path = KXU_newcopy(ep.textvalue());
    bool done = KXS_setcurdir(path);
    delete[] path;
    if (!done && KXresult != nullptr)
        KXresult->getvalue().assign_string(KXString("can't open directory"));
    return ES_NORMAL;
}

// The system's printers, one a line: none without a print server, and none without a user
// interface, whose printer is the null printer.
Exec_stat get_availableprinters(KXProperty &, KXExecPoint &ep)
{
    std::vector<std::string> names;
    if (!KXnoui)
        KXP_listprinters(names);
    std::string text;
    for (const std::string &n : names)
        text += (text.empty() ? "" : "\n") + n;
    ep.copysvalue(text.data(), uint32_t(text.size()));
    return ES_NORMAL;
}

// The recent cards of every stack, newest first: their long ids or their names.
Exec_stat get_recentcards(KXProperty &p, KXExecPoint &ep)
{
    ep.setsvalue(KXString("", 0));
    if (KXrecent == nullptr)
        return ES_NORMAL;
    if (p.which == P_RECENTCARDS)
        KXrecent->getlongids(nullptr, ep);
    else
        KXrecent->getnames(nullptr, ep);
    return ES_NORMAL;
}

Exec_stat get_libraries(KXProperty &, KXExecPoint &ep)
{
    ep.setsvalue(KXString("", 0));
    for (int i = int(KXnusing) - 1; i >= 0; i--)
        concatprop(ep, KXusing[i], P_SHORT_NAME, EC_RETURN, i == int(KXnusing) - 1);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Colours: the name they were set by, else their components

// A colour setting's storage (SK_COLOR): the colour and the name it was set by. The row's global
// points to it.
struct ColourSetting {
    KXColor &color;
    char *&name;
};

ColourSetting accentcolour{KXaccentcolor, KXaccentcolorname};
ColourSetting hilitecolour{KXhilitecolor, KXhilitecolorname};
ColourSetting brushcolour{KXbrushcolor, KXbrushcolorname};
ColourSetting pencolour{KXpencolor, KXpencolorname};
// The selection handles are drawn in it the next time a stack window shows them.
ColourSetting selectioncolour{KXselectioncolor, KXselectioncolorname};
// Link text is drawn in the new colour the next time each stack's window is drawn.
ColourSetting linkcolour{KXlinkatts.color.color, KXlinkatts.color.colorname};
ColourSetting linkhilitecolour{KXlinkatts.hilitecolor.color, KXlinkatts.hilitecolor.colorname};
ColourSetting linkvisitedcolour{KXlinkatts.visitedcolor.color, KXlinkatts.visitedcolor.colorname};

ColourSetting &colourof(KXProperty &p)
{
    return *static_cast<ColourSetting *>(KXSetting::find(p.which)->global);
}

// The brush and pen colours become the painting colours.
Exec_stat set_paintcolor(KXProperty &p, KXExecPoint &ep)
{
    // The brush or pen colour: parsed and allocated by the screen device; a pattern in use is
    // given up.
    bool brush = p.which == P_BRUSHCOLOR;
    KXColor &target = colourof(p).color;
    char *&targetname = colourof(p).name;
    uint32_t &patternid = brush ? KXbrushpmid : KXpenpmid;
    if (ep.getformat() != VF_ARRAY && ep.getformat() != VF_UNDEFINED)
        ep.tos();
    KXString text = ep.textvalue();
    KXColor color = target;
    char *name = nullptr;
    if (!KXscreen->parsecolor(text, color, name)) {
        KXE_execerror(EE_SETTING_BADCOLOR, p.line, p.column, text);
        return ES_ERROR;
    }
    if (patternid == 0)
        KXscreen->freecolor(target);
    KXscreen->alloccolor(color, false);
    if (KXeditingimage != nullptr)
        KXeditingimage->canceldraw();
    KXpatterns.freepat(brush ? KXbrushpm : KXpenpm);
    patternid = 0;
    target = color;
    delete[] targetname;
    targetname = name;
    return ES_NORMAL;
}

// The screen's colour table: "fixed" unless the screen is colour-mapped.
Exec_stat get_colormap(KXProperty &, KXExecPoint &ep)
{
    KXscreen->getcolors(ep);
    return ES_NORMAL;
}

// A new colour table for a colour-mapped screen; refused on any other screen or for a text
// that is no colour list (error 416).
Exec_stat set_colormap(KXProperty &p, KXExecPoint &ep)
{
    if (ep.getformat() != VF_ARRAY && ep.getformat() != VF_UNDEFINED)
        ep.tos();
    if (!KXscreen->setcolors(ep.textvalue())) {
        KXE_execerror(EE_SETTING_COLORMAP, p.line, p.column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Geometry, drag and drop, and transfer data

Exec_stat get_windowboundingrect(KXProperty &, KXExecPoint &ep)
{
    setformat(ep, "%d,%d,%d,%d", int(KXwbr.x), int(KXwbr.y), int(KXwbr.x) + int(KXwbr.width),
              int(KXwbr.y) + int(KXwbr.height));
    return ES_NORMAL;
}

// Left, top, right and bottom; width and height at least 1.
Exec_stat set_windowboundingrect(KXProperty &, KXExecPoint &ep)
{
    int16_t l, t, r, b;
    if (!KXU_stoi2x4(ep.textvalue(), l, t, r, b)) {
        KXE_execerror(EE_OBJECT_NAR, 0, 0, ep);
        return ES_ERROR;
    }
    int32_t w = int32_t(r) - l;
    int32_t h = int32_t(b) - t;
    KXwbr.x = l;
    KXwbr.y = t;
    KXwbr.width = uint16_t(w < 1 ? 1 : w);
    KXwbr.height = uint16_t(h < 1 ? 1 : h);
    return ES_NORMAL;
}

Exec_stat get_screenmouseloc(KXProperty &, KXExecPoint &ep)
{
    int16_t x = 0;
    int16_t y = 0;
    KXscreen->querymouse(x, y);
    setformat(ep, "%d,%d", int(x), int(y));
    return ES_NORMAL;
}

Exec_stat set_screenmouseloc(KXProperty &, KXExecPoint &ep)
{
    int16_t x, y;
    if (!KXU_stoi2x2(ep.textvalue(), x, y)) {
        KXE_execerror(EE_SETTING_SCREENMOUSELOC, 0, 0, ep);
        return ES_ERROR;
    }
    KXscreen->setmouse(x, y);
    return ES_NORMAL;
}

// Empty while no drag image is set.
Exec_stat get_dragimageoffset(KXProperty &, KXExecPoint &ep)
{
    if (KXdragimageid == 0)
        ep.setsvalue(KXString("", 0));
    else
        setformat(ep, "%d,%d", int(KXdragimageoffset.x), int(KXdragimageoffset.y));
    return ES_NORMAL;
}

Exec_stat set_dragimageoffset(KXProperty &p, KXExecPoint &ep)
{
    int16_t x, y;
    if (!KXU_stoi2x2(ep.textvalue(), x, y)) {
        KXE_execerror(EE_SETTING_DRAGIMAGEOFFSET, p.line, p.column);
        return ES_ERROR;
    }
    KXdragimageoffset.x = x;
    KXdragimageoffset.y = y;
    return ES_NORMAL;
}

Exec_stat get_acceptdrop(KXProperty &, KXExecPoint &ep)
{
    setbool(ep, KXdragaction != 0);
    return ES_NORMAL;
}

// true makes the drag action copy, false none.
Exec_stat set_acceptdrop(KXProperty &p, KXExecPoint &ep)
{
    bool b;
    if (ep.getboolean(b, p.line, p.column, EE_SETTING_NOTBOOLEAN) != ES_NORMAL)
        return ES_ERROR;
    KXdragaction = b ? 2 : 0;
    return ES_NORMAL;
}

// The drag action bits: 1 move, 2 copy, 4 link; 0 for a word that names none.
uint32_t dragbit(const KXString &word)
{
    return equalword(word, "copy") ? 2 : equalword(word, "move") ? 1 : equalword(word, "link") ? 4 : 0;
}

// One word: copy before move before link.
Exec_stat get_allowabledragactions(KXProperty &, KXExecPoint &ep)
{
    ep.copysvalue((KXallowabledragactions & 2) != 0   ? "copy"
                  : (KXallowabledragactions & 1) != 0 ? "move"
                  : (KXallowabledragactions & 4) != 0 ? "link"
                                                      : "");
    return ES_NORMAL;
}

Exec_stat set_allowabledragactions(KXProperty &p, KXExecPoint &ep)
{
    uint32_t actions = 0;
    for (const KXString &word : splititems(ep.textvalue())) {
        uint32_t bit = dragbit(word);
        if (bit == 0) {
            KXE_execerror(EE_SETTING_DRAGACTION, p.line, p.column);
            return ES_ERROR;
        }
        actions |= bit;
    }
    KXallowabledragactions = actions;
    return ES_NORMAL;
}

// The clipboardData's transfer type: the key's (0 for a key naming no type), else text. False
// after error 422 when the key does not evaluate.
bool clipboardtype(KXProperty &p, KXExecPoint &ep, KXTransferType &type)
{
    type = TRANSFER_TYPE_TEXT;
    if (p.customindex == nullptr)
        return true;
    KXExecPoint keyep(ep);
    if (p.customindex->eval(keyep) != ES_NORMAL) {
        KXE_execerror(EE_PROPERTY_BADKEY, p.line, p.column);
        return false;
    }
    KXString key = keyep.textvalue();
    type = KXTransferData::StringToType(key.getstring(), key.getlength());
    return true;
}

// The data of the type, converted between the text kinds; empty with a reason in the result
// when the transfer data cannot be read or does not hold the type.
Exec_stat gettransferdata(KXTransferData *td, KXProperty &p, KXExecPoint &ep)
{
    KXTransferType type;
    if (!clipboardtype(p, ep, type))
        return ES_ERROR;
    ep.clear();
    if (td == nullptr || !td->Lock()) {
        KXU_setresult("unable to query clipboard");
        return ES_NORMAL;
    }
    KXSharedString *data = nullptr;
    if (type != TRANSFER_TYPE_NONE && td->Contains(type, true))
        data = td->Fetch(type);
    td->Unlock();
    if (data == nullptr) {
        KXU_setresult("format not available");
        return ES_NORMAL;
    }
    Exec_stat stat = ep.copysvalue(data->GetBytes(), data->GetLength());
    data->Release();
    return stat;
}

// The value replaces what the transfer data holds, as the key's type; a key naming no type
// changes nothing. RTF and HTML go on as the styled text they convert to.
Exec_stat settransferdata(KXTransferData *td, KXProperty &p, KXExecPoint &ep)
{
    KXTransferType type;
    if (!clipboardtype(p, ep, type))
        return ES_ERROR;
    if (type == TRANSFER_TYPE_NONE)
        return ES_NORMAL;
    KXString value = ep.textvalue();
    KXSharedString *data = KXSharedString::Create(value.getstring(), value.getlength());
    bool stored = data != nullptr && td != nullptr && td->Store(type, data);
    if (data != nullptr)
        data->Release();
    if (!stored)
        return KXE_execerror(EE_NOMEMORY, p.line, p.column);
    return ES_NORMAL;
}

// The clipboard's or the drag's transfer data, as the row names it.
template <auto TD> Exec_stat get_transfer(KXProperty &p, KXExecPoint &ep)
{
    return gettransferdata(*TD, p, ep);
}

template <auto TD> Exec_stat set_transfer(KXProperty &p, KXExecPoint &ep)
{
    return settransferdata(*TD, p, ep);
}

// ---------------------------------------------------------------------------------------------
// The debugger's lists

Exec_stat get_breakpoints(KXProperty &, KXExecPoint &ep)
{
    ep.setsvalue(KXString("", 0));
    for (uint16_t i = 0; i < KXnbreakpoints; i++) {
        concatprop(ep, KXbreakpoints[i].object, P_LONG_ID, EC_RETURN, i == 0);
        ep.concat(uint32_t(KXbreakpoints[i].line), EC_COMMA, false);
    }
    return ES_NORMAL;
}

// Each line: an object reference, a comma and a line number; unknown objects and line 0 are
// skipped.
Exec_stat set_breakpoints(KXProperty &, KXExecPoint &ep)
{
    KXString text = ep.textvalue();
    std::string copy(text.getstring() == nullptr ? "" : std::string(text.getstring(), text.getlength()));
    KXnbreakpoints = 0;
    for (const KXString &l : splitlines(KXString(copy.data(), uint32_t(copy.size())))) {
        if (KXnbreakpoints >= KX_MAX_BREAKPOINTS)
            break;
        KXString ref, number;
        uint32_t lineno;
        if (!splitlast(l, ref, number) || !KXU_stoui4(number, lineno) || lineno == 0)
            continue;
        KXObject *object = quietobject(ep, ref);
        if (object == nullptr)
            continue;
        KXbreakpoints[KXnbreakpoints].object = object;
        KXbreakpoints[KXnbreakpoints].line = lineno;
        KXnbreakpoints++;
    }
    return ES_NORMAL;
}

Exec_stat get_debugcontext(KXProperty &, KXExecPoint &ep)
{
    ep.setsvalue(KXString("", 0));
    if (KXdebugcontext != 0xFFFF && KXdebugcontext < KXnexecutioncontexts &&
        KXexecutioncontexts[KXdebugcontext] != nullptr) {
        KXExecPoint *ctx = KXexecutioncontexts[KXdebugcontext];
        concatprop(ep, ctx->getobject(), P_LONG_ID, EC_RETURN, true);
        KXHandler *h = ctx->gethandler();
        ep.concat(h != nullptr ? h->getname() : KXString("", 0), EC_COMMA, false);
        ep.concat(uint32_t(ctx->getline()), EC_COMMA, false);
    }
    return ES_NORMAL;
}

// A context number, or an object reference and a line; anything else clears the choice.
Exec_stat set_debugcontext(KXProperty &, KXExecPoint &ep)
{
    KXString text = ep.textvalue();
    uint32_t n;
    if (KXU_stoui4(text, n)) {
        KXdebugcontext = n >= 1 && n <= KXnexecutioncontexts ? uint16_t(n - 1) : 0xFFFF;
        return ES_NORMAL;
    }
    KXString ref, number;
    uint32_t lineno = 0;
    KXdebugcontext = 0xFFFF;
    if (!splitlast(text, ref, number) || !KXU_stoui4(number, lineno))
        return ES_NORMAL;
    KXObject *object = quietobject(ep, ref);
    if (object == nullptr)
        return ES_NORMAL;
    for (uint16_t i = 0; i < KXnexecutioncontexts; i++) {
        KXExecPoint *ctx = KXexecutioncontexts[i];
        if (ctx != nullptr && ctx->getobject() == object && ctx->getline() == lineno) {
            KXdebugcontext = i;
            return ES_NORMAL;
        }
    }
    return ES_NORMAL;
}

// The running handler is listed last, as the innermost context.
Exec_stat get_executioncontexts(KXProperty &, KXExecPoint &ep)
{
    bool added = false;
    if (KXnexecutioncontexts < KX_MAX_EXEC_CONTEXTS) {
        KXexecutioncontexts[KXnexecutioncontexts++] = &ep;
        added = true;
    }
    KXExecPoint list(ep);
    list.setsvalue(KXString("", 0));
    for (uint16_t i = 0; i < KXnexecutioncontexts; i++)
        concatcontext(list, KXexecutioncontexts[i], i == 0);
    if (added)
        KXnexecutioncontexts--;
    ep.copysvalue(list.getsvalue().getstring(), list.getsvalue().getlength());
    return ES_NORMAL;
}

Exec_stat get_watchedvariables(KXProperty &, KXExecPoint &ep)
{
    ep.setsvalue(KXString("", 0));
    for (uint16_t i = 0; i < KXnwatchedvars; i++) {
        const KXWatchedVariable &w = KXwatchedvars[i];
        concatprop(ep, w.object, P_LONG_ID, EC_RETURN, i == 0);
        concattext(ep, w.handlername, EC_COMMA, false);
        concattext(ep, w.varname, EC_COMMA, false);
        concattext(ep, w.expression, EC_COMMA, false);
    }
    return ES_NORMAL;
}

void clearwatches()
{
    for (uint16_t i = 0; i < KXnwatchedvars; i++) {
        delete[] KXwatchedvars[i].handlername;
        delete[] KXwatchedvars[i].varname;
        delete[] KXwatchedvars[i].expression;
    }
    delete[] KXwatchedvars;
    KXwatchedvars = nullptr;
    KXnwatchedvars = 0;
}

// Each line: object reference, handler, variable and condition, split at the last three
// commas (the reference may hold commas); the object is resolved quietly.
Exec_stat set_watchedvariables(KXProperty &, KXExecPoint &ep)
{
    KXString text = ep.textvalue();
    std::string copy(text.getstring() == nullptr ? "" : std::string(text.getstring(), text.getlength()));
    clearwatches();
    std::vector<KXWatchedVariable> watches;
    for (const KXString &l : splitlines(KXString(copy.data(), uint32_t(copy.size())))) {
        if (watches.size() >= KX_MAX_BREAKPOINTS)
            break;
        KXString rest, condition, var, handler, ref;
        if (!splitlast(l, rest, condition) || !splitlast(rest, rest, var) || !splitlast(rest, ref, handler))
            continue;
        KXWatchedVariable w;
        w.object = ref.getlength() == 0 ? nullptr : quietobject(ep, ref);
        w.handlername = KXU_newcopy(handler);
        w.varname = KXU_newcopy(var);
        w.expression = KXU_newcopy(condition);
        watches.push_back(w);
    }
    if (watches.empty())
        return ES_NORMAL;
    KXwatchedvars = new KXWatchedVariable[watches.size()];
    for (size_t i = 0; i < watches.size(); i++)
        KXwatchedvars[i] = watches[i];
    KXnwatchedvars = uint16_t(watches.size());
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The printer's settings (error 438 for a value of the wrong form)

// The argument type of a printer setter that takes one.
template <class P> struct PrinterArg;
template <class A> struct PrinterArg<void (KXPrinter::*)(A)> {
    using Type = A;
};

// A value of the wrong form: error 438 with the value.
Exec_stat printererror(const KXProperty &p, KXExecPoint &ep)
{
    KXE_execerror(EE_SETTING_PRINTER, p.line, p.column, ep);
    return ES_ERROR;
}

// "all", "current", "selection" (0, -1, -2), or page numbers and "a-b" ranges merged into
// disjoint ranges (a malloc'd array the caller frees).
bool parseprintranges(const KXString &s, int &count, KXRange *&ranges)
{
    ranges = nullptr;
    count = 0;
    if (s.getlength() == 0 || equalword(s, "all"))
        return true;
    if (equalword(s, "current")) {
        count = -1;
        return true;
    }
    if (equalword(s, "selection")) {
        count = -2;
        return true;
    }
    bool ok = true;
    for (const KXString &item : splititems(s)) {
        KXString from, to;
        item.split('-', from, to);
        int32_t a, b;
        if (!KXU_stoi4(from, a))
            ok = false;
        else if (to.getstring() == nullptr)
            b = a;
        else if (!KXU_stoi4(to, b))
            ok = false;
        if (ok && (a > b || !KXU_disjointrangeinclude(ranges, count, a, b)))
            ok = false;
        if (!ok)
            break;
    }
    if (!ok) {
        free(ranges);
        ranges = nullptr;
        count = 0;
    }
    return ok;
}

const char *const orientationnames[] = {"portrait", "reverse portrait", "landscape", "reverse landscape"};
const char *const duplexnames[] = {"none", "short edge", "long edge"};

// The printer's value as a text, for the settings that the printer holds as they are set.
std::string printertext(KXExecPoint &ep)
{
    KXString s = ep.textvalue();
    return s.getstring() == nullptr ? std::string() : std::string(s.getstring(), s.getlength());
}

// Settings over an accessor pair of the printer: the row names the pair, these read and set it.
template <auto Get> Exec_stat get_printertext(KXProperty &, KXExecPoint &ep)
{
    ep.copysvalue((KXP_printer()->*Get)());
    return ES_NORMAL;
}

// With EmptyIsNone, an empty value passes null (the printer name: the system's default printer).
template <auto Set, bool EmptyIsNone = false> Exec_stat set_printertext(KXProperty &, KXExecPoint &ep)
{
    std::string text = printertext(ep);
    (KXP_printer()->*Set)(EmptyIsNone && text.empty() ? nullptr : text.c_str());
    return ES_NORMAL;
}

template <auto Get> Exec_stat get_printerflag(KXProperty &, KXExecPoint &ep)
{
    setbool(ep, (KXP_printer()->*Get)());
    return ES_NORMAL;
}

template <auto Set> Exec_stat set_printerflag(KXProperty &p, KXExecPoint &ep)
{
    bool b = false;
    if (!KXU_stob(ep.textvalue(), b))
        return printererror(p, ep);
    (KXP_printer()->*Set)(b);
    return ES_NORMAL;
}

template <auto Get> Exec_stat get_printerreal(KXProperty &, KXExecPoint &ep)
{
    ep.setnvalue((KXP_printer()->*Get)());
    return ES_NORMAL;
}

template <auto Set> Exec_stat set_printerreal(KXProperty &p, KXExecPoint &ep)
{
    double r8;
    if (!KXU_stor8(ep.textvalue(), r8))
        return printererror(p, ep);
    (KXP_printer()->*Set)(r8);
    return ES_NORMAL;
}

// Two numbers read "a,b" and set together.
template <auto Get1, auto Get2> Exec_stat get_printerpair(KXProperty &, KXExecPoint &ep)
{
    KXPrinter *printer = KXP_printer();
    setformat(ep, "%d,%d", int((printer->*Get1)()), int((printer->*Get2)()));
    return ES_NORMAL;
}

template <auto Set> Exec_stat set_printerpair(KXProperty &p, KXExecPoint &ep)
{
    int16_t i1, i2;
    if (!KXU_stoi2x2(ep.textvalue(), i1, i2))
        return printererror(p, ep);
    (KXP_printer()->*Set)(i1, i2);
    return ES_NORMAL;
}

// A rectangle read as left, top, right and bottom.
template <auto Get> Exec_stat get_printerrect(KXProperty &, KXExecPoint &ep)
{
    KXRectangle r = (KXP_printer()->*Get)();
    setformat(ep, "%d,%d,%d,%d", int(r.x), int(r.y), int(r.x) + r.width, int(r.y) + r.height);
    return ES_NORMAL;
}

// Four numbers read "a,b,c,d" and set together.
template <auto Get1, auto Get2, auto Get3, auto Get4> Exec_stat get_printerquad(KXProperty &, KXExecPoint &ep)
{
    KXPrinter *printer = KXP_printer();
    setformat(ep, "%d,%d,%d,%d", int((printer->*Get1)()), int((printer->*Get2)()), int((printer->*Get3)()),
              int((printer->*Get4)()));
    return ES_NORMAL;
}

template <auto Set> Exec_stat set_printerquad(KXProperty &p, KXExecPoint &ep)
{
    int16_t i1, i2, i3, i4;
    if (!KXU_stoi2x4(ep.textvalue(), i1, i2, i3, i4))
        return printererror(p, ep);
    (KXP_printer()->*Set)(i1, i2, i3, i4);
    return ES_NORMAL;
}

// A count: read unsigned, set from a 32-bit integer.
template <auto Get> Exec_stat get_printercount(KXProperty &, KXExecPoint &ep)
{
    ep.setuint((KXP_printer()->*Get)());
    return ES_NORMAL;
}

template <auto Set> Exec_stat set_printercount(KXProperty &p, KXExecPoint &ep)
{
    int32_t n;
    if (!KXU_stoi4(ep.textvalue(), n))
        return printererror(p, ep);
    (KXP_printer()->*Set)(uint32_t(n));
    return ES_NORMAL;
}

// One of a list of words, held as its index.
template <auto Get, const char *const *Names, size_t N>
Exec_stat get_printerword(KXProperty &, KXExecPoint &ep)
{
    size_t i = size_t((KXP_printer()->*Get)());
    ep.copysvalue(Names[i < N ? i : 0]);
    return ES_NORMAL;
}

template <auto Set, const char *const *Names, size_t N>
Exec_stat set_printerword(KXProperty &p, KXExecPoint &ep)
{
    KXString s = ep.textvalue();
    for (size_t i = 0; i < N; i++)
        if (equalword(s, Names[i])) {
            using Arg = typename PrinterArg<decltype(Set)>::Type;
            (KXP_printer()->*Set)(Arg(i));
            return ES_NORMAL;
        }
    return printererror(p, ep);
}

// The settings with rules of their own.

Exec_stat get_printrotated(KXProperty &, KXExecPoint &ep)
{
    KXPrinterOrientation o = KXP_printer()->GetPageOrientation();
    setbool(ep, o == PRINTER_ORIENTATION_LANDSCAPE || o == PRINTER_ORIENTATION_REVERSE_LANDSCAPE);
    return ES_NORMAL;
}

Exec_stat set_printrotated(KXProperty &p, KXExecPoint &ep)
{
    bool b = false;
    if (!KXU_stob(ep.textvalue(), b))
        return printererror(p, ep);
    KXP_printer()->SetPageOrientation(b ? PRINTER_ORIENTATION_LANDSCAPE : PRINTER_ORIENTATION_PORTRAIT);
    return ES_NORMAL;
}

Exec_stat get_printersettings(KXProperty &, KXExecPoint &ep)
{
    void *blob = nullptr;
    uint32_t length = 0;
    KXP_printer()->CopyDeviceSettings(blob, length);
    ep.copysvalue(static_cast<const char *>(blob), length);
    delete[] static_cast<uint8_t *>(blob);
    return ES_NORMAL;
}

Exec_stat set_printersettings(KXProperty &, KXExecPoint &ep)
{
    std::string text = printertext(ep);
    KXP_printer()->SetDeviceSettings(KXString(text.data(), uint32_t(text.size())));
    return ES_NORMAL;
}

Exec_stat get_printeroutput(KXProperty &, KXExecPoint &ep)
{
    KXPrinter *printer = KXP_printer();
    switch (printer->GetDeviceOutputType()) {
    case PRINTER_OUTPUT_PREVIEW:
        ep.copysvalue("preview");
        break;
    case PRINTER_OUTPUT_FILE: {
        const char *file = printer->GetDeviceOutputLocation();
        std::string text = std::string("file:") + (file != nullptr ? file : "");
        ep.copysvalue(text.data(), uint32_t(text.size()));
        break;
    }
    case PRINTER_OUTPUT_SYSTEM:
        ep.copysvalue("system");
        break;
    default:
        ep.copysvalue("device");
        break;
    }
    return ES_NORMAL;
}

Exec_stat set_printeroutput(KXProperty &p, KXExecPoint &ep)
{
    KXPrinter *printer = KXP_printer();
    KXString s = ep.textvalue();
    std::string text = printertext(ep);
    if (equalword(s, "preview"))
        printer->SetDeviceOutput(PRINTER_OUTPUT_PREVIEW, nullptr);
    else if (equalword(s, "device"))
        printer->SetDeviceOutput(PRINTER_OUTPUT_DEVICE, nullptr);
    else if (text.size() > 5 && KXString(text.data(), 5).equalnocase(KXString("file:")))
        printer->SetDeviceOutput(PRINTER_OUTPUT_FILE, text.c_str() + 5);
    else
        return printererror(p, ep);
    return ES_NORMAL;
}

Exec_stat get_printerfeatures(KXProperty &, KXExecPoint &ep)
{
    static const char *const words[] = {"collate", "copies", "color", "duplex"};
    std::string text;
    for (int i = 0; i < 4; i++)
        if (KXP_printer()->GetDeviceFeatures() & (1u << i))
            text += (text.empty() ? "" : ",") + std::string(words[i]);
    ep.copysvalue(text.data(), uint32_t(text.size()));
    return ES_NORMAL;
}

Exec_stat get_printranges(KXProperty &, KXExecPoint &ep)
{
    KXPrinter *printer = KXP_printer();
    int32_t count = printer->GetJobRangeCount();
    if (count == 0) {
        ep.copysvalue("all");
    } else if (count == -1) {
        ep.copysvalue("current");
    } else if (count == -2) {
        ep.copysvalue("selection");
    } else {
        std::string text;
        const KXRange *r = printer->GetJobRanges();
        for (int32_t i = 0; i < count && r != nullptr; i++) {
            if (!text.empty())
                text += ',';
            text += std::to_string(r[i].from);
            if (r[i].to != r[i].from)
                text += '-' + std::to_string(r[i].to);
        }
        ep.copysvalue(text.data(), uint32_t(text.size()));
    }
    return ES_NORMAL;
}

Exec_stat set_printranges(KXProperty &p, KXExecPoint &ep)
{
    int count = 0;
    KXRange *ranges = nullptr;
    if (!parseprintranges(ep.textvalue(), count, ranges))
        return printererror(p, ep);
    KXP_printer()->SetJobRanges(count, ranges);
    free(ranges);
    return ES_NORMAL;
}

// Empty while no page is being printed.
Exec_stat get_printpagenumber(KXProperty &, KXExecPoint &ep)
{
    int32_t page;
    if (KXP_printer()->GetJobPageNumber(page))
        ep.setint(page);
    else
        ep.copysvalue(nullptr);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Row makers: one per kind, so that a row names only what its property needs; the modifiers
// after them add limits, a scale, steps or a hook to a row.

constexpr KXSetting row(const char *name, Properties which, Setting_kind kind, uint16_t flags,
                        const char *initial, uint16_t error, void *global)
{
    return {name, which, kind, flags, initial, error, global, nullptr, nullptr};
}

constexpr KXSetting flag(const char *name, Properties which, bool *global, const char *initial,
                         uint16_t flags = 0, Setting_hook changed = nullptr)
{
    return {name, which, SK_FLAG, flags, initial, EE_SETTING_NOTBOOLEAN, global, nullptr, nullptr, changed};
}

// A switch whose setting has rules of its own.
constexpr KXSetting flagrules(const char *name, Properties which, bool *global, const char *initial,
                              Setting_set set)
{
    return {name, which, SK_FLAG, 0, initial, EE_SETTING_NOTBOOLEAN, global, nullptr, set};
}

constexpr KXSetting uint32(const char *name, Properties which, uint32_t *global, uint16_t error,
                           const char *initial, uint16_t flags = 0)
{
    return row(name, which, SK_UINT32, flags, initial, error, global);
}

constexpr KXSetting int32(const char *name, Properties which, int32_t *global, uint16_t error,
                          Setting_hook changed)
{
    return {name, which, SK_INT32, 0, nullptr, error, global, nullptr, nullptr, changed};
}

constexpr KXSetting number(const char *name, Properties which, uint16_t *global, uint16_t error,
                           const char *initial, uint16_t flags = 0)
{
    return row(name, which, SK_NUMBER, flags, initial, error, global);
}

constexpr KXSetting real(const char *name, Properties which, double *global, uint16_t error,
                         const char *initial, uint16_t flags = 0)
{
    return row(name, which, SK_REAL, flags, initial, error, global);
}

// A lock count (SK_COUNTER), its hook run when the last lock goes.
constexpr KXSetting counter(const char *name, Properties which, uint16_t *global, const char *initial,
                            uint16_t flags, Setting_hook unlocked)
{
    return {name,   which,   SK_COUNTER, flags,   initial, EE_SETTING_NOTBOOLEAN,
            global, nullptr, nullptr,    unlocked};
}

// Texts start as their services set them (null: not checked here).
constexpr KXSetting text(const char *name, Properties which, char **global, Setting_hook changed = nullptr)
{
    return {name, which, SK_TEXT, 0, nullptr, 0, global, nullptr, nullptr, changed};
}

constexpr KXSetting textornull(const char *name, Properties which, char **global,
                               Setting_hook changed = nullptr)
{
    return {name, which, SK_TEXTORNULL, 0, nullptr, 0, global, nullptr, nullptr, changed};
}

// A text of at most N - 1 characters held in a buffer of N.
template <size_t N> constexpr KXSetting shorttext(const char *name, Properties which, char (&global)[N])
{
    KXSetting r = row(name, which, SK_SHORTTEXT, 0, nullptr, 0, global);
    r.high = double(N - 1);
    return r;
}

constexpr KXSetting code(const char *name, Properties which, uint32_t *global, uint16_t error,
                         const char *initial)
{
    return row(name, which, SK_CODE, 0, initial, error, global);
}

// Always reads its value; setting it is accepted and ignored unless a setter checks the value.
constexpr KXSetting constant(const char *name, Properties which, const char *value, uint16_t flags = 0,
                             Setting_set set = nullptr)
{
    return {name,    which,   SK_CONSTANT, uint16_t(flags | (set == nullptr ? SF_IGNORED : 0)), value, 0,
            nullptr, nullptr, set};
}

// A constant whose setting needs a boolean, stored nowhere.
constexpr KXSetting constantflag(const char *name, Properties which, const char *value)
{
    return row(name, which, SK_CONSTANT, 0, value, EE_SETTING_NOTBOOLEAN, nullptr);
}

// A colour: the row's global is its ColourSetting; set through the colour parser unless the row
// gives a setter.
constexpr KXSetting colour(const char *name, Properties which, ColourSetting *global, const char *initial,
                           uint16_t flags = 0, Setting_set set = nullptr)
{
    return {name, which, SK_COLOR, flags, initial, 0, global, nullptr, set};
}

// A global read as its kind and set by a function with rules of its own.
constexpr KXSetting held(const char *name, Properties which, Setting_kind kind, void *global, Setting_set set,
                         const char *initial, uint16_t flags = 0)
{
    return {name, which, kind, flags, initial, 0, global, nullptr, set};
}

// A property of an object the engine holds.
constexpr KXSetting object(const char *name, Properties which, const KXSettingObject *global,
                           const char *initial, uint16_t flags = 0, Setting_set set = nullptr)
{
    KXSetting r = row(name, which, SK_OBJECT, flags, initial, 0, const_cast<KXSettingObject *>(global));
    r.set = set;
    return r;
}

// A setting a service reads (and sets).
constexpr KXSetting service(const char *name, Properties which, const KXSettingService *global,
                            uint16_t error, uint16_t flags = 0)
{
    return row(name, which, SK_SERVICE, flags, nullptr, error, const_cast<KXSettingService *>(global));
}

// A number or flag read and set as one of its words.
template <size_t N>
constexpr KXSetting words(const char *name, Properties which, uint16_t *global,
                          const KXSettingWord (&list)[N], const char *initial, uint16_t flags = 0)
{
    return {name, which, SK_WORDS, flags, initial, 0, global, nullptr, nullptr, nullptr, list, uint8_t(N)};
}

template <size_t N>
constexpr KXSetting words(const char *name, Properties which, uint32_t *global,
                          const KXSettingWord (&list)[N], const char *initial, uint16_t flags, uint16_t error)
{
    return {name,    which, SK_WORDS,  uint16_t(flags | SF_WIDE), initial, error, global, nullptr, nullptr,
            nullptr, list,  uint8_t(N)};
}

template <size_t N>
constexpr KXSetting flagwords(const char *name, Properties which, bool *global,
                              const KXSettingWord (&list)[N], const char *initial)
{
    return {name, which, SK_FLAGWORDS, 0, initial, 0, global, nullptr, nullptr, nullptr, list, uint8_t(N)};
}

constexpr KXSetting rules(const char *name, Properties which, Setting_get get, Setting_set set,
                          const char *initial, uint16_t flags = 0)
{
    return {name, which, SK_RULES, flags, initial, 0, nullptr, get, set};
}

// The modifiers.

// A number brought within low .. high.
constexpr KXSetting clamped(KXSetting r, double low, double high)
{
    r.flags = uint16_t(r.flags | SF_CLAMP);
    r.low = low;
    r.high = high;
    return r;
}

// A number taken modulo high + 1 (an angle).
constexpr KXSetting wrapped(KXSetting r, double high)
{
    r.flags = uint16_t(r.flags | SF_WRAP);
    r.high = high;
    return r;
}

// Held as value * per / of, read as held * of / per.
constexpr KXSetting scaled(KXSetting r, uint16_t per, uint16_t of)
{
    r.per = per;
    r.of = of;
    return r;
}

// Stored as the step it falls in; a value of the wrong form records its error and the number
// held is stepped again.
template <size_t N> constexpr KXSetting stepped(KXSetting r, const KXSettingStep (&steps)[N])
{
    r.flags = uint16_t(r.flags | SF_LENIENT);
    r.steps = steps;
    r.nsteps = uint8_t(N);
    return r;
}

// The row's hook, run after a set (with SF_ONCHANGE only when the number changed).
constexpr KXSetting hooked(KXSetting r, Setting_hook changed, uint16_t flags = 0)
{
    r.flags = uint16_t(r.flags | flags);
    r.changed = changed;
    return r;
}

const KXSettingWord lookwords[] = {
    {"Windows 95", 5}, {"Macintosh", 4}, {"Appearance Manager", KXSettingWord::keep}, {"Motif", 2}};
const KXSettingWord compressionwords[] = {{"jpeg", 5}, {"png", 7}, {"gif", 4}, {"rle", 6}};
const KXSettingWord selectionwords[] = {{"intersect", 1}, {"surround", 0}};
const KXSettingWord recordformatwords[] = {{"aiff", 13}, {"wave", 14}, {"ulaw", 15}, {"movie", 16}};

const KXSettingWord dragactionwords[] = {{"move", 1}, {"copy", 2}, {"link", 4}, {"none", 0}};

// The recorder's rates in kHz, channels and sample sizes it can record.
const KXSettingStep recordrates[] = {{9.5125, 8.0},     {11.076, 11.025}, {16.5885, 11.127}, {22.1525, 22.05},
                                     {27.1275, 22.255}, {38.05, 32.0},    {46.05, 44.1},     {0, 48.0}};
const KXSettingStep recordchannelsteps[] = {{1, 1}, {0, 2}};
const KXSettingStep recordsamplesteps[] = {{8, 8}, {0, 16}};

// The objects whose properties are settings.
template <auto G> KXObject *heldobject()
{
    return *G;
}

const KXSettingObject defaultstackname{heldobject<&KXdefaultstackptr>, P_NAME, true, ""};
const KXSettingObject tracestackname{heldobject<&KXtracestackptr>, P_NAME, false, ""};
const KXSettingObject menubarname{heldobject<&KXmenubar>, P_LONG_NAME, false, ""};
const KXSettingObject defaultmenubarname{heldobject<&KXdefaultmenubar>, P_LONG_NAME, false, ""};
// The default stack's own editBackground.
const KXSettingObject editbackground{heldobject<&KXdefaultstackptr>, P_EDITBACKGROUND, false, "false"};
// The audio-clip template's own settings.
const KXSettingObject templateaudio{heldobject<&KXtemplateaudio>, P_UNDEFINED, false, ""};

// The service keeps the address in a buffer that its next call replaces: it is read once and
// copied.
const KXSettingService addressservice{nullptr, nullptr, KXS_getaddress};
// The process's file-creation mask.
const KXSettingService umaskservice{KXS_getumask, KXS_umask, nullptr};

// ---------------------------------------------------------------------------------------------
// The table

// clang-format off
const KXSetting settings[] = {
    // The running handler's settings.
    rules("casesensitive", P_CASESENSITIVE, get_handlerflag<&KXExecPoint::getcasesensitive>,
          set_handlerflag<&KXExecPoint::setcasesensitive>, "false"),
    {"centurycutoff", P_CENTURYCUTOFF, SK_RULES, 0, "35", EE_SETTING_CENTURYCUTOFF, nullptr,
     get_handlernumber<&KXExecPoint::getcutoff>, set_handlernumber<&KXExecPoint::setcutoff>},
    rules("convertoctals", P_CONVERTOCTALS, get_handlerflag<&KXExecPoint::getconvertoctals>,
          set_handlerflag<&KXExecPoint::setconvertoctals>, "false"),
    rules("itemdel", P_ITEMDEL, get_delimiter<&KXExecPoint::getitemdel>, set_delimiter<&KXExecPoint::setitemdel>,
          ","),
    rules("columndel", P_COLUMNDEL, get_delimiter<&KXExecPoint::getcolumndel>,
          set_delimiter<&KXExecPoint::setcolumndel>, "\t"),
    rules("linedel", P_LINEDEL, get_delimiter<&KXExecPoint::getlinedel>, set_delimiter<&KXExecPoint::setlinedel>,
          "\n"),
    rules("rowdel", P_ROWDEL, get_delimiter<&KXExecPoint::getrowdel>, set_delimiter<&KXExecPoint::setrowdel>,
          "\n"),
    rules("numberformat", P_NUMBERFORMAT, get_numberformat, set_numberformat, "0.######", SF_OBJECT),
    rules("wholematches", P_WHOLEMATCHES, get_handlerflag<&KXExecPoint::getwholematches>,
          set_handlerflag<&KXExecPoint::setwholematches>, "false"),
    rules("usesystemdate", P_USESYSTEMDATE, get_handlerflag<&KXExecPoint::getusesystemdate>,
          set_handlerflag<&KXExecPoint::setusesystemdate>, "false"),
    rules("useunicode", P_USEUNICODE, get_handlerflag<&KXExecPoint::getuseunicode>,
          set_handlerflag<&KXExecPoint::setuseunicode>, "false"),

    // The cursor ids read empty while none is set.
    held("cursor", P_CURSOR, SK_UINT32, &KXcursorid, set_cursor, "", SF_EMPTYZERO),
    held("defaultcursor", P_DEFAULTCURSOR, SK_UINT32, &KXdefaultcursorid, set_cursor, "", SF_EMPTYZERO),
    number("dragspeed", P_DRAGSPEED, &KXdragspeed, EE_SETTING_DRAGSPEED, "0"),
    number("movespeed", P_MOVESPEED, &KXmovespeed, EE_SETTING_MOVESPEED, "200"),
    object("editbackground", P_EDITBACKGROUND, &editbackground, nullptr, SF_OBJECT),
    object("defaultstack", P_DEFAULTSTACK, &defaultstackname, nullptr, 0, set_defaultstack),
    constant("stackfiles", P_STACKFILES, "", SF_OBJECT),

    flag("lockcolormap", P_LOCKCOLORMAP, &KXlockcolormap, "false", 0, lockedcolormap),
    flag("lockcursor", P_LOCKCURSOR, &KXlockcursor, "false", 0, lockedcursor),
    flag("lockerrordialogs", P_LOCKERRORDIALOGS, &KXlockerrors, "false", 0, lockederrors),
    flag("lockmenus", P_LOCKMENUS, &KXlockmenus, "false", 0, lockedmenus),
    flag("lockmessages", P_LOCKMESSAGES, &KXlockmessages, "false"),
    flag("lockmoves", P_LOCKMOVES, &KXlockmoves, "false"),
    flag("lockrecent", P_LOCKRECENT, &KXlockrecent, "false"),
    counter("lockscreen", P_LOCKSCREEN, &KXlockscreen, "false", SF_OBJECT, unlockedscreen),

    rules("beeploudness", P_BEEPLOUDNESS, get_beep, set_beep, nullptr),
    rules("beeppitch", P_BEEPPITCH, get_beep, set_beep, nullptr),
    rules("beepduration", P_BEEPDURATION, get_beep, set_beep, nullptr),
    rules("beepsound", P_BEEPSOUND, get_beepsound, set_beepsound, nullptr),
    object("playloudness", P_PLAYLOUDNESS, &templateaudio, nullptr, SF_OBJECT),
    object("playdestination", P_PLAYDESTINATION, &templateaudio, nullptr, SF_OBJECT),
    rules("defaultfolder", P_DEFAULTFOLDER, get_defaultfolder, set_defaultfolder, nullptr),

    flag("twelvehourtime", P_TWELVEHOURTIME, &KXtwelvetime, "true"),
    flag("privatecolors", P_PRIVATECOLORS, &KXuseprivatecmap, "false"),
    // Rates are at least 1 millisecond; idleTicks is the idleRate in ticks.
    clamped(number("idlerate", P_IDLERATE, &KXidleRate, EE_SETTING_IDLERATE, "200"), 1, UINT16_MAX),
    clamped(scaled(number("idleticks", P_IDLETICKS, &KXidleRate, EE_SETTING_IDLERATE, "12"), 1000, 60), 1,
            UINT16_MAX),
    clamped(number("blinkrate", P_BLINKRATE, &KXblinkrate, EE_SETTING_BLINKRATE, "600"), 1, UINT16_MAX),
    held("recursionlimit", P_RECURSIONLIMIT, SK_UINT32, &KXrecursionlimit, set_recursionlimit, "400000"),
    number("repeatrate", P_REPEATRATE, &KXrepeatrate, EE_SETTING_REPEATRATE, "50"),
    number("repeatdelay", P_REPEATDELAY, &KXrepeatdelay, EE_SETTING_REPEATDELAY, "250"),
    number("typingrate", P_TYPINGRATE, &KXtyperate, EE_SETTING_TYPINGRATE, "100"),
    clamped(number("syncrate", P_SYNCRATE, &KXsyncrate, EE_SETTING_SYNCRATE, "9"), 1, UINT16_MAX),
    number("effectrate", P_EFFECTRATE, &KXeffectrate, EE_SETTING_EFFECTRATE, "2000"),
    flag("dontusens", P_DONTUSENS, &KXdontuseNS, "false"),
    flag("dontuseqt", P_DONTUSEQT, &KXdontuseQT, "false"),
    flag("dontuseqteffects", P_DONTUSEQTEFFECTS, &KXdontuseQTeffects, "false"),
    number("doubleclickinterval", P_DOUBLECLICKINTERVAL, &KXdoubletime, EE_SETTING_DOUBLETIME, "250"),
    number("doubleclickdelta", P_DOUBLECLICKDELTA, &KXdoubledelta, EE_SETTING_DOUBLEDELTA, "4"),
    flag("longwindowtitles", P_LONGWINDOWTITLES, &KXlongwindowtitles, "false"),
    flag("blindtyping", P_BLINDTYPING, &KXblindtyping, "true"),
    flag("powerkeys", P_POWERKEYS, &KXpowerkeys, "true"),
    flag("navigationarrows", P_NAVIGATIONARROWS, &KXnavigationarrows, "true"),
    flag("textarrows", P_TEXTARROWS, &KXtextarrows, "true"),
    number("extendkey", P_EXTENDKEY, &KXextendkey, EE_SETTING_EXTENDKEY, "5"),
    // The screen's colour table: no colour table is built; setting it is refused.
    rules("colormap", P_COLORMAP, get_colormap, set_colormap, nullptr),
    flag("screennopixmaps", P_SCREENNOPIXMAPS, &KXnopixmaps, "false"),
    flag("pointerfocus", P_POINTERFOCUS, &KXpointerfocus, "true"),
    flag("lowresolutiontimers", P_LOWRESOLUTIONTIMERS, &KXlowrestimers, "false"),
    flag("raisemenus", P_RAISEMENUS, &KXraisemenus, "false"),
    flag("activatepalettes", P_ACTIVATEPALETTES, &KXactivatepalettes, "true"),
    flag("hidepalettes", P_HIDEPALETTES, &KXhidepalettes, "true"),
    flag("raisepalettes", P_RAISEPALETTES, &KXraisepalettes, "false"),
    flagrules("proportionalthumbs", P_PROPORTIONALTHUMBS, &KXproportionalthumbs, "true", set_proportionalthumbs),
    flag("screensharedmemory", P_SCREENSHAREDMEMORY, &KXshm, "false"),
    flag("screenvcsharedmemory", P_SCREENVCSHAREDMEMORY, &KXvcshm, "false"),
    text("vcplayer", P_VCPLAYER, &KXvcplayer),
    flag("traceabort", P_TRACEABORT, &KXtraceabort, "false"),
    number("tracedelay", P_TRACEDELAY, &KXtracedelay, EE_SETTING_TRACEDELAY, "500"),
    flag("tracereturn", P_TRACERETURN, &KXtracereturn, "true"),
    object("tracestack", P_TRACESTACK, &tracestackname, "", 0, set_tracestack),
    uint32("traceuntil", P_TRACEUNTIL, &KXtraceuntil, EE_SETTING_TRACEDELAY, "65535"),
    text("shellcommand", P_SHELLCOMMAND, &KXshellcmd),

    // The printer's settings.
    rules("availableprinters", P_AVAILABLEPRINTERS, get_availableprinters, nullptr, nullptr, SF_READONLY),
    rules("printcommand", P_PRINTCOMMAND, get_printertext<&KXPrinter::GetDeviceCommand>,
          set_printertext<&KXPrinter::SetDeviceCommand>, nullptr),
    rules("printfonttable", P_PRINTFONTTABLE, get_printertext<&KXPrinter::GetDeviceFontTable>,
          set_printertext<&KXPrinter::SetDeviceFontTable>, nullptr),
    rules("printcardborders", P_PRINTCARDBORDERS, get_printerflag<&KXPrinter::GetLayoutShowBorders>,
          set_printerflag<&KXPrinter::SetLayoutShowBorders>, nullptr),
    rules("printgutters", P_PRINTGUTTERS,
          get_printerpair<&KXPrinter::GetLayoutRowSpacing, &KXPrinter::GetLayoutColumnSpacing>,
          set_printerpair<&KXPrinter::SetLayoutSpacing>, nullptr),
    rules("printmargins", P_PRINTMARGINS,
          get_printerquad<&KXPrinter::GetPageLeftMargin, &KXPrinter::GetPageTopMargin,
                          &KXPrinter::GetPageRightMargin, &KXPrinter::GetPageBottomMargin>,
          set_printerquad<&KXPrinter::SetPageMargins>, nullptr),
    rules("printrotated", P_PRINTROTATED, get_printrotated, set_printrotated, nullptr),
    rules("printrowsfirst", P_PRINTROWSFIRST, get_printerflag<&KXPrinter::GetLayoutRowsFirst>,
          set_printerflag<&KXPrinter::SetLayoutRowsFirst>, nullptr),
    rules("printscale", P_PRINTSCALE, get_printerreal<&KXPrinter::GetLayoutScale>,
          set_printerreal<&KXPrinter::SetLayoutScale>, nullptr),
    // An empty name chooses the system's default printer.
    rules("printername", P_PRINTERNAME, get_printertext<&KXPrinter::GetDeviceName>,
          set_printertext<&KXPrinter::SetDeviceName, true>, nullptr),
    rules("printersettings", P_PRINTERSETTINGS, get_printersettings, set_printersettings, nullptr),
    rules("printeroutput", P_PRINTEROUTPUT, get_printeroutput, set_printeroutput, nullptr),
    rules("printerfeatures", P_PRINTERFEATURES, get_printerfeatures, nullptr, nullptr, SF_READONLY),
    rules("printrect", P_PRINTRECT, get_printerrect<&KXPrinter::GetDeviceRectangle>, nullptr, nullptr,
          SF_READONLY),
    rules("printpapersize", P_PRINTPAPERSIZE, get_printerpair<&KXPrinter::GetPageWidth, &KXPrinter::GetPageHeight>,
          set_printerpair<&KXPrinter::SetPageSize>, nullptr),
    rules("printpaperorientation", P_PRINTPAPERORIENTATION,
          get_printerword<&KXPrinter::GetPageOrientation, orientationnames, 4>,
          set_printerword<&KXPrinter::SetPageOrientation, orientationnames, 4>, nullptr),
    rules("printpaperscale", P_PRINTPAPERSCALE, get_printerreal<&KXPrinter::GetPageScale>,
          set_printerreal<&KXPrinter::SetPageScale>, nullptr),
    rules("printpaperrect", P_PRINTPAPERRECT, get_printerrect<&KXPrinter::GetPageRectangle>, nullptr, nullptr,
          SF_READONLY),
    rules("printtitle", P_PRINTTITLE, get_printertext<&KXPrinter::GetJobName>,
          set_printertext<&KXPrinter::SetJobName>, nullptr),
    rules("printcolors", P_PRINTCOLORS, get_printerflag<&KXPrinter::GetJobColor>,
          set_printerflag<&KXPrinter::SetJobColor>, nullptr),
    rules("printcopies", P_PRINTCOPIES, get_printercount<&KXPrinter::GetJobCopies>,
          set_printercount<&KXPrinter::SetJobCopies>, nullptr),
    rules("printcollate", P_PRINTCOLLATE, get_printerflag<&KXPrinter::GetJobCollate>,
          set_printerflag<&KXPrinter::SetJobCollate>, nullptr),
    rules("printduplex", P_PRINTDUPLEX, get_printerword<&KXPrinter::GetJobDuplex, duplexnames, 3>,
          set_printerword<&KXPrinter::SetJobDuplex, duplexnames, 3>, nullptr),
    rules("printranges", P_PRINTRANGES, get_printranges, set_printranges, nullptr),
    rules("printpagenumber", P_PRINTPAGENUMBER, get_printpagenumber, nullptr, nullptr, SF_READONLY),
    // The print text settings read empty and take any value: they have no value of their own.
    constant("printtextalign", P_PRINTTEXTALIGN, ""),
    constant("printtextfont", P_PRINTTEXTFONT, ""),
    constant("printtextheight", P_PRINTTEXTHEIGHT, ""),
    constant("printtextsize", P_PRINTTEXTSIZE, ""),
    constant("printtextstyle", P_PRINTTEXTSTYLE, ""),

    rules("dialogdata", P_DIALOGDATA, get_variable, set_dialogdata, nullptr),
    rules("acceptdrop", P_ACCEPTDROP, get_acceptdrop, set_acceptdrop, "false"),
    rules("allowabledragactions", P_ALLOWABLEDRAGACTIONS, get_allowabledragactions, set_allowabledragactions, ""),
    // Drag and clipboard transfer data, by the key in brackets.
    rules("dragdata", P_DRAGDATA, get_transfer<&KXdragdata>, set_transfer<&KXdragdata>, nullptr),
    number("dragdelta", P_DRAGDELTA, &KXdragdelta, EE_SETTING_DRAGDELTA, "4"),
    words("dragaction", P_DRAGACTION, &KXdragaction, dragactionwords, "none", SF_STRICT, EE_SETTING_DRAGACTION),
    uint32("dragimage", P_DRAGIMAGE, &KXdragimageid, EE_SETTING_NOTNUMBER, "0"),
    rules("dragimageoffset", P_DRAGIMAGEOFFSET, get_dragimageoffset, set_dragimageoffset, ""),
    rules("clipboarddata", P_CLIPBOARDDATA, get_transfer<&KXclipboarddata>, set_transfer<&KXclipboarddata>, nullptr),
    text("hcimportstat", P_HCIMPORTSTAT, &KXhcstat),
    text("scripttextfont", P_SCRIPTTEXTFONT, &KXscriptfont),
    number("scripttextsize", P_SCRIPTTEXTSIZE, &KXscriptsize, EE_SETTING_NOTNUMBER, "", SF_EMPTYZERO),
    // The native theme does not load in this engine: "Appearance Manager" changes nothing.
    words("lookandfeel", P_LOOKANDFEEL, &KXlook, lookwords, "Macintosh"),
    rules("screenmouseloc", P_SCREENMOUSELOC, get_screenmouseloc, set_screenmouseloc, nullptr),
    real("screengamma", P_SCREENGAMMA, &KXgamma, EE_SETTING_NOTNUMBER, "1.7", SF_FORMAT),
    // The process's file-creation mask.
    service("umask", P_UMASK, &umaskservice, EE_SETTING_UMASK),
    rules("buffermode", P_BUFFERMODE, get_buffermode, nullptr, nullptr, SF_IGNORED),
    flag("bufferhiddenimages", P_BUFFERHIDDENIMAGES, &KXbufferimages, "false"),
    rules("backdrop", P_BACKDROP, get_backdrop, set_backdrop, "none"),
    constant("multieffect", P_MULTIEFFECT, "false"),
    flag("allowinterrupts", P_ALLOWINTERRUPTS, &KXallowinterrupts, "true"),
    flag("explicitvariables", P_EXPLICITVARIABLES, &KXexplicitvariables, "false"),
    flag("preservevariables", P_PRESERVEVARIABLES, &KXpreservevariables, "false"),
    // The platform layer decides these at start-up.
    flag("systemfileselector", P_SYSTEMFILESELECTOR, &KXsystemFS, nullptr),
    flag("systemcolorselector", P_SYSTEMCOLORSELECTOR, &KXsystemCS, nullptr),
    flag("systemprintselector", P_SYSTEMPRINTSELECTOR, &KXsystemPS, nullptr),
    // The creator and type codes: eight characters at most.
    shorttext("filetype", P_FILETYPE, KXfiletype),
    shorttext("stackfiletype", P_STACKFILETYPE, KXstackfiletype),
    rules("stackfileversion", P_STACKFILEVERSION, get_stackfileversion, set_stackfileversion, "2.7"),
    // File access can be turned off, never on again.
    flag("securemode", P_SECUREMODE, &KXnofiles, "false", SF_ONEWAY),
    text("serialcontrolstring", P_SERIALCONTROLSTRING, &KXserialcontrolstring),
    rules("tool", P_TOOL, get_tool, set_tool, "browse tool"),
    constant("editmenus", P_EDITMENUS, "true", SF_OBJECT),
    constant("editscripts", P_EDITSCRIPTS, "true"),
    rules("colorworld", P_COLORWORLD, get_colorworld, nullptr, nullptr, SF_IGNORED),
    number("penwidth", P_PENWIDTH, &KXlinesize, EE_SETTING_LINESIZE, "0", SF_OBJECT),
    number("penheight", P_PENHEIGHT, &KXlinesize, EE_SETTING_LINESIZE, "0", SF_OBJECT),
    constant("allowkeyinfield", P_ALLOWKEYINFIELD, "true"),
    constant("remapcolor", P_REMAPCOLOR, "true"),
    flag("hideconsolewindows", P_HIDECONSOLEWINDOWS, &KXhidewindows, "false"),
    rules("ftpproxy", P_FTPPROXY, get_ftpproxy, set_ftpproxy, ""),
    textornull("httpheaders", P_HTTPHEADERS, &KXhttpheaders),
    textornull("httpproxy", P_HTTPPROXY, &KXhttpproxy),
    flag("showinvisibles", P_SHOWINVISIBLES, &KXshowinvisibles, "false", 0, redrawstacks),
    // Held in seconds, at least a millisecond; read in whole milliseconds.
    clamped(scaled(real("sockettimeoutinterval", P_SOCKETTIMEOUTINTERVAL, &KXsockettimeout,
                        EE_SETTING_SOCKETTIMEOUT, "10000", SF_WHOLE), 1, 1000), 0.001, HUGE_VAL),
    int32("randomseed", P_RANDOMSEED, &KXrandomseed, EE_SETTING_RANDOMSEED, newseed),
    object("defaultmenubar", P_DEFAULTMENUBAR, &defaultmenubarname, "", 0, set_defaultmenubar),
    // Colours are read by name or components.
    colour("accentcolor", P_ACCENTCOLOR, &accentcolour, nullptr, SF_OBJECT),
    number("jpegquality", P_JPEGQUALITY, &KXjpegquality, EE_SETTING_NOTNUMBER, "100"),
    words("paintcompression", P_PAINTCOMPRESSION, &KXpaintcompression, compressionwords, "rle", SF_OBJECT),
    flag("emacskeybindings", P_EMACSKEYBINDINGS, &KXemacskeys, "false"),
    number("soundchannel", P_SOUNDCHANNEL, &KXsoundchannel, EE_SETTING_NOTNUMBER, "0"),
    flag("relayergroupedcontrols", P_RELAYERGROUPEDCONTROLS, &KXrelayergrouped, "false"),
    flag("selectgroupedcontrols", P_SELECTGROUPEDCONTROLS, &KXselectgrouped, "false", SF_OBJECT),
    colour("selectionhandlecolor", P_SELECTIONHANDLECOLOR, &selectioncolour, nullptr),
    flagwords("selectionmode", P_SELECTIONMODE, &KXselectintersect, selectionwords, "intersect"),
    rules("windowboundingrect", P_WINDOWBOUNDINGRECT, get_windowboundingrect, set_windowboundingrect, nullptr),
    colour("linkcolor", P_LINKCOLOR, &linkcolour, "0,0,239", SF_OBJECT),
    colour("linkhilitecolor", P_LINKHILITECOLOR, &linkhilitecolour, "255,0,0", SF_OBJECT),
    colour("linkvisitedcolor", P_LINKVISITEDCOLOR, &linkvisitedcolour, "81,24,128", SF_OBJECT),
    flag("underlinelinks", P_UNDERLINELINKS, &KXlinkatts.underline, "true", SF_OBJECT, redrawstacks),
    rules("recording", P_RECORDING, get_recording, set_recording, "false"),
    stepped(real("recordrate", P_RECORDRATE, &KXrecordrate, EE_SETTING_NOTNUMBER, "22.05"), recordrates),
    stepped(number("recordchannels", P_RECORDCHANNELS, &KXrecordchannels, EE_SETTING_NOTNUMBER, "1"),
            recordchannelsteps),
    stepped(number("recordsamplesize", P_RECORDSAMPLESIZE, &KXrecordsamplesize, EE_SETTING_NOTNUMBER, "8"),
            recordsamplesteps),
    code("recordcompression", P_RECORDCOMPRESSION, &KXrecordcompression, EE_SETTING_RECORDCOMPRESSION, "raw "),
    words("recordformat", P_RECORDFORMAT, &KXrecordformat, recordformatwords, "aiff"),
    code("recordinput", P_RECORDINPUT, &KXrecordinput, EE_SETTING_RECORDINPUT, "dflt"),
    rules("breakpoints", P_BREAKPOINTS, get_breakpoints, set_breakpoints, ""),
    rules("debugcontext", P_DEBUGCONTEXT, get_debugcontext, set_debugcontext, ""),
    rules("executioncontexts", P_EXECUTIONCONTEXTS, get_executioncontexts, nullptr, nullptr, SF_READONLY),
    flag("messagemessages", P_MESSAGEMESSAGES, &KXmessagemessages, "false"),
    rules("watchedvariables", P_WATCHEDVARIABLES, get_watchedvariables, set_watchedvariables, ""),
    flag("allowinlineinput", P_ALLOWINLINEINPUT, &KXinlineinput, "true"),
    text("sslcertificates", P_SSLCERTIFICATES, &KXsslcertificates),
    textornull("iconmenu", P_ICONMENU, &KXiconmenu, newiconmenu),
    clamped(number("qtidlerate", P_QTIDLERATE, &KXqtidlerate, EE_SETTING_IDLERATE, "50"), 1, UINT16_MAX),
    flag("hidebackdrop", P_HIDEBACKDROP, &KXhidebackdrop, "false"),
    flag("raisewindows", P_RAISEWINDOWS, &KXraisewindows, "false", 0, raisedwindows),
    service("address", P_ADDRESS, &addressservice, 0, SF_READONLY),
    rules("libraries", P_LIBRARIES, get_libraries, nullptr, "", SF_READONLY),

    // Painting settings, and the other settings whose words also name object properties.
    colour("hilitecolor", P_HILITECOLOR, &hilitecolour, nullptr, SF_OBJECT),
    rules("brush", P_BRUSH, get_brush, set_brush, "8", 0),
    colour("brushcolor", P_BRUSHCOLOR, &brushcolour, nullptr, SF_OBJECT, set_paintcolor),
    rules("brushpattern", P_BRUSHPATTERN, get_pattern, set_pattern, "0", SF_OBJECT),
    constant("fillback", P_FILLBACK, "", SF_OBJECT),
    flag("centered", P_CENTERED, &KXcentered, "false"),
    rules("eraser", P_ERASER, get_brush, set_brush, "2", 0),
    flag("filled", P_FILLED, &KXfilled, "false", SF_OBJECT),
    flag("grid", P_GRID, &KXgrid, "true"),
    number("gridsize", P_GRIDSIZE, &KXgridsize, EE_SETTING_GRIDSIZE, "4"),
    number("linesize", P_LINESIZE, &KXlinesize, EE_SETTING_LINESIZE, "0", SF_OBJECT),
    flag("multiple", P_MULTIPLE, &KXmultiple, "false"),
    number("multispace", P_MULTISPACE, &KXmultispace, EE_SETTING_MULTISPACE, "1"),
    colour("pencolor", P_PENCOLOR, &pencolour, nullptr, SF_OBJECT, set_paintcolor),
    rules("penpattern", P_PENPATTERN, get_pattern, set_pattern, "0", SF_OBJECT),
    constant("penback", P_PENBACK, "", SF_OBJECT),
    held("polysides", P_POLYSIDES, SK_NUMBER, &KXpolysides, set_polysides, "4", SF_OBJECT),
    number("slices", P_SLICES, &KXslices, EE_SETTING_SLICES, "16"),
    rules("spray", P_SPRAY, get_brush, set_brush, "34", 0),
    flag("roundends", P_ROUNDENDS, &KXroundends, "false", SF_OBJECT),
    constant("textalign", P_TEXTALIGN, "", SF_OBJECT),
    constant("textfont", P_TEXTFONT, "", SF_OBJECT),
    constant("textheight", P_TEXTHEIGHT, "", SF_OBJECT),
    constant("textsize", P_TEXTSIZE, "", SF_OBJECT),
    constant("textstyle", P_TEXTSTYLE, "", SF_OBJECT),
    number("userlevel", P_USERLEVEL, &KXuserlevel, EE_SETTING_USERLEVEL, "8"),
    constantflag("usermodify", P_USERMODIFY, "true"),
    rules("recentcards", P_RECENTCARDS, get_recentcards, nullptr, "", SF_OBJECT | SF_READONLY),
    rules("recentnames", P_RECENTNAMES, get_recentcards, nullptr, "", SF_OBJECT | SF_READONLY),
    number("tooltipdelay", P_TOOLTIPDELAY, &KXtooltipdelay, EE_SETTING_TOOLTIPDELAY, "500"),
    object("menubar", P_MENUBAR, &menubarname, "", SF_OBJECT | SF_IGNORED),
    hooked(uint32("icon", P_ICON, &KXiconid, EE_STACK_NOTNUM, "0", SF_OBJECT), newicon, SF_ONCHANGE),
    wrapped(number("startangle", P_STARTANGLE, &KXstartangle, EE_SETTING_STARTANGLE, "0", SF_OBJECT), 359),
    wrapped(number("arcangle", P_ARCANGLE, &KXarcangle, EE_SETTING_ARCANGLE, "360", SF_OBJECT), 360),
    number("roundradius", P_ROUNDRADIUS, &KXroundradius, EE_SETTING_ROUNDRADIUS, "15", SF_OBJECT),
    rules("dashes", P_DASHES, get_dashes, set_dashes, "", SF_OBJECT),
    constant("allowfieldredraw", P_ALLOWFIELDREDRAW, "false"),
    uint32("orcruntimebehaviour", P_ORCRUNTIMEBEHAVIOUR, &KXruntimebehaviour, EE_SETTING_NOTNUMBER, "0"),
    rules("urlresponse", P_URLRESPONSE, get_variable, nullptr, nullptr, SF_READONLY),
};
// clang-format on

// The rows by property number, made on first use.
struct SettingIndex {
    const KXSetting *rows[P_PARENTSCRIPT + 1] = {};
    SettingIndex()
    {
        for (const KXSetting &row : settings)
            rows[row.which] = &row;
    }
};

} // namespace

const KXSetting *KXSetting::find(uint32_t which)
{
    static const SettingIndex index;
    return which <= P_PARENTSCRIPT ? index.rows[which] : nullptr;
}

const KXSetting *KXSetting::begin()
{
    return std::begin(settings);
}

const KXSetting *KXSetting::end()
{
    return std::end(settings);
}

// ---------------------------------------------------------------------------------------------
// The dispatch

namespace
{

// The number a numeric row holds, as a double (every kind's range fits one exactly).
double heldnumber(const KXSetting &row)
{
    switch (row.kind) {
    case SK_REAL:
        return *static_cast<double *>(row.global);
    case SK_UINT32:
        return *static_cast<uint32_t *>(row.global);
    case SK_INT32:
        return *static_cast<int32_t *>(row.global);
    case SK_WORDS:
        if ((row.flags & SF_WIDE) != 0)
            return *static_cast<uint32_t *>(row.global);
        return *static_cast<uint16_t *>(row.global);
    default:
        return *static_cast<uint16_t *>(row.global);
    }
}

// A number set by its row: scaled, limited and stepped as the row says.
double rownumber(const KXSetting &row, double value)
{
    if ((row.flags & SF_CLAMP) != 0) {
        value = value > row.high ? row.high : value;
        value = !(value >= row.low) ? row.low : value;
    }
    if ((row.flags & SF_WRAP) != 0)
        value = double(uint32_t(value) % (uint32_t(row.high) + 1));
    if (row.nsteps != 0) {
        const KXSettingStep *step = row.steps;
        while (step < row.steps + row.nsteps - 1 && !(value <= step->upto))
            step++;
        value = step->value;
    }
    return value;
}

} // namespace

Exec_stat KXProperty::evalglobal(KXExecPoint &ep)
{
    const KXSetting *row = KXSetting::find(which);
    if (row == nullptr) {
        KXE_execerror(EE_PROPERTY_CANTGET, line, column);
        return ES_ERROR;
    }
    if (row->get != nullptr)
        return row->get(*this, ep);
    switch (row->kind) {
    case SK_FLAG:
        setbool(ep, *static_cast<bool *>(row->global));
        break;
    case SK_NUMBER:
    case SK_UINT32: {
        uint32_t held = uint32_t(heldnumber(*row));
        if ((row->flags & SF_EMPTYZERO) != 0 && held == 0)
            ep.setsvalue(KXString("", 0));
        else if (row->kind == SK_NUMBER)
            ep.setint(int32_t(held * row->of / row->per));
        else
            ep.setuint(held);
        break;
    }
    case SK_INT32:
        ep.setint(*static_cast<int32_t *>(row->global));
        break;
    case SK_REAL: {
        double value = *static_cast<double *>(row->global) * row->of / row->per;
        if ((row->flags & SF_FORMAT) != 0)
            ep.setr8(value, ep.getnfwidth(), ep.getnftrailing(), ep.getnfforce());
        else if ((row->flags & SF_WHOLE) != 0)
            ep.setint(int32_t(std::llround(value)));
        else
            ep.setnvalue(value);
        break;
    }
    case SK_TEXT:
    case SK_TEXTORNULL:
        ep.copysvalue(*static_cast<char **>(row->global));
        break;
    case SK_SHORTTEXT: {
        const char *text = static_cast<char *>(row->global);
        ep.copysvalue(text, uint32_t(strnlen(text, size_t(row->high) + 1)));
        break;
    }
    case SK_CODE:
        setcode(ep, *static_cast<uint32_t *>(row->global));
        break;
    case SK_CONSTANT:
        ep.copysvalue(row->initial);
        break;
    case SK_COLOR: {
        ColourSetting &c = *static_cast<ColourSetting *>(row->global);
        KXU_get_color(ep, c.name, c.color);
        break;
    }
    case SK_WORDS:
    case SK_FLAGWORDS: {
        uint32_t value = row->kind == SK_WORDS ? uint32_t(heldnumber(*row))
                                               : uint32_t(*static_cast<bool *>(row->global) ? 1 : 0);
        const KXSettingWord *w = row->words;
        while (w < row->words + row->nwords - 1 && w->value != value)
            w++;
        ep.copysvalue(w->word);
        break;
    }
    case SK_COUNTER:
        setbool(ep, *static_cast<uint16_t *>(row->global) > 0);
        break;
    case SK_OBJECT: {
        const KXSettingObject &o = *static_cast<const KXSettingObject *>(row->global);
        KXObject *object = o.object();
        if (object == nullptr) {
            ep.setsvalue(KXString(o.absent));
            break;
        }
        ep.setsvalue(KXString("", 0));
        return object->getprop(0, o.which != P_UNDEFINED ? o.which : Properties(which), ep, KXString(),
                               o.effective);
    }
    case SK_SERVICE: {
        const KXSettingService &service = *static_cast<const KXSettingService *>(row->global);
        if (service.gettext != nullptr) {
            const char *text = service.gettext();
            ep.copysvalue(text, uint32_t(strlen(text)));
        } else {
            ep.setnvalue(double(service.getnumber()));
        }
        break;
    }
    case SK_RULES:
        KXE_execerror(EE_PROPERTY_CANTGET, line, column);
        return ES_ERROR;
    }
    return ES_NORMAL;
}

Exec_stat KXProperty::setglobal(KXExecPoint &ep)
{
    const KXSetting *row = KXSetting::find(which);
    if (row == nullptr || (row->flags & SF_READONLY) != 0) {
        KXE_execerror(EE_PROPERTY_NOTANOBJECT, line, column, ep);
        return ES_ERROR;
    }
    if (row->set != nullptr)
        return row->set(*this, ep);
    if ((row->flags & SF_IGNORED) != 0)
        return ES_NORMAL;
    bool changed = true;
    switch (row->kind) {
    case SK_FLAG: {
        bool b;
        if (ep.getboolean(b, line, column, row->error) != ES_NORMAL)
            return ES_ERROR;
        *static_cast<bool *>(row->global) = b || (row->flags & SF_ONEWAY) != 0;
        break;
    }
    case SK_NUMBER: {
        uint16_t &held = *static_cast<uint16_t *>(row->global);
        uint16_t u2 = held;
        if (ep.getuint2(u2, line, column, row->error) != ES_NORMAL) {
            if ((row->flags & SF_LENIENT) == 0)
                return ES_ERROR;
            u2 = held;
        }
        // Limited before it is stored, so that a scaled number beyond 16 bits is held as the
        // highest one rather than wrapping round.
        held = uint16_t(rownumber(*row, double(uint32_t(u2) * row->per / row->of)));
        break;
    }
    case SK_UINT32: {
        uint32_t u4;
        if (ep.getuint4(u4, line, column, row->error) != ES_NORMAL)
            return ES_ERROR;
        uint32_t &held = *static_cast<uint32_t *>(row->global);
        changed = held != u4;
        held = u4;
        break;
    }
    case SK_INT32: {
        int32_t i4;
        if (ep.getint4(i4, line, column, row->error) != ES_NORMAL)
            return ES_ERROR;
        *static_cast<int32_t *>(row->global) = i4;
        break;
    }
    case SK_REAL: {
        double &held = *static_cast<double *>(row->global);
        double r8 = held;
        if (ep.getreal8(r8, line, column, row->error) != ES_NORMAL) {
            if ((row->flags & SF_LENIENT) == 0)
                return ES_ERROR;
            r8 = held;
        }
        held = rownumber(*row, r8 * row->per / row->of);
        break;
    }
    case SK_TEXT:
    case SK_TEXTORNULL:
        replacetext(*static_cast<char **>(row->global), ep.textvalue(), row->kind == SK_TEXTORNULL);
        break;
    case SK_SHORTTEXT: {
        char *text = static_cast<char *>(row->global);
        KXString s = ep.textvalue();
        uint32_t n = s.getlength() < uint32_t(row->high) ? s.getlength() : uint32_t(row->high);
        if (n != 0)
            memmove(text, s.getstring(), n);
        text[n] = '\0';
        break;
    }
    case SK_CODE: {
        KXString s = ep.textvalue();
        if (s.getlength() != 4) {
            KXE_execerror(row->error, line, column, ep);
            return ES_ERROR;
        }
        const unsigned char *c = reinterpret_cast<const unsigned char *>(s.getstring());
        *static_cast<uint32_t *>(row->global) =
            uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
        break;
    }
    case SK_CONSTANT: {
        // Only a boolean is taken, and stored nowhere.
        bool b;
        return row->error != 0 ? ep.getboolean(b, line, column, row->error) : ES_NORMAL;
    }
    case SK_COLOR: {
        ColourSetting &c = *static_cast<ColourSetting *>(row->global);
        if (KXU_change_color(c.color, c.name, ep, line, column) != ES_NORMAL)
            return ES_ERROR;
        break;
    }
    case SK_WORDS:
    case SK_FLAGWORDS: {
        KXString s = ep.textvalue();
        const KXSettingWord *w = row->words;
        while (w < row->words + row->nwords - 1 && !equalword(s, w->word))
            w++;
        if ((row->flags & SF_STRICT) != 0 && !equalword(s, w->word)) {
            KXE_execerror(row->error, line, column);
            return ES_ERROR;
        }
        if (w->value == KXSettingWord::keep)
            break;
        if (row->kind == SK_FLAGWORDS)
            *static_cast<bool *>(row->global) = w->value != 0;
        else if ((row->flags & SF_WIDE) != 0)
            *static_cast<uint32_t *>(row->global) = w->value;
        else
            *static_cast<uint16_t *>(row->global) = w->value;
        break;
    }
    case SK_COUNTER: {
        bool b;
        if (ep.getboolean(b, line, column, row->error) != ES_NORMAL)
            return ES_ERROR;
        if (KXP_lockcount(*static_cast<uint16_t *>(row->global), b) && row->changed != nullptr)
            row->changed(ep);
        return ES_NORMAL;
    }
    case SK_OBJECT: {
        const KXSettingObject &o = *static_cast<const KXSettingObject *>(row->global);
        KXObject *object = o.object();
        if (object == nullptr) {
            KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
            return ES_ERROR;
        }
        return object->setprop(0, o.which != P_UNDEFINED ? o.which : Properties(which), ep, KXString(),
                               KXString(), false);
    }
    case SK_SERVICE: {
        uint32_t u4;
        if (ep.getuint4(u4, line, column, row->error) != ES_NORMAL)
            return ES_ERROR;
        static_cast<const KXSettingService *>(row->global)->setnumber(u4);
        break;
    }
    case SK_RULES:
        KXE_execerror(EE_PROPERTY_CANTSET, line, column, ep);
        return ES_ERROR;
    }
    if (row->changed != nullptr && (changed || (row->flags & SF_ONCHANGE) == 0))
        row->changed(ep);
    return ES_NORMAL;
}
