// Dates and times: the broken-down date-time record, the locale record of names and patterns,
// the pattern language in the engine's %-notation (a formatter and a parser with graded
// leniency), validation and normalisation. The script language's date routines (KXD_) are
// built on these in engine/scriptobjects/dates.h.
#pragma once

#include <cstdint>
#include <string>

// A broken-down date-time. bias is minutes east of universal time.
struct KXDateTime {
    int32_t year;
    int32_t month; // 1-12
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t bias;
};

// Names and patterns of one locale. A short-date pattern begins with "^" and a time pattern
// with "!": the prefix tells the parser how leniently to read it.
struct KXDateTimeLocale {
    const char *weekday_names[7]; // Sunday first
    const char *abbrev_weekday_names[7];
    const char *month_names[12]; // January first
    const char *abbrev_month_names[12];
    const char *date_formats[3];   // short, abbreviated, long
    const char *time_formats[2];   // short, long (twelve-hour time)
    const char *time24_formats[2]; // short, long (24-hour time)
    const char *time_morning_suffix;
    const char *time_evening_suffix;
};

extern const KXDateTimeLocale g_english_locale;

// The parts a parse found (datetime_parse adds them to the caller's bits).
enum {
    DATETIME_FOUND_YEAR = 1,
    DATETIME_FOUND_MONTH = 2,
    DATETIME_FOUND_DAY = 4,
    DATETIME_FOUND_HOUR = 8,
    DATETIME_FOUND_MINUTE = 16,
    DATETIME_FOUND_SECOND = 32,
};

// The seconds since 1970 a date-time may lie at, either side of 1970.
constexpr double KX_DATETIME_MAX_SECONDS = 32535244799.0;

// Appends dt written through the pattern to out.
void datetime_format(const KXDateTimeLocale *locale, const char *pattern, const KXDateTime &dt,
                     std::string &out);

// Reads a date-time through the pattern from text (length bytes). True on success, with text
// and length advanced past what was read (and the white space after it), the parts found
// stored in dt (the others kept), the bias always stored, and the found bits added to found.
// On failure nothing changes.
bool datetime_parse(const KXDateTimeLocale *locale, int32_t cutoff, bool lenient, const char *pattern,
                    const char *&text, uint32_t &length, KXDateTime &dt, uint32_t &found);

// True for a valid Gregorian date and time.
bool datetime_validate(const KXDateTime &dt);

// Carries out-of-range fields into the larger ones (30 February 2007 becomes 2 March 2007);
// the bias is kept. A year that would leave the 32-bit range stays at its limit.
void datetime_normalize(KXDateTime &dt);

// Weekday of a date, 1 (Sunday) to 7.
int32_t datetime_weekday(int32_t year, int32_t month, int32_t day);

// Days from 1 January 1970 to the date, of the proleptic Gregorian calendar (the date's fields
// are taken as they are, months outside 1-12 carried into years).
int64_t datetime_daysfromcivil(int64_t year, int64_t month, int64_t day);
// The date of a day count from 1 January 1970.
void datetime_civilfromdays(int64_t days, int64_t &year, int32_t &month, int32_t &day);
