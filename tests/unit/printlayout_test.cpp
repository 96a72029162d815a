// Card layout and page flow, seen through a printer whose device notes each card's place on the
// page: rows first and columns first, the layout scale, cards larger than the page, a number of
// cards wrapping round the stack, marked cards, page ranges, and a card printed into a rectangle.

#include "support/objecttree.h"

#include "card.h"
#include "metacontext.h"
#include "printer.h"
#include "stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace kxtest;

// A recording context that keeps nothing.
class NoMarks : public KXMetaContext
{
  public:
    explicit NoMarks(const KXRectangle &clip) : KXMetaContext(clip) {}
    void domark(KXMark *) override {}
    KXContext *begincomposite(const KXRectangle &) override { return nullptr; }
    void endcomposite(KXContext *, void *) override {}
};

// Each card begun, as "page:x,y,w,h card", and each page shown, as "show".
class NotingDevice final : public KXPrinterDevice
{
  public:
    std::vector<std::string> &log;
    KXStack *stack;
    int page = 1;
    NotingDevice(std::vector<std::string> &l, KXStack *s) : log(l), stack(s) {}
    const char *Error() const override { return nullptr; }
    KXPrinterResult Cancel() override { return PRINTER_RESULT_CANCEL; }
    KXPrinterResult Show() override
    {
        log.push_back("show");
        page++;
        return PRINTER_RESULT_SUCCESS;
    }
    KXPrinterResult Begin(const KXPrinterRectangle &, const KXPrinterRectangle &to,
                          KXContext *&context) override
    {
        auto n = [](double v) { return std::to_string(int(v)); };
        std::string card = stack->getcurcard() != nullptr ? stack->getcurcard()->getname() : "?";
        log.push_back(std::to_string(page) + ":" + n(to.left) + "," + n(to.top) + "," +
                      n(to.right - to.left) + "," + n(to.bottom - to.top) + " " + card);
        context = new NoMarks(KXRectangle{0, 0, 32767, 32767});
        return PRINTER_RESULT_SUCCESS;
    }
    KXPrinterResult End(KXContext *context) override
    {
        delete context;
        return PRINTER_RESULT_SUCCESS;
    }
};

class NotingPrinter : public KXPrinter
{
  public:
    std::vector<std::string> log;
    KXStack *stack = nullptr;

  protected:
    void DoInitialize() override {}
    void DoFinalize() override {}
    bool DoReset(const char *) override { return true; }
    bool DoResetSettings(const KXString &) override { return true; }
    const char *DoFetchName() override { return "noting"; }
    void DoFetchSettings(void *&settings, uint32_t &length) override
    {
        settings = nullptr;
        length = 0;
    }
    KXPrinterDialogResult DoPrinterSetup(bool, KXWindowptr) override { return PRINTER_DIALOG_RESULT_ERROR; }
    KXPrinterDialogResult DoPageSetup(bool, KXWindowptr) override { return PRINTER_DIALOG_RESULT_ERROR; }
    KXPrinterResult DoBeginPrint(const char *, KXPrinterDevice *&device) override
    {
        device = new NotingDevice(log, stack);
        return PRINTER_RESULT_SUCCESS;
    }
    KXPrinterResult DoEndPrint(KXPrinterDevice *device) override
    {
        delete static_cast<NotingDevice *>(device);
        log.push_back("end");
        return PRINTER_RESULT_SUCCESS;
    }
};

class PrintLayoutTest : public World
{
  protected:
    KXStack *stack = nullptr;
    std::vector<KXCard *> cards;
    NotingPrinter printer;

    void SetUp() override
    {
        World::SetUp();
        stack = newstack("S");
        stack->setrect({0, 0, 200, 150});
        cards = numberedcards(stack, 3);
        printer.stack = stack;
    }
};

TEST_F(PrintLayoutTest, RowsFirstFillTheDefaultPageThenBreak)
{
    // 612 x 792, margins 72, gaps 36: two 200 x 150 cards a row (308 + 200 <= 540), three rows
    // (a fourth at 630 + 150 > 720), so the seventh card starts page 2 at the margins.
    printer.LayoutCardSequence(stack, 7, nullptr);
    const std::vector<std::string> expected = {"1:72,72,200,150 c1",
                                               "1:308,72,200,150 c2",
                                               "1:72,258,200,150 c3",
                                               "1:308,258,200,150 c1",
                                               "1:72,444,200,150 c2",
                                               "1:308,444,200,150 c3",
                                               "show",
                                               "2:72,72,200,150 c1",
                                               "end"};
    EXPECT_EQ(printer.log, expected);
    // The run started at the current card, which is current again.
    EXPECT_EQ(stack->getcurcard(), cards[0]);
}

TEST_F(PrintLayoutTest, ColumnsFirstGoDownThenAcrossByTheWidestCard)
{
    printer.SetLayoutRowsFirst(false);
    stack->setcard(cards[1]);
    printer.LayoutCardSequence(stack, 7, nullptr);
    const std::vector<std::string> expected = {"1:72,72,200,150 c2",
                                               "1:72,258,200,150 c3",
                                               "1:72,444,200,150 c1",
                                               "1:308,72,200,150 c2",
                                               "1:308,258,200,150 c3",
                                               "1:308,444,200,150 c1",
                                               "show",
                                               "2:72,72,200,150 c2",
                                               "end"};
    EXPECT_EQ(printer.log, expected);
    EXPECT_EQ(stack->getcurcard(), cards[1]);
}

