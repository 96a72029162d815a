// The EPS object's readers: the first byte picks the file version and whether the rest is read
// as an EPS record or imported as an EPS file. An object it yields is written again, resized
// (which rescales it) and drawn into a small memory context at each of its pages.
#include "context.h"
#include "eps.h"
#include "fuzzengine.h"
#include "offscreen.h"
#include "stackfile.h"
#include "stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::start("");
    if (size == 0)
        return 0;
    static const char *const versions[] = {"1.3", "1.4", "2.4", "2.7"};
    const char *version = versions[data[0] % 4];
    bool asfile = (data[0] & 4) != 0;
    IO_header *stream = KXS_fakeopen((const char *)data + 1, (uint32_t)(size - 1));
    KXEPS *eps = new KXEPS;
    bool read = asfile ? eps->import("fuzz/input.eps", stream) : eps->load(stream, version) == IO_NORMAL;
    if (read) {
        IO_header *out = KXS_fakeopenwrite();
        (void)eps->save(out, 0, true);
        char *bytes = nullptr;
        uint32_t length = 0;
        (void)KXS_fakeclosewrite(out, bytes, length);
        delete[] bytes;
        eps->setrect({0, 0, 24, 16});
        KXQuickDrawContext *dc =
            KXQuickDrawContext::create_with_parameters(32, 32, false, false, KXG_defaultcolors());
        if (dc != nullptr) {
            for (uint32_t page = 0; page <= eps->getpagecount() && page < 4; page++) {
                KXExecPoint ep;
                ep.setuint(page);
                (void)eps->setprop(0, P_CURRENTPAGE, ep, KXString("", 0), KXString("", 0), false);
                eps->draw(dc, eps->getrect(), false);
            }
            delete dc;
        }
    }
    KXS_close(stream);
    delete eps;
    kxfuzz::reset();
    return 0;
}
