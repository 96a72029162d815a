// KXBlock measuring: ascent, descent and widths of a run, tab widths, the index under a point
// and where a line may break inside a run.

#include "block.h"

#include "field.h"
#include "fontlist.h"
#include "image.h"
#include "paragraph.h"
#include "textencoding.h"
#include "uidc.h"
#include "unicodeprops.h"

#include <algorithm>
#include <cstring>

namespace
{

int32_t measure(KXFontStruct *f, const char *s, uint32_t n, bool unicode)
{
    if (n == 0)
        return 0;
    // The screen device measures at most 65535 bytes at a time.
    int32_t w = 0;
    while (n > 0) {
        // The limit for UTF-16 is the even 65534, so that no chunk ends in the middle of a
        // two-byte unit: 70000 bytes are measured as 65534 and 4466.
        uint16_t part = uint16_t(std::min<uint32_t>(n, unicode ? 65534 : 65535));
        w += KXscreen->textwidth(f, s, part, unicode);
        s += part;
        n -= part;
    }
    return w;
}

// Negative sums become 0 and large ones 65535, where a plain cast would wrap: 65540 would
// otherwise turn into 4.
uint16_t saturate(int32_t w)
{
    return uint16_t(std::clamp<int32_t>(w, 0, 65535));
}

} // namespace

// i counts bytes, not characters. A UTF-16 run reads two bytes from there, so the caller makes
// sure that both lie in the text.
uint16_t KXBlock::charat(const char *text, uint16_t i) const
{
    if (getflag(BF_HAS_UNICODE)) {
        uint16_t u;
        // Copied bytewise because the unit may start at an odd address.
        memcpy(&u, text + i, 2);
        return u;
    }
    return KXmacromantounicode[uint8_t(text[i])];
}

int32_t KXBlock::charwidth(const char *text, uint16_t i, KXFontStruct *f) const
{
    // A native byte is as wide as the font's width of it, which is what measuring native text
    // sums: looked up here without a call per character.
    if (!getflag(BF_HAS_UNICODE))
        return f != nullptr ? f->exactwidths[uint8_t(text[i])] : 0;
    // The unit is measured alone, so shaping and kerning with its neighbours do not count here,
    // unlike in getsubwidth.
    return measure(f, text + i, getcharsize(), true);
}

// A positive shift moves the run down (draw adds it to y), so it is taken off the ascent here and
// added to the descent in getdescent. With ascent 12, descent 3 and no shift the result is 12 * 4
// / 3 - 3 = 13; a shift of -4 makes it 17.
uint16_t KXBlock::getascent(KXFontStruct *f)
{
    int16_t sh = 0;
    getshift(sh);
    KXImage *img = getimage();
    if (img != nullptr)
        return saturate(img->getrect().height - sh + 2);
    f = getfont(f);
    if (f == nullptr)
        return 0;
    return saturate(f->ascent * 4 / 3 - f->descent - sh);
}

// An image stands on the shifted baseline, so it reaches below the line's baseline only when it is
// shifted down.
uint16_t KXBlock::getdescent(KXFontStruct *f)
{
    int16_t sh = 0;
    getshift(sh);
    if (getimage() != nullptr)
        return saturate(std::max<int32_t>(sh, 0));
    f = getfont(f);
    if (f == nullptr)
        return 0;
    return saturate(f->descent + sh);
}

