// Native paths (Mac Roman bytes, "/" separated, absolute, relative to the default folder or
// beginning with "~") and their conversion to the UTF-8 paths the file system takes. Returned
// paths are new[] buffers the caller frees.
#pragma once

// The default folder as a native path.
char *KXS_getcurdir();
// Makes the resolved path the default folder (the working directory); true on success.
bool KXS_setcurdir(const char *path);
// An absolute native path for the given one (null: the default folder); null when a "~user"
// is unknown or a symbolic link cannot be read.
char *KXS_resolvepath(const char *path);
// The UTF-8 form of a native path (at most 1026 bytes); takes and frees its argument.
char *path2utf(char *path);
// The native form of a UTF-8 path or name from the file system (a character Mac Roman lacks
// becomes "?"); the argument stays the caller's.
char *utf2path(const char *utf);
// The UTF-8 file-system path of a native path (resolved), or null when it does not resolve or
// is empty.
char *KXS_fspath(const char *path);
// Gives a file the engine's type and creator. Files on this system carry neither, so this
// leaves the file as it is and reports success.
bool KXS_setfiletype(const char *path);
// Whether a native path names an existing file (isfile: anything but a folder) or folder; an
// empty, null or unresolvable path gives false.
bool KXS_exists(const char *path, bool isfile);
