// The EPS object: its life cycle, the import of a document, the bounding box and pages found in
// the text, the scale that fits the box into the rectangle, the drawing and the mouse.
#include "eps.h"
#include "globalsettings.h"

#include "context.h"
#include "image.h"
#include "messagenames.h"
#include "stream.h"
#include "uidc.h"
#include "util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

double KXEPS::xf = 1.0;
double KXEPS::yf = 1.0;

namespace
{

// The first place at or after from where the pattern starts, matched without regard to case;
// end when there is none.
uint32_t findnocase(const char *text, uint32_t size, uint32_t from, const char *pattern)
{
    uint32_t n = uint32_t(strlen(pattern));
    if (n > size)
        return size;
    for (uint32_t i = from; i + n <= size; i++) {
        uint32_t j = 0;
        while (j < n && tolower(uint8_t(text[i + j])) == tolower(uint8_t(pattern[j])))
            j++;
        if (j == n)
            return i;
    }
    return size;
}

uint32_t findexact(const char *text, uint32_t size, uint32_t from, const char *pattern)
{
    uint32_t n = uint32_t(strlen(pattern));
    if (from > size || n > size - from)
        return size;
    const char *hit = std::search(text + from, text + size, pattern, pattern + n);
    return uint32_t(hit - text);
}

// A number as the C library reads one (leading white space, a sign, digits, a fraction and an
// exponent), never by the process locale; false when none is there. p moves past it.
bool readnumber(const char *&p, const char *end, double &value)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        p++;
    const char *start = p;
    if (start < end && *start == '+')
        start++;
    // from_chars does not take a sign of "+", nor "-" followed by "+".
    if (start < end && *start == '-' && start + 1 < end && start[1] == '+')
        return false;
    auto [next, error] = std::from_chars(start, end, value, std::chars_format::general);
    if (error != std::errc())
        return false;
    p = next;
    return true;
}

// The value truncated toward zero into the range of a 16-bit field.
int32_t truncated(double v, int32_t low, int32_t high)
{
    if (!std::isfinite(v))
        return v > 0 ? high : low;
    v = std::trunc(v);
    return v < low ? low : v > high ? high : int32_t(v);
}

uint32_t le32(const char *p)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

void KXEPS::computefactors()
{
    uint16_t w = KXscreen->getwidth(), h = KXscreen->getheight();
    uint16_t wmm = KXscreen->getwidthmm(), hmm = KXscreen->getheightmm();
    // A screen that reports no size keeps the last factors rather than dividing by zero.
    if (w != 0 && wmm != 0)
        xf = wmm * 72.0 / (w * 25.4);
    if (h != 0 && hmm != 0)
        yf = hmm * 72.0 / (h * 25.4);
}

KXEPS::KXEPS()
{
    flags |= F_RETAIN_POSTSCRIPT;
    postscript = new char[1]{'\0'};
    computefactors();
}

KXEPS::KXEPS(const KXEPS &source)
    : KXControl(source), size(source.size), prolog(KXU_newcopy(source.prolog)), xscale(source.xscale),
      yscale(source.yscale), angle(source.angle), tx(source.tx), ty(source.ty), ex(source.ex), ey(source.ey),
      curpage(source.curpage), pagecount(source.pagecount)
{
    postscript = new char[size_t(size) + 1];
    if (source.postscript != nullptr)
        memcpy(postscript, source.postscript, size);
    else
        memset(postscript, 0, size);
    postscript[size] = '\0';
    if (pagecount != 0) {
        pageindex = new uint32_t[pagecount];
        memcpy(pageindex, source.pageindex, sizeof(uint32_t) * pagecount);
    }
    if (source.image != nullptr) {
        image = new KXImage(*source.image);
        image->setparent(this);
    }
    computefactors();
}

KXEPS::~KXEPS()
{
    delete[] postscript;
    delete[] prolog;
    delete[] pageindex;
    delete image;
}

void KXEPS::setpostscript(const char *bytes, uint32_t count)
{
    char *text = new char[size_t(count) + 1];
    if (count != 0)
        memcpy(text, bytes, count);
    text[count] = '\0';
    delete[] postscript;
    postscript = text;
    size = count;
}

