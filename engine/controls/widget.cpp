// The widget control and its host environment: loading a module by path, and handing the
// object the module made its drawing, presses, keys, focus, custom properties and messages.
#include "widget.h"
#include "globalsettings.h"

#include "context.h"
#include "error.h"
#include "execpoint.h"
#include "offscreen.h"
#include "osservices.h"
#include "parameter.h"
#include "proptable.h"
#include "sharedstring.h"
#include "stack.h"
#include "startup.h"
#include "transferdata.h"
#include "uidc.h"
#include "variable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace
{

// The engine keeps position and size, the widget interface keeps edges. A rectangle at x 10 with
// width 20 gets left 10 and right 30, so right minus left gives the width back, as Invalidate
// computes it.
KXWidgetRectangle towidget(const KXRectangle &r)
{
    return {r.x, r.y, int32_t(r.x) + r.width, int32_t(r.y) + r.height};
}

// A copy of the bytes in a buffer from the host's allocator (with a NUL not counted).
bool allocated(const char *bytes, uint32_t length, KXWidgetString &out)
{
    // The length is widened before the 1 is added, so with a 64-bit size_t the largest uint32_t
    // length doesn't wrap to 0. On failure out stays untouched.
    char *buffer = static_cast<char *>(malloc(size_t(length) + 1));
    if (buffer == nullptr)
        return false;
    if (length != 0)
        memcpy(buffer, bytes, length);
    buffer[length] = '\0';
    out.buffer = buffer;
    out.length = length;
    return true;
}

// The redraw callback of GetAsyncAction: nothing shows; it only finds the window of the stack of
// a visible control.
void asyncredraw(void *context)
{
    // The context is the bare control pointer that GetAsyncAction handed out. No reference is
    // held, so the control must still exist when the callback runs.
    KXWidget *control = static_cast<KXWidget *>(context);
    if (control != nullptr && control->getflag(F_VISIBLE)) {
        KXStack *stack = control->getstack();
        if (stack != nullptr)
            (void)stack->getwindow();
    }
}

} // namespace

// ---- the host environment ----

void KXWidgetHost::Invalidate(const KXWidgetRectangle &r)
{
    // Empty and inverted rectangles are dropped before the casts below, where a width of -1 would
    // turn into 65535.
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    control->redrawme(KXRectangle{int16_t(r.left), int16_t(r.top), uint16_t(w), uint16_t(h)}, false);
}

void KXWidgetHost::Validate(const KXWidgetRectangle &) {}

// The object gives the inner area it wants, so a shown border is added around it, the reverse of
// GetRectangle. With a border of 2, the edges 10,10,110,60 become 8,8,112,62. The result is set as
// the rectangle property in text form instead of being written into rect directly.
void KXWidgetHost::Resize(const KXWidgetRectangle &r)
{
    KXWidgetRectangle g = r;
    if (control->getflag(F_SHOW_BORDER)) {
        int32_t b = control->getborderwidth();
        g = {g.left - b, g.top - b, g.right + b, g.bottom + b};
    }
    // Four ints of at most 11 characters, three commas and the NUL need 48 bytes, so the text is
    // not cut.
    char text[64];
    snprintf(text, sizeof text, "%d,%d,%d,%d", int(g.left), int(g.top), int(g.right), int(g.bottom));
    KXExecPoint ep(control);
    ep.copysvalue(text);
    control->setprop(0, P_RECTANGLE, ep, KXString("", 0), KXString("", 0), false);
}

KXWidgetRectangle KXWidgetHost::GetRectangle()
{
    return towidget(control->innerrect());
}

