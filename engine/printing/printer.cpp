// The printer base: settings, the print job with its status and result, and the layout of cards
// on pages (rows or columns first, page breaks, page ranges that drop pages but count them).

#include "printer.h"

#include "card.h"
#include "osservices.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// The copy is made before the old text is freed, so text may point into the string the slot
// already holds. The slot owns its copy, and callers pass null to clear it.
void replacetext(char *&slot, const char *text)
{
    char *copy = KXU_newcopy(text, std::nothrow);
    delete[] slot;
    slot = copy;
}

// The default stack's title, else its name: a job's name when none was set.
const char *defaulttitle()
{
    if (KXdefaultstackptr == nullptr)
        return "";
    const char *title = KXdefaultstackptr->gettitle();
    if (title != nullptr && *title != '\0')
        return title;
    const char *name = KXdefaultstackptr->getname();
    return name != nullptr ? name : "";
}

// Converts without the undefined behaviour of casting an out-of-range double. The first test is
// written negated so that NaN lands in it too and becomes 0; other values are cut toward zero, so
// 3.9 gives 3 and 1e12 gives INT32_MAX.
int32_t clampint(double v)
{
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

} // namespace

KXRectangle KXP_cardrect(KXCard *card)
{
    KXRectangle r = card->getrect();
    // A card that never had a window to fit takes its stack's size.
    KXStack *stack = card->getstack();
    if ((r.width == 0 || r.height == 0) && stack != nullptr)
        r = {0, 0, stack->getrect().width, stack->getrect().height};
    return r;
}

namespace
{

// The card's rectangle below the default stack's scroll (the part under an in-window menu bar).
KXRectangle unscrolled(KXCard *card)
{
    KXRectangle r = KXP_cardrect(card);
    uint16_t scroll = KXdefaultstackptr != nullptr ? KXdefaultstackptr->getscroll() : 0;
    r.y = int16_t(r.y + scroll);
    // The height is unsigned, so a scroll as large as the card must give 0 instead of wrapping
    // round. A card 400 high with a scroll of 20 keeps 380, starting 20 lower.
    r.height = r.height > scroll ? uint16_t(r.height - scroll) : 0;
    return r;
}

} // namespace

// The defaults are written out here because Initialize calls a virtual, which during construction
// would not reach the derived class. The pointers have to start null, since Initialize deletes
// what they hold.
KXPrinter::KXPrinter()
    : output_type(PRINTER_OUTPUT_DEVICE), output_file(nullptr), command(nullptr),
      font_table(nullptr), device_rect{0, 0, 612, 792}, features(0), page_width(612), page_height(792),
      orientation(PRINTER_ORIENTATION_PORTRAIT), margins{72, 72, 72, 72}, page_scale(1.0), copies(1),
      collate(false), job_name(nullptr), duplex(PRINTER_DUPLEX_MODE_SIMPLEX), color(true), range_count(0),
      ranges(nullptr), show_borders(false), row_spacing(36), column_spacing(36), rows_first(true),
      layout_scale(1.0), open_count(0), cursor_x(0), cursor_y(0), extent(0), status_message(nullptr),
      status(PRINTER_STATUS_OK), page_number(0), device(nullptr)
{
}

// Frees only what the base owns. A derived class's DoFinalize can't be reached from here, so
// Finalize has to be called before the delete, as KXP_setprinter does.
KXPrinter::~KXPrinter()
{
    delete[] output_file;
    delete[] command;
    delete[] font_table;
    delete[] job_name;
    delete[] ranges;
    delete[] status_message;
}

