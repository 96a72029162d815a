// Gradients: the default gradient, copies, and the text form of the colour ramp.
#include "gradient.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "execpoint.h"
#include "numconv.h"

namespace
{

// Gives each stop the factor that the painter multiplies by a position's distance past the stop
// and shifts right by 24 to get a mixing weight. Stops at 0 and 65535 give 65280, and a position
// of 32768 then weighs 127. Offsets must ascend, since the subtraction is unsigned.
void setdifferences(KXGradientFillStop *ramp, uint32_t count)
{
    for (uint32_t i = 0; i + 1 < count; i++)
        if (ramp[i + 1].offset != ramp[i].offset)
            ramp[i].difference = 0xFF000000u / (ramp[i + 1].offset - ramp[i].offset);
}

void notcaptured(KXGradientFill *fill)
{
    fill->old_origin = {INT16_MIN, INT16_MIN};
}

} // namespace

void KXGradientFillInit(KXGradientFill *&fill, KXRectangle rect)
{
    fill = new (std::nothrow) KXGradientFill();
    if (fill == nullptr)
        return;
    // The ramp is a separate array from new[], because both the parser, when it grows a ramp, and
    // KXGradientFillFree release it with delete[].
    fill->ramp = new (std::nothrow) KXGradientFillStop[2];
    if (fill->ramp == nullptr) {
        delete fill;
        fill = nullptr;
        return;
    }
    fill->kind = kKXGradientFillKindLinear;
    fill->quality = 0;
    fill->mirror = 0;
    fill->wrap = 0;
    fill->repeat = 1;
    fill->ramp_length = 2;
    fill->ramp[0] = {0, 0xFF000000u, 65280};
    fill->ramp[1] = {65535, 0xFFFFFFFFu, 0};
    fill->origin = {int16_t(rect.x + rect.width / 2), int16_t(rect.y + rect.height / 2)};
    // Position 0 of the ramp lies at the origin and 65535 at the primary point. For x 0 and width
    // 80 these are 40 and 70, so the left half is plain black.
    fill->primary = {int16_t(rect.x + ((rect.width * 7) >> 3)), int16_t(rect.y + rect.height / 2)};
    fill->secondary = {int16_t(rect.x + rect.width / 2), int16_t(rect.y + ((rect.height * 7) >> 3))};
    fill->old_primary = fill->old_secondary = {0, 0};
    fill->old_rect = {0, 0, 0, 0};
    notcaptured(fill);
}

KXGradientFill *KXGradientFillCopy(const KXGradientFill *fill)
{
    if (fill == nullptr)
        return nullptr;
    KXGradientFill *copy = new (std::nothrow) KXGradientFill(*fill);
    if (copy == nullptr)
        return nullptr;
    copy->ramp = new (std::nothrow) KXGradientFillStop[fill->ramp_length == 0 ? 1 : fill->ramp_length];
    if (copy->ramp == nullptr) {
        // A plain delete is enough here: copy->ramp is already null, and the source keeps its own
        // ramp.
        delete copy;
        return nullptr;
    }
    if (fill->ramp_length != 0)
        memcpy(copy->ramp, fill->ramp, sizeof(KXGradientFillStop) * fill->ramp_length);
    notcaptured(copy);
    return copy;
}

void KXGradientFillFree(KXGradientFill *fill)
{
    if (fill == nullptr)
        return;
    delete[] fill->ramp;
    delete fill;
}

int cmp_gradient_fill_stops(const void *a, const void *b)
{
    // Offsets stay within 0..65535, so the difference cannot overflow an int.
    return int(static_cast<const KXGradientFillStop *>(a)->offset) -
           int(static_cast<const KXGradientFillStop *>(b)->offset);
}

// Reads one stop per pass, carrying on past a malformed number and reporting it only in the
// result. The ramp must be null or come from new[], as it may be replaced by a larger array.
bool KXGradientFillRampParse(KXGradientFillStop *&ramp, uint8_t &count, const KXString &text)
{
    const char *s = text.getstring();
    uint32_t l = text.getlength();
    uint32_t room = count;
    uint32_t n = 0;
    bool ok = true, unsorted = false;
    auto clamp = [](int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    // The count is returned in 8 bits, so reading ends at 255 stops.
    while (l > 0 && n < 255) {
        bool done;
        double d = KXU_strtor8(s, l, ',', done);
        bool stopok = done;
        if (!done)
            d = 0;
        // Negative values become 0, while NaN and values from 1 up become 65535, so the cast only
        // sees numbers in range. 0.5 gives 32767.
        uint32_t offset = !(d >= 0) && d == d ? 0 : (d >= 1 || d != d) ? 65535 : uint32_t(d * 65535);
        uint32_t c[4] = {0, 0, 0, 255};
        bool last = true;
        for (int i = 0; i < 3; i++) {
            c[i] = clamp(KXU_strtol(s, l, ',', done));
            stopok = stopok && done;
            last = done;
        }
        // The character just consumed tells whether the line ended after blue; if it was not a
        // newline, a fourth number is read as alpha.
        if (l > 0 && s > text.getstring() && s[-1] != '\n') {
            c[3] = clamp(KXU_strtol(s, l, ',', done));
            last = done;
        }
        if (!stopok || !last)
            ok = false;
        while (l > 0 && !((*s >= '0' && *s <= '9') || *s == '+' || *s == '-')) {
            s++;
            l--;
        }
        if (n + 1 > room) {
            KXGradientFillStop *grown = new (std::nothrow) KXGradientFillStop[n + 1];
            if (grown == nullptr)
                return false;
            if (n != 0)
                memcpy(grown, ramp, sizeof(KXGradientFillStop) * n);
            delete[] ramp;
            ramp = grown;
            room = n + 1;
        }
        ramp[n].offset = offset;
        ramp[n].color = (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
        ramp[n].difference = 0;
        if (n > 0) {
            // The divisor 1 for a descending offset only avoids an unsigned wrap; the sort below
            // leads to a fresh calculation.
            if (offset != ramp[n - 1].offset)
                ramp[n - 1].difference =
                    0xFF000000u / (offset > ramp[n - 1].offset ? offset - ramp[n - 1].offset : 1);
            if (offset < ramp[n - 1].offset)
                unsorted = true;
        }
        n++;
    }
    count = uint8_t(n);
    if (unsorted) {
        // Sorting must come first, as the factors depend on which stops are neighbours.
        qsort(ramp, n, sizeof(KXGradientFillStop), cmp_gradient_fill_stops);
        setdifferences(ramp, n);
    }
    return ok;
}

void KXGradientFillRampUnparse(KXGradientFillStop *ramp, uint8_t count, KXExecPoint &ep)
{
    std::string out;
    char line[96];
    for (uint32_t i = 0; i < count; i++) {
        uint32_t c = ramp[i].color;
        int n = snprintf(line, sizeof line, "%.5f,%d,%d,%d", ramp[i].offset / 65535.0, int((c >> 16) & 0xFF),
                         int((c >> 8) & 0xFF), int(c & 0xFF));
        // Alpha is left out when it is 255, the value the parser assumes. Offset 32768 with colour
        // 0x80FF0000 is written as 0.50001,255,0,0,128.
        if ((c >> 24) != 255)
            n += snprintf(line + n, sizeof line - size_t(n), ",%d", int(c >> 24));
        if (i != 0)
            out += '\n';
        out.append(line, size_t(n));
    }
    ep.copysvalue(out.data(), uint32_t(out.size()));
}
