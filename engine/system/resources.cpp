// Resource forks in side files: the classic fork layout read and written in memory, and the
// services that open a file's fork, change it and write it back.
#include "resources.h"

#include "files.h"

#include "paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The header is four 32-bit words: data offset, map offset, data length, map length. With the
// reserved block after it, write puts the data area at byte 16 + 240 = 256.
const size_t kHeader = 16;
const size_t kReserved = 240;
const size_t kMapHeader = 28; // header copy, next map, file reference, attributes, two offsets
// A type entry is the type (4 bytes), its resource count less one (2) and the offset of its
// reference list (2).
const size_t kTypeEntry = 8;
// A reference entry is the id (2 bytes), name offset (2), attributes (1), data offset (3) and four
// more bytes that read skips and write fills with zeros.
const size_t kRefEntry = 12;
// A reference entry keeps its data offset in three bytes, so no resource may start beyond this.
const uint32_t kMaxDataOffset = 0xFFFFFF;

// Reads a big-endian word. The caller must already have checked that four bytes are there; each
// byte is widened first, so a high top byte is not shifted into a sign bit.
uint32_t get32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t get16(const unsigned char *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// Appends the high byte first, so that get32 reads back the same value on a machine of either byte
// order.
void put32(std::string &s, uint32_t v)
{
    s += char(v >> 24);
    s += char(v >> 16);
    s += char(v >> 8);
    s += char(v);
}

void put16(std::string &s, uint16_t v)
{
    s += char(v >> 8);
    s += char(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The fork layout

bool KXResourceMap::read(const char *bytes, size_t length)
{
    // The object is emptied first and filled only after the last check, so a false result leaves
    // an empty map and never a half-read one.
    resources.clear();
    attributes = 0;
    reserved.clear();
    const unsigned char *f = reinterpret_cast<const unsigned char *>(bytes);
    if (length < kHeader)
        return false;
    // The words are held in 64 bits so that an offset plus a length cannot wrap round and pass the
    // check. The smallest map is 30 bytes: its 28-byte header and the type count.
    uint64_t dataoff = get32(f), mapoff = get32(f + 4), datalen = get32(f + 8), maplen = get32(f + 12);
    if (dataoff + datalen > length || mapoff + maplen > length || maplen < kMapHeader + 2)
        return false;
    const unsigned char *data = f + dataoff;
    const unsigned char *map = f + mapoff;
    uint32_t typelist = get16(map + 24);
    uint32_t namelist = get16(map + 26);
    if (typelist + 2 > maplen)
        return false;
    // The count is stored less one, so an empty map holds 0xFFFF: 65535 + 1, cut to 16 bits, is 0
    // types.
    uint32_t ntypes = (get16(map + typelist) + 1) & 0xFFFF;
    if (typelist + 2 + uint64_t(ntypes) * kTypeEntry > maplen)
        return false;
    // Every resource's reference entry must come from the map, its length word and bytes from
    // the data area and its name from the fork: overlapping entries cannot claim more than these
    // hold in total, so what is built stays in proportion to the fork however its entries share.
    uint64_t entries = 0;
    for (uint32_t t = 0; t < ntypes; t++)
        entries += get16(map + typelist + 2 + t * kTypeEntry + 4) + 1u;
    // This also bounds the reserve below, since no more entries are set aside than the map has
    // room for.
    if (entries * kRefEntry > maplen)
        return false;
    uint64_t claimed = 0;
    uint64_t named = 0;
    std::vector<KXResource> found;
    found.reserve(size_t(entries));
    for (uint32_t t = 0; t < ntypes; t++) {
        const unsigned char *entry = map + typelist + 2 + t * kTypeEntry;
        uint32_t type = get32(entry);
        uint32_t count = get16(entry + 4) + 1u;
        // The offset of a reference list counts from the start of the type list, not of the map.
        // With one type the first list is at 2 + 8 = 10.
        uint64_t refs = uint64_t(typelist) + get16(entry + 6);
        if (refs + uint64_t(count) * kRefEntry > maplen)
            return false;
        for (uint32_t r = 0; r < count; r++) {
            const unsigned char *ref = map + refs + r * kRefEntry;
            KXResource res;
            res.type = type;
            // Ids are signed: a stored 0xFFFF is the id -1.
            res.id = int16_t(get16(ref));
            uint16_t nameoff = get16(ref + 2);
            res.attributes = ref[4];
            uint32_t at = uint32_t(ref[5]) << 16 | uint32_t(ref[6]) << 8 | ref[7];
            // The length word must lie inside the data area before it can be read; the bytes after
            // it are checked once the size is known.
            if (uint64_t(at) + 4 > datalen)
                return false;
            uint32_t size = get32(data + at);
            // Two entries that share one 100-byte resource claim 2 * 104 = 208 bytes, so a data
            // area of 104 bytes is refused.
            claimed += 4 + uint64_t(size);
            if (uint64_t(at) + 4 + size > datalen || claimed > datalen)
                return false;
            res.data.assign(reinterpret_cast<const char *>(data + at + 4), size);
            // 0xFFFF marks a resource without a name. Other offsets count from the start of the
            // name list, where a length byte comes before the characters.
            if (nameoff != 0xFFFF) {
                uint64_t n = uint64_t(namelist) + nameoff;
                // The order of the tests matters: the length byte at n may be read only once n is
                // known to be inside the map.
                if (n >= maplen || n + 1 + map[n] > maplen)
                    return false;
                named += 1 + uint64_t(map[n]);
                if (named > length)
                    return false;
                res.name.assign(reinterpret_cast<const char *>(map + n + 1), map[n]);
            }
            found.push_back(std::move(res));
        }
    }
    resources = std::move(found);
    attributes = get16(map + 22);
    // The block is kept only when the data starts at byte 256 or later, which leaves room for all
    // 240 bytes; write puts it back unchanged.
    if (dataoff >= kHeader + kReserved)
        reserved.assign(bytes + kHeader, kReserved);
    return true;
}

// Builds the data area, type list, reference lists and names as separate strings, then joins them
// once their sizes are known. The fork is assigned only after the last check, so a false result
// leaves the caller's string as it was.
bool KXResourceMap::write(std::string &fork) const
{
    std::vector<uint32_t> order = types();
    std::string data;
    std::vector<uint32_t> offsets(resources.size());
    // Resources are written type by type, so each reference list is one run.
    std::vector<size_t> sorted;
    // Types come in order of first appearance, and resources of one type keep their order among
    // themselves. The type list and the references below both rely on this order.
    for (uint32_t t : order)
        for (size_t i = 0; i < resources.size(); i++)
            if (resources[i].type == t)
                sorted.push_back(i);
    for (size_t i : sorted) {
        // The start must fit in three bytes, and the area with this length word and data must fit
        // in 32 bits. The first test keeps the subtraction in the second from going below zero.
        if (data.size() > kMaxDataOffset || resources[i].data.size() > UINT32_MAX - 4 - data.size())
            return false;
        offsets[i] = uint32_t(data.size());
        put32(data, uint32_t(resources[i].data.size()));
        data += resources[i].data;
    }
    std::string names;
    std::string refs;
    std::string typelist;
    // The reference lists follow the type entries. With two types the first list is at 2 + 16 =
    // 18, and if it has three resources the second is at 18 + 36 = 54.
    size_t refstart = 2 + order.size() * kTypeEntry;
    // With no types the subtraction wraps and stores 0xFFFF, which read turns back into 0.
    put16(typelist, uint16_t(order.size() - 1));
    size_t k = 0;
    for (uint32_t t : order) {
        size_t first = k;
        while (k < sorted.size() && resources[sorted[k]].type == t)
            k++;
        size_t at = refstart + first * kRefEntry;
        if (at > 0xFFFF)
            return false;
        put32(typelist, t);
        put16(typelist, uint16_t(k - first - 1));
        put16(typelist, uint16_t(at));
    }
    for (size_t i : sorted) {
        const KXResource &r = resources[i];
        put16(refs, uint16_t(r.id));
        if (r.name.empty()) {
            put16(refs, 0xFFFF);
        } else {
            // A name may start at 0xFFFE at the latest, because 0xFFFF in this field means no
            // name.
            if (names.size() > 0xFFFE)
                return false;
            put16(refs, uint16_t(names.size()));
            // The length goes into one byte, so a longer name is cut to 255 bytes.
            size_t n = r.name.size() > 255 ? 255 : r.name.size();
            names += char(n);
            names.append(r.name, 0, n);
        }
        refs += char(r.attributes);
        refs += char(offsets[i] >> 16);
        refs += char(offsets[i] >> 8);
        refs += char(offsets[i]);
        put32(refs, 0);
    }
    size_t namelist = kMapHeader + typelist.size() + refs.size();
    // This limit also keeps the counts stored above within 16 bits. For a single type, 28 + 2 + 8
    // + 12 * 5458 = 65534 fits, so 5458 resources are the most it can have.
    if (namelist > 0xFFFF)
        return false;
    std::string map;
    map.append(kHeader, '\0'); // the header's copy, filled in below
    // Six zero bytes for the next map and the file reference bring the attributes to byte 22, the
    // type list offset to 24 and the name list offset to 26, where read looks for them.
    put32(map, 0);
    put16(map, 0);
    put16(map, attributes);
    put16(map, uint16_t(kMapHeader));
    put16(map, uint16_t(namelist));
    map += typelist;
    map += refs;
    map += names;
    uint64_t total = kHeader + kReserved + data.size() + map.size();
    if (total > UINT32_MAX)
        return false;
    std::string header;
    put32(header, uint32_t(kHeader + kReserved));
    put32(header, uint32_t(kHeader + kReserved + data.size()));
    put32(header, uint32_t(data.size()));
    put32(header, uint32_t(map.size()));
    // The map begins with a copy of the header, which can be made only now that the lengths of the
    // data and the map are known. The replacement has the same 16 bytes, so nothing moves.
    map.replace(0, kHeader, header);
    fork = header;
    // A reserved block of any other size, such as the empty one of a new map, is written as zeros,
    // so that the data still starts at byte 256.
    if (reserved.size() == kReserved)
        fork += reserved;
    else
        fork.append(kReserved, '\0');
    fork += data;
    fork += map;
    return true;
}

std::vector<uint32_t> KXResourceMap::types() const
{
    std::vector<uint32_t> order;
    for (const KXResource &r : resources) {
        bool seen = false;
        for (uint32_t t : order)
            if (t == r.type)
                seen = true;
        if (!seen)
            order.push_back(r.type);
    }
    return order;
}

// Gives the index of the first match or -1. The index is good only until resources are added or
// removed.
int KXResourceMap::find(uint32_t type, int16_t id) const
{
    for (size_t i = 0; i < resources.size(); i++)
        if (resources[i].type == type && resources[i].id == id)
            return int(i);
    return -1;
}

// The comparison is exact, byte for byte, and resources without a name never match, not even for
// an empty name.
int KXResourceMap::findname(uint32_t type, const std::string &name) const
{
    for (size_t i = 0; i < resources.size(); i++)
        if (resources[i].type == type && !resources[i].name.empty() && resources[i].name == name)
            return int(i);
    return -1;
}

namespace
{

// A decimal number at the start of the text (after spaces and a sign, as a base-10 conversion
// reads it), cut to 16 bits.
bool leadingid(const std::string &text, int16_t &id)
{
    const char *s = text.c_str();
    char *end = nullptr;
    errno = 0;
    // Characters after the number are ignored, so "12abc" gives 12. Only the low 16 bits are kept:
    // 65537 becomes 1 and 40000 becomes -25536.
    long long v = strtoll(s, &end, 10);
    // No digits were found, so the text is no number; id is left as the caller set it.
    if (end == s)
        return false;
    id = int16_t(uint16_t(uint64_t(v)));
    return true;
}

} // namespace

int KXResourceMap::findnamed(uint32_t type, const std::string &idorname) const
{
    int16_t id = 0;
    // Text that starts with a number is taken as an id only. "128 icons" looks for id 128, and its
    // name is not tried even when that id is missing.
    if (leadingid(idorname, id))
        return find(type, id);
    return findname(type, idorname);
}

void KXResourceMap::add(const KXResource &resource)
{
    // The new resource goes after the last one of its type, or at the end when the type is new.
    // Ids are not compared here, so a caller that means to replace a resource removes the old one
    // first.
    size_t at = resources.size();
    for (size_t i = 0; i < resources.size(); i++)
        if (resources[i].type == resource.type)
            at = i + 1;
    resources.insert(resources.begin() + long(at), resource);
    if (resources[at].name.size() > 255)
        resources[at].name.resize(255);
}

void KXResourceMap::remove(int index)
{
    // An index out of range, such as the -1 of a failed find, is ignored.
    if (index >= 0 && size_t(index) < resources.size())
        resources.erase(resources.begin() + index);
}

int16_t KXResourceMap::unusedid(uint32_t type) const
{
    // Tries 128 to 32767 first, then -1 down to -32768, and never offers 1 to 127. With 128 and
    // 129 taken the result is 130. The 32-bit counter lets both loops pass the 16-bit limits and
    // end.
    for (int32_t id = 128; id <= INT16_MAX; id++)
        if (find(type, int16_t(id)) < 0)
            return int16_t(id);
    for (int32_t id = -1; id >= INT16_MIN; id--)
        if (find(type, int16_t(id)) < 0)
            return int16_t(id);
    // Every id tried is taken; KXS_setresource also uses 0 for no id.
    return 0;
}

uint32_t KXS_restype(const std::string &text)
{
    uint32_t type = 0;
    // Short text is padded with spaces and longer text cut to four bytes: "ABC" gives 0x41424320.
    // The cast to uint8_t keeps a byte above 127 from spreading its sign over the other bytes.
    for (size_t i = 0; i < 4; i++)
        type = type << 8 | (i < text.size() ? uint8_t(text[i]) : uint8_t(' '));
    return type;
}

std::string KXS_resattrletters(uint8_t attributes)
{
    // The order of the rows fixes the order of the letters, so a resource that is both locked and
    // purgeable gives "UL".
    static const struct {
        char letter;
        uint8_t bit;
    } letters[] = {{'S', RA_SYSHEAP},   {'U', RA_PURGEABLE}, {'L', RA_LOCKED},
                   {'P', RA_PROTECTED}, {'R', RA_PRELOAD},   {'C', RA_CHANGED}};
    std::string s;
    for (const auto &l : letters)
        if (attributes & l.bit)
            s += l.letter;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Forks on disk

namespace
{

// The services return these constant texts, or nullptr for success, so a caller has nothing to
// free.
const char *const CANT_OPEN_FILE = "can't open file";
const char *const CANT_CREATE_FORK = "can't create resource fork";
const char *const CANT_OPEN_MAP = "Can't open resource fork";
const char *const ERROR_OPENING_MAP = "Error opening resource fork";
const char *const CANT_OPEN_FORK = "can't open resource fork";
const char *const ERROR_WRITING = "error writing file";

// The file-system paths of a data file and of its fork's side file and AppleDouble file.
struct ForkPaths {
    std::string data;
    std::string side;
    std::string appledouble;
};

// Resolves a native path naming an existing file (not a folder); false when it names none.
bool forkpaths(const std::string &path, ForkPaths &paths)
{
    // A zero byte inside the path would end the C string early and make it name a different file.
    if (path.empty() || memchr(path.data(), '\0', path.size()) != nullptr)
        return false;
    char *resolved = KXS_resolvepath(path.c_str());
    if (resolved == nullptr)
        return false;
    char *utf = path2utf(resolved);
    paths.data = utf;
    delete[] utf;
    struct stat st;
    // stat follows links, so a link to a folder is refused, and so is one that leads nowhere.
    if (paths.data.empty() || stat(paths.data.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // For /a/b.txt the side file is /a/b.txt.rsrc and the AppleDouble file is /a/._b.txt.
    paths.side = paths.data + ".rsrc";
    size_t slash = paths.data.rfind('/');
    size_t cut = slash == std::string::npos ? 0 : slash + 1;
    paths.appledouble = paths.data.substr(0, cut) + "._" + paths.data.substr(cut);
    return true;
}

// Reads a whole file; false when it cannot be opened or read.
bool readwhole(const std::string &file, std::string &bytes)
{
    bytes.clear();
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The check is made on the open descriptor, so the file tested is the one that is read.
    // Folders and devices are refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal that arrives before any byte was read is no failure; the read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

// The fork's bytes: the side file, else the AppleDouble file's fork, else none (empty). False
// when a file that is there cannot be read.
bool readfork(const ForkPaths &paths, std::string &fork)
{
    fork.clear();
    struct stat st;
    // A side file decides the result even when it is empty. lstat also sees a link that leads
    // nowhere, so that counts as a file that cannot be read and the AppleDouble file is not tried.
    if (lstat(paths.side.c_str(), &st) == 0)
        return readwhole(paths.side, fork);
    if (lstat(paths.appledouble.c_str(), &st) == 0) {
        std::string bytes;
        if (readwhole(paths.appledouble, bytes))
            KXS_appledoublefork(bytes, fork);
    }
    return true;
}

// An empty map in the classic layout.
std::string emptyfork()
{
    std::string fork;
    // The result is 286 bytes: 256 for the header and reserved block, then a 30-byte map with no
    // types.
    KXResourceMap().write(fork);
    return fork;
}

// Opens the file's resource map; with create, a file without one gets an empty map.
const char *openmap(const std::string &path, bool create, ForkPaths &paths, KXResourceMap &map)
{
    if (!forkpaths(path, paths))
        return CANT_OPEN_FILE;
    std::string fork;
    if (!readfork(paths, fork))
        return ERROR_OPENING_MAP;
    // An empty side file is treated like a missing fork, so with create it is replaced by an empty
    // map.
    if (!fork.empty()) {
        if (map.read(fork.data(), fork.size()))
            return nullptr;
        // A fork that is there but is no map is never replaced.
        return create ? CANT_CREATE_FORK : CANT_OPEN_MAP;
    }
    if (!create)
        return CANT_OPEN_MAP;
    // The side file is written at once, so a service that opens with create leaves a .rsrc file
    // behind even if it then only reads or fails.
    if (!KXS_replacefile(paths.side, emptyfork()))
        return CANT_CREATE_FORK;
    map = KXResourceMap();
    return nullptr;
}

// Writes a changed map back; the failure text given, or the one of a map that does not fit.
const char *closemap(const ForkPaths &paths, const KXResourceMap &map, const char *overflow)
{
    std::string fork;
    // The fork is built in memory first, so a map that does not fit leaves the file on disk alone.
    // A map that came from an AppleDouble file is saved to the side file, which readfork prefers
    // from then on.
    if (!map.write(fork))
        return overflow;
    if (!KXS_replacefile(paths.side, fork))
        return ERROR_WRITING;
    return nullptr;
}

} // namespace

const char *KXS_getresources(const std::string &path, const uint32_t *type, std::string &list, bool &listed)
{
    list.clear();
    listed = false;
    ForkPaths paths;
    KXResourceMap map;
    if (const char *error = openmap(path, true, paths, map))
        return error;
    std::vector<uint32_t> order = map.types();
    // Without a type, a map with no resources returns success with listed still false. With a type
    // that has no resources, listed becomes true and the list is empty.
    if (type == nullptr && order.empty())
        return nullptr;
    for (const KXResource &r : map.resources) {
        if (type != nullptr && r.type != *type)
            continue;
        // Each line is type, id, name, data length and attribute letters, such as
        // "ICON,128,logo,2048,UL". The type is appended by length, so a zero byte in it is kept.
        char t[5] = {char(r.type >> 24), char(r.type >> 16), char(r.type >> 8), char(r.type), '\0'};
        list.append(t, 4);
        list += ',';
        list += std::to_string(r.id);
        list += ',';
        list += r.name;
        list += ',';
        list += std::to_string(r.data.size());
        list += ',';
        list += KXS_resattrletters(r.attributes);
        list += '\n';
    }
    if (!list.empty())
        list.pop_back();
    listed = true;
    return nullptr;
}

const char *KXS_getresource(const std::string &path, uint32_t type, const std::string &idorname,
                            std::string &data)
{
    data.clear();
    ForkPaths paths;
    KXResourceMap map;
    if (const char *error = openmap(path, true, paths, map))
        return error;
    int i = map.findnamed(type, idorname);
    if (i < 0)
        return "can't find specified resource";
    // A resource without data is reported as an error, so on success the data is never empty.
    if (map.resources[size_t(i)].data.empty())
        return "can't get resouce length.";
    data = map.resources[size_t(i)].data;
    return nullptr;
}

const char *KXS_setresource(const std::string &path, uint32_t type, const std::string &idtext,
                            const std::string &name, const std::string &letters, const std::string &data)
{
    // Letters count in either case, and characters that stand for no attribute are skipped.
    uint8_t attributes = 0;
    for (char c : letters) {
        switch (c) {
        case 'C':
        case 'c':
            attributes |= RA_CHANGED;
            break;
        case 'L':
        case 'l':
            attributes |= RA_LOCKED;
            break;
        case 'P':
        case 'p':
            attributes |= RA_PROTECTED;
            break;
        case 'R':
        case 'r':
            attributes |= RA_PRELOAD;
            break;
        case 'S':
        case 's':
            attributes |= RA_SYSHEAP;
            break;
        case 'U':
        case 'u':
            attributes |= RA_PURGEABLE;
            break;
        default:
            break;
        }
    }
    // From here on 0 means that no id was given, so the text "0" acts like an empty one.
    int16_t id = 0;
    if (!idtext.empty() && !leadingid(idtext, id))
        id = 0;
    ForkPaths paths;
    KXResourceMap map;
    if (const char *error = openmap(path, true, paths, map))
        return error;
    KXResource resource;
    resource.type = type;
    resource.name = name;
    // An id decides alone which resource is replaced; the name is searched only without an id.
    // With neither, a new resource is added.
    int old = id != 0 ? map.find(type, id) : (name.empty() ? -1 : map.findname(type, name));
    // Empty letters keep the attributes of the replaced resource and add the changed bit. When
    // letters are given, only their bits are set.
    if (letters.empty())
        attributes = uint8_t((old >= 0 ? map.resources[size_t(old)].attributes : 0) | RA_CHANGED);
    if (old >= 0) {
        // This refers into the vector, so the id and name must be taken from it before remove
        // erases the element.
        const KXResource &was = map.resources[size_t(old)];
        if (id == 0)
            id = was.id;
        if (name.empty())
            resource.name = was.name;
        map.remove(old);
    }
    // This is chosen after the old resource is gone and covers both a new resource and a replaced
    // one whose own id was 0.
    if (id == 0)
        id = map.unusedid(type);
    resource.id = id;
    resource.attributes = attributes;
    resource.data = data;
    map.add(resource);
    return closemap(paths, map, "can't add resource");
}

const char *KXS_deleteresource(const std::string &path, uint32_t type, const std::string &idorname)
{
    ForkPaths paths;
    KXResourceMap map;
    if (const char *error = openmap(path, true, paths, map))
        return error;
    int i = map.findnamed(type, idorname);
    if (i < 0)
        return "can't find the resource specified";
    map.remove(i);
    // A map that does not fit and a file that cannot be written give the same text here.
    if (closemap(paths, map, "can't remove the resource specified") != nullptr)
        return "can't remove the resource specified";
    return nullptr;
}

const char *KXS_copyresource(const std::string &source, const std::string &dest, const uint32_t *type,
                             const std::string &idorname, const std::string *newid)
{
    ForkPaths from, to;
    KXResourceMap in, out;
    // The source is opened without create, so a file with no fork is an error and gets no side
    // file. The destination is opened before the resource is looked up, so it may gain an empty
    // map even when the lookup fails.
    if (const char *error = openmap(source, false, from, in))
        return error;
    if (const char *error = openmap(dest, true, to, out))
        return error;
    if (type != nullptr) {
        int i = in.findnamed(*type, idorname);
        if (i < 0)
            return "can't find the resource specified";
        KXResource copy = in.resources[size_t(i)];
        // Without newid the copy keeps its id; a newid that does not start with a number gives id
        // 0.
        if (newid != nullptr) {
            int16_t id = 0;
            if (leadingid(*newid, id))
                copy.id = id;
            else
                copy.id = 0;
        }
        // A resource of the same type and id in the destination is replaced. The two maps are
        // separate objects, so this leaves the source map alone even when both paths name one
        // file.
        int old = out.find(copy.type, copy.id);
        if (old >= 0)
            out.remove(old);
        copy.attributes = RA_CHANGED; // a resource added to a map is marked changed
        out.add(copy);
    } else {
        for (KXResource copy : in.resources) {
            copy.attributes = RA_CHANGED;
            out.add(copy);
        }
    }
    return closemap(to, out, "can't add resource");
}

const char *KXS_loadresfile(const std::string &path, std::string &bytes)
{
    bytes.clear();
    ForkPaths paths;
    if (!forkpaths(path, paths))
        return CANT_OPEN_FILE;
    // The bytes are handed over without being parsed as a map. A file that has no fork gives
    // success and empty bytes.
    if (!readfork(paths, bytes))
        return CANT_OPEN_FORK;
    return nullptr;
}

const char *KXS_loadstemresfile(const std::string &path, std::string &bytes)
{
    bytes.clear();
    ForkPaths paths;
    if (!forkpaths(path, paths))
        return CANT_OPEN_FILE;
    size_t slash = paths.data.rfind('/');
    size_t cut = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = paths.data.rfind('.');
    // A name without an extension, or one that only begins with a point, has no such side file.
    if (dot == std::string::npos || dot <= cut)
        return nullptr;
    std::string side = paths.data.substr(0, dot) + ".rsrc";
    struct stat st;
    if (lstat(side.c_str(), &st) != 0)
        return nullptr;
    if (!readwhole(side, bytes))
        return CANT_OPEN_FORK;
    return nullptr;
}

const char *KXS_saveresfile(const std::string &path, const std::string &bytes)
{
    ForkPaths paths;
    if (!forkpaths(path, paths))
        return CANT_OPEN_FILE;
    // The bytes are written as given, without a check that they form a map.
    if (!KXS_replacefile(paths.side, bytes))
        return ERROR_WRITING;
    return nullptr;
}

void KXS_copyresourcefork(const char *source, const char *destination)
{
    std::string fork;
    // The null tests come first because a std::string cannot be made from a null pointer. A source
    // with no fork leaves the destination's own fork in place.
    if (source == nullptr || destination == nullptr || KXS_loadresfile(source, fork) != nullptr ||
        fork.empty())
        return;
    KXS_saveresfile(destination, fork);
}

bool KXS_appledoublefork(const std::string &bytes, std::string &fork)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes.data());
    // The fixed header is 26 bytes: the magic number, the version, 16 bytes that are not looked
    // at, and the entry count at byte 24.
    if (bytes.size() < 26 || get32(b) != 0x00051607)
        return false;
    uint32_t version = get32(b + 4);
    if (version != 0x00020000 && version != 0x00010000)
        return false;
    uint32_t n = get16(b + 24);
    if (26 + uint64_t(n) * 12 > bytes.size())
        return false;
    for (uint32_t i = 0; i < n; i++) {
        const unsigned char *e = b + 26 + i * 12;
        // An entry is three 32-bit words: its kind, offset and length. Kind 2 is the resource
        // fork, and the first such entry decides the result.
        if (get32(e) != 2)
            continue;
        uint64_t at = get32(e + 4), length = get32(e + 8);
        // The sum is made in 64 bits so that it cannot wrap. On false the caller's fork is left
        // unchanged.
        if (at + length > bytes.size())
            return false;
        fork.assign(bytes, size_t(at), size_t(length));
        return true;
    }
    return false;
}

uint64_t KXS_resforksize(const std::string &file)
{
    struct stat st;
    // As in readfork, a side file hides the AppleDouble file. If it is a link that leads nowhere
    // or not a regular file, the size is 0.
    if (lstat((file + ".rsrc").c_str(), &st) == 0)
        return stat((file + ".rsrc").c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    size_t slash = file.rfind('/');
    size_t cut = slash == std::string::npos ? 0 : slash + 1;
    std::string appledouble = file.substr(0, cut) + "._" + file.substr(cut);
    int fd = open(appledouble.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Only the header and the entry table are read: the fork entry's length, when its bytes lie
    // inside the file.
    uint64_t size = 0;
    unsigned char head[26];
    // fstat refills st with the AppleDouble file's own data; its size is what the fork entry is
    // checked against below.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) && get32(head) == 0x00051607 &&
        (get32(head + 4) == 0x00020000 || get32(head + 4) == 0x00010000)) {
        uint32_t n = get16(head + 24);
        // The 16-bit count keeps this table to at most 65535 * 12 = 786420 bytes.
        std::vector<unsigned char> entries(size_t(n) * 12);
        // A table cut short by the end of the file fails this test and leaves the size at 0.
        if (n != 0 && pread(fd, entries.data(), entries.size(), 26) == ssize_t(entries.size()))
            for (uint32_t i = 0; i < n; i++) {
                const unsigned char *e = entries.data() + i * 12;
                if (get32(e) != 2)
                    continue;
                uint64_t at = get32(e + 4), length = get32(e + 8);
                if (at + length <= uint64_t(st.st_size))
                    size = length;
                // Only the first fork entry counts, as in KXS_appledoublefork; if its bytes run
                // past the end of the file the size stays 0.
                break;
            }
    }
    close(fd);
    return size;
}
