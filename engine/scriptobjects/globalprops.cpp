// Reading the engine's settings: "the" and a property word that names no object. One dispatch on
// the property number; each property leaves its value in the exec point.

#include "globalprops.h"

#include "audioclip.h"
#include "card.h"
#include "debugger.h"
#include "error.h"
#include "execpoint.h"
#include "group.h"
#include "handler.h"
#include "handlercall.h"
#include "numconv.h"
#include "object.h"
#include "osservices.h"
#include "parentscript.h"
#include "paths.h"
#include "property.h"
#include "scriptcontext.h"
#include "stack.h"
#include "stackfile.h"
#include "startup.h"
#include "uidc.h"
#include "variable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// The settings' storage and initial values

bool KXlockcolormap = false;
bool KXtwelvetime = true;
bool KXuseprivatecmap = false;
bool KXdontuseNS = false;
bool KXdontuseQT = false;
bool KXdontuseQTeffects = false;
bool KXlongwindowtitles = false;
bool KXblindtyping = true;
bool KXpowerkeys = true;
bool KXtextarrows = true;
bool KXlowrestimers = false;
bool KXraisemenus = false;
bool KXactivatepalettes = true;
bool KXhidepalettes = true;
bool KXraisepalettes = false;
bool KXproportionalthumbs = true;
bool KXshm = false;
bool KXvcshm = false;
bool KXbufferimages = false;
bool KXallowinterrupts = true;
bool KXhidewindows = false;
bool KXemacskeys = false;
bool KXselectgrouped = false;
bool KXrecording = false;
bool KXinlineinput = true;
bool KXhidebackdrop = false;
bool KXraisewindows = false;
bool KXselectintersect = true;
bool KXChangingLookAndFeel = false;

bool KXcentered = false;
bool KXmultiple = false;
bool KXfilled = false;
bool KXroundends = false;
uint16_t KXlinesize = 0;
uint16_t KXmultispace = 1;
uint16_t KXslices = 16;
uint16_t KXpolysides = 4;
uint16_t KXstartangle = 0;
uint16_t KXarcangle = 360;
uint16_t KXroundradius = 15;
uint32_t KXbrush = 108;
uint32_t KXeraser = 102;
uint32_t KXspray = 134;
uint32_t KXbrushpmid = 0;
uint32_t KXpenpmid = 0;
int16_t *KXdashes = nullptr;
uint16_t KXndashes = 0;
uint16_t KXpaintcompression = 6;

KXColor KXaccentcolor = {0, 0, 0, 0};
char *KXaccentcolorname = nullptr;
KXColor KXhilitecolor = {0, 0, 0, 0};
char *KXhilitecolorname = nullptr;
KXColor KXbrushcolor = {0, 0, 0, 0};
char *KXbrushcolorname = nullptr;
KXColor KXpencolor = {0, 0, 0, 0};
char *KXpencolorname = nullptr;
KXColor KXselectioncolor = {0, 0, 0, 0};
char *KXselectioncolorname = nullptr;
KXLinkatts KXlinkatts = {{{0, 0, 0, 0}, nullptr}, {{0, 0, 0, 0}, nullptr}, {{0, 0, 0, 0}, nullptr}, false};

uint16_t KXblinkrate = 600;
uint16_t KXrepeatrate = 50;
uint16_t KXrepeatdelay = 250;
uint16_t KXtyperate = 100;
uint16_t KXeffectrate = 2000;
uint16_t KXdoubletime = 250;
uint16_t KXdoubledelta = 4;
uint16_t KXextendkey = 5;
uint16_t KXtracedelay = 500;
uint16_t KXdragdelta = 4;
uint16_t KXjpegquality = 100;
uint16_t KXsoundchannel = 0;
uint16_t KXqtidlerate = 50;
uint16_t KXuserlevel = 8;
uint16_t KXtooltipdelay = 500;
uint16_t KXscriptsize = 0;
uint32_t KXruntimebehaviour = 0;
uint32_t KXiconid = 0;
double KXgamma = 1.7;
double KXsockettimeout = 10.0;

