// The dispatcher's stack-file members: reading the stack-file envelope (and running a file that
// is not a stack as a script), saving a main stack behind a "~" backup, finding stack files
// along the search folders, and loading the first stack of the run.
#include "stackfile.h"

#include "card.h"
#include "dispatch.h"
#include "error.h"
#include "group.h"
#include "hcimport.h"
#include "image.h"
#include "iofile.h"
#include "messagenames.h"
#include "osservices.h"
#include "paths.h"
#include "resources.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "uidc.h"
#include "util.h"
#include "variable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

const char newheader[9] = "ORCH2700";
// Five shell lines (130 bytes) so that the file can be run from a shell, then zero bytes.
const char header[255] = "#!/bin/sh\n"
                         "# Kinetrix 2.4 stack\n"
                         "# The following is not ASCII text,\n"
                         "# so now would be a good time to q out of more\f\n"
                         "exec kx $0 \"$@\"\n";
void (*KXsavebeforeswap)() = nullptr;

namespace
{

const char MARKER[] = "# Kinetrix ";
const uint32_t MARKER_LENGTH = 11;
const uint32_t LEGACY_LENGTH = 255;

// The stacks stored in a standalone's executable: name and offset + 1. Empty in the engine.
struct KXStoredStack {
    const char *name;
    uint32_t offset;
};
const KXStoredStack *storedstacks = nullptr;
uint16_t nstoredstacks = 0;

bool resultisempty()
{
    if (KXresult == nullptr)
        return true;
    const KXVariableValue &v = KXresult->value;
    switch (v.getformat()) {
    case VF_UNDEFINED:
        return true;
    case VF_STRING:
    case VF_BOTH:
        return v.getsvalue().getlength() == 0;
    default:
        return false;
    }
}

// The result as text; empty unless it holds one (the reasons the reader gives are texts).
std::string resulttext()
{
    if (resultisempty() ||
        (KXresult->value.getformat() != VF_STRING && KXresult->value.getformat() != VF_BOTH))
        return std::string();
    const KXString &text = KXresult->value.getsvalue();
    return std::string(text.getstring(), text.getlength());
}

char *newcopy(const std::string &s)
{
    return KXU_newcopy(s.c_str());
}

// The file-system form of a native path ("" when it does not resolve).
std::string fspath(const char *path)
{
    if (path == nullptr || *path == '\0')
        return std::string();
    char *resolved = KXS_resolvepath(path);
    if (resolved == nullptr)
        return std::string();
    char *utf = path2utf(resolved);
    std::string s(utf);
    delete[] utf;
    return s;
}

// A folder, which never opens as a stack file.
bool isfolder(const char *path)
{
    std::string p = fspath(path);
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The permissions of a new stack file: an ordinary file's, read and write as far as the
// file-creation mask allows (the open applies the mask).
const mode_t SAVED_MODE = 0666;

// The place a stack is saved to: the folder of the real file (a stack file that is a link is
// saved through it), held open, and the file's and its backup's names in it. Every step of the
// save names these two entries relative to the folder and never follows a link at them, so a
// link planted under the backup's name (or swapped in while saving) is only ever removed or
// replaced itself, never the file it points to.
struct SavePlace {
    int dir = -1;
    std::string name;
    std::string backup;
    SavePlace() = default;
    SavePlace(const SavePlace &) = delete;
    SavePlace &operator=(const SavePlace &) = delete;
    ~SavePlace()
    {
        if (dir >= 0)
            close(dir);
    }

    // The file type of an entry (0 when it does not exist), its link not followed.
    mode_t kind(const std::string &entry) const
    {
        struct stat st;
        return fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
    bool remove(const std::string &entry) const { return unlinkat(dir, entry.c_str(), 0) == 0; }
    bool move(const std::string &from, const std::string &to) const
    {
        return renameat(dir, from.c_str(), dir, to.c_str()) == 0;
    }
    bool link(const std::string &from, const std::string &to) const
    {
        return linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0;
    }
    // A new file of its own beside the stack file, made exclusively (never through a link),
    // and its name; -1 when none could be made.
    int maketemp(std::string &temp) const
    {
        // The stem keeps the name within the length a folder entry may have.
        std::string stem = "." + name.substr(0, 200) + ".";
        for (int tries = 0; tries < 100; tries++) {
            uint32_t bits = 0;
            if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits))
                bits = uint32_t(getpid()) * 2654435761u + uint32_t(tries);
            char suffix[16];
            snprintf(suffix, sizeof suffix, "%08x", unsigned(bits));
            temp = stem + suffix;
            int fd =
                openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, SAVED_MODE);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }
};

// Opens the folder of the file a stack is saved to; false when the path does not resolve or
// names no file in a folder.
bool openplace(const char *target, SavePlace &place)
{
    std::string p = fspath(target);
    size_t cut = p.rfind('/');
    std::string folder = cut == std::string::npos ? std::string(".")
                         : cut == 0               ? std::string("/")
                                                  : p.substr(0, cut);
    place.name = cut == std::string::npos ? p : p.substr(cut + 1);
    if (place.name.empty() || place.name == "." || place.name == "..")
        return false;
    place.backup = place.name + "~";
    place.dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return place.dir >= 0;
}

// Takes the whole input of a pipe or a device into a memory stream (closing the stream given),
// waiting for it in steps that a termination request ends: a writer that never writes must not
// hold up the engine. Null when the request came or the input failed.
IO_header *takeinput(IO_header *stream)
{
    int fd = fileno(stream->fptr);
    std::string bytes;
    bool whole = false;
    while (KXtermrequests == 0) {
        struct pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 250) < 0 && errno != EINTR)
            break;
        if (pfd.revents == 0)
            continue;
        char chunk[65536];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0) {
            whole = true;
            break;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
        if (n > 0)
            bytes.append(chunk, size_t(n));
        if (bytes.size() > 0xFFFFFFF0u)
            break;
    }
    KXS_close(stream);
    if (!whole)
        return nullptr;
    char *copy = new (std::nothrow) char[bytes.size() + 1];
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, bytes.data(), bytes.size());
    IO_header *memory = KXS_fakeopen(copy, uint32_t(bytes.size()));
    memory->flags |= IO_OWNED;
    return memory;
}

