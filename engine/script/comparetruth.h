// The inline part of a comparison's answer (KXComparison::truth), for the operators and the
// structures whose conditions ask it.
#pragma once

#include "operators.h"
#include "variable.h"
#include "varref.h"

#include <cmath>

// Numbers at least 1 apart, one of them below 1e12 in size, differ by far more than the
// tolerance (a counter against a bound); the rest is compare_numbers.
inline int KXComparison::ordernumbers(double n1, double n2)
{
    double d = n1 - n2;
    if ((d >= 1.0 || d <= -1.0) && (std::fabs(n1) < 1e12 || std::fabs(n2) < 1e12))
        return d < 0.0 ? -1 : 1;
    return KXExpression::compare_numbers(n1, n2);
}

inline int KXComparison::truth(KXExecPoint &ep)
{
    if (heldleft != nullptr) {
        // A variable found without a call, holding a number (quickvar, as heldnumber reads it).
        const KXVariable *var = heldleft->quickvar(ep);
        if (var != nullptr && (var->value.format == VF_NUMBER || var->value.format == VF_BOTH))
            return answer(ordernumbers(var->value.nvalue, rightnumber));
    }
    return truthgeneral(ep);
}
