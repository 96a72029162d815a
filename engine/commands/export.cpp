// export: parse and execution.

#include "export.h"

#include "card.h"
#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "globalprops.h"
#include "image.h"
#include "import.h"
#include "keywords.h"
#include "scriptpoint.h"
#include "sellist.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Exports an image's pixels to a file or a container, with an optional mask file. parse stores
// expression and chunk nodes in the members, and a successful parse sets exactly one of fname and
// dest. exec then settles on one object, insists that it is an image, opens the files, has the
// image encoded into memory, and only then writes the files or sets the container. The destructor
// owns the nodes, so an error return halfway through parse needs no cleanup of its own.
KXExport::~KXExport()
{
    delete srect;
    delete swindow;
    delete sdisplay;
    delete fname;
    delete mname;
    delete image;
    delete dest;
}

Parse_stat KXExport::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_EXPORT_NOTYPE, sp);
    const LT *te = nullptr;
    // A word outside the export table is given back, because it is the first word of an image
    // reference and the chunk must read it again. kind then stays 0.
    if (sp.lookup(SP_EXPORT, te) == PS_NORMAL) {
        kind = te->which;
        if (kind == EXPORT_SNAPSHOT && parsesnapshot(sp) != PS_NORMAL)
            return PS_ERROR;
    } else {
        sp.backup();
        image = new KXChunk(0);
        if (image->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_EXPORT_BADTYPE, sp);
    }
    if (sp.skip_token(SP_FACTOR, TT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_EXPORT_NOTO, sp);
    // "file" or any other word of the open table, else a container.
    if (sp.next(type) == PS_NORMAL && sp.lookup(SP_OPEN, te) == PS_NORMAL) {
        if (sp.parseexp(false, true, &fname) != PS_NORMAL)
            return KXE_parseerror(PE_EXPORT_BADFILENAME, sp);
    } else {
        sp.backup();
        dest = new KXChunk(1);
        if (dest->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_EXPORT_BADCONTAINER, sp);
    }
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        if (sp.next(type) != PS_NORMAL || sp.lookup(SP_EXPORT, te) != PS_NORMAL)
            return KXE_parseerror(PE_EXPORT_NOMASK, sp);
        if (sp.parseexp(false, true, &mname) != PS_NORMAL)
            return KXE_parseerror(PE_EXPORT_BADMASKNAME, sp);
    }
    // Without "as", format stays 0, and exec hands that 0 on to exportimage.
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AS) == PS_NORMAL) {
        if (sp.next(type) != PS_NORMAL || sp.lookup(SP_EXPORT, te) != PS_NORMAL)
            return KXE_parseerror(PE_EXPORT_BADTYPE, sp);
        format = te->which;
    }
    return PS_NORMAL;
}

