// The properties an image adds to those of every control: its file, stored data and kind, hot
// spot, angle, frames and repeat count, buffering and dithering flags and resize quality.
// Everything else goes to the control's properties.
#include <algorithm>
#include <cstring>
#include <string>

#include "card.h"
#include "colornames.h"
#include "error.h"
#include "execpoint.h"
#include "gif.h"
#include "globalsettings.h"
#include "image.h"
#include "messagenames.h"
#include "numconv.h"
#include "pixmap.h"
#include "proptable.h"
#include "stack.h"
#include "uidc.h"
#include "variable.h"

namespace
{

const char *const RESIZE_QUALITIES[] = {"normal", "good", "best"};

} // namespace

struct KXImageProps {
    static KXImage &me(KXPropCall &c) { return c.as<KXImage>(); }

    static void redraw(KXImage &image)
    {
        if (image.opened != 0)
            image.redrawme(image.rect, false);
    }

    // On, the magnifier starts at the control's centre; off, it ends and its palette closes.
    static Exec_stat set_magnify(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        bool on;
        if (!KXU_stob(v, on))
            return KXP_error(EE_OBJECT_NAB, v);
        if (on && !image.ismagnified())
            image.startmag(int16_t(image.getrect().width / 2), int16_t(image.getrect().height / 2));
        else if (!on && image.ismagnified())
            image.endmag(true);
        return ES_NORMAL;
    }

    static Exec_stat get_paintcompression(KXPropCall &c)
    {
        switch (me(c).getkind()) {
        case F_GIF:
            c.ep.setsvalue(KXString("gif"));
            break;
        case F_JPEG:
            c.ep.setsvalue(KXString("jpeg"));
            break;
        case F_PNG:
            c.ep.setsvalue(KXString("png"));
            break;
        case F_PICT:
            c.ep.setsvalue(KXString("pict"));
            break;
        default:
            c.ep.setsvalue(KXString("rle"));
            break;
        }
        return ES_NORMAL;
    }

    // A new file name drops the stored data; the file is read at once, and the result says
    // whether it gave a picture.
    static Exec_stat set_filename(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        const std::string name = v.tostd();
        const std::string &old = image.getflag(F_HAS_FILENAME) ? image.filename : std::string();
        if (name.size() == old.size() && v.equalnocase(KXString(old.c_str(), uint32_t(old.size()))))
            return ES_NORMAL;
        KXRectangle before = image.rect;
        image.freeraw();
        image.setcolortable(nullptr, 0);
        image.flags &= ~uint32_t(F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP);
        image.state &= ~uint32_t(IS_FILE_NOT_LOADED);
        if (name.empty()) {
            image.filename.clear();
            image.setflag(false, F_HAS_FILENAME);
            KXresult->value.assign_string(KXString("", 0));
        } else {
            image.filename = name;
            image.setflag(true, F_HAS_FILENAME);
            KXPixels p;
            bool shown = image.getpixels(p);
            KXresult->value.assign_string(shown ? KXString("", 0) : KXString("could not open image"));
        }
        if (image.opened != 0)
            image.redrawme(KXU_union_rect(before, image.rect), false);
        return ES_NORMAL;
    }

    // The angle comes into 0 to 359; a non-zero angle is carried in the record.
    static Exec_stat set_angle(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        int32_t n;
        // The angle's error shares its number (233) with the dashes' error.
        if (!KXU_stoi4(v, n))
            return KXP_error(EE_SETTING_DASHES, v);
        const KXRectangle before = image.rect;
        image.setangleshown(n);
        if (image.opened != 0)
            image.redrawme(KXU_union_rect(before, image.rect), false);
        return ES_NORMAL;
    }

    // The hot spot is kept within 1 to the stored width and height.
    static int16_t within(int32_t v, uint16_t most)
    {
        if (v > int32_t(most))
            v = most;
        if (v < 1)
            v = 1;
        return int16_t(v);
    }