bool KXEPS::import(const char *path, IO_header *stream)
{
    uint64_t total = KXS_fsize(stream);
    int64_t at = KXS_tell(stream);
    uint64_t left = at > 0 && uint64_t(at) < total ? total - uint64_t(at) : at > 0 ? 0 : total;
    // The count is kept in 32 bits and the text ends with a NUL.
    if (left >= UINT32_MAX)
        return false;
    setpostscript(nullptr, 0);
    char *text = new char[size_t(left) + 1];
    uint32_t count = uint32_t(left);
    IO_stat stat = count != 0 ? KXS_read(text, 1, count, stream) : IO_NORMAL;
    text[count] = '\0';
    delete[] postscript;
    postscript = text;
    size = count;
    if (stat != IO_NORMAL || count != uint32_t(left))
        return false;
    const char *slash = strrchr(path, '/');
    setname_cstring(slash != nullptr ? slash + 1 : path);
    setextents();
    double w = ex * xscale / xf, h = ey * yscale / yf;
    uint32_t grow = 0;
    if (getflag(F_TRAVERSAL_ON))
        grow += 2u * KXfocuswidth;
    if (getflag(F_SHOW_BORDER))
        grow += 2u * borderwidth;
    rect.width = uint16_t(truncated(w + grow, 1, 32767));
    rect.height = uint16_t(truncated(h + grow, 1, 32767));
    return true;
}

void KXEPS::setextents()
{
    tx = ty = 0;
    ex = 612;
    ey = 792;
    // A DOS EPS binary file: the PostScript section is named by its offset and length. A
    // header that names bytes outside the file is left as it is.
    if (size >= 12 && uint8_t(postscript[0]) == 0xC5) {
        uint32_t offset = le32(postscript + 4), length = le32(postscript + 8);
        if (offset <= size && length <= size - offset) {
            memmove(postscript, postscript + offset, length);
            postscript[length] = '\0';
            size = length;
        }
    }
    // The preview is cut out, from the line feed before its start to the end of its end line.
    uint32_t begin = findexact(postscript, size, 0, "\n%%BeginPreview:");
    if (begin < size) {
        static const char endpreview[] = "\n%%EndPreview";
        uint32_t end = findexact(postscript, size, begin + 1, endpreview);
        if (end < size) {
            end += uint32_t(sizeof endpreview - 1);
            memmove(postscript + begin, postscript + end, size - end);
            size -= end - begin;
            postscript[size] = '\0';
        }
    }
    static const char bbox[] = "\n%%BoundingBox:";
    const uint32_t bboxlength = uint32_t(sizeof bbox - 1);
    uint32_t at = findnocase(postscript, size, 0, bbox);
    if (at < size) {
        const char *value = postscript + at + bboxlength;
        if (size - (at + bboxlength) >= 8 && memcmp(value, " (atend)", 8) == 0)
            at = findnocase(postscript, size, at + bboxlength, bbox);
    }
    if (at < size) {
        const char *p = postscript + at + bboxlength, *end = postscript + size;
        double v[4];
        int n = 0;
        while (n < 4 && readnumber(p, end, v[n]))
            n++;
        if (n == 4) {
            tx = int16_t(truncated(v[0], INT16_MIN, INT16_MAX));
            ty = int16_t(truncated(v[1], INT16_MIN, INT16_MAX));
            // An empty or inverted box would leave nothing to scale by: at least one point.
            ex = uint16_t(truncated(v[2] - v[0], 1, UINT16_MAX));
            ey = uint16_t(truncated(v[3] - v[1], 1, UINT16_MAX));
        }
    }
    // The pages, each at the "%" of its "%%Page:" comment.
    static const char page[] = "\n%%Page:";
    const uint32_t pagelength = uint32_t(sizeof page - 1);
    uint32_t count = 0;
    for (uint32_t p = findnocase(postscript, size, 0, page); p < size && count < UINT16_MAX;
         p = findnocase(postscript, size, p + pagelength, page))
        count++;
    delete[] pageindex;
    pageindex = count != 0 ? new uint32_t[count] : nullptr;
    uint32_t i = 0;
    for (uint32_t p = findnocase(postscript, size, 0, page); p < size && i < count;
         p = findnocase(postscript, size, p + pagelength, page))
        pageindex[i++] = p + 1;
    pagecount = uint16_t(count);
    // The current page stays within the new document.
    if (curpage > pagecount && pagecount != 0)
        curpage = pagecount;
}

KXRectangle KXEPS::innerrect() const
{
    KXRectangle r = rect;
    if (getflag(F_TRAVERSAL_ON))
        r = KXU_reduce_rect(r, int16_t(KXfocuswidth));
    if (getflag(F_SHOW_BORDER))
        r = KXU_reduce_rect(r, int16_t(borderwidth));
    return r;
}

void KXEPS::resetscale()
{
    KXRectangle r = innerrect();
    double w = r.width, h = r.height;
    double xe = ex != 0 ? ex : 1, ye = ey != 0 ? ey : 1;
    if (getflag(F_SCALE_INDEPENDENTLY)) {
        xscale = w * xf / xe;
        yscale = h * yf / ye;
    } else if (ye * w < h * xe) {
        xscale = yscale = w * xf / xe;
    } else {
        xscale = yscale = h * xf / ye;
    }
}

