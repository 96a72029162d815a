// The date routines of the script language (KXD_): the current date and time, the date
// formats, the weekday and month names, and the conversion behind the convert command. They
// read the running handler's useSystemDate and centuryCutOff and the twelveHourTime setting.
//
// Forms: 1 short, 2 abbreviated, 3 long, 4 internet, 5 seconds, 6 dateItems, 7 time, 8 short
// time, 9 abbreviated time, 10 long time, 11 internet time (read and written as 15), 12 short
// date, 13 abbreviated date, 14 long date, 15 internet date. Above 1000 asks for the English
// record, above 2000 for the system record; below 1000 useSystemDate chooses.
#pragma once

#include <cstdint>

class KXExecPoint;

// The current local date (short for any form outside 1-4).
void KXD_date(uint32_t form, KXExecPoint &ep);
// The current local time: long for 3, internet for 4, short otherwise.
void KXD_time(uint32_t form, KXExecPoint &ep);
// The short, abbreviated or long date pattern without its leading marker; the system record
// unless the English one is asked for.
void KXD_dateformat(uint32_t form, KXExecPoint &ep);
// The names one a line, Sunday (January) first: numbers for form 1, abbreviated names for 2,
// full names otherwise (form 0 is 3).
void KXD_weekdaynames(uint32_t form, KXExecPoint &ep);
void KXD_monthnames(uint32_t form, KXExecPoint &ep);
// Converts the exec point's value in place; false (the value emptied) when it is not a date in
// the given form. A from form of 0 recognises any form; from2 and to2 may be 0.
bool KXD_convert(KXExecPoint &ep, uint32_t from, uint32_t from2, uint32_t to, uint32_t to2);