    static Exec_stat set_hotspot(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        int16_t x = image.xhot, y = image.yhot;
        switch (c.which) {
        case P_XHOT:
            if (!KXU_stoi2(v, x))
                return KXP_error(EE_IMAGE_XHOTNAN, v);
            break;
        case P_YHOT:
            if (!KXU_stoi2(v, y))
                return KXP_error(EE_IMAGE_YHOTNAN, v);
            break;
        default:
            if (!KXU_stoi2x2(v, x, y))
                return KXP_error(EE_IMAGE_HOTNAP, v);
            break;
        }
        image.xhot = within(x, image.storedwidth);
        image.yhot = within(y, image.storedheight);
        return ES_NORMAL;
    }

    // Frames count from 1.
    static Exec_stat get_currentframe(KXPropCall &c)
    {
        c.ep.setint(me(c).currentframe + 1);
        return ES_NORMAL;
    }

    // The frame shows at once (1 the first); 0 is a step before the first frame, which wraps
    // round to the last while loops are left.
    static Exec_stat set_currentframe(KXPropCall &c)
    {
        KXString v = KXP_valueof(c.ep);
        int32_t n;
        if (!KXU_stoi4(v, n) || n < 0)
            return KXP_error(EE_OBJECT_NAN, v);
        me(c).resetframe(n - 1);
        return ES_NORMAL;
    }

    // A new count of loops; an open animated image steps to its next frame and runs again.
    static Exec_stat set_repeatcount(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        int16_t n;
        if (!KXU_stoi2(v, n))
            return KXP_error(EE_OBJECT_NAN, v);
        image.setflag(n >= 0, F_REPEAT_COUNT);
        image.repeatcount = image.loopsleft = n;
        if (image.opened != 0 && image.nframes > 1 && image.gifframes != nullptr && n != 0) {
            image.resetframe(image.currentframe + 1 < image.nframes ? image.currentframe + 1 : 0);
            image.armanimation();
        }
        return ES_NORMAL;
    }

    // A hidden image drops its opened form unless bufferHiddenImages or alwaysBuffer keeps it
    // (its animation then starts again at its next draw); a shown one that kept its frames
    // goes on with its animation.
    static Exec_stat set_visible(KXPropCall &c)
    {
        KXImage &image = me(c);
        const bool was = image.getflag(F_VISIBLE);
        Exec_stat stat = KXControl::controlproperties().set(c);
        if (stat != ES_NORMAL || image.opened == 0 || image.getflag(F_VISIBLE) == was)
            return stat;
        if (!image.getflag(F_VISIBLE)) {
            if (!KXbufferimages && !image.getflag(F_I_ALWAYS_BUFFER)) {
                image.recompress();
                image.freeopened();
                image.gifframes.reset();
                image.restartanimation();
            }
        } else if (image.nframes > 1 && image.gifframes != nullptr) {
            image.armanimation();
        }
        return stat;
    }

    static Exec_stat get_formatted(KXPropCall &c)
    {
        KXImage &image = me(c);
        // GIF, PNG and JPEG data give their size when decoded; a file is read for the moment.
        if (image.getflag(F_HAS_FILENAME)) {
            KXPixels p;
            image.getpixels(p);
        } else if (image.getkind() == F_GIF || image.getkind() == F_PNG || image.getkind() == F_JPEG) {
            std::vector<uint32_t> pixels;
            std::vector<uint8_t> mask;
            image.decodepixels(pixels, mask);
        }
        c.ep.setuint(c.which == P_FORMATTEDWIDTH ? image.storedwidth : image.storedheight);
        return ES_NORMAL;
    }