// Forgets the device and the open count without ending a job, so no job may be open when this
// runs; Reset closes them first.
void KXPrinter::Initialize()
{
    output_type = PRINTER_OUTPUT_DEVICE;
    replacetext(output_file, nullptr);
    replacetext(command, nullptr);
    replacetext(font_table, nullptr);
    device_rect = {0, 0, 612, 792};
    features = 0;
    page_width = 612;
    page_height = 792;
    orientation = PRINTER_ORIENTATION_PORTRAIT;
    margins[0] = margins[1] = margins[2] = margins[3] = 72;
    page_scale = 1.0;
    copies = 1;
    collate = false;
    replacetext(job_name, nullptr);
    duplex = PRINTER_DUPLEX_MODE_SIMPLEX;
    color = true;
    range_count = 0;
    delete[] ranges;
    ranges = nullptr;
    show_borders = false;
    row_spacing = column_spacing = 36;
    rows_first = true;
    layout_scale = 1.0;
    open_count = 0;
    cursor_x = cursor_y = extent = 0;
    replacetext(status_message, nullptr);
    status = PRINTER_STATUS_OK;
    page_number = 0;
    device = nullptr;
    // Runs last, so that what a derived printer sets here is not overwritten by the defaults
    // above.
    DoInitialize();
}

void KXPrinter::Finalize()
{
    // The derived printer goes first, while the settings are still in place.
    DoFinalize();
    replacetext(output_file, nullptr);
    replacetext(command, nullptr);
    replacetext(font_table, nullptr);
    replacetext(job_name, nullptr);
    delete[] ranges;
    ranges = nullptr;
    range_count = 0;
    replacetext(status_message, nullptr);
}

// ---- settings ----

void KXPrinter::SetDeviceOutput(KXPrinterOutputType type, const char *file)
{
    output_type = type;
    replacetext(output_file, file);
}

void KXPrinter::SetDeviceCommand(const char *text)
{
    replacetext(command, text != nullptr && *text != '\0' ? text : nullptr);
}

void KXPrinter::SetDeviceFontTable(const char *table)
{
    replacetext(font_table, table);
}

void KXPrinter::SetDeviceFeatures(uint32_t f)
{
    features = f;
}

void KXPrinter::SetDeviceRectangle(const KXRectangle &rect)
{
    device_rect = rect;
}

void KXPrinter::SetPageSize(int32_t width, int32_t height)
{
    page_width = width;
    page_height = height;
}

void KXPrinter::SetPageMargins(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    margins[0] = left;
    margins[1] = top;
    margins[2] = right;
    margins[3] = bottom;
}

void KXPrinter::SetPageOrientation(KXPrinterOrientation o)
{
    orientation = o;
}

void KXPrinter::SetPageScale(double scale)
{
    page_scale = scale;
}

void KXPrinter::SetJobCopies(uint32_t n)
{
    copies = n;
}

void KXPrinter::SetJobCollate(bool c)
{
    collate = c;
}

void KXPrinter::SetJobName(const char *name)
{
    replacetext(job_name, name);
}

void KXPrinter::SetJobDuplex(KXPrinterDuplexMode mode)
{
    duplex = mode;
}

void KXPrinter::SetJobColor(bool c)
{
    color = c;
}

void KXPrinter::SetJobRanges(int32_t count, const KXRange *from)
{
    // The old array is freed before the new one is read, so from must not point into the printer's
    // own ranges. The caller keeps ownership of from.
    delete[] ranges;
    ranges = nullptr;
    if (count > 0) {
        ranges = new (std::nothrow) KXRange[size_t(count)];
        if (ranges == nullptr) {
            // Without memory for the copy the job has no ranges, which the page tests take as
            // printing every page.
            range_count = 0;
            return;
        }
        std::memcpy(ranges, from, sizeof(KXRange) * size_t(count));
    }
    range_count = count;
}

void KXPrinter::SetLayoutShowBorders(bool show)
{
    show_borders = show;
}

void KXPrinter::SetLayoutRowsFirst(bool r)
{
    rows_first = r;
}

void KXPrinter::SetLayoutSpacing(int32_t between_rows, int32_t between_columns)
{
    row_spacing = between_rows;
    column_spacing = between_columns;
}

void KXPrinter::SetLayoutScale(double scale)
{
    // Only NaN differs from itself, so this refuses NaN along with negative scales and keeps the
    // previous one. Zero is accepted and gives cards a destination without width or height.
    if (scale < 0.0 || scale != scale)
        return;
    layout_scale = scale;
}

