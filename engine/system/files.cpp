// File and folder services on native paths.
#include "files.h"

#include "execpoint.h"
#include "paths.h"
#include "variable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Runs f on the UTF-8 path; false when the path does not resolve.
template <class F> bool withpath(const char *path, F f)
{
    char *p = KXS_fspath(path);
    if (p == nullptr)
        return false;
    bool done = f(p);
    delete[] p;
    return done;
}

// The UTF-8 absolute path of a native path whose last component is not followed when it is a
// symbolic link (the folders before it are resolved as usual); empty when it does not resolve.
std::string unfollowed(const char *path)
{
    if (path == nullptr || *path == '\0')
        return std::string();
    const char *slash = strrchr(path, '/');
    // "~", "~user", "/" and a path ending in "/" name a folder: resolved whole.
    if ((slash == nullptr && path[0] == '~') || (slash != nullptr && slash[1] == '\0')) {
        char *p = KXS_fspath(path);
        std::string r = p != nullptr ? p : "";
        delete[] p;
        return r;
    }
    char *parent;
    if (slash == nullptr)
        parent = KXS_resolvepath(nullptr);
    else if (slash == path)
        parent = KXS_resolvepath("/");
    else
        parent = KXS_resolvepath(std::string(path, size_t(slash - path)).c_str());
    if (parent == nullptr)
        return std::string();
    std::string native = parent;
    delete[] parent;
    if (native.empty() || native.back() != '/')
        native += '/';
    native += slash != nullptr ? slash + 1 : path;
    char *copy = new char[native.size() + 1];
    memcpy(copy, native.c_str(), native.size() + 1);
    char *utf = path2utf(copy);
    std::string r = utf;
    delete[] utf;
    return r;
}

} // namespace

bool KXS_islink(const char *path)
{
    std::string p = unfollowed(path);
    struct stat st;
    return !p.empty() && lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool KXS_mkdir(const char *path)
{
    return withpath(path, [](const char *p) { return mkdir(p, 0777) == 0; });
}

bool KXS_rmdir(const char *path)
{
    // A symbolic link to a folder is not the folder: the folder it refers to stays.
    std::string p = unfollowed(path);
    return !p.empty() && rmdir(p.c_str()) == 0;
}

bool KXS_unlink(const char *path)
{
    // A symbolic link (an alias) is deleted itself, not the file it refers to.
    std::string p = unfollowed(path);
    if (p.empty())
        return false;
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return rmdir(p.c_str()) == 0;
    return unlink(p.c_str()) == 0;
}

bool KXS_rename(const char *from, const char *to)
{
    std::string f = unfollowed(from);
    std::string t = unfollowed(to);
    if (f.empty() || t.empty())
        return false;
    return rename(f.c_str(), t.c_str()) == 0;
}

bool KXS_backup(const char *path, const char *backup)
{
    // The old contents keep their own file under the backup name; the save then writes a new
    // file under the path.
    if (KXS_exists(backup, true))
        KXS_unlink(backup);
    return KXS_rename(path, backup);
}

bool KXS_unbackup(const char *backup, const char *path)
{
    return KXS_rename(backup, path);
}

bool KXS_createalias(const char *target, const char *alias)
{
    std::string a = unfollowed(alias);
    if (a.empty())
        return false;
    struct stat st;
    if (lstat(a.c_str(), &st) == 0)
        return false;
    char *t = KXS_fspath(target);
    if (t == nullptr)
        return false;
    bool done = false;
    if (stat(t, &st) == 0) {
        std::string parent = a.substr(0, a.rfind('/') + 1);
        if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            done = symlink(t, a.c_str()) == 0;
    }
    delete[] t;
    return done;
}

void KXS_resolvealias(KXExecPoint &ep)
{
    const KXString &text = ep.getsvalue();
    std::string native = text.tostd();
    std::string p = native.find('\0') == std::string::npos ? unfollowed(native.c_str()) : "";
    struct stat st;
    if (p.empty() || lstat(p.c_str(), &st) != 0) {
        ep.clear();
        KXU_setresult("file not found");
        return;
    }
    char target[PATH_MAX];
    if (realpath(p.c_str(), target) == nullptr) {
        ep.clear();
        KXU_setresult("can't get alias");
        return;
    }
    char *path = utf2path(target);
    if (*path == '\0') {
        delete[] path;
        ep.clear();
        KXU_setresult("can't get alias path");
        return;
    }
    ep.copysvalue(path, uint32_t(strlen(path)));
    delete[] path;
}

uint32_t KXS_umask(uint32_t mask)
{
    return uint32_t(umask(mode_t(mask & 0777)));
}

uint32_t KXS_getumask()
{
    mode_t mask = umask(0);
    umask(mask);
    return uint32_t(mask);
}

void KXS_setumask(uint32_t mask)
{
    umask(mode_t(mask & 0777));
}

int KXS_chmod(const char *path, uint32_t mode)
{
    char *p = KXS_fspath(path);
    if (p == nullptr)
        return ENOENT;
    int status = chmod(p, mode_t(mode & 07777)) == 0 ? 0 : errno;
    delete[] p;
    return status;
}

bool KXS_noperm(const char *path)
{
    char *p = KXS_fspath(path);
    bool refused = p != nullptr && access(p, F_OK) == 0 && access(p, W_OK) != 0;
    delete[] p;
    return refused;
}

void KXS_longfilepath(KXExecPoint &) {}

void KXS_shortfilepath(KXExecPoint &) {}

bool KXS_replacefile(const std::string &file, const std::string &bytes)
{
    std::string temp = file + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat old;
    mode_t mode = stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : mode_t(0666 & ~KXS_getumask());
    bool ok = fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), file.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}
