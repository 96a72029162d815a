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
#include "proptable.h"

namespace
{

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

template <size_t N> const char *const *names(const char *const (&list)[N], size_t &count)
{
    count = N;
    return list;
}

} // namespace

const char *const *KXP_propertynames(Chunk_term kind, size_t &count)
{
    switch (kind) {
    case CT_STACK:
        return names(stacknames, count);
    case CT_CARD:
        return names(cardnames, count);
    case CT_GROUP:
        return names(groupnames, count);
    case CT_BUTTON:
        return names(buttonnames, count);
    case CT_FIELD:
        return names(fieldnames, count);
    case CT_SCROLLBAR:
        return names(scrollbarnames, count);
    case CT_PLAYER:
        return names(playernames, count);
    case CT_IMAGE:
        return names(imagenames, count);
    case CT_GRAPHIC:
        return names(graphicnames, count);
    case CT_EPS:
        return names(epsnames, count);
    case CT_COLOR_PALETTE:
        return names(palettenames, count);
    case CT_AUDIO_CLIP:
        return names(audioclipnames, count);
    case CT_VIDEO_CLIP:
        return names(videoclipnames, count);
    default:
        count = 0;
        return nullptr;
    }
}
