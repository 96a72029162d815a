// KXPrinter: the engine's printer. One instance (KXP_printer) keeps every print setting scripts
// read and set, the state of the one print job that may be open with its status and result, lays
// cards out on pages and hands pages and cards to the print device of the open job. What touches
// a real printing system sits behind ten Do hooks that a concrete printer fills in, and behind
// KXPrinterDevice, the device of the open job.
#pragma once

#include "geometry.h"
#include "kxstring.h"

#include <cstdint>

class KXCard;
class KXContext;
class KXStack;
struct KXWindowHandle; // a window of the screen device (stack.h)
typedef KXWindowHandle *KXWindowptr;

enum KXPrinterOutputType : uint8_t {
    PRINTER_OUTPUT_PREVIEW = 0,
    PRINTER_OUTPUT_DEVICE = 1,
    PRINTER_OUTPUT_FILE = 2,
    PRINTER_OUTPUT_SYSTEM = 4,
};

enum KXPrinterOrientation : uint8_t {
    PRINTER_ORIENTATION_PORTRAIT = 0,
    PRINTER_ORIENTATION_REVERSE_PORTRAIT = 1,
    PRINTER_ORIENTATION_LANDSCAPE = 2,
    PRINTER_ORIENTATION_REVERSE_LANDSCAPE = 3,
};

enum KXPrinterDuplexMode : uint8_t {
    PRINTER_DUPLEX_MODE_SIMPLEX = 0,
    PRINTER_DUPLEX_MODE_SHORT_EDGE = 1,
    PRINTER_DUPLEX_MODE_LONG_EDGE = 2,
};

// Device feature bits.
enum : uint32_t {
    PRINTER_FEATURE_COLLATE = 1,
    PRINTER_FEATURE_COPIES = 2,
    PRINTER_FEATURE_COLOR = 4,
    PRINTER_FEATURE_DUPLEX = 8,
};

// The result of the job hooks and of every device call.
enum KXPrinterResult {
    PRINTER_RESULT_SUCCESS = 0,
    PRINTER_RESULT_ERROR = 1, // stop: ends the job without changing the status
    PRINTER_RESULT_CANCEL = 2,
    PRINTER_RESULT_FAILURE = 3,
};

// The result of the dialog hooks.
enum KXPrinterDialogResult {
    PRINTER_DIALOG_RESULT_OKAY = 0,
    PRINTER_DIALOG_RESULT_CANCEL = 1,
    PRINTER_DIALOG_RESULT_ERROR = 2,
};

// Job status.
enum : uint32_t {
    PRINTER_STATUS_OK = 0,
    PRINTER_STATUS_CANCELLED = 1,
    PRINTER_STATUS_ERROR = 2,
};

// A rectangle in points: left, top, right, bottom.
struct KXPrinterRectangle {
    double left, top, right, bottom;
};

// The device of an open job: begins a page lazily, gives a recording context for each card and
// renders it when the card has drawn, ends a page at Show. The printer that made a device deletes
// it (in DoEndPrint).
class KXPrinterDevice
{
  public:
    // The device's last error message, or null.
    virtual const char *Error() const = 0;
    virtual KXPrinterResult Cancel() = 0;
    // Ends the current page (a blank one when nothing was drawn on it).
    virtual KXPrinterResult Show() = 0;
    // Opens the card area source (card coordinates) at destination (page points) and gives the
    // context to draw the card into.
    virtual KXPrinterResult Begin(const KXPrinterRectangle &source, const KXPrinterRectangle &destination,
                                  KXContext *&context) = 0;
    // Renders what was drawn into the page and frees the context.
    virtual KXPrinterResult End(KXContext *context) = 0;

  protected:
    ~KXPrinterDevice() = default;
};

class KXPrinter
{
  public:
    KXPrinter();
    KXPrinter(const KXPrinter &) = delete;
    KXPrinter &operator=(const KXPrinter &) = delete;
    virtual ~KXPrinter();

