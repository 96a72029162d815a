// KXTemplate: the global of a kind's template ("the templateButton" ...), made when first used.
#pragma once

#include "chunkterms.h"

#include <cstddef>
#include <cstdint>

// Templates are made when first used while KXtemplatesondemand is set (from start-up to the
// shutdown that frees them): most runs, a script without a user interface above all, never
// create an object of most kinds, and a template made at start-up costs the pages of its code
// and of its freeing at exit. TEMPLATES_EARLY: the kinds but those whose template needs the
// screen device of the run (latetemplate), TEMPLATES_ALL: every kind (once the first stack is
// open).
enum Template_making : uint8_t {
    TEMPLATES_NONE = 0,
    TEMPLATES_EARLY = 1,
    TEMPLATES_ALL = 2,
};
extern uint8_t KXtemplatesondemand;
// A new template of the kind (the object as the kind's class, given as void * so that headers
// need not know the class); null for a late kind before TEMPLATES_ALL.
void *KXK_newtemplate(Chunk_term type);

// A kind's template global: reads as the template, made on first use while templates are made
// on demand; set and compared as a pointer.
template <class T, Chunk_term K> class KXTemplate
{
  public:
    constexpr KXTemplate(std::nullptr_t = nullptr) {}
    KXTemplate(const KXTemplate &) = delete;
    KXTemplate &operator=(const KXTemplate &) = delete;
    KXTemplate &operator=(T *p)
    {
        object = p;
        return *this;
    }
    T *get()
    {
        if (object == nullptr && KXtemplatesondemand != TEMPLATES_NONE)
            object = static_cast<T *>(KXK_newtemplate(K));
        return object;
    }
    // The template made so far, or null: never makes one.
    T *peek() const { return object; }
    operator T *() { return get(); }
    T *operator->() { return get(); }
    T &operator*() { return *get(); }

  private:
    T *object = nullptr;
};
