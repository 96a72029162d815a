// The date and time functions: the current date and time, the date format, the month and
// weekday names, and the clock counters. Each reads nothing but the clock and the settings; the
// forms with adjectives ("the long date") are property nodes calling the same date routines.
#pragma once

#include "function.h"

// date: the current local date in the short form.
class KXDate : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// time: the current local time in the short form.
class KXTheTime : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// dateFormat: the system's short date pattern.
class KXDateFormat : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// monthNames: the twelve full month names, one a line.
class KXMonthNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// weekDayNames: the seven full weekday names, Sunday first, one a line.
class KXWeekDayNames : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

// seconds, ticks, milliseconds: the clock in whole seconds, sixtieths and thousandths.
class KXSeconds : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXTicks : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};

class KXMillisecs : public KXFunction
{
  public:
    Exec_stat eval(KXExecPoint &ep) override;
};
