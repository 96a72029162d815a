// The date routines of the script language.

#include "dates.h"

#include "datelocale.h"
#include "datetime.h"
#include "execpoint.h"
#include "globalprops.h" // KXtwelvetime
#include "numconv.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

// Turns dates and times into text and back for scripts, with a universal KXDateTime as the middle
// form. A conversion runs readdate, which parses the exec point's value and shifts local times to
// universal, and then writeform, which shifts back and formats. Both sides use decompose to split
// a form number into a base and a locale record. The current date and time, the date patterns and
// the name lists skip the middle form and go straight to a record. Results go back into the exec
// point that was passed in.
const char *const s_internet_date_format = "!%a, %#d %b %Y %H:%M:%S %z";
const char *const s_items_date_format = "!%#Y,%#m,%#d,%#H,%#M,%#S,%#w";

// The form without its locale modifier, and the record it asks for.
const KXDateTimeLocale *decompose(uint32_t form, const KXExecPoint &ep, uint32_t &base, bool &system)
{
    // 2005 gives base 5 and the system record, 1003 gives base 3 and the English one, and plain 3
    // leaves the record to the handler. The base is not checked here, so callers must cope with
    // one that names no form.
    if (form > 2000) {
        base = form - 2000;
        system = true;
    } else if (form > 1000) {
        base = form - 1000;
        system = false;
    } else {
        base = form;
        system = ep.getusesystemdate();
    }
    return system ? KXS_getdatetimelocale() : &g_english_locale;
}

// The names one a line.
void namelist(KXExecPoint &ep, const char *const *names, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) {
        if (i != 0)
            out += '\n';
        out += names[i];
    }
    ep.copysvalue(out);
}

void numberlist(KXExecPoint &ep, int n)
{
    std::string out;
    for (int i = 1; i <= n; i++) {
        if (i != 1)
            out += '\n';
        out += std::to_string(i);
    }
    ep.copysvalue(out);
}

// ---- reading ----

// Which kind of form a base form number is.
bool istimeform(uint32_t base)
{
    return base >= 7 && base <= 10;
}

bool isdateform(uint32_t base)
{
    return base >= 12 && base <= 14;
}

bool isinternetform(uint32_t base)
{
    return base == 4 || base == 11 || base == 15;
}

// A time through the record's patterns (the English ones first for the system record).
bool parsetime(const KXDateTimeLocale *locale, const KXExecPoint &ep, const char *&text, uint32_t &length,
               KXDateTime &dt, uint32_t &found)
{
    const KXDateTimeLocale *records[2] = {&g_english_locale, locale};
    // When the record asked for is the English one, the loop starts at 1 so that its patterns are
    // not tried twice.
    for (int r = locale == &g_english_locale ? 1 : 0; r < 2; r++) {
        const KXDateTimeLocale *l = records[r];
        const char *patterns[4] = {l->time_formats[1], l->time_formats[0], l->time24_formats[1],
                                   l->time24_formats[0]};
        // Every attempt gets the same text, length, dt and found, so the loop relies on a failed
        // parse leaving them usable for the next pattern. Within each pair the long pattern goes
        // before the short one.
        for (const char *pattern : patterns)
            if (datetime_parse(l, ep.getcutoff(), true, pattern, text, length, dt, found))
                return true;
    }
    return false;
}

// A date through one of the record's patterns, read leniently.
bool parsedate(const KXDateTimeLocale *locale, const char *pattern, const KXExecPoint &ep, const char *&text,
               uint32_t &length, KXDateTime &dt, uint32_t &found)
{
    return datetime_parse(locale, ep.getcutoff(), true, pattern, text, length, dt, found);
}

// Seconds since 1970 within the engine's range into a universal date-time.
bool fromseconds(double seconds, KXDateTime &dt)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(seconds) <= KX_DATETIME_MAX_SECONDS))
        return false;
    return KXS_secondstodatetime(seconds, dt);
}

