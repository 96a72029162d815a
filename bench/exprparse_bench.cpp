// Expression parser and evaluation throughput: parsing a generated 10,000-line script of
// expressions (lines per second), and evaluating a + b * c over three variables (evaluations
// per second).

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "kxstring.h"
#include "operators.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    KXU_initcasetables();
    if (KXperror == nullptr)
        KXperror = new KXError;
    if (KXeerror == nullptr)
        KXeerror = new KXError;
}

// 10,000 lines mixing the operator levels, groups, literals, constants and prefix signs.
std::string makescript(int lines)
{
    static const char *shapes[] = {
        "1 + 2 * 3 - 4 / 5",
        "(1 + 2) * (3 - 4) ^ 2 mod 7",
        "\"abc\" & \"def\" && 12.5 & empty",
        "not (1 < 2) or 3 >= 4 and 5 <> 6",
        "-2 ^ 2 + 2 * -3 div 4 wrap 3",
        "pi * 2 + colon & comma",
        "1, 2, 3 & \"x\", (4 + 5) * 6",
        "10 bitand 6 bitor 1 bitxor 3",
    };
    std::string s;
    for (int i = 0; i < lines; i++) {
        s += shapes[i % (sizeof shapes / sizeof *shapes)];
        s += '\n';
    }
    return s;
}

void BM_ParseExpressionLines(benchmark::State &state)
{
    setup();
    const int lines = 10000;
    std::string script = makescript(lines);
    for (auto _ : state) {
        KXScriptPoint sp(nullptr, nullptr, script.c_str());
        int parsed = 0;
        while (parsed < lines) {
            KXExpression *root = nullptr;
            if (sp.parseexp(false, true, &root) != PS_NORMAL) {
                delete root;
                state.SkipWithError("parse failed");
                break;
            }
            delete root;
            parsed++;
            if (sp.skip_eol() != PS_NORMAL)
                break;
        }
        if (parsed != lines) {
            state.SkipWithError("wrong line count");
            break;
        }
    }
    state.counters["lines/s"] =
        benchmark::Counter((double)lines * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseExpressionLines)->Unit(benchmark::kMillisecond);

// a + b * c with a, b and c variables holding numbers. The tree is the parser's, with its
// three operands replaced by references to the variables.
void BM_EvalVariables(benchmark::State &state)
{
    setup();
    KXVariable a(KXString("a")), b(KXString("b")), c(KXString("c"));
    a.getvalue().assign_real(1);
    b.getvalue().assign_real(2);
    c.getvalue().assign_real(3);

    KXScriptPoint sp(nullptr, nullptr, "0 + 0 * 0");
    KXExpression *root = nullptr;
    if (sp.parseexp(false, true, &root) != PS_NORMAL) {
        delete root;
        state.SkipWithError("parse failed");
        return;
    }
    delete root->left;
    root->left = new KXVarref(&a);
    delete root->right->left;
    root->right->left = new KXVarref(&b);
    delete root->right->right;
    root->right->right = new KXVarref(&c);

    KXExecPoint ep;
    for (auto _ : state) {
        if (root->eval(ep) != ES_NORMAL) {
            state.SkipWithError("eval failed");
            break;
        }
        benchmark::DoNotOptimize(ep.getnvalue());
    }
    if (ep.getnvalue() != 7)
        state.SkipWithError("wrong result");
    delete root;
    state.counters["evals/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvalVariables);

} // namespace
