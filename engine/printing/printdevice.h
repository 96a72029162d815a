// The printer of this platform: KXCairoPrinter prints to PDF and PostScript files with cairo and
// to the system's printers through CUPS; KXCairoPrintDevice is the device of one job and
// KXCairoMetaContext the recording context that replays a card onto its page.
#pragma once

#include "metacontext.h"
#include "printer.h"

#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Records a card like any metacontext and replays it onto a cairo page, mapping the card's
// source rectangle onto its destination: outlines half a point in so that a one-point line
// covers the pixels it covers on screen, groups rasterised at four times the card's resolution,
// everything gray when printing without colour.
class KXCairoMetaContext : public KXMetaContext
{
  public:
    KXCairoMetaContext(const KXRectangle &clip, cairo_t *page, bool colour, double pagescale);

    // Replays the recorded card with source (card coordinates) at destination (page points).
    void render(const KXPrinterRectangle &source, const KXPrinterRectangle &destination);

    void domark(KXMark *mark) override;
    KXContext *begincomposite(const KXRectangle &area) override;
    void endcomposite(KXContext *context, void *region) override;

  private:
    void setfill(KXMarkFill *fill, bool stroked);
    void setstroke(KXMarkStroke *stroke);
    void drawtextmark(KXMark *mark);

    cairo_t *cr;
    bool colour;
    double pagescale;
    KXContext *composite = nullptr; // the 4x offscreen context of the group being composited
    KXRectangle compositearea = {0, 0, 0, 0};
};

// One job: a PDF or PostScript document written beside its file and renamed into place when it
// is complete (a failed or cancelled job leaves no partial file).
class KXCairoPrintDevice final : public KXPrinterDevice
{
  public:
    KXCairoPrintDevice() = default;
    ~KXCairoPrintDevice();

    // Begins the document: of the file path, or (tojob) a new file of the folder path for the
    // system's printer.
    KXPrinterResult Start(const std::string &path, bool tojob, bool postscript, double width, double height,
                          bool colour, double pagescale);
    KXPrinterResult Finish();

    const char *Error() const override;
    KXPrinterResult Cancel() override;
    KXPrinterResult Show() override;
    KXPrinterResult Begin(const KXPrinterRectangle &source, const KXPrinterRectangle &destination,
                          KXContext *&context) override;
    KXPrinterResult End(KXContext *context) override;

    // The document's bytes as cairo makes them: gathered and written in large pieces; false once
    // a write was refused (the job then fails).
    bool writebytes(const unsigned char *data, unsigned int length);

    std::string jobfile; // a document for the system's printer, sent and removed at the end
    std::string title;

  private:
    // Makes the document's surface over the open file.
    KXPrinterResult begin(bool postscript, double width, double height);
    KXPrinterResult Fail(const char *message);
    bool flush();
    // Writes what is pending and closes the file; false when any write or the close failed.
    bool closefile();

    int fd = -1;
    std::vector<unsigned char> pending;
    bool writefailed = false;
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr;
    bool colour = true;
    double pagescale = 1.0;
    bool pageopen = false;
    uint32_t pages = 0;
    std::string finalpath, temppath, error;
    KXPrinterRectangle from = {0, 0, 0, 0}, to = {0, 0, 0, 0};
};

class KXCairoPrinter : public KXPrinter
{
  protected:
    void DoInitialize() override;
    void DoFinalize() override;
    bool DoReset(const char *name) override;
    bool DoResetSettings(const KXString &settings) override;
    const char *DoFetchName() override;
    void DoFetchSettings(void *&settings, uint32_t &length) override;
    KXPrinterDialogResult DoPrinterSetup(bool sheet, KXWindowptr owner) override;
    KXPrinterDialogResult DoPageSetup(bool sheet, KXWindowptr owner) override;
    KXPrinterResult DoBeginPrint(const char *title, KXPrinterDevice *&device) override;
    KXPrinterResult DoEndPrint(KXPrinterDevice *device) override;

  private:
    std::string name; // the chosen system printer, empty for none
};

// The names of the system's printers (none without a print server).
void KXP_listprinters(std::vector<std::string> &names);
