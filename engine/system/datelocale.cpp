// The system locale record and the time-zone conversions.

#include "datelocale.h"

#include "datetime.h"
#include "textencoding.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <time.h>
#include <vector>

namespace
{

bool s_locale_cached = false;
KXDateTimeLocale s_locale_info;             // the system record, never freed
std::vector<std::string> *s_locale_strings; // the texts it points at, never freed

// The offset of local time from universal time at t, in seconds (0 when the C library cannot
// break t down).
int64_t zoneoffset(int64_t t)
{
    time_t tt = time_t(t);
    struct tm tm;
    if (localtime_r(&tt, &tm) == nullptr)
        return 0;
    return tm.tm_gmtoff;
}

int64_t universalseconds(const KXDateTime &dt)
{
    return datetime_daysfromcivil(dt.year, dt.month, dt.day) * 86400 + int64_t(dt.hour) * 3600 +
           int64_t(dt.minute) * 60 + dt.second;
}

void fromuniversalseconds(int64_t t, KXDateTime &dt)
{
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t rest = t - days * 86400;
    int64_t year;
    datetime_civilfromdays(days, year, dt.month, dt.day);
    dt.year = year > INT32_MAX ? INT32_MAX : year < INT32_MIN ? INT32_MIN : int32_t(year);
    dt.hour = int32_t(rest / 3600);
    dt.minute = int32_t(rest / 60 % 60);
    dt.second = int32_t(rest % 60);
    dt.bias = 0;
}

void fromtm(const struct tm &tm, KXDateTime &dt)
{
    dt.year = tm.tm_year + 1900;
    dt.month = tm.tm_mon + 1;
    dt.day = tm.tm_mday;
    dt.hour = tm.tm_hour;
    dt.minute = tm.tm_min;
    dt.second = tm.tm_sec;
    dt.bias = int32_t(tm.tm_gmtoff / 60);
}

// A text of the locale's character set in the native encoding; false when it is not valid in
// that set. Runs under the locale (its character type decides the set).
bool tonative(const char *s, std::string &out)
{
    out.clear();
    mbstate_t state;
    memset(&state, 0, sizeof state);
    size_t left = strlen(s);
    while (left > 0) {
        wchar_t wc;
        size_t n = mbrtowc(&wc, s, left, &state);
        if (n == size_t(-1) || n == size_t(-2) || n == 0)
            return false;
        out += uint32_t(wc) < 0x10000 ? char(KXS_unicodetomacroman(uint16_t(wc))) : '?';
        s += n;
        left -= n;
    }
    return true;
}

// The pattern without its seconds: the seconds directive with the literal that goes with it,
// the unit written after it ("%S" followed by text up to the next directive) or else the
// separator before it.
std::string withoutseconds(const std::string &p)
{
    size_t s = p.find("%S");
    size_t l = 2;
    if (s == std::string::npos) {
        s = p.find("%#S");
        l = 3;
    }
    if (s == std::string::npos)
        return p;
    size_t after = s + l;
    size_t next = p.find('%', after);
    if (next == std::string::npos)
        next = p.size();
    if (after < next && p[after] != ' ' && p[after] != '\t')
        return p.substr(0, s) + p.substr(next);
    // Back over the literal before it, to the end of the directive before that.
    auto directiveend = [&](size_t i) {
        return (i >= 2 && p[i - 2] == '%') || (i >= 3 && p[i - 3] == '%' && p[i - 2] == '#');
    };
    size_t from = s;
    while (from > 0 && !directiveend(from))
        from--;
    return p.substr(0, from) + p.substr(after);
}

// Every directive letter from turned into to.
std::string renamedirectives(const std::string &p, char from1, char to1, char from2, char to2)
{
    std::string out;
    for (size_t i = 0; i < p.size(); i++) {
        out += p[i];
        if (p[i] != '%' || i + 1 >= p.size())
            continue;
        size_t j = i + 1;
        if (p[j] == '#') {
            out += '#';
            j++;
        }
        if (j < p.size()) {
            char c = p[j];
            out += c == from1 ? to1 : c == from2 ? to2 : c;
        }
        i = j;
    }
    return out;
}

// The record from the C library's time locale; false when any part cannot be had.
bool buildfromlocale(locale_t loc, std::vector<std::string> &strings)
{
    locale_t old = uselocale(loc);
    bool ok = true;
    auto fetch = [&](nl_item item, std::string &out) {
        const char *s = nl_langinfo_l(item, loc);
        if (s == nullptr || !tonative(s, out))
            ok = false;
    };

    // 0-37: the names.
    static const nl_item items[] = {
        DAY_1,   DAY_2,   DAY_3,   DAY_4,   DAY_5,   DAY_6,    DAY_7,    ABDAY_1,  ABDAY_2, ABDAY_3,
        ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7, MON_1,   MON_2,    MON_3,    MON_4,    MON_5,   MON_6,
        MON_7,   MON_8,   MON_9,   MON_10,  MON_11,  MON_12,   ABMON_1,  ABMON_2,  ABMON_3, ABMON_4,
        ABMON_5, ABMON_6, ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12,
    };
    strings.assign(47, std::string());
    for (size_t i = 0; i < 38; i++)
        fetch(items[i], strings[i]);
    std::string dfmt, dtfmt, tfmt, tampm;
    fetch(D_FMT, dfmt);
    fetch(D_T_FMT, dtfmt);
    fetch(T_FMT, tfmt);
    fetch(T_FMT_AMPM, tampm);
    fetch(AM_STR, strings[45]);
    fetch(PM_STR, strings[46]);
    uselocale(old);
    if (!ok)
        return false;

    std::string patterns[7];
    if (!KXS_patternsfromclibrary(dfmt.c_str(), dtfmt.c_str(), tfmt.c_str(), tampm.c_str(), patterns))
        return false;
    for (int i = 0; i < 7; i++)
        strings[38 + i] = patterns[i];
    return true;
}

} // namespace

