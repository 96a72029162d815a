// The graphic's record: the input (its first byte picks the file version) is read as a
// graphic's record; a graphic it yields is written again, resized, drawn into a small memory
// context and hit-tested.
#include "context.h"
#include "fuzzengine.h"
#include "graphic.h"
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
    IO_header *stream = KXS_fakeopen((const char *)data + 1, (uint32_t)(size - 1));
    KXGraphic *graphic = new KXGraphic;
    if (graphic->load(stream, version) == IO_NORMAL) {
        IO_header *out = KXS_fakeopenwrite();
        (void)graphic->save(out, 0, true);
        char *bytes = nullptr;
        uint32_t length = 0;
        (void)KXS_fakeclosewrite(out, bytes, length);
        delete[] bytes;
        // Drawn where the card would show it: a 32 x 32 window onto the graphic's corner.
        KXRectangle r = graphic->getrect();
        KXQuickDrawContext *dc =
            KXQuickDrawContext::create_with_parameters(32, 32, false, false, KXG_defaultcolors());
        if (dc != nullptr) {
            dc->setorigin(r.x, r.y);
            dc->setclip({r.x, r.y, 32, 32});
            graphic->draw(dc, r, false);
            delete dc;
        }
        (void)graphic->maskrect({int16_t(r.x + 1), int16_t(r.y + 1), 1, 1});
        graphic->setrect({0, 0, 20, 10});
        (void)graphic->maskrect({5, 5, 1, 1});
    }
    KXS_close(stream);
    delete graphic;
    kxfuzz::reset();
    return 0;
}
