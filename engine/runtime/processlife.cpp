// The life of the process: X_init, X_main_loop and X_close.
#include "startup.h"

#include "appleevents.h"
#include "card.h"
#include "cardlist.h"
#include "debugger.h"
#include "dispatch.h"
#include "effectplugin.h"
#include "error.h"
#include "group.h"
#include "kinds.h"
#include "messagenames.h"
#include "numconv.h"
#include "objectglobals.h"
#include "openfiles.h"
#include "scriptglobals.h"
#include "sellist.h"
#include "sockets.h"
#include "stacklist.h"
#include "systemglobals.h"
#include "tooltip.h"
#include "transferdata.h"
#include "uidc.h"
#include "undolist.h"
#include "util.h"
#include "variable.h"
#include "windowhooks.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char *KXversionstring = "3.5.0-dp-7";
const uint32_t KXbuildnumber = 820;
const char *KXplatformstring = "Linux";
// The build that makes a standalone writes the stack's offset from the ninth character on.
char KXstandalonetag[16] = "ZYZYZYZYXXXXXXX";

bool KXisstandalone()
{
    return KXstandalonetag[8] != 'X';
}

namespace
{

// Memory reserves, given back to the system when memory runs out so that the engine can still
// report the failure.
char *holdspace1 = nullptr;
char *holdspace2 = nullptr;

// The three link colours get their pixels from the screen device in use.
void alloclinkcolors()
{
    for (KXLinkColor *link : {&KXlinkatts.color, &KXlinkatts.hilitecolor, &KXlinkatts.visitedcolor})
        KXscreen->alloccolor(link->color, false);
}

// The windowed screen device main made, until start-up chooses it (KXU_choosedevice), and
// whether a script file runs with it too.
KXUIDC *windowdevice = nullptr;
bool windowforscripts = false;

// Names of the argument, count and environment globals, in creation order.
std::vector<std::string> varnames;

KXVariable *makeglobal(const std::string &name)
{
    varnames.push_back(name);
    return KXVariable::ensureglobal(KXString(name.data(), uint32_t(name.size())));
}

// The next argument global "$n", holding the argument as text; the argument also becomes the
// next entry of the stack names.
void create_var(char *argument)
{
    KXVariable *v = makeglobal("$" + std::to_string(varnames.size()));
    v->getvalue().assign_string(KXString(argument, uint32_t(strlen(argument))));
    char **names = new char *[KXnstacks + 1];
    for (uint16_t i = 0; i < KXnstacks; i++)
        names[i] = KXstacknames[i];
    names[KXnstacks++] = argument;
    delete[] KXstacknames;
    KXstacknames = names;
}

void usage()
{
    const char *lead = "\t\t\t\t        ";
    fprintf(stderr, "Kinetrix engine version %s\n", KXversionstring);
    fprintf(stderr, "%sUsage: %s [-d[isplay] displayname] \n", lead, KXcmd);
    static const char *const lines[] = {
        "[-f[iles] (disable access to files and processes)",
        "[-g[eometry] ={+-}<xoffset>{+-}<yoffset>]",
        "[-i[nput] fd] read commands from fd (0 is stdin) or named pipe",
        "[-m[map]] (don't memory map files)",
        "[-n[opixmaps]] (draw direct to screen)",
        "[-p[ointerfocus]] (use active focus)",
        "[-s[haredoff]] (don't use shared memory server extension)",
        "[+s[haredon]] (use shared memory server extension)",
        "[-u[i]] (don't create graphical user interface)",
        "[-v[isualid] n] (use visual id n as listed from xdpyinfo)",
        "[-w[indowid] n] (watch window id n for commands)",
        "[stackname(s) | argument(s)]",
    };
    for (const char *line : lines)
        fprintf(stderr, "%s%s\n", lead, line);
}

bool is(const char *arg, const char *shortform, const char *longform)
{
    return strcmp(arg, shortform) == 0 || strcmp(arg, longform) == 0;
}

// An unsigned number that is the whole text.
bool readunsigned(const char *text, uint32_t &value)
{
    return KXU_stoui4(KXString(text, uint32_t(strlen(text))), value);
}

// Parses the options from the second argument on; false after printing an error.
bool parseoptions(int argc, char *argv[], const char *&geometry)
{
    for (int i = 1; i < argc; i++) {
        char *arg = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (is(arg, "-d", "-display")) {
            if (next == nullptr || next[0] == '-') {
                fprintf(stderr, "%s: bad display name\n", KXcmd);
                return false;
            }
            KXdisplayname = argv[++i];
        } else if (is(arg, "-f", "-files"))
            KXnofiles = true;
        else if (is(arg, "-g", "-geometry")) {
            if (next == nullptr) {
                fprintf(stderr, "%s: bad geometry\n", KXcmd);
                return false;
            }
            geometry = argv[++i];
        } else if (is(arg, "-i", "-input")) {
            if (next == nullptr || next[0] == '-') {
                fprintf(stderr, "%s: missing input file descriptor/name\n", KXcmd);
                return false;
            }
            uint32_t fd;
            i++;
            // A named pipe is not opened on this system: the descriptor becomes 0.
            KXinputfd = readunsigned(argv[i], fd) ? int(fd) : 0;
        } else if (is(arg, "-m", "-mmap"))
            KXmmap = false;
        else if (is(arg, "-n", "-nopixmaps"))
            KXnopixmaps = true;
        else if (is(arg, "-x", "-xftoff"))
            KXuseXft = false;
        else if (is(arg, "-p", "-pointerfocus"))
            KXpointerfocus = true;
        else if (strncmp(arg, "-psn", 4) == 0) {
        } else if (is(arg, "-s", "-sharedoff"))
            KXshmoff = true;
        else if (is(arg, "+s", "+sharedon"))
            KXshmon = true;
        else if (is(arg, "-u", "-ui"))
            KXnoui = true;
        else if (is(arg, "-v", "-visualed") || is(arg, "-w", "-windowid")) {
            bool visual = arg[1] == 'v';
            uint32_t value;
            if (next == nullptr || next[0] == '-' || !readunsigned(next, value)) {
                fprintf(stderr, visual ? "%s: bad visual id\n" : "%s: bad window id\n", KXcmd);
                return false;
            }
            i++;
            (visual ? KXvisualid : KXappwin) = value;
        } else if (strcmp(arg, "-h") == 0 && varnames.empty()) {
            usage();
            return false;
        } else if (arg[0] != '\0')
            create_var(arg);
    }
    return true;
}

void makeenvironmentglobals(char *envp[])
{
    if (envp == nullptr)
        return;
    for (int i = 0; envp[i] != nullptr; i++) {
        const char *entry = envp[i];
        if (!isupper((unsigned char)entry[0]))
            continue;
        const char *eq = strchr(entry, '=');
        if (eq == nullptr)
            continue;
        std::string name = "$" + std::string(entry, size_t(eq - entry));
        KXVariable *v = makeglobal(name);
        v->getvalue().assign_string(KXString(eq + 1, uint32_t(strlen(eq + 1))));
        if (name == "$KXNOFILES" && eq[1] != '0')
            KXnofiles = true;
    }
}

void freetodelete()
{
    while (KXtodelete != nullptr) {
        KXObject *object = KXtodelete;
        object->remove(KXtodelete);
        delete object;
    }
}

} // namespace