    // The value becomes the single stored blob, its kind recognised from its first bytes; an
    // open image then takes the stored size unless lockLoc.
    static Exec_stat set_text(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        image.freeraw();
        image.storedwidth = image.storedheight = 0;
        image.setflag(false, F_HAS_FILENAME | F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP);
        image.filename.clear();
        const uint8_t *p = reinterpret_cast<const uint8_t *>(v.getstring());
        size_t n = v.getlength();
        if (n != 0) {
            std::vector<uint8_t> bytes(p, p + n);
            uint32_t kind = 0;
            if (n > 4) {
                if (memcmp(p, "GIF8", 4) == 0)
                    kind = F_GIF;
                else if (p[0] == 0x89 && memcmp(p + 1, "PNG", 3) == 0)
                    kind = F_PNG;
                else if (p[0] == 0xFF && p[1] == 0xD8)
                    kind = F_JPEG;
                else if (n > 22 && p[0] == 0xD7 && p[1] == 0xCD && p[2] == 0xC6 && p[3] == 0x9A)
                    kind = F_PICT;
                else if (n > 88 && memcmp(p + 40, " EMF", 4) == 0)
                    kind = F_PICT;
                else {
                    // A PICT file's 512-byte header is dropped.
                    static const uint8_t zeros[8] = {0};
                    if (n >= 8 && memcmp(p, zeros, 8) == 0)
                        bytes.erase(bytes.begin(), bytes.begin() + (n > 512 ? 512 : long(n)));
                    if (bytes.size() >= 14 && bytes[10] == 0x00 && bytes[11] == 0x11 && bytes[12] == 0x02 &&
                        bytes[13] == 0xFF) {
                        kind = F_PICT;
                        // The picture's frame (top, left, bottom, right) gives its size.
                        if (!image.getflag(F_LOCK_LOCATION)) {
                            auto s16 = [&bytes](size_t at) {
                                return int16_t((bytes[at] << 8) | bytes[at + 1]);
                            };
                            image.storedwidth = uint16_t(s16(8) - s16(4));
                            image.storedheight = uint16_t(s16(6) - s16(2));
                            image.rect.width = image.storedwidth;
                            image.rect.height = image.storedheight;
                        }
                    }
                }
            }
            image.setflag(true, kind);
            std::vector<std::vector<uint8_t>> blobs;
            blobs.push_back(std::move(bytes));
            image.setstoreddata(std::move(blobs), {});
        }
        // An open image opens again at the new data's size.
        image.reopen();
        return ES_NORMAL;
    }

    // ---- the binary forms, at the control's size

    static Exec_stat get_data(KXPropCall &c)
    {
        KXImage &image = me(c);
        size_t count = size_t(image.rect.width) * image.rect.height;
        KXPixels picture;
        if (!image.getpixels(picture) || picture.pixels.size() != count) {
            c.ep.clear();
            return ES_NORMAL;
        }
        const std::vector<uint32_t> &pixels = picture.pixels;
        const std::vector<uint8_t> &mask = picture.mask, &alpha = picture.alpha;
        std::string out;
        if (c.which == P_IMAGEDATA) {
            out.resize(count * 4);
            for (size_t i = 0; i < count; i++) {
                uint32_t v = pixels[i];
                out[i * 4] = char(v >> 24);
                out[i * 4 + 1] = char(v >> 16);
                out[i * 4 + 2] = char(v >> 8);
                out[i * 4 + 3] = char(v);
            }
        } else if (c.which == P_ALPHADATA && alpha.size() == count) {
            out.assign(alpha.begin(), alpha.end());
        } else {
            // Without an alpha channel alphaData reads as maskData.
            out.assign(count, char(255));
            if (!mask.empty())
                for (size_t i = 0; i < count; i++)
                    out[i] = mask[i] ? char(255) : char(0);
        }
        c.ep.copysvalue(out.data(), uint32_t(out.size()));
        return ES_NORMAL;
    }

