// Extension modules: loading once per path, the entry points' answers and the error numbers.
#include "launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{

// A counter of the loaded test module, or -1 when it is not loaded.
int counter(const char *name)
{
    void *module = dlopen(KX_EXTENSION, RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return -1;
    int *value = static_cast<int *>(dlsym(module, name));
    int result = value != nullptr ? *value : -1;
    dlclose(module);
    return result;
}

TEST(Extensions, LoadsOncePerPathAndUnloads)
{
    EXPECT_EQ(KXExtension::Load(KX_EXTENSION), 0);
    EXPECT_EQ(counter("kx_loads"), 1);
    EXPECT_EQ(KXExtension::Load(KX_EXTENSION), 0); // already loaded: "Load" is not called again
    EXPECT_EQ(counter("kx_loads"), 1);

    setenv("KX_REFUSE_UNLOAD", "1", 1);
    EXPECT_EQ(KXExtension::Unload(KX_EXTENSION), 655);
    unsetenv("KX_REFUSE_UNLOAD");
    EXPECT_EQ(counter("kx_unloads"), 1); // refused: still loaded
    EXPECT_EQ(KXExtension::Load(KX_EXTENSION), 0);
    EXPECT_EQ(counter("kx_loads"), 1);

    EXPECT_EQ(KXExtension::Unload(KX_EXTENSION), 0);
    EXPECT_EQ(counter("kx_loads"), -1);
    EXPECT_EQ(KXExtension::Unload(KX_EXTENSION), 0); // not loaded: nothing to do
}

TEST(Extensions, FailuresGiveTheirNumbers)
{
    EXPECT_EQ(KXExtension::Load("/nonexistent/kx-module.so"), 652);
    EXPECT_EQ(KXExtension::Load(KX_NOENTRIES), 653);
    setenv("KX_REFUSE_LOAD", "1", 1);
    EXPECT_EQ(KXExtension::Load(KX_EXTENSION), 654);
    unsetenv("KX_REFUSE_LOAD");
    EXPECT_EQ(counter("kx_loads"), -1); // a refused module is released
    EXPECT_EQ(KXExtension::Resolve(KX_EXTENSION), nullptr);
}

} // namespace
