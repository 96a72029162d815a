// The message names: texts, the names that do not follow the plain rule, and uniqueness.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "messagenames.h"

namespace
{

// Pins each listed message constant to a literal spelling, so that a changed text shows up as a
// failing test. A table pairs the constants with their expected texts; one test walks it,
// comparing every pair and gathering addresses and lower-cased texts in two sets, whose sizes then
// show whether two entries collide. Two shorter tests spell out sample names by hand, split by
// whether the text can be derived from the constant's name. The last test checks identity by
// address instead of by text. The tests share only constant data, so they can run in any order.
struct Entry {
    // Kept as the bare pointer, not a std::string, because the uniqueness test needs the
    // constant's own address as well as its characters.
    const char *constant;
    const char *text;
};

// Every message name with its text, in alphabetical order of the texts.
const Entry kAll[] = {
    {KXM_apple_event, "appleEvent"},
    {KXM_arrow_key, "arrowKey"},
    {KXM_backspace_key, "backspaceKey"},
    {KXM_close_background, "closeBackground"},
    {KXM_close_card, "closeCard"},
    {KXM_close_control, "closeControl"},
    {KXM_close_field, "closeField"},
    {KXM_close_stack, "closeStack"},
    {KXM_close_stack_request, "closeStackRequest"},
    {KXM_color_changed, "colorChanged"},
    {KXM_command_key_down, "commandKeyDown"},
    {KXM_control_key_down, "controlKeyDown"},
    {KXM_copy_key, "copyKey"},
    {KXM_current_time_changed, "currentTimeChanged"},
    {KXM_cut_key, "cutKey"},
    {KXM_debug_str, "debugStr"},
    {KXM_delete_background, "deleteBackground"},
    {KXM_delete_button, "deleteButton"},
    {KXM_delete_card, "deleteCard"},
    {KXM_delete_eps, "deleteEPS"},
    {KXM_delete_field, "deleteField"},
    {KXM_delete_graphic, "deleteGraphic"},
    {KXM_delete_group, "deleteGroup"},
    {KXM_delete_image, "deleteImage"},
    {KXM_delete_key, "deleteKey"},
    {KXM_delete_player, "deletePlayer"},
    {KXM_delete_scrollbar, "deleteScrollbar"},
    {KXM_delete_stack, "deleteStack"},
    {KXM_delete_url, "deleteURL"},
    {KXM_delete_widget, "deleteWidget"},
    {KXM_desktop_changed, "desktopChanged"},
    {KXM_drag_drop, "dragDrop"},
    {KXM_drag_end, "dragEnd"},
    {KXM_drag_enter, "dragEnter"},
    {KXM_drag_leave, "dragLeave"},
    {KXM_drag_move, "dragMove"},
    {KXM_drag_start, "dragStart"},
    {KXM_edit_script, "editScript"},
    {KXM_enter_in_field, "enterInField"},
    {KXM_enter_key, "enterKey"},
    {KXM_error_dialog, "errorDialog"},
    {KXM_escape_key, "escapeKey"},
    {KXM_exit_field, "exitField"},
    {KXM_focus_in, "focusIn"},
    {KXM_focus_out, "focusOut"},
    {KXM_function_key, "functionKey"},
    {KXM_get_cached_urls, "getCachedURLs"},
    {KXM_get_url, "getURL"},
    {KXM_get_url_status, "getURLStatus"},
    {KXM_help, "help"},
    {KXM_hot_spot_clicked, "hotSpotClicked"},
    {KXM_iconify_stack, "iconifyStack"},
    {KXM_icon_menu_opening, "iconMenuOpening"},
    {KXM_icon_menu_pick, "iconMenuPick"},
    {KXM_id_changed, "idChanged"},
    {KXM_idle, "idle"},
    {KXM_internal, "internal"},
    {KXM_internal2, "internal2"},
    {KXM_key_down, "keyDown"},
    {KXM_key_up, "keyUp"},
    {KXM_library_stack, "libraryStack"},
    {KXM_link_clicked, "linkClicked"},
    {KXM_load_url, "loadURL"},
    {KXM_main_stack_changed, "mainStackChanged"},
    {KXM_menu_pick, "menuPick"},
    {KXM_message_handled, "messageHandled"},
    {KXM_message_not_handled, "messageNotHandled"},
    {KXM_mouse_double_down, "mouseDoubleDown"},
    {KXM_mouse_double_up, "mouseDoubleUp"},
    {KXM_mouse_down, "mouseDown"},
    {KXM_mouse_down_in_backdrop, "mouseDownInBackdrop"},
    {KXM_mouse_drop_preview, "mouseDropPreview"},
    {KXM_mouse_enter, "mouseEnter"},
    {KXM_mouse_leave, "mouseLeave"},
    {KXM_mouse_move, "mouseMove"},
    {KXM_mouse_release, "mouseRelease"},
    {KXM_mouse_still_down, "mouseStillDown"},
    {KXM_mouse_up, "mouseUp"},
    {KXM_mouse_up_in_backdrop, "mouseUpInBackdrop"},
    {KXM_mouse_within, "mouseWithin"},
    {KXM_move_control, "moveControl"},
    {KXM_move_stack, "moveStack"},
    {KXM_move_stopped, "moveStopped"},
    {KXM_name_changed, "nameChanged"},
    {KXM_new_background, "newBackground"},
    {KXM_new_card, "newCard"},
    {KXM_new_stack, "newStack"},
    {KXM_new_tool, "newTool"},
    {KXM_node_changed, "nodeChanged"},
    {KXM_open_background, "openBackground"},
    {KXM_open_card, "openCard"},
    {KXM_open_control, "openControl"},
    {KXM_open_field, "openField"},
    {KXM_open_stack, "openStack"},
    {KXM_option_key_down, "optionKeyDown"},
    {KXM_paste_key, "pasteKey"},
    {KXM_play_paused, "playPaused"},
    {KXM_play_started, "playStarted"},
    {KXM_play_stopped, "playStopped"},
    {KXM_post_url, "postURL"},
    {KXM_preopen_background, "preOpenBackground"},
    {KXM_preopen_card, "preOpenCard"},
    {KXM_preopen_control, "preOpenControl"},
    {KXM_preopen_stack, "preOpenStack"},
    {KXM_put_url, "putURL"},
    {KXM_qtdebugstr, "QTDebugStr"},
    {KXM_raw_key_down, "rawKeyDown"},
    {KXM_raw_key_up, "rawKeyUp"},
    {KXM_release_stack, "releaseStack"},
    {KXM_reload_stack, "reloadStack"},
    {KXM_resize_control, "resizeControl"},
    {KXM_resize_stack, "resizeStack"},
    {KXM_resolution_error, "resolutionError"},
    {KXM_resume, "resume"},
    {KXM_resume_stack, "resumeStack"},
    {KXM_return_in_field, "returnInField"},
    {KXM_return_key, "returnKey"},
    {KXM_save_stack_request, "saveStackRequest"},
    {KXM_script_error, "scriptParsingError"},
    {KXM_scrollbar_beginning, "scrollbarBeginning"},
    {KXM_scrollbar_drag, "scrollbarDrag"},
    {KXM_scrollbar_end, "scrollbarEnd"},
    {KXM_scrollbar_line_dec, "scrollbarLineDec"},
    {KXM_scrollbar_line_inc, "scrollbarLineInc"},
    {KXM_scrollbar_page_dec, "scrollbarPageDec"},
    {KXM_scrollbar_page_inc, "scrollbarPageInc"},
    {KXM_selected_object_changed, "selectedObjectChanged"},
    {KXM_selection_changed, "selectionChanged"},
    {KXM_shut_down, "shutDown"},
    {KXM_shut_down_request, "shutDownRequest"},
    {KXM_signal, "signal"},
    {KXM_socket_closed, "socketClosed"},
    {KXM_socket_error, "socketError"},
    {KXM_socket_timeout, "socketTimeout"},
    {KXM_start_up, "startUp"},
    {KXM_suspend, "suspend"},
    {KXM_suspend_stack, "suspendStack"},
    {KXM_tab_key, "tabKey"},
    {KXM_trace, "trace"},
    {KXM_trace_break, "traceBreak"},
    {KXM_trace_done, "traceDone"},
    {KXM_trace_error, "traceError"},
    {KXM_undo_changed, "undoChanged"},
    {KXM_undo_key, "undoKey"},
    {KXM_uniconify_stack, "uniconifyStack"},
    {KXM_unload_url, "unloadURL"},
    {KXM_update_var, "updateVariable"},
};

// Folds only A to Z, by arithmetic on the character codes, so the result does not depend on the
// locale; other characters pass through unchanged. "QTDebugStr" becomes "qtdebugstr". The argument
// must be a terminated string, not null, since it is read at once.
std::string lower(const char *s)
{
    std::string out;
    for (; *s != '\0'; s++)
        out += char(*s >= 'A' && *s <= 'Z' ? *s - 'A' + 'a' : *s);
    return out;
}

} // namespace

