// Importing HyperCard stacks: the entry point, the containers (bare data fork, BinHex 4.0,
// MacBinary), the blocks of the data fork with the card order, and the resource fork.
#include "hcimport.h"
#include "globalsettings.h"
#include "hcparts.h"

#include "dispatch.h"
#include "resources.h"
#include "scriptcontext.h"
#include "stack.h"
#include "stream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

const char *KXhcstatname = "HyperCard Import Status";

namespace
{

// Bytes the decoded rasters of one import may take: a generous floor, and more for larger files.
const size_t RASTER_FLOOR = 16u << 20;
const size_t RASTER_PER_BYTE = 64;
// How far the run-length expansion of a BinHex text may grow it: four characters give three
// bytes, and an encoder's longest run, a byte, 0x90 and 255, gives 255 bytes of three, so a
// text of n characters decodes to at most n * 255 / 4 bytes (chained counts, which no encoder
// writes, could give more and are refused past this).
const size_t BINHEX_GROWTH = 64;

uint32_t fourcc(const char *text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint8_t(text[3]);
}

std::string lastcomponent(const char *name)
{
    const char *slash = strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

} // namespace

// ---- bounded bytes ----

size_t KXHcbytes::zero(size_t offset) const
{
    if (offset >= n)
        return n;
    const void *z = memchr(p + offset, 0, n - offset);
    return z != nullptr ? size_t((const uint8_t *)z - p) : n;
}

std::string KXHcbytes::cstring(size_t offset) const
{
    if (offset >= n)
        return std::string();
    return std::string((const char *)p + offset, zero(offset) - offset);
}

KXHcbytes KXHcbytes::from(size_t offset, size_t length) const
{
    if (offset >= n)
        return KXHcbytes(p + n, 0);
    return KXHcbytes(p + offset, std::min(length, n - offset));
}

// ---- the import ----

namespace
{

// The stacks built from files: the file's path, the stack and the name it was given.
struct KXHcimported {
    std::string path;
    KXStack *stack;
    std::string name;
};
std::vector<KXHcimported> importedstacks;

// Set while the status stack is looked for: a file of that name that is itself a HyperCard stack
// imports without looking again.
bool lookingforstatus = false;

// A script may provide a stack named KXhcstatname to show the log: when it can be found, the new
// stack opens (with the parent its caller gives it too) and the status stack opens modeless over
// it, at the default stack's rectangle.
void showstatus(KXStack *stack)
{
    if (lookingforstatus || KXdefaultstackptr == nullptr)
        return;
    lookingforstatus = true;
    KXStack *status = KXdefaultstackptr->findstackname(KXString(KXhcstatname));
    lookingforstatus = false;
    if (status == nullptr || status == stack)
        return;
    if (stack != nullptr) {
        if (stack->getparent() == nullptr)
            stack->setparent(KXdispatcher);
        stack->openrect(stack->getrect(), WM_OWN_MODE, nullptr, 0, 0);
    }
    KXStack *from = KXdefaultstackptr != nullptr ? KXdefaultstackptr : status;
    status->openrect(from->getrect(), WM_MODELESS, nullptr, 0, 0);
}

} // namespace

IO_stat hc_importbytes(char *name, const char *path, const uint8_t *bytes, size_t length, KXStack *&stack)
{
    stack = nullptr;
    std::unique_ptr<KXHcstak> stak(new (std::nothrow) KXHcstak);
    if (stak == nullptr) {
        delete[] name;
        return IO_ERROR;
    }
    const char *given = name != nullptr ? name : "";
    stak->name = given;
    stak->addlog("Loading stack %s...", given);
    stak->rasterbudget =
        RASTER_FLOOR + std::min(length, (SIZE_MAX - RASTER_FLOOR) / RASTER_PER_BYTE) * RASTER_PER_BYTE;

    size_t firstline = stak->log.size();

    IO_stat stat = stak->read(bytes, length, path);
    if (stat == IO_NORMAL) {
        stack = stak->build();
        if (stack == nullptr)
            stat = IO_ERROR;
    }
    delete[] name;

    // The log keeps its lines without the last line end, as a text of lines.
    std::string text = stak->log;
    bool grew = text.size() > firstline;
    stak.reset();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    delete[] KXhcstat;
    KXhcstat = new char[text.size() + 1];
    memcpy(KXhcstat, text.c_str(), text.size() + 1);

    if (stack != nullptr && path != nullptr)
        importedstacks.push_back(
            KXHcimported{path, stack, stack->getname() != nullptr ? stack->getname() : ""});
    if (grew && !KXlockerrors)
        showstatus(stack);
    return stat;
}

bool hc_isstack(const uint8_t *bytes, size_t length)
{
    std::unique_ptr<KXHcstak> stak(new (std::nothrow) KXHcstak);
    return stak != nullptr && stak->recognise(bytes, length);
}

KXStack *hc_imported(const char *path)
{
    if (path == nullptr || KXdispatcher == nullptr)
        return nullptr;
    KXStack *found = nullptr;
    // Entries whose stack is no longer a loaded main stack of its name are dropped on the way.
    for (auto i = importedstacks.begin(); i != importedstacks.end();) {
        bool loaded = false;
        for (KXStack *s : KXRing(KXdispatcher->getstacks()))
            if (s == i->stack) {
                loaded = s->getname() != nullptr && i->name == s->getname();
                break;
            }
        if (!loaded) {
            i = importedstacks.erase(i);
            continue;
        }
        if (found == nullptr && i->path == path)
            found = i->stack;
        ++i;
    }
    return found;
}

IO_stat hc_import(char *name, const char *path, IO_header *stream, KXStack *&stack)
{
    stack = nullptr;
    int64_t start = stream != nullptr ? KXS_tell(stream) : -1;
    uint64_t size = stream != nullptr ? KXS_fsize(stream) : 0;
    if (start < 0 || uint64_t(start) > size || size - uint64_t(start) > 0x7FFFFFFFu) {
        delete[] name;
        return IO_ERROR;
    }
    uint32_t length = uint32_t(size - uint64_t(start));
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length + 1]);
    if (bytes == nullptr) {
        delete[] name;
        return IO_ERROR;
    }
    uint32_t count = length;
    if (length != 0 && (KXS_read(bytes.get(), 1, count, stream) != IO_NORMAL || count != length)) {
        delete[] name;
        return IO_ERROR;
    }
    return hc_importbytes(name, path, bytes.get(), length, stack);
}

