// The settings that scripts read and set as global properties (declared in globalsettings.h), with
// their initial values, and their reset (declared in startup.h, whose KXresetglobals calls it).
#include "globalsettings.h"
#include "globaltable.h"
#include "stack.h"
#include "startup.h"

namespace
{

// The link colours stacks without their own use: links blue, red while pressed and purple once
// visited, all underlined. The pixels are those the screen devices give the colours.
KXLinkatts defaultlinkatts()
{
    // Builds one link colour from three 8-bit parts, so that the 16-bit channels and the packed
    // pixel come from the same numbers and cannot disagree. The parameters are uint8_t: an
    // argument above 255 would be cut to its low byte before the arithmetic below sees it.
    auto colour = [](uint8_t r, uint8_t g, uint8_t b) {
        KXColor c;
        // The byte is written into both halves of the channel, which equals multiplying by 257 and
        // spreads 0 to 255 evenly over 0 to 65535: 239 (0xEF) becomes 0xEFEF, or 61423, and 255
        // becomes 65535. A shift alone would stop at 65280, short of full brightness. The shift
        // binds tighter than the or and is done in int, so no bit is lost before the cast narrows
        // the result.
        c.red = uint16_t(r << 8 | r);
        c.green = uint16_t(g << 8 | g);
        c.blue = uint16_t(b << 8 | b);
        // From the highest byte down the pixel holds 0xFF, red, green and blue, so (0, 0, 239)
        // gives 0xFF0000EF and (255, 0, 0) gives 0xFFFF0000. It is packed from the 8-bit parts,
        // since the widened channels would spill into their neighbours' bytes.
        c.pixel = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        // The name starts as null because these colours were not set by a name. Any name stored
        // here later must be a new[] text, as KXresetsettingsglobals passes it to delete[]; null
        // is fine there, a string literal would not be.
        return KXLinkColor{c, nullptr};
    };
    // The values are matched by position: link, pressed, visited, then the underline switch, so
    // the order has to follow the members of KXLinkatts. The visited colour (81, 24, 128) comes
    // out as channels 0x5151, 0x1818 and 0x8080 with the pixel 0xFF511880.
    return KXLinkatts{colour(0, 0, 239), colour(255, 0, 0), colour(81, 24, 128), true};
}

} // namespace

