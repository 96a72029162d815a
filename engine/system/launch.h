// Opening documents and URLs with the desktop's default handler, through xdg-open, and loading
// extension modules.
#pragma once

#include <string>

// Runs "xdg-open target" (found on the PATH, its standard streams on /dev/null) and waits a
// bounded time for it (status gets its exit status). Null when it ended with status 0; else the
// text for the result: "no association" (no program to open it with), "request failed" (any
// other failure), or "can't open file" for a document that names no existing file.
const char *KXS_launch_document(const std::string &path, std::string &status);
const char *KXS_launch_url(const std::string &url, std::string &status);

// Extension modules: native modules loaded by path whose "Load" and "Unload" entry points take
// nothing and answer a boolean.
class KXExtension
{
  public:
    // 0, or 652 (the module cannot be loaded), 653 (it lacks "Load" or "Unload") or 654 (its
    // "Load" refused). A module already loaded from the same resolved path gives 0 at once.
    static int Load(const char *path);
    // 0 (also when no module of that path is loaded), or 655 when its "Unload" refused; the
    // module then stays loaded.
    static int Unload(const char *path);
    static void *Resolve(const char *) { return nullptr; }
};
