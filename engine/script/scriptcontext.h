// The script context: the handler-local settings that scripts change and the main loop resets,
// their save and restore around nested runs, the front and back scripts, the busy cursor, the
// current tool, the playing audio clip, URL reads and writes, the random generator and the
// conversion of path separators.
#pragma once

#include <cstdint>

#include "dllist.h"
#include "geometry.h"
#include "keywords.h"
#include "kxstring.h"
#include "kxtypes.h"
#include "osservices.h"
#include "runflags.h"

struct KXCursor; // a cursor of the screen device
class KXAudioClip;

const int KX_NTOOLS = 27;
extern const char *const KXtoolnames[KX_NTOOLS];
extern Tool KXcurtool; // browse at start
extern Tool KXoldtool;

// Handler-local settings: scripts change them, the main loop resets them after every turn (with
// KXerrorlock and KXerrorptr of error.h).
extern uint16_t KXlockscreen; // lockScreen counter
extern bool KXwatchcursor;    // the busy cursor is shown
extern bool KXlockerrors;     // lockErrorDialogs
extern bool KXlockmessages;
extern bool KXlockmoves;
extern bool KXlockrecent;
extern bool KXinterrupt;
extern uint16_t KXdragspeed;
extern KXCard *KXdynamiccard;
extern KXObject *KXerrorlockptr; // the object whose script locked error dialogs
extern KXCursor *KXcursor;       // the cursor a script set
extern bool KXlockcursor;
extern bool KXlockmenus;
extern bool KXdragging;

// The saved handler-local settings, in order.
struct KXSaveprops {
    uint16_t lockscreen;
    uint16_t errorlock;
    bool watchcursor;
    bool lockerrors;
    bool lockmessages;
    bool lockmoves;
    bool lockrecent;
    bool interrupt;
    uint16_t dragspeed;
    KXCard *dynamiccard;
    KXObject *errorptr;
    KXObject *errorlockptr;
    bool exitall;
};

// A node of the front-script and back-script rings: the object whose script is inserted, and
// whether it was removed while messages may have been travelling (freed later).
class KXObjectList : public KXDLlist
{
    KXObject *object;
    bool removed;

  public:
    explicit KXObjectList(KXObject *o) : object(o), removed(false) {}
    ~KXObjectList() override {}

    KXObject *getobject() const { return object; }
    bool getremoved() const { return removed; }
    void setremoved(bool r) { removed = r; }
    KXObjectList *next() const { return static_cast<KXObjectList *>(KXDLlist::next()); }
    KXObjectList *prev() const { return static_cast<KXObjectList *>(KXDLlist::prev()); }
};

extern KXObjectList *KXfrontscripts;
extern KXObjectList *KXbackscripts;

// The randomSeed property.
extern int32_t KXrandomseed;
// The quarter arc of rounded rectangles: for i = 0..9, x = 32767 sin(i pi / 20) and
// y = 32767 - 32767 cos(i pi / 20), both truncated.
extern KXPoint qa_points[10];
// The audio clip now playing, or null.
extern KXAudioClip *KXacptr;

// Start-up: fills the quarter arc and seeds the random generator.
void KXU_init();
// Seeds the generator from KXrandomseed as srand48 does.
void KXU_srand();
// The next drand48 value, in [0, 1).
double KXU_drand();
// truncate(n * KXU_drand()), in [0, n) for n > 0.
int32_t KXU_any(int32_t n);

void KXU_saveprops(KXSaveprops &sp);
void KXU_restoreprops(const KXSaveprops &sp);
// True when a termination request (SIGTERM) waits to be served. The exit-to-top flag is then set,
// so the running handlers end as an exit to top ends them; the main loop serves the request.
// Inline: every iteration of a loop asks.
inline bool KXU_terminating()
{
    if (KXtermrequests <= 0)
        return false;
    KXexitall = true;
    return true;
}

void KXU_watchcursor(KXStack *stack, bool force);
void KXU_unwatchcursor(KXStack *stack, bool force);
// Unlinks and deletes the first entry of the ring marked removed; false when there is none.
bool KXU_freeinserted(KXObjectList *&list);
// Frees every removed entry of the back scripts, then of the front scripts.
void KXU_cleaninserted();

// Finds a tool by its name as a script gives it: longer than 2 characters, the first 3 compared
// case-sensitively with each tool name in number order. False when none matches.
bool KXU_findtool(const KXString &text, Tool &tool);

bool KXU_play();
void KXU_play_stop();
void KXU_play_message();

// What a URL container refers to, by its text.
enum Url_kind {
    UK_FILE,    // "file:" and a path: a text file
    UK_BINFILE, // "binfile:" and a path: a binary file
    UK_RESFILE, // "resfile:" and a path: a file's resource fork
    UK_NONE,    // reading only: a one-letter scheme or no colon at all; the text stays the value
    UK_HANDLER, // the script handlers of "getURL" / "putURL" are asked
};
// Classifies a URL for reading (put false) or writing (put true); for the three file kinds path
// gets the text after the prefix (the prefixes are compared without case).
Url_kind KXU_urlkind(const KXString &url, bool put, KXString &path);

// Path separators, in place on a NUL-terminated text: every "/" becomes ":" and every ":" "/".
void KXU_path2std(char *path);
// Paths are already native: nothing to do.
void KXU_path2native(char *path);
// Normalises a slash-separated NUL-terminated path in place: "//" and "/./" become "/", "/../"
// at the start becomes "/", and "component/../" goes away.
void KXU_fix_path(char *path);