int32_t KXBlock::gettabwidth(int32_t x, const char *text, uint16_t i)
{
    KXField *field = getfield();
    const uint16_t *tabs = nullptr;
    uint16_t count = 0;
    bool columns = false;
    if (field != nullptr)
        field->gettabs(tabs, count, columns);
    static const uint16_t fallback = 64;
    if (tabs == nullptr || count == 0) {
        tabs = &fallback;
        count = 1;
    }
    int32_t last = tabs[count - 1];
    // Past the last stop the distance between the last two repeats. Stops 50 and 120 give an
    // interval of 70, so a tab at x = 130 goes to 190 and is 60 wide. A single stop is its own
    // interval.
    int32_t interval = count > 1 ? last - tabs[count - 2] : last;
    if (interval <= 0)
        interval = 1;
    int32_t target;
    if (columns) {
        // The cell of the n-th tab of the paragraph.
        uint32_t n = 0;
        // The tabs are counted from the start of the paragraph's text, not of the run, so the
        // target depends on the tab's number and not on x. With stops 50 and 120 the third tab (n
        // = 2) goes to 120 + 1 * 70 = 190.
        uint16_t step = getcharsize();
        for (uint32_t p = 0; p + step <= i; p += step)
            if ((step == 2 ? charat(text, uint16_t(p)) : uint8_t(text[p])) == '\t')
                n++;
        target = n < count ? tabs[n]
                           : int32_t(std::min<int64_t>(last + int64_t(n - count + 1) * interval, INT32_MAX));
    } else if (x < 0) {
        target = 0;
    } else if (x >= last) {
        target =
            int32_t(std::min<int64_t>(last + int64_t(interval) * ((x - last) / interval + 1), INT32_MAX));
    } else {
        target = last;
        // The comparison is strict: a tab that starts exactly on a stop goes on to the next one.
        // As x is below the last stop here, some stop is always found.
        for (uint16_t k = 0; k < count; k++)
            if (tabs[k] > x) {
                target = tabs[k];
                break;
            }
    }
    // With columns this is negative when the cell's text has run past its column, which brings the
    // next cell back to its own start. Text that ends exactly on its column would give 0, hence
    // the 1.
    int32_t w = target - x;
    return w == 0 ? 1 : w;
}

int32_t KXBlock::getsubwidth(int32_t x, uint16_t i, uint16_t n, KXFontStruct *f)
{
    if (n == 0)
        return 0;
    KXImage *img = getimage();
    if (img != nullptr)
        return img->getrect().width;
    f = getfont(f);
    if (parent == nullptr)
        return 0;
    const char *text = parent->gettext();
    bool unicode = getflag(BF_HAS_UNICODE);
    // The sum is made in 32 bits, as i + n can pass 65535, and is held to the text's size so that
    // nothing beyond the text is read.
    uint32_t end = std::min<uint32_t>(uint32_t(i) + n, parent->gettextsize());
    if (i >= end)
        return 0;
    if (!getflag(BF_HAS_TAB))
        return measure(f, text + i, end - i, unicode);
    int64_t w = 0;
    uint32_t start = i;
    uint16_t step = getcharsize();
    for (uint32_t p = i; p + step <= end; p += step) {
        if (charat(text, uint16_t(p)) != '\t')
            continue;
        w += measure(f, text + start, p - start, unicode);
        // A tab's width depends on where it starts on the line, so the width summed so far is
        // added to x. With a single stop at 64 and x = 0, 14 pixels of text before the tab make
        // the tab 50 wide.
        w += gettabwidth(int32_t(std::min<int64_t>(x + w, INT32_MAX)), text, uint16_t(p));
        start = p + step;
    }
    w += measure(f, text + start, end - start, unicode);
    return int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
}

uint16_t KXBlock::getwidth(int32_t x, KXFontStruct *f)
{
    KXImage *img = getimage();
    if (img != nullptr)
        return img->getrect().width;
    // A width of 0 means not measured yet. A run with tabs is measured each time, since its width
    // changes with x. Otherwise the cached width is answered whatever f is, so it has to be
    // cleared when the text or the font changes.
    if (width == 0 || getflag(BF_HAS_TAB))
        width = saturate(getsubwidth(x, index, size, f));
    return width;
}

int32_t KXBlock::getpartwidth(int32_t x, uint16_t from, uint16_t to, KXFontStruct *f)
{
    if (from == index && to == uint16_t(index + size))
        return getwidth(x, f);
    return to > from ? getsubwidth(x, from, uint16_t(to - from), f) : 0;
}