// Looks for the colour on the control and then on each parent in turn; the first that has it wins,
// and the defaults below serve when none does. The answer is packed as 0xBBGGRR from the high
// bytes of 16-bit channels: red 0xFFFF, green 0x8080 and blue 0 give 0x0080FF.
uint32_t KXWidgetHost::GetColor(KXWidgetColor colour)
{
    if (colour <= 7) {
        for (KXObject *o = control; o != nullptr; o = o->getparent()) {
            uint16_t i;
            if (o->getcindex(uint16_t(colour), i)) {
                const KXColor &c = o->getcolors()[i];
                return uint32_t(c.blue >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.red >> 8);
            }
        }
    }
    // The engine's defaults: black text and borders, a white back, grey hilites, and the usual
    // white top and grey bottom and shadow of three-D frames.
    switch (colour) {
    case KX_WIDGET_COLOR_BACK:
    case KX_WIDGET_COLOR_TOP:
        return 0xFFFFFF;
    case KX_WIDGET_COLOR_HILITE:
    case KX_WIDGET_COLOR_BOTTOM:
    case KX_WIDGET_COLOR_SHADOW:
        return 0x777777;
    default:
        return 0x000000;
    }
}

bool KXWidgetHost::GetBooleanProperty(KXWidgetProperty property)
{
    switch (property) {
    case KX_WIDGET_PROPERTY_OPAQUE:
        return control->getflag(F_OPAQUE);
    case KX_WIDGET_PROPERTY_SHOW_BORDER:
        return control->getflag(F_SHOW_BORDER);
    case KX_WIDGET_PROPERTY_THREED:
        return control->getflag(F_3D);
    case KX_WIDGET_PROPERTY_ENABLED:
        // The control stores the opposite, a disabled flag, so the answer is inverted.
        return !control->getflag(F_DISABLED);
    case KX_WIDGET_PROPERTY_HAS_FOCUS:
        return (control->getstate(CS_KFOCUSED)) != 0;
    default:
        return false;
    }
}

void KXWidgetHost::Focus()
{
    KXStack *stack = control->getstack();
    if (stack != nullptr)
        stack->kfocusset(control);
}

void KXWidgetHost::Unfocus() {}

void KXWidgetHost::Send(const char *message, uint32_t count, const KXWidgetString *arguments,
                        KXWidgetString *result)
{
    if (message == nullptr)
        return;
    // The arguments as text parameters, in the order given.
    std::vector<KXParameter> params(count);
    // The vector has its full size from the start, so the links between its elements stay valid. A
    // null buffer counts as empty text whatever its length says.
    for (uint32_t i = 0; i < count; i++) {
        const KXWidgetString &a = arguments[i];
        params[i].value.assign_string(
            KXString(a.buffer != nullptr ? a.buffer : "", a.buffer != nullptr ? a.length : 0));
        if (i + 1 < count)
            params[i].next = &params[i + 1];
    }
    // Sent as the send command sends, so that the handler's result is kept for the object.
    Exec_stat stat = control->message(message, count != 0 ? &params[0] : nullptr, false, true);
    // The links point into the vector itself, so they are cut before its elements are destroyed
    // one after the other.
    for (KXParameter &p : params)
        p.next = nullptr;
    // On these paths result is left as the caller passed it, so the caller should set it to empty
    // beforehand.
    if (stat != ES_NORMAL || result == nullptr || KXresult == nullptr)
        return;
    KXExecPoint ep(control);
    KXresult->value.fetch(ep);
    KXString text = ep.textvalue();
    // The object receives its own copy from malloc and has to give it back through Deallocate.
    allocated(text.sptr, text.length, *result);
}

bool KXWidgetHost::SetClipboardText(const KXWidgetString &text)
{
    if (KXclipboarddata == nullptr)
        return false;
    KXSharedString *data = KXSharedString::Create(text.buffer != nullptr ? text.buffer : "",
                                                  text.buffer != nullptr ? text.length : 0);
    if (data == nullptr)
        return false;
    bool stored = KXclipboarddata->Store(TRANSFER_TYPE_TEXT, data);
    // The reference from Create is released whether or not the store succeeded.
    data->Release();
    return stored;
}