void KXHcstak::addlog(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log += buffer;
    log += '\n';
}

// ---- containers ----

IO_stat KXHcstak::read(const uint8_t *bytes, size_t length, const char *path)
{
    KXHcbytes file(bytes, length);
    KXHcbytes fork, rsrc;
    bool container = true;
    if (file.u32(4) == fourcc("STAK")) {
        fork = file;
        container = false;
    } else if (file.u8(0) != 0 || file.u8(74) != 0 || file.u8(82) != 0) {
        if (decodebinhex(bytes, length, fork, rsrc) != IO_NORMAL)
            return IO_ERROR;
        binhex = true;
    } else {
        // MacBinary: a 128-byte header, the data fork, the resource fork at the next multiple
        // of 128.
        if (length < 128 || file.u32(65) != fourcc("STAK"))
            return IO_ERROR;
        size_t end = std::min<size_t>(file.zero(2), 2 + 63);
        name = std::string((const char *)bytes + 2, end - 2);
        uint32_t datalength = file.u32(83);
        uint32_t rsrclength = file.u32(87);
        if (!file.has(128, datalength))
            return IO_ERROR;
        fork = file.from(128, datalength);
        if (rsrclength != 0) {
            size_t at = 128 + ((size_t(datalength) + 127) / 128) * 128;
            if (!file.has(at, rsrclength))
                return IO_ERROR;
            rsrc = file.from(at, rsrclength);
        }
    }

    if (readblocks(fork) != IO_NORMAL)
        return IO_ERROR;
    makecardorder();

    KXHcbmap::iconx = KXHcbmap::icony = KXHcbmap::cursorx = KXHcbmap::cursory = 0;
    if (container) {
        if (rsrc.n != 0)
            readresources(rsrc, true);
    } else if (path != nullptr) {
        // The fork of the file itself ("NAME.rsrc" or an AppleDouble file), else the side file
        // named without the stack's extension ("STEM.rsrc").
        std::string side;
        if (KXS_loadresfile(path, side) != nullptr || side.empty())
            KXS_loadstemresfile(path, side);
        if (!side.empty())
            readresources(KXHcbytes((const uint8_t *)side.data(), side.size()), false);
    }
    return IO_NORMAL;
}

