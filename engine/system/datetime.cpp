// The date-time record, the English locale record and the pattern language.

#include "datetime.h"

#include "kxstring.h" // KXlowercasingtable

#include <climits>
#include <cstdio>
#include <cstring>

// Turns broken-down date-times into text and back through %-patterns, and does the Gregorian
// calendar arithmetic beneath them. Formatting walks the pattern and appends to a string, while
// parsing walks pattern and text side by side on copies and hands its results back only at the
// end. Names and suffixes come from the locale record passed in, so nothing here carries over from
// one call to the next. Normalising goes through a count of days from 1 January 1970, which
// carries days over month and year ends. Parsing does not check ranges, so a caller that needs a
// real date must validate or normalise what it gets.
const KXDateTimeLocale g_english_locale = {
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"^%#m/%#d/%y", "%a, %b %#d, %#Y", "%A, %B %#d, %#Y"},
    {"!%#I:%M %p", "!%#I:%M:%S %p"},
    {"!%H:%M", "!%H:%M:%S"},
    "AM",
    "PM",
};

namespace
{

const int32_t s_datetime_month_length[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isleap(int64_t year)
{
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table directly, so it must already be 1-12; datetime_validate tests the
// month first for that reason.
int32_t monthlength(int64_t year, int32_t month)
{
    if (month == 2 && isleap(year))
        return 29;
    return s_datetime_month_length[month - 1];
}

// Division and remainder rounding towards minus infinity.
int64_t floordiv(int64_t a, int64_t b)
{
    // C++ division truncates towards zero, so an inexact quotient with operands of unlike sign is
    // one too high: -1 / 12 gives 0 and becomes -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        q--;
    return q;
}

int64_t floormod(int64_t a, int64_t b)
{
    // For a positive b the result lies in 0 to b - 1 even when a is negative: floormod(-1, 12) is
    // 11.
    return a - floordiv(a, b) * b;
}

int32_t clampint32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

// A number, zero-padded to two digits when pad is set; a negative one with a minus sign.
void appendnumber(std::string &out, int64_t n, int width)
{
    uint64_t magnitude;
    if (n < 0) {
        out += '-';
        // Adding 1 before negating keeps the lowest 64-bit value from overflowing, as its positive
        // counterpart does not fit in int64_t.
        magnitude = uint64_t(-(n + 1)) + 1;
    } else {
        magnitude = uint64_t(n);
    }
    char digits[24];
    int l = snprintf(digits, sizeof digits, "%llu", (unsigned long long)magnitude);
    // The width counts digits only, not the minus sign: -5 at width 2 is written "-05". A longer
    // number is never cut.
    for (int i = l; i < width; i++)
        out += '0';
    out.append(digits, size_t(l));
}

bool blankchar(char c)
{
    // Line ends are left out on purpose of the rule: blanks are skipped before a directive, so a
    // field on the next line is not reached that way, unlike with whitechar.
    return c == ' ' || c == '\t';
}

bool whitechar(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// How leniently a pattern is read.
enum Parse_mode {
    // A literal that does not match, a missing weekday name or a missing year each fail the parse.
    PM_STRICT,
    PM_LENIENT, // a "^" pattern read leniently: skips only near the pattern's end
    PM_FULL,    // any other pattern read leniently
};

// The text being read: the bytes from t to end.
struct Reader {
    // The text is bounded by end and not by a NUL, so each read has to test t against end first.
    const char *t;
    const char *end;

    void skipblanks()
    {
        while (t < end && blankchar(*t))
            t++;
    }
    void skipwhite()
    {
        while (t < end && whitechar(*t))
            t++;
    }

    // An optional sign and one or more digits, all taken (the value stays within 32 bits);
    // false without a digit, nothing consumed. chars: the characters read.
    bool number(int32_t &value, uint32_t &chars)
    {
        const char *p = t;
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            p++;
        }
        if (p >= end || *p < '0' || *p > '9')
            return false;
        int64_t v = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            // Digits stop being added once v reaches the 32-bit limit, so v cannot overflow 64
            // bits however long the run is; the remaining digits are still consumed.
            if (v < INT32_MAX)
                v = v * 10 + (*p - '0');
            p++;
        }
        if (v > INT32_MAX)
            v = INT32_MAX;
        value = int32_t(negative ? -v : v);
        // The sign counts as a character too, which matters to the year rule in datetime_parse
        // that looks at the length.
        chars = uint32_t(p - t);
        t = p;
        return true;
    }

    // Whether the name is a prefix of the text, without regard to case.
    bool prefix(const char *name, size_t &l) const
    {
        l = strlen(name);
        // An empty name never matches; otherwise a blank entry in a locale table would match any
        // text.
        if (l == 0 || l > size_t(end - t))
            return false;
        for (size_t i = 0; i < l; i++)
            if (KXlowercasingtable[(unsigned char)name[i]] != KXlowercasingtable[(unsigned char)t[i]])
                return false;
        return true;
    }

    // The first of n names in table order that is a prefix of the text: its index, or -1.
    int name(const char *const *names, int n)
    {
        // Table order decides between names that both fit, so a name that begins another one wins
        // if it stands earlier.
        for (int i = 0; i < n; i++) {
            size_t l;
            if (prefix(names[i], l)) {
                t += l;
                return i;
            }
        }
        return -1;
    }

    // A name of either table: the first when the reading is strict, otherwise the full names
    // first, so that a full name is never cut at its abbreviation.
    int name2(const char *const *own, const char *const *full, const char *const *abbrev, int n, bool strict)
    {
        // A strict "%b" reading "June" takes only "Jun", and the "e" left over then has to match
        // the pattern or the parse fails.
        if (strict)
            return name(own, n);
        int i = name(full, n);
        return i >= 0 ? i : name(abbrev, n);
    }
};

// Moves the pattern to its next "%" (or its end).
const char *nextdirective(const char *p)
{
    const char *n = strchr(p, '%');
    return n != nullptr ? n : p + strlen(p);
}

} // namespace

int64_t datetime_daysfromcivil(int64_t year, int64_t month, int64_t day)
{
    // Months outside 1-12 are carried into the year first.
    year += floordiv(month - 1, 12);
    // The year above must be adjusted before month is overwritten, since both use the original
    // month. Month 0 of 2007 becomes December 2006.
    month = floormod(month - 1, 12) + 1;
    // Years are counted from March, so a leap day falls at the end of the year and does not shift
    // the months after it.
    int64_t y = month <= 2 ? year - 1 : year;
    int64_t era = floordiv(y, 400);
    int64_t yoe = y - era * 400;                                      // 0-399
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + 1; // 1-366 from 1 March
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy - 1;
    // A 400-year era has 146097 days, and 719468 is the count from 1 March of year 0 to 1 January
    // 1970. For that date era is 4 and doe 135080, so 584388 + 135080 - 719468 gives 0. The day is
    // added last and unchecked, so day 0 is the day before the 1st.
    return era * 146097 + doe - 719468 + (day - 1);
}

// Inverse of datetime_daysfromcivil, using the same years that begin in March. Day 0 gives era 4,
// doe 135080, yoe 369, doy 306 and mp 10, which is 1 January 1970.
void datetime_civilfromdays(int64_t days, int64_t &year, int32_t &month, int32_t &day)
{
    int64_t z = days + 719468;
    int64_t era = floordiv(z, 146097);
    int64_t doe = z - era * 146097;
    // The leap days passed so far are taken out before dividing by 365; without these corrections
    // the last days of a leap cycle would fall into the next year.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year; the line below adds that 1.
    month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

int32_t datetime_weekday(int32_t year, int32_t month, int32_t day)
{
    int64_t y = year;
    int64_t m = month;
    // January and February count as months 13 and 14 of the year before, so that a leap day comes
    // after all other dates of its counted year.
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    int64_t w = y + day + 2 * m + (6 * m + 6) / 10 + floordiv(y, 4) + floordiv(y, 400) - floordiv(y, 100) + 1;
    // The floored remainder keeps the result within 1-7 even for odd dates, so datetime_format can
    // index the name tables with it. For 1 January 1970 w is 2482, the remainder 4 and the result
    // 5, Thursday.
    return int32_t(floormod(w, 7) + 1);
}

bool datetime_validate(const KXDateTime &dt)
{
    if (dt.month < 1 || dt.month > 12)
        return false;
    if (dt.day < 1 || dt.day > monthlength(dt.year, dt.month))
        return false;
    // A leap second of 60 is refused, and the bias is not looked at.
    return dt.hour >= 0 && dt.hour <= 23 && dt.minute >= 0 && dt.minute <= 59 && dt.second >= 0 &&
           dt.second <= 59;
}

void datetime_normalize(KXDateTime &dt)
{
    // Every carry is made in 64 bits: no field of 32 bits can overflow them.
    int64_t minute = int64_t(dt.minute) + floordiv(dt.second, 60);
    int64_t second = floormod(dt.second, 60);
    int64_t hour = int64_t(dt.hour) + floordiv(minute, 60);
    minute = floormod(minute, 60);
    int64_t dayshift = floordiv(hour, 24);
    hour = floormod(hour, 24);
    // Only the year and month go through the calendar, from the 1st; the day and the shift are
    // plain day counts added on top, so any size of either works.
    int64_t days = datetime_daysfromcivil(dt.year, dt.month, 1) + (int64_t(dt.day) - 1) + dayshift;
    int64_t year;
    int32_t month, day;
    datetime_civilfromdays(days, year, month, day);
    dt.year = clampint32(year);
    dt.month = month;
    dt.day = day;
    dt.hour = int32_t(hour);
    dt.minute = int32_t(minute);
    dt.second = int32_t(second);
}

void datetime_format(const KXDateTimeLocale *locale, const char *pattern, const KXDateTime &dt,
                     std::string &out)
{
    const char *p = pattern;
    // The leading mark only tells the parser how to read, so it is not written out.
    if (*p == '!' || *p == '^')
        p++;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        p++;
        bool pad = true;
        // "#" drops the zero padding: "%#d" writes 5 where "%d" writes 05.
        if (*p == '#') {
            pad = false;
            p++;
        }
        char d = *p;
        if (d == '\0')
            break;
        p++;
        int width = pad ? 2 : 0;
        switch (d) {
        case '%':
            out += '%';
            break;
        case 'A':
        case 'a': {
            int w = datetime_weekday(dt.year, dt.month, dt.day) - 1;
            out += d == 'A' ? locale->weekday_names[w] : locale->abbrev_weekday_names[w];
            break;
        }
        case 'B':
        case 'b':
            // The month is used as an index here, so one outside 1-12 writes nothing; the weekday
            // needs no such test.
            if (dt.month >= 1 && dt.month <= 12)
                out +=
                    d == 'B' ? locale->month_names[dt.month - 1] : locale->abbrev_month_names[dt.month - 1];
            break;
        case 'd':
            appendnumber(out, dt.day, width);
            break;
        case 'm':
            appendnumber(out, dt.month, width);
            break;
        case 'Y':
            appendnumber(out, dt.year, pad ? 4 : 0);
            break;
        case 'y':
            // The floored remainder keeps years before 0 within 0-99.
            appendnumber(out, floormod(dt.year, 100), width);
            break;
        case 'H':
            appendnumber(out, dt.hour, width);
            break;
        case 'I': {
            // Hours 0 and 12 both leave remainder 0 and are shown as 12; hour 13 is shown as 1.
            int64_t h = floormod(dt.hour, 12);
            appendnumber(out, h == 0 ? 12 : h, width);
            break;
        }
        case 'J':
            appendnumber(out, floormod(dt.hour, 12), width);
            break;
        case 'M':
            appendnumber(out, dt.minute, width);
            break;
        case 'S':
            appendnumber(out, dt.second, width);
            break;
        case 'p':
            out += dt.hour < 12 ? locale->time_morning_suffix : locale->time_evening_suffix;
            break;
        case 'w':
            appendnumber(out, datetime_weekday(dt.year, dt.month, dt.day), 0);
            break;
        case 'z': {
            int64_t b = dt.bias;
            out += b < 0 ? '-' : '+';
            if (b < 0)
                b = -b;
            // Minutes become hours and minutes in decimal places: a bias of 330 gives 5 * 100 +
            // 30, written "+0530". The sign is written first and removed from b, so that -90 gives
            // "-0130".
            appendnumber(out, b / 60 * 100 + b % 60, 4);
            break;
        }
        default:
            break;
        }
    }
}

bool datetime_parse(const KXDateTimeLocale *locale, int32_t cutoff, bool lenient, const char *pattern,
                    const char *&text, uint32_t &length, KXDateTime &dt, uint32_t &found)
{
    const char *p = pattern;
    Parse_mode mode;
    if (*p == '!') {
        mode = PM_STRICT;
        p++;
    } else if (*p == '^') {
        mode = lenient ? PM_LENIENT : PM_STRICT;
        if (lenient)
            p++;
    } else {
        mode = lenient ? PM_FULL : PM_STRICT;
    }
    bool strict = mode == PM_STRICT;

    Reader r{text, text + length};
    // All reading goes into v, f and r, so a return of false at any point leaves the caller's
    // arguments untouched.
    KXDateTime v = dt;
    uint32_t f = 0;
    bool afternoon = false;
    int32_t bias = 0;

    // Skipping ahead: the pattern to its next "%", the text past white space.
    auto skipahead = [&]() {
        p = nextdirective(p);
        r.skipwhite();
    };

    while (*p != '\0') {
        if (*p != '%') {
            // Literals match byte for byte, case included.
            if (r.t < r.end && *r.t == *p) {
                r.t++;
                p++;
                continue;
            }
            // The mismatched character is consumed before skipping. Reading "5-3" fully leniently
            // through "%d/%m" drops the "-" and finds month 3; left in place, it would be read as
            // a minus sign.
            if (r.t < r.end)
                r.t++;
            if (mode == PM_FULL) {
                skipahead();
                continue;
            }
            if (mode == PM_LENIENT) {
                const char *next = strchr(p, '%');
                // Fewer than 4 characters from the next "%" means that only a last directive such
                // as "%y" or "%#y" remains. With "^%#m/%#d/%y" the second slash may differ from
                // the text, but the first may not, as "%#d/%y" is 6 long.
                if (next == nullptr || strlen(next) < 4) {
                    skipahead();
                    continue;
                }
            }
            return false;
        }
        p++;
        if (*p == '#')
            p++;
        char d = *p;
        if (d == '\0')
            return false;
        p++;
        r.skipblanks();
        int32_t n;
        uint32_t chars;
        switch (d) {
        case 'A':
        case 'a': {
            const char *const *own = d == 'A' ? locale->weekday_names : locale->abbrev_weekday_names;
            // The weekday is only stepped over, never checked against the date. When it is missing
            // in a lenient reading, its separator is skipped too, so "%a, %b %#d" accepts "Jan 5".
            if (r.name2(own, locale->weekday_names, locale->abbrev_weekday_names, 7, strict) < 0) {
                if (strict)
                    return false;
                skipahead();
            }
            break;
        }
        case 'B':
        case 'b': {
            const char *const *own = d == 'B' ? locale->month_names : locale->abbrev_month_names;
            int i = r.name2(own, locale->month_names, locale->abbrev_month_names, 12, strict);
            if (i < 0)
                return false;
            v.month = i + 1;
            f |= DATETIME_FOUND_MONTH;
            break;
        }
        case 'm':
        case 'd':
        case 'H':
        case 'J':
        case 'I':
        case 'M':
        case 'S':
            // Values are stored as read, so month 13 or minute 75 passes here and is left for
            // datetime_validate or datetime_normalize.
            if (!r.number(n, chars))
                return false;
            switch (d) {
            case 'm':
                v.month = n;
                f |= DATETIME_FOUND_MONTH;
                break;
            case 'd':
                v.day = n;
                f |= DATETIME_FOUND_DAY;
                break;
            case 'M':
                v.minute = n;
                f |= DATETIME_FOUND_MINUTE;
                break;
            case 'S':
                v.second = n;
                f |= DATETIME_FOUND_SECOND;
                break;
            default:
                // 12 on the twelve-hour clock is stored as 0, so that adding 12 for the afternoon
                // makes 12 PM hour 12, and 12 AM stays 0.
                v.hour = d == 'I' && n == 12 ? 0 : n;
                f |= DATETIME_FOUND_HOUR;
                break;
            }
            break;
        case 'Y':
        case 'y':
            if (!r.number(n, chars)) {
                if (strict)
                    return false;
                // A missing year is no error in a lenient reading: the year in dt is kept and its
                // found bit is not set.
                skipahead();
                break;
            }
            // Only a year of at most two characters is placed in a century. With cutoff 50, "07"
            // is 2007 and "85" is 1985, while "0085" stays year 85.
            if (n > 99 || chars > 2)
                v.year = n;
            else
                v.year = n < cutoff ? 2000 + n : 1900 + n;
            f |= DATETIME_FOUND_YEAR;
            break;
        case 'p': {
            const char *pm = locale->time_evening_suffix;
            const char *am = locale->time_morning_suffix;
            size_t l;
            if (*pm != '\0' && r.prefix(pm, l)) {
                r.t += l;
                // The shift is only noted here, because "%p" may come before the hour in the
                // pattern.
                afternoon = true;
            } else if (*am != '\0') {
                if (!r.prefix(am, l))
                    return false;
                r.t += l;
            }
            break;
        }
        case 'w':
            if (!r.number(n, chars))
                return false;
            break;
        case 'z':
            if (!r.number(n, chars))
                return false;
            // Division and remainder both keep the sign: 530 gives 5 * 60 + 30 = 330, and -130
            // gives -60 - 30 = -90.
            bias = n / 100 * 60 + n % 100;
            break;
        default:
            return false;
        }
    }

    // The match has to end at white space or at the end of the text, so a year followed directly
    // by a letter fails.
    if (r.t < r.end && !whitechar(*r.t))
        return false;
    r.skipwhite();

    // These tests use only the parts found in this call, not the caller's earlier bits. A date
    // needs month and day together, with the year optional; a time needs hour and minute, with the
    // seconds optional.
    if ((f & DATETIME_FOUND_YEAR) && !(f & DATETIME_FOUND_MONTH))
        return false;
    if (bool(f & DATETIME_FOUND_MONTH) != bool(f & DATETIME_FOUND_DAY))
        return false;
    if (bool(f & DATETIME_FOUND_HOUR) != bool(f & DATETIME_FOUND_MINUTE))
        return false;
    if ((f & DATETIME_FOUND_SECOND) && !(f & DATETIME_FOUND_MINUTE))
        return false;

    // 5 PM becomes 17. The sum is made in 64 bits and clamped because the hour read can be as
    // large as the 32-bit limit.
    if (afternoon)
        v.hour = clampint32(int64_t(v.hour) + 12);
    v.bias = bias;
    dt = v;
    found |= f;
    // The length must be reduced before text moves, since the distance is measured from the old
    // start.
    length -= uint32_t(r.t - text);
    text = r.t;
    return true;
}
