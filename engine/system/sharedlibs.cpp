/*
 * Opens a colon-separated list of libraries in order, keeping the handles so that symbol lookups
 * search them in that same order.
 */
#include "sharedlibs.h"

#include <cstring>
#include <dlfcn.h>
#include <string>

KXSharedLibraries::KXSharedLibraries(const char *files)
{
    const char *p = files != nullptr ? files : "";
    while (*p != '\0') {
        const char *end = std::strchr(p, ':');
        std::string file(p, end != nullptr ? size_t(end - p) : std::strlen(p));
        p = end != nullptr ? end + 1 : p + file.size();
        if (file.empty())
            continue;
        // RTLD_NOW makes unresolved functions fail here rather than at a later call; a ninth
        // library counts as a failure too.
        void *h = count < MAX_FILES ? dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (h == nullptr) {
            ok = false;
            continue;
        }
        handles[count++] = h;
    }
    if (count == 0)
        ok = false;
}

void *KXSharedLibraries::symbol(const char *name) const
{
    for (size_t i = 0; i < count; i++) {
        if (void *s = dlsym(handles[i], name))
            return s;
    }
    return nullptr;
}