bool KXHcstak::recognise(const uint8_t *bytes, size_t length)
{
    KXHcbytes file(bytes, length);
    if (file.u32(4) == fourcc("STAK"))
        return true;
    if (file.u8(0) != 0 || file.u8(74) != 0 || file.u8(82) != 0) {
        // A BinHex text: its header names the file type; a text without the tag fails at once.
        KXHcbytes fork, rsrc;
        return decodebinhex(bytes, length, fork, rsrc) == IO_NORMAL;
    }
    return length >= 128 && file.u32(65) == fourcc("STAK");
}

IO_stat KXHcstak::decodebinhex(const uint8_t *bytes, size_t length, KXHcbytes &fork, KXHcbytes &rsrc)
{
    // The tag is looked for in a copy of the first 255 bytes, so the data itself stays whole.
    char head[256];
    size_t headlength = std::min<size_t>(length, 255);
    memcpy(head, bytes, headlength);
    head[headlength] = '\0';
    const char *tag = strstr(head, "BinHex");
    if (tag == nullptr)
        return IO_ERROR;
    size_t at = size_t(tag - head);
    while (at < length && bytes[at] != ':' && bytes[at] != 0)
        at++;
    if (at >= length || bytes[at] != ':')
        return IO_ERROR;
    at++;

    static const char alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    int8_t values[256];
    memset(values, 0, sizeof values);
    for (int i = 0; i < 64; i++)
        values[uint8_t(alphabet[i])] = int8_t(i);

    // Six bits a character, then the run-length expansion, bounded by the file's size.
    size_t limit = length > (SIZE_MAX - 65536) / BINHEX_GROWTH ? SIZE_MAX : length * BINHEX_GROWTH + 65536;
    std::vector<uint8_t> &out = decoded;
    out.clear();
    uint32_t bits = 0;
    int nbits = 0;
    bool marker = false;    // a 0x90 was read: the next byte is its count
    bool literal90 = false; // the last byte written was a literal 0x90
    bool havelast = false;
    uint8_t last = 0;
    size_t need = SIZE_MAX; // the whole length, once the header has been read
    for (size_t i = at; i < length && bytes[i] != ':' && out.size() < need; i++) {
        uint8_t c = bytes[i];
        if (c == '\r' || c == '\n')
            continue;
        bits = (bits << 6) | uint8_t(values[c]);
        nbits += 6;
        if (nbits < 8)
            continue;
        nbits -= 8;
        uint8_t b = uint8_t(bits >> nbits);
        bits &= (1u << nbits) - 1;

        size_t copies = 0;
        uint8_t value = b;
        if (marker) {
            marker = false;
            if (b == 0) {
                value = 0x90;
                copies = 1;
                literal90 = true;
            } else if (havelast) {
                value = last;
                copies = literal90 ? (b <= 1 ? 1 : size_t(b) - 1) : size_t(b) - 1;
                literal90 = false;
            }
        } else if (b == 0x90) {
            marker = true;
            continue;
        } else {
            copies = 1;
            literal90 = false;
        }
        if (copies > limit - out.size())
            return IO_ERROR;
        // Growth by doubling stops at what the header's lengths (once read) or the text's
        // bound allow, so the buffer never takes much more than the decoded data.
        if (copies > out.capacity() - out.size()) {
            size_t bound = std::min(need, limit);
            size_t want = std::max(out.size() + copies, std::min(out.capacity() * 2, bound));
            out.reserve(std::max<size_t>(want, 4096));
        }
        out.insert(out.end(), copies, value);
        if (copies != 0) {
            last = value;
            havelast = true;
        }
        // The header gives the lengths: nothing beyond them is needed.
        if (need == SIZE_MAX && !out.empty() && out.size() >= size_t(out[0]) + 22) {
            size_t n = out[0];
            KXHcbytes h(out.data(), out.size());
            uint64_t total = uint64_t(n) + 22 + h.u32(n + 12) + 2 + h.u32(n + 16) + 2;
            need = total > limit ? limit : size_t(total);
        }
    }

    KXHcbytes data(out.data(), out.size());
    if (out.empty())
        return IO_ERROR;
    size_t n = out[0];
    if (!data.has(n + 2, 20) || data.u32(n + 2) != fourcc("STAK"))
        return IO_ERROR;
    name = std::string((const char *)out.data() + 1, n);
    uint32_t datalength = data.u32(n + 12);
    uint32_t rsrclength = data.u32(n + 16);
    if (!data.has(n + 22, datalength))
        return IO_ERROR;
    fork = data.from(n + 22, datalength);
    size_t rsrcat = n + 22 + size_t(datalength) + 2;
    if (rsrclength != 0) {
        if (!data.has(rsrcat, rsrclength))
            return IO_ERROR;
        rsrc = data.from(rsrcat, rsrclength);
    }
    return IO_NORMAL;
}

