// Statement and function factories, derived from the vocabulary lists: each number maps to the
// class of its rows. The factory only constructs; the node then parses itself.

#include "factory.h"

#include <cstddef>
#include <type_traits>

#include "controlstruct.h"
#include "doreturn.h"
#include "function.h"
#include "introspection.h"
#include "pending.h"
#include "property.h"
#include "putget.h"
#include "set.h"
#include "vocabulary.h"

namespace
{

// A class made for several numbers takes its number in its constructor (the pending classes);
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

// One slot per number: the maker of its class, null for numbers without a word.
template <class Maker, size_t N> struct MakerIndex {
    Maker makers[N] = {};
};

struct CommandRow {
    const char *word;
    Statements number;
    StatementMaker make;
};

struct FunctionRow {
    const char *word;
    Functions number;
    FunctionMaker make;
};

#define KX_COMMAND_ROW(word, number, cls, header) {word, number, &make<KXStatement, cls, Statements>},
constexpr CommandRow commandrows[] = {KX_COMMAND_WORDS(KX_COMMAND_ROW)};
#undef KX_COMMAND_ROW

#define KX_FUNCTION_ROW(word, number, cls, header) {word, number, &make<KXExpression, cls, Functions>},
constexpr FunctionRow functionrows[] = {KX_FUNCTION_WORDS(KX_FUNCTION_ROW)};
#undef KX_FUNCTION_ROW

constexpr size_t NUM_STATEMENTS = S_WRITE + 1;
constexpr size_t NUM_FUNCTIONS = F_ARRAYDECODE + 1;

// Indexes the rows by number. Synonyms must agree on their class: a number whose rows name two
// classes leaves the index unbuilt (checked below).
template <class Maker, size_t N, class Row, size_t R>
constexpr MakerIndex<Maker, N> indexrows(const Row (&rows)[R])
{
    MakerIndex<Maker, N> out{};
    for (size_t i = 0; i < R; i++) {
        size_t n = (size_t)rows[i].number;
        if (n == 0 || n >= N)
            return MakerIndex<Maker, N>{};
        if (out.makers[n] != nullptr && out.makers[n] != rows[i].make)
            return MakerIndex<Maker, N>{};
        out.makers[n] = rows[i].make;
    }
    return out;
}

template <class Maker, size_t N, size_t R, class Row>
constexpr bool complete(const MakerIndex<Maker, N> &index, const Row (&rows)[R])
{
    for (size_t i = 0; i < R; i++)
        if (index.makers[(size_t)rows[i].number] != rows[i].make)
            return false;
    return true;
}

constexpr MakerIndex<StatementMaker, NUM_STATEMENTS> statementindex =
    indexrows<StatementMaker, NUM_STATEMENTS>(commandrows);
constexpr MakerIndex<FunctionMaker, NUM_FUNCTIONS> functionindex =
    indexrows<FunctionMaker, NUM_FUNCTIONS>(functionrows);

static_assert(complete(statementindex, commandrows),
              "every command row has a number in range, and synonyms share one class");
static_assert(complete(functionindex, functionrows),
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