// Once Lock has succeeded, control always runs down to Unlock, so the two stay paired even when
// there is no text or the copy fails. When the answer is false, text is unchanged.
bool KXWidgetHost::GetClipboardText(KXWidgetString &text)
{
    if (KXclipboarddata == nullptr || !KXclipboarddata->Lock())
        return false;
    bool given = false;
    if (KXclipboarddata->HasText()) {
        KXSharedString *data = KXclipboarddata->Fetch(TRANSFER_TYPE_TEXT);
        if (data != nullptr) {
            given = allocated(data->GetBytes(), data->GetLength(), text);
            data->Release();
        }
    }
    KXclipboarddata->Unlock();
    return given;
}

void *KXWidgetHost::Allocate(uint32_t size)
{
    return malloc(size);
}

void KXWidgetHost::Deallocate(void *pointer)
{
    free(pointer);
}

void KXWidgetHost::GetAsyncAction(KXWidgetAsyncAction action, void *&context, KXWidgetAsyncCallback &callback)
{
    // For any other action both outputs keep their old values.
    if (action != KX_WIDGET_ASYNC_REDRAW)
        return;
    context = control;
    callback = asyncredraw;
}

// ---- the control ----

KXWidget::~KXWidget()
{
    unload();
}

// Release runs code that lies in the module, so the object must go before the module is unloaded.
// The cleared fields leave the control as an empty widget that draws only its own background and
// border and passes messages on to the base.
void KXWidget::unload()
{
    if (object != nullptr)
        object->Release(&host);
    object = nullptr;
    KXS_unloadmodule(module);
    module = nullptr;
    implementation.clear();
}

// Returns an empty string on success, otherwise the reason as text. The new module is opened and
// its object made before the old pair is given up, so each failure leaves the widget with the
// implementation it had.
std::string KXWidget::load(const std::string &path)
{
    // c_str() would end at an embedded NUL and name another file than the one given, so such a
    // path is refused.
    if (path.empty() || path.find('\0') != std::string::npos)
        return "no module path";
    // Native code is loaded only from the path given: a relative path is taken in the folder of
    // the stack's file, never the current folder or the system's library folders.
    std::string where = path;
    // A path that starts with a tilde is handed on as it is, like an absolute one.
    if (where[0] != '/' && where[0] != '~') {
        KXStack *stack = getstack();
        const char *file = stack != nullptr ? stack->getfilename() : nullptr;
        // A substack with no file name of its own takes the folder of its parent stack's file.
        if (file == nullptr && stack != nullptr && !stack->ismainstack() && stack->getparent() != nullptr)
            file = static_cast<KXStack *>(stack->getparent())->getfilename();
        // The last slash is kept with the folder: a stack file /a/b/main and the path w.so give
        // /a/b/w.so.
        const char *slash = file != nullptr ? strrchr(file, '/') : nullptr;
        if (slash == nullptr)
            return "a relative module path needs a stack file: " + path;
        where = std::string(file, size_t(slash - file + 1)) + path;
    }
    // Clears any earlier error, so that the text read after a failed load doesn't belong to
    // something else.
    dlerror();
    void *newmodule = KXS_loadmodule(where.c_str());
    if (newmodule == nullptr) {
        const char *why = dlerror();
        return "can't load module " + where + (why != nullptr ? std::string(": ") + why : std::string());
    }
    KXWidgetCreate create =
        reinterpret_cast<KXWidgetCreate>(KXS_resolvemodulesymbol(newmodule, "CreateWidget"));
    if (create == nullptr) {
        KXS_unloadmodule(newmodule);
        return "module has no CreateWidget: " + where;
    }
    KXWidgetObject *newobject = create();
    if (newobject == nullptr) {
        KXS_unloadmodule(newmodule);
        return "module made no widget: " + where;
    }
    // Only now is the old object released. unload() also clears implementation, so the new values
    // must be set after it.
    unload();
    object = newobject;
    module = newmodule;
    // Keeps the path as it was given, not the resolved one.
    implementation = path;
    return "";
}

