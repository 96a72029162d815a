// The interface between a widget control and the code module that gives it its look and
// behaviour. A module is a shared library exporting "CreateWidget" (extern "C", no arguments),
// which returns a new KXWidgetObject or null. The host calls the object's entries by their
// position in its table and passes every call an environment through which the object asks the
// host for its rectangle, colours and flags, redraws, resizes, focus, messages, the clipboard
// and memory. Buffers that cross the interface in either direction come from the environment's
// Allocate and are freed with its Deallocate. This header needs nothing of the engine, so that a
// module can be built from it alone.
#pragma once

#include <cstdint>

// Left, top, right and bottom (right = left + width, bottom = top + height).
struct KXWidgetRectangle {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Bytes and their count, not NUL-terminated.
struct KXWidgetString {
    char *buffer;
    uint32_t length;
};

// A colour slot of the control.
typedef uint32_t KXWidgetColor;
enum : uint32_t {
    KX_WIDGET_COLOR_FORE = 0,
    KX_WIDGET_COLOR_BACK = 1,
    KX_WIDGET_COLOR_HILITE = 2,
    KX_WIDGET_COLOR_BORDER = 3,
    KX_WIDGET_COLOR_TOP = 4,
    KX_WIDGET_COLOR_BOTTOM = 5,
    KX_WIDGET_COLOR_SHADOW = 6,
    KX_WIDGET_COLOR_FOCUS = 7,
};

// A flag of the control.
typedef uint32_t KXWidgetProperty;
enum : uint32_t {
    KX_WIDGET_PROPERTY_OPAQUE = 0,
    KX_WIDGET_PROPERTY_SHOW_BORDER = 1,
    KX_WIDGET_PROPERTY_THREED = 2,
    KX_WIDGET_PROPERTY_ENABLED = 3,
    KX_WIDGET_PROPERTY_HAS_FOCUS = 4,
};

// What a module may ask to be done later: 0, a redraw, is the only action.
typedef uint32_t KXWidgetAsyncAction;
enum : uint32_t {
    KX_WIDGET_ASYNC_REDRAW = 0,
};
typedef void (*KXWidgetAsyncCallback)(void *context);

// Modifier bits of a key.
enum : uint32_t {
    KX_WIDGET_MODIFIER_SHIFT = 1,
    KX_WIDGET_MODIFIER_COMMAND = 2,
    KX_WIDGET_MODIFIER_OPTION = 8,
};

// Where Draw paints: the pixels of the layer being drawn, 32-bit premultiplied ARGB rows of
// stride bytes, whose first pixel lies at left, top in card coordinates. pixels is null when the
// context has no pixels to give (printing).
struct KXWidgetPort {
    uint32_t *pixels;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    int32_t left;
    int32_t top;
};

// What the host does for a widget object; the entries are in this order.
class KXWidgetEnvironment
{
  public:
    // Redraws the part of the control.
    virtual void Invalidate(const KXWidgetRectangle &rectangle) = 0;
    virtual void Validate(const KXWidgetRectangle &rectangle) = 0;
    // Sets the control's rectangle to this one (grown by the border when the control shows it).
    virtual void Resize(const KXWidgetRectangle &rectangle) = 0;
    // The control's rectangle less its border.
    virtual KXWidgetRectangle GetRectangle() = 0;
    // The colour of a slot as 0x00BBGGRR.
    virtual uint32_t GetColor(KXWidgetColor colour) = 0;
    virtual bool GetBooleanProperty(KXWidgetProperty property) = 0;
    virtual void Focus() = 0;
    virtual void Unfocus() = 0;
    // Sends the message with its arguments to the control; when it is handled, result receives
    // the result (a buffer from Allocate).
    virtual void Send(const char *message, uint32_t count, const KXWidgetString *arguments,
                      KXWidgetString *result) = 0;
    virtual bool SetClipboardText(const KXWidgetString &text) = 0;
    // The clipboard's text in a buffer from Allocate, with a NUL not counted in its length.
    virtual bool GetClipboardText(KXWidgetString &text) = 0;
    virtual void *Allocate(uint32_t size) = 0;
    virtual void Deallocate(void *pointer) = 0;
    virtual void GetAsyncAction(KXWidgetAsyncAction action, void *&context,
                                KXWidgetAsyncCallback &callback) = 0;

  protected:
    ~KXWidgetEnvironment() = default;
};

// A widget object as a module makes it. The host calls entries 1, 4, 5, 6 and 9 to 13; entries
// 2, 3, 7 and 8 are the module's own.
class KXWidgetObject
{
  public:
    // 1: the control is deleted or takes another object; the object frees itself.
    virtual void Release(KXWidgetEnvironment *environment) = 0;
    virtual void Unused2(KXWidgetEnvironment *environment) = 0;
    virtual void Unused3(KXWidgetEnvironment *environment) = 0;
    // 4, 5: after the control took keyboard focus, before it gives it up.
    virtual void KeyFocus(KXWidgetEnvironment *environment) = 0;
    virtual void KeyUnfocus(KXWidgetEnvironment *environment) = 0;
    // 6: a press in the browse tool at x, y (card coordinates); reserved is 0.
    virtual void MouseDown(KXWidgetEnvironment *environment, uint32_t button, int32_t x, int32_t y,
                           uint32_t reserved) = 0;
    virtual void Unused7(KXWidgetEnvironment *environment) = 0;
    virtual void Unused8(KXWidgetEnvironment *environment) = 0;
    // 9: a key (a character, or a key symbol from 256 up) with the modifier bits; true when used.
    virtual bool KeyDown(KXWidgetEnvironment *environment, uint32_t key, uint32_t modifiers) = 0;
    // 10, 11: a custom property set or read; true when the object takes it. A value given by
    // GetProperty is a buffer from Allocate, which the host frees.
    virtual bool SetProperty(KXWidgetEnvironment *environment, const char *name,
                             const KXWidgetString &value) = 0;
    virtual bool GetProperty(KXWidgetEnvironment *environment, const char *name, KXWidgetString &value) = 0;
    // 12: a message or function call reaching the control; true when handled, result then a
    // buffer from Allocate (or empty).
    virtual bool Message(KXWidgetEnvironment *environment, const char *name, uint32_t count,
                         const KXWidgetString *arguments, KXWidgetString &result) = 0;
    // 13: draws the part of the control inside the rectangle into the port.
    virtual void Draw(KXWidgetEnvironment *environment, KXWidgetPort *port,
                      const KXWidgetRectangle &rectangle) = 0;

  protected:
    ~KXWidgetObject() = default;
};

extern "C" {
// The module's one export.
typedef KXWidgetObject *(*KXWidgetCreate)();
}
