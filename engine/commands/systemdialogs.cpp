// The system choosers over zenity or kdialog: arguments are built from the request, the
// program runs with the engine's loop turning, and its output becomes the answer.
#include "systemdialogs.h"

#include "colornames.h"
#include "eventloop.h"
#include "execpoint.h"
#include "globalprops.h"
#include "kxstring.h"
#include "processes.h"
#include "startup.h"
#include "textencoding.h"
#include "uidc.h"
#include "variable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace
{

// A chooser prints a few paths: anything far beyond that is not an answer.
constexpr size_t MAX_ANSWER = 1 << 20;

// At most one system chooser runs at a time; a second request while one is up is cancelled.
bool busy = false;

// The result holds at least one part, so callers may take parts[0] unchecked: an empty text gives
// one empty part. Empty parts are kept: "a||b" at '|' gives "a", "" and "b".
std::vector<std::string> splitat(const std::string &text, char delimiter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        // After a trailing delimiter start equals the text's length, which find and substr both
        // accept; the last part is then empty.
        start = end + 1;
    }
}

std::string lower(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte
    // above 127 may be.
    for (char &c : text)
        c = char(tolower((unsigned char)c));
    return text;
}

// The name's extension: the text after its last "." (none when there is no "." or it ends
// the name).
std::string extensionof(const std::string &name)
{
    // A dot before the last slash belongs to a folder: "/home/a.b/readme" has no extension, while
    // "/home/readme.TXT" gives "TXT". The case is kept here; callers that compare put both sides
    // through lower first.
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == name.size())
        return std::string();
    return name.substr(dot + 1);
}

// True when the record puts no limit on what the chooser shows. Once a record has extensions, they
// alone decide and its types are not looked at.
bool listsall(const FilterRecord &record)
{
    for (const std::string &e : record.extensions)
        if (e == "*")
            return true;
    if (record.extensions.empty())
        for (const std::string &t : record.types)
            if (t == "*")
                return true;
    // Types alone cannot be matched here (files carry no type codes): every file is listed.
    return record.extensions.empty();
}

// A glob that matches the extension in any case: txt gives *.[tT][xX][tT].
std::string pattern(const std::string &extension)
{
    // Without this case the star would be replaced below and give "*.?", which matches
    // one-character extensions only.
    if (extension == "*")
        return "*";
    std::string glob = "*.";
    for (char c : extension) {
        unsigned char u = (unsigned char)c;
        if (isalpha(u)) {
            glob += '[';
            glob += char(tolower(u));
            glob += char(toupper(u));
            glob += ']';
        } else if (c == '[' || c == ']' || c == '*' || c == '?' || c == '|' || c == ' ') {
            // These characters have a meaning in a glob or separate patterns and labels in the
            // filter argument, so "?" stands in for them. The glob becomes slightly wider but
            // still matches the real extension.
            glob += '?';
        } else
            glob += c;
    }
    return glob;
}

// The globs of a record joined by spaces, the form both programs take: jpg and png give
// "*.[jJ][pP][gG] *.[pP][nN][gG]". One extension of "*" turns the whole list into "*".
std::string patterns(const FilterRecord &record)
{
    if (listsall(record))
        return "*";
    std::string all;
    for (const std::string &e : record.extensions) {
        if (!all.empty())
            all += ' ';
        all += pattern(KXS_toutf8(e.data(), e.size()));
    }
    return all;
}

// A label as a chooser shows it: no line breaks and no "|", which both programs read as
// separators.
std::string labeltext(const std::string &label)
{
    // Converting first and replacing bytes afterwards cannot damage a character: in UTF-8 the
    // bytes of a multi-byte character are all above 127, so none equals "|" or a line break.
    std::string utf = KXS_toutf8(label.data(), label.size());
    for (char &c : utf)
        if (c == '|' || c == '\n' || c == '\r')
            c = ' ';
    return utf;
}

// Handed to KXS_runchild as its callback. The wait of zero seconds gives the event loop a turn
// without holding up the caller; the result is true when that wait was interrupted, and false when
// there is no event loop.
bool turn(void *)
{
    return KXeventloop != nullptr && KXeventloop->wait(0.0, true, false);
}