// Writes nothing and reports an error, so saving a widget control fails.
IO_stat KXWidget::save(IO_header *, uint32_t, bool)
{
    return IO_ERROR;
}

// The border lies inside rect. Drawing and GetRectangle both use this area, so the object is told
// the same bounds it is drawn in.
KXRectangle KXWidget::innerrect() const
{
    return getflag(F_SHOW_BORDER) ? KXU_reduce_rect(rect, int16_t(borderwidth)) : rect;
}

// The base goes first and the state is tested afterwards, so the object hears of the focus only if
// the control really has it.
void KXWidget::kfocus()
{
    KXControl::kfocus();
    if (object != nullptr && (state & CS_KFOCUSED))
        object->KeyFocus(&host);
}

// The reverse order of kfocus: the object is told while the control still counts as focused, and a
// control without focus sends nothing.
void KXWidget::kunfocus()
{
    if (object != nullptr && (state & CS_KFOCUSED))
        object->KeyUnfocus(&host);
    KXControl::kunfocus();
}

// Offers the key to the object first; if there is none or it declines, the key goes to KXObject's
// handling, passing over KXControl's.
bool KXWidget::kdown(const char *string, uint32_t key)
{
    if (object != nullptr) {
        bool command = (KXmodifierstate & 2) != 0;
        uint32_t k;
        // Codes from 256 up pass unchanged. Below that, a printable first byte of the string is
        // preferred, read as unsigned, so 0xE9 gives 233. With the command modifier held, or for
        // control characters, the key code itself is used, sign-extended from 8 bits: 13 stays 13.
        if (key >= 256)
            k = key;
        else if (string != nullptr && uint8_t(string[0]) >= 32 && !command)
            k = uint8_t(string[0]);
        else
            k = uint32_t(int32_t(int8_t(key)));
        uint32_t modifiers = 0;
        if (KXmodifierstate & 1)
            modifiers |= KX_WIDGET_MODIFIER_SHIFT;
        if (command)
            modifiers |= KX_WIDGET_MODIFIER_COMMAND;
        if (KXmodifierstate & 4)
            modifiers |= KX_WIDGET_MODIFIER_OPTION;
        if (object->KeyDown(&host, k, modifiers))
            return true;
    }
    return KXObject::kdown(string, key);
}

bool KXWidget::kup(const char *, uint32_t)
{
    return false;
}

bool KXWidget::mfocus(int16_t x, int16_t y)
{
    if (!getflag(F_VISIBLE) && !KXshowinvisibles)
        return false;
    // Only the browse tool is refused on a disabled widget; with other tools it can still take the
    // mouse, for instance to be selected or moved.
    if (getflag(F_DISABLED) && gettool() == T_BROWSE)
        return false;
    return KXControl::mfocus(x, y);
}

// CS_MFOCUSED marks a press in progress: it is set here whatever the tool, a second press is
// refused while it stands, and mup clears it.
bool KXWidget::mdown(uint16_t which)
{
    if (state & CS_MFOCUSED)
        return false;
    state |= CS_MFOCUSED;
    switch (gettool()) {
    case T_BROWSE:
        if (object != nullptr)
            object->MouseDown(&host, which, mx, my, 0);
        return true;
    case T_POINTER:
        if (which == 1)
            start(true);
        return true;
    default:
        return false;
    }
}

// A release without a press taken by mdown is ignored. With the pointer tool, end() closes what
// start() began.
bool KXWidget::mup(uint16_t which)
{
    if (!(state & CS_MFOCUSED))
        return false;
    state &= ~(uint32_t)CS_MFOCUSED;
    switch (gettool()) {
    case T_BROWSE:
        return true;
    case T_POINTER:
        if (which == 1)
            end();
        return true;
    default:
        return false;
    }
}

bool KXWidget::doubledown(uint16_t)
{
    return false;
}

bool KXWidget::doubleup(uint16_t)
{
    return false;
}

void KXWidget::timer(const char *, KXParameter *) {}