uint32_t KXcursorid = 0;
uint32_t KXdefaultcursorid = 0;

uint32_t KXdragaction = 0;
uint32_t KXallowabledragactions = 0;
uint32_t KXdragimageid = 0;
KXPoint KXdragimageoffset = {0, 0};

double KXrecordrate = 22.05;
uint16_t KXrecordchannels = 1;
uint16_t KXrecordsamplesize = 8;
uint32_t KXrecordcompression = 0x72617720; // "raw "
uint32_t KXrecordinput = 0x64666C74;       // "dflt"
uint16_t KXrecordformat = 13;

char *KXshellcmd = nullptr;
char *KXhcstat = nullptr;
char *KXscriptfont = nullptr;
char *KXhttpheaders = nullptr;
char *KXsslcertificates = nullptr;
char *KXiconmenu = nullptr;
char *KXbackdropcolor = nullptr;
char *KXftpproxyhost = nullptr;
uint16_t KXftpproxyport = 0;

KXRectangle KXwbr = {0, 0, 0, 0};

KXGroup *KXdefaultmenubar = nullptr;
KXGroup *KXmenubar = nullptr;

KXTheme *KXcurtheme = nullptr;

// ---------------------------------------------------------------------------------------------
// Helpers

namespace
{

void setbool(KXExecPoint &ep, bool b)
{
    ep.setsvalue(b ? KXString("true", 4) : KXString("false", 5));
}

// Borrows a NUL-terminated text; null gives empty.
void settext(KXExecPoint &ep, const char *s)
{
    if (s == nullptr)
        ep.setsvalue(KXString("", 0));
    else
        ep.setsvalue(KXString(s));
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

void setresult(const char *text)
{
    if (KXresult != nullptr)
        KXresult->value.assign_string(KXString(text));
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

void getstackfileversion(KXExecPoint &ep)
{
    unsigned v = KXstackfileversion;
    unsigned major = v / 1000;
    unsigned minor = (v % 1000) / 100;
    unsigned tens = (v % 100) / 10;
    if (v % 100 != 0)
        setformat(ep, "%u.%u.%u", major, minor, tens);
    else
        setformat(ep, "%u.%u", major, minor);
}

void getbuffermode(KXExecPoint &ep)
{
    uint16_t depth = KXscreen != nullptr ? KXscreen->getdepth() : 0;
    const char *mode;
    switch (depth) {
    case 1:
        mode = "bw";
        break;
    case 2:
        mode = "4";
        break;
    case 4:
        mode = "16";
        break;
    case 8:
        mode = "256";
        break;
    case 16:
        mode = "thousands";
        break;
    default:
        mode = "millions";
        break;
    }
    settext(ep, mode);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

Exec_stat KXProperty::evalglobal(KXExecPoint &ep)
{
    switch (which) {
    // The running handler's settings.
    case P_CASESENSITIVE:
        setbool(ep, ep.getcasesensitive());
        break;
    case P_CENTURYCUTOFF:
        ep.setint(ep.getcutoff());
        break;
    case P_CONVERTOCTALS:
        setbool(ep, ep.getconvertoctals());
        break;
    case P_ITEMDEL: {
        char c = ep.getitemdel();
        ep.copysvalue(&c, 1);
        break;
    }
    case P_COLUMNDEL: {
        char c = ep.getcolumndel();
        ep.copysvalue(&c, 1);
        break;
    }
    case P_LINEDEL: {
        char c = ep.getlinedel();
        ep.copysvalue(&c, 1);
        break;
    }
    case P_ROWDEL: {
        char c = ep.getrowdel();
        ep.copysvalue(&c, 1);
        break;
    }
    case P_NUMBERFORMAT:
        KXU_getnumberformat(ep, ep.getnfwidth(), ep.getnftrailing(), ep.getnfforce());
        break;
    case P_WHOLEMATCHES:
        setbool(ep, ep.getwholematches());
        break;
    case P_USESYSTEMDATE:
        setbool(ep, ep.getusesystemdate());
        break;
    case P_USEUNICODE:
        setbool(ep, ep.getuseunicode());
        break;

    // Switches.
    case P_LOCKCOLORMAP:
        setbool(ep, KXlockcolormap);
        break;
    case P_LOCKCURSOR:
        setbool(ep, KXlockcursor);
        break;
    case P_LOCKERRORDIALOGS:
        setbool(ep, KXlockerrors);
        break;
    case P_LOCKMENUS:
        setbool(ep, KXlockmenus);
        break;
    case P_LOCKMESSAGES:
        setbool(ep, KXlockmessages);
        break;
    case P_LOCKMOVES:
        setbool(ep, KXlockmoves);
        break;
    case P_LOCKRECENT:
        setbool(ep, KXlockrecent);
        break;
    case P_LOCKSCREEN:
        setbool(ep, KXlockscreen > 0);
        break;
    case P_TWELVEHOURTIME:
        setbool(ep, KXtwelvetime);
        break;
    case P_PRIVATECOLORS:
        setbool(ep, KXuseprivatecmap);
        break;
    case P_DONTUSENS:
        setbool(ep, KXdontuseNS);
        break;
    case P_DONTUSEQT:
        setbool(ep, KXdontuseQT);
        break;
    case P_DONTUSEQTEFFECTS:
        setbool(ep, KXdontuseQTeffects);
        break;
    case P_LONGWINDOWTITLES:
        setbool(ep, KXlongwindowtitles);
        break;
    case P_BLINDTYPING:
        setbool(ep, KXblindtyping);
        break;
    case P_POWERKEYS:
        setbool(ep, KXpowerkeys);
        break;
    case P_NAVIGATIONARROWS:
        setbool(ep, KXnavigationarrows);
        break;
    case P_TEXTARROWS:
        setbool(ep, KXtextarrows);
        break;
    case P_SCREENNOPIXMAPS:
        setbool(ep, KXnopixmaps);
        break;
    case P_POINTERFOCUS:
        setbool(ep, KXpointerfocus);
        break;
    case P_LOWRESOLUTIONTIMERS:
        setbool(ep, KXlowrestimers);
        break;
    case P_RAISEMENUS:
        setbool(ep, KXraisemenus);
        break;
    case P_ACTIVATEPALETTES:
        setbool(ep, KXactivatepalettes);
        break;
    case P_HIDEPALETTES:
        setbool(ep, KXhidepalettes);
        break;
    case P_RAISEPALETTES:
        setbool(ep, KXraisepalettes);
        break;
    case P_PROPORTIONALTHUMBS:
        setbool(ep, KXproportionalthumbs);
        break;
    case P_SCREENSHAREDMEMORY:
        setbool(ep, KXshm);
        break;
    case P_SCREENVCSHAREDMEMORY:
        setbool(ep, KXvcshm);
        break;
    case P_TRACEABORT:
        setbool(ep, KXtraceabort);
        break;
    case P_TRACERETURN:
        setbool(ep, KXtracereturn);
        break;
    case P_SYSTEMFILESELECTOR:
        setbool(ep, KXsystemFS);
        break;
    case P_SYSTEMCOLORSELECTOR:
        setbool(ep, KXsystemCS);
        break;
    case P_SYSTEMPRINTSELECTOR:
        setbool(ep, KXsystemPS);
        break;
    case P_BUFFERHIDDENIMAGES:
        setbool(ep, KXbufferimages);
        break;
    case P_ALLOWINTERRUPTS:
        setbool(ep, KXallowinterrupts);
        break;
    case P_EXPLICITVARIABLES:
        setbool(ep, KXexplicitvariables);
        break;
    case P_PRESERVEVARIABLES:
        setbool(ep, KXpreservevariables);
        break;
    case P_SECUREMODE:
        setbool(ep, KXnofiles);
        break;
    case P_HIDECONSOLEWINDOWS:
        setbool(ep, KXhidewindows);
        break;
    case P_SHOWINVISIBLES:
        setbool(ep, KXshowinvisibles);
        break;
    case P_EMACSKEYBINDINGS:
        setbool(ep, KXemacskeys);
        break;
    case P_RELAYERGROUPEDCONTROLS:
        setbool(ep, KXrelayergrouped);
        break;
    case P_SELECTGROUPEDCONTROLS:
        setbool(ep, KXselectgrouped);
        break;
    case P_RECORDING:
        setbool(ep, KXrecording);
        break;
    case P_MESSAGEMESSAGES:
        setbool(ep, KXmessagemessages);
        break;
    case P_ALLOWINLINEINPUT:
        setbool(ep, KXinlineinput);
        break;
    case P_HIDEBACKDROP:
        setbool(ep, KXhidebackdrop);
        break;
    case P_RAISEWINDOWS:
        setbool(ep, KXraisewindows);
        break;
    case P_CENTERED:
        setbool(ep, KXcentered);
        break;
    case P_GRID:
        setbool(ep, KXgrid);
        break;
    case P_MULTIPLE:
        setbool(ep, KXmultiple);
        break;
    case P_FILLED:
        setbool(ep, KXfilled);
        break;
    case P_ROUNDENDS:
        setbool(ep, KXroundends);
        break;
    case P_UNDERLINELINKS:
        setbool(ep, KXlinkatts.underline);
        break;
    case P_ACCEPTDROP:
        setbool(ep, KXdragaction != 0);
        break;
    case P_COLORWORLD:
        setbool(ep, KXscreen != nullptr && KXscreen->getdepth() >= 2);
        break;
    case P_EDITMENUS:
    case P_EDITSCRIPTS:
    case P_ALLOWKEYINFIELD:
    case P_REMAPCOLOR:
    case P_USERMODIFY:
        setbool(ep, true);
        break;
    case P_MULTIEFFECT:
    case P_ALLOWFIELDREDRAW:
        setbool(ep, false);
        break;

    // Numbers.
    case P_DRAGSPEED:
        ep.setint(KXdragspeed);
        break;
    case P_MOVESPEED:
        ep.setint(KXmovespeed);
        break;
    case P_IDLERATE:
        ep.setint(KXidleRate);
        break;
    case P_IDLETICKS:
        ep.setint(int32_t(uint32_t(KXidleRate) * 60 / 1000));
        break;
    case P_BLINKRATE:
        ep.setint(KXblinkrate);
        break;
    case P_REPEATRATE:
        ep.setint(KXrepeatrate);
        break;
    case P_REPEATDELAY:
        ep.setint(KXrepeatdelay);
        break;
    case P_TYPINGRATE:
        ep.setint(KXtyperate);
        break;
    case P_SYNCRATE:
        ep.setint(KXsyncrate);
        break;
    case P_EFFECTRATE:
        ep.setint(KXeffectrate);
        break;
    case P_RECURSIONLIMIT:
        ep.setuint(KXrecursionlimit);
        break;
    case P_DOUBLECLICKINTERVAL:
        ep.setint(KXdoubletime);
        break;
    case P_DOUBLECLICKDELTA:
        ep.setint(KXdoubledelta);
        break;
    case P_EXTENDKEY:
        ep.setint(KXextendkey);
        break;
    case P_TRACEDELAY:
        ep.setint(KXtracedelay);
        break;
    case P_TRACEUNTIL:
        ep.setuint(KXtraceuntil);
        break;
    case P_DRAGDELTA:
        ep.setint(KXdragdelta);
        break;
    case P_DRAGIMAGE:
        ep.setuint(KXdragimageid);
        break;
    case P_JPEGQUALITY:
        ep.setint(KXjpegquality);
        break;
    case P_SOUNDCHANNEL:
        ep.setint(KXsoundchannel);
        break;
    case P_QTIDLERATE:
        ep.setint(KXqtidlerate);
        break;
    case P_GRIDSIZE:
        ep.setint(KXgridsize);
        break;
    case P_MULTISPACE:
        ep.setint(KXmultispace);
        break;
    case P_SLICES:
        ep.setint(KXslices);
        break;
    case P_USERLEVEL:
        ep.setint(KXuserlevel);
        break;
    case P_TOOLTIPDELAY:
        ep.setint(KXtooltipdelay);
        break;
    case P_ORCRUNTIMEBEHAVIOUR:
        ep.setuint(KXruntimebehaviour);
        break;
    case P_PENWIDTH:
    case P_PENHEIGHT:
    case P_LINESIZE:
        ep.setint(KXlinesize);
        break;
    case P_POLYSIDES:
        ep.setint(KXpolysides);
        break;
    case P_ICON:
        ep.setuint(KXiconid);
        break;
    case P_STARTANGLE:
        ep.setint(KXstartangle);
        break;
    case P_ARCANGLE:
        ep.setint(KXarcangle);
        break;
    case P_ROUNDRADIUS:
        ep.setint(KXroundradius);
        break;
    case P_BRUSH:
    case P_ERASER:
    case P_SPRAY: {
        uint32_t id = which == P_BRUSH ? KXbrush : which == P_ERASER ? KXeraser : KXspray;
        ep.setint(int32_t(id > 135 ? id : id - 100));
        break;
    }
    case P_BRUSHPATTERN:
    case P_PENPATTERN: {
        uint32_t id = which == P_BRUSHPATTERN ? KXbrushpmid : KXpenpmid;
        if (id >= 137 && id <= 299)
            id -= 136;
        ep.setuint(id);
        break;
    }
    case P_RANDOMSEED:
        ep.setint(KXrandomseed);
        break;
    case P_RECORDRATE:
        ep.setnvalue(KXrecordrate);
        break;
    case P_RECORDCHANNELS:
        ep.setint(KXrecordchannels);
        break;
    case P_RECORDSAMPLESIZE:
        ep.setint(KXrecordsamplesize);
        break;
    case P_SOCKETTIMEOUTINTERVAL:
        ep.setint(int32_t(std::llround(KXsockettimeout * 1000.0)));
        break;
    case P_SCREENGAMMA:
        ep.setr8(KXgamma, ep.getnfwidth(), ep.getnftrailing(), ep.getnfforce());
        break;
    case P_SCRIPTTEXTSIZE:
        if (KXscriptsize == 0)
            ep.setsvalue(KXString("", 0));
        else
            ep.setint(KXscriptsize);
        break;

    // Texts.
    case P_VCPLAYER:
        settext(ep, KXvcplayer);
        break;
    case P_SHELLCOMMAND:
        settext(ep, KXshellcmd);
        break;
    case P_HCIMPORTSTAT:
        settext(ep, KXhcstat);
        break;
    case P_SCRIPTTEXTFONT:
        settext(ep, KXscriptfont);
        break;
    case P_FILETYPE:
        ep.copysvalue(KXfiletype, uint32_t(strnlen(KXfiletype, sizeof(KXfiletype))));
        break;
    case P_STACKFILETYPE:
        ep.copysvalue(KXstackfiletype, uint32_t(strnlen(KXstackfiletype, sizeof(KXstackfiletype))));
        break;
    case P_SERIALCONTROLSTRING:
        settext(ep, KXserialcontrolstring);
        break;
    case P_HTTPHEADERS:
        settext(ep, KXhttpheaders);
        break;
    case P_HTTPPROXY:
        settext(ep, KXhttpproxy);
        break;
    case P_SSLCERTIFICATES:
        settext(ep, KXsslcertificates);
        break;
    case P_ICONMENU:
        settext(ep, KXiconmenu);
        break;
    case P_BACKDROP:
        settext(ep, KXbackdropcolor == nullptr ? "none" : KXbackdropcolor);
        break;
    case P_BEEPSOUND:
        settext(ep, KXscreen != nullptr ? KXscreen->getbeepsound() : nullptr);
        break;
    case P_ADDRESS: {
        // One call: the text lives in a buffer that the next call replaces.
        const char *address = KXS_getaddress();
        ep.copysvalue(address, uint32_t(strlen(address)));
        break;
    }
    case P_RECORDCOMPRESSION:
        setcode(ep, KXrecordcompression);
        break;
    case P_RECORDINPUT:
        setcode(ep, KXrecordinput);
        break;

    // Properties with rules of their own.
    case P_CURSOR:
    case P_DEFAULTCURSOR: {
        uint32_t id = which == P_CURSOR ? KXcursorid : KXdefaultcursorid;
        if (id == 0)
            ep.setsvalue(KXString("", 0));
        else
            ep.setuint(id);
        break;
    }
    case P_DEFAULTSTACK:
        ep.setsvalue(KXString("", 0));
        if (KXdefaultstackptr != nullptr)
            return KXdefaultstackptr->getprop(0, P_NAME, ep, KXString(), true);
        break;
    case P_TRACESTACK:
        ep.setsvalue(KXString("", 0));
        if (KXtracestackptr != nullptr)
            return KXtracestackptr->getprop(0, P_NAME, ep, KXString(), false);
        break;
    case P_DEFAULTMENUBAR:
    case P_MENUBAR: {
        KXGroup *g = which == P_DEFAULTMENUBAR ? KXdefaultmenubar : KXmenubar;
        ep.setsvalue(KXString("", 0));
        if (g != nullptr)
            return g->getprop(0, P_LONG_NAME, ep, KXString(), false);
        break;
    }
    case P_EDITBACKGROUND:
        if (KXdefaultstackptr == nullptr) {
            setbool(ep, false);
            break;
        }
        return KXdefaultstackptr->getprop(0, P_EDITBACKGROUND, ep, KXString(), false);
    case P_PLAYLOUDNESS:
    case P_PLAYDESTINATION:
        ep.setsvalue(KXString("", 0));
        if (KXtemplateaudio != nullptr)
            return KXtemplateaudio->getprop(0, Properties(which), ep, KXString(), false);
        break;
    case P_STACKFILES:
    case P_FILLBACK:
    case P_PENBACK:
    case P_TEXTALIGN:
    case P_TEXTFONT:
    case P_TEXTHEIGHT:
    case P_TEXTSIZE:
    case P_TEXTSTYLE:
        ep.setsvalue(KXString("", 0));
        break;
    case P_BEEPLOUDNESS:
    case P_BEEPPITCH:
    case P_BEEPDURATION:
        ep.setsvalue(KXString("", 0));
        if (KXscreen != nullptr)
            KXscreen->getbeep(Properties(which), ep);
        break;
    case P_DEFAULTFOLDER: {
        char *dir = KXS_getcurdir();
        if (dir == nullptr)
            ep.setsvalue(KXString("", 0));
        else
            ep.copysvalue(dir, uint32_t(strlen(dir)));
        delete[] dir;
        break;
    }
    case P_AVAILABLEPRINTERS:
        ep.setsvalue(KXString("", 0));
        if (KXscreen != nullptr)
            KXscreen->listprinters(ep);
        break;
    case P_ACCENTCOLOR:
        KXU_get_color(ep, KXaccentcolorname, KXaccentcolor);
        break;
    case P_HILITECOLOR:
        KXU_get_color(ep, KXhilitecolorname, KXhilitecolor);
        break;
    case P_BRUSHCOLOR:
        KXU_get_color(ep, KXbrushcolorname, KXbrushcolor);
        break;
    case P_PENCOLOR:
        KXU_get_color(ep, KXpencolorname, KXpencolor);
        break;
    case P_SELECTIONHANDLECOLOR:
        KXU_get_color(ep, KXselectioncolorname, KXselectioncolor);
        break;
    case P_LINKCOLOR:
        KXU_get_color(ep, KXlinkatts.color.colorname, KXlinkatts.color.color);
        break;
    case P_LINKHILITECOLOR:
        KXU_get_color(ep, KXlinkatts.hilitecolor.colorname, KXlinkatts.hilitecolor.color);
        break;
    case P_LINKVISITEDCOLOR:
        KXU_get_color(ep, KXlinkatts.visitedcolor.colorname, KXlinkatts.visitedcolor.color);
        break;
    case P_PAINTCOMPRESSION:
        settext(ep, KXpaintcompression == 5   ? "jpeg"
                    : KXpaintcompression == 7 ? "png"
                    : KXpaintcompression == 4 ? "gif"
                                              : "rle");
        break;
    case P_SELECTIONMODE:
        settext(ep, KXselectintersect ? "intersect" : "surround");
        break;
    case P_WINDOWBOUNDINGRECT:
        setformat(ep, "%d,%d,%d,%d", int(KXwbr.x), int(KXwbr.y), int(KXwbr.x) + int(KXwbr.width),
                  int(KXwbr.y) + int(KXwbr.height));
        break;
    case P_DRAGIMAGEOFFSET:
        if (KXdragimageid == 0)
            ep.setsvalue(KXString("", 0));
        else
            setformat(ep, "%d,%d", int(KXdragimageoffset.x), int(KXdragimageoffset.y));
        break;
    case P_SCREENMOUSELOC: {
        int16_t x = 0;
        int16_t y = 0;
        if (KXscreen != nullptr)
            KXscreen->querymouse(x, y);
        setformat(ep, "%d,%d", int(x), int(y));
        break;
    }
    case P_ALLOWABLEDRAGACTIONS:
        settext(ep, (KXallowabledragactions & 2) != 0   ? "copy"
                    : (KXallowabledragactions & 1) != 0 ? "move"
                    : (KXallowabledragactions & 4) != 0 ? "link"
                                                        : "");
        break;
    case P_DRAGACTION:
        settext(ep, KXdragaction == 1   ? "move"
                    : KXdragaction == 2 ? "copy"
                    : KXdragaction == 4 ? "link"
                                        : "none");
        break;
    case P_DRAGDATA:
    case P_CLIPBOARDDATA:
        // The key, when given, must evaluate; no transfer data can be locked for reading.
        if (customindex != nullptr) {
            KXExecPoint keyep(ep);
            if (customindex->eval(keyep) != ES_NORMAL) {
                if (KXeerror != nullptr)
                    KXeerror->add(EE_PROPERTY_BADKEY, line, column);
                return ES_ERROR;
            }
        }
        ep.setsvalue(KXString("", 0));
        setresult("unable to query clipboard");
        break;
    case P_BUFFERMODE:
        getbuffermode(ep);
        break;
    case P_LOOKANDFEEL:
        settext(ep, KXlook == 4 ? "Macintosh" : KXlook == 5 ? "Windows 95" : "Motif");
        break;
    case P_STACKFILEVERSION:
        getstackfileversion(ep);
        break;
    case P_TOOL: {
        int t = int(KXcurtool);
        const char *name = t >= 0 && t < KX_NTOOLS ? KXtoolnames[t] : "";
        setformat(ep, "%s tool", name);
        break;
    }
    case P_FTPPROXY:
        if (KXftpproxyhost == nullptr) {
            ep.setsvalue(KXString("", 0));
        } else {
            size_t n = strlen(KXftpproxyhost) + 8;
            char *buffer = ep.getbuffer(uint32_t(n));
            int length = snprintf(buffer, n, "%s:%d", KXftpproxyhost, int(KXftpproxyport));
            ep.setsvalue(KXString(buffer, uint32_t(length < 0 ? 0 : length)));
        }
        break;
    case P_DIALOGDATA:
    case P_URLRESPONSE: {
        KXVariable *v = which == P_DIALOGDATA ? KXdialogdata : KXurlresult;
        if (v == nullptr)
            ep.setsvalue(KXString("", 0));
        else
            v->value.fetch(ep);
        break;
    }
    case P_BREAKPOINTS: {
        ep.setsvalue(KXString("", 0));
        for (uint16_t i = 0; i < KXnbreakpoints; i++) {
            concatprop(ep, KXbreakpoints[i].object, P_LONG_ID, EC_RETURN, i == 0);
            ep.concat(uint32_t(KXbreakpoints[i].line), EC_COMMA, false);
        }
        break;
    }
    case P_DEBUGCONTEXT:
        ep.setsvalue(KXString("", 0));
        if (KXdebugcontext != 0xFFFF && KXdebugcontext < KXnexecutioncontexts &&
            KXexecutioncontexts[KXdebugcontext] != nullptr) {
            KXExecPoint *ctx = KXexecutioncontexts[KXdebugcontext];
            concatprop(ep, ctx->getobject(), P_LONG_ID, EC_RETURN, true);
            KXHandler *h = ctx->gethandler();
            ep.concat(h != nullptr ? h->getname() : KXString("", 0), EC_COMMA, false);
            ep.concat(uint32_t(ctx->getline()), EC_COMMA, false);
        }
        break;
    case P_EXECUTIONCONTEXTS: {
        // The running handler is listed last, as the innermost context.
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
        break;
    }
    case P_WATCHEDVARIABLES:
        ep.setsvalue(KXString("", 0));
        for (uint16_t i = 0; i < KXnwatchedvars; i++) {
            const KXWatchedVariable &w = KXwatchedvars[i];
            concatprop(ep, w.object, P_LONG_ID, EC_RETURN, i == 0);
            concattext(ep, w.handlername, EC_COMMA, false);
            concattext(ep, w.varname, EC_COMMA, false);
            concattext(ep, w.expression, EC_COMMA, false);
        }
        break;
    case P_LIBRARIES:
        ep.setsvalue(KXString("", 0));
        for (int i = int(KXnusing) - 1; i >= 0; i--)
            concatprop(ep, KXusing[i], P_SHORT_NAME, EC_RETURN, i == int(KXnusing) - 1);
        break;
    case P_DASHES:
        ep.setsvalue(KXString("", 0));
        for (uint16_t i = 0; i < KXndashes; i++)
            ep.concat(int32_t(KXdashes[i]), EC_COMMA, i == 0);
        break;
    case P_RECORDFORMAT:
        settext(ep, KXrecordformat == 13   ? "aiff"
                    : KXrecordformat == 14 ? "wave"
                    : KXrecordformat == 15 ? "ulaw"
                                           : "movie");
        break;

    // Held by subsystems that this engine does not have yet (the printer, the card history,
    // the colour table, the file-creation mask): they read empty.
    case P_COLORMAP:
    case P_RECENTCARDS:
    case P_RECENTNAMES:
    case P_UMASK:
    case P_PRINTCOMMAND:
    case P_PRINTFONTTABLE:
    case P_PRINTCARDBORDERS:
    case P_PRINTGUTTERS:
    case P_PRINTMARGINS:
    case P_PRINTROTATED:
    case P_PRINTROWSFIRST:
    case P_PRINTSCALE:
    case P_PRINTERNAME:
    case P_PRINTERSETTINGS:
    case P_PRINTEROUTPUT:
    case P_PRINTERFEATURES:
    case P_PRINTRECT:
    case P_PRINTPAPERSIZE:
    case P_PRINTPAPERORIENTATION:
    case P_PRINTPAPERSCALE:
    case P_PRINTPAPERRECT:
    case P_PRINTTITLE:
    case P_PRINTCOLORS:
    case P_PRINTCOPIES:
    case P_PRINTCOLLATE:
    case P_PRINTDUPLEX:
    case P_PRINTRANGES:
    case P_PRINTPAGENUMBER:
    case P_PRINTTEXTALIGN:
    case P_PRINTTEXTFONT:
    case P_PRINTTEXTHEIGHT:
    case P_PRINTTEXTSIZE:
    case P_PRINTTEXTSTYLE:
    default:
        ep.setsvalue(KXString("", 0));
        break;
    }
    return ES_NORMAL;
}