    static Exec_stat set_data(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        size_t w = image.rect.width, h = image.rect.height;
        if (v.getlength() == 0 || w == 0 || h == 0)
            return ES_NORMAL;
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(v.getstring());
        size_t rowbytes = std::min(w * 4, size_t(v.getlength()) / h);
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> mask, alpha;
        if (c.which == P_IMAGEDATA) {
            // The mask and alpha stay; the pixels come from the value, each 4 bytes most
            // significant first.
            KXPixels old;
            if (image.getpixels(old) && old.mask.size() == w * h)
                mask = std::move(old.mask);
            if (old.alpha.size() == w * h)
                alpha = std::move(old.alpha);
            pixels.assign(w * h, 0);
            for (size_t y = 0; y < h; y++)
                for (size_t x = 0; x < rowbytes / 4; x++) {
                    const uint8_t *p = bytes + y * rowbytes + x * 4;
                    pixels[y * w + x] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                                        (uint32_t(p[2]) << 8) | uint32_t(p[3]);
                }
        } else if (c.which == P_ALPHADATA) {
            // The value becomes the alpha channel, each row min(width, length / height) bytes
            // at that count times the row; the pixels stay. Alpha is stored as PNG.
            KXPixels p;
            if (image.getpixels(p) && p.pixels.size() == w * h)
                p.mask.clear();
            else
                p.pixels.assign(w * h, 0);
            p.width = uint16_t(w);
            p.height = uint16_t(h);
            size_t perrow = std::min(w, size_t(v.getlength()) / h);
            p.alpha.assign(w * h, 0);
            for (size_t y = 0; y < h; y++)
                memcpy(&p.alpha[y * w], bytes + y * perrow, perrow);
            p.mask.resize(w * h);
            for (size_t i = 0; i < w * h; i++)
                p.mask[i] = p.alpha[i] != 0;
            image.storepixels(p, KXCompression());
            redraw(image);
            return ES_NORMAL;
        } else {
            // maskData: a byte not 0 is opaque.
            KXPixels old;
            if (image.getpixels(old) && old.pixels.size() == w * h)
                pixels = std::move(old.pixels);
            else
                pixels.assign(w * h, 0);
            size_t perrow = std::min(rowbytes, w);
            size_t stride = rowbytes;
            mask.assign(w * h, 0);
            for (size_t y = 0; y < h; y++)
                for (size_t x = 0; x < perrow; x++)
                    mask[y * w + x] = bytes[y * stride + x] != 0;
        }
        // With paintCompression "gif", "jpeg" or "png", or with alpha, the pixels are coded so;
        // otherwise they stay true colour in the run-length coding.
        if (KXpaintcompression != 6 || !alpha.empty()) {
            KXPixels p;
            p.width = uint16_t(w);
            p.height = uint16_t(h);
            p.pixels = std::move(pixels);
            p.mask = std::move(mask);
            p.alpha = std::move(alpha);
            KXCompression how;
            how.format = KXpaintcompression;
            how.quality = KXjpegquality;
            // imageData makes the image true colour: PNG keeps its pixels as they are.
            how.truecolor = c.which == P_IMAGEDATA;
            image.storepixels(p, how);
        } else {
            image.compresstruecolor(pixels, uint16_t(w), uint16_t(h), mask);
        }
        image.reopen();
        return ES_NORMAL;
    }

    // A pixmap given by its number takes the place of the image's own (32-bit for the image, 1-bit
    // for the mask); the control takes its size. Empty forgets a given pixmap.
    // Only while the image is open.
    static Exec_stat set_pixmapid(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        if (image.opened == 0)
            return KXP_error(EE_IMAGE_NOTOPEN, v);
        const bool mask = c.which == P_MASKPIXMAPID;
        const KXRectangle before = image.rect;
        if (v.getlength() == 0) {
            if (!mask && (image.state & IS_IMAGE_SUPPLIED)) {
                image.suppliedimage = image.suppliedmask = 0;
                image.state &= ~uint32_t(IS_IMAGE_SUPPLIED | IS_MASK_SUPPLIED);
            } else if (mask && (image.state & IS_MASK_SUPPLIED)) {
                image.suppliedmask = 0;
                image.state &= ~uint32_t(IS_MASK_SUPPLIED);
            }
            redraw(image);
            return ES_NORMAL;
        }
        uint32_t number;
        drawable *pixmap = nullptr;
        if (!KXU_stoui4(v, number) || (pixmap = KXG_pixmap_numbered(number)) == nullptr)
            return KXP_error(EE_IMAGE_BADPIXMAP, v);
        const KXSurface *surface = KXG_pixmap_surface(pixmap);
        if (surface == nullptr || surface->depth != (mask ? 1 : 32) || surface->width > 65535 ||
            surface->height > 65535)
            return KXP_error(EE_IMAGE_BADPIXMAP, v);
        // The control takes the pixmap's size; the stored size stays that of the stored data,
        // which would not decode (nor save) right at another size.
        image.rect.width = uint16_t(surface->width);
        image.rect.height = uint16_t(surface->height);
        if (mask) {
            image.suppliedmask = number;
            image.state |= IS_MASK_SUPPLIED;
        } else {
            image.suppliedimage = number;
            image.state |= IS_IMAGE_SUPPLIED;
        }
        image.redrawme(KXU_union_rect(before, image.rect), false);
        return ES_NORMAL;
    }