void KXresetglobals()
{
    KXresetsystemglobals();
    KXresetscriptglobals();
    KXresetsettingsglobals();
    KXresetobjectglobals();
    // The screen device goes back to the idle one with no client for its windows' events (the
    // dispatcher is forgotten above), and the window hooks forget the displays they saw, so that
    // the next device starts afresh.
    KXscreen = KXU_idledevice();
    KXwindowclient = nullptr;
    KXresetwindowhooks();
    delete[] holdspace1;
    delete[] holdspace2;
    holdspace1 = holdspace2 = nullptr;
    varnames.clear();
}

void X_setwindowdevice(KXUIDC *device, bool forscripts)
{
    delete windowdevice;
    windowdevice = device;
    windowforscripts = forscripts;
}

bool KXU_choosedevice(bool scriptfile)
{
    if (KXnoui)
        return true;
    if (scriptfile && !windowforscripts) {
        // A script file runs without a user interface, writing to standard output.
        KXnoui = true;
        return true;
    }
    if (windowdevice == nullptr || !windowdevice->open()) {
        const char *name = KXdisplayname != nullptr ? KXdisplayname : getenv("DISPLAY");
        fprintf(stderr, "%s: can't open display \"%s\"; use -ui to run without a user interface\n",
                KXcmd != nullptr ? KXcmd : "", name != nullptr ? name : "");
        KXretcode = 1;
        return false;
    }
    delete KXscreen;
    KXscreen = windowdevice;
    windowdevice = nullptr;
    KXObject::alloccolors();
    alloclinkcolors();
    KXsystemFS = KXscreen->hasfeature(PLATFORM_FEATURE_1);
    KXsystemCS = KXscreen->hasfeature(PLATFORM_FEATURE_2);
    KXsystemPS = KXscreen->hasfeature(PLATFORM_FEATURE_OS_PRINT_DIALOGS);
    return true;
}