TEST_F(PrintLayoutTest, ScaleAndCardsLargerThanThePage)
{
    // Scale 0.5: a 401 x 301 area takes 201 x 151 points, rounded up.
    printer.SetLayoutScale(0.5);
    KXRectangle odd = {0, 0, 401, 301};
    printer.LayoutCard(cards[0], &odd);
    printer.SetLayoutScale(1.0);
    // A card larger than the printable area goes at the margins of an empty page and overhangs
    // it; the next card needs a new row, which falls off the page.
    KXRectangle big = {0, 0, 600, 800};
    printer.Open(false);
    printer.LayoutCard(cards[1], &big);
    printer.LayoutCard(cards[2], nullptr);
    printer.Close();
    const std::vector<std::string> expected = {"1:72,72,201,151 c1", "end", "1:72,72,600,800 c2", "show",
                                               "2:72,72,200,150 c3", "end"};
    EXPECT_EQ(printer.log, expected);
    // Printing one given card leaves it current.
    EXPECT_EQ(stack->getcurcard(), cards[2]);
}

TEST_F(PrintLayoutTest, RangesDropPagesButCountThem)
{
    // Only page 2 of three is emitted: its cards begin (on the device's first page), only its
    // end is shown, and the thirteenth card, on page 3, is dropped.
    KXRange two = {2, 2};
    printer.SetJobRanges(1, &two);
    printer.LayoutCardSequence(stack, 13, nullptr);
    const std::vector<std::string> expected = {"1:72,72,200,150 c1",
                                               "1:308,72,200,150 c2",
                                               "1:72,258,200,150 c3",
                                               "1:308,258,200,150 c1",
                                               "1:72,444,200,150 c2",
                                               "1:308,444,200,150 c3",
                                               "show",
                                               "end"};
    EXPECT_EQ(printer.log, expected);
}

TEST_F(PrintLayoutTest, MarkedCardsAndARectangleLeaveTheFlowAlone)
{
    // No marked card: nothing prints and the current card stays.
    stack->setcard(cards[2]);
    printer.LayoutStack(stack, true, nullptr);
    EXPECT_EQ(printer.log, std::vector<std::string>{"end"});
    EXPECT_EQ(stack->getcurcard(), cards[2]);

    // Cards 1 and 3 marked: from the current card (3) on, 3 then 1.
    cards[0]->setmark(true);
    cards[2]->setmark(true);
    printer.log.clear();
    printer.LayoutStack(stack, true, nullptr);
    EXPECT_EQ(printer.log, (std::vector<std::string>{"1:72,72,200,150 c3", "1:308,72,200,150 c1", "end"}));

    // A card printed into a rectangle goes exactly there (no card is made current for it), and
    // the next card of the job goes where it would have gone without it.
    printer.log.clear();
    printer.Open(false);
    printer.LayoutCard(cards[0], nullptr);
    printer.Render(cards[1], KXRectangle{0, 0, 200, 150}, KXRectangle{0, 0, 400, 300});
    printer.LayoutCard(cards[2], nullptr);
    printer.Close();
    EXPECT_EQ(printer.log, (std::vector<std::string>{"1:72,72,200,150 c1", "1:0,0,400,300 c1",
                                                     "1:308,72,200,150 c3", "end"}));
}

TEST_F(PrintLayoutTest, NestedOpensCancelAndTheLayoutScale)
{
    // A close with no job changes nothing; three opens need three closes before the job ends.
    printer.Close();
    EXPECT_TRUE(printer.log.empty());
    printer.Open(false);
    printer.Open(false);
    printer.Open(false);
    printer.LayoutCard(cards[0], nullptr);
    printer.Close();
    printer.Close();
    EXPECT_EQ(printer.log, std::vector<std::string>{"1:72,72,200,150 c1"});
    printer.Close();
    EXPECT_EQ(printer.log.back(), "end");

    // Cancelled: later cards of the job print nothing, and the next job starts afresh.
    printer.log.clear();
    printer.Open(false);
    printer.LayoutCard(cards[0], nullptr);
    printer.Cancel();
    EXPECT_EQ(printer.GetJobStatus(), PRINTER_STATUS_CANCELLED);
    printer.LayoutCard(cards[1], nullptr);
    printer.Close();
    EXPECT_EQ(printer.GetJobStatus(), PRINTER_STATUS_OK);
    printer.LayoutCard(cards[2], nullptr);
    EXPECT_EQ(printer.log,
              (std::vector<std::string>{"1:72,72,200,150 c1", "end", "1:72,72,200,150 c3", "end"}));

    // A layout scale of -1 keeps the old one; 0 is stored.
    printer.SetLayoutScale(0.5);
    printer.SetLayoutScale(-1);
    EXPECT_EQ(printer.GetLayoutScale(), 0.5);
    printer.SetLayoutScale(0);
    EXPECT_EQ(printer.GetLayoutScale(), 0.0);
}

TEST_F(PrintLayoutTest, TheNullPrinterFailsEveryJob)
{
    // No printer to choose, no settings, and a job that fails as it opens.
    KXNullPrinter none;
    none.SetDeviceName("Office");
    EXPECT_EQ(text(KXresult->value.getsvalue()), "unknown printer");
    none.Open(false);
    EXPECT_EQ(text(KXresult->value.getsvalue()), "printing failed");
    none.LayoutCard(cards[0], nullptr);
    none.Close();
    EXPECT_EQ(none.GetJobStatus(), PRINTER_STATUS_OK);
    void *blob = nullptr;
    uint32_t size = 7;
    none.CopyDeviceSettings(blob, size);
    EXPECT_EQ(blob, nullptr);
    EXPECT_EQ(size, 0u);
}

} // namespace
