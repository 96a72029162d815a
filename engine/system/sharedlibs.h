// Libraries loaded when first used: the drawing of printed pages, movies, sound, the window
// system and JavaScript each bring tens of libraries with them, and a script run headless
// should not map and relocate them at every start. A layer lists the functions it calls in an
// X-macro and binds them into a table of pointers of the same types the first time it needs
// them; when a library is missing the layer takes its "not available" path.
#pragma once

#include <cstddef>

class KXSharedLibraries
{
  public:
    // Opens every file named (a list of file names separated by ':', as the build found them);
    // loaded() is false when one of them cannot be opened.
    explicit KXSharedLibraries(const char *files);
    ~KXSharedLibraries() = default; // the libraries stay loaded for the process
    KXSharedLibraries(const KXSharedLibraries &) = delete;
    KXSharedLibraries &operator=(const KXSharedLibraries &) = delete;

    bool loaded() const { return ok; }
    // The address of the symbol in the first library that has it, or null.
    void *symbol(const char *name) const;
    // Sets fn to the named function; false (and every later call to bound() false) when no
    // library has it.
    template <class F> void bind(const char *name, F &fn)
    {
        fn = reinterpret_cast<F>(symbol(name));
        if (fn == nullptr)
            ok = false;
    }
    bool bound() const { return ok; }

  private:
    static constexpr size_t MAX_FILES = 8;
    void *handles[MAX_FILES] = {};
    size_t count = 0;
    bool ok = true;
};

// Loads the files and fills table with bindall (a KX_LAZY_BIND for each function); true when
// every library loaded and every function was found, the table being left as it was otherwise.
// A layer calls it once, from a function-local static.
template <class T> bool KXS_bindall(T &table, const char *files, void (*bindall)(KXSharedLibraries &, T &))
{
    KXSharedLibraries libs(files);
    if (!libs.loaded())
        return false;
    T t;
    bindall(libs, t);
    if (!libs.bound())
        return false;
    table = t;
    return true;
}

// A table's entry: a pointer of the function's declared type.
#define KX_LAZY_SLOT(fn) decltype(&::fn) fn = nullptr;
// Binds one entry of the table t from the libraries libs (the parameters of bindall).
#define KX_LAZY_BIND(fn) libs.bind(#fn, t.fn);

// Declares the table type Type with an entry for each function CALLS names, its instance var, and
// bool boundname(), which loads the libraries files and binds var on its first call and gives true
// when every function was found.
#define KX_LAZY_TABLE(Type, var, CALLS, files, boundname)                                                    \
    struct Type {                                                                                            \
        CALLS(KX_LAZY_SLOT)                                                                                  \
    };                                                                                                       \
    Type var;                                                                                                \
    bool boundname()                                                                                         \
    {                                                                                                        \
        static const bool bound =                                                                            \
            KXS_bindall<Type>(var, files, [](KXSharedLibraries &libs, Type &t) { CALLS(KX_LAZY_BIND) });     \
        return bound;                                                                                        \
    }
