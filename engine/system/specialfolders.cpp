// The special folders, mapped to the XDG user folders, the home folder and the temporary folder.
#include "specialfolders.h"

#include "execpoint.h"
#include "paths.h"
#include "variable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr uint32_t code(const char (&c)[5])
{
    // The first character lands in the top byte, so "desk" is 0x6465736B. KXS_getspecialfolder
    // packs the caller's text in the same order, and the two must agree for types to match.
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

// The folder domains: the system's folders (found, never made) and the user's (made when
// missing).
const int16_t kOnAppropriateDisk = -32767;
const int16_t kUserDomain = -32763;

struct SysFolder {
    const char *name;
    uint32_t type;
    int16_t domain;
};

// Rows whose type has no branch in findfolder, such as "macs", match but give an empty path, which
// ends as "folder not found".
const SysFolder sysfolderlist[] = {
    {"Apple", code("amnu"), kOnAppropriateDisk},   {"Desktop", code("desk"), kOnAppropriateDisk},
    {"Control", code("ctrl"), kOnAppropriateDisk}, {"Extension", code("extn"), kOnAppropriateDisk},
    {"Fonts", code("font"), kOnAppropriateDisk},   {"Preferences", code("pref"), kUserDomain},
    {"Temporary", code("temp"), kUserDomain},      {"System", code("macs"), kOnAppropriateDisk},
    {"Home", code("cusr"), kUserDomain},           {"Documents", code("docs"), kUserDomain},
};

std::string envdir(const char *name)
{
    const char *v = getenv(name);
    // Relative values are not folders by the XDG rules.
    return v != nullptr && v[0] == '/' ? std::string(v) : std::string();
}

std::string home()
{
    std::string h = envdir("HOME");
    if (!h.empty())
        return h;
    // The entry is in static storage that a later lookup may overwrite, so the folder is copied
    // out at once.
    struct passwd *pw = getpwuid(getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? std::string(pw->pw_dir) : std::string();
}

std::string confighome()
{
    std::string c = envdir("XDG_CONFIG_HOME");
    if (!c.empty())
        return c;
    std::string h = home();
    return h.empty() ? h : h + "/.config";
}

// A user folder named in user-dirs.dirs (lines KEY="$HOME/sub" or KEY="/absolute"), else the
// folder of that name in the home folder.
std::string userdir(const char *key, const char *fallback)
{
    std::string h = home();
    std::string config = confighome();
    if (!config.empty()) {
        FILE *f = fopen((config + "/user-dirs.dirs").c_str(), "r");
        if (f != nullptr) {
            std::string found;
            char line[4096];
            size_t keylen = strlen(key);
            while (fgets(line, sizeof line, f) != nullptr) {
                // The key must start in the first column. Once it has matched, line[keylen] is at
                // worst the terminator, and the '=' test stops the reading there.
                if (strncmp(line, key, keylen) != 0 || line[keylen] != '=' || line[keylen + 1] != '"')
                    continue;
                const char *v = line + keylen + 2;
                const char *end = strchr(v, '"');
                if (end == nullptr)
                    continue;
                std::string value(v, size_t(end - v));
                // With home /home/u, "$HOME/Desk" becomes /home/u/Desk and "$HOME" alone the home
                // folder itself, while "$HOMEX/a" is ignored. The loop reads on, so the last
                // usable line for the key wins.
                if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
                    found = h.empty() ? std::string() : h + value.substr(5);
                else if (!value.empty() && value[0] == '/')
                    found = value;
            }
            fclose(f);
            if (!found.empty())
                return found;
        }
    }
    return h.empty() ? h : h + "/" + fallback;
}

// stat follows symbolic links, so a link to a folder counts as one.
bool isfolder(const std::string &path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string fontsfolder()
{
    std::string datahome = envdir("XDG_DATA_HOME");
    if (datahome.empty() && !home().empty())
        datahome = home() + "/.local/share";
    std::string dirs = datahome;
    const char *datadirs = getenv("XDG_DATA_DIRS");
    dirs += ':';
    dirs += datadirs != nullptr && *datadirs != '\0' ? datadirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    // For "/a:/b" start is 0, then 3, then 6, which passes the size of 5 and ends the loop. Empty
    // entries, such as the one before the leading colon when there is no data home, are skipped
    // below.
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        std::string dir = dirs.substr(start, colon - start);
        if (!dir.empty() && dir[0] == '/' && isfolder(dir + "/fonts"))
            return dir + "/fonts";
        start = colon + 1;
    }
    return std::string();
}

// The UTF-8 path of the folder of that type, made when asked and missing; empty when the
// system has no such folder.
std::string findfolder(uint32_t type, bool create)
{
    std::string path;
    if (type == code("desk"))
        path = userdir("XDG_DESKTOP_DIR", "Desktop");
    else if (type == code("docs"))
        path = userdir("XDG_DOCUMENTS_DIR", "Documents");
    else if (type == code("pref"))
        path = confighome();
    else if (type == code("temp")) {
        path = envdir("TMPDIR");
        if (path.empty())
            path = "/tmp";
    } else if (type == code("cusr"))
        path = home();
    else if (type == code("font"))
        path = fontsfolder();
    if (path.empty())
        return path;
    // Only the last path component is made, so a missing parent leaves the folder missing. The
    // result of mkdir is not needed because the check below decides.
    if (!isfolder(path) && create)
        mkdir(path.c_str(), 0777);
    return isfolder(path) ? path : std::string();
}

} // namespace

void KXS_getspecialfolder(KXExecPoint &ep)
{
    const KXString text = ep.getsvalue();
    uint32_t type = 0;
    bool hastype = text.getlength() == 4;
    if (hastype) {
        const unsigned char *t = (const unsigned char *)text.getstring();
        type = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | uint32_t(t[3]);
    }
    std::string found;
    for (const SysFolder &row : sysfolderlist) {
        // Names ignore case but types are compared exactly: "DESKTOP" and "desk" match, "DESK"
        // does not. A four-letter name such as "Home" is also packed as a type, and matches by its
        // name.
        if (!text.equalnocase(KXString(row.name)) && !(hastype && row.type == type))
            continue;
        found = findfolder(row.type, row.domain == kUserDomain);
        if (!found.empty())
            break;
    }
    if (found.empty() && hastype)
        found = findfolder(type, false);
    if (found.empty()) {
        ep.clear();
        if (KXresult != nullptr)
            KXresult->getvalue().assign_string(KXString("folder not found"));
        return;
    }
    // The buffer is owned here and released with delete[]. The length is measured on the converted
    // text, whose byte count can differ from that of the UTF-8 path.
    char *native = utf2path(found.c_str());
    ep.copysvalue(native, uint32_t(strlen(native)));
    delete[] native;
}
