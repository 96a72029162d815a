// KXDispatch: the object above all stacks. It owns the ring of main stacks (the first one is the
// home stack), ends the message path (back scripts, the message watcher's "messageNotHandled"),
// answers the property defaults every object inherits, and finds stacks across all main stacks.
// It is the screen device's client: the device delivers the windows' events to it.
#pragma once

#include "devicehooks.h"
#include "object.h"

#include <cstdint>
#include <string>
#include <vector>
class KXPasteboard;
class KXImage;
// A window handle of the screen device (as in stack.h).
struct KXWindowHandle; // never defined: a window is its number, typed apart from drawables
typedef KXWindowHandle *KXWindowptr;

class KXDispatch;
class KXFontlist;
struct KXFontStruct;
class KXParameter;

// The stack-file services of engine/stackfile, which this layer reaches only through this table
// (filled by the wiring, engine/wiring): the bodies of the KXDispatch members of the same names.
struct KXStackFileHooks {
    IO_stat (*savestack)(KXDispatch &dispatch, KXStack *stack, const char *filename);
    IO_stat (*loadfile)(KXDispatch &dispatch, const char *name, KXStack *&stack);
    KXStack *(*findstackname)(KXDispatch &dispatch, const KXString &name);
    int (*startup)(KXDispatch &dispatch, const char *name, const char *geometry);
};
extern KXStackFileHooks KXstackfilehooks;

class KXDispatch final : public KXObject, public KXWindowClient
{
    KXStack *stacks = nullptr;      // ring of main stacks; the head is the home stack
    KXFontlist *fonts = nullptr;    // made on first use
    KXObject *menuobject = nullptr; // the object whose menu is open
    KXStack *panels = nullptr;      // ring of panel stacks
    char *startdir = nullptr;       // the current folder at start-up
    char *enginedir = nullptr;      // the folder of the program path
    char *creator = nullptr;        // stack-password key text; null in this system
    bool dragsource = false;
    bool dragtarget = false;
    bool dropdone = false;
    uint16_t dragmodifiers = 0; // the modifiers of the last drag move
    // Images fetched by URL for references by name (icons, patterns, script references), each
    // named by its URL, oldest first; owned.
    std::vector<KXObject *> imagecache;
    bool fetchingimage = false; // a URL is being fetched for the cache

    // An image of the cache by name; for a URL (http, https or file) not cached, the fetched
    // picture made a new cached image. Images that are not the one asked for and that no object
    // uses (not open) are dropped on the way.
    KXObject *cachedimage(const KXString &name);

    // Stack-file helpers: the folders searched for stack files.
    bool openstartup(const char *name, char **outpath, IO_header *&stream);
    bool openenv(const char *name, const char *variable, char **outpath, IO_header *&stream, uint32_t offset);

  public:
    KXDispatch();
    ~KXDispatch() override;
    KXDispatch(const KXDispatch &) = delete;
    KXDispatch &operator=(const KXDispatch &) = delete;

    // Completes a drop: "dragDrop" to the target, "dragEnd" to the source; a field that is the
    // source no longer drags its text. Both are defined with the fields' text drag
    // (engine/fields/fielddrag.cpp), which the window events reach through the kinds' hooks.
    void dodrop(bool sourceside);
    void endtextdrag();

