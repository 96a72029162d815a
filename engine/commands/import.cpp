// import: parse and execution.

#include "import.h"

#include "audioclip.h"
#include "card.h"
#include "chunk.h"
#include "dispatch.h"
#include "eps.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "globalprops.h"
#include "hcimport.h"
#include "image.h"
#include "keywords.h"
#include "lifeservices.h"
#include "numconv.h"
#include "paths.h"
#include "scriptpoint.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "videoclip.h"

#include <cstring>
#include <string>

namespace
{

bool isword(KXScriptPoint &sp, Script_point table, uint16_t which)
{
    const LT *te = nullptr;
    return sp.lookup(table, te) == PS_NORMAL && te->which == which;
}

} // namespace

// The next token is one of the words that name a window in a snapshot ("window", "stack", "wd",
// "project", "proj").
bool KXI_iswindowword(KXScriptPoint &sp)
{
    static const char *const words[] = {"window", "stack", "wd", "project", "proj"};
    const KXString &token = sp.gettoken();
    for (const char *w : words)
        if (token.equalnocase(KXString(w)))
            return true;
    return false;
}

KXImport::~KXImport()
{
    delete fname;
    delete mname;
    delete dname;
    delete container;
}

// The word after import picks the kind through the export table. A snapshot has a grammar of its
// own; the other kinds share one: from, a file word, the name, then an optional mask and an
// optional container. Mask and container are accepted for all of these kinds, but only importimage
// acts on them.
Parse_stat KXImport::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return KXE_parseerror(PE_IMPORT_NOTYPE, sp);
    const LT *te = nullptr;
    if (sp.lookup(SP_EXPORT, te) != PS_NORMAL)
        return KXE_parseerror(PE_IMPORT_BADTYPE, sp);
    kind = te->which;
    if (kind == EXPORT_SNAPSHOT)
        return parsesnapshot(sp);

    if (sp.skip_token(SP_FACTOR, TT_FROM) != PS_NORMAL)
        return KXE_parseerror(PE_IMPORT_NOFROM, sp);
    // "file" or any other word of the open table.
    if (sp.next(type) != PS_NORMAL || sp.lookup(SP_OPEN, te) != PS_NORMAL)
        return KXE_parseerror(PE_IMPORT_NOFILE, sp);
    if (sp.parseexp(false, true, &fname) != PS_NORMAL)
        return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) == PS_NORMAL) {
        // "mask" or any other word of the export table.
        if (sp.next(type) != PS_NORMAL || sp.lookup(SP_EXPORT, te) != PS_NORMAL)
            return KXE_parseerror(PE_IMPORT_NOMASK, sp);
        if (sp.parseexp(false, true, &mname) != PS_NORMAL)
            return KXE_parseerror(PE_IMPORT_BADMASKNAME, sp);
    }
    if (sp.skip_token(SP_FACTOR, TT_IN) == PS_NORMAL ||
        sp.skip_token(SP_FACTOR, TT_PREP, PT_INTO) == PS_NORMAL) {
        container = new KXChunk(0);
        if (container->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_CREATE_BADBGORCARD, sp);
    }
    return PS_NORMAL;
}

