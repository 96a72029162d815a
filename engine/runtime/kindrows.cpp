// The rows of the table of object kinds (kinds.h) and the names of each kind's properties array:
// the one file that names every kind's class.
#include "kinds.h"

#include "audioclip.h"
#include "button.h"
#include "card.h"
#include "chunk.h"
#include "colorpalette.h"
#include "eps.h"
#include "field.h"
#include "graphic.h"
#include "group.h"
#include "image.h"
#include "magnify.h"
#include "messagenames.h"
#include "player.h"
#include "proptable.h"
#include "scrollbar.h"
#include "stack.h"
#include "startup.h"
#include "videoclip.h"
#include "widget.h"

#include <iterator>

namespace
{

// The names of the properties array: per object kind, the properties its elements hold.
//
// Only the number of names of each kind is fixed; the names are chosen by one rule: the
// properties a script can both read and set on the kind that describe the object itself, that
// is the kind's own properties and the shared ones that apply to it (geometry, colours and
// patterns, text attributes, flags, border, ink, blendLevel, script, behavior, layer). Left
// out: read-only properties, the name and id forms (copying them would rename the object or
// fail), owner, references to other objects, custom properties and properties whose setting
// acts rather than describes (a stack's password, mainStack or fileName). A name is one
// property word; synonyms are left out. Each name is read through the script's property
// keyword lookup, as a script naming it would.
// clang-format off
#define KX_COLORS_AND_PATTERNS                                                                      \
    "foregroundcolor", "backgroundcolor", "hilitecolor", "bordercolor", "topcolor", "bottomcolor",  \
        "shadowcolor", "focuscolor", "foregroundpattern", "backgroundpattern", "hilitepattern",     \
        "borderpattern", "toppattern", "bottompattern", "shadowpattern", "focuspattern"

#define KX_TEXT_ATTRIBUTES "textfont", "textsize", "textstyle", "textheight", "textalign"

// What every control has, apart from text attributes.
#define KX_CONTROL_BASE                                                                             \
    "rect", "layer", "visible", "disabled", "lockloc", "showborder", "opaque", "shadow",            \
        "shadowoffset", "threed", "traversalon", "showfocusborder", "cantselect", "borderwidth",    \
        "ink", "blendlevel", KX_COLORS_AND_PATTERNS, "tooltip", "margins", "script", "behavior"

const char *const stacknames[] = {
    "rect", "cantabort", "cantdelete", "cantmodify", "alwaysbuffer", "destroystack", "destroywindow",
    "windowmanagerplace", "hcaddressing", "dynamicpaths", "formatforprinting", "resizable",
    "startupiconic", "decorations", "windowshape", "style", "minwidth", "minheight", "maxwidth",
    "maxheight", "stackfiles", "label", "linkcolor", "linkhilitecolor", "linkvisitedcolor",
    "underlinelinks", KX_COLORS_AND_PATTERNS, KX_TEXT_ATTRIBUTES, "script", "behavior",
};

const char *const cardnames[] = {
    "cantdelete", "mark", "dontsearch", "showpict", "showborder", "threed", "borderwidth",
    KX_COLORS_AND_PATTERNS, KX_TEXT_ATTRIBUTES, "script", "behavior",
};

const char *const groupnames[] = {
    KX_CONTROL_BASE, KX_TEXT_ATTRIBUTES, "selectgroupedcontrols", "tabgroupbehavior",
    "radiobehavior", "backgroundbehavior", "cantdelete", "dontsearch", "showpict", "showname",
    "label", "hscroll", "vscroll", "hscrollbar", "vscrollbar", "scrollbarwidth", "hilitedbutton",
    "boundingrect",
};

// The style and the menu come first: setting them resets the looks' flags and the label, which
// the names after them then set.
const char *const buttonnames[] = {
    "style", "menumode", "text", KX_CONTROL_BASE, KX_TEXT_ATTRIBUTES, "sharedhilite", "hilite",
    "autohilite", "autoarm", "armborder", "armfill", "hiliteborder", "hilitefill", "showname",
    "showicon", "showhilite", "icon", "hiliteicon", "armedicon", "disabledicon", "visitedicon",
    "hovericon", "label", "labelwidth", "menuname", "menulines", "menumousebutton", "mnemonic",
    "acceleratorkey", "acceleratormodifiers", "acceleratortext", "family", "default",
};

const char *const fieldnames[] = {
    KX_CONTROL_BASE, KX_TEXT_ATTRIBUTES, "autohilite", "autotab", "dontsearch", "dontwrap",
    "firstindent", "fixedlineheight", "hgrid", "vgrid", "listbehavior", "locktext",
    "multiplehilites", "noncontiguoushilites", "sharedtext", "showlines", "tabstops",
    "threedhilite", "togglehilites", "widemargins", "hscroll", "vscroll", "hscrollbar",
    "vscrollbar", "scrollbarwidth", "label", "text", "hilitedlines",
};

const char *const scrollbarnames[] = {
    KX_CONTROL_BASE, KX_TEXT_ATTRIBUTES, "style", "thumbsize", "thumbposition", "startvalue",
    "endvalue", "lineincrement", "pageincrement", "showvalue", "numberformat",
};

const char *const playernames[] = {
    KX_CONTROL_BASE, "filename", "alwaysbuffer", "callbacks", "currenttime", "starttime", "endtime",
    "looping", "playrate", "playselection", "playloudness", "showcontroller", "showselection",
    "showbadge", "pan", "tilt", "zoom", "currentnode", "enabledtracks",
};

const char *const imagenames[] = {
    KX_CONTROL_BASE, "text", "angle", "hotspot", "dontdither", "palindromeframes", "repeatcount",
    "constantmask", "resizequality",
};

const char *const graphicnames[] = {
    KX_CONTROL_BASE, KX_TEXT_ATTRIBUTES, "style", "points", "linesize", "filled", "startarrow",
    "endarrow", "arrowsize", "dashes", "startangle", "arcangle", "roundradius", "roundends",
    "polysides", "markerdrawn", "markerfilled", "markerpoints", "markerlinesize", "capstyle",
    "joinstyle", "miterlimit", "antialiased", "fillrule", "fillgradient", "strokegradient",
    "dontresize", "label", "showname",
};

const char *const epsnames[] = {
    KX_CONTROL_BASE, "postscript", "prolog", "xscale", "yscale", "angle", "xoffset", "yoffset",
    "xextent", "yextent", "currentpage", "retainimage", "retainpostscript", "scaleindependently",
};

const char *const palettenames[] = {
    KX_CONTROL_BASE, "selectedcolor",
};

const char *const audioclipnames[] = {
    "playloudness", "playdestination", "script", "behavior",
};

const char *const videoclipnames[] = {
    "dontrefresh", "framerate", "scale", "text", "script", "behavior",
};

// clang-format on

#undef KX_CONTROL_BASE
#undef KX_TEXT_ATTRIBUTES
#undef KX_COLORS_AND_PATTERNS

} // namespace