    // A new id, only while the image is open, that no control of the stack has: the cards that
    // hold the image follow it, and the image is sent "idChanged" with the old and the new id.
    static Exec_stat set_id(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        if (image.opened == 0)
            return KXP_error(EE_IMAGE_NOTOPEN, v);
        // An id is a positive number a script can name: 1 to 2^31-1, a negative one refused
        // with the others.
        uint32_t id;
        if (!KXU_stoui4(v, id) || id == 0 || id > KX_MAXID)
            return KXP_error(EE_IMAGE_IDNAN, v);
        const uint32_t old = image.getid();
        if (id == old)
            return ES_NORMAL;
        KXStack *stack = image.getstack();
        if (stack != nullptr && stack->getcontrolid(CT_LAYER, id, true) != nullptr)
            return KXP_error(EE_IMAGE_IDEXISTS, v);
        image.setid(id);
        if (stack != nullptr) {
            for (KXCard *card : KXRing(stack->getcards()))
                card->resetid(old, id);
            // The stack's count of ids passes the new one, so that no later control is given it.
            if (id > stack->getid())
                stack->setid(id);
        }
        std::string o = std::to_string(old), n = std::to_string(id);
        image.message(KXM_id_changed, KXString(o.c_str()), KXString(n.c_str()));
        return ES_NORMAL;
    }

    // The colour properties set entries of the image's colour table, never add or remove one:
    // an entry past the table is left alone. The value is checked first, so that a refused one
    // leaves the image as it was. Painted pixels are then made stored data, so that they are
    // coded with the table they were painted with; that table can be longer or shorter than
    // the one before, so the entries are counted afterwards.
    static void beforecolours(KXImage &image)
    {
        if (image.state & IS_EDITED)
            image.recompress();
        image.freeopened();
    }

    // Whether the table can have entry i once painted pixels are stored: only painting can
    // change the table before the entry is looked for.
    static bool hasentry(const KXImage &image, uint16_t i)
    {
        return i < image.ncolors || (image.state & IS_EDITED) != 0;
    }

    // The entry's colour, named or not, with its name; allocated on the screen while open.
    static void setentry(KXImage &image, uint16_t i, const KXColor &colour, char *name)
    {
        if (image.opened != 0) {
            KXscreen->freecolor(image.colors[i]);
            KXColor c = colour;
            KXscreen->alloccolor(c, false);
        }
        image.colors[i] = colour;
        delete[] image.colornames[i];
        image.colornames[i] = name;
    }

    static Exec_stat set_tablecolour(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        const uint16_t i = uint16_t(c.which - P_FOREGROUNDCOLOR);
        if (!hasentry(image, i))
            return ES_NORMAL;
        if (!KXU_iscolor(v))
            return KXP_error(EE_OBJECT_BADCOLOR, v);
        beforecolours(image);
        if (i >= image.ncolors)
            return ES_NORMAL;
        KXColor colour = image.colors[i];
        char *name = nullptr;
        if (!KXU_parsecolor(v, colour, name))
            return KXP_error(EE_OBJECT_BADCOLOR, v);
        setentry(image, i, colour, name);
        redraw(image);
        return ES_NORMAL;
    }

    static Exec_stat set_tablepixel(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        uint32_t pixel;
        if (!KXU_stoui4(v, pixel))
            return KXP_error(EE_OBJECT_BADPIXEL, v);
        const uint16_t i = uint16_t(c.which - P_FOREGROUNDPIXEL);
        if (!hasentry(image, i))
            return ES_NORMAL;
        beforecolours(image);
        if (i >= image.ncolors)
            return ES_NORMAL;
        // The screen device fills in the components of the pixel.
        KXColor colour = image.colors[i];
        colour.pixel = pixel;
        KXscreen->querycolor(colour, false);
        setentry(image, i, colour, nullptr);
        redraw(image);
        return ES_NORMAL;
    }