// Opens a stack file for reading; folders are not files and never open. A named pipe or a
// device is read whole first, so that nothing waits on it unseen.
IO_header *openstackfile(const char *path, uint32_t offset)
{
    if (path == nullptr || *path == '\0' || isfolder(path))
        return nullptr;
    IO_header *stream = KXS_open(path, "rb", true, false, offset);
    struct stat st;
    if (stream == nullptr || stream->fptr == nullptr || fstat(fileno(stream->fptr), &st) != 0 ||
        S_ISREG(st.st_mode))
        return stream;
    return takeinput(stream);
}

// The name as a file name: lower case, the characters that cannot stand in a file name
// replaced by "_", and the extension appended.
std::string stackfilename(const KXString &name, const char *extension)
{
    static const char specials[] = "\r\n\t *?<>/\\()[]{}|'`\"";
    std::string s;
    s.reserve(name.getlength() + 4);
    for (uint32_t i = 0; i < name.getlength(); i++) {
        unsigned char c = (unsigned char)name.getstring()[i];
        if (c != '\0' && strchr(specials, c) != nullptr)
            s += '_';
        else if (c >= 'A' && c <= 'Z')
            s += (char)(c - 'A' + 'a');
        else
            s += (char)c;
    }
    s += extension;
    return s;
}

// The version text of a current header: the four digits separated by points, with trailing
// zero digits dropped from the last and then the third place.
void versionfromdigits(const char *digits, char *version)
{
    int n = 0;
    version[n++] = digits[0];
    version[n++] = '.';
    version[n++] = digits[1];
    if (digits[3] != '0') {
        version[n++] = '.';
        version[n++] = digits[2];
        version[n++] = '.';
        version[n++] = digits[3];
    } else if (digits[2] != '0') {
        version[n++] = '.';
        version[n++] = digits[2];
    }
    version[n] = '\0';
}