void KXPrinter::SetDeviceName(const char *name)
{
    if (!DoReset(name))
        KXU_setresult("unknown printer");
}

void KXPrinter::SetDeviceSettings(const KXString &blob)
{
    // Empty settings ask for the default printer state through a null name, and the result is left
    // alone whatever DoReset answers.
    if (blob.getlength() == 0) {
        DoReset(nullptr);
        return;
    }
    if (!DoResetSettings(blob))
        KXU_setresult("unknown printer");
}

const char *KXPrinter::GetDeviceName()
{
    const char *name = DoFetchName();
    return name != nullptr ? name : "";
}

void KXPrinter::CopyDeviceSettings(void *&blob, uint32_t &length)
{
    DoFetchSettings(blob, length);
}

KXRectangle KXPrinter::GetPageRectangle() const
{
    // A scale of zero or less would divide the page into nothing: it counts as 1.
    double scale = page_scale > 0.0 ? page_scale : 1.0;
    // Rounds up so that a fraction of a unit still counts: 612 by 792 at a scale of 0.7 gives 875
    // by 1132, and at a scale of 2 gives 306 by 396, which landscape turns into 396 by 306.
    double w = std::ceil(double(page_width) / scale);
    double h = std::ceil(double(page_height) / scale);
    if (orientation == PRINTER_ORIENTATION_LANDSCAPE || orientation == PRINTER_ORIENTATION_REVERSE_LANDSCAPE)
        std::swap(w, h);
    // The rectangle's sizes are 16 bits wide, so a tiny scale must be held at 65535 before the
    // cast.
    auto fit = [](double v) { return uint16_t(v < 0.0 ? 0.0 : v > 65535.0 ? 65535.0 : v); };
    return {0, 0, fit(w), fit(h)};
}

bool KXPrinter::GetJobPageNumber(int32_t &page) const
{
    // When no job is open, page is left as the caller had it.
    if (open_count == 0)
        return false;
    page = page_number;
    return true;
}

// ---- dialogs ----

namespace
{
// The window a system dialog is attached to: the default stack's, else the top stack's.
KXWindowptr dialogowner()
{
    KXWindowptr owner = KXdefaultstackptr != nullptr ? KXdefaultstackptr->getwindow() : nullptr;
    if (owner == nullptr && KXtopstackptr != nullptr)
        owner = KXtopstackptr->getwindow();
    return owner;
}

// What a dialog's outcome leaves in the result: nothing when settings were chosen.
const char *dialogresult(KXPrinterDialogResult result)
{
    switch (result) {
    case PRINTER_DIALOG_RESULT_CANCEL:
        return "cancel";
    case PRINTER_DIALOG_RESULT_ERROR:
        return "unable to open dialog";
    default:
        return nullptr;
    }
}

bool systemdialogs()
{
    return KXsystemPS && KXscreen->hasfeature(PLATFORM_FEATURE_OS_PRINT_DIALOGS);
}
} // namespace

// Returns the text for the caller to report, or null when settings were chosen; it doesn't set the
// result itself.
const char *KXPrinter::ChoosePaper(bool sheet)
{
    if (!systemdialogs())
        return "non-system page setup dialogs not supported";
    return dialogresult(DoPageSetup(sheet, dialogowner()));
}

const char *KXPrinter::ChoosePrinter(bool sheet)
{
    if (!systemdialogs())
        return "non-system printer dialogs not supported";
    return dialogresult(DoPrinterSetup(sheet, dialogowner()));
}

// ---- the job ----

void KXPrinter::Open(bool cancelled)
{
    // Only the outermost Open starts a job; inner ones just raise the count. That lets each layout
    // method wrap itself in Open and Close: it joins a job that is already open, or makes one of
    // its own.
    if (open_count == 0) {
        if (cancelled) {
            SetStatusFromResult(PRINTER_RESULT_CANCEL);
        } else {
            if (status == PRINTER_STATUS_OK) {
                const char *title = job_name != nullptr ? job_name : defaulttitle();
                KXPrinterDevice *d = nullptr;
                KXPrinterResult r = DoBeginPrint(title, d);
                // Stored before the result is looked at, so that a device handed back by a failed
                // begin is still ended by SetStatusFromResult.
                device = d;
                SetStatusFromResult(r);
            }
            ResetLayout();
            page_number = 1;
        }
    }
    open_count++;
    SetResult();
}

