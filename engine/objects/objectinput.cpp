// What every object does with the keys and the mouse when its kind does not handle them itself:
// key presses become the language's key messages, and a menu stack attached to the object is
// driven by the object's mouse and key events.
#include "object.h"

#include "card.h"
#include "dispatch.h"
#include "globalsettings.h"
#include "messagenames.h"
#include "scriptcontext.h"
#include "stack.h"
#include "stacklist.h"
#include "uidc.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// Keysyms.
enum : uint32_t {
    // Keysyms up to 255 equal the Latin-1 character code, which is why kdown can compare a key
    // with 'c' or cast it to a character. The keys above 255 have no such character and are passed
    // to scripts as decimal numbers.
    KEY_SPACE = 0x20,
    KEY_BACKSPACE = 0xFF08,
    KEY_TAB = 0xFF09,
    KEY_RETURN = 0xFF0D,
    KEY_ESCAPE = 0xFF1B,
    KEY_LEFT = 0xFF51,
    KEY_UP = 0xFF52,
    KEY_RIGHT = 0xFF53,
    KEY_DOWN = 0xFF54,
    KEY_INSERT = 0xFF63,
    KEY_KP_ENTER = 0xFF8D,
    // F1 to F35 are consecutive, 0xFFBE to 0xFFE0, so a range test and a subtraction give the
    // function key's number.
    KEY_F1 = 0xFFBE,
    KEY_F35 = 0xFFE0,
    KEY_DELETE = 0xFFFF,
    // These values need more than 16 bits, so a key must stay in a uint32_t all the way through.
    KEY_VENDOR_COPY = 0x1004FF02,
    KEY_VENDOR_CUT = 0x1004FF03,
    KEY_VENDOR_PASTE = 0x1004FF04,
    KEY_VENDOR_UNDO = 0x1004FF65,
    KEY_VENDOR_HELP = 0x1004FF6A,
};

// Modifier bits of KXmodifierstate.
enum : uint16_t {
    // Each modifier is a bit of its own, so several can be held at once; kdown decides which one
    // wins.
    MOD_SHIFT = 1,
    MOD_COMMAND = 2,
    MOD_OPTION = 4,
    MOD_CONTROL = 8,
};

// Just ES_NORMAL counts as handled. Every other status, ES_NOT_HANDLED included, lets the caller
// go on to its next choice.
bool handled(Exec_stat stat)
{
    return stat == ES_NORMAL;
}

// The longest value, 4294967295, has 10 digits and fits the buffer with its NUL. The left arrow,
// 0xFF51, becomes "65361".
std::string decimal(uint32_t key)
{
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%u", key);
    return buffer;
}

// Passes the length explicitly. In calls such as message(..., textof(decimal(key))) the temporary
// string lives until the whole expression ends, so its characters stay valid while the message is
// delivered.
KXString textof(const std::string &s)
{
    return KXString(s.data(), (uint32_t)s.size());
}

// Takes an unsigned char so that bytes from 0x80 up are not read as negative and mistaken for
// control characters. NUL counts as one, so the first byte of an empty string does too.
bool iscontrolchar(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// The cast is unchecked and relies on attachmenu, which stores a KXStack here. The pointer is
// static, one for all objects, so the CS_MENU_ATTACHED bit in an object's own state tells whether
// the menu is attached to it.
KXStack *attachedstack()
{
    return static_cast<KXStack *>(KXObject::attachedmenu);
}

} // namespace