bool isdigit_c(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the character-set byte, the reserved byte and the reserved string that follow the
// header. Sets the character translation from the character-set byte.
bool readenvelope(IO_header *stream)
{
    uint8_t charset, reserved;
    char *ignored = nullptr;
    if (IO_read_uint1(&charset, stream) != IO_NORMAL || IO_read_uint1(&reserved, stream) != IO_NORMAL ||
        IO_read_string(ignored, stream, 2) != IO_NORMAL)
        return false;
    delete[] ignored;
    KXtranslatechars = charset != 1;
    return true;
}

// Reads the record tag, the stack record, its substacks and the closing zero byte into the
// new stack. version is the file's format version, compared over three characters.
// A stack file this large makes its objects in a heap grown ahead and backed by large pages:
// its objects take about ten times its bytes (a stack of 1,000 cards of 10 controls, 0.66 MB,
// takes some 7 MB), which would otherwise cost a page fault for every 4 KB.
const uint64_t HEAPAHEAD_BYTES = 512 << 10;

IO_stat readrecord(IO_header *stream, const char *version, KXStack *stack)
{
    struct Heapahead {
        bool on;
        explicit Heapahead(bool p_on) : on(p_on)
        {
            if (on)
                KXS_heapahead(true);
        }
        ~Heapahead()
        {
            if (on)
                KXS_heapahead(false);
        }
    } heapahead(KXS_fsize(stream) >= HEAPAHEAD_BYTES);
    char shortversion[4] = {0, 0, 0, 0};
    strncpy(shortversion, version, 3);
    uint8_t tag;
    IO_stat stat = IO_read_uint1(&tag, stream);
    if (stat != IO_NORMAL)
        return stat;
    if (tag != 3 && tag != 22)
        return IO_ERROR;
    if ((stat = stack->load(stream, shortversion, tag)) != IO_NORMAL)
        return stat;
    if ((stat = stack->load_substacks(stream, shortversion)) != IO_NORMAL)
        return stat;
    uint8_t end;
    if ((stat = IO_read_uint1(&end, stream)) != IO_NORMAL)
        return stat;
    return end == 0 ? IO_NORMAL : IO_ERROR;
}

// Binds the behaviours the loaded objects refer to: every card and control of the stack (the
// children of groups too), then the substacks.
void resolvecontrols(KXControl *ring)
{
    for (KXControl *c : KXRing(ring)) {
        c->resolveparentscript();
        if (c->gettype() == CT_GROUP)
            resolvecontrols(static_cast<KXGroup *>(c)->getcontrols());
    }
}

void resolveparentscripts(KXStack *stack)
{
    for (KXCard *c : KXRing(stack->getcards()))
        c->resolveparentscript();
    resolvecontrols(stack->getcontrols());
    for (KXStack *s : KXRing(stack->getsubstacks()))
        resolveparentscripts(s);
}

// The main stack named exactly name (same case), or null.
KXStack *findexactmainstack(KXStack *stacks, const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (KXStack *s : KXRing(stacks))
        if (s->getname() != nullptr && strcmp(s->getname(), name) == 0)
            return s;
    return nullptr;
}

} // namespace

IO_stat readheader(IO_header *stream, char *version)
{
    char buffer[LEGACY_LENGTH + 1];
    uint32_t count = 8;
    if (stream == nullptr || version == nullptr || KXS_read(buffer, 1, count, stream) != IO_NORMAL ||
        count != 8)
        return IO_ERROR;

    // "ORCH" and four digits: the current header.
    if (memcmp(buffer, newheader, 4) == 0 && isdigit_c(buffer[4]) && isdigit_c(buffer[5]) &&
        isdigit_c(buffer[6]) && isdigit_c(buffer[7])) {
        versionfromdigits(buffer + 4, version);
        return IO_NORMAL;
    }

    // The legacy header: 255 bytes holding the marker line.
    count = LEGACY_LENGTH - 8;
    if (KXS_read(buffer + 8, 1, count, stream) != IO_NORMAL || count != LEGACY_LENGTH - 8)
        return IO_ERROR;
    buffer[LEGACY_LENGTH] = '\0';
    const char *match = strstr(buffer, MARKER);
    if (match == nullptr)
        return IO_ERROR;
    size_t at = (size_t)(match - buffer);
    // The marker line must follow a lone line feed: carriage returns mean a text transfer.
    if (at == 0 || buffer[at - 1] != '\n' || (at >= 2 && buffer[at - 2] == '\r')) {
        KXU_setresult("stack was corrupted by a non-binary file transfer");
        return IO_ERROR;
    }
    const char *v = match + MARKER_LENGTH;
    int n = 0;
    while (n < 3 && v[n] != '\0') {
        version[n] = v[n];
        n++;
    }
    version[n] = '\0';
    return IO_NORMAL;
}

