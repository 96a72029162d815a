// Native paths and their conversion to the UTF-8 paths the file system takes.
#include "paths.h"

#include "charset.h"
#include "textencoding.h"
#include "util.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Symbolic links are followed at most this many times, so a cycle of links ends in failure
// instead of endless recursion.
const int kMaxLinks = 32;

// Expands "~" or prefixes the current folder, then checks whether the last component is a symbolic
// link; for a relative target it starts over with depth raised by one.
char *resolve(const char *path, int depth)
{
    if (depth > kMaxLinks)
        return nullptr;
    if (path == nullptr)
        return KXS_getcurdir();
    std::string result;
    if (path[0] == '~') {
        const char *slash = strchr(path, '/');
        std::string user(path + 1, slash ? size_t(slash - path - 1) : strlen(path + 1));
        // "~" and "~/x" take the home folder from the password entry of the real user id, not from
        // HOME; "~name/x" looks up "name".
        struct passwd *pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
        if (pw == nullptr || pw->pw_dir == nullptr)
            return nullptr;
        result = pw->pw_dir;
        // With home "/home/u", "~/docs" gives "/home/u/docs", while "~/" gives "/home/u" with no
        // slash added.
        if (slash != nullptr && slash[1] != '\0') {
            result += '/';
            result += slash + 1;
        }
    } else if (path[0] != '/') {
        char *cwd = KXS_getcurdir();
        std::string dir = cwd ? cwd : "";
        delete[] cwd;
        if (dir.size() + 1 + strlen(path) < 1024)
            result = dir + "/" + path;
        else
            result = dir;
    } else
        result = path;

    struct stat st;
    if (lstat(result.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char link[1025];
        ssize_t n = readlink(result.c_str(), link, 1024);
        if (n < 0)
            return nullptr;
        // readlink writes no NUL; the buffer has one byte beyond the 1024 it may fill.
        link[n] = '\0';
        if (link[0] == '/')
            return KXU_newcopy(link);
        std::string again(path);
        size_t cut = again.rfind('/');
        // The target replaces what follows the last slash: "/a/b" linking to "c" becomes "/a/c",
        // which may be a link itself and so is resolved again.
        again = (cut == std::string::npos) ? std::string(link) : again.substr(0, cut + 1) + link;
        return resolve(again.c_str(), depth + 1);
    }
    return KXU_newcopy(result);
}

} // namespace

char *KXS_getcurdir()
{
    char buf[PATH_MAX + 1];
    if (getcwd(buf, sizeof buf) == nullptr)
        return KXU_newcopy("");
    return utf2path(buf);
}

bool KXS_setcurdir(const char *path)
{
    char *utf = KXS_fspath(path);
    if (utf == nullptr)
        return false;
    bool done = chdir(utf) == 0;
    delete[] utf;
    return done;
}

char *utf2path(const char *utf)
{
    uint32_t n = uint32_t(strlen(utf));
    // A Mac Roman byte never takes more than one UTF-8 character, so n bytes always suffice.
    char *r = new char[n + 1];
    uint32_t written = n;
    // The capacity goes in through written, which is then read as the length that places the NUL.
    KXS_utf8tonative(utf, n, r, written);
    r[written] = '\0';
    return r;
}

char *KXS_fspath(const char *path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    char *resolved = KXS_resolvepath(path);
    if (resolved == nullptr)
        return nullptr;
    // path2utf frees resolved, so it is not deleted here.
    return path2utf(resolved);
}

char *KXS_resolvepath(const char *path)
{
    return resolve(path, 0);
}

char *path2utf(char *path)
{
    const uint32_t limit = 1026;
    size_t n = path ? strlen(path) : 0;
    uint32_t units = 0;
    // The first call has no output buffer and only yields the size for u16; the second fills it.
    // The path is freed once both have read it.
    KXU_multibytetounicode(path, n, nullptr, 0, units, LCH_ROMAN);
    std::string u16(units, '\0');
    KXU_multibytetounicode(path, n, u16.data(), units, units, LCH_ROMAN);
    delete[] path;
    char *r = new char[limit + 1];
    uint32_t out = 0;
    KXU_unicodetomultibyte(u16.data(), units, r, limit, out, LCH_UTF8);
    r[out] = '\0';
    return r;
}

bool KXS_setfiletype(const char *)
{
    return true;
}

bool KXS_exists(const char *path, bool isfile)
{
    if (path == nullptr || *path == '\0')
        return false;
    char *resolved = KXS_resolvepath(path);
    if (resolved == nullptr)
        return false;
    char *utf = path2utf(resolved);
    struct stat st;
    // stat follows links, so a link counts as what it points to. For a folder S_ISDIR is 1, so
    // isfile true gives false and isfile false gives true.
    bool found = stat(utf, &st) == 0 && S_ISDIR(st.st_mode) != isfile;
    delete[] utf;
    return found;
}
