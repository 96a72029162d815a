// The object model's process-wide globals with their initial values, and their reset.
#include "objectglobals.h"

#include "card.h"
#include "control.h"
#include "dispatch.h"
#include "globaltable.h"
#include "group.h"
#include "object.h"
#include "pendingmessages.h"
#include "sellist.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "uidc.h"
#include "undolist.h"
#include "visualeffects.h"

// The template globals' types, named: a macro argument cannot hold a comma.
using KXTemplateStack = KXTemplate<KXStack, CT_STACK>;
using KXTemplateAudioClip = KXTemplate<KXAudioClip, CT_AUDIO_CLIP>;
using KXTemplateVideoClip = KXTemplate<KXVideoClip, CT_VIDEO_CLIP>;
using KXTemplateGroup = KXTemplate<KXGroup, CT_GROUP>;
using KXTemplateCard = KXTemplate<KXCard, CT_CARD>;
using KXTemplateButton = KXTemplate<KXButton, CT_BUTTON>;
using KXTemplateGraphic = KXTemplate<KXGraphic, CT_GRAPHIC>;
using KXTemplateScrollbar = KXTemplate<KXScrollbar, CT_SCROLLBAR>;
using KXTemplatePlayer = KXTemplate<KXPlayer, CT_PLAYER>;
using KXTemplateImage = KXTemplate<KXImage, CT_IMAGE>;
using KXTemplateField = KXTemplate<KXField, CT_FIELD>;
using KXTemplateWidget = KXTemplate<KXWidget, CT_WIDGET>;
using KXTemplateEPS = KXTemplate<KXEPS, CT_EPS>;

