// The font tables: a stack's table of the fonts its objects name by index, the fonts the process
// has loaded, which the dispatcher keeps, and an object's font, its own or its owners', looked up
// in them. The object model's files read fonts without reaching anything else of the stack or
// the dispatcher.
#include <string>

#include "dispatch.h"
#include "fontlist.h"
#include "stack.h"
#include "util.h"

namespace
{

const char *const DEFAULT_FONT = "helvetica";
const uint16_t DEFAULT_SIZE = 14;
const uint16_t DEFAULT_STYLE = 85;
// The most entries a font table holds.
const size_t MAX_FONTS = 0xFFFF;

} // namespace

namespace
{

// The font index's key: size, style and the name.
std::string fontkey(const char *fname, uint16_t size, uint16_t style)
{
    std::string key;
    key += char(size >> 8);
    key += char(size);
    key += char(style >> 8);
    key += char(style);
    key += fname;
    return key;
}

} // namespace

uint16_t KXStack::loadfont(const char *fname, uint16_t size, uint16_t style)
{
    if (fname == nullptr)
        fname = "";
    if (fontsindexed > fonts.size()) {
        fontlookup.clear();
        fontsindexed = 0;
    }
    // The first of equal entries is the one found.
    for (; fontsindexed < fonts.size(); fontsindexed++) {
        const KXStackfont &f = fonts[fontsindexed];
        fontlookup.emplace(fontkey(f.name, f.size, f.style), uint16_t(fontsindexed));
    }
    std::string key = fontkey(fname, size, style);
    auto found = fontlookup.find(key);
    if (found != fontlookup.end())
        return found->second;
    // Indexes are 16 bits and 0xFFFF stays past the table: a font that does not fit answers
    // that index, the default font, instead of wrapping onto another entry.
    if (fonts.size() >= MAX_FONTS)
        return uint16_t(MAX_FONTS);
    fonts.push_back({nullptr, KXU_newcopy(fname), size, style});
    fontlookup.emplace(std::move(key), uint16_t(fonts.size() - 1));
    fontsindexed = fonts.size();
    return (uint16_t)(fonts.size() - 1);
}

void KXStack::lookupfontcache(uint16_t index, const char *&fname, uint16_t &size, uint16_t &style) const
{
    if (index < fonts.size()) {
        fname = fonts[index].name;
        size = fonts[index].size;
        style = fonts[index].style;
    } else {
        fname = DEFAULT_FONT;
        size = DEFAULT_SIZE;
        style = DEFAULT_STYLE;
    }
}

KXFontStruct *KXStack::getfontstruct(uint16_t index)
{
    if (KXdispatcher == nullptr)
        return nullptr;
    if (index >= fonts.size())
        return KXdispatcher->loadfont(DEFAULT_FONT, DEFAULT_SIZE, DEFAULT_STYLE);
    KXStackfont &f = fonts[index];
    if (f.font == nullptr)
        f.font = KXdispatcher->loadfont(f.name, f.size, f.style);
    return f.font;
}

KXFontlist *KXDispatch::getfontlist()
{
    if (fonts == nullptr)
        fonts = new KXFontlist;
    return fonts;
}

KXFontStruct *KXDispatch::loadfont(const char *fname, uint16_t size, uint16_t style, bool printer)
{
    return getfontlist()->getfont(fname, size, style, printer);
}

void KXObject::getfontatts(const char *&fname, uint16_t &height, uint16_t &size, uint16_t &style,
                           KXFontStruct *&font)
{
    // An object with its own font takes it from its stack's font table.
    KXStack *stack =
        (flags & F_FONT) != 0 && this != static_cast<KXObject *>(KXdispatcher) ? getstack() : nullptr;
    if (stack != nullptr) {
        stack->lookupfontcache(fontindex, fname, size, style);
        font = stack->getfontstruct(fontindex);
        height = fontheight != 0 ? fontheight : (uint16_t)(((uint64_t)size * 715827883ull) >> 29);
        return;
    }
    // An object without an owner asks the default stack. The dispatcher's defaults end the chain;
    // a stack without an owner stands right below them (asking the default stack from either
    // would come back to it, the default stack's owner being the dispatcher or a main stack).
    KXObject *owner = parent;
    if (owner == nullptr && this != static_cast<KXObject *>(KXdispatcher) && gettype() != CT_STACK &&
        KXdefaultstackptr != nullptr && (KXObject *)KXdefaultstackptr != this)
        owner = KXdefaultstackptr;
    if (owner == nullptr) {
        // The top of the chain: the engine's own defaults.
        fname = "helvetica";
        size = 14;
        style = 85;
        font = KXdispatcher != nullptr ? KXdispatcher->loadfont(fname, size, style) : nullptr;
        height = fontheight != 0 ? fontheight : (uint16_t)(((uint32_t)size * 715827883ull) >> 29);
        return;
    }
    owner->getfontatts(fname, height, size, style, font);
    if (fontheight != 0)
        height = fontheight;
    else
        height = (uint16_t)(((uint64_t)size * 715827883ull) >> 29);
}

KXFontStruct *KXObject::getfont()
{
    const char *fname;
    uint16_t height, size, style;
    KXFontStruct *font = nullptr;
    getfontatts(fname, height, size, style, font);
    return font;
}