// The dateItems form, whole and strict; the items are normalised and taken as local time.
bool readitems(const char *text, uint32_t length, const KXExecPoint &ep, KXDateTime &dt)
{
    uint32_t found = 0;
    KXDateTime v = {};
    // The text and length here are this function's own copies, so readdate can try another form on
    // the same text after a failure. A remaining length means trailing text, which is refused.
    if (!datetime_parse(&g_english_locale, ep.getcutoff(), false, s_items_date_format, text, length, v,
                        found) ||
        length != 0)
        return false;
    // Unlike readinternet and finishlocal there is no datetime_validate: items out of range are
    // normalised instead of refused.
    datetime_normalize(v);
    dt = v;
    return KXS_datetimetouniversal(dt);
}

// The internet form, whole, strict and valid; the bias is taken off as universal time.
bool readinternet(const char *text, uint32_t length, const KXExecPoint &ep, KXDateTime &dt)
{
    uint32_t found = 0;
    KXDateTime v = {};
    if (!datetime_parse(&g_english_locale, ep.getcutoff(), false, s_internet_date_format, text, length, v,
                        found) ||
        length != 0 || !datetime_validate(v))
        return false;
    // The bias counts minutes: 10:00 with a bias of 120 becomes minute -120 of hour 10, which
    // normalising turns into 08:00. Validation has to come before this step, since the minute may
    // now be out of range.
    v.minute -= v.bias;
    v.bias = 0;
    datetime_normalize(v);
    dt = v;
    return true;
}

// Missing parts of a date read in parts: the date from today (already in dt), no time as
// midnight, no seconds as 0. Valid dates become universal.
bool finishlocal(KXDateTime &dt, uint32_t found)
{
    if (!(found & DATETIME_FOUND_HOUR)) {
        dt.hour = 0;
        dt.minute = 0;
        dt.second = 0;
        dt.bias = 0;
    } else if (!(found & DATETIME_FOUND_SECOND)) {
        // The seconds in dt are still those of the current clock, so without this "10:30" would
        // change with the moment it is read.
        dt.second = 0;
    }
    if (!datetime_validate(dt))
        return false;
    return KXS_datetimetouniversal(dt);
}

// One form of a pair read with given forms.
bool readpart(uint32_t form, const KXExecPoint &ep, const char *&text, uint32_t &length, KXDateTime &dt,
              uint32_t &found)
{
    uint32_t base;
    bool system;
    const KXDateTimeLocale *locale = decompose(form, ep, base, system);
    // Forms 1, 2 and 3 become 12, 13 and 14, and subtracting 12 below gives the index 0, 1 or 2
    // into date_formats.
    if (base >= 1 && base <= 3)
        base += 11; // an adjective alone reads as that date
    if (istimeform(base))
        return parsetime(locale, ep, text, length, dt, found);
    if (isdateform(base))
        return parsedate(locale, locale->date_formats[base - 12], ep, text, length, dt, found);
    // Seconds, dateItems and the internet forms cannot be part of a pair, so giving one as from2
    // makes the whole reading fail.
    return false;
}