// Offers the key in a fixed order and stops at the first taker: raw key message, function key,
// named or modified key message, menu accelerators, editing shortcuts, and last the attached menu.
// True means the key was used up; false leaves it to the caller.
bool KXObject::kdown(const char *string, uint32_t key)
{
    // The code below reads string[0] without a test, so null has to become an empty string first.
    if (string == nullptr)
        string = "";
    // A script that handles the raw message suppresses everything below, including accelerators
    // and the attached menu's keys.
    if (handled(message(KXM_raw_key_down, textof(decimal(key)))))
        return true;

    uint16_t mods = KXmodifierstate;
    bool command = (mods & MOD_COMMAND) != 0;
    bool option = (mods & MOD_OPTION) != 0;
    bool control = (mods & MOD_CONTROL) != 0;
    bool shift = (mods & MOD_SHIFT) != 0;

    if (key >= KEY_F1 && key <= KEY_F35) {
        // KEY_F5 is 0xFFC2, so 0xFFC2 - 0xFFBE + 1 gives 5. An unhandled function key goes on to
        // the default case of the switch and is then treated as a key above 255.
        uint16_t number = (uint16_t)(key - KEY_F1 + 1);
        if (handled(message(KXM_function_key, number)))
            return true;
        // F1 has a second chance as a request for help, made after the function key message was
        // declined.
        if (number == 1 && handled(message(KXM_help, KXString(string))))
            return true;
    }

    // The named keys: a message of their own, then the accelerators.
    bool named = true;
    // A null mess with named still true means the key has no message of its own but may still be
    // an accelerator.
    const char *mess = nullptr;
    const char *param = nullptr;
    switch (key) {
    case KEY_LEFT:
        mess = KXM_arrow_key;
        param = "left";
        break;
    case KEY_UP:
        mess = KXM_arrow_key;
        param = "up";
        break;
    case KEY_RIGHT:
        mess = KXM_arrow_key;
        param = "right";
        break;
    case KEY_DOWN:
        mess = KXM_arrow_key;
        param = "down";
        break;
    case KEY_ESCAPE:
        mess = KXM_escape_key;
        break;
    case KEY_TAB: {
        // Tab sends its message here because it has a default action. It returns true either way,
        // so it reaches neither the accelerators nor the attached menu.
        if (handled(message(KXM_tab_key)))
            return true;
        // Unhandled, the tab key moves the keyboard focus on the card.
        KXCard *card = getcard();
        if (card != nullptr) {
            if (shift)
                card->kfocusprev(false);
            else
                card->kfocusnext(false);
        }
        return true;
    }
    case KEY_RETURN:
        mess = KXM_return_key;
        break;
    case KEY_KP_ENTER:
        mess = KXM_enter_key;
        break;
    case KEY_BACKSPACE:
        // Option turns Backspace into undo, whatever other modifiers are down.
        mess = option ? KXM_undo_key : KXM_backspace_key;
        break;
    case KEY_DELETE:
        // Shift+Delete cuts; without Shift the key deletes.
        mess = shift ? KXM_cut_key : KXM_delete_key;
        break;
    case KEY_INSERT:
        // Command wins when Shift is held too, so the result is copy. Insert with neither sends no
        // message and goes on to the accelerators.
        mess = command ? KXM_copy_key : (shift ? KXM_paste_key : nullptr);
        break;
    case KEY_VENDOR_COPY:
        mess = KXM_copy_key;
        break;
    case KEY_VENDOR_CUT:
        mess = KXM_cut_key;
        break;
    case KEY_VENDOR_PASTE:
        mess = KXM_paste_key;
        break;
    case KEY_VENDOR_UNDO:
        mess = KXM_undo_key;
        break;
    case KEY_VENDOR_HELP:
        mess = KXM_help;
        break;
    default:
        // Characters, unhandled function keys and keysyms not listed above end up here.
        named = false;
        break;
    }

    if (named) {
        if (mess != nullptr && handled(param != nullptr ? message(mess, KXString(param)) : message(mess)))
            return true;
    } else {
        // Any other key: the modifier key messages with the key's text, else "keyDown".
        std::string keytext;
        if (key > 255) {
            keytext = decimal(key);
        } else {
            unsigned char first = (unsigned char)string[0];
            // A control byte is no use to a script, so the key itself stands in: with string
            // "\x01" and key 'a' the text is "a". Command takes the key in any case, and an empty
            // string does as well, since its first byte is NUL.
            keytext.assign(1, (char)(iscontrolchar(first) || command ? (unsigned char)key : first));
        }
        // A key up to 255 that produced no text sends no modifier message, except the space: key
        // 0x20 with an empty string gives " " and is still sent.
        bool sendmodified = key > 255 || string[0] != '\0' || keytext == " ";
        Exec_stat stat = ES_NOT_HANDLED;
        // At most one message goes out, with command before option before control. Shift is not
        // tested, so a shifted character arrives as an ordinary key.
        if (command) {
            if (sendmodified)
                stat = message(KXM_command_key_down, textof(keytext));
        } else if (option) {
            if (sendmodified)
                stat = message(KXM_option_key_down, textof(keytext));
        } else if (control) {
            if (sendmodified)
                stat = message(KXM_control_key_down, textof(keytext));
        } else if (string[0] != '\0') {
            // Sends the whole original string rather than keytext, so text longer than one byte
            // arrives complete. A plain key without text sends nothing.
            stat = message(KXM_key_down, KXString(string));
        }
        if (handled(stat))
            return true;
    }

    // Named keys, keys above 255 and keys with command, option or control may be a menu's
    // accelerator.
    if ((named || key > 255 || command || option || control) && KXstacks != nullptr &&
        KXstacks->doaccelerator(key))
        return true;

    // Reached after the command key message and the accelerators have both declined, so a menu
    // item with the same shortcut takes precedence. Both letter cases are listed because the key
    // can arrive in either.
    if (!KXemacskeys && command) {
        const char *editmess = nullptr;
        switch (key) {
        case 'c':
        case 'C':
            editmess = KXM_copy_key;
            break;
        case 'v':
        case 'V':
            editmess = KXM_paste_key;
            break;
        case 'x':
        case 'X':
            editmess = KXM_cut_key;
            break;
        case 'z':
        case 'Z':
            editmess = KXM_undo_key;
            break;
        default:
            break;
        }
        if (editmess != nullptr && handled(message(editmess)))
            return true;
    }

    if ((state & CS_MENU_ATTACHED) && attachedmenu != nullptr) {
        // Fetched before closemenu, which sets attachedmenu to null; the calls to menukdown below
        // still need the pointer.
        KXStack *menu = attachedstack();
        std::string pick;
        uint16_t line = 0;
        if (key == KEY_SPACE || key == KEY_RETURN || key == KEY_KP_ENTER) {
            // The menu is closed before it acts on the key. The pick and line are not read here;
            // the object is told through a mouse up message with 1 as its parameter, as though the
            // choice had been made with the mouse.
            closemenu(false, true);
            menu->menukdown(string, key, pick, line);
            message(KXM_mouse_up, (uint16_t)1);
            return true;
        }
        if (key == KEY_ESCAPE) {
            // Escape dismisses the menu without a pick, so no mouse up message follows. Passing
            // true also takes the keyboard focus from the menu.
            closemenu(true, true);
            return true;
        }
        // A key that is no mnemonic leaves the menu open and is reported as unhandled.
        if (menu->findmnemonic(string[0]) == nullptr)
            return false;
        closemenu(false, true);
        menu->menukdown(string, key, pick, line);
        message(KXM_mouse_up, (uint16_t)1);
        return true;
    }
    return false;
}