void KXPrinter::Close()
{
    if (open_count == 0)
        return;
    open_count--;
    if (open_count > 0) {
        SetResult();
        return;
    }
    if (status == PRINTER_STATUS_OK) {
        KXPrinterDevice *d = device;
        // Taken out of the field first: if ending fails, SetStatusFromResult would otherwise find
        // the device and end it a second time.
        device = nullptr;
        SetStatusFromResult(DoEndPrint(d));
    }
    // The result has to be set before the status goes back to OK, or a failure would be lost. The
    // reset lets the next job begin.
    SetResult();
    SetStatus(PRINTER_STATUS_OK, nullptr);
}

void KXPrinter::Cancel()
{
    if (open_count == 0)
        return;
    // A cancel or failure answered here ends the device at once, but the open count stays, so each
    // Open still needs its Close.
    if (status == PRINTER_STATUS_OK && device != nullptr)
        SetStatusFromResult(device->Cancel());
    SetResult();
}

void KXPrinter::Reset()
{
    if (open_count > 0) {
        // Cancelling comes before the closes, because the last Close would otherwise finish the
        // job as a normal one if its status is still OK.
        Cancel();
        while (open_count > 0)
            Close();
    }
    Finalize();
    Initialize();
    SetResult();
}

void KXPrinter::Break()
{
    Open(false);
    DoPageBreak();
    // DoPageBreak leaves the cursor alone, so an explicit break has to send it back to the top
    // left margin itself.
    if (JobRunning())
        ResetLayout();
    Close();
}

void KXPrinter::LayoutCard(KXCard *card, const KXRectangle *source)
{
    Open(false);
    if (card != nullptr)
        DoLayout(card, 1, source != nullptr ? *source : unscrolled(card), false);
    Close();
}

void KXPrinter::LayoutCardSequence(KXStack *stack, uint32_t count, const KXRectangle *source)
{
    Open(false);
    if (JobRunning() && stack != nullptr && stack->getcurcard() != nullptr) {
        KXCard *first = stack->getcurcard();
        // The source rectangle is taken once, from the first card, and used for every card in the
        // run.
        DoLayout(first, count, source != nullptr ? *source : unscrolled(first), false);
    }
    Close();
}

void KXPrinter::LayoutStack(KXStack *stack, bool marked_only, const KXRectangle *source)
{
    Open(false);
    if (JobRunning() && stack != nullptr && stack->getcurcard() != nullptr) {
        KXCard *first = stack->getcurcard();
        uint32_t count = 0;
        KXCard *card = first;
        KXCard *firstmarked = nullptr;
        // Walks the ring of cards once from the current one. With cards A, B, C, D, the current
        // card B, and A and D marked, it counts 2 and finds D first, so D prints before A.
        do {
            if (!marked_only || card->countme(0, true)) {
                if (firstmarked == nullptr)
                    firstmarked = card;
                count++;
            }
            card = card->next();
        } while (card != first);
        // DoLayout prints the card it is given without testing it, so the run must start on a
        // marked one. With none marked the count is 0 and nothing prints.
        if (marked_only && count != 0)
            first = firstmarked;
        DoLayout(first, count, source != nullptr ? *source : KXP_cardrect(first), marked_only);
    }
    Close();
}

// Places the card exactly where it is told: the layout cursor doesn't move and no page break can
// follow.
void KXPrinter::Render(KXCard *card, const KXRectangle &source, const KXRectangle &destination)
{
    Open(false);
    if (card != nullptr)
        DoPrint(card, source, destination);
    Close();
}

// The extent is the height of the tallest card in the current row, or the width of the widest in
// the current column when columns go first. It tells how far the next row or column must move.
void KXPrinter::ResetLayout()
{
    cursor_x = margins[0];
    cursor_y = margins[1];
    extent = 0;
}