// The rule: drop KXM_, join the words at the underscores and capitalise each word after the first,
// so mouse_down_in_backdrop gives mouseDownInBackdrop.
TEST(MessageNames, PlainNames)
{
    EXPECT_STREQ(KXM_mouse_up, "mouseUp");
    EXPECT_STREQ(KXM_open_card, "openCard");
    EXPECT_STREQ(KXM_idle, "idle");
    EXPECT_STREQ(KXM_shut_down_request, "shutDownRequest");
    EXPECT_STREQ(KXM_mouse_down_in_backdrop, "mouseDownInBackdrop");
    // URL and EPS after the first word are written wholly in capitals, so the text is not
    // getUrlStatus.
    EXPECT_STREQ(KXM_get_url_status, "getURLStatus");
    EXPECT_STREQ(KXM_delete_eps, "deleteEPS");
    // A digit joined to a word without an underscore starts no new word.
    EXPECT_STREQ(KXM_internal2, "internal2");
    EXPECT_STREQ(KXM_error_dialog, "errorDialog");
    EXPECT_STREQ(KXM_new_tool, "newTool");
    EXPECT_STREQ(KXM_play_stopped, "playStopped");
}

// These texts cannot be worked out from the constant's name, so a table generated by the rule
// would get them wrong.
TEST(MessageNames, NamesOutsideThePlainRule)
{
    // With no underscore after pre, the rule would give preopenStack; the text has a capital O.
    // The three names below differ in the same way.
    EXPECT_STREQ(KXM_preopen_stack, "preOpenStack");
    EXPECT_STREQ(KXM_preopen_background, "preOpenBackground");
    EXPECT_STREQ(KXM_preopen_card, "preOpenCard");
    EXPECT_STREQ(KXM_preopen_control, "preOpenControl");
    // The text has a word that the constant lacks: the rule would give scriptError.
    EXPECT_STREQ(KXM_script_error, "scriptParsingError");
    // The constant shortens the last word, the text does not.
    EXPECT_STREQ(KXM_update_var, "updateVariable");
    // The plural s stays small after the capitals: neither getCachedUrls nor getCachedURLS.
    EXPECT_STREQ(KXM_get_cached_urls, "getCachedURLs");
    // The one text in the table that starts with a capital; the constant has no underscores to
    // mark its words.
    EXPECT_STREQ(KXM_qtdebugstr, "QTDebugStr");
}

