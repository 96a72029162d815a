// Serial line settings over termios.

#include "serial.h"

#include "kxstring.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

// Sets speeds that have no terminal constant (7200, 14400, 16600, 28800), through the kernel's
// own terminal record; defined apart because its header clashes with termios.h.
bool KXS_setserialspeed(int fd, uint32_t ispeed, uint32_t ospeed);

namespace
{

enum Keyword { KEY_BAUD, KEY_PARITY, KEY_DATA, KEY_STOP, KEY_NONE };

// The first keyword the key is a prefix of, without regard to case.
Keyword lookupkey(const char *key, size_t length)
{
    static const char *const keywords[] = {"baud", "parity", "data", "stop"};
    // The order decides between keywords: "D" gives data, "st" gives stop, and an empty key
    // matches at once and gives baud.
    for (int k = KEY_BAUD; k < KEY_NONE; k++) {
        const char *word = keywords[k];
        // A key longer than the keyword, such as "bauds", cannot be its prefix; skipping it also
        // keeps word[i] below inside the keyword.
        if (length > strlen(word))
            continue;
        size_t i = 0;
        while (i < length && KXlowercasingtable[uint8_t(key[i])] == uint8_t(word[i]))
            i++;
        if (i == length)
            return Keyword(k);
    }
    return KEY_NONE;
}

// The speeds a device takes, with their terminal constants (0: none on this system).
struct Speed {
    uint32_t rate;
    speed_t constant;
};
const Speed speeds[] = {
    {300, B300},     {600, B600}, {1200, B1200},   {1800, B1800},   {2400, B2400},
    {4800, B4800},   {7200, 0},   {9600, B9600},   {14400, 0},      {16600, 0},
    {19200, B19200}, {28800, 0},  {38400, B38400}, {57600, B57600},
};

} // namespace

void parseSerialControlStr(const char *word, KXSerialLine &line)
{
    size_t length = strcspn(word, " ");
    const char *equals = static_cast<const char *>(memchr(word, '=', length));
    if (equals == nullptr)
        return;
    // "baud=" leaves an empty value, which strtol reads as 0 and the parity case treats as no
    // letter.
    std::string value(equals + 1, word + length);
    struct termios &t = line.tio;
    switch (lookupkey(word, size_t(equals - word))) {
    case KEY_BAUD: {
        long rate = strtol(value.c_str(), nullptr, 10);
        if (rate == 3600)
            rate = 4800;
        // Any other number selects speed 0.
        speed_t constant = B0;
        // Cleared for each baud word so that the last one wins: "baud=7200 baud=9600" must not
        // leave 7200 pending.
        line.otherspeed = 0;
        for (const Speed &s : speeds)
            if (long(s.rate) == rate) {
                constant = s.constant;
                // The table has no entry for speed 0, so a zero constant can only mean a rate the
                // terminal record cannot hold.
                if (constant == 0)
                    line.otherspeed = s.rate;
            }
        if (line.otherspeed == 0) {
            cfsetispeed(&t, constant);
            cfsetospeed(&t, constant);
        }
        break;
    }
    case KEY_PARITY:
        // Only the first letter counts, so "None" works like "N"; an empty or unknown value leaves
        // parity as it was.
        switch (value.empty() ? '\0' : value[0]) {
        case 'N':
        case 'n':
            t.c_cflag &= ~tcflag_t(PARENB | PARODD);
            break;
        case 'O':
        case 'o':
            t.c_cflag |= PARENB | PARODD;
            break;
        case 'E':
        case 'e':
            t.c_cflag |= PARENB;
            break;
        default:
            break;
        }
        break;
    case KEY_DATA: {
        long bits = strtol(value.c_str(), nullptr, 10);
        tcflag_t size = bits == 6 ? CS6 : bits == 7 ? CS7 : bits == 8 ? CS8 : 0;
        // The size is a field of bits, not separate flags, so the old one is cleared first: on
        // Linux CS6 combined with CS7 would read as CS8. Other values, 5 included, give 0 and keep
        // the current size.
        if (size != 0)
            t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | size;
        break;
    }
    case KEY_STOP: {
        // strtol stops at the point, so "stop=1.5" sets one stop bit.
        long stop = strtol(value.c_str(), nullptr, 10);
        if (stop == 1)
            t.c_cflag &= ~tcflag_t(CSTOPB);
        else if (stop == 2)
            t.c_cflag |= CSTOPB;
        break;
    }
    case KEY_NONE:
        break;
    }
}

bool KXS_setupserial(int fd, const char *settings)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
        return false;
    KXSerialLine line;
    if (tcgetattr(fd, &line.tio) != 0)
        return false;
    line.otherspeed = 0;
    cfsetispeed(&line.tio, B9600);
    // Linux discards what a line receives unless CREAD is set, so the receiver stays on.
    line.tio.c_cflag = (line.tio.c_cflag & tcflag_t(CBAUD)) | CS8 | CREAD;
    // Without settings the line keeps 8 data bits, no parity and one stop bit, since the flags
    // were just reset.
    if (settings != nullptr) {
        std::string words(settings);
        size_t start = 0;
        // Repeated or trailing spaces produce empty words, which have no "=" and change nothing.
        // After the last word start is size + 1, which ends the loop.
        while (start <= words.size()) {
            size_t end = words.find(' ', start);
            if (end == std::string::npos)
                end = words.size();
            parseSerialControlStr(words.substr(start, end - start).c_str(), line);
            start = end + 1;
        }
    }
    if (tcsetattr(fd, TCSANOW, &line.tio) != 0)
        return false;
    // This must follow tcsetattr: KXS_setserialspeed reads the record back from the kernel and
    // replaces only its speeds, whereas a later tcsetattr would overwrite them.
    return line.otherspeed == 0 || KXS_setserialspeed(fd, line.otherspeed, line.otherspeed);
}
