// Serial devices: the line settings of the serialControlString ("baud=9600 parity=N data=8
// stop=1": space-separated key=value words) applied to a device when it is opened.
#pragma once

#include <cstdint>
#include <termios.h>

// The settings being built for a device: the terminal record, and a speed in bits per second
// for input and output that the record cannot hold (0: none), since only some speeds have a
// constant of their own.
struct KXSerialLine {
    struct termios tio;
    uint32_t otherspeed;
};

// Applies one settings word (the text up to its first space or its end) to the line. The key,
// cut at the "=", selects the first of baud, parity, data and stop of which it is a prefix,
// compared without regard to case (an empty key selects baud); a word without "=" or with a
// key that is a prefix of none changes nothing.
void parseSerialControlStr(const char *word, KXSerialLine &line);

// Sets up an open device: non-blocking, 8-bit characters with the receiver on and every other
// control flag cleared, input at 9600 baud, then each word of settings in order, applied at
// once. False when the descriptor is not a terminal or the settings cannot be applied.
bool KXS_setupserial(int fd, const char *settings);

// The settings applied to a device when it is opened (the serialControlString; start-up sets
// "baud=9600 parity=N data=8 stop=1").
extern char *KXserialcontrolstring;
