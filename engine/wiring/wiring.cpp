// Hands the services of the upper layers to the hooks of the lower ones: the core's (hooks.h),
// the object layer's stack-file hooks (dispatch.h), the kinds' services the object model uses
// (kindhooks.h), the card's hooks to the play command's players (card.h), the kinds table
// (kinds.h), the visual effects' hooks (visualeffects.h) and the order of the open stacks' windows
// the screen device follows (devicehooks.h). This file is
// not part of the engine's library: every program that links the engine links it directly (see
// CMakeLists.txt), so that no program runs, or parses a script, with the table empty. It fills
// the table before the program's other initialisers run.
#include <new>

#include "audioclip.h"
#include "button.h"
#include "card.h"
#include "chunk.h"
#include "corehooks.h"
#include "dates.h"
#include "debugger.h"
#include "devicehooks.h"
#include "dispatch.h"
#include "factory.h"
#include "field.h"
#include "hooks.h"
#include "image.h"
#include "imageargb.h"
#include "kindhooks.h"
#include "kinds.h"
#include "menubar.h"
#include "patterns.h"
#include "player.h"
#include "scalewrapper.h"
#include "scrollbar.h"
#include "stack.h"
#include "stacklist.h"
#include "styledtext.h"
#include "transferdata.h"
#include "videoclip.h"
#include "visualeffects.h"

namespace
{

__attribute__((constructor(101))) void KXwirehooks()
{
    KXHooks &h = KXhooks;
    h.newstatement = KXN_new_statement;
    h.newfunction = KXN_new_function;
    h.newproperty = KXN_new_property;

    h.findhandler = KXO_findhandler;
    h.exechandler = KXO_exechandler;
    h.execparenthandler = KXO_execparenthandler;
    h.handle = KXO_handle;
    h.handlepath = KXO_handlepath;
    h.callown = KXO_callown;
    h.frontscripts = KXU_dofrontscripts;
    h.parentscriptobject = KXO_parentscriptobject;
    h.gettype = KXO_gettype;
    h.getparent = KXO_getparent;
    h.behaviourvariable = KXO_behaviourvariable;
    h.abortkey = KXO_abortkey;
    h.transfercontains = KXO_transfercontains;

    h.trace = KXB_trace;
    h.error = KXB_error;
    h.setvar = KXB_setvar;
    h.setmsg = KXB_setmsg;
    h.done = KXB_done;

    h.uiwait = KXS_uiwait;
    h.delaymessage = KXscreen_delaymessage;
    h.postmessage = KXscreen_postmessage;
    h.redrawall = [](bool force) {
        if (KXstacks != nullptr)
            KXstacks->redrawall(force);
    };

    // Any date or time form, to seconds (form 5).
    h.convertdate = [](KXExecPoint &ep) { return KXD_convert(ep, 0, 0, 5, 0); };
    h.chunkeval = [](KXChunk &chunk, KXExecPoint &ep) { return chunk.evaluate(ep); };
    h.chunkgetobj = [](KXChunk &chunk, KXExecPoint &ep, KXObject *&object, uint32_t &partid, bool recurse) {
        return chunk.getobj(ep, object, partid, recurse);
    };

    h.callbacks = KXcbs;

    KXG_fontlisthook = [] { return KXdispatcher == nullptr ? nullptr : KXdispatcher->getfontlist(); };

    KXkindtable = {KXkinds, KXnkinds};

    KXeffecthooks.play = [](KXStack *stack, const KXRectangle &rect) { return stack->effectrect(rect); };

    // The screen device follows the window order of the open stacks' list.
    KXWindowOrderHooks &o = KXwindoworderhooks;
    o.order = [] { return KXstacks != nullptr ? KXstacks->order() : std::vector<KXStack *>(); };
    o.restack = [](KXStack *stack) { return KXstacks != nullptr ? KXstacks->restack(stack) : nullptr; };
    o.getstack = [](uint16_t n) { return KXstacks != nullptr ? KXstacks->getstack(n) : nullptr; };

    KXStackFileHooks &f = KXstackfilehooks;
    f.savestack = [](KXDispatch &d, KXStack *stack, const char *filename) {
        return d.savestackfile(stack, filename);
    };
    f.loadfile = [](KXDispatch &d, const char *name, KXStack *&stack) {
        return d.loadstackfile(name, stack);
    };
    f.findstackname = [](KXDispatch &d, const KXString &name) { return d.findstackfile(name); };
    f.startup = [](KXDispatch &d, const char *name, const char *geometry) {
        return d.startupfile(name, geometry);
    };

    KXKindHooks &k = KXkindhooks;
    k.allocpattern = [](uint32_t id, KXObject *object) { return KXpatterns.allocpat(id, object); };
    k.freepattern = [](drawable *&pixmap) { KXpatterns.freepat(pixmap); };
    k.copyimage = [] { KXactiveimage->copyimage(); };
    k.cutimage = [] { KXactiveimage->cutimage(); };
    k.deleteimage = [] { KXactiveimage->delimage(); };
    k.forgetsoundstack = KXAudioClip::forgetstack;
    k.pasteimage = [](KXSharedString *bytes) { return KXactiveimage->pastebytes(bytes); };
    k.fetchimage = [](const std::string &url, size_t most) -> KXObject * {
        return KXI_fetchimage(url, most);
    };
    k.findimage = [](KXObject *object, uint32_t id) { return object->resolveimageid(id); };
    k.argbpixels = KXI_argbpixels;
    k.cursorpixels = KXI_cursorpixels;
    k.cursorimage = KXI_cursorimage;
    k.storescreen = KXI_storescreen;
    k.updatemenubar = [](std::shared_ptr<KXMenubarModel> &model, bool force) {
        if (model == nullptr)
            model = std::make_shared<KXMenubarModel>();
        model->update(force);
    };
    k.domenu = [](KXMenubarModel &model, uint16_t id, uint16_t item) { model.domenu(id, item); };
    k.seticonmenu = [](std::shared_ptr<KXDockMenuModel> &model, const char *menu) {
        if (model == nullptr)
            model = std::make_shared<KXDockMenuModel>();
        model->set(menu);
    };
    k.newstyledtext = []() -> KXObject * { return new (std::nothrow) KXStyledText; };
    k.pastetext = KXF_pasteclipboard;
    k.focusedfieldstack = []() -> KXStack * {
        return KXactivefield != nullptr ? KXactivefield->getstack() : nullptr;
    };
    k.tostyledtext = KXConvertToStyledText;
    k.fromstyledtext = KXConvertFromStyledText;
    k.drop = [](KXDispatch &d, bool sourceside) { d.dodrop(sourceside); };
    k.endtextdrag = [](KXDispatch &d) { d.endtextdrag(); };
    k.buttonbase = [](KXButton *b) -> KXControl * { return b; };
    k.fieldbase = [](KXField *f) -> KXControl * { return f; };
    k.imagebase = [](KXImage *i) -> KXControl * { return i; };
    k.scrollbarbase = [](KXScrollbar *s) -> KXControl * { return s; };
    k.playerbase = [](KXPlayer *p) -> KXControl * { return p; };
    k.audioclipbase = [](KXAudioClip *c) -> KXObject * { return c; };
    k.videoclipbase = [](KXVideoClip *c) -> KXObject * { return c; };
    KXcardplayerhooks.draw = KXPlayer::drawcard;
    KXcardplayerhooks.drop = KXPlayer::dropcard;
}

} // namespace