// Counterpart of kdown, without accelerators or menu handling: the raw message goes first, then
// the text message.
bool KXObject::kup(const char *string, uint32_t key)
{
    if (string == nullptr)
        string = "";
    if (handled(message(KXM_raw_key_up, textof(decimal(key)))))
        return true;
    // An empty string starts with NUL and stops here as well, so keys without printable text send
    // just the raw message.
    if (iscontrolchar((unsigned char)string[0]))
        return false;
    return handled(message(KXM_key_up, KXString(string)));
}

// Forwards pointer movement to the attached menu. The coordinates are this method's own copies, so
// converting them from this object's stack to the menu leaves the caller's values alone. The
// result is true whatever the menu answers.
bool KXObject::mfocus(int16_t x, int16_t y)
{
    if (!(state & CS_MENU_ATTACHED) || attachedmenu == nullptr)
        return false;
    KXStack *menu = attachedstack();
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->translatecoords(menu, x, y);
    menu->mfocus(x, y);
    return true;
}

bool KXObject::mdown(uint16_t which)
{
    if (!(state & CS_MENU_ATTACHED) || attachedmenu == nullptr)
        return false;
    KXStack *menu = attachedstack();
    // Works on copies, because KXmousex and KXmousey must keep the position in the original
    // stack's coordinates.
    int16_t x = KXmousex;
    int16_t y = KXmousey;
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->translatecoords(menu, x, y);
    KXCard *card = menu->getcurcard();
    // The point tested lies one up and one left of the pointer: a pointer at (1, 1) tests (0, 0).
    if (card != nullptr && KXU_point_in_rect(card->getrect(), (int16_t)(x - 1), (int16_t)(y - 1))) {
        // Marks a press that began inside the menu. While the bit is set, closemenu leaves out the
        // step that takes the keyboard focus away.
        state |= CS_MENU_ATTACHED_PRESS;
        menu->mdown(which);
        return true;
    }
    // A press outside the menu (cascading submenus belong to menu buttons) closes it.
    closemenu(false, true);
    state &= ~(uint32_t)CS_MENU_ATTACHED_PRESS;
    // False tells the caller that the menu did not take this press, although the press has closed
    // it.
    return false;
}