bool KXS_patternsfromclibrary(const char *dfmt, const char *dtfmt, const char *tfmt, const char *tampm,
                              std::string patterns[7])
{
    std::string shortdate, datetime, time24, time12;
    if (!KXS_strftimetopattern(dfmt, shortdate) || !KXS_strftimetopattern(dtfmt, datetime) ||
        !KXS_strftimetopattern(tfmt, time24))
        return false;
    if (*tampm == '\0' || !KXS_strftimetopattern(tampm, time12))
        time12 = time24;
    std::string longdate = renamedirectives(KXS_datepartofpattern(datetime), 'a', 'A', 'b', 'B');
    if (shortdate.empty() || longdate.empty() || time24.empty())
        return false;
    patterns[0] = "^" + shortdate;
    patterns[1] = renamedirectives(longdate, 'A', 'a', 'B', 'b');
    patterns[2] = longdate;
    patterns[3] = "!" + withoutseconds(time12);
    patterns[4] = "!" + time12;
    patterns[5] = "!" + withoutseconds(time24);
    patterns[6] = "!" + time24;
    return true;
}

namespace
{

// The locale name the environment gives for times, as the C library resolves it.
const char *timelocalename()
{
    for (const char *var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char *v = getenv(var);
        if (v != nullptr && *v != '\0')
            return v;
    }
    return "";
}

void buildrecord()
{
    tzset();
    s_locale_info = g_english_locale;
    const char *name = timelocalename();
    if (*name == '\0' || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 || strncmp(name, "C.", 2) == 0)
        return;
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", locale_t(0));
    if (loc == locale_t(0))
        return;
    auto *strings = new std::vector<std::string>();
    if (buildfromlocale(loc, *strings)) {
        s_locale_strings = strings;
        const char **fields = &s_locale_info.weekday_names[0];
        for (size_t i = 0; i < 47; i++)
            fields[i] = (*strings)[i].c_str();
    } else {
        delete strings;
    }
    freelocale(loc);
}

} // namespace

const KXDateTimeLocale *KXS_getdatetimelocale()
{
    if (!s_locale_cached) {
        buildrecord();
        s_locale_cached = true;
    }
    return &s_locale_info;
}

void KXS_getlocaldatetime(KXDateTime &dt)
{
    KXS_getdatetimelocale(); // the time zone is taken with the record
    time_t now = time(nullptr);
    struct tm tm;
    if (localtime_r(&now, &tm) != nullptr) {
        fromtm(tm, dt);
    } else {
        fromuniversalseconds(int64_t(now), dt);
    }
}

bool KXS_datetimetolocal(KXDateTime &dt)
{
    KXS_getdatetimelocale();
    int64_t t = universalseconds(dt);
    time_t tt = time_t(t);
    struct tm tm;
    if (localtime_r(&tt, &tm) != nullptr)
        fromtm(tm, dt);
    else
        fromuniversalseconds(t, dt);
    return true;
}

bool KXS_datetimetouniversal(KXDateTime &dt)
{
    KXS_getdatetimelocale();
    // The local fields read as if universal, less the zone's offset at that moment; the offset
    // is looked up again at the moment found, which settles the hours next to a change.
    int64_t local = universalseconds(dt);
    int64_t offset = zoneoffset(local);
    int64_t t = local - offset;
    int64_t offset2 = zoneoffset(t);
    if (offset2 != offset)
        t = local - offset2;
    fromuniversalseconds(t, dt);
    return true;
}