    // One line a colour of the table: its name, or its red, green and blue from 0 to 255.
    static Exec_stat get_tablecolours(KXPropCall &c)
    {
        const KXImage &image = me(c);
        std::string all;
        for (uint16_t i = 0; i < image.ncolors; i++) {
            if (i != 0)
                all += '\n';
            const KXColor &k = image.colors[i];
            if (image.colornames[i] != nullptr)
                all += image.colornames[i];
            else
                all += std::to_string(k.red >> 8) + "," + std::to_string(k.green >> 8) + "," +
                       std::to_string(k.blue >> 8);
        }
        c.ep.copysvalue(all);
        return ES_NORMAL;
    }

    // Whether the first n lines of the text are colours or empty.
    static bool parses(const KXString &text, uint16_t n)
    {
        std::vector<KXColor> scratch(n);
        std::vector<char *> names(n, nullptr);
        bool ok = KXU_parsecolors(text, scratch.data(), names.data(), n);
        for (char *name : names)
            delete[] name;
        return ok;
    }

    // As many colours as the table has, one a line; an empty or missing line leaves its entry.
    static Exec_stat set_tablecolours(KXPropCall &c)
    {
        KXImage &image = me(c);
        KXString v = KXP_valueof(c.ep);
        if (!hasentry(image, 0))
            return ES_NORMAL;
        // The lines are checked before painted pixels are stored: storing them may give the
        // table entries past its old count (up to 256), which lines past it then set.
        uint16_t checked = image.ncolors;
        if (image.state & IS_EDITED) {
            const size_t lines = size_t(std::count(v.getstring(), v.getstring() + v.getlength(), '\n')) + 1;
            checked = uint16_t(std::max<size_t>(checked, std::min<size_t>(lines, 256)));
        }
        if (!parses(v, checked))
            return KXP_error(EE_OBJECT_BADCOLORS, v);
        beforecolours(image);
        const uint16_t n = image.ncolors;
        if (n == 0)
            return ES_NORMAL;
        std::vector<KXColor> parsed(image.colors, image.colors + n);
        std::vector<char *> names(n, nullptr);
        if (!KXU_parsecolors(v, parsed.data(), names.data(), n))
            return KXP_error(EE_OBJECT_BADCOLORS, v);
        for (uint16_t i = 0; i < n; i++)
            if (parsed[i].flags != 0) {
                parsed[i].flags = image.colors[i].flags;
                setentry(image, i, parsed[i], names[i]);
            }
        redraw(image);
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXImageProps::table()
{
    // clang-format off
    static const KXPropRow rows[] = {
        KXP_rules("id", P_ID, KXP_pass, set_id),
        KXP_rules("foregroundpixel", P_FOREGROUNDPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("backgroundpixel", P_BACKGROUNDPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("hilitepixel", P_HILITEPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("fourthpixel", P_FOURTHPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("toppixel", P_TOPPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("bottompixel", P_BOTTOMPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("shadowpixel", P_SHADOWPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("focuspixel", P_FOCUSPIXEL, KXP_pass, set_tablepixel),
        KXP_rules("foregroundcolor", P_FOREGROUNDCOLOR, KXP_pass, set_tablecolour),
        KXP_rules("backgroundcolor", P_BACKGROUNDCOLOR, KXP_pass, set_tablecolour),
        KXP_rules("hilitecolor", P_HILITECOLOR, KXP_pass, set_tablecolour),
        KXP_rules("bordercolor", P_BORDERCOLOR, KXP_pass, set_tablecolour),
        KXP_rules("topcolor", P_TOPCOLOR, KXP_pass, set_tablecolour),
        KXP_rules("bottomcolor", P_BOTTOMCOLOR, KXP_pass, set_tablecolour),
        KXP_rules("shadowcolor", P_SHADOWCOLOR, KXP_pass, set_tablecolour),
        KXP_rules("focuscolor", P_FOCUSCOLOR, KXP_pass, set_tablecolour),
        KXP_rules("colors", P_COLORS, get_tablecolours, set_tablecolours),
        KXP_rules("foregroundpattern", P_FOREGROUNDPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("backgroundpattern", P_BACKGROUNDPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("hilitepattern", P_HILITEPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("borderpattern", P_BORDERPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("toppattern", P_TOPPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("bottompattern", P_BOTTOMPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("shadowpattern", P_SHADOWPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("focuspattern", P_FOCUSPATTERN, KXP_pass, KXP_ignore),
        KXP_rules("patterns", P_PATTERNS, KXP_pass, KXP_ignore),
        KXP_rules("paintcompression", P_PAINTCOMPRESSION, get_paintcompression, nullptr),
        KXP_flag("visible", P_VISIBLE, PK_FLAG, F_VISIBLE, EE_OBJECT_NAB, set_visible),
        KXP_flag("invisible", P_INVISIBLE, PK_NOTFLAG, F_VISIBLE, EE_OBJECT_NAB, set_visible),
        KXP_memberrules<&KXImage::filename>("filename", P_FILENAME, set_filename, 0, PO_OPTIONAL, F_HAS_FILENAME),
        KXP_flagrow("alwaysbuffer", P_ALWAYSBUFFER, PK_FLAG, F_I_ALWAYS_BUFFER, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_result<&KXImage::getdatasize>("size", P_SIZE),
        KXP_memberrules<&KXImage::angle>("angle", P_ANGLE, set_angle),
        KXP_result<&KXImage::ismagnified>("magnify", P_MAGNIFY, set_magnify),
        KXP_numbers<&KXImage::getxhot, &KXImage::getyhot>("hotspot", P_HOTSPOT, set_hotspot),
        KXP_result<&KXImage::getxhot>("xhot", P_XHOT, set_hotspot),
        KXP_result<&KXImage::getyhot>("yhot", P_YHOT, set_hotspot),
        // The number of the image or mask pixmap shown, empty when there is none.
        KXP_zeroempty(KXP_slotresult<&KXImage::imagepixmapnumber>("imagepixmapid", P_IMAGEPIXMAPID, false,
                                                                  set_pixmapid)),
        KXP_zeroempty(KXP_slotresult<&KXImage::imagepixmapnumber>("maskpixmapid", P_MASKPIXMAPID, true,
                                                                  set_pixmapid)),
        KXP_rules("alphadata", P_ALPHADATA, get_data, set_data),
        KXP_rules("imagedata", P_IMAGEDATA, get_data, set_data),
        KXP_rules("maskdata", P_MASKDATA, get_data, set_data),
        KXP_flagrow("dontdither", P_DONTDITHER, PK_FLAG, F_DONT_DITHER, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_rules("currentframe", P_CURRENTFRAME, get_currentframe, set_currentframe),
        KXP_result<&KXImage::getframecount>("framecount", P_FRAMECOUNT),
        KXP_result<&KXImage::getrepeatcount>("repeatcount", P_REPEATCOUNT, set_repeatcount),
        KXP_flagrow("palindromeframes", P_PALINDROMEFRAMES, PK_FLAG, F_PALINDROME_FRAMES, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_flagrow("constantmask", P_CONSTANTMASK, PK_FLAG, F_CONSTANT_MASK, EE_OBJECT_NAB, KXP_redrawn, PO_CHANGED),
        KXP_enum<&KXImage::resizequality>("resizequality", P_RESIZEQUALITY, RESIZE_QUALITIES),
        KXP_rules("formattedwidth", P_FORMATTEDWIDTH, get_formatted, nullptr),
        KXP_rules("formattedheight", P_FORMATTEDHEIGHT, get_formatted, nullptr),
        // The stored data: its single blob.
        KXP_slotresult<&KXImage::getblob>("text", P_TEXT, 0, set_text),
    };
    // clang-format on
    static const KXPropTable table(rows, &KXControl::controlproperties());
    return table;
}

const KXPropTable &KXImage::proptable() const
{
    return KXImageProps::table();
}