// Finishes a menu choice. The menu pointer is saved, the menu is closed, and only then does it
// process the release.
bool KXObject::mup(uint16_t which)
{
    if (!(state & CS_MENU_ATTACHED) || attachedmenu == nullptr)
        return false;
    // The release of the click that opened the menu leaves it open.
    if (abs(KXmousex - startx) < KXdoubledelta && abs(KXmousey - starty) < KXdoubledelta)
        return true;
    // Cleared before closemenu(true, ...), which would otherwise skip unfocusing the menu.
    state &= ~(uint32_t)CS_MENU_ATTACHED_PRESS;
    KXStack *menu = attachedstack();
    closemenu(true, true);
    std::string pick;
    uint16_t line = 0;
    // Raised just for the duration of menumup, so code that runs inside the call can tell that a
    // menu choice is in progress.
    KXmenupoppedup = true;
    menu->menumup(which, pick, line);
    KXmenupoppedup = false;
    return true;
}

// The message goes out first and its result is not looked at; this object then becomes the drag
// target, replacing one a handler may have set.
bool KXObject::mdrag()
{
    message(KXM_drag_start);
    KXdragtargetptr = this;
    return true;
}

void KXObject::help()
{
    message(KXM_help);
    // The former tool comes back whether or not a script handled the message, and before the
    // cursor is reset.
    KXcurtool = KXoldtool;
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->resetcursor(true);
}

bool KXObject::attachmenu(KXStack *stack)
{
    // One menu at a time for all objects. On false nothing has changed: no grab, no state bit, no
    // depth count.
    if (attachedmenu != nullptr || stack == nullptr)
        return false;
    attachedmenu = stack;
    KXStack *mine = getstack();
    // closemenu undoes this grab, so every successful attach needs a matching close. An object
    // without a stack passes a null window.
    KXscreen->grabpointer(mine != nullptr ? mine->getw() : nullptr);
    if (KXdispatcher != nullptr)
        KXdispatcher->addmenu(this);
    state |= CS_MENU_ATTACHED;
    menudepth++;
    KXmenuobjectptr = this;
    // Kept for mup, which uses it to recognise the release of the opening click.
    startx = KXmousex;
    starty = KXmousey;
    return true;
}

// Undoes attachmenu step by step. With kfocus true the menu also loses the keyboard focus, unless
// a press inside it is pending. The second argument has no effect here.
void KXObject::closemenu(bool kfocus, bool)
{
    // Calling this for an object without an attached menu, or a second time, does nothing.
    if (!(state & CS_MENU_ATTACHED))
        return;
    KXStack *menu = attachedstack();
    KXscreen->ungrabpointer();
    // Cleared before the calls below, so if one of them leads back here for this object, the guard
    // above ends it at once.
    state &= ~(uint32_t)CS_MENU_ATTACHED;
    // The dispatcher may by now hold another object's menu, which must stay.
    if (KXdispatcher != nullptr && KXdispatcher->getmenuobject() == this)
        KXdispatcher->removemenu();
    // Relies on the order of the type constants: kinds from CT_GROUP up are redrawn, those below
    // it are not.
    if (gettype() >= CT_GROUP)
        redrawme(rect, false);
    if (menu != nullptr) {
        if (kfocus && !(state & CS_MENU_ATTACHED_PRESS)) {
            // The menu is marked as focused first, so that kunfocus finds a focus to remove.
            menu->setstate(true, CS_KFOCUSED);
            menu->kunfocus();
        }
        menu->close();
    }
    if (menudepth > 0)
        menudepth--;
    // Set to null after close(), so attachmenu refuses a new menu until the old one has finished
    // closing.
    attachedmenu = nullptr;
    // Another object may have become the menu object meanwhile; its entry is left alone.
    if (KXmenuobjectptr == this)
        KXmenuobjectptr = nullptr;
}
