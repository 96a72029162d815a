// Lists of object or chunk references joined by "and": the targets of cut, copy, delete, group
// and select. The references are chained through their next member.
#pragma once

#include <cstdint>

class KXChunk;
class KXScriptPoint;

// Deletes a chain of references.
void KXT_freetargets(KXChunk *&list);
// One or more references joined by "and", each made with the given container flag; false (and
// none) when they do not read.
bool KXT_readtargets(KXScriptPoint &sp, KXChunk *&list, uint8_t container = 0);
// The same with error reporting suppressed: when the references do not read, the position is
// restored and there are none.
void KXT_readoptionaltargets(KXScriptPoint &sp, KXChunk *&list, uint8_t container = 0);