// ---- blocks ----

IO_stat KXHcstak::readblocks(const KXHcbytes &fork)
{
    size_t at = 0;
    bool first = true;
    for (;;) {
        if (!fork.has(at, 8))
            return IO_ERROR;
        uint32_t type = fork.u32(at + 4);
        // The top bits of the size word carry flags.
        size_t size = fork.u32(at) & 0x00FFFFFFu;
        if (fork.u8(at + 4) == 0xFF && fork.u8(at + 5) == 0xFF && fork.u8(at + 6) == 'S' &&
            fork.u8(at + 7) == 'T')
            size = 512;
        if (size < 8 || !fork.has(at, size))
            return IO_ERROR;
        KXHcbytes block = fork.from(at, size);
        at += size;
        // The stack block comes first: it gives the format level the others are read by.
        if (first && type != fourcc("STAK"))
            return IO_ERROR;
        first = false;
        if (type == fourcc("TAIL"))
            return IO_NORMAL;
        if (!readblock(type, block))
            return IO_ERROR;
    }
}

bool KXHcstak::readblock(uint32_t type, const KXHcbytes &block)
{
    if (type == fourcc("STAK")) {
        uint8_t v = block.u8(108);
        if (v > 2)
            return false;
        level = v == 0 ? 1 : v;
        height = block.s16(440);
        width = block.s16(442);
        if (level == 1 || width <= 0 || height <= 0) {
            width = 512;
            height = 342;
        }
        firstbkgd = block.u32(40);
        if (block.n > 1536)
            script = convert_script(block.cstring(1536));
        return true;
    }
    if (type == fourcc("LIST")) {
        entrysize = block.u16(level == 1 ? 24 : 28);
        // The page list, entries of a page id and a card count. A level-1 list has no card count
        // at 24, so everything after it, the page list too, comes four bytes earlier.
        size_t first = level == 1 ? 44 : 48;
        listpages.clear();
        uint32_t count = block.u32(16);
        for (uint32_t i = 0; i < count && block.has(first + size_t(i) * 6, 6); i++)
            listpages.push_back(block.u32(first + size_t(i) * 6));
        return true;
    }
    if (type == fourcc("PAGE")) {
        pages.push_back(Page{block.u32(8), std::vector<uint8_t>(block.p, block.p + block.n)});
        return true;
    }
    if (type == fourcc("FTBL")) {
        uint16_t count = block.u16(18);
        size_t at = 24;
        for (uint16_t i = 0; i < count && block.has(at, 2); i++) {
            KXHcfont font{block.s16(at), block.cstring(at + 2)};
            size_t end = block.zero(at + 2) + 1;
            at = end + ((end - at) & 1);
            fonts.push_back(font);
        }
        return true;
    }
    if (type == fourcc("STBL")) {
        uint16_t count = block.u16(18);
        for (uint16_t i = 0; i < count && block.has(26 + size_t(i) * 24, 24); i++) {
            size_t at = 26 + size_t(i) * 24;
            styles.push_back(KXHcstyle{block.s16(at), block.s16(at + 10), convert_style(block.u16(at + 12)),
                                       block.s16(at + 14)});
        }
        return true;
    }
    if (type == fourcc("CARD")) {
        std::unique_ptr<KXHccard> card(new KXHccard);
        if (!card->parse(*this, block, true))
            return false;
        cards.push_back(std::move(card));
        return true;
    }
    if (type == fourcc("BKGD")) {
        std::unique_ptr<KXHcbkgd> bkgd(new KXHcbkgd);
        if (!bkgd->parse(*this, block, false))
            return false;
        bkgds.push_back(std::move(bkgd));
        return true;
    }
    if (type == fourcc("BMAP")) {
        std::unique_ptr<KXHcbmap> bmap(new KXHcbmap);
        if (!bmap->parse(*this, block))
            return false;
        bmaps.push_back(std::move(bmap));
        return true;
    }
    static const char *const skipped[] = {"MAST", "FREE", "PRNT", "PRST", "PRFT"};
    for (const char *s : skipped)
        if (type == fourcc(s))
            return true;
    addlog("Error: unknown section type -> %x", type);
    // In a BinHex text an unknown block means the decoding went wrong.
    return !binhex;
}

