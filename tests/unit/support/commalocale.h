// A decimal-comma numeric locale for tests that show number conversions ignore the process
// locale.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Puts the process into a decimal-comma numeric locale: an installed one, or one compiled into
// a temporary folder with localedef when the locale sources are there. False when none can be
// had. The caller sets LC_NUMERIC back to "C" when done.
inline bool usecommalocale(std::string &name)
{
    const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                "fr_FR.utf8",  "de_DE",      "nl_NL.UTF-8"};
    auto iscomma = [] { return strcmp(localeconv()->decimal_point, ",") == 0; };
    for (const char *c : candidates)
        if (setlocale(LC_NUMERIC, c) && iscomma()) {
            name = c;
            return true;
        }
    if (access("/usr/share/i18n/locales/de_DE", R_OK) != 0)
        return false;
    char dir[] = "/tmp/kxlocaleXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return false;
    std::string cmd = std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (system(cmd.c_str()) != 0 && access((std::string(dir) + "/de_DE.UTF-8").c_str(), R_OK) != 0)
        return false;
    setenv("LOCPATH", dir, 1);
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") && iscomma()) {
        name = "de_DE.UTF-8";
        return true;
    }
    return false;
}