// The value as a universal date-time; false when it is not a date in the given forms.
bool readdate(KXExecPoint &ep, uint32_t from, uint32_t from2, KXDateTime &dt)
{
    if (ep.getformat() == VF_ARRAY || ep.getformat() == VF_UNDEFINED)
        return false;
    bool numeric = ep.getformat() == VF_NUMBER || ep.getformat() == VF_BOTH;
    double number = ep.getnvalue();
    const KXString &s = ep.getsvalue();
    if (s.length == 0)
        return false;
    if (!numeric)
        numeric = KXU_stor8(s, number);
    const char *text = s.sptr;
    uint32_t length = s.length;

    if (from != 0) {
        uint32_t base;
        bool system;
        decompose(from, ep, base, system);
        // This case and the next two return before from2 is looked at, so a second form has no
        // effect with them.
        if (base == 5)
            return numeric && fromseconds(number, dt);
        if (base == 6)
            return readitems(text, length, ep, dt);
        if (isinternetform(base))
            return readinternet(text, length, ep, dt);
        // The current date-time must be in dt before any part is read, as it supplies whatever the
        // text leaves out. The same found goes through both parts, and finishlocal then judges by
        // it what was given.
        KXS_getlocaldatetime(dt);
        uint32_t found = 0;
        if (!readpart(from, ep, text, length, dt, found))
            return false;
        if (from2 != 0 && !readpart(from2, ep, text, length, dt, found))
            return false;
        if (length != 0)
            return false;
        return finishlocal(dt, found);
    }

    // A number, or text that reads as one, is settled here as seconds; when it is out of range no
    // other form is tried.
    if (numeric)
        return fromseconds(number, dt);
    if (readitems(text, length, ep, dt) || readinternet(text, length, ep, dt))
        return true;

    // A date and a time, in either order, each at most once.
    bool system;
    uint32_t base;
    const KXDateTimeLocale *locale = decompose(0, ep, base, system);
    // Also overwrites what a failed readitems may have left in dt.
    KXS_getlocaldatetime(dt);
    uint32_t found = 0;
    bool havedate = false;
    bool havetime = false;
    // Each pass must consume a date or a time, and the two flags allow one of each, so the loop
    // ends after two successful passes at most; text still left then fails.
    while (length != 0) {
        if (!havedate && (parsedate(locale, locale->date_formats[2], ep, text, length, dt, found) ||
                          parsedate(locale, locale->date_formats[1], ep, text, length, dt, found) ||
                          parsedate(locale, locale->date_formats[0], ep, text, length, dt, found))) {
            havedate = true;
            continue;
        }
        if (!havetime && parsetime(locale, ep, text, length, dt, found)) {
            havetime = true;
            continue;
        }
        return false;
    }
    return finishlocal(dt, found);
}

// ---- writing ----

// The universal date-time written in one form; false for a form that writes nothing.
bool writeform(uint32_t form, const KXExecPoint &ep, const KXDateTime &universal, std::string &out)
{
    uint32_t base;
    bool system;
    const KXDateTimeLocale *locale = decompose(form, ep, base, system);
    // Seconds are counted from the universal value, so this case comes before the shift to local
    // time.
    if (base == 5) {
        double seconds;
        KXS_datetimetoseconds(universal, seconds);
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%.0f", seconds);
        out += buffer;
        return true;
    }
    // The shift works in place, so it is done on a copy; KXD_convert passes the same universal
    // value again for a second form.
    KXDateTime local = universal;
    KXS_datetimetolocal(local);
    if (base >= 1 && base <= 3)
        base += 11;
    if (base == 6) {
        datetime_format(&g_english_locale, s_items_date_format, local, out);
    } else if (isinternetform(base)) {
        datetime_format(&g_english_locale, s_internet_date_format, local, out);
    } else if (istimeform(base)) {
        // Only form 10 takes the long pattern; 7, 8 and 9 all write the short one.
        const char *const *pair = KXtwelvetime ? locale->time_formats : locale->time24_formats;
        datetime_format(locale, pair[base == 10 ? 1 : 0], local, out);
    } else if (isdateform(base)) {
        datetime_format(locale, locale->date_formats[base - 12], local, out);
    } else {
        // Reached by base 0 and by bases above 15.
        return false;
    }
    return true;
}

} // namespace

void KXD_date(uint32_t form, KXExecPoint &ep)
{
    KXDateTime dt;
    KXS_getlocaldatetime(dt);
    ep.clear();
    uint32_t f;
    bool system;
    const KXDateTimeLocale *locale = decompose(form, ep, f, system);
    // Only the base falls back to short: 1009 still uses the English record.
    if (f < 1 || f > 4)
        f = 1;
    std::string out;
    if (f == 4)
        datetime_format(&g_english_locale, s_internet_date_format, dt, out);
    else
        datetime_format(locale, locale->date_formats[f - 1], dt, out);
    ep.copysvalue(out);
}

