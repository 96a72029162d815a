// KXFontlist: the fonts installed on the system, as the font functions list them. The families,
// their sizes and styles come from fontconfig; names are native (Mac Roman) text.
#pragma once

#include <cstdint>

class KXExecPoint;

class KXFontlist
{
  public:
    KXFontlist() = default;
    KXFontlist(const KXFontlist &) = delete;
    KXFontlist &operator=(const KXFontlist &) = delete;

    // The installed font families, one a line, in the system's order, without the names that
    // begin with "." or "%". The type is not used.
    void getfontnames(KXExecPoint &ep, const char *type);
    // Each size from 6 to 72 for which the family has a real font, ascending, one a line: every
    // size for an outline font, the sizes of its bitmaps otherwise; empty for an unknown family.
    void getfontsizes(const char *fname, KXExecPoint &ep);
    // The styles every font offers: "plain", "bold", "italic" and "bold-italic", one a line.
    void getfontstyles(const char *fname, uint16_t fsize, KXExecPoint &ep);
};
