// What another program offers as a selection or in a drag: the input's first line is the list of
// target names (separated by spaces), the rest the bytes every target answers with. The targets
// are resolved into transfer types, every type is fetched (UTF-8 and Latin-1 text, HTML through
// the engine's reader, RTF, URI lists, images) and converted into every text kind; the engine's
// own offer is then made from what was read and every target converted back.
#include "fuzzengine.h"
#include "sharedstring.h"
#include "transfer.h"
#include "transferdata.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kxfuzz::start("");
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t eol = input.find('\n');
    std::string names = input.substr(0, eol);
    std::string bytes = eol == std::string::npos ? std::string() : input.substr(eol + 1);
    std::vector<std::string> targets;
    std::istringstream words(names);
    for (std::string t; words >> t;)
        targets.push_back(t);

    KXTargetPasteboard *board =
        new KXTargetPasteboard(targets, [&bytes](const std::string &, std::string &out) {
            out = bytes;
            return true;
        });
    const KXTransferType *types;
    uint32_t count = 0;
    board->Query(types, count);
    for (uint32_t i = 0; i < count; i++) {
        KXSharedString *s = nullptr;
        if (board->Fetch(types[i], s) && s != nullptr)
            s->Release();
    }
    // Offered again, every target made.
    KXPasteboardOffer offer(board);
    for (const std::string &t : offer.targets()) {
        std::string out;
        offer.convert(t, out);
    }
    board->Release();
    kxtransfer::urilisttopaths(bytes);
    kxtransfer::htmlforreader(bytes);
    kxtransfer::utf16toutf8(bytes);
    kxtransfer::pathstourilist(kxtransfer::utf8tonative(bytes));
    kxfuzz::reset();
    return 0;
}