void KXPrinter::DoPageBreak()
{
    if (!JobRunning())
        return;
    // Here page_number is still the page being finished, so it decides whether that page is shown.
    // With a range of 2 to 3, page 1 is counted but never reaches the device.
    if (range_count <= 0 || KXU_disjointrangecontains(ranges, range_count, page_number)) {
        if (device != nullptr)
            SetStatusFromResult(device->Show());
    }
    page_number++;
}

void KXPrinter::DoLayout(KXCard *first, uint32_t count, const KXRectangle &source, bool marked_only)
{
    if (!JobRunning() || first == nullptr)
        return;
    KXStack *stack = first->getstack();
    bool oldlock = KXlockmessages;
    // Stepping through the cards must not send messages to scripts. The old value is put back at
    // the end, so a lock the caller held survives.
    KXlockmessages = true;
    KXCard *card = first;
    for (uint32_t i = 0; i < count && status == PRINTER_STATUS_OK; i++) {
        if (stack != nullptr)
            stack->setcard(card, false, false);
        KXRectangle destination;
        // The destination already lies on the new page when this returns true, so the old page
        // must be finished before the card is drawn.
        if (CalculateLayout(source, destination))
            DoPageBreak();
        DoPrint(card, source, destination);
        // The next card that counts; a whole round without one ends the run.
        KXCard *next = card->next();
        // Stopping at the card itself keeps this from looping forever when no other card counts.
        // The search wraps round the stack, so a count above the number of cards prints some
        // again.
        while (next != card && !next->countme(0, marked_only))
            next = next->next();
        card = next;
    }
    if (stack != nullptr)
        stack->setcard(first, false, false);
    KXlockmessages = oldlock;
}

// With the default page, margins and spacing, the right edge is 540 and the bottom 720. Cards of
// 200 by 150 go to x 72 and 308; the third would start at 544, so it wraps to y 72 + 150 + 36 =
// 258. A fourth row at 630 would end at 780, so the seventh card breaks the page.
bool KXPrinter::CalculateLayout(const KXRectangle &source, KXRectangle &destination)
{
    int32_t w = clampint(std::ceil(double(source.width) * layout_scale));
    int32_t h = clampint(std::ceil(double(source.height) * layout_scale));
    int64_t right = int64_t(page_width) - margins[2];
    int64_t bottom = int64_t(page_height) - margins[3];
    bool pagebreak = false;
    // At the top left corner the card is placed without testing whether it fits. A card larger
    // than the page therefore prints there and doesn't leave an empty page before it.
    if (cursor_x != margins[0] || cursor_y != margins[1]) {
        if (rows_first) {
            // Summed in 64 bits, because a cursor clamped near INT32_MAX plus a card's width would
            // overflow 32.
            if (int64_t(cursor_x) + w > right) {
                cursor_y = clampint(double(cursor_y) + extent + row_spacing);
                cursor_x = margins[0];
                // The new row starts with this card's height alone; the taller cards of the row
                // above no longer matter.
                extent = h;
                if (int64_t(cursor_y) + h > bottom) {
                    cursor_y = margins[1];
                    pagebreak = true;
                }
            }
        } else if (int64_t(cursor_y) + h > bottom) {
            // The same wrap with the axes exchanged: a full column moves right by its widest card,
            // and the page breaks only when the new column passes the right edge.
            cursor_x = clampint(double(cursor_x) + extent + column_spacing);
            cursor_y = margins[1];
            extent = w;
            if (int64_t(cursor_x) + w > right) {
                cursor_x = margins[0];
                pagebreak = true;
            }
        }
    }
    auto fit = [](int64_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; };
    auto fitpos = [](int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; };
    // The rectangle holds 16-bit fields, so positions and sizes are pinned to their limits; a
    // plain cast would wrap a far position round to the other side.
    destination = {int16_t(fitpos(cursor_x)), int16_t(fitpos(cursor_y)), uint16_t(fit(w)), uint16_t(fit(h))};
    if (rows_first) {
        extent = std::max(extent, h);
        // Moves past this card without checking the edge. Whether the next one fits is decided
        // when its size is known, so a full row causes no break after the last card.
        cursor_x = clampint(double(cursor_x) + w + column_spacing);
    } else {
        extent = std::max(extent, w);
        cursor_y = clampint(double(cursor_y) + h + row_spacing);
    }
    return pagebreak;
}