// Just stores the rectangle; nothing is redrawn and the object is not called.
void KXWidget::setrect(const KXRectangle &nrect)
{
    rect = nrect;
}

void KXWidget::recompute() {}

// The object gets messages and function calls before the base class does. Its parameters are
// evaluated to text first, and one that fails ends the call with an error before the object sees
// anything. If the object declines, the base handles the message with the original parameters.
Exec_stat KXWidget::handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                           bool background)
{
    if (object != nullptr && (type == HT_MESSAGE || type == HT_FUNCTION)) {
        std::vector<std::string> texts;
        KXExecPoint ep(this);
        for (KXParameter *p = params; p != nullptr; p = p->next) {
            if (p->eval(ep) != ES_NORMAL)
                return ES_ERROR;
            texts.push_back(ep.textcopy());
        }
        // The pointers are taken only once texts is complete, because a growing vector moves its
        // strings and would leave earlier pointers dangling. They are valid for the duration of
        // the call.
        std::vector<KXWidgetString> arguments(texts.size());
        for (size_t i = 0; i < texts.size(); i++)
            arguments[i] = {texts[i].data(), uint32_t(texts[i].size())};
        KXWidgetString result{nullptr, 0};
        if (object->Message(&host, mess, uint32_t(arguments.size()),
                            arguments.empty() ? nullptr : arguments.data(), result)) {
            if (KXresult != nullptr) {
                KXresult->value.assign_string(KXString(result.buffer != nullptr ? result.buffer : "",
                                                       result.buffer != nullptr ? result.length : 0));
                KXresult->synchronize(ep, true);
            }
            // The buffer is released with free, so the object must get it from Allocate. It is
            // freed on the declined path too, in case the object filled it before answering false.
            free(result.buffer);
            return ES_NORMAL;
        }
        free(result.buffer);
    }
    return KXControl::handle(type, mess, params, pass, background);
}

// Paints from back to front: the opaque background, the object, then the border. Off screen, the
// opacity, ink and begin/end layer are left out, as are the selection marks.
void KXWidget::draw(KXContext *dc, const KXRectangle &dirty, bool isoffscreen)
{
    if (!isoffscreen) {
        // Scales a percentage to 0 .. 255 in whole numbers: 50 gives 12750 / 100 = 127.
        dc->setopacity(uint8_t(blendlevel * 255 / 100));
        dc->setfunction(ink);
        dc->begin(false);
    }
    KXRectangle inner = innerrect();
    if (getflag(F_OPAQUE)) {
        setforeground(dc, DI_BACK, false, false);
        dc->fillrect(inner);
    }
    if (object != nullptr) {
        // The object is asked to paint only the part of its inner area that needs it, never the
        // border.
        KXRectangle part = KXU_intersect_rect(inner, dirty);
        // The port stays empty for a printer, for a context of another kind, or when the lock
        // gives no bitmap, so the object must be ready for null pixels.
        KXWidgetPort port{nullptr, 0, 0, 0, 0, 0};
        KXQuickDrawContext *qd =
            dc->gettype() != KX_CONTEXT_PRINTER ? dynamic_cast<KXQuickDrawContext *>(dc) : nullptr;
        KXBitmap *pixels = qd != nullptr ? qd->lock() : nullptr;
        if (pixels != nullptr) {
            int16_t ox = 0, oy = 0;
            // The bitmap's own origin may differ from that of the drawing coordinates, so the
            // layer's offset is passed along with the pixels.
            qd->getlayerorigin(ox, oy);
            port = {reinterpret_cast<uint32_t *>(pixels->data),
                    pixels->width,
                    pixels->height,
                    pixels->bytes_per_line,
                    ox,
                    oy};
        }
        // With nothing to paint the object is not called, but the bitmap must still be unlocked
        // below.
        if (part.width != 0 && part.height != 0)
            object->Draw(&host, &port, towidget(part));
        if (pixels != nullptr)
            qd->unlock(pixels);
    }
    if (getflag(F_SHOW_BORDER)) {
        if (getflag(F_3D))
            draw3d(dc, rect, 2, borderwidth);
        else
            drawborder(dc, rect, borderwidth);
    }
    if (!isoffscreen) {
        dc->end();
        // Drawn after the layer has ended, so the widget's opacity and ink don't apply to the
        // selection marks.
        if (state & CS_SELECTED)
            drawselected(dc, KXselectioncolor);
    }
}

