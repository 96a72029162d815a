// The controls' records: the record tags and the making of a control from its tag are rows of the
// kinds' table (kinds.h).
#pragma once

#include "kinds.h"