int X_init(int argc, char *argv[], char *envp[], int, int)
{
    KXresetglobals();
    char bottom;
    KXstackbottom = &bottom;
    uint16_t probe = 1;
    KXswapbytes = *(unsigned char *)&probe == 1;
    holdspace1 = new char[65535];
    holdspace2 = new char[16384];
    KXcmd = KXU_newcopy(argc > 0 && argv[0] != nullptr ? argv[0] : "kinetrix");

    KXS_init();

    if (KXisstandalone())
        create_var(KXcmd);
    const char *geometry = nullptr;
    if (!parseoptions(argc, argv, geometry))
        return 0;
    // The effects plug-in, once the options have said whether files may be opened.
    if (KXmajorosversion >= 0x1040)
        coreimagehack_register();
    KXVariable *count = makeglobal("$#");
    count->getvalue().assign_real(double(varnames.size() - 1));

    KXperror = new KXError;
    KXeerror = new KXError;
    KXresult = new KXVariable(KXString("KXresult", 8));
    KXurlresult = new KXVariable(KXString("KXurlresult", 11));
    KXdialogdata = new KXVariable(KXString("KXdialogdata", 12));
    KXU_init();

    KXmb = KXVariable::ensureglobal(KXString("msg", 3));
    KXeach = KXVariable::ensureglobal(KXString("each", 4));
    makeenvironmentglobals(envp);

    KXtemplatesondemand = TEMPLATES_EARLY;
    KXtooltip = new KXTooltip;
    KXundos = new KXUndolist;
    KXselected = new KXSellist;
    KXclipboarddata = new KXClipboardData;
    KXselectiondata = new KXSelectionData;
    KXdragdata = new KXDragData;
    KXstacks = new KXStacklist;
    KXtodestroy = new KXStacklist;

    KXvcplayer = KXU_newcopy("");
    strcpy(KXfiletype, "ttxtTEXT");
    const char *slash = strrchr(KXcmd, '/');
    const char *program = slash != nullptr ? slash + 1 : KXcmd;
    strcpy(KXstackfiletype, strncasecmp(program, "orc", 3) == 0 ? "OrchOSTK" : "KXRDKSTK");
    KXserialcontrolstring = KXU_newcopy("baud=9600 parity=N data=8 stop=1");

    KXdispatcher = new KXDispatch;
    KXrecent = new KXCardlist;
    KXcstack = new KXCardlist;

    const char *firststack = nullptr;
    if (!KXisstandalone() && KXnstacks > 0)
        firststack = KXstacknames[0];

    // The engine's event loop, then the device without a user interface, which serves until the
    // first file is read and the run's device is chosen (KXU_choosedevice).
    KXeventloop = new KXEventLoop;
    KXscreen = KXU_newnouidevice();
    KXObject::alloccolors();
    alloclinkcolors();
    KXsystemFS = KXscreen->hasfeature(PLATFORM_FEATURE_1);
    KXsystemCS = KXscreen->hasfeature(PLATFORM_FEATURE_2);
    KXsystemPS = KXscreen->hasfeature(PLATFORM_FEATURE_OS_PRINT_DIALOGS);

    if (KXdispatcher->startup(firststack, geometry) != 0)
        return 0;

    if (!KXisstandalone()) {
        for (uint16_t i = 1; i < KXnstacks; i++) {
            KXStack *stack = nullptr;
            if (KXdispatcher->loadfile(KXstacknames[i], stack) == IO_NORMAL && stack != nullptr)
                stack->open();
        }
        delete[] KXstacknames;
        KXstacknames = nullptr;
        KXnstacks = 0;
        KXeerror->clear();
    }

    // The templates that need the run's screen device can be made from now on.
    KXtemplatesondemand = TEMPLATES_ALL;
    KXscreen->expose();
    KXscreen->setstatus("ready");
    return 1;
}

