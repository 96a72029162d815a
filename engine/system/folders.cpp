// Listings of folders, volumes and serial ports, free disk space and temporary names.
#include "folders.h"

#include "execpoint.h"
#include "paths.h"
#include "resources.h"
#include "stream.h"
#include "util.h"
#include "variable.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mntent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{

// A file-system name in the native encoding, "/" shown as ":", at most 256 bytes.
std::string nativename(const char *utf)
{
    char *n = utf2path(utf);
    std::string name(n, std::min<size_t>(strlen(n), 256));
    delete[] n;
    std::replace(name.begin(), name.end(), '/', ':');
    return name;
}

double seconds(const struct statx_timestamp &t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One line of the detailed listing for the entry of the default folder with that UTF-8 name.
bool detailedline(KXExecPoint &ep, const char *utf, const std::string &name, bool folder, std::string &line)
{
    // A symbolic link shows what it refers to, a broken one itself.
    struct statx sx;
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (statx(AT_FDCWD, utf, 0, mask, &sx) != 0 && statx(AT_FDCWD, utf, AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return false;
    // The resource fork lives beside the file ("NAME.rsrc", or an AppleDouble "._NAME").
    uint64_t forksize = folder ? 0 : KXS_resforksize(utf);
    KXExecPoint encoded(ep);
    encoded.copysvalue(name.data(), uint32_t(name.size()));
    if (KXU_urlencode(encoded) != ES_NORMAL)
        return false;
    const KXString &en = encoded.getsvalue();
    // A file system without birth times gives the modification time as the creation date.
    double created = (sx.stx_mask & STATX_BTIME) != 0 ? seconds(sx.stx_btime) : seconds(sx.stx_mtime);
    char fields[256];
    // Files carry no creator and type on this system (an empty field); folders "????????".
    snprintf(fields, sizeof fields, ",%" PRIu64 ",%" PRIu64 ",%.0f,%.0f,%.0f,%.0f,%d,%d,%03o,%.8s",
             uint64_t(folder ? 0 : sx.stx_size), forksize, created, seconds(sx.stx_mtime),
             seconds(sx.stx_atime), 0.0, int(sx.stx_uid), int(sx.stx_gid), unsigned(sx.stx_mode & 0777),
             folder ? "????????" : "");
    line.assign(en.getstring() != nullptr ? en.getstring() : "", en.getlength());
    line += fields;
    return true;
}

std::string &lastpath()
{
    static std::string path;
    return path;
}

int tmpfilenum = 0;

} // namespace

void KXS_getentries(KXExecPoint &ep, bool files, bool detailed)
{
    ep.clear();
    struct stat st;
    if (stat(".", &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    DIR *dir = opendir(".");
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    bool failed = false;
    for (;;) {
        errno = 0;
        struct dirent *d = readdir(dir);
        if (d == nullptr) {
            failed = errno != 0;
            break;
        }
        if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
            continue;
        // A symbolic link counts as what it refers to; a broken one as a file.
        bool folder = stat(d->d_name, &st) == 0 && S_ISDIR(st.st_mode);
        if (folder != files)
            names.push_back(d->d_name);
    }
    closedir(dir);
    if (failed)
        return;
    // The catalogue's order: by name.
    std::sort(names.begin(), names.end());
    std::string text = files ? "" : "..";
    for (const std::string &utf : names) {
        std::string name = nativename(utf.c_str());
        std::string line;
        if (detailed) {
            if (!detailedline(ep, utf.c_str(), name, !files, line))
                continue;
        } else
            line = name;
        if (!text.empty() || !files)
            text += '\n';
        text += line;
    }
    ep.copysvalue(text.data(), uint32_t(text.size()));
}

bool KXS_getdrives(KXExecPoint &ep)
{
    ep.clear();
    FILE *mounts = setmntent("/proc/self/mounts", "r");
    if (mounts == nullptr)
        return false;
    std::vector<std::string> points;
    std::set<std::string> seen;
    points.push_back("/");
    seen.insert("/");
    while (struct mntent *m = getmntent(mounts)) {
        // Volumes on a device; the kernel's own file systems (proc, sysfs, tmpfs ...) are no
        // volumes.
        if (strncmp(m->mnt_fsname, "/dev/", 5) != 0 || strncmp(m->mnt_dir, "/dev", 4) == 0)
            continue;
        if (seen.insert(m->mnt_dir).second)
            points.push_back(m->mnt_dir);
    }
    endmntent(mounts);
    std::string text;
    for (const std::string &p : points) {
        char *n = utf2path(p.c_str());
        if (!text.empty())
            text += '\n';
        text += n;
        delete[] n;
    }
    ep.copysvalue(text.data(), uint32_t(text.size()));
    return true;
}

bool KXS_getdevices(KXExecPoint &ep)
{
    ep.clear();
    DIR *dir = opendir("/sys/class/tty");
    if (dir == nullptr) {
        char text[32];
        snprintf(text, sizeof text, "error %d", errno);
        if (KXresult != nullptr)
            KXresult->getvalue().assign_string(KXString(text));
        return false;
    }
    std::vector<std::string> ports;
    while (struct dirent *d = readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;
        std::string base = std::string("/sys/class/tty/") + d->d_name;
        // A port has a device behind it; the console and the virtual terminals have none.
        struct stat st;
        if (stat((base + "/device").c_str(), &st) != 0)
            continue;
        // The standard serial driver lists every possible port: those of type 0 have no chip.
        FILE *type = fopen((base + "/type").c_str(), "r");
        if (type != nullptr) {
            int t = 0;
            bool present = fscanf(type, "%d", &t) == 1 && t != 0;
            fclose(type);
            if (!present)
                continue;
        }
        ports.push_back(d->d_name);
    }
    closedir(dir);
    std::sort(ports.begin(), ports.end());
    std::string text;
    for (const std::string &p : ports) {
        if (!text.empty())
            text += '\n';
        std::string name = nativename(p.c_str());
        text += name + ",/dev/" + name + ",/dev/" + name;
    }
    ep.copysvalue(text.data(), uint32_t(text.size()));
    return true;
}

double KXS_getfreediskspace()
{
    struct statvfs fs;
    if (statvfs(".", &fs) != 0)
        return 0.0;
    return double(fs.f_bavail) * double(fs.f_frsize);
}

// The temporary folder: $TMPDIR (made when missing), else /tmp; without a trailing slash.
static std::string tempfolder()
{
    std::string folder;
    const char *env = getenv("TMPDIR");
    struct stat st;
    if (env != nullptr && *env != '\0' && (stat(env, &st) == 0 || mkdir(env, 0700) == 0))
        folder = env;
    else
        folder = "/tmp";
    while (!folder.empty() && folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

IO_header *KXS_createtemp(std::string &path)
{
    std::string name = tempfolder() + "/tmpXXXXXX";
    // mkostemp creates with O_EXCL (a link in the name's place fails) and mode 0600.
    int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    IO_header *stream = KXS_dopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    char *native = utf2path(name.c_str());
    path = native;
    delete[] native;
    return stream;
}

const char *KXS_tmpnam()
{
    std::string folder = tempfolder();
    struct stat st;
    std::string path;
    // A folder that answers every name with an error other than "no such file" (one that
    // cannot be searched) would be tried without end: the tries are bounded.
    for (int tries = 0; tries < 1000000; tries++) {
        path = folder + "/tmp" + std::to_string(tmpfilenum);
        if (lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            break;
        // Anything but "no such file" counts as taken; the counter wraps rather than overflows.
        tmpfilenum = tmpfilenum == INT32_MAX ? 0 : tmpfilenum + 1;
    }
    tmpfilenum = tmpfilenum == INT32_MAX ? 0 : tmpfilenum + 1;
    char *native = utf2path(path.c_str());
    lastpath() = native;
    delete[] native;
    return lastpath().c_str();
}
