// The system's side of dates: the system locale record (names and patterns of the C library's
// time locale, built once) and the conversions between broken-down date-times, local and
// universal time and seconds since 1970 through the C library's time zone database.
#pragma once

#include <string>

struct KXDateTime;
struct KXDateTimeLocale;

// The system record, built on first use from the locale the environment names for times
// (LC_ALL, LC_TIME, LANG); the English record when that is the C locale, is missing or cannot
// be read. Kept for the life of the process.
const KXDateTimeLocale *KXS_getdatetimelocale();

// The current local date-time with its bias.
void KXS_getlocaldatetime(KXDateTime &dt);
// A universal date-time becomes local, with the zone's bias at that moment; true.
bool KXS_datetimetolocal(KXDateTime &dt);
// A local date-time becomes universal, bias 0 (the bias field is not read); true.
bool KXS_datetimetouniversal(KXDateTime &dt);
// Seconds since 1 January 1970 of a universal date-time (the bias is not read); true.
bool KXS_datetimetoseconds(const KXDateTime &dt, double &seconds);
// The universal date-time of a number of seconds since 1970, truncated to whole seconds; true.
bool KXS_secondstodatetime(double seconds, KXDateTime &dt);

// The seven patterns of a record (short, abbreviated and long date, short and long twelve-hour
// time, short and long 24-hour time) from the C library's date, date-and-time, time and
// twelve-hour time patterns: the long date is the date part of the date-and-time pattern with
// full names, the abbreviated one the same with abbreviated names, the short times the long
// ones without their seconds; a locale without a twelve-hour pattern uses its time pattern for
// both pairs. False when a pattern cannot be rewritten. Exposed for the tests.
bool KXS_patternsfromclibrary(const char *dfmt, const char *dtfmt, const char *tfmt, const char *tampm,
                              std::string patterns[7]);

// Rewrites a C library time pattern (strftime notation) into the engine's notation; false when
// it holds a directive the engine has no equivalent for. Exposed for the tests.
bool KXS_strftimetopattern(const char *format, std::string &pattern);
// The date part of a C library date-and-time pattern (the time and zone directives and the
// separators around them dropped). Exposed for the tests.
std::string KXS_datepartofpattern(const std::string &pattern);