int X_main_loop()
{
    // "startUp" ran inside X_init: its handler-local settings (exit to top, locked messages ...)
    // end with it, as they end with every turn, so that they cannot swallow "shutDown".
    KXU_resetprops(true);
    while (true) {
        if (KXquit)
            return KXquit;
        // A termination request that stopped a running script is served before the loop decides
        // that nothing is left to run.
        if (KXtermrequests > 0) {
            KXeventloop->siguser();
            continue;
        }
        // Open windows keep the loop going only while input can still reach them.
        if (KXappwin == 0 && !KXeventloop->haswork() &&
            ((KXstacks->isempty() && KXiconicstacks == 0) || !KXscreen->inputpossible()) &&
            IO_nsockets() == 0) {
            if (KXdefaultstackptr != nullptr && KXdefaultstackptr->getcurcard() != nullptr)
                KXdefaultstackptr->getcurcard()->message(KXM_shut_down, nullptr, true, true);
            KXquit = true;
            continue;
        }
        KXeventloop->wait(KXmaxwait, true, true);
        KXU_resetprops(true);
        KXabortscript = false;
        if (holdspace1 == nullptr)
            holdspace1 = new char[65535];
        if (holdspace2 == nullptr)
            holdspace2 = new char[16384];
        if (KXtracedobject != nullptr) {
            KXtracedobject->message(KXM_trace_done, nullptr, true, false);
            KXtracedobject = nullptr;
        }
        if (!KXtodestroy->isempty() || KXtodelete != nullptr) {
            // The tip's text may belong to an object that goes now.
            if (KXtooltip != nullptr)
                KXtooltip->settip(nullptr);
            freetodelete();
            KXtodestroy->destroy();
        }
        KXU_cleaninserted();
        KXeventloop->siguser();
        KXdefaultstackptr = KXstaticdefaultstackptr;
        KXS_alarm(0);
    }
}

int X_close()
{
    KXstacks->closeall();
    KXselected->clear(false);
    KXscreen->setstatus("done");
    KXlockmessages = true;
    KXS_killall();
    IO_closeallsockets();
    KXscreen->flushclipboard();
    freetodelete();
    // Stacks queued for destruction in the last turn (the old stack of a revert) go with the
    // deleted objects: the loop that destroys them after each turn has ended.
    KXtodestroy->destroy();

    delete[] KXhttpproxy;
    KXhttpproxy = nullptr;

    while (KXsavegroupptr != nullptr) {
        KXGroup *group = KXsavegroupptr;
        group->remove(KXsavegroupptr);
        delete group;
    }
    delete KXtooltip;
    KXtooltip = nullptr;
    delete KXdispatcher;
    KXdispatcher = nullptr;
    coreimagehack_unregister();

    // No template is made from here on: those made are freed.
    KXtemplatesondemand = TEMPLATES_NONE;
    for (size_t i = 0; i < KXnkinds; i++)
        if (KXkinds[i].settemplate != nullptr) {
            delete KXkinds[i].gettemplate();
            KXkinds[i].settemplate(nullptr);
        }
    KXscreen->close(true);

    delete KXselected;
    KXselected = nullptr;
    delete KXclipboarddata;
    KXclipboarddata = nullptr;
    delete KXselectiondata;
    KXselectiondata = nullptr;
    delete KXdragdata;
    KXdragdata = nullptr;
    delete KXtodestroy;
    KXtodestroy = nullptr;
    delete KXstacks;
    KXstacks = nullptr;
    IO_closeallfiles();
    // Output that could not be written (a full device, a closed pipe) is a failure, not a
    // success: it is reported, and the exit code is 1 when it is still 0.
    bool lost = ferror(stdout) != 0;
    if (fflush(stdout) != 0)
        lost = true;
    if (lost) {
        fprintf(stderr, "%s: error writing to standard output\n", KXcmd != nullptr ? KXcmd : "kinetrix");
        if (KXretcode == 0)
            KXretcode = 1;
    }
    KXS_close(IO_stdin);
    KXS_close(IO_stdout);
    KXS_close(IO_stderr);

    delete KXresult;
    KXresult = nullptr;
    delete KXurlresult;
    KXurlresult = nullptr;
    delete KXdialogdata;
    KXdialogdata = nullptr;

    KXU_cleaninserted();
    while (KXglobals != nullptr) {
        KXVariable *v = KXglobals;
        KXglobals = v->next;
        delete v;
    }
    KXmb = nullptr;
    KXeach = nullptr;
    varnames.clear();

    delete KXperror;
    KXperror = nullptr;
    delete KXeerror;
    KXeerror = nullptr;
    delete[] holdspace1;
    holdspace1 = nullptr;
    delete[] holdspace2;
    holdspace2 = nullptr;

    delete[] KXvcplayer;
    delete[] KXserialcontrolstring;
    KXvcplayer = KXserialcontrolstring = nullptr;

    KXS_clearappleevents();
    KXS_shutdown();
    delete KXundos;
    KXundos = nullptr;
    delete KXrecent;
    KXrecent = nullptr;
    delete KXcstack;
    KXcstack = nullptr;

    int code = KXretcode;
    delete KXscreen;
    KXscreen = KXU_idledevice();
    delete windowdevice;
    windowdevice = nullptr;
    delete KXeventloop;
    KXeventloop = nullptr;
    delete[] KXcmd;
    KXcmd = nullptr;
    return code;
}