void send_startup_message()
{
    KXStack *stack = KXdefaultstackptr;
    if (stack == nullptr)
        return;
    // A stack without cards gets its first card from the card template.
    KXCard *card = stack->getchild(CT_THIS, KXString("", 0), CT_CARD);
    if (card != nullptr)
        card->message(KXM_start_up, nullptr, true, false);
}

IO_stat KXDispatch::readfile(const char *path, const char *name, IO_header *stream, KXStack *&stack)
{
    stack = nullptr;
    if (stream == nullptr)
        return IO_ERROR;
    int64_t start = KXS_tell(stream);
    if (start < 0)
        start = 0;

    // A main stack of that name is loaded already: that one answers, unless a "reloadStack"
    // handler replaces it. Otherwise the new stack joins the main stacks.
    auto adopt = [&](KXStack *newstack) -> IO_stat {
        KXStack *existing = findexactmainstack(stacks, newstack->getname());
        if (existing != nullptr) {
            std::string kept = newstack->getname();
            destroystack(newstack, false);
            if (existing->getfilename() != nullptr && path != nullptr &&
                strcmp(existing->getfilename(), path) == 0) {
                stack = existing;
                return IO_NORMAL;
            }
            if (KXdefaultstackptr != nullptr && KXdefaultstackptr->getcurcard() != nullptr)
                KXdefaultstackptr->getcurcard()->message(KXM_reload_stack, KXString(kept.c_str()),
                                                         KXString(path != nullptr ? path : ""));
            stack = findexactmainstack(stacks, kept.c_str());
            return IO_NORMAL;
        }

        appendstack(newstack);
        newstack->extraopen();
        if (KXObject::s_loaded_parent_script_reference)
            resolveparentscripts(newstack);
        stack = newstack;
        return IO_NORMAL;
    };

    char version[8];
    if (readheader(stream, version) != IO_NORMAL) {
        KXS_seek_set(stream, start);
        if (stacks != nullptr) {
            // A HyperCard file imported before answers with the stack made from it.
            KXStack *earlier = hc_imported(path);
            if (earlier != nullptr) {
                stack = earlier;
                return IO_NORMAL;
            }
            // A HyperCard stack is imported as a new stack named after the asked-for name.
            KXStack *imported = nullptr;
            if (hc_import(KXU_newcopy(name != nullptr ? name : ""), path, stream, imported) != IO_NORMAL ||
                imported == nullptr) {
                KXU_setresult("file is not a stack");
                return IO_ERROR;
            }
            imported->setparent(stacks);
            KXObject::s_loaded_parent_script_reference = false;
            return adopt(imported);
        }

        uint64_t size = KXS_fsize(stream);
        uint64_t offset = (uint64_t)start;
        uint64_t length = size > offset ? size - offset : 0;
        if (length > 0xFFFFFFF0u)
            return IO_ERROR;
        char *text = new (std::nothrow) char[(size_t)length + 2];
        if (text == nullptr)
            return IO_ERROR;
        uint32_t count = (uint32_t)length;
        IO_stat stat = length == 0 ? IO_NORMAL : KXS_read(text, 1, count, stream);
        if (stat != IO_NORMAL || count != length) {
            delete[] text;
            return IO_ERROR;
        }

        // The first file of the run may be a HyperCard stack: it is imported as it would be
        // later, and becomes the home stack.
        if (hc_isstack((const uint8_t *)text, (size_t)length)) {
            KXStack *imported = nullptr;
            stat = hc_importbytes(KXU_newcopy(name != nullptr ? name : ""), path, (const uint8_t *)text,
                                  (size_t)length, imported);
            delete[] text;
            if (stat != IO_NORMAL || imported == nullptr) {
                KXU_setresult("file is not a stack");
                return IO_ERROR;
            }
            imported->setparent(this);
            KXObject::s_loaded_parent_script_reference = false;
            return adopt(imported);
        }

        // Any other first file that is not a stack runs as a script, in the stack "orcScript";
        // start-up then chooses the screen device for it.
        KXscriptfile = true;
        KXStack *script = new KXStack;
        script->setparent(this);
        script->setname_cstring("orcScript");
        appendstack(script);
        KXdefaultstackptr = KXstaticdefaultstackptr = script;
        stack = script;
        text[length] = '\n';
        text[length + 1] = '\0';
        bool ok = script->setscript(text);
        delete[] text;
        return ok ? IO_NORMAL : IO_ERROR;
    }

    if (strcmp(version, KXversionstring) > 0) {
        KXU_setresult("stack was produced by a newer version");
        return IO_ERROR;
    }

    KXObject::s_loaded_parent_script_reference = false;
    if (!readenvelope(stream)) {
        KXU_setresult("stack is corrupted, check for ~ backup file");
        return IO_ERROR;
    }

    KXStack *newstack = new KXStack;
    newstack->setparent(stacks != nullptr ? (KXObject *)stacks : (KXObject *)this);
    newstack->setfilename(path);
    KXU_setresult("");

    if (readrecord(stream, version, newstack) != IO_NORMAL) {
        KXencryptstring = nullptr;
        if (resultisempty())
            KXU_setresult("stack is corrupted, check for ~ backup file");
        destroystack(newstack, false);
        return IO_ERROR;
    }

    return adopt(newstack);
}

