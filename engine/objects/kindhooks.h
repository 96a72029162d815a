// The services of the kinds of objects (engine/controls, fields, graphics, images, media) that
// the object model uses where no virtual of an object can stand in: the kinds sit above the
// object model, which does not see their headers. The wiring (engine/wiring) fills the table
// before any other initialiser runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"

class KXAudioClip;
class KXButton;
class KXControl;
class KXDispatch;
class KXDockMenuModel;
class KXField;
class KXImage;
class KXMenubarModel;
class KXObject;
class KXPlayer;
class KXScrollbar;
class KXSharedString;
class KXStack;
class KXVideoClip;
struct drawable;

struct KXKindHooks {
    // ---- images ----
    // The pattern pixmap of the image the id names as the object sees it, from the shared cache
    // (null when there is none); giving one back clears the handle.
    drawable *(*allocpattern)(uint32_t id, KXObject *object);
    void (*freepattern)(drawable *&pixmap);
    // The image being edited (KXactiveimage) copies, cuts or deletes its paint selection.
    void (*copyimage)();
    void (*cutimage)();
    void (*deleteimage)();
    // The image being edited takes the picture of the bytes of an image file as its floating
    // selection; false when they hold none.
    bool (*pasteimage)(KXSharedString *bytes);
    // A new image of the picture a URL gives, named by the URL; null when nothing reads URLs, or
    // the URL gives nothing, more than most bytes or no picture.
    KXObject *(*fetchimage)(const std::string &url, size_t most);
    // The image of the id as the object sees it (its behaviours' stacks, then its own), or null.
    KXImage *(*findimage)(KXObject *object, uint32_t id);
    // What the screen device shows of images: the image's pixels scaled to width by height (0:
    // its own size) as 0xAARRGGBB, the alpha from its alpha data or its mask (opaque without
    // either), false for no image or one without pixels; its pixels at the 16 by 16 of a cursor,
    // the hot spot scaled with them; the image of the id that stands for a built-in cursor (null
    // when no stack holds one).
    bool (*argbpixels)(KXImage *image, uint16_t &width, uint16_t &height, std::vector<uint32_t> &argb);
    bool (*cursorpixels)(KXImage *image, std::vector<uint32_t> &argb, uint16_t &width, uint16_t &height,
                         KXPoint &hot);
    KXImage *(*cursorimage)(uint32_t id);
    // The image takes the screen's pixels (0xRRGGBB, rect's width by height) as its picture, at
    // rect, compressed as the paint settings say.
    void (*storescreen)(KXImage *image, const KXRectangle &rect, std::vector<uint32_t> &pixels);

    // ---- media ----
    // A stack that goes away is no longer the one told that the playing sound ended.
    void (*forgetsoundstack)(const KXStack *stack);

    // ---- controls: the menus of a device with a display ----
    // The menu bar's model (numbered menus, submenus, accelerators), made when first needed,
    // rebuilt from the menu-bar group when it changed (force: always); a choice of item (1-based)
    // in one of its menus; the dock menu's model set from its text.
    void (*updatemenubar)(std::shared_ptr<KXMenubarModel> &model, bool force);
    void (*domenu)(KXMenubarModel &model, uint16_t id, uint16_t item);
    void (*seticonmenu)(std::shared_ptr<KXDockMenuModel> &model, const char *menu);

    // ---- fields ----
    // A new, empty styled text (the clipboard's form of styled paragraphs).
    KXObject *(*newstyledtext)();
    // The clipboard's data of a transfer type (text, Unicode, RTF, HTML) as styled text, and
    // styled text as data of a transfer type; null when the type has no such conversion or the
    // data do not convert. The styled text is the fields' paragraphs pickled.
    KXSharedString *(*tostyledtext)(uint32_t type, KXSharedString *data);
    KXSharedString *(*fromstyledtext)(uint32_t type, KXSharedString *styled);
    // The dispatcher's side of a drop, which is mostly the text drop between fields: the drag ended
    // without a drop, or the dropped text goes into the field it was dropped on (sourceside: the
    // source's end of a drag that left the program, whose drop is done). Then the field a text
    // drag came from stops being the drag's source.
    void (*drop)(KXDispatch &dispatcher, bool sourceside);
    void (*endtextdrag)(KXDispatch &dispatcher);

    // ---- the object visitor ----
    // An object of each kind as its base class: the visitor's entry of a kind passes the object on
    // to the entry of its base (OnControl; OnObject for the clips) unless a visitor overrides it.
    KXControl *(*buttonbase)(KXButton *button);
    KXControl *(*fieldbase)(KXField *field);
    KXControl *(*imagebase)(KXImage *image);
    KXControl *(*scrollbarbase)(KXScrollbar *scrollbar);
    KXControl *(*playerbase)(KXPlayer *player);
    KXObject *(*audioclipbase)(KXAudioClip *clip);
    KXObject *(*videoclipbase)(KXVideoClip *clip);
    // The field with the text focus takes the clipboard's text, styled when it is; false when
    // there is no such field or the clipboard holds no text.
    bool (*pastetext)();
    // The stack of the field with the text focus (null without one): the input method serves its
    // window.
    KXStack *(*focusedfieldstack)();
};

// Empty until the wiring fills it, which happens before main and before any other initialiser.
extern KXKindHooks KXkindhooks;
