// Target lists that may be left out: cut, copy, delete and group read their references with
// error reporting suppressed, and without them they work on the selection.
#pragma once

class KXChunk;
class KXScriptPoint;
class KXStatement;

// The statement's target list (KXStatement::gettargets) with error reporting suppressed: when it
// does not read, the position is restored and there are no targets.
void KXT_readoptionaltargets(KXStatement &statement, KXScriptPoint &sp, KXChunk *&list,
                             bool container = false);
