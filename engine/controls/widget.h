// KXWidget: the widget control, whose look and behaviour come from a code module loaded at run
// time. Setting its implementation property to the path of a shared library loads it and calls
// its "CreateWidget"; the control then hands drawing, presses, keys, focus changes, custom
// properties and messages to the object the module made, always with a host environment bound
// to the control (widgetapi.h is the interface). The class (widget.cpp). A widget has no record:
// a stack holding one cannot be saved.
#pragma once

#include "control.h"
#include "widgetapi.h"

#include <string>

class KXWidget;

// The host environment of one widget control.
class KXWidgetHost final : public KXWidgetEnvironment
{
  public:
    explicit KXWidgetHost(KXWidget *control) : control(control) {}

    void Invalidate(const KXWidgetRectangle &rectangle) override;
    void Validate(const KXWidgetRectangle &rectangle) override;
    void Resize(const KXWidgetRectangle &rectangle) override;
    KXWidgetRectangle GetRectangle() override;
    uint32_t GetColor(KXWidgetColor colour) override;
    bool GetBooleanProperty(KXWidgetProperty property) override;
    void Focus() override;
    void Unfocus() override;
    void Send(const char *message, uint32_t count, const KXWidgetString *arguments,
              KXWidgetString *result) override;
    bool SetClipboardText(const KXWidgetString &text) override;
    bool GetClipboardText(KXWidgetString &text) override;
    void *Allocate(uint32_t size) override;
    void Deallocate(void *pointer) override;
    void GetAsyncAction(KXWidgetAsyncAction action, void *&context, KXWidgetAsyncCallback &callback) override;

  private:
    KXWidget *control;
};

class KXWidget : public KXControl
{
  public:
    KXWidget() : host(this) {}
    // A copy has neither the module nor the object of its source.
    KXWidget(const KXWidget &source) : KXControl(source), host(this) {}
    // Releases the object and unloads the module.
    ~KXWidget() override;

    Chunk_term gettype() const override { return CT_WIDGET; }
    KXControl *clone() const override { return new KXWidget(*this); }
    // Writes nothing and fails: the stack-file format has no widget record.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    const KXPropTable &proptable() const override;
    friend struct KXWidgetProps;

    void kfocus() override;
    void kunfocus() override;
    bool kdown(const char *string, uint32_t key) override;
    bool kup(const char *string, uint32_t key) override;
    bool mfocus(int16_t x, int16_t y) override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    void timer(const char *mess, KXParameter *params) override;
    // Only stores the rectangle: the object asks for it.
    void setrect(const KXRectangle &nrect) override;
    // Messages and function calls go to the object first.
    Exec_stat handle(Handler_type type, const char *mess, KXParameter *params, bool pass,
                     bool background) override;
    void recompute() override;
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;
    bool maskrect(const KXRectangle &r) override;

    // Loads the module at the path (a relative path names a file in the folder of the stack's
    // file) and makes its object; the current object and module are kept when anything fails.
    // Gives the reason of a failure, empty on success.
    std::string load(const std::string &path);

    KXWidgetObject *getobject() const { return object; }
    bool hasmodule() const { return module != nullptr; }
    const std::string &getimplementation() const { return implementation; }
    // The rectangle the object draws in: the control's, less the border when it is shown.
    KXRectangle innerrect() const;

  private:
    void *module = nullptr;           // the loaded module's handle, or null
    KXWidgetObject *object = nullptr; // the module's object, or null
    std::string implementation;       // the path the module was loaded from
    KXWidgetHost host;

    // The object goes, then its module.
    void unload();
};

// Offscreen drawing for modules: nothing to prepare on this system.
void KXContextBeginOffscreen(KXContext *context, void *&handle);
void KXContextEndOffscreen(KXContext *context, void *handle);
