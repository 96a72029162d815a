// The parse and execution error lists for tests that parse script text and read what the
// parser or the engine recorded.
#pragma once

#include "error.h"
#include "kxstring.h"

#include <string>

// Makes the case tables and both error lists (once per process).
inline void openerrorlists()
{
    KXU_initcasetables();
    if (KXperror == nullptr)
        KXperror = new KXError;
    if (KXeerror == nullptr)
        KXeerror = new KXError;
}

// Empties both lists and releases the error lock.
inline void clearerrorlists()
{
    KXperror->clear();
    KXeerror->clear();
    KXerrorlock = 0;
}

// The whole text of an error list.
inline std::string errorlist(KXError *e)
{
    KXString s = e->getsvalue();
    return std::string(s.sptr != nullptr ? s.sptr : "", s.length);
}

// The codes of an error list, innermost first, separated by spaces, without positions.
inline std::string errorcodes(KXError *e)
{
    std::string all = errorlist(e), codes;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        if (!codes.empty())
            codes += ' ';
        codes += all.substr(start, all.find(',', start) - start);
        start = end + 1;
    }
    return codes;
}