// One row per setting: VALUE takes type, name and initial value, TEXT only type and name. The
// choice also decides ownership: TEXT is for new[] arrays that the reset frees, which is why
// KXdashes is one although it holds numbers, while the menu bars and the theme are VALUE pointers
// because they are not freed here. An initial value must be a single macro argument; braces do not
// shield commas, so the link colours come from a function call. Every row but the last needs its
// trailing backslash, and a // comment inside would swallow the rows after it.
#define KX_SETTINGS_GLOBALS(VALUE, TEXT, ARRAY, CHARS)                                                       \
    VALUE(bool, KXlockcolormap, false)                                                                       \
    VALUE(bool, KXtwelvetime, true)                                                                          \
    VALUE(bool, KXuseprivatecmap, false)                                                                     \
    VALUE(bool, KXdontuseNS, false)                                                                          \
    VALUE(bool, KXdontuseQT, false)                                                                          \
    VALUE(bool, KXdontuseQTeffects, false)                                                                   \
    VALUE(bool, KXlongwindowtitles, false)                                                                   \
    VALUE(bool, KXblindtyping, true)                                                                         \
    VALUE(bool, KXpowerkeys, true)                                                                           \
    VALUE(bool, KXtextarrows, true)                                                                          \
    VALUE(bool, KXlowrestimers, false)                                                                       \
    VALUE(bool, KXraisemenus, false)                                                                         \
    VALUE(bool, KXactivatepalettes, true)                                                                    \
    VALUE(bool, KXhidepalettes, true)                                                                        \
    VALUE(bool, KXraisepalettes, false)                                                                      \
    VALUE(bool, KXproportionalthumbs, true)                                                                  \
    VALUE(bool, KXshm, false)                                                                                \
    VALUE(bool, KXvcshm, false)                                                                              \
    VALUE(bool, KXbufferimages, false)                                                                       \
    VALUE(bool, KXallowinterrupts, true)                                                                     \
    VALUE(bool, KXhidewindows, false)                                                                        \
    VALUE(bool, KXemacskeys, false)                                                                          \
    VALUE(bool, KXselectgrouped, false)                                                                      \
    VALUE(bool, KXrecording, false)                                                                          \
    VALUE(bool, KXinlineinput, true)                                                                         \
    VALUE(bool, KXhidebackdrop, false)                                                                       \
    VALUE(bool, KXraisewindows, false)                                                                       \
    VALUE(bool, KXselectintersect, true)                                                                     \
    VALUE(bool, KXChangingLookAndFeel, false)                                                                \
    VALUE(bool, KXcentered, false)                                                                           \
    VALUE(bool, KXmultiple, false)                                                                           \
    VALUE(bool, KXfilled, false)                                                                             \
    VALUE(bool, KXroundends, false)                                                                          \
    VALUE(uint16_t, KXlinesize, 0)                                                                           \
    VALUE(uint16_t, KXmultispace, 1)                                                                         \
    VALUE(uint16_t, KXslices, 16)                                                                            \
    VALUE(uint16_t, KXpolysides, 4)                                                                          \
    VALUE(uint16_t, KXstartangle, 0)                                                                         \
    VALUE(uint16_t, KXarcangle, 360)                                                                         \
    VALUE(uint16_t, KXroundradius, 15)                                                                       \
    VALUE(uint32_t, KXbrush, 108)                                                                            \
    VALUE(uint32_t, KXeraser, 102)                                                                           \
    VALUE(uint32_t, KXspray, 134)                                                                            \
    VALUE(uint32_t, KXbrushpmid, 0)                                                                          \
    VALUE(uint32_t, KXpenpmid, 0)                                                                            \
    TEXT(int16_t *, KXdashes)                                                                                \
    VALUE(uint16_t, KXndashes, 0)                                                                            \
    VALUE(uint16_t, KXpaintcompression, 6)                                                                   \
    VALUE(KXColor, KXaccentcolor, KXColor())                                                                 \
    TEXT(char *, KXaccentcolorname)                                                                          \
    VALUE(KXColor, KXhilitecolor, KXColor())                                                                 \
    TEXT(char *, KXhilitecolorname)                                                                          \
    VALUE(KXColor, KXbrushcolor, KXColor())                                                                  \
    TEXT(char *, KXbrushcolorname)                                                                           \
    VALUE(KXColor, KXpencolor, KXColor())                                                                    \
    TEXT(char *, KXpencolorname)                                                                             \
    VALUE(KXColor, KXselectioncolor, KXColor())                                                              \
    TEXT(char *, KXselectioncolorname)                                                                       \
    VALUE(KXLinkatts, KXlinkatts, defaultlinkatts())                                                         \
    VALUE(uint16_t, KXblinkrate, 600)                                                                        \
    VALUE(uint16_t, KXrepeatrate, 50)                                                                        \
    VALUE(uint16_t, KXrepeatdelay, 250)                                                                      \
    VALUE(uint16_t, KXtyperate, 100)                                                                         \
    VALUE(uint16_t, KXdoubletime, 250)                                                                       \
    VALUE(uint16_t, KXdoubledelta, 4)                                                                        \
    VALUE(uint16_t, KXextendkey, 5)                                                                          \
    VALUE(uint16_t, KXtracedelay, 500)                                                                       \
    VALUE(uint16_t, KXdragdelta, 4)                                                                          \
    VALUE(uint16_t, KXjpegquality, 100)                                                                      \
    VALUE(uint16_t, KXsoundchannel, 0)                                                                       \
    VALUE(uint16_t, KXqtidlerate, 50)                                                                        \
    VALUE(uint16_t, KXuserlevel, 8)                                                                          \
    VALUE(uint16_t, KXtooltipdelay, 500)                                                                     \
    VALUE(uint16_t, KXscriptsize, 0)                                                                         \
    VALUE(uint32_t, KXruntimebehaviour, 0)                                                                   \
    VALUE(uint32_t, KXiconid, 0)                                                                             \
    VALUE(double, KXgamma, 1.7)                                                                              \
    VALUE(uint32_t, KXcursorid, 0)                                                                           \
    VALUE(uint32_t, KXdefaultcursorid, 0)                                                                    \
    VALUE(uint32_t, KXdragaction, 0)                                                                         \
    VALUE(uint32_t, KXallowabledragactions, 0)                                                               \
    VALUE(uint32_t, KXdragimageid, 0)                                                                        \
    VALUE(KXPoint, KXdragimageoffset, KXPoint())                                                             \
    VALUE(double, KXrecordrate, 22.05)                                                                       \
    VALUE(uint16_t, KXrecordchannels, 1)                                                                     \
    VALUE(uint16_t, KXrecordsamplesize, 8)                                                                   \
    VALUE(uint32_t, KXrecordcompression, 0x72617720)                                                         \
    VALUE(uint32_t, KXrecordinput, 0x64666C74)                                                               \
    VALUE(uint16_t, KXrecordformat, 13)                                                                      \
    TEXT(char *, KXhcstat)                                                                                   \
    TEXT(char *, KXscriptfont)                                                                               \
    TEXT(char *, KXhttpheaders)                                                                              \
    TEXT(char *, KXiconmenu)                                                                                 \
    TEXT(char *, KXbackdropcolor)                                                                            \
    TEXT(char *, KXftpproxyhost)                                                                             \
    VALUE(uint16_t, KXftpproxyport, 0)                                                                       \
    VALUE(KXRectangle, KXwbr, KXRectangle())                                                                 \
    VALUE(KXGroup *, KXdefaultmenubar, nullptr)                                                              \
    VALUE(KXGroup *, KXmenubar, nullptr)                                                                     \
    VALUE(KXTheme *, KXcurtheme, nullptr)

