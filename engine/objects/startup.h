// The life of the process: X_init reads the command line, makes the globals and singletons and
// loads the first stack; X_main_loop runs until nothing is left to do or a script quits;
// X_close releases everything and gives the exit code.
// Their bodies, with the device's choice, the version and the options, are engine/runtime's
// (processlife.cpp), above the kinds of objects: the object model never calls them. What the object
// model shares with them (the device without a user interface, the busy cursor, the reset of the
// handler-local settings) is its own (runstate.cpp), with the globals below.
#pragma once

#include "kindtemplate.h"
#include "serial.h"

#include <cstdint>

class KXObject;
class KXStack;
class KXCard;
class KXGroup;
class KXButton;
class KXField;
class KXImage;
class KXScrollbar;
class KXPlayer;
class KXGraphic;
class KXWidget;
class KXEPS;
class KXAudioClip;
class KXVideoClip;

// Gives every process-wide global of the engine its initial value, folder by folder, and frees
// the texts they own; objects that X_init makes are forgotten, not freed (X_close frees them).
// X_init starts with it, so that every start begins from the same state.
void KXresetglobals();
// The reset of the global-property settings (globalsettings.cpp), which KXresetglobals calls.
void KXresetsettingsglobals();
class KXUIDC;
// Makes a screen device without a user interface (the caller owns it): the device of a run with
// -ui or of a script file, the screen device over the backend without a display. Every such
// device is made here.
KXUIDC *KXU_newnouidevice();
// The device without a user interface that KXscreen holds while no run or test has set its own
// (before X_init, after X_close): made once for the process and never released, so that
// KXscreen is never null.
KXUIDC *KXU_idledevice();
// main's screen device for a run with a user interface, called before X_init: a windowed device
// (taken over; null when none could be made) and whether a script file runs with it too. Without
// it, or for a script file when forscripts is false, the run has no user interface.
void X_setwindowdevice(KXUIDC *device, bool forscripts);
int X_init(int argc, char *argv[], char *envp[], int, int);
int X_main_loop();
int X_close();

// Picks the screen device once the first file of the run has been read (scriptfile: it was a
// script): the base device without a user interface (-ui, or a script file unless main asked
// otherwise), else the windowed device, opened now. False, after saying so on standard error and
// setting the exit code 1, when that device cannot open.
bool KXU_choosedevice(bool scriptfile);
// Set by the stack-file reader when the first file of the run is a script, which runs in the
// stack "orcScript".
extern bool KXscriptfile;

// Resets the handler-local settings of the script context after a main-loop turn or an abandoned
// script; force also releases the busy cursor, the screen lock and the menu lock.
void KXU_resetprops(bool force);
// Shows (watch) or ends (unwatch) the busy cursor over the stack (null: the stack under the mouse,
// else the default stack), which resets its cursor; nothing while the cursor is locked.
void KXU_watchcursor(KXStack *stack, bool force);
void KXU_unwatchcursor(KXStack *stack, bool force);
// The screen lock has just been lifted to 0: the default stack shows what was held back and every
// stack is drawn again, as unlock screen does.
void KXU_screenunlocked();

// The engine's own version text; stack files with a greater version text are refused.
extern const char *KXversionstring;
// The engine's build number and the name of the system it runs on.
extern const uint32_t KXbuildnumber;
extern const char *KXplatformstring;
// "ZYZYZYZY" then "X" in the plain engine, or the decimal offset of the stack stored in the
// executable of a standalone.
extern char KXstandalonetag[16];
// The creator and type given to new files (8 characters), and those of stack files.
extern char KXfiletype[9];
extern char KXstackfiletype[9];
// True when the engine runs as a standalone (the ninth character of the tag is not "X").
bool KXisstandalone();

// Objects deleted by scripts, freed after the current main-loop turn.
extern KXObject *KXtodelete;

extern bool KXswapbytes;
extern char *KXdisplayname;
extern bool KXnofiles;
extern int KXinputfd;
extern bool KXmmap;
extern bool KXnopixmaps;
extern bool KXuseXft;
extern bool KXpointerfocus;
extern bool KXshmoff;
extern bool KXshmon;
extern uint32_t KXvisualid;
extern uint32_t KXappwin;
extern char **KXstacknames;
extern uint16_t KXnstacks;
extern char *KXvcplayer;
extern bool KXsystemFS;
extern bool KXsystemCS;
extern bool KXsystemPS;
extern uint16_t KXlook;

extern KXTemplate<KXStack, CT_STACK> KXtemplatestack;
extern KXTemplate<KXAudioClip, CT_AUDIO_CLIP> KXtemplateaudio;
extern KXTemplate<KXVideoClip, CT_VIDEO_CLIP> KXtemplatevideo;
extern KXTemplate<KXGroup, CT_GROUP> KXtemplategroup;
extern KXTemplate<KXButton, CT_BUTTON> KXtemplatebutton;
extern KXTemplate<KXGraphic, CT_GRAPHIC> KXtemplategraphic;
extern KXTemplate<KXScrollbar, CT_SCROLLBAR> KXtemplatescrollbar;
extern KXTemplate<KXPlayer, CT_PLAYER> KXtemplateplayer;
extern KXTemplate<KXImage, CT_IMAGE> KXtemplateimage;
extern KXTemplate<KXField, CT_FIELD> KXtemplatefield;
extern KXTemplate<KXWidget, CT_WIDGET> KXtemplatewidget;
extern KXTemplate<KXEPS, CT_EPS> KXtemplateeps;