// The card order: the pages in the order of the page list (a page it does not name follows in
// file order), each page's entries up to the first zero id. A level-1 page list is taken only
// when it names every page of the file once: otherwise the pages keep their file order.
void KXHcstak::makecardorder()
{
    std::vector<const Page *> order;
    std::vector<bool> taken(pages.size(), false);
    // The pages of each id in file order, and how many of them the list has taken.
    std::unordered_map<uint32_t, std::pair<std::vector<size_t>, size_t>> byid;
    for (size_t i = 0; i < pages.size(); i++)
        byid[pages[i].id].first.push_back(i);
    for (uint32_t id : listpages) {
        auto found = byid.find(id);
        if (found == byid.end() || found->second.second == found->second.first.size())
            continue;
        size_t i = found->second.first[found->second.second++];
        taken[i] = true;
        order.push_back(&pages[i]);
    }
    if (level == 1 && (order.size() != pages.size() || listpages.size() != pages.size())) {
        order.clear();
        taken.assign(pages.size(), false);
    }
    for (size_t i = 0; i < pages.size(); i++)
        if (!taken[i])
            order.push_back(&pages[i]);

    cardids.clear();
    marks.clear();
    if (entrysize == 0)
        return;
    for (const Page *page : order) {
        KXHcbytes bytes(page->bytes.data(), page->bytes.size());
        for (size_t k = 0;; k++) {
            size_t at = 24 + k * entrysize;
            if (at + 4 >= bytes.n)
                break;
            uint32_t id = bytes.u32(at);
            if (id == 0)
                break;
            cardids.push_back(id);
            marks.push_back((bytes.u8(at + 4) & 0x10) != 0);
        }
    }
}

// ---- resource fork ----

void KXHcstak::readresources(const KXHcbytes &fork, bool container)
{
    KXResourceMap map;
    if (!map.read((const char *)fork.p, fork.n))
        return;
    for (const KXResource &r : map.resources) {
        KXHcbytes data((const uint8_t *)r.data.data(), r.data.size());
        // An icon or cursor shorter than its image is dropped: every resource claims its bytes
        // of the fork, so the images made stay in proportion to the file, however many
        // references a damaged map holds.
        if (r.type == fourcc("ICON")) {
            if (data.n < 128)
                continue;
            std::unique_ptr<KXHcbmap> icon(new KXHcbmap);
            icon->icon(r.id, r.name, data);
            raiseid(uint32_t(uint16_t(r.id)));
            icons.push_back(std::move(icon));
        } else if (r.type == fourcc("CURS")) {
            if (data.n < 68)
                continue;
            std::unique_ptr<KXHcbmap> cursor(new KXHcbmap);
            cursor->cursor(r.id, r.name, data);
            raiseid(uint32_t(uint16_t(r.id)));
            cursors.push_back(std::move(cursor));
        } else if (r.type == fourcc("snd ")) {
            std::unique_ptr<KXHcsnd> sound(new KXHcsnd);
            if (sound->import(*this, r.id, r.name, data))
                sounds.push_back(std::move(sound));
        } else if (container) {
            char type[5] = {char(r.type >> 24), char(r.type >> 16), char(r.type >> 8), char(r.type), 0};
            addlog("Not converting %4.4s id %5d \"%s\"", type, r.id, r.name.c_str());
        }
    }
}

