// Serial speeds without a terminal constant, set through the kernel's own terminal record
// (struct termios2 with BOTHER). Kept apart: its header and <termios.h> define the same names.

#include <asm/termbits.h>
#include <cstdint>
#include <sys/ioctl.h>

bool KXS_setserialspeed(int fd, uint32_t ispeed, uint32_t ospeed)
{
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag = (t.c_cflag & ~tcflag_t(CBAUD | (CBAUD << IBSHIFT))) | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = ispeed;
    t.c_ospeed = ospeed;
    return ioctl(fd, TCSETS2, &t) == 0;
}
