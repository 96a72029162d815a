#include "debugger.h"

#include "execpoint.h"
#include "osservices.h"
#include "stream.h"

void KXB_setmsg(KXExecPoint &ep)
{
    if (KXnoui) {
        // One line on standard output; an empty text writes nothing.
        if (ep.tos() != ES_NORMAL)
            return;
        KXString text = ep.getsvalue();
        if (text.length == 0 || IO_stdout == nullptr)
            return;
        KXS_write(text.sptr, 1, text.length, IO_stdout);
        if (text.sptr[text.length - 1] != '\n')
            KXS_write("\n", 1, 1, IO_stdout);
        return;
    }
    // With a user interface the text goes to the message-box stack's first field; that stack
    // and its field are shown by the windowed device, which is not part of this build yet.
}