// Leaves its result in which members are set: no "from" sets none, "from rect R" sets srect, "from
// rect R of window W" sets srect and swindow, "from rect R of" an object sets srect and image, and
// "from" an object sets image alone. The "to" that follows is left for parse.
Parse_stat KXExport::parsesnapshot(KXScriptPoint &sp)
{
    if (sp.skip_token(SP_FACTOR, TT_FROM) != PS_NORMAL)
        return PS_NORMAL;
    Symbol_type type;
    if (sp.skip_token(SP_FACTOR, TT_PROPERTY, P_RECT) == PS_NORMAL) {
        if (sp.parseexp(false, true, &srect) != PS_NORMAL)
            return KXE_parseerror(PE_EXPORT_BADTYPE, sp);
        // A rectangle with no "of" is complete in itself; image stays null, so exec takes the
        // snapshot by area and not from an object.
        if (sp.skip_token(SP_FACTOR, TT_OF) != PS_NORMAL)
            return PS_NORMAL;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
        if (KXI_iswindowword(sp)) {
            if (sp.parseexp(false, true, &swindow) != PS_NORMAL)
                return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
            if (sp.skip_token(SP_FACTOR, TT_OF) == PS_NORMAL) {
                const LT *te = nullptr;
                if (sp.next(type) != PS_NORMAL || sp.lookup(SP_EXPORT, te) != PS_NORMAL ||
                    te->which != EXPORT_DISPLAY || sp.parseexp(false, true, &sdisplay) != PS_NORMAL)
                    return KXE_parseerror(PE_EXPORT_BADTYPE, sp);
            }
            return PS_NORMAL;
        }
        // The word after "of" did not name a window, so it goes back and the object reference
        // below starts with it.
        sp.backup();
    }
    image = new KXChunk(0);
    if (image->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
    return PS_NORMAL;
}

// The object comes from the first of these that applies: a snapshot, the image named in the
// statement, the first selected object, the last image of the default stack's current card.
// Whatever is found passes the same null and type tests before any file is opened, so a bad source
// leaves existing files untouched.
Exec_stat KXExport::exec(KXExecPoint &ep)
{
    KXObject *object = nullptr;
    // A snapshot is a new image, deleted when the export ends.
    std::unique_ptr<KXImage> shot;
    if (kind == EXPORT_SNAPSHOT) {
        // The object is resolved before the area is worked out; if it stays null, the snapshot is
        // of a window or display area.
        if (image != nullptr) {
            uint32_t parid = 0;
            if (image->getobj(ep, object, parid, true) != ES_NORMAL || object == nullptr)
                return KXE_execerror(EE_EXPORT_NOSELECTED, line, column);
        }
        KXRectangle r;
        uint32_t windowid;
        std::string display;
        if (!KXI_snapshotarea(ep, srect, swindow, sdisplay, r, windowid, display))
            return KXE_execerror(EE_EXPORT_NOSELECTED, line, column);
        KXCompression how;
        how.format = KXpaintcompression;
        how.quality = KXjpegquality;
        // Only the presence of srect decides whether r counts: an object named without a rectangle
        // is taken whole.
        if (object != nullptr) {
            shot.reset(KXImage::snapshotobject(object, srect != nullptr ? r : KXI_WHOLE_OBJECT, how));
        } else {
            // The new image starts as a copy of the template image when there is one, and as a
            // plain image otherwise.
            shot.reset(KXtemplateimage != nullptr ? new KXImage(*KXtemplateimage) : new KXImage);
            if (!shot->snapshot(r, windowid, display.empty() ? nullptr : display.c_str()))
                return KXE_execerror(EE_EXPORT_NOSELECTED, line, column);
        }
        // Only snapshotobject can leave shot null here, as the other branch has always made an
        // image.
        if (shot == nullptr)
            return KXE_execerror(EE_EXPORT_EMPTYSNAPSHOT, line, column);
        shot->setflag(true, F_I_ALWAYS_BUFFER);
        // object merely borrows the snapshot; shot keeps ownership to the end of exec, beyond the
        // last use of source.
        object = shot.get();
    } else if (image != nullptr) {
        uint32_t parid = 0;
        if (image->getobj(ep, object, parid, true) != ES_NORMAL || object == nullptr)
            return KXE_execerror(EE_EXPORT_NOSELECTED, line, column);
    } else if (KXselected != nullptr && KXselected->getfirst() != nullptr) {
        // Only the first selected object counts. If it is a button, say, the export fails the type
        // test below and does not go on to the card's last image.
        object = KXselected->getfirst();
    } else if (KXdefaultstackptr != nullptr && KXdefaultstackptr->getcurcard() != nullptr) {
        object = KXdefaultstackptr->getcurcard()->getchild(CT_LAST, KXString(), CT_IMAGE, CT_UNDEFINED);
    }
    if (object == nullptr)
        return KXE_execerror(EE_EXPORT_NOSELECTED, line, column);
    // This test must stay ahead of the static_cast, which checks nothing itself.
    if (object->gettype() != CT_IMAGE)
        return KXE_execerror(EE_EXPORT_NOTANIMAGE, line, column);
    KXImage *source = static_cast<KXImage *>(object);

    std::string path, maskpath;
    IO_header *file = nullptr, *maskfile = nullptr;
    // Captures by reference, so it sees handles opened after this point. It does not reset the
    // pointers, so it may run only once on each path through exec.
    auto closeall = [&]() {
        if (file != nullptr)
            KXS_close(file);
        if (maskfile != nullptr)
            KXS_close(maskfile);
    };
    if (fname != nullptr) {
        if (fname->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_EXPORT_BADNAME, line, column);
        // The path is kept in its own string because evaluating the mask name reuses ep, and the
        // path is needed again for unlink and the error text.
        path = ep.getsvalue().tostd();
        KXString pathtext(path.c_str(), uint32_t(path.size()));
        // A path with a NUL inside is refused, since c_str() would end there: "a", NUL, "b" would
        // open "a". KXnofiles is tested first, so nothing is opened when it is set.
        if (KXnofiles || memchr(path.data(), '\0', path.size()) != nullptr ||
            (file = KXS_open(path.c_str(), "wb", false, false, 0)) == nullptr)
            return KXE_execerror(EE_EXPORT_CANTOPEN, line, column, pathtext);
    }
    if (mname != nullptr) {
        if (mname->eval(ep) != ES_NORMAL) {
            // From here on the output file may already be open, so each failure has to go through
            // closeall before it returns.
            closeall();
            return KXE_execerror(EE_EXPORT_BADNAME, line, column);
        }
        maskpath = ep.getsvalue().tostd();
        KXString masktext(maskpath.c_str(), uint32_t(maskpath.size()));
        if (memchr(maskpath.data(), '\0', maskpath.size()) != nullptr ||
            (maskfile = KXS_open(maskpath.c_str(), "wb", false, false, 0)) == nullptr) {
            closeall();
            return KXE_execerror(EE_EXPORT_CANTOPEN, line, column, masktext);
        }
    }

    std::vector<uint8_t> bytes, mask;
    // An image of no width or height exports as empty data.
    if (source->getrect().width != 0 && source->getrect().height != 0) {
        // The encoding goes to memory first, and the mask is requested only when there is a mask
        // file to take it.
        bool ok = source->exportimage(bytes, maskfile != nullptr ? &mask : nullptr, format, KXjpegquality,
                                      file != nullptr) == IO_NORMAL;
        // Each write runs only if the step before it succeeded, so a failed encoding writes
        // nothing.
        if (ok && file != nullptr)
            ok = KXS_write(bytes.data(), 1, uint32_t(bytes.size()), file) == IO_NORMAL;
        if (ok && maskfile != nullptr)
            ok = KXS_write(mask.data(), 1, uint32_t(mask.size()), maskfile) == IO_NORMAL;
        if (!ok) {
            closeall();
            // file is closed by now but still not null, which tells that an output file was
            // opened; the partial file is removed. In an export to a container path is empty, and
            // so is the error's text.
            if (file != nullptr)
                unlink(path.c_str());
            return KXE_execerror(EE_EXPORT_CANTWRITE, line, column,
                                 KXString(path.c_str(), uint32_t(path.size())));
        }
    }
    // Closing comes before the container is set, so a failure in set can return with no handles
    // left to close. An image without width or height also gets here, with bytes empty, and puts
    // empty data into the container.
    closeall();
    if (dest != nullptr) {
        ep.copysvalue(reinterpret_cast<const char *>(bytes.data()), uint32_t(bytes.size()));
        if (dest->set(ep, PT_INTO) != ES_NORMAL)
            return KXE_execerror(EE_EXPORT_CANTWRITE, line, column);
    }
    return ES_NORMAL;
}
