// The script context: handler-local settings, their save and restore, front and back scripts.
#include "scriptcontext.h"

#include "error.h"
#include "hooks.h"
#include "osservices.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unistd.h>

const char *const KXtoolnames[KX_NTOOLS] = {
    "undefined",
    "browse",
    "brush",
    "bucket",
    "button",
    "curve",
    "dropper",
    "eraser",
    "field",
    "graphic",
    "help",
    "image",
    "lasso",
    "line",
    "oval",
    "pencil",
    "pointer",
    "polygon",
    "rectangle",
    "regular polygon",
    "rounded rectangle",
    "scrollbar",
    "player",
    "browser",
    "select",
    "spray",
    "text",
};

namespace
{

// The drand48 generator: X(n+1) = (a X(n) + c) mod 2^48.
const uint64_t kRandMultiplier = 0x5DEECE66DULL;
const uint64_t kRandAddend = 0xB;
const uint64_t kRandMask = (uint64_t(1) << 48) - 1;
uint64_t randstate = 0x330E;
const double kPi = 3.14159265358979323846;

} // namespace

void KXU_init()
{
    for (int i = 0; i < 10; i++) {
        double a = i * kPi / 20.0;
        qa_points[i].x = int16_t(int32_t(sin(a) * 32767.0));
        qa_points[i].y = int16_t(32767 - int32_t(cos(a) * 32767.0));
    }
    // Process id, time and an address of the running image: differs from run to run.
    uintptr_t address = reinterpret_cast<uintptr_t>(&randstate);
    KXrandomseed = int32_t(uint32_t(getpid()) + uint32_t(time(nullptr)) + uint32_t(address));
    KXU_srand();
}

void KXU_srand()
{
    randstate = ((uint64_t(uint32_t(KXrandomseed)) << 16) | 0x330E) & kRandMask;
}

double KXU_drand()
{
    randstate = (kRandMultiplier * randstate + kRandAddend) & kRandMask;
    // Exact: a 48-bit integer fits a double's mantissa.
    return ldexp(double(randstate), -48);
}

int32_t KXU_any(int32_t n)
{
    return int32_t(n * KXU_drand());
}

void KXU_saveprops(KXSaveprops &sp)
{
    sp.lockscreen = KXlockscreen;
    sp.errorlock = KXerrorlock;
    sp.watchcursor = KXwatchcursor;
    sp.lockerrors = KXlockerrors;
    sp.lockmessages = KXlockmessages;
    sp.lockmoves = KXlockmoves;
    sp.lockrecent = KXlockrecent;
    sp.interrupt = KXinterrupt;
    sp.dragspeed = KXdragspeed;
    sp.dynamiccard = KXdynamiccard;
    sp.errorptr = KXerrorptr;
    sp.errorlockptr = KXerrorlockptr;
    sp.exitall = KXexitall;
    KXwatchcursor = false;
}

bool KXU_freeinserted(KXObjectList *&list)
{
    for (KXObjectList *node : KXRing(list))
        if (node->getremoved()) {
            node->remove(list);
            delete node;
            return true;
        }
    return false;
}

void KXU_cleaninserted()
{
    while (KXU_freeinserted(KXbackscripts))
        ;
    while (KXU_freeinserted(KXfrontscripts))
        ;
}

bool KXU_findtool(const KXString &text, Tool &tool)
{
    if (text.getlength() <= 2)
        return false;
    for (int i = 0; i < KX_NTOOLS; i++) {
        if (strncmp(text.getstring(), KXtoolnames[i], 3) == 0) {
            tool = Tool(i);
            return true;
        }
    }
    return false;
}

namespace
{

// Whether the text is longer than the prefix and begins with it, in any case.
bool has_prefix(const KXString &text, const char *prefix)
{
    uint32_t n = uint32_t(strlen(prefix));
    if (text.getlength() <= n)
        return false;
    for (uint32_t i = 0; i < n; i++) {
        char c = text.getstring()[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

Url_kind KXU_urlkind(const KXString &url, bool put, KXString &path)
{
    static const struct {
        const char *prefix;
        Url_kind kind;
    } files[] = {{"file:", UK_FILE}, {"binfile:", UK_BINFILE}, {"resfile:", UK_RESFILE}};
    for (const auto &f : files) {
        if (has_prefix(url, f.prefix)) {
            uint32_t n = uint32_t(strlen(f.prefix));
            path = KXString(url.getstring() + n, url.getlength() - n);
            return f.kind;
        }
    }
    if (!put) {
        const char *s = url.getstring();
        uint32_t l = url.getlength();
        if ((l > 1 && s[1] == ':') || l == 0 || memchr(s, ':', l) == nullptr)
            return UK_NONE;
    }
    return UK_HANDLER;
}

void KXU_path2std(char *path)
{
    for (char *p = path; *p != '\0'; p++) {
        if (*p == '/')
            *p = ':';
        else if (*p == ':')
            *p = '/';
    }
}

void KXU_path2native(char *) {}

void KXU_fix_path(char *path)
{
    size_t length = strlen(path);
    size_t i = 0;
    // Removes n bytes at position at, the terminating NUL moving too.
    auto cut = [&](size_t at, size_t n) {
        memmove(path + at, path + at + n, length - at - n + 1);
        length -= n;
    };
    while (i < length) {
        if (path[i] != '/') {
            i++;
            continue;
        }
        if (path[i + 1] == '/') {
            cut(i, 1);
            continue;
        }
        if (path[i + 1] == '.' && path[i + 2] == '/') {
            cut(i, 2);
            continue;
        }
        if (path[i + 1] == '.' && path[i + 2] == '.' && path[i + 3] == '/') {
            if (i == 0) {
                cut(0, 3);
                continue;
            }
            // The component before the "/../": from after the previous slash, or from the start
            // of a relative path. A "." or ".." component is kept, since removing it would
            // change where the path leads.
            size_t begin = i;
            while (begin > 0 && path[begin - 1] != '/')
                begin--;
            size_t n = i - begin;
            bool dots =
                (n == 1 && path[begin] == '.') || (n == 2 && path[begin] == '.' && path[begin + 1] == '.');
            if (!dots) {
                if (begin > 0) {
                    // "/component/../" becomes "/" and the scan resumes at that slash.
                    cut(begin, n + 4);
                    i = begin - 1;
                } else {
                    cut(0, n + 4);
                    i = 0;
                }
                continue;
            }
        }
        i++;
    }
}

// Restoring the handler-local settings. A screen lock that the handler left on ends here: the
// stacks then draw what changed under it.
void KXU_restoreprops(const KXSaveprops &sp)
{
    bool waslocked = KXlockscreen > 0;
    KXlockscreen = sp.lockscreen;
    KXerrorlock = sp.errorlock;
    KXwatchcursor = sp.watchcursor;
    KXlockerrors = sp.lockerrors;
    KXlockmessages = sp.lockmessages;
    KXlockmoves = sp.lockmoves;
    KXlockrecent = sp.lockrecent;
    KXinterrupt = sp.interrupt;
    KXdragspeed = sp.dragspeed;
    KXdynamiccard = sp.dynamiccard;
    KXerrorptr = sp.errorptr;
    KXerrorlockptr = sp.errorlockptr;
    KXexitall = sp.exitall;
    if (waslocked && KXlockscreen == 0)
        KXhooks.redrawall(false);
}
