// flip, rotate and crop: parse and execution.

#include "imagecommands.h"

#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "globalprops.h"
#include "image.h"
#include "keywords.h"
#include "numconv.h"
#include "scriptpoint.h"

#include <cmath>

namespace
{

// The image clause: the word "image" (or "img") starts a reference, read from that word on.
Parse_stat parseimage(KXScriptPoint &sp, KXChunk *&image, uint16_t error)
{
    // Without the word, image stays null, which the exec methods take as no image named, and the
    // caller goes on with the rest of the statement.
    if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_IMAGE) != PS_NORMAL)
        return PS_NORMAL;
    sp.backup();
    image = new KXChunk(0);
    if (image->parse(sp, false) != PS_NORMAL)
        return KXE_parseerror(error, sp);
    return PS_NORMAL;
}

// Read afresh for each transform, so a change of the global paint settings counts from the next
// statement on.
KXCompression paintsettings()
{
    KXCompression how;
    how.format = KXpaintcompression;
    how.quality = KXjpegquality;
    return how;
}

} // namespace

KXFlip::~KXFlip()
{
    delete image;
}

Parse_stat KXFlip::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    // parseimage has already reported its error under the code passed to it, so none is added
    // here.
    if (parseimage(sp, image, PE_FLIP_BADIMAGE) != PS_NORMAL)
        return PS_ERROR;
    Symbol_type type;
    const LT *te = nullptr;
    if (sp.next(type) != PS_NORMAL || sp.lookup(SP_FLIP, te) != PS_NORMAL)
        return KXE_parseerror(PE_FLIP_NODIR, sp);
    direction = te->which;
    return PS_NORMAL;
}

Exec_stat KXFlip::exec(KXExecPoint &ep)
{
    // Without an image the paint selection is mirrored, when there is one.
    if (image == nullptr) {
        if (KXactiveimage != nullptr)
            KXactiveimage->flipsel(direction == FLIP_HORIZONTAL);
        return ES_NORMAL;
    }
    KXObject *object = nullptr;
    uint32_t parid = 0;
    if (image->getobj(ep, object, parid, true) != ES_NORMAL || object == nullptr)
        return KXE_execerror(EE_FLIP_NOIMAGE, line, column);
    if (object->gettype() != CT_IMAGE)
        return KXE_execerror(EE_FLIP_NOTIMAGE, line, column);
    // Any direction other than FLIP_HORIZONTAL is passed on as a vertical flip.
    static_cast<KXImage *>(object)->flip(direction == FLIP_HORIZONTAL, paintsettings());
    return ES_NORMAL;
}

KXRotate::~KXRotate()
{
    delete image;
    delete angle;
}

Parse_stat KXRotate::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (parseimage(sp, image, PE_ROTATE_BADIMAGE) != PS_NORMAL)
        return PS_ERROR;
    sp.skip_token(SP_FACTOR, TT_PREP, PT_BY);
    if (sp.parseexp(false, true, &angle) != PS_NORMAL)
        return KXE_parseerror(PE_ROTATE_BADANGLE, sp);
    return PS_NORMAL;
}

Exec_stat KXRotate::exec(KXExecPoint &ep)
{
    KXImage *target = nullptr;
    if (image != nullptr) {
        KXObject *object = nullptr;
        uint32_t parid = 0;
        if (image->getobj(ep, object, parid, true) != ES_NORMAL || object == nullptr)
            return KXE_execerror(EE_ROTATE_NOIMAGE, line, column);
        // An image with F_HAS_FILENAME set is refused by rotate and crop, while flip accepts it.
        if (object->gettype() != CT_IMAGE || object->getflag(F_HAS_FILENAME))
            return KXE_execerror(EE_ROTATE_NOTIMAGE, line, column);
        target = static_cast<KXImage *>(object);
    }
    if (angle->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL)
        return KXE_execerror(EE_ROTATE_BADANGLE, line, column);
    // Halves away from zero, then into 0 to 359.
    double a = ep.getnvalue();
    // 2.5 gives floor(3.0), which is 3, and -2.5 gives ceil(-3.0), which is -3; floor(a + 0.5)
    // alone would turn -2.5 into -2.
    a = a < 0 ? std::ceil(a - 0.5) : std::floor(a + 0.5);
    // Written as a negation so that NaN, for which the comparison is false, is refused along with
    // the infinities. The bound also keeps the conversion to int64_t below in range.
    if (!(std::fabs(a) < 1e15))
        return KXE_execerror(EE_ROTATE_BADANGLE, line, column);
    // The remainder keeps the sign of the dividend: -450 leaves -90, and adding 360 gives 270.
    // Full turns such as 720 leave 0, and then neither the image nor the selection is touched.
    int64_t degrees = int64_t(a) % 360;
    if (degrees < 0)
        degrees += 360;
    if (degrees != 0 && target != nullptr)
        target->rotatepixels(int(degrees), paintsettings());
    else if (degrees != 0 && target == nullptr && KXactiveimage != nullptr)
        KXactiveimage->rotatesel(int(degrees));
    return ES_NORMAL;
}

KXCrop::~KXCrop()
{
    delete image;
    delete rect;
}

Parse_stat KXCrop::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (parseimage(sp, image, PE_CROP_BADIMAGE) != PS_NORMAL)
        return PS_ERROR;
    sp.skip_token(SP_FACTOR, TT_TO);
    if (sp.parseexp(false, true, &rect) != PS_NORMAL)
        return KXE_parseerror(PE_CROP_BADRECT, sp);
    return PS_NORMAL;
}

Exec_stat KXCrop::exec(KXExecPoint &ep)
{
    // crop acts on a named image only: without one nothing happens, and the rectangle is not even
    // evaluated.
    if (image == nullptr)
        return ES_NORMAL;
    KXObject *object = nullptr;
    uint32_t parid = 0;
    if (image->getobj(ep, object, parid, true) != ES_NORMAL || object == nullptr)
        return KXE_execerror(EE_CROP_NOIMAGE, line, column);
    if (object->gettype() != CT_IMAGE || object->getflag(F_HAS_FILENAME))
        return KXE_execerror(EE_CROP_NOTIMAGE, line, column);
    if (rect->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_CROP_BADRECT, line, column);
    int16_t l, t, r, b;
    if (!KXU_stoi2x4(ep.getsvalue(), l, t, r, b))
        return KXE_execerror(EE_CROP_NAR, line, column, ep.getsvalue());
    KXRectangle area;
    area.x = l;
    area.y = t;
    // A side is at least 1: "10,10,5,40" gives a width of 1 and a height of 30. The subtraction is
    // done in int, and the largest difference of two int16_t values, 65535, still fits in
    // uint16_t.
    area.width = uint16_t(r - l > 1 ? r - l : 1);
    area.height = uint16_t(b - t > 1 ? b - t : 1);
    static_cast<KXImage *>(object)->crop(area, paintsettings());
    return ES_NORMAL;
}
