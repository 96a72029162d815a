// The serial settings that the device layer applies when a device is opened.

#include "serial.h"
#include "startup.h"

const char *KXS_serialcontrolstring()
{
    return KXserialcontrolstring;
}
