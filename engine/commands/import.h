// import: makes objects from files. A HyperCard stack becomes a new stack that is opened; images,
// EPS objects, clips and snapshots are made by their own kinds' readers.
#pragma once

#include "geometry.h"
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
    Exec_stat importsnapshot(KXExecPoint &ep);
    // A new image from the template reads the open file (and the mask file) and is attached,
    // centred, to the container or the current card; the stream is closed.
    Exec_stat importclip(IO_header *stream, const std::string &path);
    Exec_stat importeps(IO_header *stream, const std::string &path);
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

// The area of a snapshot: the rectangle text as left, top, right and bottom (width and height 0
// when negative; without a rectangle x and y -32768 and no size), the window as an unsigned
// integer and the display as a text. False when an expression fails, the rectangle is not four
// integers or the window not an unsigned integer.
// The rectangle that asks for the whole of an object.
const KXRectangle KXI_WHOLE_OBJECT{-32768, -32768, 65535, 65535};
bool KXI_snapshotarea(KXExecPoint &ep, KXExpression *rect, KXExpression *window, KXExpression *display,
                      KXRectangle &r, uint32_t &windowid, std::string &displayname);
