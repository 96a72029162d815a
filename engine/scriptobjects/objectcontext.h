// The parts of the script context that reach objects: URL containers read and written as local
// files or through the getURL and putURL handlers of the running object, and choosing the tool.
#pragma once

#include "kxtypes.h"
#include "scriptcontext.h" // Tool

#include <cstdint>

class KXExecPoint;

// Replaces the URL in the exec point with what it names (see KXU_urlkind): a file's contents or
// the answer of the running object's getURL handler; a text that names no URL stays.
void KXU_geturl(KXExecPoint &ep);
// Writes dataep to the URL in urlep: into a file, or through the running object's putURL handler.
void KXU_puturl(KXExecPoint &urlep, KXExecPoint &dataep);

// Makes tool the current tool; T_UNDEFINED takes the tool the exec point's value names (an
// execution error when it names none).
Exec_stat KXU_choose_tool(KXExecPoint &ep, Tool tool, uint16_t line, uint16_t column);
