// Drawing: random paths, stroke styles, dashes, inks, opacities, groups, gradients and pixels
// drawn into a small memory context (directly or through a scaling wrapper), theme parts of any
// record drawn through a plug-in, raw path commands and points handed to the stroker and the scan
// converter, and the row compositors over rows of any pixels.
#include <cstdint>
#include <cstring>
#include <vector>

#include "combiner.h"
#include "gradient.h"
#include "inks.h"
#include "offscreen.h"
#include "path.h"
#include "scalewrapper.h"
#include "themedraw.h"

namespace
{

struct Reader {
    const uint8_t *p;
    size_t n;
    bool more() const { return n > 0; }
    uint8_t u8()
    {
        if (n == 0)
            return 0;
        n--;
        return *p++;
    }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    int16_t s16() { return int16_t(u16()); }
    int32_t s32() { return int32_t(uint32_t(u16()) | (uint32_t(u16()) << 16)); }
};

KXColor colour(Reader &r)
{
    uint32_t v = uint32_t(r.u8()) << 16 | uint32_t(r.u8()) << 8 | r.u8();
    return {v, 0, 0, 0, 7};
}

// A theme plug-in that draws the part's rectangle through whichever context it is given.
bool s_vector = false;
bool needsvector(KXThemeDrawType, const KXThemeDrawInfo &, bool)
{
    return s_vector;
}
bool property(int)
{
    return false;
}
void drawpart(KXThemeDrawType type, const KXThemeDrawInfo &info, KXContext *target)
{
    target->fillrect(info.getrect(type));
    target->drawrect(info.getrect(type));
}
const KXThemeSupport s_theme = {needsvector, property, drawpart};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader r{data, size};
    KXQuickDrawContext *dc =
        KXQuickDrawContext::create_with_parameters(48, 40, false, (r.u8() & 1) != 0, KXG_defaultcolors());
    if (dc == nullptr)
        return 0;
    drawable *pixmap = KXG_pixmap_create(8, 8);
    drawable *mask = KXG_pixmap_create(8, 8, 1);
    KXGradientFill *gradient = nullptr;
    KXGradientFillInit(gradient, {0, 0, 48, 40});
    KXthemesupport = &s_theme;
    KXContextScaleWrapper *wrapper = nullptr;
    KXContext *c = dc;
    int depth = 0;
    for (int steps = 0; r.more() && steps < 64; steps++) {
        uint8_t op = r.u8();
        if (op >= 248) {
            // Drawing goes on through a wrapper of scale 1 to 4 (depth 0 only, where the
            // wrapper's groups cannot outlive it), or back directly.
            if (depth == 0) {
                // The wrapper frees the pattern and gradient copies it handed the context: the
                // context drops them first, as a composite's context is never drawn into again.
                if (wrapper != nullptr) {
                    dc->setfillstyle(KX_FILL_SOLID, nullptr, 0, 0);
                    dc->setgradient(nullptr, {0, 0, 0, 0});
                }
                delete wrapper;
                wrapper = (op & 4) != 0 ? new KXContextScaleWrapper(dc, 1 + (op & 3)) : nullptr;
                c = wrapper != nullptr ? static_cast<KXContext *>(wrapper) : dc;
            }
            continue;
        }
        if (op >= 240) {
            KXThemeDrawInfo info;
            for (uint8_t &b : info.bytes)
                b = r.u8();
            s_vector = (op & 1) != 0;
            c->drawtheme(KXThemeDrawType(r.u8() % 9), info);
            continue;
        }
        if (op >= 232) {
            // Source over and the other compositors along a row long enough for their wide
            // steps.
            uint32_t d[24], s[24];
            for (int i = 0; i < 24; i++) {
                d[i] = uint32_t(r.u16()) << 16 | r.u16();
                s[i] = (op & 1) != 0 && i >= 8 ? s[i & 7] : uint32_t(r.u16()) << 16 | r.u16();
            }
            uint32_t width = 1 + r.u8() % 24;
            KXG_inkcombiner(r.u8(), (r.u8() & 1) != 0)(d, 96, s, 96, width, 1, r.u8());
            continue;
        }
        switch (op % 20) {
        case 0:
            c->setlineatts(r.u16(), r.u8() % 4, r.u8() % 4, r.u8() % 4);
            break;
        case 1: {
            uint8_t lengths[8];
            uint16_t count = uint16_t(r.u8() % 9);
            for (uint16_t i = 0; i < count; i++)
                lengths[i] = r.u8();
            c->setdashes(r.u16(), lengths, count);
            break;
        }
        case 2:
            c->setfunction(r.u8());
            c->setopacity(r.u8());
            break;
        case 3:
            c->setquality(r.u8() & 1);
            break;
        case 4:
            if (depth < 8) {
                c->begin((r.u8() & 1) != 0);
                depth++;
            }
            break;
        case 5:
            if (depth > 0) {
                c->end();
                depth--;
            }
            break;
        case 6:
            c->setclip({r.s16(), r.s16(), r.u16(), r.u16()});
            break;
        case 7:
            c->setforeground(colour(r));
            c->setfillstyle(r.u8() % 6, (r.u8() & 1) != 0 ? pixmap : nullptr, r.s16(), r.s16());
            break;
        case 8: {
            std::vector<KXPoint> points(r.u8() % 12);
            for (KXPoint &pt : points)
                pt = {r.s16(), r.s16()};
            if (r.u8() & 1)
                c->fillpolygon(points.data(), uint16_t(points.size()));
            else
                c->drawlines(points.data(), uint16_t(points.size()), (r.u8() & 1) != 0);
            break;
        }
        case 9:
            c->drawline(r.s16(), r.s16(), r.s16(), r.s16());
            break;
        case 10: {
            KXRectangle rect = {r.s16(), r.s16(), r.u16(), r.u16()};
            switch (r.u8() % 6) {
            case 0:
                c->fillrect(rect);
                break;
            case 1:
                c->drawrect(rect);
                break;
            case 2:
                c->drawroundrect(rect, r.u16());
                break;
            case 3:
                c->fillroundrect(rect, r.u16());
                break;
            case 4:
                c->drawarc(rect, r.u16(), r.u16());
                break;
            default:
                c->fillarc(rect, r.u16(), r.u16());
                break;
            }
            break;
        }
        case 11:
            c->drawsegment({r.s16(), r.s16(), r.u16(), r.u16()}, r.u16(), r.u16());
            break;
        case 12: {
            // A path of raw commands (any byte) and points of any value.
            uint32_t ncommands = r.u8() % 24, npoints = r.u8() % 40;
            KXPath *path = KXPath::allocate(ncommands, npoints);
            if (path == nullptr)
                break;
            // Every command that takes points finds them: the command list is cut where the
            // points run out, as the path constructors guarantee.
            uint32_t used = 0, i = 0;
            for (; i < ncommands; i++) {
                uint8_t c = r.u8() % 7;
                uint32_t need = c == 1 || c == 2 ? 1 : c == 3 ? 3 : c == 4 ? 2 : 0;
                if (used + need > npoints)
                    break;
                path->getcommands()[i] = c == 0 ? 5 : c;
                used += need;
            }
            path->getcommands()[i] = KX_PATH_END;
            for (uint32_t k = 0; k < 2 * npoints; k++)
                path->getpoints()[k] = (r.u8() & 1) != 0 ? r.s32() : int32_t(r.s16()) * 64;
            if (r.u8() & 1)
                c->drawpath(path);
            else
                c->fillpath(path, (r.u8() & 1) != 0);
            path->release();
            break;
        }
        case 13:
            gradient->kind = r.u8() % 11;
            gradient->quality = r.u8() % 4;
            gradient->mirror = r.u8() & 1;
            gradient->wrap = r.u8() & 1;
            gradient->repeat = r.u8();
            gradient->origin = {r.s16(), r.s16()};
            gradient->primary = {r.s16(), r.s16()};
            gradient->secondary = {r.s16(), r.s16()};
            c->setgradient((r.u8() & 1) != 0 ? gradient : nullptr, {r.s16(), r.s16(), r.u16(), r.u16()});
            break;
        case 14: {
            KXSurface *s = KXG_pixmap_surface(pixmap);
            for (uint32_t i = 0; i < 64; i++)
                s->pixels[i] = uint32_t(r.u16()) * 0x10001u;
            KXSurface *m = KXG_pixmap_surface(mask);
            for (uint32_t i = 0; i < m->height * m->stride; i++)
                reinterpret_cast<uint8_t *>(m->pixels)[i] = r.u8();
            break;
        }
        case 15:
            c->drawalphaimage(nullptr, nullptr, (r.u8() & 1) != 0 ? mask : nullptr, pixmap, r.s16(), r.s16(),
                              r.u16(), r.u16(), r.s16(), r.s16());
            break;
        case 16:
            c->combine(pixmap, r.s32(), r.s32(), r.s32(), r.s32(), r.u16(), r.u16());
            break;
        case 17:
            c->copyarea(pixmap, r.u16(), r.u16(), r.u16(), r.u16(), r.u16(), r.u16());
            break;
        case 18:
            c->setorigin(r.s16(), r.s16());
            c->setmiterlimit(double(r.s16()) / 16);
            break;
        default: {
            // A row compositor of any ink over pixels of any value.
            uint32_t d[4], s[4];
            for (int i = 0; i < 4; i++) {
                d[i] = uint32_t(r.u16()) << 16 | r.u16();
                s[i] = uint32_t(r.u16()) << 16 | r.u16();
            }
            KXG_inkcombiner(r.u8(), (r.u8() & 1) != 0)(d, 8, s, 8, 2, 2, r.u8());
            break;
        }
        }
    }
    while (depth-- > 0)
        c->end();
    delete wrapper;
    KXthemesupport = nullptr;
    delete dc;
    KXGradientFillFree(gradient);
    KXG_pixmap_destroy(pixmap);
    KXG_pixmap_destroy(mask);
    return 0;
}
