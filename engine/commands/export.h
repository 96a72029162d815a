// export: writes the pixels of an image as GIF, JPEG, PNG or the PBM family to a file or into a
// container, with its mask as PBM to a second file.
#pragma once

#include "statement.h"

class KXChunk;

// export [<export word> | <image>] to file <path> | <container> [with mask <path>] [as <format>]
// export snapshot [from rect <rect> [of window <id> [of display <name>]] | from [rect <rect> of] <object>] to
// ...
class KXExport : public KXStatement
{
  public:
    KXExport() = default;
    ~KXExport() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Parse_stat parsesnapshot(KXScriptPoint &sp);

    uint16_t format = 0;              // the export-table number after "as" (0: none)
    uint16_t kind = 0;                // the export-table number after "export" (0: an object)
    KXExpression *srect = nullptr;    // owned: the snapshot's rectangle
    KXExpression *swindow = nullptr;  // owned: the snapshot's window
    KXExpression *sdisplay = nullptr; // owned: the snapshot's display
    KXExpression *fname = nullptr;    // owned: the file
    KXExpression *mname = nullptr;    // owned: the mask file
    KXChunk *image = nullptr;         // owned: the image (or the object to snapshot)
    KXChunk *dest = nullptr;          // owned: the container
};