void KXPrinter::DoPrint(KXCard *card, const KXRectangle &source, const KXRectangle &destination)
{
    if (!JobRunning() || device == nullptr)
        return;
    // A page outside the ranges draws nothing, but the layout has already advanced, so the cards
    // on later pages stay where they would be in a full print.
    if (range_count > 0 && !KXU_disjointrangecontains(ranges, range_count, page_number))
        return;
    // The device takes edges, not sizes: an x of 72 with a width of 200 becomes a left of 72 and a
    // right of 272.
    KXPrinterRectangle from = {double(source.x), double(source.y), double(source.x) + source.width,
                               double(source.y) + source.height};
    KXPrinterRectangle to = {double(destination.x), double(destination.y),
                             double(destination.x) + destination.width,
                             double(destination.y) + destination.height};
    KXContext *context = nullptr;
    SetStatusFromResult(device->Begin(from, to, context));
    // The device is tested again because a failed Begin makes SetStatusFromResult end it and clear
    // the field.
    if (status != PRINTER_STATUS_OK || device == nullptr || context == nullptr)
        return;
    // Drawing uses the card's own coordinates, since the device was given both rectangles in
    // Begin. The border comes second so that it lies over the card.
    card->draw(context, source, false);
    if (show_borders)
        card->drawborder(context, source, 1);
    SetStatusFromResult(device->End(context));
}

void KXPrinter::SetStatus(uint32_t s, const char *message)
{
    status = s;
    replacetext(status_message, message);
}

void KXPrinter::SetStatusFromResult(KXPrinterResult result)
{
    // Success changes nothing, so it can't clear an earlier failure.
    if (result == PRINTER_RESULT_CANCEL)
        SetStatus(PRINTER_STATUS_CANCELLED, nullptr);
    else if (result == PRINTER_RESULT_FAILURE)
        SetStatus(PRINTER_STATUS_ERROR, "printing failed");
    if (result != PRINTER_RESULT_SUCCESS && device != nullptr) {
        KXPrinterDevice *d = device;
        // Cleared before the job is ended, so that later steps find no device and it is ended only
        // once. The answer of DoEndPrint is dropped, which keeps the first cause as the status.
        device = nullptr;
        DoEndPrint(d);
    }
}

void KXPrinter::SetResult()
{
    switch (status) {
    case PRINTER_STATUS_OK:
        KXU_setresult(nullptr);
        break;
    case PRINTER_STATUS_CANCELLED:
        KXU_setresult("Cancel");
        break;
    case PRINTER_STATUS_ERROR:
        KXU_setresult(status_message != nullptr ? status_message : "");
        break;
    default:
        break;
    }
}

// ---- the process's printer ----

// Made by the platform's printing (printdevice.cpp).
KXPrinter *KXP_newprinter();

namespace
{
KXPrinter *theprinter = nullptr;
}

KXPrinter *KXP_printer()
{
    if (theprinter == nullptr) {
        // Without a user interface the printer is the null printer: the file and system
        // printers come with the windowed device.
        theprinter = KXnoui ? nullptr : KXP_newprinter();
        if (theprinter == nullptr)
            theprinter = new KXNullPrinter;
        // Called once the object is complete, so the derived DoInitialize is reached.
        theprinter->Initialize();
    }
    return theprinter;
}

// Takes ownership: the printer must come from new, and must not be the current one, which is
// deleted here. Passing null makes the next KXP_printer call create a fresh one.
void KXP_setprinter(KXPrinter *printer)
{
    if (theprinter != nullptr) {
        theprinter->Finalize();
        delete theprinter;
    }
    theprinter = printer;
    if (printer != nullptr)
        printer->Initialize();
}
