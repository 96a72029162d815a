// Resource forks: typed, numbered resources kept beside a file's data.
//
// This system has no second fork, so a file NAME keeps its resource fork in a side file
// "NAME.rsrc" beside it, holding the fork's bytes exactly as a resource fork holds them (the
// classic layout below). When that side file is missing, the resource-fork entry of an
// AppleDouble file "._NAME" is read instead, as copies from Mac volumes carry them; whatever is
// written goes to "NAME.rsrc".
//
// The classic layout, every number big-endian:
//   header (16 bytes): data offset, map offset, data length, map length (4 bytes each);
//   240 bytes reserved for the system and the application (kept as read, zero when new);
//   data area: per resource a 4-byte length and the bytes;
//   map: a copy of the header (16), next-map handle (4), file reference (2), map attributes (2),
//        offset of the type list from the map (2), offset of the name list from the map (2);
//        type list: number of types minus 1 (2), per type its code (4), number of resources
//        minus 1 (2) and the offset of its reference list from the type list (2);
//        reference lists: per resource its id (2), the offset of its name in the name list
//        (2, -1 for none), its attributes (1), the offset of its data in the data area (3) and
//        a handle (4, zero);
//        name list: length-prefixed names.
// The writer lays a fork out in that order: header, reserved bytes, data in map order, map. An
// empty fork is 286 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Resource attribute bits.
enum {
    RA_SYSHEAP = 0x40,
    RA_PURGEABLE = 0x20,
    RA_LOCKED = 0x10,
    RA_PROTECTED = 0x08,
    RA_PRELOAD = 0x04,
    RA_CHANGED = 0x02,
};

struct KXResource {
    uint32_t type = 0; // four characters, the first the most significant byte
    int16_t id = 0;
    std::string name; // at most 255 bytes; empty: the resource has no name
    uint8_t attributes = 0;
    std::string data;
};

// A resource fork in memory: its resources grouped by type, the types in the order of the map.
class KXResourceMap
{
  public:
    std::vector<KXResource> resources;
    uint16_t attributes = 0; // the map's own attributes
    std::string reserved;    // the 240 bytes after the header

    // Reads a fork; false (the map left empty) when an offset, count or length points outside
    // it, or its resources claim more data than its data area holds, more reference entries
    // than its map holds or more name bytes (copied once per resource) than the whole fork.
    bool read(const char *bytes, size_t length);
    // Lays the map out as a fork; false when it does not fit the layout's offsets (a data area
    // over 16 MB, a map over 64 KB).
    bool write(std::string &fork) const;

    // The types in map order.
    std::vector<uint32_t> types() const;
    // The index of the first resource of the type with that id, or of that exact name; -1.
    int find(uint32_t type, int16_t id) const;
    int findname(uint32_t type, const std::string &name) const;
    // By a call's naming text: a text that begins with a decimal number names the id (cut to
    // 16 bits), any other text the name.
    int findnamed(uint32_t type, const std::string &idorname) const;
    // Adds after the last resource of its type, or as a new last type.
    void add(const KXResource &resource);
    void remove(int index);
    // The lowest id from 128 up that no resource of the type has.
    int16_t unusedid(uint32_t type) const;
};

// The four characters of a type text as a type code (shorter texts are padded with spaces).
uint32_t KXS_restype(const std::string &text);
// The attribute letters of a resource: S, U, L, P, R, C for the bits set, in that order.
std::string KXS_resattrletters(uint8_t attributes);

// The services behind the resource functions and the "resfile:" URLs. Paths are native paths.
// Each returns null on success, else the text that goes into the result; the map or fork is
// left as it was on failure, except that opening a map with creation leaves an empty map behind
// (getResources of a file without resources leaves it an empty one).

// The listing of one type (type non-null) or of all: per resource "TYPE,id,name,size,letters",
// one a line. listed is false when the map has no types at all (the caller leaves the result).
const char *KXS_getresources(const std::string &path, const uint32_t *type, std::string &list, bool &listed);
const char *KXS_getresource(const std::string &path, uint32_t type, const std::string &idorname,
                            std::string &data);
const char *KXS_setresource(const std::string &path, uint32_t type, const std::string &idtext,
                            const std::string &name, const std::string &letters, const std::string &data);
const char *KXS_deleteresource(const std::string &path, uint32_t type, const std::string &idorname);
// One resource (type non-null) or every resource of the source into the destination; newid
// null keeps each resource's own id.
const char *KXS_copyresource(const std::string &source, const std::string &dest, const uint32_t *type,
                             const std::string &idorname, const std::string *newid);
// The whole fork as bytes (empty when the file has none), and its replacement.
const char *KXS_loadresfile(const std::string &path, std::string &bytes);
const char *KXS_saveresfile(const std::string &path, const std::string &bytes);
// The fork in the side file named after the data file with its last extension dropped
// ("Home.stack" gives "Home.rsrc"), as collections of imported stacks name them; empty when
// there is none.
const char *KXS_loadstemresfile(const std::string &path, std::string &bytes);
// Copies the whole resource fork of one file to another (a stack saved under a new name keeps
// its resources); nothing is copied when the source has none or either file cannot be named,
// and nothing is reported.
void KXS_copyresourcefork(const char *source, const char *destination);
// The resource-fork entry (id 2) of an AppleDouble file's bytes; false when they are not one or
// have no such entry.
bool KXS_appledoublefork(const std::string &bytes, std::string &fork);
// The length in bytes of the resource fork of the file at that file-system (UTF-8) path: its side
// file's, else its AppleDouble file's fork entry's; 0 when it has none.
uint64_t KXS_resforksize(const std::string &file);
