// Each folder lists its process-wide globals once, in a table macro with one row per global, and
// expands the table twice: once into the definitions with their initial values, once into the
// body of the folder's reset, which gives every global its initial value again. A global cannot
// be defined without being reset, nor reset to another value than the one it starts with.
//
// The table macro takes four row makers:
//   VALUE(type, name, initial)  a value, or a pointer to something the global does not own
//                               (objects made at start-up are released by X_close; the reset
//                               only forgets them)
//   TEXT(type, name)            a new[] buffer the global owns, null at start; the reset frees it
//   ARRAY(type, name, size)     a fixed array, value-initialised
//   CHARS(name, size, initial)  a fixed character array holding a text
#pragma once

#include <cstring>

#define KX_DEFINE_VALUE(type, name, initial) type name = initial;
#define KX_DEFINE_TEXT(type, name) type name = nullptr;
#define KX_DEFINE_ARRAY(type, name, size) type name[size] = {};
#define KX_DEFINE_CHARS(name, size, initial) char name[size] = initial;
#define KX_DEFINE_GLOBALS KX_DEFINE_VALUE, KX_DEFINE_TEXT, KX_DEFINE_ARRAY, KX_DEFINE_CHARS

#define KX_RESET_VALUE(type, name, initial) name = initial;
#define KX_RESET_TEXT(type, name)                                                                            \
    delete[] name;                                                                                           \
    name = nullptr;
#define KX_RESET_ARRAY(type, name, size)                                                                     \
    for (auto &entry : name)                                                                                 \
        entry = {};
#define KX_RESET_CHARS(name, size, initial)                                                                  \
    static_assert(sizeof(initial) <= size, #name " is too short for its initial text");                      \
    memset(name, 0, size);                                                                                   \
    memcpy(name, initial, sizeof(initial));
#define KX_RESET_GLOBALS KX_RESET_VALUE, KX_RESET_TEXT, KX_RESET_ARRAY, KX_RESET_CHARS

// Expands a table with the given row makers (KX_DEFINE_GLOBALS or KX_RESET_GLOBALS).
#define KX_EXPAND_GLOBALS(table, makers) table(makers)
