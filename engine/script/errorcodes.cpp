// Checks at compile time that no error number is given twice: a repeated number is a repeated
// case label.

#include "errorcodes.h"

namespace
{

#define KX_ERROR_CASE(name, number) case number:

constexpr bool execcodesdistinct(int code)
{
    switch (code) {
        KX_EXEC_ERRORS(KX_ERROR_CASE)
        return true;
    default:
        return false;
    }
}

constexpr bool parsecodesdistinct(int code)
{
    switch (code) {
        KX_PARSE_ERRORS(KX_ERROR_CASE)
        return true;
    default:
        return false;
    }
}

#undef KX_ERROR_CASE

static_assert(execcodesdistinct(EE_RECURSION), "execution error numbers are distinct");
static_assert(parsecodesdistinct(PE_OBJECT_NAME), "parse error numbers are distinct");

} // namespace
