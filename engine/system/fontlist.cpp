// The font list over fontconfig.

#include "fontlist.h"

#include "execpoint.h"
#include "textencoding.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <string>
#include <vector>

namespace
{

// fontconfig's configuration, loaded at the first use; false when it cannot be. It is freed
// when the process exits: fontconfig keeps it where a leak checker cannot follow it.
bool fcready()
{
    static bool ready = [] {
        if (FcInit() != FcTrue)
            return false;
        atexit(FcFini);
        return true;
    }();
    return ready;
}

std::string tonative(const char *utf8)
{
    uint32_t len = uint32_t(strlen(utf8));
    std::string out(len, '\0');
    uint32_t written = len;
    KXS_utf8tonative(utf8, len, out.data(), written);
    out.resize(written);
    return out;
}

std::string toutf8(const char *native)
{
    uint32_t len = uint32_t(strlen(native));
    // A Mac Roman character takes at most 3 bytes of UTF-8.
    std::string out(size_t(len) * 3, '\0');
    uint32_t written = uint32_t(out.size());
    KXS_nativetoutf8(native, len, out.data(), written);
    out.resize(written);
    return out;
}

// The fonts that fontconfig lists for the pattern with the given properties; null on failure.
FcFontSet *listfonts(FcPattern *pattern, const char *first, const char *second)
{
    FcObjectSet *os = FcObjectSetBuild(first, second, (char *)nullptr);
    if (os == nullptr)
        return nullptr;
    FcFontSet *set = FcFontList(nullptr, pattern, os);
    FcObjectSetDestroy(os);
    return set;
}

} // namespace

void KXFontlist::getfontnames(KXExecPoint &ep, const char *)
{
    ep.clear();
    if (!fcready())
        return;
    FcPattern *pattern = FcPatternCreate();
    if (pattern == nullptr)
        return;
    FcFontSet *set = listfonts(pattern, FC_FAMILY, nullptr);
    FcPatternDestroy(pattern);
    if (set == nullptr)
        return;
    // A font may list several family names (one per language): the first is its own. Each
    // family is listed once, where it first appears.
    std::vector<std::string> names;
    std::string all;
    for (int i = 0; i < set->nfont; i++) {
        FcChar8 *family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr)
            continue;
        std::string name = tonative(reinterpret_cast<const char *>(family));
        if (name.empty() || name[0] == '.' || name[0] == '%')
            continue;
        bool seen = false;
        for (const std::string &n : names)
            if (n == name) {
                seen = true;
                break;
            }
        if (seen)
            continue;
        names.push_back(name);
        if (!all.empty())
            all += '\n';
        all += name;
    }
    FcFontSetDestroy(set);
    ep.copysvalue(all.data(), uint32_t(all.size()));
}

void KXFontlist::getfontsizes(const char *fname, KXExecPoint &ep)
{
    ep.clear();
    if (fname == nullptr || *fname == '\0' || !fcready())
        return;
    std::string family = toutf8(fname);
    FcPattern *pattern = FcPatternCreate();
    if (pattern == nullptr)
        return;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcFontSet *set = listfonts(pattern, FC_SCALABLE, FC_PIXEL_SIZE);
    FcPatternDestroy(pattern);
    if (set == nullptr)
        return;
    bool sizes[73] = {};
    bool known = set->nfont > 0;
    for (int i = 0; i < set->nfont; i++) {
        FcBool scalable = FcFalse;
        if (FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
            for (int s = 6; s <= 72; s++)
                sizes[s] = true;
            continue;
        }
        double pixels = 0.0;
        for (int n = 0; FcPatternGetDouble(set->fonts[i], FC_PIXEL_SIZE, n, &pixels) == FcResultMatch; n++) {
            double s = std::floor(pixels + 0.5);
            if (s >= 6.0 && s <= 72.0)
                sizes[int(s)] = true;
        }
    }
    FcFontSetDestroy(set);
    if (!known)
        return;
    std::string all;
    for (int s = 6; s <= 72; s++) {
        if (!sizes[s])
            continue;
        if (!all.empty())
            all += '\n';
        all += std::to_string(s);
    }
    ep.copysvalue(all.data(), uint32_t(all.size()));
}

void KXFontlist::getfontstyles(const char *, uint16_t, KXExecPoint &ep)
{
    static const char styles[] = "plain\nbold\nitalic\nbold-italic";
    ep.copysvalue(styles, sizeof styles - 1);
}