// ---- lookups ----

const char *KXHcstak::getfont(int16_t fontid) const
{
    for (; fontsindexed < fonts.size(); fontsindexed++)
        fontindex.emplace(fonts[fontsindexed].id, fontsindexed);
    auto found = fontindex.find(fontid);
    return found != fontindex.end() ? fonts[found->second].name.c_str() : nullptr;
}

void KXHcstak::getatts(uint16_t styleid, const char *&font, int16_t &size, uint16_t &style) const
{
    for (; stylesindexed < styles.size(); stylesindexed++)
        styleindex.emplace(uint16_t(styles[stylesindexed].id), stylesindexed);
    auto found = styleindex.find(styleid);
    if (found != styleindex.end()) {
        const KXHcstyle &s = styles[found->second];
        font = s.fontid == -1 ? nullptr : getfont(s.fontid);
        size = s.size;
        style = s.style;
        return;
    }
    font = nullptr;
    size = -1;
    style = 85;
}

KXHcbkgd *KXHcstak::getbkgd(uint32_t id) const
{
    for (; bkgdsindexed < bkgds.size(); bkgdsindexed++)
        bkgdindex.emplace(bkgds[bkgdsindexed]->id, bkgds[bkgdsindexed].get());
    auto found = bkgdindex.find(id);
    return found != bkgdindex.end() ? found->second : nullptr;
}

void KXHcstak::indexbmaps() const
{
    for (; bmapsindexed < bmaps.size(); bmapsindexed++)
        if (bmaps[bmapsindexed] != nullptr &&
            !bmapindex.emplace(bmaps[bmapsindexed]->id, bmapsindexed).second)
            bmapdups = true;
}

KXHcbmap *KXHcstak::getbmap(uint32_t id) const
{
    indexbmaps();
    auto found = bmapindex.find(id);
    return found != bmapindex.end() ? bmaps[found->second].get() : nullptr;
}

std::unique_ptr<KXHcbmap> KXHcstak::removebmap(uint32_t id)
{
    indexbmaps();
    auto found = bmapindex.find(id);
    if (found == bmapindex.end())
        return nullptr;
    std::unique_ptr<KXHcbmap> taken = std::move(bmaps[found->second]);
    bmapindex.erase(found);
    // A later bitmap of the same id takes the place of the one taken.
    for (size_t i = 0; bmapdups && i < bmapsindexed; i++)
        if (bmaps[i] != nullptr && bmaps[i]->id == id) {
            bmapindex.emplace(id, i);
            break;
        }
    return taken;
}

uint32_t KXHcstak::geticon(int16_t hcid) const
{
    // HyperCard's standard icons and the engine's icons that stand for them.
    static const int16_t hc_icons[] = {24694, 2002, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007};
    static const uint16_t kx_icons[] = {330, 361, 344, 344, 379, 379, 342, 343, 359, 335};
    if (hcid == 0)
        return 0;
    for (; iconsindexed < icons.size(); iconsindexed++)
        iconindex.emplace(icons[iconsindexed]->id, iconsindexed);
    if (iconindex.count(uint32_t(uint16_t(hcid))) != 0)
        return uint32_t(uint16_t(hcid));
    for (size_t i = 0; i < sizeof hc_icons / sizeof hc_icons[0]; i++)
        if (hc_icons[i] == hcid)
            return kx_icons[i];
    return 330;
}

std::string KXHc_stackname(const std::string &name)
{
    return lastcomponent(name.c_str());
}