// Runs the chooser; true with its output when the user chose something.
bool run(const std::vector<std::string> &args, std::string &answer)
{
    // The event loop turns while a chooser is up, so a handler can ask for another one before the
    // first has returned. That inner request ends here with its answer unset, which callers treat
    // as a cancel.
    if (busy)
        return false;
    // Nothing may return between setting and clearing the flag, or each later request would be
    // answered as a cancel.
    busy = true;
    int status = KXS_runchild(args, answer, MAX_ANSWER, turn, nullptr);
    busy = false;
    // The line end that closes the output is dropped before the test below, so output made of line
    // breaks alone counts as no choice.
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    return status == 0 && !answer.empty();
}

bool isfolder(const std::string &utf8path)
{
    // The test for an empty path also protects the callers, which look at the path's last
    // character right after this returns true. A link to a folder counts as one, since stat
    // follows links.
    struct stat st;
    return !utf8path.empty() && stat(utf8path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The chooser's own title: the title, else the prompt.
std::string windowtitle(const std::string &title, const std::string &prompt)
{
    const std::string &t = title.empty() ? prompt : title;
    return KXS_toutf8(t.data(), t.size());
}

// The answer lines in native text, one path a line.
std::string nativelines(const std::string &output)
{
    // The output is split while still UTF-8 and each line is converted by itself. Blank lines and
    // carriage returns go: "/a\r\n\n/b\n" becomes "/a\n/b", with no line break at the end.
    std::string joined;
    for (std::string line : splitat(output, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!joined.empty())
            joined += '\n';
        joined += KXS_fromutf8(line.data(), line.size());
    }
    return joined;
}

void setanswer(KXExecPoint &ep, const std::string &text)
{
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

// The label of the record that lists the first chosen file: an exact extension first, then a
// record that lists everything.
std::string chosenlabel(const std::vector<FilterRecord> &records, const std::string &answer)
{
    // The label is worked out from the file's name, not from the filter picked in the chooser.
    // With several files the first one decides; without a line break find gives npos and the whole
    // answer is taken.
    std::string first = answer.substr(0, answer.find('\n'));
    std::string ext = lower(extensionof(first));
    // This pass over all the records comes before the wildcard pass so that order does not hide a
    // precise match: with "All|*" before "Text|txt", notes.TXT gives "Text".
    for (const FilterRecord &r : records)
        for (const std::string &e : r.extensions)
            if (!ext.empty() && lower(e) == ext)
                return r.label;
    for (const FilterRecord &r : records)
        if (KXA_listed(r, first))
            return r.label;
    // A name that no record lists, such as one typed into a save chooser, gets the first record's
    // label.
    return records.empty() ? std::string() : records[0].label;
}

// The colour's components (0-255) from a chooser's output: rgb(r,g,b), rgba(r,g,b,a) or #hex.
bool parsechosen(const std::string &text, int &r, int &g, int &b)
{
    // The three-letter prefix covers "rgba" as well; a text shorter than that compares unequal and
    // falls through.
    if (text.compare(0, 3, "rgb") == 0) {
        size_t open = text.find('(');
        if (open == std::string::npos)
            return false;
        int values[3];
        const char *p = text.c_str() + open + 1;
        for (int i = 0; i < 3; i++) {
            char *end = nullptr;
            double v = strtod(p, &end);
            // A component must be a number: "nan" is not one (and has no whole value).
            if (end == p || v != v)
                return false;
            // Clamping comes before the conversion because a double outside int's range has no
            // defined int value. The rest is rounded to the nearest: 127.5 gives 128, and 300
            // gives 255.
            values[i] = v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5);
            p = end;
            while (*p == ' ')
                p++;
            // Commas are required after the first two components only. What follows the third is
            // not read, so an alpha value is ignored.
            if (i < 2) {
                if (*p != ',')
                    return false;
                p++;
            }
        }
        // The outputs are written only once all three components have been read; on failure the
        // caller's values stay as they were.
        r = values[0];
        g = values[1];
        b = values[2];
        return true;
    }
    if (!text.empty() && text[0] == '#') {
        KXColor c;
        if (!KXU_lookupcolor(KXString(text.c_str()), c))
            return false;
        // The shift keeps the high byte of each component: 0xFFFF gives 255 and 0x8000 gives 128.
        r = c.red >> 8;
        g = c.green >> 8;
        b = c.blue >> 8;
        return true;
    }
    return false;
}

} // namespace

// Each text has the form label|extensions|types, with commas inside the lists: "Images|png,jpg"
// gives the label "Images", two extensions and no types. The records keep the order of the texts,
// on which chosenlabel depends.
std::vector<FilterRecord> build_filter_records_from_types(const std::vector<std::string> &types)
{
    std::vector<FilterRecord> records;
    for (const std::string &text : types) {
        std::string s = text;
        // One closing "|" is dropped, so "All files|" is read as a label alone and lists
        // everything, instead of having one empty extension.
        if (!s.empty() && s.back() == '|')
            s.pop_back();
        std::vector<std::string> parts = splitat(s, '|');
        FilterRecord r;
        r.label = parts[0];
        if (parts.size() == 1) {
            r.extensions = {"*"};
            r.types = {"*"};
        } else {
            r.extensions = splitat(parts[1], ',');
            if (parts.size() > 2)
                r.types = splitat(parts[2], ',');
        }
        records.push_back(std::move(r));
    }
    return records;
}

// Extensions are compared without regard to case. A name without an extension is listed only
// through a "*", and a type other than "*" matches no name.
bool KXA_listed(const FilterRecord &record, const std::string &name)
{
    std::string ext = lower(extensionof(name));
    for (const std::string &e : record.extensions)
        if (e == "*" || (!ext.empty() && lower(e) == ext))
            return true;
    for (const std::string &t : record.types)
        if (t == "*")
            return true;
    return false;
}

std::string KXA_chooser()
{
    // With process access off no chooser program runs: the callers answer as a cancel.
    if (KXnofiles)
        return std::string();
    // The order is the preference: kdialog is used only when zenity is not found. The bare name is
    // returned because callers choose their argument style by it; they look up the path again to
    // run it.
    for (const char *program : {"zenity", "kdialog"})
        if (!KXS_findprogram(program).empty())
            return program;
    return std::string();
}

// Returns -1 when there is no chooser program, with ep and the result untouched, and 0 once the
// dialog has been answered. A cancel is also 0, with an empty text in ep.
int KXA_do_file_dialog(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                       const std::vector<FilterRecord> &records, const std::string &initial, unsigned options)
{
    // With file and process access off no file is chosen: the dialog answers as a cancel.
    if (KXnofiles) {
        // This has to come before KXA_chooser, which also returns an empty name when access is
        // off: the answer would then be -1 instead of a cancel.
        setanswer(ep, std::string());
        return 0;
    }
    std::string program = KXA_chooser();
    if (program.empty())
        return -1;
    KXscreen->resetcursors();
    bool save = (options & KXA_SAVE) != 0;
    // A save chooser gives one path, so KXA_MULTIPLE has no effect together with KXA_SAVE.
    bool multiple = !save && (options & KXA_MULTIPLE) != 0;
    std::string start = KXS_toutf8(initial.data(), initial.size());
    // An open chooser starts inside a folder; a save chooser proposes the path's last part
    // as the name in the folder before it.
    if (!save && isfolder(start) && start.back() != '/')
        start += '/';
    // Filters are passed only when at least one record limits the files. Then all the records go
    // along, including those that list everything, so that the user can switch to them.
    bool filtering = false;
    for (const FilterRecord &r : records)
        if (!listsall(r))
            filtering = true;
    std::vector<std::string> args{KXS_findprogram(program.c_str())};
    std::string wtitle = windowtitle(title, prompt);
    if (program == "zenity") {
        args.push_back("--file-selection");
        args.push_back("--title=" + wtitle);
        if (save)
            args.push_back("--save");
        if (multiple) {
            // A line break as separator gives one path a line, which nativelines and chosenlabel
            // expect.
            args.push_back("--multiple");
            args.push_back("--separator=\n");
        }
        if (!start.empty())
            args.push_back("--filename=" + start);
        // zenity takes one argument for each filter, label first: "Text | *.[tT][xX][tT]". A
        // record without a label shows its globs instead.
        if (filtering)
            for (const FilterRecord &r : records)
                args.push_back("--file-filter=" + (r.label.empty() ? patterns(r) : labeltext(r.label)) +
                               " | " + patterns(r));
    } else {
        args.push_back("--title");
        args.push_back(wtitle);
        args.push_back(save ? "--getsavefilename" : "--getopenfilename");
        // kdialog reads the start path and the filter by position, so both are pushed even when
        // there is nothing to say: "." for the path and an empty text for the filter.
        args.push_back(start.empty() ? std::string(".") : start);
        std::string filter;
        if (filtering)
            for (const FilterRecord &r : records) {
                if (!filter.empty())
                    filter += '\n';
                // kdialog wants the reverse order, globs before label, with all the filters in one
                // argument, one a line.
                filter += patterns(r) + '|' + (r.label.empty() ? patterns(r) : labeltext(r.label));
            }
        args.push_back(filter);
        if (multiple) {
            args.push_back("--multiple");
            args.push_back("--separate-output");
        }
    }
    std::string output;
    if (run(args, output)) {
        std::string answer = nativelines(output);
        setanswer(ep, answer);
        // The result is set only after a choice; a cancel leaves it as it was and shows only in
        // the empty text.
        if ((options & KXA_LABEL) != 0 && !records.empty()) {
            std::string label = chosenlabel(records, answer);
            KXU_setresult(label.c_str());
        }
    } else
        setanswer(ep, std::string());
    return 0;
}

// A filter text of 4-character types (TEXTPICT: TEXT and PICT) is one record without a label;
// a shorter rest is ignored.
static std::vector<FilterRecord> typerecords(const std::string &filter)
{
    std::vector<FilterRecord> records;
    // The record's extensions stay empty, which listsall takes as listing everything, so these
    // types alone send no filter to the chooser. A text shorter than 4 characters gives no record.
    if (filter.size() >= 4) {
        FilterRecord r;
        for (size_t i = 0; i + 4 <= filter.size(); i += 4)
            r.types.push_back(filter.substr(i, 4));
        records.push_back(std::move(r));
    }
    return records;
}

void KXA_file(KXExecPoint &ep, const std::string &title, const std::string &prompt, const std::string &filter,
              const std::string &initial, unsigned options)
{
    KXA_do_file_dialog(ep, title, prompt, typerecords(filter), initial, options);
}

void KXA_file_with_types(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                         const std::vector<std::string> &types, const std::string &initial, unsigned options)
{
    KXA_do_file_dialog(ep, title, prompt, build_filter_records_from_types(types), initial,
                       options | KXA_LABEL);
}

void KXA_ask_file(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                  const std::string &filter, const std::string &initial, unsigned options)
{
    KXA_do_file_dialog(ep, title, prompt, typerecords(filter), initial, options | KXA_SAVE);
}

void KXA_ask_file_with_types(KXExecPoint &ep, const std::string &title, const std::string &prompt,
                             const std::vector<std::string> &types, const std::string &initial,
                             unsigned options)
{
    KXA_do_file_dialog(ep, title, prompt, build_filter_records_from_types(types), initial,
                       options | KXA_LABEL | KXA_SAVE);
}

void KXA_folder(KXExecPoint &ep, const std::string &, const std::string &prompt, const std::string &initial,
                unsigned)
{
    // Returns with ep and the result both unchanged, unlike a cancel, which sets them.
    if (KXdontuseNS)
        return;
    KXscreen->resetcursors();
    KXscreen->expose();
    std::string program = KXA_chooser();
    std::string output;
    bool chosen = false;
    if (!program.empty()) {
        std::string start = KXS_toutf8(initial.data(), initial.size());
        if (isfolder(start) && start.back() != '/')
            start += '/';
        std::string wtitle = KXS_toutf8(prompt.data(), prompt.size());
        std::vector<std::string> args{KXS_findprogram(program.c_str())};
        if (program == "zenity") {
            args.insert(args.end(), {"--file-selection", "--directory", "--title=" + wtitle});
            if (!start.empty())
                args.push_back("--filename=" + start);
        } else
            args.insert(args.end(), {"--title", wtitle, "--getexistingdirectory",
                                     start.empty() ? std::string(".") : start});
        chosen = run(args, output);
    }
    // The first chosen folder; none answers like a cancel.
    std::string path = chosen ? nativelines(output.substr(0, output.find('\n'))) : std::string();
    setanswer(ep, path);
    // A missing chooser program, a cancel and an empty answer all end here with an empty text and
    // "Cancel"; a choice clears the result.
    KXU_setresult(path.empty() ? "Cancel" : nullptr);
    KXscreen->expose();
}

void KXA_color(KXExecPoint &ep, const std::string &, const std::string &initial, bool)
{
    KXscreen->resetcursors();
    KXscreen->expose();
    // The chooser opens on the pen colour unless the initial text can be parsed as a colour.
    KXColor start = KXpencolor;
    if (!initial.empty()) {
        KXColor parsed;
        char *name = nullptr;
        if (KXscreen->parsecolor(KXString(initial.c_str(), uint32_t(initial.size())), parsed, name))
            start = parsed;
        // parsecolor may hand back a name in name, which is freed here whether the parse worked or
        // not; deleting null does nothing.
        delete[] name;
    }
    // Room for "#", six digits and the closing zero: a start colour of full red gives "#ff0000".
    char hex[8];
    snprintf(hex, sizeof hex, "#%02x%02x%02x", start.red >> 8, start.green >> 8, start.blue >> 8);
    std::string program = KXA_chooser();
    std::string output;
    int r = 0, g = 0, b = 0;
    bool chosen = false;
    if (!program.empty()) {
        std::vector<std::string> args{KXS_findprogram(program.c_str())};
        if (program == "zenity")
            args.insert(args.end(),
                        {"--color-selection", "--title=Choose a color:", std::string("--color=") + hex});
        else
            args.insert(args.end(), {"--title", "Choose a color:", "--getcolor", "--default", hex});
        // Output that is not a readable colour counts as a cancel, just like a closed chooser.
        chosen = run(args, output) && parsechosen(output, r, g, b);
    }
    if (!chosen) {
        setanswer(ep, std::string());
        KXU_setresult("Cancel");
        return;
    }
    char text[32];
    snprintf(text, sizeof text, "%d,%d,%d", r, g, b);
    setanswer(ep, text);
    KXU_setresult(nullptr);
}

// Returns 1 with the item in chosen, 0 for a cancel, and -1 when no list can be shown here; chosen
// is empty in the last two cases.
int KXA_list(const std::string &title, const std::vector<std::string> &items, const std::string &preset,
             std::string &chosen)
{
    chosen.clear();
    if (!KXscreen->hasfeature(PLATFORM_FEATURE_1))
        return -1;
    std::string program = KXA_chooser();
    if (program.empty())
        return -1;
    KXscreen->resetcursors();
    KXscreen->expose();
    std::string wtitle = KXS_toutf8(title.data(), title.size());
    // With a preset the items are radio buttons, that one on; else a plain list.
    const bool radio = !preset.empty();
    std::vector<std::string> args{KXS_findprogram(program.c_str())};
    if (program == "zenity") {
        args.insert(args.end(), {"--list", "--title=" + wtitle, "--text=" + wtitle, "--hide-header"});
        // A zenity radio list has the button state as its first column, so the second is printed
        // to get the item's text back instead of the state.
        if (radio)
            args.insert(args.end(), {"--radiolist", "--column=", "--column=Item", "--print-column=2"});
        else
            args.push_back("--column=Item");
    } else {
        args.insert(args.end(), {"--title", wtitle, radio ? "--radiolist" : "--menu", wtitle});
    }
    // The arguments pushed for an item differ by program and form: zenity takes the item, with
    // TRUE or FALSE before it in a radio list; kdialog takes tag and item, with on or off after
    // them in a radio list. The order within the loop gives these layouts.
    for (const std::string &item : items) {
        std::string utf = KXS_toutf8(item.data(), item.size());
        if (program == "zenity" && radio)
            args.push_back(item == preset ? "TRUE" : "FALSE");
        if (program != "zenity")
            args.push_back(utf); // kdialog answers with the tag
        args.push_back(utf);
        if (program != "zenity" && radio)
            args.push_back(item == preset ? "on" : "off");
    }
    std::string output;
    bool ok = run(args, output);
    KXscreen->expose();
    if (!ok)
        return 0;
    // Only the first line is taken, converted back to native text so that it can be compared with
    // the items.
    chosen = nativelines(output.substr(0, output.find('\n')));
    return chosen.empty() ? 0 : 1;
}

// Gives code outside this unit the same reading of a chooser's output as the dialogs use, without
// running a program; the two functions below do so for labels and colours.
std::string KXA_answerlines(const std::string &output)
{
    return nativelines(output);
}

std::string KXA_answerlabel(const std::vector<FilterRecord> &records, const std::string &answer)
{
    return chosenlabel(records, answer);
}

bool KXA_answercolor(const std::string &output, int &r, int &g, int &b)
{
    return parsechosen(output, r, g, b);
}
