// import: makes objects from files. A HyperCard stack becomes a new stack that is opened; images,
// EPS objects, clips and snapshots are made by their own kinds' readers.
#pragma once

#include "statement.h"

#include <string>

class KXChunk;
class KXScriptPoint;
struct IO_header;

// import <kind> from file <path> [with mask <path>] [in|into <group or card>]
// import snapshot [from rect <rect> [of window <id> [of display <name>]] | from [rect <rect> of] <object>]
class KXImport : public KXStatement
{
  public:
    KXImport() = default;
    ~KXImport() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Parse_stat parsesnapshot(KXScriptPoint &sp);
    // A new image from the template reads the open file (and the mask file) and is attached,
    // centred, to the container or the current card; the stream is closed.
    Exec_stat importimage(KXExecPoint &ep, IO_header *stream, const std::string &path,
                          const std::string &mask);

    uint16_t kind = 0;             // the export-table number of the word after import
    KXExpression *fname = nullptr; // owned: the file (snapshots: the rectangle)
    KXExpression *mname = nullptr; // owned: the mask file (snapshots: the window)
    KXExpression *dname = nullptr; // owned: the display (snapshots)
    KXChunk *container = nullptr;  // owned: the group or card for images, or the object to snapshot
};

// The next token is one of the words that name a window in a snapshot ("window", "stack", "wd",
// "project", "proj"); export reads the same words.
bool KXI_iswindowword(KXScriptPoint &sp);
