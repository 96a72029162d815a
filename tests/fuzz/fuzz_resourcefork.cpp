// Resource forks and AppleDouble side files: the input is read as a fork and, as an AppleDouble
// file, its fork entry is read too. A fork that reads is laid out again; what is laid out must
// read back with every resource, and the lookups run over each type.
#include "resources.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void roundtrip(const std::string &fork)
{
    KXResourceMap map;
    if (!map.read(fork.data(), fork.size()))
        return;
    for (uint32_t type : map.types()) {
        (void)map.unusedid(type);
        for (const KXResource &r : map.resources)
            if (r.type == type) {
                (void)map.find(type, r.id);
                (void)map.findnamed(type, r.name);
            }
    }
    std::string again;
    if (!map.write(again))
        return;
    KXResourceMap reread;
    if (!reread.read(again.data(), again.size()) || reread.resources.size() != map.resources.size())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    roundtrip(bytes);
    std::string fork;
    if (KXS_appledoublefork(bytes, fork))
        roundtrip(fork);
    return 0;
}
