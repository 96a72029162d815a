// Function factory. No built-in function class is available to it yet, so every number gives
// null and the expression parser treats the word as a failed function reading.

#include "factory.h"

KXExpression *KXN_new_function(int)
{
    return nullptr;
}