    void Initialize();
    void Finalize();

    // ---- settings ----
    void SetDeviceOutput(KXPrinterOutputType type, const char *file);
    void SetDeviceCommand(const char *command);
    void SetDeviceFontTable(const char *table);
    void SetDeviceFeatures(uint32_t features);
    void SetDeviceRectangle(const KXRectangle &rect);
    void SetPageSize(int32_t width, int32_t height);
    void SetPageMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPageOrientation(KXPrinterOrientation orientation);
    void SetPageScale(double scale);
    void SetJobCopies(uint32_t copies);
    void SetJobCollate(bool collate);
    void SetJobName(const char *name);
    void SetJobDuplex(KXPrinterDuplexMode mode);
    void SetJobColor(bool color);
    // A positive count copies that many ranges; zero (all), -1 (current) or -2 (selection)
    // stores the count and no ranges.
    void SetJobRanges(int32_t count, const KXRange *ranges);
    void SetLayoutShowBorders(bool show);
    void SetLayoutRowsFirst(bool rowsfirst);
    void SetLayoutSpacing(int32_t between_rows, int32_t between_columns);
    // A negative scale is ignored.
    void SetLayoutScale(double scale);
    // Selects a printer by name (null: the default); the result becomes "unknown printer" when
    // the platform refuses it.
    void SetDeviceName(const char *name);
    // Restores printer and settings from a settings blob (empty: the default printer).
    void SetDeviceSettings(const KXString &blob);

    KXPrinterOutputType GetDeviceOutputType() const { return output_type; }
    const char *GetDeviceOutputLocation() const { return output_file; }
    const char *GetDeviceCommand() const { return command; }
    const char *GetDeviceFontTable() const { return font_table; }
    uint32_t GetDeviceFeatures() const { return features; }
    const KXRectangle &GetDeviceRectangle() const { return device_rect; }
    const char *GetDeviceName();
    // A new[] settings blob the caller frees, and its length; null and 0 when there is none.
    void CopyDeviceSettings(void *&blob, uint32_t &length);
    int32_t GetPageWidth() const { return page_width; }
    int32_t GetPageHeight() const { return page_height; }
    int32_t GetPageLeftMargin() const { return margins[0]; }
    int32_t GetPageTopMargin() const { return margins[1]; }
    int32_t GetPageRightMargin() const { return margins[2]; }
    int32_t GetPageBottomMargin() const { return margins[3]; }
    KXPrinterOrientation GetPageOrientation() const { return orientation; }
    double GetPageScale() const { return page_scale; }
    // The printable page in card units: page size / page scale rounded up, swapped when the
    // paper lies on its side.
    KXRectangle GetPageRectangle() const;
    uint32_t GetJobCopies() const { return copies; }
    bool GetJobCollate() const { return collate; }
    const char *GetJobName() const { return job_name; }
    KXPrinterDuplexMode GetJobDuplex() const { return duplex; }
    bool GetJobColor() const { return color; }
    int32_t GetJobRangeCount() const { return range_count; }
    const KXRange *GetJobRanges() const { return ranges; }
    bool GetLayoutShowBorders() const { return show_borders; }
    bool GetLayoutRowsFirst() const { return rows_first; }
    int32_t GetLayoutRowSpacing() const { return row_spacing; }
    int32_t GetLayoutColumnSpacing() const { return column_spacing; }
    double GetLayoutScale() const { return layout_scale; }
    // The page being filled while a job is open; false when none is.
    bool GetJobPageNumber(int32_t &page) const;
    uint32_t GetJobStatus() const { return status; }
    int32_t GetJobOpenCount() const { return open_count; }

    // ---- dialogs: a result text, or null when the dialog was confirmed ----
    const char *ChoosePaper(bool sheet);
    const char *ChoosePrinter(bool sheet);

