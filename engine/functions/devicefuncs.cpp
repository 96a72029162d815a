// The screen, colour, font and media functions.

#include "devicefuncs.h"

#include "audioclip.h"
#include "charset.h"
#include "dispatch.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "fontlist.h"
#include "movieengine.h"
#include "osservices.h"
#include "player.h"
#include "property.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "uidc.h"
#include "variable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Answers script functions about colours, fonts, media and displays by asking the global screen
// device, the font list or the players, and leaves the result in the execution point. The font
// functions first parse their arguments into owned expressions, which eval later evaluates, taking
// names through evaltext. A bad argument is an execution error carrying the node's line and
// column, while an answer that does not exist is an ordinary value: empty, or "done" for sound and
// movies. Literals and table text are set through setconstant; text built in a local buffer goes
// through copysvalue.
void setconstant(KXExecPoint &ep, const char *text)
{
    ep.setsvalue(KXString(text, uint32_t(strlen(text))));
}

// Evaluates a text argument into text; false when it fails or is an array.
bool evaltext(KXExpression *exp, KXExecPoint &ep, std::string &text)
{
    // The array test comes before tos, so an array is refused rather than converted. On failure
    // the caller's text is left as it was, and the caller adds its own error.
    if (exp->eval(ep) != ES_NORMAL || ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
        return false;
    const KXString &s = ep.getsvalue();
    text.assign(s.sptr != nullptr ? s.sptr : "", s.length);
    // A NUL inside a name ends it, as the services read it.
    text.resize(strlen(text.c_str()));
    return true;
}

// Gives the dispatcher's font list, or an empty-handed start without one: the static fallback is
// built on the first call and then shared by later calls, so the font functions need no null test.
KXFontlist *fontlist()
{
    static KXFontlist fallback;
    return KXdispatcher != nullptr ? KXdispatcher->getfontlist() : &fallback;
}

} // namespace

Exec_stat KXColorNames::eval(KXExecPoint &ep)
{
    KXscreen->getcolornames(ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Fonts

KXFontLanguage::~KXFontLanguage()
{
    delete fontname;
}

Parse_stat KXFontLanguage::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &fontname, the) != PS_NORMAL)
        return KXE_parseerror(PE_FONTSIZES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXFontLanguage::eval(KXExecPoint &ep)
{
    std::string name;
    if (!evaltext(fontname, ep, name))
        return KXE_execerror(EE_FONTSIZES_BADFONTNAME, line, column);
    // The family name stops at the first comma ("Name,charset").
    size_t comma = name.find(',');
    if (comma != std::string::npos)
        name.resize(comma);
    // The lookup runs in two steps, font name to character set and character set to language. A
    // character set with no language gives an empty value, not an error.
    const char *language = KXU_charsettolanguage(KXscreen->fontnametocharset(name.c_str()));
    if (language == nullptr)
        ep.clear();
    else
        setconstant(ep, language);
    return ES_NORMAL;
}

KXFontNames::~KXFontNames()
{
    delete type;
}

Parse_stat KXFontNames::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get0or1param(sp, &type, the) != PS_NORMAL)
        return KXE_parseerror(PE_FONTNAMES_BADPARAM, sp);
    return PS_NORMAL;
}

// Without an argument kind stays an empty string, and that is what the font list receives; type is
// tested first because parse leaves it null in that case.
Exec_stat KXFontNames::eval(KXExecPoint &ep)
{
    std::string kind;
    if (type != nullptr && !evaltext(type, ep, kind))
        return KXE_execerror(EE_FONTNAMES_BADTYPE, line, column);
    fontlist()->getfontnames(ep, kind.c_str());
    return ES_NORMAL;
}

KXFontSizes::~KXFontSizes()
{
    delete fontname;
}

