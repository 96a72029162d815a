// Statement and function factories: one switch each on the keyword's number.

#include "factory.h"

KXStatement *KXN_new_statement(int)
{
    return new KXStatement;
}

KXExpression *KXN_new_function(int)
{
    return nullptr;
}
