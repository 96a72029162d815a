// The factories that turn a keyword's number into a new, empty node of the right class, as the
// vocabulary lists (vocabulary.h) name it. The node is then asked to parse itself; the factory
// only constructs it. The parsers of the language core reach these through their hooks
// (hooks.h).
#pragma once

#include "expression.h"
#include "statement.h"

// The statement of a Statements number; numbers without a word give a plain KXStatement.
KXStatement *KXN_new_statement(int number);
// The node of a Functions number; numbers without a word give a plain KXExpression.
KXExpression *KXN_new_function(int number);
// A new, empty node of "the" and a property.
KXExpression *KXN_new_property();