bool KXS_datetimetoseconds(const KXDateTime &dt, double &seconds)
{
    seconds = double(universalseconds(dt));
    return true;
}

bool KXS_secondstodatetime(double seconds, KXDateTime &dt)
{
    // Far beyond any date the engine handles, the count is held at a bound that 64 bits carry.
    const double bound = 1e15;
    double s = std::trunc(seconds);
    if (!(s > -bound))
        s = -bound;
    if (s > bound)
        s = bound;
    fromuniversalseconds(int64_t(s), dt);
    return true;
}

bool KXS_strftimetopattern(const char *format, std::string &pattern)
{
    pattern.clear();
    for (const char *p = format; *p != '\0'; p++) {
        if (*p != '%') {
            pattern += *p;
            continue;
        }
        p++;
        // GNU flags and width: "-" and "_" drop the zero padding; "0", "^", "#", digits and the
        // E and O modifiers change nothing the engine writes.
        bool nopad = false;
        while (*p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#' || (*p >= '1' && *p <= '9'))
            nopad |= *p == '-' || *p == '_', p++;
        while (*p == 'E' || *p == 'O')
            p++;
        const char *flag = nopad ? "#" : "";
        switch (*p) {
        case 'a':
        case 'A':
        case 'b':
        case 'B':
        case 'p':
            pattern += '%';
            pattern += *p;
            break;
        case 'h':
            pattern += "%b";
            break;
        case 'P':
            pattern += "%p";
            break;
        case 'd':
        case 'm':
        case 'y':
        case 'Y':
        case 'H':
        case 'I':
        case 'M':
        case 'S':
            pattern += '%';
            pattern += flag;
            pattern += *p;
            break;
        case 'e':
            pattern += "%#d";
            break;
        case 'k':
            pattern += "%#H";
            break;
        case 'l':
            pattern += "%#I";
            break;
        case 'D':
            pattern += "%m/%d/%y";
            break;
        case 'F':
            pattern += "%Y-%m-%d";
            break;
        case 'T':
            pattern += "%H:%M:%S";
            break;
        case 'R':
            pattern += "%H:%M";
            break;
        case 'r':
            pattern += "%I:%M:%S %p";
            break;
        case 'n':
        case 't':
            pattern += ' ';
            break;
        case '%':
            pattern += "%%";
            break;
        case 'Z':
        case 'z':
            break; // the zone is not part of the engine's patterns
        default:
            return false;
        }
        if (*p == '\0')
            break;
    }
    // A zone dropped at either end leaves its separator behind.
    size_t first = pattern.find_first_not_of(" \t");
    size_t last = pattern.find_last_not_of(" \t");
    pattern = first == std::string::npos ? std::string() : pattern.substr(first, last + 1 - first);
    return true;
}

std::string KXS_datepartofpattern(const std::string &pattern)
{
    // Tokens: directives ("%X", "%#X") and the literal runs between them.
    struct Token {
        std::string text;
        bool directive;
        bool time;
    };
    std::vector<Token> tokens;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            size_t j = i + 1;
            if (pattern[j] == '#' && j + 1 < pattern.size())
                j++;
            char c = pattern[j];
            bool time = strchr("HIJMSp", c) != nullptr;
            tokens.push_back({pattern.substr(i, j + 1 - i), c != '%', time});
            i = j + 1;
        } else {
            size_t j = i;
            while (j < pattern.size() && !(pattern[j] == '%' && j + 1 < pattern.size()))
                j++;
            tokens.push_back({pattern.substr(i, j - i), false, false});
            i = j;
        }
    }
    // Literals between two kept directives stay; where time directives were dropped between
    // them, the two are joined by the literal's part before its first space (a suffix of the
    // date part) and one space.
    std::string out;
    bool dropped = false;
    std::string pending;
    bool seen = false;
    for (const Token &token : tokens) {
        if (token.directive && token.time) {
            if (!dropped) {
                size_t sp = pending.find_first_of(" \t");
                out += pending.substr(0, sp);
            }
            dropped = true;
            pending.clear();
        } else if (token.directive) {
            if (dropped && seen)
                out += ' ';
            else
                out += pending;
            out += token.text;
            pending.clear();
            dropped = false;
            seen = true;
        } else {
            pending += token.text;
        }
    }
    if (!dropped) {
        size_t end = pending.find_last_not_of(" \t");
        out += end == std::string::npos ? std::string() : pending.substr(0, end + 1);
    }
    size_t first = out.find_first_not_of(" \t");
    size_t last = out.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : out.substr(first, last + 1 - first);
}