// The members take on other meanings here: fname holds the rectangle, mname the window, dname the
// display, and container the object to be pictured. Which of them are null tells importsnapshot
// what was asked for. "from rect R of window W of display D" fills the first three, "from rect R"
// alone fills fname, and a bare "import snapshot" fills none.
Parse_stat KXImport::parsesnapshot(KXScriptPoint &sp)
{
    if (sp.skip_token(SP_FACTOR, TT_FROM) != PS_NORMAL)
        return PS_NORMAL;
    Symbol_type type;
    bool rect = sp.skip_token(SP_FACTOR, TT_PROPERTY, P_RECT) == PS_NORMAL;
    if (rect) {
        if (sp.parseexp(false, true, &fname) != PS_NORMAL)
            return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
        if (sp.skip_token(SP_FACTOR, TT_OF) != PS_NORMAL)
            return PS_NORMAL;
        if (sp.next(type) != PS_NORMAL)
            return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
        // After a rectangle "stack" counts as a window word, so what follows it is read as a
        // window number, not as an object reference.
        if (KXI_iswindowword(sp)) {
            if (sp.parseexp(false, true, &mname) != PS_NORMAL)
                return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
            if (sp.skip_token(SP_FACTOR, TT_OF) == PS_NORMAL) {
                if (sp.next(type) != PS_NORMAL || !isword(sp, SP_EXPORT, EXPORT_DISPLAY) ||
                    sp.parseexp(false, true, &dname) != PS_NORMAL)
                    return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
            }
            return PS_NORMAL;
        }
        // Not a window word, so the token starts an object reference and the chunk must read it
        // again.
        sp.backup();
    }
    container = new KXChunk(0);
    if (container->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(PE_IMPORT_BADFILENAME, sp);
    return PS_NORMAL;
}

Exec_stat KXImport::exec(KXExecPoint &ep)
{
    // Comes before everything else, so it stops snapshots too, though importsnapshot opens no file
    // itself.
    if (KXnofiles)
        return KXE_execerror(EE_IMPORT_CANTOPEN, line, column);
    // An imported stack stands by itself; everything else goes into the default stack, so that
    // must exist and be unlocked. importeps, importimage and importsnapshot use KXdefaultstackptr
    // without a test of their own because of this check.
    if (kind != EXPORT_STACK && (KXdefaultstackptr == nullptr || KXdefaultstackptr->islocked()))
        return KXE_execerror(EE_IMPORT_LOCKED, line, column);
    // Branches off before the names are evaluated, since for a snapshot fname and mname are not
    // file names.
    if (kind == EXPORT_SNAPSHOT)
        return importsnapshot(ep);
    std::string path, mask;
    if (fname != nullptr) {
        if (fname->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_IMPORT_BADNAME, line, column);
        // Copied out, because evaluating the mask puts its own value into ep.
        path = ep.getsvalue().tostd();
    }
    if (mname != nullptr) {
        if (mname->eval(ep) != ES_NORMAL)
            return KXE_execerror(EE_IMPORT_BADNAME, line, column);
        mask = ep.getsvalue().tostd();
    }
    KXString pathtext(path.c_str(), uint32_t(path.size()));
    // A path holding a zero byte is refused: passed as a C string it would end at that byte and
    // name another file.
    if (memchr(path.data(), '\0', path.size()) != nullptr)
        return KXE_execerror(EE_IMPORT_CANTOPEN, line, column, pathtext);
    IO_header *stream = KXS_open(path.c_str(), "rb", false, false, 0);
    if (stream == nullptr)
        return KXE_execerror(EE_IMPORT_CANTOPEN, line, column, pathtext);
    // From here the called method is responsible for the stream and closes it on each of its
    // paths.
    if (kind == EXPORT_AUDIOCLIP || kind == EXPORT_VIDEOCLIP)
        return importclip(stream, path);
    if (kind == EXPORT_EPS)
        return importeps(stream, path);
    if (kind != EXPORT_STACK)
        return importimage(ep, stream, path, mask);
    char *resolved = KXS_resolvepath(path.c_str());
    char *name = new char[path.size() + 1];
    memcpy(name, path.c_str(), path.size() + 1);
    KXStack *stack = nullptr;
    IO_stat stat = hc_import(name, resolved != nullptr ? resolved : path.c_str(), stream, stack);
    delete[] resolved;
    KXS_close(stream);
    if (stat != IO_NORMAL || stack == nullptr)
        return KXE_execerror(EE_IMPORT_CANTREAD, line, column, pathtext);
    // The stack is handed to the dispatcher before it is opened, and the result of opening becomes
    // the result of the command.
    stack->setparent(KXdispatcher);
    KXdispatcher->appendstack(stack);
    return stack->openrect(stack->getrect(), WM_OWN_MODE, nullptr, 0, 0);
}

// A new clip reads the file and joins the default stack's clips of its kind.
Exec_stat KXImport::importclip(IO_header *stream, const std::string &path)
{
    KXString pathtext(path.c_str(), uint32_t(path.size()));
    KXStack *stack = KXdefaultstackptr;
    bool read = false;
    if (kind == EXPORT_AUDIOCLIP) {
        KXAudioClip *clip = new KXAudioClip;
        read = clip->import(path.c_str(), stream);
        // The stack takes the clip over once it has been read; in any other case the clip is
        // deleted here.
        if (read && stack != nullptr)
            stack->appendaclip(clip);
        else
            delete clip;
    } else {
        KXVideoClip *clip = new KXVideoClip;
        read = clip->import(path.c_str(), stream);
        if (read && stack != nullptr)
            stack->appendvclip(clip);
        else
            delete clip;
    }
    KXS_close(stream);
    if (!read || stack == nullptr)
        return KXE_execerror(EE_IMPORT_CANTREAD, line, column, pathtext);
    return ES_NORMAL;
}

// A new EPS reads the file and is attached to the current card, centred.
Exec_stat KXImport::importeps(IO_header *stream, const std::string &path)
{
    KXCard *card = KXdefaultstackptr->getcurcard();
    KXEPS *eps = KXtemplateeps != nullptr ? new KXEPS(*KXtemplateeps) : new KXEPS;
    // Without a card the && keeps the file from being read at all, and the missing card is
    // reported like an unreadable file.
    bool read = card != nullptr && eps->import(path.c_str(), stream);
    KXS_close(stream);
    if (!read) {
        delete eps;
        return KXE_execerror(EE_IMPORT_CANTREAD, line, column, KXString(path.c_str(), uint32_t(path.size())));
    }
    eps->setparent(card);
    eps->setid(0);
    KXL_attach(eps, card, KXL_CENTRED);
    return ES_NORMAL;
}

// Settles the owner and opens the mask before an image is made, so those failures have only
// streams to clean up. The picture goes into the named group or card, or else onto the current
// card of the default stack. The stream is already open on entry, so each early return closes it.
Exec_stat KXImport::importimage(KXExecPoint &ep, IO_header *stream, const std::string &path,
                                const std::string &mask)
{
    KXObject *owner = nullptr;
    if (container != nullptr) {
        uint32_t parid = 0;
        if (container->getobj(ep, owner, parid, true) != ES_NORMAL || owner == nullptr ||
            (owner->gettype() != CT_GROUP && owner->gettype() != CT_CARD)) {
            KXS_close(stream);
            return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
        }
    }
    if (owner == nullptr)
        owner = KXdefaultstackptr->getcurcard();
    if (owner == nullptr) {
        KXS_close(stream);
        return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    }
    IO_header *maskstream = nullptr;
    if (mname != nullptr) {
        KXString masktext(mask.c_str(), uint32_t(mask.size()));
        // The zero-byte test comes first, so such a mask name is never opened.
        if (memchr(mask.data(), '\0', mask.size()) != nullptr ||
            (maskstream = KXS_open(mask.c_str(), "rb", false, false, 0)) == nullptr) {
            KXS_close(stream);
            return KXE_execerror(EE_IMPORT_CANTOPEN, line, column, masktext);
        }
    }
    KXImage *image = KXtemplateimage != nullptr ? new KXImage(*KXtemplateimage) : new KXImage;
    image->setparent(owner);
    image->setflag(true, F_I_ALWAYS_BUFFER);
    KXCompression how;
    how.format = KXpaintcompression;
    how.quality = KXjpegquality;
    IO_stat stat = image->import(path.c_str(), stream, maskstream, how);
    KXS_close(stream);
    if (maskstream != nullptr)
        KXS_close(maskstream);
    if (stat != IO_NORMAL) {
        delete image;
        return KXE_execerror(EE_IMPORT_CANTREAD, line, column, KXString(path.c_str(), uint32_t(path.size())));
    }
    image->setid(0);
    KXL_attach(image, owner, KXL_CENTRED);
    return ES_NORMAL;
}

// Turns up to three optional expressions into the area, window number and display name of a
// snapshot. The results are set to defaults first, so a null expression leaves its default in
// place. False means that an expression could not be evaluated or converted, and the results may
// then be only partly filled.
bool KXI_snapshotarea(KXExecPoint &ep, KXExpression *rect, KXExpression *window, KXExpression *display,
                      KXRectangle &r, uint32_t &windowid, std::string &displayname)
{
    r = KXRectangle{-32768, -32768, 0, 0};
    windowid = 0;
    displayname.clear();
    if (rect != nullptr) {
        if (rect->eval(ep) != ES_NORMAL)
            return false;
        int16_t left, top, right, bottom;
        if (!KXU_stoi2x4(ep.getsvalue(), left, top, right, bottom))
            return false;
        // "10,20,110,70" gives x 10, y 20, width 100 and height 50. A right edge at or before the
        // left one gives width 0, where crop would use 1.
        r.x = left;
        r.y = top;
        r.width = right > left ? uint16_t(right - left) : 0;
        r.height = bottom > top ? uint16_t(bottom - top) : 0;
    }
    if (window != nullptr && (window->eval(ep) != ES_NORMAL || !KXU_stoui4(ep.getsvalue(), windowid)))
        return false;
    if (display != nullptr) {
        if (display->eval(ep) != ES_NORMAL)
            return false;
        displayname = ep.getsvalue().tostd();
    }
    return true;
}

// Takes either a named object or the screen as its source. The container is the thing pictured
// here, not the destination: the result goes on the current card of the default stack.
Exec_stat KXImport::importsnapshot(KXExecPoint &ep)
{
    KXRectangle r;
    uint32_t windowid;
    std::string display;
    if (!KXI_snapshotarea(ep, fname, mname, dname, r, windowid, display))
        return KXE_execerror(EE_IMPORT_BADNAME, line, column);
    KXCompression how;
    how.format = KXpaintcompression;
    how.quality = KXjpegquality;
    KXImage *image = nullptr;
    if (container != nullptr) {
        KXObject *object = nullptr;
        uint32_t parid = 0;
        if (container->getobj(ep, object, parid, true) != ES_NORMAL || object == nullptr)
            return KXE_execerror(EE_IMPORT_BADNAME, line, column);
        // r counts only if a rectangle was given; otherwise KXI_WHOLE_OBJECT is passed. An object
        // that yields no image is an error, while a failed picture of the screen below ends
        // quietly.
        image = KXImage::snapshotobject(object, fname != nullptr ? r : KXI_WHOLE_OBJECT, how);
        if (image == nullptr)
            return KXE_execerror(EE_IMPORT_EMPTYSNAPSHOT, line, column);
    } else {
        image = KXtemplateimage != nullptr ? new KXImage(*KXtemplateimage) : new KXImage;
        // No picture of the screen: nothing is imported.
        if (!image->snapshot(r, windowid, display.empty() ? nullptr : display.c_str())) {
            delete image;
            return ES_NORMAL;
        }
    }
    KXCard *card = KXdefaultstackptr->getcurcard();
    // The card is looked up only after the picture exists, so the image has to be freed here.
    if (card == nullptr) {
        delete image;
        return KXE_execerror(EE_CREATE_BADBGORCARD, line, column);
    }
    image->setparent(card);
    image->setid(0);
    KXL_attach(image, card, KXL_CENTRED);
    return ES_NORMAL;
}