void KXEPS::setrect(const KXRectangle &nrect)
{
    bool resized = nrect.width != rect.width || nrect.height != rect.height;
    rect = nrect;
    if (resized)
        resetscale();
}

void KXEPS::pagetext(uint16_t n, const char *&start, uint32_t &length) const
{
    if (pagecount <= 1 || pageindex == nullptr) {
        start = postscript;
        length = size;
        return;
    }
    n = std::max<uint16_t>(1, std::min<uint16_t>(n, pagecount));
    // From the line feed before the page's comment; offsets read from a file are kept inside
    // the text.
    auto linestart = [this](uint32_t offset) { return offset == 0 ? 0 : std::min(offset - 1, size); };
    uint32_t from = linestart(pageindex[n - 1]);
    uint32_t to = n < pagecount ? linestart(pageindex[n]) : size;
    if (to < from)
        to = from;
    start = postscript + from;
    length = to - from;
}

void KXEPS::draw(KXContext *dc, const KXRectangle &, bool isoffscreen)
{
    if (!isoffscreen) {
        dc->setfunction(ink);
        dc->setopacity(uint8_t(blendlevel * 255 / 100));
        dc->begin(false);
    }
    KXRectangle r = innerrect();
    if (getflag(F_OPAQUE)) {
        setforeground(dc, DI_BACK, false, false);
        dc->fillrect(r);
    }
    if (state & CS_MOVE_OR_SIZE) {
        // While moved or resized: dashed diagonals instead of the document.
        static const uint8_t dashes[2] = {4, 4};
        dc->setforeground(dc->getblack());
        dc->setbackground(dc->getwhite());
        dc->setdashes(0, dashes, 2);
        dc->setlineatts(0, KX_LINE_DOUBLE_DASH, KX_CAP_BUTT, KX_JOIN_BEVEL);
        int16_t x1 = int16_t(r.x + r.width - 1), y1 = int16_t(r.y + r.height - 1);
        dc->drawline(r.x, r.y, x1, y1);
        dc->drawline(r.x, y1, x1, r.y);
        dc->setlineatts(0, KX_LINE_SOLID, KX_CAP_BUTT, KX_JOIN_BEVEL);
        dc->setbackground(KXColor{0, 0, 0, 0, 0});
    } else {
        setforeground(dc, DI_FORE, false, false);
        const char *fname;
        uint16_t height = 0, fsize = 0, style = 0;
        KXFontStruct *font = nullptr;
        getfontatts(fname, height, fsize, style, font);
        uint32_t header = pagecount >= 2 && pageindex != nullptr ? std::min(pageindex[0], size) : 0;
        const char *page;
        uint32_t length;
        pagetext(curpage, page, length);
        dc->draweps(rect.x * xf, -rect.y * yf, angle, xscale, yscale, tx, ty, prolog != nullptr ? prolog : "",
                    postscript, header, page, length, fname, fsize, style, font, r);
    }
    if (getflag(F_SHOW_BORDER)) {
        KXRectangle b = KXU_reduce_rect(r, int16_t(-int16_t(borderwidth)));
        if (getflag(F_3D))
            draw3d(dc, b, 2, borderwidth);
        else
            drawborder(dc, b, borderwidth);
    }
    if (state & CS_KFOCUSED)
        drawfocus(dc, rect, KXfocuswidth);
    if (!isoffscreen) {
        dc->end();
        if (state & CS_SELECTED)
            drawselected(dc, KXselectioncolor);
    }
}

bool KXEPS::mdown(uint16_t which)
{
    if (state & CS_MFOCUSED)
        return false;
    state |= CS_MFOCUSED;
    if (which != 1) {
        message(KXM_mouse_down, which);
        return true;
    }
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
    case T_BROWSE:
        message(KXM_mouse_down, KXString("1"));
        return true;
    case T_HELP:
        return true;
    case T_POINTER:
        start(true);
        return true;
    default:
        return false;
    }
}

bool KXEPS::mup(uint16_t which)
{
    if (!(state & CS_MFOCUSED))
        return false;
    state &= ~(uint32_t)CS_MFOCUSED;
    bool inside = KXU_point_in_rect(rect, mx, my);
    if (which != 1) {
        if (inside)
            message(KXM_mouse_up, which);
        return true;
    }
    switch ((state & CS_NO_MESSAGES) ? T_BROWSE : gettool()) {
    case T_BROWSE:
        if (inside)
            message(KXM_mouse_up, KXString("1"));
        return true;
    case T_HELP:
        help();
        return true;
    case T_POINTER:
        end();
        return true;
    default:
        return false;
    }
}
