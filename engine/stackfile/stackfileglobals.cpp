// The stack-file code's process-wide globals with their initial values, and their reset (declared
// in startup.h, whose KXresetglobals calls it).
#include "globaltable.h"
#include "hcimport.h"
#include "iofile.h"
#include "stackfile.h"
#include "startup.h"

#define KX_STACKFILE_GLOBALS(VALUE, TEXT, ARRAY, CHARS)                                                      \
    VALUE(uint16_t, KXstackfileversion, 2700)                                                                \
    VALUE(char *, KXencryptstring, nullptr)                                                                  \
    VALUE(bool, KXtranslatechars, false)                                                                     \
    TEXT(char *, KXhcstat)

KX_EXPAND_GLOBALS(KX_STACKFILE_GLOBALS, KX_DEFINE_GLOBALS)

void KXresetstackfileglobals()
{
    KX_EXPAND_GLOBALS(KX_STACKFILE_GLOBALS, KX_RESET_GLOBALS)
}