// The whole rectangle counts, border included, whatever the object has drawn there; touching edges
// are no overlap.
bool KXWidget::maskrect(const KXRectangle &r)
{
    if (!getflag(F_VISIBLE) && !KXshowinvisibles)
        return false;
    KXRectangle both = KXU_intersect_rect(rect, r);
    return both.width != 0 && both.height != 0;
}

// ---- properties ----

struct KXWidgetProps {
    static KXWidget &me(KXPropCall &c) { return c.as<KXWidget>(); }

    // A module that cannot be used changes nothing and the set succeeds; the result says why.
    static Exec_stat set_implementation(KXPropCall &c)
    {
        KXString v = KXP_valueof(c.ep);
        // Loading a module means running native code from a file, so it is refused with an error
        // when file access is off.
        if (KXnofiles)
            return KXP_error(EE_OPEN_NOPERM, v);
        std::string why = me(c).load(std::string(v.getstring(), v.getlength()));
        // Success empties the result, so a reason left by an earlier failed set can't be mistaken
        // for this one's.
        if (KXresult != nullptr) {
            if (why.empty())
                KXresult->value.clear();
            else
                KXresult->value.assign_string(KXString(why.data(), uint32_t(why.size())));
        }
        if (why.empty() && me(c).opened != 0)
            me(c).redrawme(me(c).rect, false);
        return ES_NORMAL;
    }

    // A custom property is offered to the object first.
    static Exec_stat get_custom(KXPropCall &c)
    {
        KXWidget &w = me(c);
        if (w.object == nullptr)
            return ES_PASS;
        // The execution point brings the name in and carries the value out, so the name is copied
        // before it is overwritten.
        std::string name = c.ep.textcopy();
        KXWidgetString value{nullptr, 0};
        if (!w.object->GetProperty(&w.host, name.c_str(), value)) {
            // A refusal may still come with a buffer, which is freed before the property is passed
            // on.
            free(value.buffer);
            return ES_PASS;
        }
        c.ep.copysvalue(value.buffer != nullptr ? value.buffer : "",
                        value.buffer != nullptr ? value.length : 0);
        free(value.buffer);
        return ES_NORMAL;
    }

    // Here the name comes from the call and the execution point holds the new value. The object
    // gets a pointer into a local string, so it must copy what it wants to keep.
    static Exec_stat set_custom(KXPropCall &c)
    {
        KXWidget &w = me(c);
        if (w.object == nullptr)
            return ES_PASS;
        std::string name(c.name.getstring(), c.name.getlength());
        std::string text = c.ep.textcopy();
        KXWidgetString value{text.data(), uint32_t(text.size())};
        return w.object->SetProperty(&w.host, name.c_str(), value) ? ES_NORMAL : ES_PASS;
    }

    // Built once, on first use, and shared by the widgets; the common control properties are
    // attached as the table to fall back on.
    static const KXPropTable &table()
    {
        static const KXPropRow rows[] = {
            KXP_rules("implementation", P_IMPLEMENTATION, KXP_getresult<&KXWidget::getimplementation>,
                      set_implementation),
            KXP_rules("custom properties", P_CUSTOM, get_custom, set_custom),
            KXP_rules("custom properties", P_CUSTOM_VAR, get_custom, set_custom),
        };
        static const KXPropTable table(rows, &KXControl::controlproperties());
        return table;
    }
};

const KXPropTable &KXWidget::proptable() const
{
    return KXWidgetProps::table();
}

void KXContextBeginOffscreen(KXContext *, void *&) {}

void KXContextEndOffscreen(KXContext *, void *) {}