    // The root defaults objects inherit (dispatch.cpp); every setting is accepted and ignored.
    const KXPropTable &proptable() const override;
    Exec_stat setprop(uint32_t partid, Properties which, KXExecPoint &ep, const KXString &name,
                      const KXString &index, bool effective) override;
    // The end of the message path: the back scripts, then the message watcher.
    Exec_stat handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                     bool background) override;

    // The installed fonts (made at the first call, kept until the dispatcher goes).
    KXFontlist *getfontlist();
    // The loaded font of that name, size and style (the text style word), made on first use.
    KXFontStruct *loadfont(const char *fname, uint16_t size, uint16_t style, bool printer = false);

    // The ring of main stacks.
    KXStack *gethome() const { return stacks; }
    KXStack *getstacks() const { return stacks; }
    void appendstack(KXStack *stack);
    void removestack(KXStack *stack);
    bool ismainstack(KXStack *stack) const;
    // Unlinks the stack when asked, moves the default stacks off it, then deletes it with
    // messages locked.
    void destroystack(KXStack *stack, bool unlink);
    void appendpanel(KXStack *stack);
    void removepanel(KXStack *stack);

    // Lookups across the main stacks, from the home stack on; the first hit answers (for an
    // image by name, then the URL image cache).
    KXStack *findstackid(uint32_t id);
    KXObject *getobjid(Chunk_term type, uint32_t id);
    KXObject *getobjname(Chunk_term type, const KXString &name);
    KXStack *findmainstackname(const KXString &name);
    KXStack *findprecisestack(const char *stackname, const char *mainstackname);
    void getmainstacknames(KXExecPoint &ep);

    // Stack files: reading one from an open stream (path: the file's full path; name: the name
    // it was asked for), saving a main stack (to its own file when filename is empty),
    // finding and loading a file by stack name, and loading the first stack of the run. The
    // last four go through the stack-file hooks to their bodies below.
    IO_stat readfile(const char *path, const char *name, IO_header *stream, KXStack *&stack);
    IO_stat savestack(KXStack *stack, const char *filename)
    {
        return KXstackfilehooks.savestack(*this, stack, filename);
    }
    IO_stat loadfile(const char *name, KXStack *&stack)
    {
        return KXstackfilehooks.loadfile(*this, name, stack);
    }
    KXStack *findstackname(const KXString &name) { return KXstackfilehooks.findstackname(*this, name); }
    int startup(const char *name, const char *geometry)
    {
        return KXstackfilehooks.startup(*this, name, geometry);
    }
    // The bodies, defined with the stack files (engine/stackfile).
    IO_stat savestackfile(KXStack *stack, const char *filename);
    IO_stat loadstackfile(const char *name, KXStack *&stack);
    KXStack *findstackfile(const KXString &name);
    int startupfile(const char *name, const char *geometry);
    // Whether the stack file of that name in the folder (an open descriptor) loads whole.
    bool loadsclean(int dir, const std::string &name);

    // The stack-password key text: the creator text, or a fixed eight-character text.
    const char *getcreator() const;

    void addmenu(KXObject *object);
    void removemenu() { menuobject = nullptr; }
    void closemenus();
    KXObject *getmenuobject() const { return menuobject; }

    bool isdragsource() const { return dragsource; }
    bool isdragtarget() const { return dragtarget; }

    // ---- Window events (dispatchevents.cpp) ----
    // The screen device knows windows: each entry point finds the stack of the window and hands
    // the event to it; a window of no stack makes them do nothing. While an object's menu is
    // open, mouse and key events go to that object instead. The dispatcher is the device's client
    // (KXwindowclient) from its making to its deletion.

    // The stack whose window (or icon window) it is: the main stacks and their substacks in
    // ring order, then the panels.
    KXStack *findstackd(KXWindowptr w) override;
    // The n-th open stack (from 1) whose parent window is w, over all main stacks.
    KXStack *findchildstackd(KXWindowptr w, uint16_t n);
    KXStack *findstackicond(KXWindowptr w);

    void wmfocus(KXWindowptr w, int16_t x, int16_t y) override;
    void wmunfocus(KXWindowptr w) override;
    void wmdown(KXWindowptr w, uint16_t which);
    void wmup(KXWindowptr w, uint16_t which) override;
    void wdoubledown(KXWindowptr w, uint16_t which);
    void wdoubleup(KXWindowptr w, uint16_t which);
    // True when the key was handled (a menu-bar mnemonic with the option key included).
    bool wkdown(KXWindowptr w, const char *string, uint32_t key);
    void wkup(KXWindowptr w, const char *string, uint32_t key);
    void wkfocus(KXWindowptr w) override;
    void wkunfocus(KXWindowptr w) override;
    void kfocusset(KXWindowptr w);
    void enter(KXWindowptr w) override;
    void configure(KXWindowptr w);
    void redraw(KXWindowptr w, const KXRectangle &dirty) override;
    // The close box: "closeStackRequest", then the stack closes unless a handler kept it open.
    void wclose(KXWindowptr w);

    // A drag coming into a window of this program (from it or from another one): entering,
    // moving (answers the drag action the target chose), leaving and dropping.
    void wmdragenter(KXWindowptr w, KXPasteboard *pasteboard) override;
    uint32_t wmdragmove(KXWindowptr w, int16_t x, int16_t y) override;
    void wmdragleave(KXWindowptr w) override;
    uint32_t wmdragdrop(KXWindowptr w) override;
    // The mouse moved with the button down: "dragStart", then a system drag when the script
    // gave data to drag.
    void wmdrag(KXWindowptr w) override;

    // Pastes the clipboard (dispatchpaste.cpp): the objects on it are unpickled into the default
    // stack and placed on its current card, where they become the selection; explicit pastes
    // also outside the pointer tool. False when there was nothing to paste, no default stack, or
    // no pasted object found an owner; otherwise object is the last pasted object with an owner.
    bool dopaste(KXObject *&object, bool explicitpaste);
    void property(void *, uint32_t) {}
};

// The dispatcher, made at start-up (null before).
extern KXDispatch *KXdispatcher;

// Screen-device services that message delivery needs: the pending-message queue, the abort key
// and the window flush, forwarded to the engine's event loop and the screen device (KXscreen);
// before start-up makes the event loop, timers and messages are dropped.
// The screen device's event wait without dispatching messages; true when the engine must stop.
bool KXS_uiwait(double seconds, bool anyevent);
void KXscreen_addtimer(KXObject *object, const char *message, uint16_t delay);
void KXscreen_cancelmessageobject(KXObject *object, const char *message);
// Queues message (a new[] buffer the queue takes over) for the object, due now, with up to two
// text parameters (new[] buffers taken over, or null).
void KXscreen_delaymessage(KXObject *object, char *message, char *param1, char *param2);
// Queues message (taken over) for the object at the time with the parameter list (taken over),
// leaving the result as it was: the socket layer's deliveries.
void KXscreen_postmessage(KXObject *object, char *message, double time, KXParameter *params);
bool KXscreen_abortkey();
void KXscreen_flush(KXStack *stack);