// Defines the settings from the list. This stands outside the unnamed namespace so that the names
// have external linkage and match the extern declarations in globalsettings.h; a new setting
// therefore needs a row above and a declaration there with the same type. Variables that need code
// to run at start-up are initialised in list order within this file, but the language fixes no
// order against other files, so a static initialiser elsewhere must not count on KXlinkatts being
// filled in.
KX_EXPAND_GLOBALS(KX_SETTINGS_GLOBALS, KX_DEFINE_GLOBALS)

// Frees the texts the settings own, the colour names of the link attributes included; the menu
// bars and the theme are forgotten, not freed.
void KXresetsettingsglobals()
{
    // The list holds KXlinkatts as one VALUE and knows nothing of the names inside it, so they are
    // freed by hand, and before the reset below, which would overwrite the only pointers to them.
    // The loop runs over addresses to reach the global itself rather than copies. Each link must
    // own its own text, since one shared by two links would be freed twice. A link whose name is
    // null costs nothing. A further named colour in KXLinkatts would have to be added here too.
    for (KXLinkColor *link : {&KXlinkatts.color, &KXlinkatts.hilitecolor, &KXlinkatts.visitedcolor})
        delete[] link->colorname;
    // Expanding the same list again keeps the reset in step with the definitions: a row added
    // above is covered here without a second edit. Until this has run, the link names still point
    // at the texts just freed, so nothing that reads KXlinkatts may come between the loop and this
    // line. The initial value of KXlinkatts is again defaultlinkatts(), whose names are null, so a
    // repeated reset finds no old name to free twice. KXdashes and its count KXndashes are both in
    // the list and so go back together, leaving no count without an array.
    KX_EXPAND_GLOBALS(KX_SETTINGS_GLOBALS, KX_RESET_GLOBALS)
}