// Whether the stack file named in the folder loads: its header, envelope and records read
// whole into a stack that is then dropped. The result and the character translation the read
// sets are put back.
bool KXDispatch::loadsclean(int dir, const std::string &name)
{
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    IO_header *stream = KXS_dopen(fd, "rb");
    if (stream == nullptr) {
        ::close(fd);
        return false;
    }
    std::string result = resulttext();
    bool translate = KXtranslatechars;
    char version[8];
    bool loads = readheader(stream, version) == IO_NORMAL && strcmp(version, KXversionstring) <= 0 &&
                 readenvelope(stream);
    if (loads) {
        bool oldlock = KXlockmessages;
        KXlockmessages = true;
        KXStack *probe = new KXStack;
        probe->setparent(stacks != nullptr ? (KXObject *)stacks : (KXObject *)this);
        loads = readrecord(stream, version, probe) == IO_NORMAL;
        KXencryptstring = nullptr;
        destroystack(probe, false);
        KXlockmessages = oldlock;
    }
    KXS_close(stream);
    KXtranslatechars = translate;
    KXU_setresult(result.c_str());
    return loads;
}

IO_stat KXDispatch::savestackfile(KXStack *stack, const char *filename)
{
    if (stack == nullptr)
        return IO_ERROR;
    if (KXisstandalone() && stack == stacks) {
        KXU_setresult("can't save into standalone");
        return IO_ERROR;
    }

    char *target;
    if (filename != nullptr && *filename != '\0')
        target = KXU_newcopy(filename);
    else if (stack->getfilename() != nullptr && *stack->getfilename() != '\0')
        target = KXU_newcopy(stack->getfilename());
    else {
        KXU_setresult("stack does not have a filename");
        return IO_ERROR;
    }

    SavePlace place;
    if (!openplace(target, place)) {
        KXU_setresult("can't open stack file");
        delete[] target;
        return IO_ERROR;
    }
    mode_t kind = place.kind(place.name);
    if (kind != 0 && faccessat(place.dir, place.name.c_str(), W_OK, 0) != 0) {
        KXU_setresult("can't open stack file, no permission");
        delete[] target;
        return IO_ERROR;
    }
    // Saving writes a new file that takes the old one's place: not done to a folder, a device or
    // a pipe, nor to a link that still remains after the path was resolved.
    if (kind != 0 && kind != S_IFREG) {
        KXU_setresult("can't open stack file");
        delete[] target;
        return IO_ERROR;
    }

    // The old file stays in place until the new one is whole on disk. Meanwhile a backup of it
    // stands under the backup name (a second name of the same file), removed after success.
    // An old backup goes first (a link under its name is removed itself), unless the stack file
    // does not load (a save cut short before): the backup is then the last intact copy and
    // stays until a save succeeds.
    mode_t backupkind = place.kind(place.backup);
    bool keepbackup = kind == S_IFREG && backupkind == S_IFREG && !loadsclean(place.dir, place.name);
    if (backupkind != 0 && !keepbackup)
        place.remove(place.backup);
    // How the backup was made: a second name (the file stays), or the file moved to it where
    // the file system has no second names (the file then comes back after a failure).
    bool linked = false, moved = false;
    if (kind == S_IFREG && !keepbackup) {
        linked = place.link(place.name, place.backup);
        if (!linked && !(moved = place.move(place.name, place.backup))) {
            KXU_setresult("can't open stack backup file");
            delete[] target;
            return IO_ERROR;
        }
    }
    // After a failure: the new file goes and the stack file is as it was.
    auto restore = [&](const std::string &temp) {
        if (!temp.empty())
            place.remove(temp);
        if (linked)
            place.remove(place.backup);
        else if (moved)
            place.move(place.backup, place.name);
    };

    // The new file is made afresh beside the old one, never through a link.
    std::string temp;
    int fd = place.maketemp(temp);
    if (fd < 0)
        temp.clear();
    // Saved over a file, the stack keeps that file's permissions.
    struct stat old;
    if (fd >= 0 && kind == S_IFREG &&
        fstatat(place.dir, (moved ? place.backup : place.name).c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0)
        fchmod(fd, old.st_mode & 07777);
    IO_header *stream = fd >= 0 ? KXS_dopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
        if (fd >= 0)
            ::close(fd);
        KXU_setresult("can't open stack file");
        restore(temp);
        delete[] target;
        return IO_ERROR;
    }
    // The records are written a few bytes at a time: the stream gathers them (without the
    // buffer, which is only a speed-up, they go through one by one).
    KXS_bufferwrites(stream);

    IO_stat stat;
    if (KXstackfileversion > 2699)
        stat = KXS_write(newheader, 1, 8, stream);
    else
        stat = KXS_write(header, 1, LEGACY_LENGTH, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint1(1, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_uint1(2, stream);
    if (stat == IO_NORMAL)
        stat = IO_write_string(nullptr, stream, 2);
    if (stat != IO_NORMAL) {
        KXU_setresult("Error writing stack (disk full?)");
        KXS_close(stream);
        restore(temp);
        delete[] target;
        return IO_ERROR;
    }

    KXU_setresult("");
    stat = stack->save(stream, 0, false);
    if (stat == IO_NORMAL)
        stat = IO_write_uint1(0, stream);
    // Bytes still buffered must reach the disk before the save counts as done: a write that
    // fails there, at the sync or at the close, fails the save.
    if (stat == IO_NORMAL)
        stat = KXS_flush(stream);
    if (stat == IO_NORMAL && fsync(fd) != 0)
        stat = IO_ERROR;
    if (stat == IO_NORMAL)
        stat = KXS_close(stream);
    else
        KXS_close(stream);
    if (stat != IO_NORMAL) {
        KXencryptstring = nullptr;
        if (resultisempty())
            KXU_setresult("Error writing stack (disk full?)");
        restore(temp);
        delete[] target;
        return IO_ERROR;
    }

    if (KXsavebeforeswap != nullptr)
        KXsavebeforeswap();
    // The whole new file replaces the old in one step; the folder is synced so that the new
    // entry outlives a crash.
    if (!place.move(temp, place.name)) {
        KXU_setresult("can't open stack file");
        restore(temp);
        delete[] target;
        return IO_ERROR;
    }
    fsync(place.dir);

    // The resource fork comes along when the stack is saved under a new name; saved over its own
    // file, the fork beside it stays where it is.
    const char *oldname = stack->getfilename();
    if (oldname != nullptr && *oldname != '\0' && strcmp(oldname, target) != 0)
        KXS_copyresourcefork(oldname, target);
    stack->setfilename(target);
    delete[] target;
    if (linked || moved || keepbackup)
        place.remove(place.backup);
    return IO_NORMAL;
}

bool KXDispatch::openstartup(const char *name, char **outpath, IO_header *&stream)
{
    const char *folders[2] = {startdir, enginedir};
    for (const char *folder : folders) {
        if (folder == nullptr)
            continue;
        std::string path = std::string(folder) + "/" + name;
        stream = openstackfile(path.c_str(), 0);
        if (stream != nullptr) {
            *outpath = newcopy(path);
            return true;
        }
    }
    return false;
}

bool KXDispatch::openenv(const char *name, const char *variable, char **outpath, IO_header *&stream,
                         uint32_t offset)
{
    const char *value = KXS_getenv(variable);
    if (value == nullptr)
        return false;
    std::string list(value);
    size_t from = 0;
    for (;;) {
        size_t colon = list.find(':', from);
        std::string folder = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        std::string path = folder + "/" + name;
        stream = openstackfile(path.c_str(), offset);
        if (stream != nullptr) {
            *outpath = newcopy(path);
            return true;
        }
        if (colon == std::string::npos)
            return false;
        from = colon + 1;
    }
}

IO_stat KXDispatch::loadstackfile(const char *name, KXStack *&stack)
{
    stack = nullptr;
    if (name == nullptr || *name == '\0')
        return IO_ERROR;

    char *fullpath = nullptr;
    IO_header *stream = openstackfile(name, 0);
    if (stream != nullptr) {
        if (name[0] == '/' || name[1] == ':')
            fullpath = KXU_newcopy(name);
        else {
            char *cwd = KXS_getcurdir();
            std::string folder = cwd != nullptr ? cwd : "";
            delete[] cwd;
            if (!folder.empty() && folder.back() == '/')
                folder.pop_back();
            fullpath = newcopy(folder + "/" + name);
        }
    } else {
        const char *slash = strrchr(name, '/');
        const char *component = slash != nullptr ? slash + 1 : name;
        char *cwd = KXS_getcurdir();
        std::string here = std::string(cwd != nullptr ? cwd : "") + "/" + component;
        delete[] cwd;
        stream = openstackfile(here.c_str(), 0);
        if (stream != nullptr)
            fullpath = newcopy(here);
        if (stream == nullptr && !openstartup(component, &fullpath, stream) &&
            !openenv(component, "KXPATH", &fullpath, stream, 0) &&
            !openenv(component, "PATH", &fullpath, stream, 0)) {
            const char *home = KXS_getenv("HOME");
            if (home != nullptr) {
                std::string h(home);
                if (!h.empty() && h.back() == '/')
                    h.pop_back();
                const char *subfolders[3] = {"/", "/stacks/", "/components/"};
                for (const char *sub : subfolders) {
                    std::string path = h + sub + component;
                    stream = openstackfile(path.c_str(), 0);
                    if (stream != nullptr) {
                        fullpath = newcopy(path);
                        break;
                    }
                }
            }
        }
    }
    if (stream == nullptr)
        return IO_ERROR;

    IO_stat stat = readfile(fullpath, name, stream, stack);
    KXS_close(stream);
    delete[] fullpath;
    return stat;
}

KXStack *KXDispatch::findstackfile(const KXString &name)
{
    if (name.getlength() == 0 || name.getstring() == nullptr)
        return nullptr;

    KXStack *found = static_cast<KXStack *>(getobjname(CT_STACK, name));
    if (found != nullptr)
        return found;
    // A stack named in a main stack's stackFiles list, loaded from its file.
    if (stacks != nullptr)
        for (KXStack *s : KXRing(stacks)) {
            found = s->findstackfile(name);
            if (found != nullptr)
                return found;
        }

    std::string text(name.getstring(), name.getlength());
    for (uint16_t i = 0; i < nstoredstacks; i++) {
        const KXStoredStack &entry = storedstacks[i];
        if (!KXString(entry.name).equalnocase(name))
            continue;
        IO_header *stream = KXS_open(KXcmd, "rb", true, false, entry.offset - 1);
        if (stream == nullptr)
            return nullptr;
        KXStack *stack = nullptr;
        IO_stat stat = readfile(KXcmd, entry.name, stream, stack);
        KXS_close(stream);
        if (stat != IO_NORMAL || stack == nullptr)
            return nullptr;
        stack->setfilename(entry.name);
        return stack;
    }

    KXStack *stack = nullptr;
    if (loadfile(text.c_str(), stack) == IO_NORMAL)
        return stack;
    if (loadfile(stackfilename(name, ".kx").c_str(), stack) == IO_NORMAL)
        return stack;
    if (loadfile(stackfilename(name, ".orc").c_str(), stack) == IO_NORMAL)
        return stack;
    return nullptr;
}

int KXDispatch::startupfile(const char *name, const char *geometry)
{
    // Placing the window by the geometry text is the stack's own position service.
    (void)geometry;
    delete[] startdir;
    startdir = KXS_getcurdir();
    delete[] enginedir;
    enginedir = nullptr;
    {
        const char *cmd = KXcmd != nullptr ? KXcmd : "";
        const char *slash = strrchr(cmd, '/');
        std::string folder = slash != nullptr ? std::string(cmd, (size_t)(slash - cmd)) : std::string();
        enginedir = newcopy(folder);
    }
    const char *cmd = KXcmd != nullptr ? KXcmd : "";

    if (KXisstandalone()) {
        uint32_t offset = (uint32_t)strtoul(KXstandalonetag + 8, nullptr, 10);
        char *foundpath = nullptr;
        IO_header *stream = KXS_open(cmd, "rb", true, false, offset);
        if (stream == nullptr) {
            int error = errno;
            if (!openenv(cmd, "PATH", &foundpath, stream, offset)) {
                fprintf(stderr, "%s: Can't dopen file %s, error was %d\n", cmd, cmd, error);
                return 2;
            }
        }
        char version[8];
        if (readheader(stream, version) != IO_NORMAL || !readenvelope(stream)) {
            KXS_close(stream);
            delete[] foundpath;
            fprintf(stderr, "%s: Error reading file %s\n", cmd, cmd);
            return 2;
        }
        KXObject::s_loaded_parent_script_reference = false;
        KXStack *home = new KXStack;
        home->setparent(this);
        home->setfilename(cmd);
        appendstack(home);
        IO_stat stat = readrecord(stream, version, home);
        KXS_close(stream);
        if (stat != IO_NORMAL) {
            delete[] foundpath;
            fprintf(stderr, "%s: Error reading file %s\n", cmd, cmd);
            return 2;
        }
        if (foundpath != nullptr) {
            delete[] KXcmd;
            KXcmd = foundpath;
        }
        if (!KXU_choosedevice(false))
            return 2;
        KXdefaultstackptr = KXstaticdefaultstackptr = home;
        home->extraopen();
        if (KXObject::s_loaded_parent_script_reference)
            resolveparentscripts(home);
        KXscreen->resetcursors();
        KXImage::init();
        send_startup_message();
        if (!KXquit && KXappwin == 0)
            home->open();
        return 0;
    }

    if (name == nullptr)
        return 2;

    KXStack *stack = nullptr;
    IO_stat stat = loadfile(name, stack);
    if (stat != IO_NORMAL) {
        fprintf(stderr, "%s: Can't load stack or script %s\n", cmd, name);
        // The reader's reason, when it gave one (a file that was not found gives none).
        if (!resultisempty()) {
            std::string reason = resulttext();
            fprintf(stderr, "%s: %s\n", cmd, reason.c_str());
        }
        return stat;
    }

    if (!KXU_choosedevice(KXscriptfile))
        return 2;
    KXdefaultstackptr = KXstaticdefaultstackptr = stacks;
    KXImage::init();
    if (KXnoui || KXscriptfile) {
        if (stacks == nullptr) {
            fprintf(stderr, "%s: No script supplied\n", cmd);
            return 2;
        }
        send_startup_message();
        return 0;
    }
    send_startup_message();
    KXscreen->resetcursors();
    // The cursors just made again: the brushes' ones from their images.
    KXImage::init();
    if (!KXquit && KXappwin == 0 && stack != nullptr)
        stack->open();
    return 0;
}