// One list drives both the definitions and the reset, so a global added here gets both from a
// single row. VALUE takes type, name and initial value; TEXT takes type and name and is for texts
// the globals own, which the reset frees; CHARS takes name, array size and text. A CHARS size must
// count the closing NUL: "ttxtTEXT" is 8 characters, hence 9. Remarks inside the list must stay in
// block form and every row but the last must end in a backslash, because a line comment would
// swallow the rows spliced on after it.
#define KX_OBJECT_GLOBALS(VALUE, TEXT, ARRAY, CHARS)                                                         \
    /* objects and message delivery */                                                                       \
    VALUE(KXStack *, KXdefaultstackptr, nullptr)                                                             \
    VALUE(KXStack *, KXmousestackptr, nullptr)                                                               \
    VALUE(int16_t, KXmousex, 0)                                                                              \
    VALUE(int16_t, KXmousey, 0)                                                                              \
    VALUE(bool, KXshowinvisibles, false)                                                                     \
    VALUE(bool, KXfreescripts, true)                                                                         \
    VALUE(KXObject *, KXtargetptr, nullptr)                                                                  \
    VALUE(bool, KXmessagemessages, false)                                                                    \
    VALUE(char *, KXstackbottom, nullptr)                                                                    \
    VALUE(uint16_t, KXstackfileversion, 2700)                                                                \
    VALUE(uint16_t, KXidleRate, 200)                                                                         \
    VALUE(KXDispatch *, KXdispatcher, nullptr)                                                               \
    /* keyboard, mouse, attached menus and drag */                                                           \
    VALUE(KXObject *, KXmenuobjectptr, nullptr)                                                              \
    VALUE(bool, KXmenupoppedup, false)                                                                       \
    VALUE(KXObject *, KXdragtargetptr, nullptr)                                                              \
    VALUE(KXObject *, KXdragsource, nullptr)                                                                 \
    VALUE(KXField *, KXdropfield, nullptr)                                                                   \
    VALUE(int32_t, KXdropchar, 0)                                                                            \
    VALUE(KXField *, KXactivefield, nullptr)                                                                 \
    VALUE(KXImage *, KXactiveimage, nullptr)                                                                 \
    VALUE(int16_t, KXclicklocx, 0)                                                                           \
    VALUE(int16_t, KXclicklocy, 0)                                                                           \
    /* stacks and cards */                                                                                   \
    VALUE(KXStack **, KXusing, nullptr)                                                                      \
    VALUE(uint16_t, KXnusing, 0)                                                                             \
    VALUE(KXWindowptr, KXwin, nullptr)                                                                       \
    VALUE(KXStack *, KXstaticdefaultstackptr, nullptr)                                                       \
    VALUE(KXStack *, KXtopstackptr, nullptr)                                                                 \
    VALUE(KXStack *, KXclickstackptr, nullptr)                                                               \
    VALUE(KXStack *, KXfocusedstackptr, nullptr)                                                             \
    VALUE(uint16_t, KXiconicstacks, 0)                                                                       \
    VALUE(uint16_t, KXminsize, 8)                                                                            \
    VALUE(uint16_t, KXminstackwidth, 32)                                                                     \
    VALUE(uint16_t, KXminstackheight, 32)                                                                    \
    VALUE(bool, KXnavigationarrows, true)                                                                    \
    VALUE(uint16_t, KXmodifierstate, 0)                                                                      \
    VALUE(KXGroup *, KXsavegroupptr, nullptr)                                                                \
    VALUE(uint16_t, KXcloneoffset, 32)                                                                       \
    VALUE(uint16_t, KXscrollbarwidth, 20)                                                                    \
    VALUE(bool, KXrelayergrouped, false)                                                                     \
    VALUE(KXField *, KXclickfield, nullptr)                                                                  \
    VALUE(bool, KXosxmenupoppedup, false)                                                                    \
    VALUE(KXStacklist *, KXstacks, nullptr)                                                                  \
    VALUE(KXStacklist *, KXtodestroy, nullptr)                                                               \
    VALUE(KXSellist *, KXselected, nullptr)                                                                  \
    VALUE(KXUndolist *, KXundos, nullptr)                                                                    \
    /* controls */                                                                                           \
    VALUE(uint16_t, KXfocuswidth, 2)                                                                         \
    VALUE(uint16_t, KXsizewidth, 8)                                                                          \
    VALUE(uint16_t, KXbuttonstate, 0)                                                                        \
    VALUE(KXControl *, KXdragdest, nullptr)                                                                  \
    /* screen device and its message queue */                                                                \
    VALUE(KXEventLoop *, KXeventloop, nullptr)                                                               \
    VALUE(bool, KXscriptfile, false)                                                                         \
    VALUE(bool, KXquit, false)                                                                               \
    VALUE(int, KXretcode, 0)                                                                                 \
    VALUE(uint16_t, KXsyncrate, 9)                                                                           \
    VALUE(uint16_t, KXeffectrate, 2000)                                                                      \
    VALUE(uint16_t, KXmovespeed, 200)                                                                        \
    VALUE(uint16_t, KXwaitdepth, 0)                                                                          \
    /* start-up */                                                                                           \
    VALUE(KXObject *, KXtodelete, nullptr)                                                                   \
    VALUE(bool, KXswapbytes, false)                                                                          \
    VALUE(char *, KXdisplayname, nullptr)                                                                    \
    VALUE(bool, KXnofiles, false)                                                                            \
    VALUE(int, KXinputfd, -1)                                                                                \
    VALUE(bool, KXmmap, true)                                                                                \
    VALUE(bool, KXnopixmaps, false)                                                                          \
    VALUE(bool, KXuseXft, true)                                                                              \
    VALUE(bool, KXpointerfocus, true)                                                                        \
    VALUE(bool, KXshmoff, false)                                                                             \
    VALUE(bool, KXshmon, false)                                                                              \
    VALUE(uint32_t, KXvisualid, 0)                                                                           \
    VALUE(uint32_t, KXappwin, 0)                                                                             \
    TEXT(char **, KXstacknames)                                                                              \
    VALUE(uint16_t, KXnstacks, 0)                                                                            \
    TEXT(char *, KXvcplayer)                                                                                 \
    VALUE(bool, KXsystemFS, false)                                                                           \
    VALUE(bool, KXsystemCS, false)                                                                           \
    VALUE(bool, KXsystemPS, false)                                                                           \
    VALUE(uint16_t, KXlook, 4)                                                                               \
    CHARS(KXfiletype, 9, "ttxtTEXT")                                                                         \
    CHARS(KXstackfiletype, 9, "KXRDKSTK")                                                                    \
    /* templates: made on demand from start-up to shutdown */                                                \
    VALUE(uint8_t, KXtemplatesondemand, TEMPLATES_NONE)                                                      \
    VALUE(KXTemplateStack, KXtemplatestack, nullptr)                                                         \
    VALUE(KXTemplateAudioClip, KXtemplateaudio, nullptr)                                                     \
    VALUE(KXTemplateVideoClip, KXtemplatevideo, nullptr)                                                     \
    VALUE(KXTemplateGroup, KXtemplategroup, nullptr)                                                         \
    VALUE(KXTemplateCard, KXtemplatecard, nullptr)                                                           \
    VALUE(KXTemplateButton, KXtemplatebutton, nullptr)                                                       \
    VALUE(KXTemplateGraphic, KXtemplategraphic, nullptr)                                                     \
    VALUE(KXTemplateScrollbar, KXtemplatescrollbar, nullptr)                                                 \
    VALUE(KXTemplatePlayer, KXtemplateplayer, nullptr)                                                       \
    VALUE(KXTemplateImage, KXtemplateimage, nullptr)                                                         \
    VALUE(KXTemplateField, KXtemplatefield, nullptr)                                                         \
    VALUE(KXTemplateWidget, KXtemplatewidget, nullptr)                                                       \
    VALUE(KXTemplateEPS, KXtemplateeps, nullptr)

// Expands the list at namespace scope, so each row becomes the one definition behind the
// declarations in the headers. The type in a row must agree with the declaration there. Rows that
// belong together are separate variables: KXusing with its count KXnusing, or KXstacknames with
// KXnstacks, start as a null pointer and a zero count. KXinputfd starts at -1 because 0 is a valid
// file descriptor.
KX_EXPAND_GLOBALS(KX_OBJECT_GLOBALS, KX_DEFINE_GLOBALS)

void KXresetobjectglobals()
{
    // Expands the same list as statements, so the values restored are the ones the definitions
    // started with, and pointers and their counts return to null and zero together. A list,
    // dispatcher or template still alive at this point is lost once its pointer is overwritten, so
    // the release done by X_close has to come first. KXtemplatesondemand also goes back to
    // TEMPLATES_NONE here, along with the template globals it governs.
    KX_EXPAND_GLOBALS(KX_OBJECT_GLOBALS, KX_RESET_GLOBALS)
}