TEST(MessageNames, AllTextsAndUniqueness)
{
    size_t count = sizeof(kAll) / sizeof(kAll[0]);
    // A row lost from the table would otherwise pass unseen, since the loop checks only the rows
    // that are there. Adding or removing a row means changing this number too.
    EXPECT_EQ(count, 147u);
    // Ordered by address, not by characters: two constants sharing one address would leave 146
    // entries for 147 rows, even though each row was visited.
    std::set<const char *> pointers;
    std::set<std::string> texts;
    for (const Entry &e : kAll) {
        // Compares characters, and a mismatch does not end the loop, so one run reports every
        // wrong row.
        EXPECT_STREQ(e.constant, e.text);
        pointers.insert(e.constant);
        // Handlers are looked up without regard to case: the texts differ in more than case.
        texts.insert(lower(e.text));
    }
    // Distinct addresses matter because a comparison by pointer could not tell apart two messages
    // that shared one.
    EXPECT_EQ(pointers.size(), count);
    EXPECT_EQ(texts.size(), count);
}

TEST(MessageNames, EngineComparesByPointer)
{
    // A message the engine sends is recognised by its constant; the same text elsewhere is not
    // the constant.
    const char *name = KXM_mouse_down;
    // Holds only if the constant yields the same address at each use, which equal text alone would
    // not ensure.
    EXPECT_TRUE(name == KXM_mouse_down);
    EXPECT_FALSE(name == KXM_mouse_up);
    // On two char pointers EXPECT_NE compares addresses, unlike the EXPECT_STREQ used above for
    // texts.
    EXPECT_NE(KXM_internal, KXM_internal2);
}
