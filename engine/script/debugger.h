// Hooks through which a debugger written in scripts follows running scripts, and the message
// box output.
#pragma once

class KXExecPoint;

// Shows the value of the message-box variable "msg": without a user interface, on standard
// output.
void KXB_setmsg(KXExecPoint &ep);
