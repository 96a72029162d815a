// KXNativeTheme: the theme that gives controls a native look through the theme-support plug-in
// (KXthemesupport). It draws no pixels itself: each widget becomes a theme draw record (a track
// record for scroll bars, sliders and progress bars; a button, frame, group box, tab or tab pane
// record otherwise) that the context hands to the plug-in. No plug-in is shipped, so load()
// answers false and the engine keeps its own look unless one is installed.
#pragma once

#include "theme.h"
#include "themedraw.h"

class KXNativeTheme : public KXTheme
{
  public:
    // True when a plug-in with all three entry points is installed.
    bool load() override;
    int getthemeid() override;
    int getthemefamilyid() override;
    const char *getname() override;
    int getmetric(int metric) override;
    bool iswidgetsupported(uint32_t type) override;
    int getwidgetmetric(const KXWidgetInfo &info, int metric) override;
    void getwidgetrect(const KXWidgetInfo &info, int metric, const KXRectangle &in,
                       KXRectangle &out) override;
    bool drawwidget(KXContext *context, const KXWidgetInfo &info, const KXRectangle &r) override;
    uint32_t hittest(const KXWidgetInfo &info, int16_t x, int16_t y, const KXRectangle &r) override;
    bool getthemepropbool(int property) override;
    void unload() override;

    // The records drawwidget hands to the plug-in (exposed for the tests of their layout).
    // A button record for widget types 2 to 6, 9, 10 and 13; the button kind.
    static uint16_t buttonrecord(const KXWidgetInfo &info, const KXRectangle &r, KXThemeDrawInfo &record);
    // A track record for types 19, 24, 44 and 49.
    static void trackrecord(const KXWidgetInfo &info, const KXRectangle &r, KXThemeDrawInfo &record);
};

// Set by the last scroll-bar arrow hit test that found the second pair of arrows; selects the
// press states of the arrows.
extern bool KXdoublesbarrows;
