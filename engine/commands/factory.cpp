// Statement and function factories, derived from the vocabulary lists: each number maps to the
// class of its rows. The factory only constructs; the node then parses itself.

#include "factory.h"

#include <cstddef>
#include <type_traits>

#include "arith.h"
#include "binaryfuncs.h"
#include "choose.h"
#include "clipboard.h"
#include "compressfuncs.h"
#include "controlstruct.h"
#include "convert.h"
#include "create.h"
#include "datefuncs.h"
#include "delete.h"
#include "devicefuncs.h"
#include "dialogs.h"
#include "digestfuncs.h"
#include "doreturn.h"
#include "encryption.h"
#include "eventfuncs.h"
#include "export.h"
#include "filefuncs.h"
#include "filter.h"
#include "find.h"
#include "formatfuncs.h"
#include "function.h"
#include "geomfuncs.h"
#include "groupselect.h"
#include "imagecommands.h"
#include "import.h"
#include "introspection.h"
#include "kill.h"
#include "library.h"
#include "mathfuncs.h"
#include "mediacmds.h"
#include "messagefuncs.h"
#include "move.h"
#include "navigation.h"
#include "netcommands.h"
#include "netfuncs.h"
#include "objectfuncs.h"
#include "offsetfuncs.h"
#include "openclose.h"
#include "print.h"
#include "processfuncs.h"
#include "property.h"
#include "proxyfuncs.h"
#include "putget.h"
#include "readwrite.h"
#include "regexfuncs.h"
#include "replace.h"
#include "resourcefuncs.h"
#include "savestack.h"
#include "send.h"
#include "set.h"
#include "showhide.h"
#include "sort.h"
#include "splitcombine.h"
#include "statfuncs.h"
#include "syntheticinput.h"
#include "sysfuncs.h"
#include "textfuncs.h"
#include "urlcommands.h"
#include "visualeffect.h"
#include "vocabulary.h"
#include "wait.h"
#include "windowmodes.h"

namespace
{

// A class made for several numbers takes its number in its constructor;
// every other class is made plainly. A constructor that an int could reach as well (a bool or
// int parameter) does not count as taking the number.
template <class Base, class T, class Number> Base *make(Number number)
{
    if constexpr (std::is_constructible<T, Number>::value && !std::is_constructible<T, int>::value)
        return new T(number);
    else
        return new T;
}

using StatementMaker = KXStatement *(*)(Statements);
using FunctionMaker = KXExpression *(*)(Functions);

// One slot per number: the maker of its class, null for numbers without a word. complete tells
// that every row found its slot and that synonyms agree on their class.
template <class Maker, size_t N> struct MakerIndex {
    Maker makers[N] = {};
    bool complete = false;
};

struct CommandRow {
    const char *word;
    Statements number;
    StatementMaker make;
    const char *cls; // the class's name, to compare the classes of synonyms
};

struct FunctionRow {
    const char *word;
    Functions number;
    FunctionMaker make;
    const char *cls;
};

#define KX_COMMAND_ROW(word, number, cls, header) {word, number, &make<KXStatement, cls, Statements>, #cls},
constexpr CommandRow commandrows[] = {KX_COMMAND_WORDS(KX_COMMAND_ROW)};
#undef KX_COMMAND_ROW

#define KX_FUNCTION_ROW(word, number, cls, header) {word, number, &make<KXExpression, cls, Functions>, #cls},
constexpr FunctionRow functionrows[] = {KX_FUNCTION_WORDS(KX_FUNCTION_ROW)};
#undef KX_FUNCTION_ROW

constexpr size_t NUM_STATEMENTS = S_WRITE + 1;
constexpr size_t NUM_FUNCTIONS = F_ARRAYDECODE + 1;

constexpr bool samename(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

// Indexes the rows by number. A number out of range, or synonyms that name two classes, leave
// the index incomplete (checked below). Function addresses are only stored, never compared:
// not every build can compare them at compile time.
template <class Maker, size_t N, class Row, size_t R>
constexpr MakerIndex<Maker, N> indexrows(const Row (&rows)[R])
{
    MakerIndex<Maker, N> out{};
    size_t first[N] = {}; // 1 + the index of the first row of each number, 0 for none yet
    for (size_t i = 0; i < R; i++) {
        size_t n = (size_t)rows[i].number;
        if (n == 0 || n >= N)
            return MakerIndex<Maker, N>{};
        if (first[n] != 0 && !samename(rows[first[n] - 1].cls, rows[i].cls))
            return MakerIndex<Maker, N>{};
        if (first[n] == 0)
            first[n] = i + 1;
        out.makers[n] = rows[i].make;
    }
    out.complete = true;
    return out;
}

constexpr MakerIndex<StatementMaker, NUM_STATEMENTS> statementindex =
    indexrows<StatementMaker, NUM_STATEMENTS>(commandrows);
constexpr MakerIndex<FunctionMaker, NUM_FUNCTIONS> functionindex =
    indexrows<FunctionMaker, NUM_FUNCTIONS>(functionrows);

static_assert(statementindex.complete,
              "every command row has a number in range, and synonyms share one class");
static_assert(functionindex.complete,
              "every function row has a number in range, and synonyms share one class");

} // namespace

KXStatement *KXN_new_statement(int number)
{
    if (number <= 0 || (size_t)number >= NUM_STATEMENTS || statementindex.makers[number] == nullptr)
        return new KXStatement; // 0, 84, 115 and numbers outside the table
    return statementindex.makers[number]((Statements)number);
}

KXExpression *KXN_new_function(int number)
{
    if (number <= 0 || (size_t)number >= NUM_FUNCTIONS || functionindex.makers[number] == nullptr)
        return new KXExpression; // 95, 96, 173, 233 and numbers outside the table
    return functionindex.makers[number]((Functions)number);
}

KXExpression *KXN_new_property()
{
    return new KXProperty;
}