Parse_stat KXFontSizes::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    if (get1param(sp, &fontname, the) != PS_NORMAL)
        return KXE_parseerror(PE_FONTSIZES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXFontSizes::eval(KXExecPoint &ep)
{
    std::string name;
    if (!evaltext(fontname, ep, name))
        return KXE_execerror(EE_FONTSIZES_BADFONTNAME, line, column);
    fontlist()->getfontsizes(name.c_str(), ep);
    return ES_NORMAL;
}

KXFontStyles::~KXFontStyles()
{
    delete fontname;
    delete fontsize;
}

// Both arguments are required, so eval uses the two expressions without null tests. It must run
// only after a parse that succeeded.
Parse_stat KXFontStyles::parse(KXScriptPoint &sp, bool)
{
    initpoint(sp);
    if (get2params(sp, &fontname, &fontsize) != PS_NORMAL)
        return KXE_parseerror(PE_FONTSTYLES_BADPARAM, sp);
    return PS_NORMAL;
}

Exec_stat KXFontStyles::eval(KXExecPoint &ep)
{
    // The name is copied into a local string because evaluating the size next reuses the same
    // execution point and overwrites it.
    std::string name;
    if (!evaltext(fontname, ep, name))
        return KXE_execerror(EE_FONTSTYLES_BADFONTNAME, line, column);
    // A size that fails to evaluate returns its own errors only.
    if (fontsize->eval(ep) != ES_NORMAL)
        return ES_ERROR;
    // The size must be an unsigned 16-bit integer: a value that is no number, or a number
    // outside 0 to 65535, is error 622 and then 217.
    double size = 0.0;
    if (ep.getreal8(size, line, column, EE_FONTSTYLES_BADFONTSIZE) != ES_NORMAL)
        return ES_ERROR;
    // Rounds to the nearest integer before the range test: 12.5 becomes 13, -0.4 becomes 0 and is
    // accepted, and 65535.5 becomes 65536 and is refused.
    size = std::floor(size + 0.5);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
    // test must precede the cast to uint16_t, which is undefined for values out of range.
    if (!(size >= 0.0 && size <= 65535.0)) {
        KXE_execerror(EE_VALUE_NAN, line, column);
        return KXE_execerror(EE_FONTSTYLES_BADFONTSIZE, line, column);
    }
    fontlist()->getfontstyles(name.c_str(), uint16_t(size), ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Media

Exec_stat KXMovie::eval(KXExecPoint &ep)
{
    // Timers and messages that are due fire first, so that finished movies have been closed.
    double now = KXS_time();
    double eventtime = now;
    // This can run handlers and change the player list, so it has to finish before the walk below
    // starts.
    KXeventloop->handlepending(now, eventtime, true);
    // The players the play command opened, by name, one a line.
    std::string names;
    // The list holds other players too; only those marked disposable are reported. The separator
    // is added before a name, never after, so the result has no trailing newline.
    for (KXPlayer *p = KXplayers; p != nullptr; p = p->getnextplayer())
        if (p->isdisposable()) {
            if (!names.empty())
                names += '\n';
            names += p->getname() != nullptr ? p->getname() : "";
        }
    if (names.empty()) {
        setconstant(ep, "done");
        return ES_NORMAL;
    }
    ep.copysvalue(names.data(), uint32_t(names.size()));
    return ES_NORMAL;
}

Exec_stat KXQTEffects::eval(KXExecPoint &ep)
{
    KXPlayer::geteffectlist(ep);
    return ES_NORMAL;
}

Exec_stat KXQTVersion::eval(KXExecPoint &ep)
{
    // The movie engine's version; "0.0" without movies (or with them turned off).
    std::string version = KXPlayer::getversion();
    ep.copysvalue(version.data(), uint32_t(version.size()));
    return ES_NORMAL;
}

Exec_stat KXRecordCompressionTypes::eval(KXExecPoint &ep)
{
    KXPlayer::getrecordcompressionlist(ep);
    return ES_NORMAL;
}

Exec_stat KXRecordLoudness::eval(KXExecPoint &ep)
{
    ep.setnvalue(KXPlayer::getrecordloudness());
    return ES_NORMAL;
}

Exec_stat KXSound::eval(KXExecPoint &ep)
{
    // The clip being played answers through its own name property, and whatever status that
    // returns is passed on. With no current clip the answer is "done".
    if (KXacptr != nullptr)
        return KXacptr->getprop(0, P_NAME, ep, KXString(), false);
    setconstant(ep, "done");
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// The screen

Exec_stat KXScreenColors::eval(KXExecPoint &ep)
{
    // Computed as a double because the count can exceed 32 bits: depth 24 gives 16777216, and
    // depth 32 gives 4294967296.
    ep.setnvalue(pow(2.0, double(KXscreen->getdepth())));
    return ES_NORMAL;
}

Exec_stat KXScreenDepth::eval(KXExecPoint &ep)
{
    ep.setnvalue(double(KXscreen->getdepth()));
    return ES_NORMAL;
}

Exec_stat KXScreenLoc::eval(KXExecPoint &ep)
{
    const KXDisplay *displays = nullptr;
    // Both the count and the pointer are checked before the first entry is read; with no display
    // the location is empty.
    if (KXscreen->getdisplays(displays) == 0 || displays == nullptr) {
        ep.clear();
        return ES_NORMAL;
    }
    // The first entry is taken as the main display. The centre includes its origin, with halves
    // cut by integer division: x 100 and width 1025 give 100 + 512 = 612.
    const KXRectangle &r = displays[0].viewport;
    // Two 32-bit integers of up to 11 characters, the comma and the final NUL need 24 bytes, so
    // the text is not cut and n is its true length.
    char text[32];
    int n = snprintf(text, sizeof text, "%d,%d", r.x + r.width / 2, r.y + r.height / 2);
    ep.copysvalue(text, uint32_t(n));
    return ES_NORMAL;
}

Exec_stat KXScreenName::eval(KXExecPoint &ep)
{
    const char *name = KXscreen->getdisplayname();
    if (name == nullptr)
        ep.clear();
    else
        ep.copysvalue(name, uint32_t(strlen(name)));
    return ES_NORMAL;
}

Exec_stat KXScreenRect::eval(KXExecPoint &ep)
{
    return KXF_screenrects(ep, false, plural);
}

Exec_stat KXScreenType::eval(KXExecPoint &ep)
{
    // The device's class number is the index into this table, so the order matters: 4 is
    // "TrueColor". A number of 6 or more gives an empty value.
    static const char *const classes[] = {"StaticGray",  "GrayScale", "StaticColor",
                                          "PseudoColor", "TrueColor", "DirectColor"};
    uint16_t vclass = KXscreen->getvclass();
    if (vclass < sizeof classes / sizeof classes[0])
        setconstant(ep, classes[vclass]);
    else
        ep.clear();
    return ES_NORMAL;
}

Exec_stat KXScreenVendor::eval(KXExecPoint &ep)
{
    KXscreen->getvendorstring(ep);
    return ES_NORMAL;
}
