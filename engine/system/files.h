// File and folder services on native paths (resolved against the default folder and converted
// to UTF-8 for the file system): create, delete, rename, the backup swap of a save, aliases, and
// the permission, file-creation-mask and long/short name services this system leaves alone.
// Each boolean result is true on success; a path that does not resolve fails like a missing one.
#pragma once

#include <cstdint>
#include <string>

class KXExecPoint;

// Replaces a file's contents as one step: the bytes go whole to a new file made beside it
// (exclusively, never through a link), which then takes the name, so a failed write leaves an
// older file of the name as it was. The new file keeps the old one's permissions, or gets those
// of a file the engine makes. The path is a file-system path.
bool KXS_replacefile(const std::string &file, const std::string &bytes);

// Whether the path names a symbolic link (the link itself is not followed).
bool KXS_islink(const char *path);
// Creates a folder (permissions 0777 less the process's file-creation mask).
bool KXS_mkdir(const char *path);
// Deletes an empty folder.
bool KXS_rmdir(const char *path);
// Deletes a file (or an empty folder).
bool KXS_unlink(const char *path);
// Renames or moves a file or folder.
bool KXS_rename(const char *from, const char *to);

// Before a save: the old contents of the file move to the backup name (an old backup is
// replaced). After a failed save, KXS_unbackup puts them back under the file's own name.
bool KXS_backup(const char *path, const char *backup);
bool KXS_unbackup(const char *backup, const char *path);

// Aliases are symbolic links on this system. KXS_createalias makes one at the alias path that
// refers to the target's absolute path; false when the alias path exists already, the target
// does not exist or the alias's folder does not.
bool KXS_createalias(const char *target, const char *alias);
// The exec point's text names an alias; it becomes the path of the file the alias refers to
// (through chains of aliases; a path that is no alias gives itself). On failure the value is
// empty and the result "file not found", "can't get alias" or "can't get alias path".
void KXS_resolvealias(KXExecPoint &ep);

// The process's file-creation mask: KXS_umask sets it and gives the old one.
uint32_t KXS_umask(uint32_t mask);
uint32_t KXS_getumask();
void KXS_setumask(uint32_t mask);
// Sets a file's permission bits; 0 or the system error number.
int KXS_chmod(const char *path, uint32_t mode);
// Whether an existing file may not be written by this process.
bool KXS_noperm(const char *path);
// Names have one form on this system: the exec point is left as it is.
void KXS_longfilepath(KXExecPoint &ep);
void KXS_shortfilepath(KXExecPoint &ep);
