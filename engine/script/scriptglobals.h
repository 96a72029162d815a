// The script core's process-wide globals (declared in error.h, handler.h, handlercall.h,
// debugger.h, variable.h, geometry.h, expression.h and scriptcontext.h) are defined in
// scriptglobals.cpp, with their reset.
#pragma once

// Gives every global of the script core its initial value, the random generator's state
// included; frees the watched-variable list. Objects (error lists, variables, execution
// contexts) are forgotten, not freed: they belong to whoever made them.
void KXresetscriptglobals();