int32_t KXBlock::getcursorx(int32_t x, uint16_t i, KXFontStruct *f, uint16_t from)
{
    uint32_t end = uint32_t(index) + size;
    // An index at or before from gives 0, and one past the run's end gives the width up to that
    // end: with index 10, size 5, from 12 and i 20, n is min(8, 3) = 3.
    uint16_t n = i > from && end > from ? uint16_t(std::min<uint32_t>(i - from, end - from)) : 0;
    return getsubwidth(x, from, n, f);
}

uint16_t KXBlock::getcursorindex(int32_t x, int32_t cx, bool chunk, bool last, KXFontStruct *f, uint16_t from,
                                 uint16_t to)
{
    KXImage *img = getimage();
    if (img != nullptr)
        return chunk || cx < img->getrect().width / 2 ? from : indexincrement(from, 1);
    f = getfont(f);
    if (parent == nullptr)
        return from;
    const char *text = parent->gettext();
    bool unicode = getflag(BF_HAS_UNICODE);
    uint16_t end = uint16_t(std::min<uint32_t>(to, parent->gettextsize()));
    uint16_t step = getcharsize();
    uint16_t i = from;
    int32_t before = 0; // the width of the text from the part's start to i (Unicode fonts)
    while (uint32_t(i) + step <= end) {
        int32_t cw;
        if (charat(text, i) == '\t') {
            cw = gettabwidth(x, text, i);
        } else if (f != nullptr && f->unicode != 0) {
            // Shaping and kerning count: the width through this character less the width before.
            int32_t through = measure(f, text + from, i + step - from, unicode);
            cw = through - before;
        } else {
            cw = charwidth(text, i, f);
        }
        // With chunk the character that holds the point stops the loop, otherwise the first one
        // whose middle lies right of it. For two characters 10 wide and cx = 16, chunk stops at
        // the second, while the nearest boundary is the one after it.
        if (chunk ? cw > cx : cw / 2 > cx)
            break;
        cx -= cw;
        x += cw;
        before += cw;
        i = uint16_t(i + step);
    }
    // The loop ran to the end of a wrapped line. The index there also begins the next line, so the
    // answer steps back one character, but never before the part's start.
    if (last && uint32_t(i) + step > end && i > from && getencoding() == 0)
        i = uint16_t(i - step);
    return i;
}

bool KXBlock::widerthan(int32_t x, int32_t avail, KXFontStruct *f, uint16_t from, uint16_t to)
{
    bool whole = from == index && to == uint16_t(index + size);
    if (parent == nullptr || (whole && width != 0 && !getflag(BF_HAS_TAB)))
        return getpartwidth(x, from, to, f) > avail;
    const char *text = parent->gettext();
    uint32_t end = std::min<uint32_t>(to, parent->gettextsize());
    if (!getflag(BF_HAS_UNICODE)) {
        // The sum stops as soon as it passes avail.
        bool tabs = getflag(BF_HAS_TAB);
        int64_t sum = 0;
        for (uint32_t i = from; i < end; i++) {
            uint8_t c = uint8_t(text[i]);
            sum += tabs && c == '\t'
                       ? gettabwidth(int32_t(std::min<int64_t>(x + sum, INT32_MAX)), text, uint16_t(i))
                       : (f != nullptr ? f->exactwidths[c] : 0);
            if (sum > avail)
                return true;
        }
        // Only here has the whole text been summed, so only here may the sum be cached; the early
        // return above leaves a partial one. With tabs the width holds for this x alone.
        if (whole && !tabs)
            width = saturate(int32_t(std::min<int64_t>(sum, INT32_MAX)));
        return false;
    }
    // UTF-16 text is shaped: prefixes of doubling length are measured, so that only about the
    // line's own length is shaped, never the whole rest of a long run for each of its lines.
    uint32_t total = end > from ? end - from : 0;
    uint32_t n = 256;
    while (true) {
        // The last prefix is the whole range, a stray odd byte at its end included (a run of
        // native bytes given a UTF-16 font): measuring only whole pairs would never reach it.
        uint32_t len = n >= total ? total : n;
        if (len < total && len >= 2) {
            // A prefix never ends between the two halves of a surrogate pair.
            uint16_t u = charat(text, uint16_t(from + len - 2));
            // A high surrogate as the last unit takes its low half along. This may carry len past
            // the range, which the min below corrects.
            if (u >= 0xD800 && u < 0xDC00)
                len += 2;
        }
        len = std::min(len, total);
        int32_t w = getsubwidth(x, from, uint16_t(len), f);
        if (w > avail)
            return true;
        if (len >= total) {
            if (whole && !getflag(BF_HAS_TAB))
                width = saturate(w);
            return false;
        }
        n *= 2;
    }
}