// A kind's maker, and the getting and replacing of its template global.
#define KX_MAKE(CLASS) [] { return static_cast<KXObject *>(new CLASS); }
#define KX_TEMPLATE(CLASS, GLOBAL)                                                                           \
    [] { return static_cast<KXObject *>(GLOBAL); },                                                          \
        [](KXObject *object) { GLOBAL = static_cast<CLASS *>(object); },                                     \
        [] { return static_cast<void *>(new CLASS); }
#define KX_NAMES(LIST) LIST, std::size(LIST)

// clang-format off
const KXKind KXkinds[] = {
    {CT_STACK, "stack", false, OT_STACK, T_UNDEFINED, CD_TEMPLATE_STACK, RESET_TEMPLATESTACK, false,
     KX_MAKE(KXStack), KX_TEMPLATE(KXStack, KXtemplatestack), &KXM_delete_stack, KX_NAMES(stacknames)},
    {CT_AUDIO_CLIP, "audioclip", false, OT_AUDIO_CLIP, T_UNDEFINED, CD_TEMPLATE_AUDIOCLIP,
     RESET_TEMPLATEAUDIOCLIP, false, KX_MAKE(KXAudioClip), KX_TEMPLATE(KXAudioClip, KXtemplateaudio), nullptr,
     KX_NAMES(audioclipnames)},
    {CT_VIDEO_CLIP, "videoclip", false, OT_VIDEO_CLIP, T_UNDEFINED, CD_TEMPLATE_VIDEOCLIP,
     RESET_TEMPLATEVIDEOCLIP, false, KX_MAKE(KXVideoClip), KX_TEMPLATE(KXVideoClip, KXtemplatevideo), nullptr,
     KX_NAMES(videoclipnames)},
    {CT_GROUP, "group", true, OT_GROUP, T_UNDEFINED, CD_TEMPLATE_GROUP, RESET_TEMPLATEGROUP, false,
     KX_MAKE(KXGroup), KX_TEMPLATE(KXGroup, KXtemplategroup), &KXM_delete_group, KX_NAMES(groupnames)},
    {CT_CARD, "card", false, OT_CARD, T_UNDEFINED, CD_TEMPLATE_CARD, RESET_TEMPLATECARD, false,
     KX_MAKE(KXCard), KX_TEMPLATE(KXCard, KXtemplatecard), &KXM_delete_card, KX_NAMES(cardnames)},
    {CT_BUTTON, "button", true, OT_BUTTON, T_BUTTON, CD_TEMPLATE_BUTTON, RESET_TEMPLATEBUTTON, false,
     KX_MAKE(KXButton), KX_TEMPLATE(KXButton, KXtemplatebutton), &KXM_delete_button, KX_NAMES(buttonnames)},
    {CT_GRAPHIC, "graphic", true, OT_GRAPHIC, T_GRAPHIC, CD_TEMPLATE_GRAPHIC, RESET_TEMPLATEGRAPHIC, false,
     KX_MAKE(KXGraphic), KX_TEMPLATE(KXGraphic, KXtemplategraphic), &KXM_delete_graphic,
     KX_NAMES(graphicnames)},
    // A startUp handler may reset the EPS template before start-up makes it.
    {CT_EPS, "EPS", true, OT_EPS, T_UNDEFINED, CD_TEMPLATE_EPS, RESET_TEMPLATEEPS, true,
     KX_MAKE(KXEPS), KX_TEMPLATE(KXEPS, KXtemplateeps), &KXM_delete_eps, KX_NAMES(epsnames)},
    {CT_SCROLLBAR, "scrollbar", true, OT_SCROLLBAR, T_SCROLLBAR, CD_TEMPLATE_SCROLLBAR,
     RESET_TEMPLATESCROLLBAR, false, KX_MAKE(KXScrollbar), KX_TEMPLATE(KXScrollbar, KXtemplatescrollbar),
     &KXM_delete_scrollbar, KX_NAMES(scrollbarnames)},
    {CT_PLAYER, "player", true, OT_PLAYER, T_PLAYER, CD_TEMPLATE_PLAYER, RESET_TEMPLATEPLAYER, false,
     KX_MAKE(KXPlayer), KX_TEMPLATE(KXPlayer, KXtemplateplayer), &KXM_delete_player, KX_NAMES(playernames)},
    {CT_IMAGE, "image", true, OT_IMAGE, T_IMAGE, CD_TEMPLATE_IMAGE, RESET_TEMPLATEIMAGE, false,
     KX_MAKE(KXImage), KX_TEMPLATE(KXImage, KXtemplateimage), &KXM_delete_image, KX_NAMES(imagenames)},
    {CT_FIELD, "field", true, OT_FIELD, T_FIELD, CD_TEMPLATE_FIELD, RESET_TEMPLATEFIELD, false,
     KX_MAKE(KXField), KX_TEMPLATE(KXField, KXtemplatefield), &KXM_delete_field, KX_NAMES(fieldnames)},
    {CT_WIDGET, "widget", true, 0, T_UNDEFINED, CD_TEMPLATE_WIDGET, 0, false,
     KX_MAKE(KXWidget), KX_TEMPLATE(KXWidget, KXtemplatewidget), &KXM_delete_widget, nullptr, 0},
    {CT_MAGNIFIER, "magnifier", true, OT_MAGNIFY, T_UNDEFINED, 0, 0, false,
     KX_MAKE(KXMagnify), nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    // Colour palettes have no template: create does not make them; they come from stack files.
    {CT_COLOR_PALETTE, "colorPalette", true, OT_COLORS, T_UNDEFINED, 0, 0, false,
     KX_MAKE(KXColors), nullptr, nullptr, nullptr, nullptr, KX_NAMES(palettenames)},
};
// clang-format on

#undef KX_MAKE
#undef KX_TEMPLATE
#undef KX_NAMES

const size_t KXnkinds = std::size(KXkinds);