    // ---- the job ----
    void Open(bool cancelled);
    void Close();
    void Cancel();
    void Reset();
    void Break();
    void LayoutCard(KXCard *card, const KXRectangle *source);
    void LayoutCardSequence(KXStack *stack, uint32_t count, const KXRectangle *source);
    void LayoutStack(KXStack *stack, bool marked_only, const KXRectangle *source);
    void Render(KXCard *card, const KXRectangle &source, const KXRectangle &destination);

  protected:
    virtual void DoInitialize() = 0;
    virtual void DoFinalize() = 0;
    virtual bool DoReset(const char *name) = 0;
    virtual bool DoResetSettings(const KXString &settings) = 0;
    virtual const char *DoFetchName() = 0;
    virtual void DoFetchSettings(void *&settings, uint32_t &length) = 0;
    virtual KXPrinterDialogResult DoPrinterSetup(bool sheet, KXWindowptr owner) = 0;
    virtual KXPrinterDialogResult DoPageSetup(bool sheet, KXWindowptr owner) = 0;
    virtual KXPrinterResult DoBeginPrint(const char *title, KXPrinterDevice *&device) = 0;
    virtual KXPrinterResult DoEndPrint(KXPrinterDevice *device) = 0;

  private:
    void ResetLayout();
    void DoPageBreak();
    void DoLayout(KXCard *first, uint32_t count, const KXRectangle &source, bool marked_only);
    bool CalculateLayout(const KXRectangle &source, KXRectangle &destination);
    void DoPrint(KXCard *card, const KXRectangle &source, const KXRectangle &destination);
    void SetStatus(uint32_t status, const char *message);
    void SetStatusFromResult(KXPrinterResult result);
    void SetResult();
    bool JobRunning() const { return open_count > 0 && status == PRINTER_STATUS_OK; }

    // Settings.
    KXPrinterOutputType output_type;
    char *output_file;
    char *command;
    char *font_table;
    KXRectangle device_rect;
    uint32_t features;
    int32_t page_width, page_height;
    KXPrinterOrientation orientation;
    int32_t margins[4];
    double page_scale;
    uint32_t copies;
    bool collate;
    char *job_name;
    KXPrinterDuplexMode duplex;
    bool color;
    int32_t range_count;
    KXRange *ranges;
    bool show_borders;
    int32_t row_spacing, column_spacing;
    bool rows_first;
    double layout_scale;

    // The job.
    int32_t open_count;
    int32_t cursor_x, cursor_y;
    int32_t extent;
    char *status_message;
    uint32_t status;
    int32_t page_number;
    KXPrinterDevice *device;
};

// The printer that prints nothing: no printer can be selected, the name is empty, there is no
// settings blob, the dialogs cannot be shown and every job fails when it begins.
class KXNullPrinter : public KXPrinter
{
  protected:
    void DoInitialize() override {}
    void DoFinalize() override {}
    bool DoReset(const char *) override { return false; }
    bool DoResetSettings(const KXString &) override { return false; }
    const char *DoFetchName() override { return ""; }
    void DoFetchSettings(void *&settings, uint32_t &length) override
    {
        settings = nullptr;
        length = 0;
    }
    KXPrinterDialogResult DoPrinterSetup(bool, KXWindowptr) override { return PRINTER_DIALOG_RESULT_ERROR; }
    KXPrinterDialogResult DoPageSetup(bool, KXWindowptr) override { return PRINTER_DIALOG_RESULT_ERROR; }
    KXPrinterResult DoBeginPrint(const char *, KXPrinterDevice *&device) override
    {
        device = nullptr;
        return PRINTER_RESULT_FAILURE;
    }
    KXPrinterResult DoEndPrint(KXPrinterDevice *) override { return PRINTER_RESULT_SUCCESS; }
};

// A card's rectangle for printing: its own, or its stack's size when it has none yet.
KXRectangle KXP_cardrect(KXCard *card);

// The process's printer, made and initialised at first use (the file and system printer of this
// platform); KXP_setprinter puts another in its place (tests), taking it over.
KXPrinter *KXP_printer();
void KXP_setprinter(KXPrinter *printer);