bool KXBlock::fit(int32_t x, int32_t avail, KXFontStruct *f, uint16_t &breakindex, bool &found, uint16_t from)
{
    f = getfont(f);
    // The runs form a ring, so a run whose next is the head is the paragraph's last.
    KXBlock *head = parent != nullptr ? parent->getblocks() : this;
    if (size == 0 || parent == nullptr) {
        breakindex = from;
        found = next() == head;
        return true;
    }
    KXImage *img = getimage();
    if (img != nullptr) {
        // A line can end only after an image, never inside it.
        breakindex = uint16_t(index + size);
        found = img->getrect().width <= avail;
        return found;
    }
    const char *text = parent->gettext();
    uint16_t end = uint16_t(std::min<uint32_t>(uint32_t(index) + size, parent->gettextsize()));
    uint16_t step = getcharsize();
    int32_t following; // the first character of the next run: -1 none, -2 an empty run
    if (next() == head)
        following = -1;
    else if (next()->size == 0)
        following = -2;
    else
        following = next()->charat(text, next()->index);

    // The loop remembers the last allowed break that lies within avail. When there is none it goes
    // on past avail to the first allowed break and leaves found false, so breakindex may then lie
    // beyond the available width.
    if (widerthan(x, avail, f, from, end)) {
        breakindex = from;
        found = false;
        int32_t sum = 0;
        for (uint16_t i = from; uint32_t(i) + step <= end; i = uint16_t(i + step)) {
            uint16_t ch = charat(text, i);
            uint16_t after = uint16_t(i + step);
            int32_t successor = uint32_t(after) + step <= end ? charat(text, after) : following;
            bool allowed;
            if (ch == '\t') {
                sum += gettabwidth(x + sum, text, i);
                allowed = true;
            } else {
                sum += charwidth(text, i, f);
                // The end of the paragraph always allows a break.
                allowed = successor == -1 || KXUnicodeCanBreakBetween(ch, uint16_t(successor));
            }
            // The break found earlier stands. With characters 10 wide, avail 35 and a break
            // allowed after the third, breakindex is set at 30 and the fourth, reaching 40, ends
            // the search.
            if (found && sum > avail)
                break;
            if (allowed) {
                breakindex = after;
                if (sum > avail)
                    break;
                found = true;
                if (sum == avail)
                    break;
            }
        }
        // Trailing spaces stay on the line.
        while (breakindex > from && uint32_t(breakindex) + step <= end && textisspace(text + breakindex))
            breakindex = uint16_t(breakindex + step);
        // The trailing spaces may have moved breakindex up to the run's end, so false does not
        // mean that the break lies inside the run.
        return false;
    }
    if (following == -1) {
        breakindex = end;
    } else if (end > from && following >= 0 &&
               KXUnicodeCanBreakBetween(charat(text, uint16_t(end - step)), uint16_t(following))) {
        breakindex = end;
    } else {
        // No break is allowed at the run's end, so the last one inside it is sought backwards, for
        // the case that the next run does not fit. If there is none, breakindex stays at from,
        // though found is still set to true.
        breakindex = from;
        for (uint16_t p = uint16_t(end - step); p > from && p >= step; p = uint16_t(p - step))
            if (KXUnicodeCanBreakBetween(charat(text, uint16_t(p - step)), charat(text, p))) {
                breakindex = p;
                break;
            }
    }
    found = true;
    return true;
}
