// The table of open files and drivers.
#include "openfiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<KXFileNode> &table()
{
    static std::vector<KXFileNode> files;
    return files;
}

bool named(const KXFileNode &node, const char *name, size_t length)
{
    // Lengths are compared first, so memcmp reads only bytes both names have; a length of 0 skips
    // memcmp altogether.
    return node.namelength == length && (length == 0 || memcmp(node.name, name, length) == 0);
}

void closenode(KXFileNode &node)
{
    IO_header *out = node.ohandle;
    // Truncation needs the stream still open, so it comes before the closes. It applies to output
    // without an input handle, written to and not flagged for appending.
    if (out != nullptr && node.ihandle == nullptr && (out->flags & IO_WRITTEN) != 0 &&
        (out->flags & IO_APPEND) == 0)
        KXS_trunc(out);
    if (node.ihandle != nullptr)
        KXS_close(node.ihandle);
    if (out != nullptr && out != node.ihandle)
        KXS_close(out);
    node.ihandle = node.ohandle = nullptr;
    delete[] node.name;
    node.name = nullptr;
}

} // namespace

// A fresh cache (generation 0) never matches.
uint64_t IO_filesgen = 1;

KXFileNode *IO_findfile(const char *name)
{
    std::vector<KXFileNode> &files = table();
    for (size_t i = files.size(); i-- > 0;)
        if (strcmp(files[i].name, name) == 0)
            return &files[i];
    return nullptr;
}

KXFileNode *IO_findfile(const char *name, size_t length)
{
    // A stored name holds no NUL byte, so a name with one has a different length than any.
    std::vector<KXFileNode> &files = table();
    for (size_t i = files.size(); i-- > 0;)
        if (named(files[i], name, length))
            return &files[i];
    return nullptr;
}

KXFileNode *IO_findfileserial(uint64_t serial)
{
    // Serials are unique, each being a fresh value of the rising IO_filesgen, so the search order
    // does not matter here.
    for (KXFileNode &node : table())
        if (node.serial == serial)
            return &node;
    return nullptr;
}

bool IO_closefile(const char *name)
{
    std::vector<KXFileNode> &files = table();
    for (size_t i = files.size(); i-- > 0;)
        if (strcmp(files[i].name, name) == 0) {
            // For update both handles are one stream: close it once.
            if (files[i].ohandle == files[i].ihandle)
                files[i].ohandle = nullptr;
            closenode(files[i]);
            // Later entries shift down one place, so a KXFileNode pointer taken earlier may now
            // show another file; raising IO_filesgen makes cached ones stale.
            files.erase(files.begin() + long(i));
            IO_filesgen++;
            return true;
        }
    return false;
}

void IO_addfile(char *name, uint16_t mode, IO_header *in, IO_header *out, bool textmode)
{
    // Raised before use: with the counter at 1, the first entry gets serial 2. push_back may move
    // the whole table, so the raise also retires cached node pointers.
    IO_filesgen++;
    table().push_back(KXFileNode{name, strlen(name), IO_filesgen, mode, in, out, textmode, false});
}

char *IO_openfilenames()
{
    std::string names;
    for (const KXFileNode &node : table()) {
        if (!names.empty())
            names += '\n';
        names += node.name;
    }
    char *text = new char[names.size() + 1];
    memcpy(text, names.c_str(), names.size() + 1);
    return text;
}

void IO_closeallfiles()
{
    while (!table().empty()) {
        // IO_closefile searches from the end, so it finds this last entry even when an older one
        // shares the name, and each pass shrinks the table by one.
        std::string name = table().back().name;
        IO_closefile(name.c_str());
    }
}