void KXD_time(uint32_t form, KXExecPoint &ep)
{
    KXDateTime dt;
    KXS_getlocaldatetime(dt);
    ep.clear();
    uint32_t f;
    bool system;
    const KXDateTimeLocale *locale = decompose(form, ep, f, system);
    // Form 2 selects the short pattern below, so an abbreviated time is written as a short one.
    if (f != 3 && f != 4)
        f = 2;
    std::string out;
    if (f == 4) {
        datetime_format(&g_english_locale, s_internet_date_format, dt, out);
    } else {
        const char *const *pair = KXtwelvetime ? locale->time_formats : locale->time24_formats;
        datetime_format(locale, pair[f == 3 ? 1 : 0], dt, out);
    }
    ep.copysvalue(out);
}

void KXD_dateformat(uint32_t form, KXExecPoint &ep)
{
    // This does not go through decompose, so useSystemDate plays no part. 2003 becomes 3 and reads
    // the system record's long pattern, 1003 stays above 1000 and reads the English one, and plain
    // 3 reads the system one.
    if (form > 1999)
        form -= 2000;
    const KXDateTimeLocale *locale = form > 1000 ? &g_english_locale : KXS_getdatetimelocale();
    uint32_t f = form % 1000;
    uint32_t index = f >= 1 && f <= 3 ? f - 1 : 0;
    const char *pattern = locale->date_formats[index];
    if (*pattern == '!' || *pattern == '^')
        pattern++;
    ep.copysvalue(pattern);
}

void KXD_weekdaynames(uint32_t form, KXExecPoint &ep)
{
    uint32_t f;
    bool system;
    decompose(form, ep, f, system);
    // The handler's setting counts for forms below 1000: form 2 with useSystemDate on gives the
    // system's abbreviated names, while 1002 gives the English ones regardless.
    if (f == 0)
        f = 3;
    const KXDateTimeLocale *locale = system && f != 1 ? KXS_getdatetimelocale() : &g_english_locale;
    if (f == 1)
        numberlist(ep, 7);
    else
        namelist(ep, f == 2 ? locale->abbrev_weekday_names : locale->weekday_names, 7);
}

// Follows the same steps as KXD_weekdaynames, so a change to the form rules belongs in both.
void KXD_monthnames(uint32_t form, KXExecPoint &ep)
{
    uint32_t f;
    bool system;
    decompose(form, ep, f, system);
    if (f == 0)
        f = 3;
    const KXDateTimeLocale *locale = system && f != 1 ? KXS_getdatetimelocale() : &g_english_locale;
    if (f == 1)
        numberlist(ep, 12);
    else
        namelist(ep, f == 2 ? locale->abbrev_month_names : locale->month_names, 12);
}

bool KXD_convert(KXExecPoint &ep, uint32_t from, uint32_t from2, uint32_t to, uint32_t to2)
{
    KXDateTime dt;
    double seconds;
    // The order matters: dt is filled by the first call and seconds by the second. The range is
    // tested again because only values read as seconds have passed through fromseconds.
    if (!readdate(ep, from, from2, dt) || !KXS_datetimetoseconds(dt, seconds) ||
        !(std::fabs(seconds) <= KX_DATETIME_MAX_SECONDS)) {
        ep.clear();
        return false;
    }
    uint32_t tobase = to > 2000 ? to - 2000 : to > 1000 ? to - 1000 : to;
    uint32_t to2base = to2 > 2000 ? to2 - 2000 : to2 > 1000 ? to2 - 1000 : to2;
    // The second form is dropped when the first is an internet form, which already holds date and
    // time, or when the second is dateItems.
    bool second = to2 != 0 && !isinternetform(tobase) && to2base != 6;
    if (tobase == 5 && !second) {
        // Seconds alone are stored as a number; with a second form they go through writeform and
        // become part of a text.
        ep.setnvalue(seconds);
        return true;
    }
    std::string out;
    if (!writeform(to, ep, dt, out)) {
        ep.clear();
        return false;
    }
    if (second) {
        out += ' ';
        // A second form that writes nothing discards the first one's text as well.
        if (!writeform(to2, ep, dt, out)) {
            ep.clear();
            return false;
        }
    }
    ep.copysvalue(out);
    return true;
}
