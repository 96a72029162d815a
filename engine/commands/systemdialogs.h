// The system's file, folder and colour choosers for answer and ask. On this system they are
// the desktop's chooser programs, zenity or else kdialog, found on the PATH and run as child
// processes while the engine keeps serving its events, timers and messages. The answer goes
// into the exec point: chosen paths one per line (native text), or a colour as "%d,%d,%d". A
// cancelled chooser leaves the exec point empty; the folder and colour choosers also put
// "Cancel" into the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KXExecPoint;

// Option bits of the file choosers.
enum {
    KXA_SHEET = 1,    // as a sheet of the front stack's window
    KXA_MULTIPLE = 2, // several files (open chooser)
    KXA_LABEL = 4,    // report the chosen filter's label in the result
    KXA_SAVE = 8,     // a save chooser (ask file)
};

// One filter of a file chooser: a label, the name extensions and the file types it lists.
struct FilterRecord {
    std::string label;
    std::vector<std::string> extensions;
    std::vector<std::string> types;
};

// One record per type string "label|ext,ext|TYPE,TYPE" (label alone: every file).
std::vector<FilterRecord> build_filter_records_from_types(const std::vector<std::string> &types);

// Whether a file name is listed under a record: an extension that is "*" or equals the name's
// extension without regard to case lists it; a type "*" lists everything (files here carry no
// type codes of their own).
bool KXA_listed(const FilterRecord &record, const std::string &name);

// The chooser program on the PATH: "zenity", "kdialog", or empty when there is neither.
std::string KXA_chooser();

void KXA_file(KXExecPoint &ep, const std::string &title, const std::string &prompt, const std::string &filter,
              const std::string &initial, unsigned options);
void KXA_file_with_types(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                         const std::vector<std::string> &types, const std::string &initial, unsigned options);
void KXA_ask_file(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                  const std::string &filter, const std::string &initial, unsigned options);
void KXA_ask_file_with_types(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                             const std::vector<std::string> &types, const std::string &initial,
                             unsigned options);
void KXA_folder(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                const std::string &initial, unsigned options);
void KXA_color(KXExecPoint &ep, const std::string &title, const std::string &initial, bool sheet);
// One item chosen from a list (the effect and recording-settings choosers), with the preset item
// chosen at first when there is one: 1 with the item in chosen, 0 when cancelled, -1 when no
// chooser can be shown (no user interface, or neither program).
int KXA_list(const std::string &title, const std::vector<std::string> &items, const std::string &preset,
             std::string &chosen);

// The common driver of the four file choosers; 0, or -1 when no chooser could run (the exec
// point is then left as it was).
int KXA_do_file_dialog(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                       const std::vector<FilterRecord> &records, const std::string &initial,
                       unsigned options);

// How the choosers read a chooser program's output: the chosen paths as native text, one a line
// (empty lines dropped); the label of the record that lists the first chosen file; a colour's
// components (0-255) from rgb(r,g,b), rgba(r,g,b,a) or #hex, false for anything else.
std::string KXA_answerlines(const std::string &output);
std::string KXA_answerlabel(const std::vector<FilterRecord> &records, const std::string &answer);
bool KXA_answercolor(const std::string &output, int &r, int &g, int &b);
