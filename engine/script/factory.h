// The factories that turn a keyword's number into a new, empty node of the right class, as the
// vocabulary lists (vocabulary.h) name it. The node is then asked to parse itself; the factory
// only constructs it. The parsers here reach the nodes of the layers above only through these
// functions, which those layers define (engine/commands/factory.cpp).
#pragma once

#include "expression.h"
#include "statement.h"

// The statement of a Statements number; numbers without a word give a plain KXStatement.
KXStatement *KXN_new_statement(int number);
// The node of a Functions number; numbers without a word give a plain KXExpression.
KXExpression *KXN_new_function(int number);
// A new, empty node of "the" and a property.
KXExpression *KXN_new_property();
