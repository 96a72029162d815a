// The factories that turn a keyword's number into a new, empty node of the right class. The
// node is then asked to parse itself; the factory only constructs it.
#pragma once
// Engineers: read DEVELOPERS.md at the top of the tree before changing anything.

#include "expression.h"
#include "operators.h" // KXN_new_operator

// The node of a Functions number, or null while that function's class is not available.
KXExpression *KXN_new_function(int number);
