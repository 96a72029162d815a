// date, time, dateFormat, monthNames, weekDayNames, seconds, ticks and milliseconds.

#include "datefuncs.h"

#include "dates.h"
#include "execpoint.h"
#include "osservices.h"

#include <cmath>

// Answers the date, time and clock functions; none takes an argument or reports an error. The
// calendar ones delegate to shared date routines with a first argument of 0, and the counters
// scale KXS_time.
Exec_stat KXDate::eval(KXExecPoint &ep)
{
    KXD_date(0, ep);
    return ES_NORMAL;
}

Exec_stat KXTheTime::eval(KXExecPoint &ep)
{
    KXD_time(0, ep);
    return ES_NORMAL;
}

Exec_stat KXDateFormat::eval(KXExecPoint &ep)
{
    KXD_dateformat(0, ep);
    return ES_NORMAL;
}

Exec_stat KXMonthNames::eval(KXExecPoint &ep)
{
    KXD_monthnames(0, ep);
    return ES_NORMAL;
}

Exec_stat KXWeekDayNames::eval(KXExecPoint &ep)
{
    KXD_weekdaynames(0, ep);
    return ES_NORMAL;
}

Exec_stat KXSeconds::eval(KXExecPoint &ep)
{
    ep.setnvalue(std::floor(KXS_time()));
    return ES_NORMAL;
}

Exec_stat KXTicks::eval(KXExecPoint &ep)
{
    // Scaling comes before the floor to keep the fraction: 10.5 seconds give 630 ticks, not 600.
    ep.setnvalue(std::floor(KXS_time() * 60.0));
    return ES_NORMAL;
}

Exec_stat KXMillisecs::eval(KXExecPoint &ep)
{
    ep.setnvalue(std::floor(KXS_time() * 1000.0));
    return ES_NORMAL;
}
