// The date test of "is a date", which needs the date conversions of this layer.

#include "dates.h"
#include "execpoint.h"
#include "operators.h"

bool KXIs::isdate(KXExecPoint &ep)
{
    // Any recognised date or time form, converted to seconds.
    return KXD_convert(ep, 0, 0, 5, 0);
}
