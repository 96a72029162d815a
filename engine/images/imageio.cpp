// Picture files into an image and out again: the format is recognised by its first bytes; GIF,
// PNG, JPEG and pictures (PICT, placeable WMF, EMF) keep their bytes, while BMP, XBM, XPM and the
// PBM family are read into pixels here and become stored data. Export writes GIF, JPEG, PNG or
// PPM bytes, and a PBM mask.
#include "image.h"

#include "colornames.h"
#include "kxstring.h"
#include "pngjpeg.h"
#include "raster.h"
#include "stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{

// The bytes of a file with a read position, and the line reading of the text formats: a line
// is at most size - 1 bytes and ends after its line feed.
struct Input {
    const uint8_t *data;
    size_t length;
    size_t at = 0;

    // The subtraction is unsigned, so at must not pass length. getline stops at the end by itself;
    // le does not, and its callers test the room first.
    size_t left() const { return length - at; }
    bool bytes(size_t n) const { return left() >= n; }
    // Reads n bytes, lowest first, and moves past them: 0x34 0x12 gives 0x1234. Nothing is checked
    // here, so the caller must have asked bytes() for the whole run of fields before the first
    // call.
    uint32_t le(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++)
            v |= uint32_t(data[at + size_t(i)]) << (8 * i);
        at += size_t(n);
        return v;
    }
    bool getline(std::string &line, size_t size)
    {
        line.clear();
        if (at >= length)
            return false;
        // A line longer than the limit is handed out in pieces, the rest coming with the next
        // call: with size 128 a 200-byte line gives 127 bytes, then 73. A last line without a line
        // feed is returned like the others.
        while (at < length && line.size() + 1 < size) {
            char c = char(data[at++]);
            line += c;
            if (c == '\n')
                break;
        }
        return true;
    }
};

bool startswith(const std::string &s, const char *prefix)
{
    // compare stops at the end of s, so a string shorter than the prefix simply does not match.
    return s.compare(0, strlen(prefix), prefix) == 0;
}

KXColor makecolor(uint16_t r, uint16_t g, uint16_t b)
{
    KXColor c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    return c;
}

// A 1-bit raster of the stored plane layout, owned by the image once given to it.
KXBitmap *newbits(uint16_t width, uint16_t height)
{
    KXBitmap *b = new KXBitmap();
    b->width = width;
    b->height = height;
    b->format = 2;
    b->byte_order = 1;
    b->bitmap_unit = 32;
    b->bit_order = 1;
    b->bitmap_pad = 32;
    b->depth = 1;
    b->bits_per_pixel = 1;
    b->bytes_per_line = KXU_rasterbytes(width, 1);
    // The parentheses zero the bits, so the code that fills a raster needs to set bits but never
    // to clear them. Rows must be addressed through bytes_per_line, which may be wider than the
    // (width + 7) / 8 bytes of the file rows.
    b->data = new uint8_t[size_t(b->bytes_per_line) * height + 1]();
    return b;
}

bool bitof(const std::vector<uint8_t> &rows, size_t rowbytes, size_t x, size_t y)
{
    // Pixel 10 of a row is in byte 1 under the bit 0x80 >> 2 = 0x20. The caller keeps x and y
    // within the rows.
    return (rows[y * rowbytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

// Two colours, black (0) and white (1): plane 0 the set bits (rows of rowbytes bytes, most
// significant bit first), plane 1 the others.
void twocolours(KXImage &image, uint16_t w, uint16_t h, const std::vector<uint8_t> &rows, size_t rowbytes,
                KXBitmap *mask)
{
    KXBitmap *planes[2] = {newbits(w, h), newbits(w, h)};
    for (size_t y = 0; y < h; y++)
        for (size_t x = 0; x < w; x++) {
            // Each pixel sets its bit in exactly one of the two planes, so together they cover the
            // picture without overlap. The index of the plane is also the index of its colour
            // below.
            int p = bitof(rows, rowbytes, x, y) ? 0 : 1;
            planes[p]->data[y * planes[p]->bytes_per_line + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    KXColor colours[2] = {makecolor(0, 0, 0), makecolor(65535, 65535, 65535)};
    image.setpixels(mask, planes, colours, 2);
}

// ---- BMP

bool read_bmp(const uint8_t *data, size_t length, KXImage &image, KXPixels &out)
{
    Input in{data, length};
    // The fields read before the next check take 2 + 4 + 2 + 2 + 4 + 4 = 18 bytes.
    if (!in.bytes(18))
        return false;
    // Steps over the "BM" that importbytes has already matched.
    in.at = 2;
    in.le(4);
    int16_t xhot = int16_t(in.le(2)), yhot = int16_t(in.le(2));
    image.sethotspot(xhot, yhot);
    uint32_t offset = in.le(4);
    uint32_t headersize = in.le(4);
    uint32_t w, h, planes, bits, used = 0, entry;
    // The header size tells the two layouts apart: 12 has 16-bit sizes and palette entries of 3
    // bytes, 40 has 32-bit sizes and entries of 4. The size field itself is already read, so 8 and
    // 36 bytes are left to ask for.
    if (headersize == 12) {
        if (!in.bytes(8))
            return false;
        w = in.le(2);
        h = in.le(2);
        planes = in.le(2);
        bits = in.le(2);
        entry = 3;
    } else if (headersize == 40) {
        if (!in.bytes(36))
            return false;
        // Just the low 16 bits are kept, so the casts to uint16_t further down lose nothing.
        w = in.le(4) & 0xFFFF;
        h = in.le(4) & 0xFFFF;
        planes = in.le(2);
        bits = in.le(2);
        in.le(4); // compression, not looked at
        in.le(4);
        in.le(4);
        in.le(4);
        used = in.le(4) & 0xFFFF;
        in.le(4);
        entry = 4;
    } else {
        return false;
    }
    if (planes != 1)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // A count of 0 means a full palette: 4 bits give 16 entries, which at 4 bytes each make 64
    // bytes. Pictures of 24 and 32 bits hold their colours in the pixels and have no palette here.
    uint64_t entries = bits >= 24 ? 0 : used != 0 ? used : uint64_t(1) << bits;
    uint64_t palettelength = entries * entry;
    // The pixels must start right behind the palette, for example at 14 + 40 + 64 = 118, because
    // the row loop reads on from the current position and does not use offset. The palette is
    // known to be present before room is made for it.
    if (offset != 14 + headersize + palettelength || !in.bytes(palettelength))
        return false;
    std::vector<uint32_t> palette(entries);
    for (auto &c : palette) {
        // The file stores blue first. Moving on by entry also passes the fourth byte of the longer
        // entries.
        uint32_t b = in.data[in.at], g = in.data[in.at + 1], r = in.data[in.at + 2];
        in.at += entry;
        c = r << 16 | g << 8 | b;
    }
    // The rows, bottom first, each padded to 4 bytes; all of them must be there before the
    // picture is made.
    uint64_t rowsize = (uint64_t(w) * bits + 31) / 32 * 4;
    // A row of 10 pixels at 24 bits has 240 bits, which round up to 8 words or 32 bytes. The
    // product is taken in 64 bits, so large sizes cannot wrap round and slip past the test.
    if (w == 0 || h == 0 || rowsize * h > in.left())
        return false;
    out.width = uint16_t(w);
    out.height = uint16_t(h);
    out.pixels.assign(size_t(w) * h, 0);
    for (size_t row = 0; row < h; row++) {
        const uint8_t *p = in.data + in.at + row * rowsize;
        // Turns the picture over: with h = 3 the first row of the file goes to row 2 of the pixels
        // and the last to row 0.
        uint32_t *dest = out.pixels.data() + (h - 1 - row) * w;
        for (size_t x = 0; x < w; x++) {
            uint32_t index;
            switch (bits) {
            case 1:
                index = (p[x / 8] >> (7 - x % 8)) & 1;
                break;
            case 4:
                // Two pixels share a byte, the left one in the high half: 0xA5 gives index 10 for
                // an even x and 5 for the odd one after it.
                index = (x & 1) ? p[x / 2] & 0x0F : p[x / 2] >> 4;
                break;
            case 8:
                index = p[x];
                break;
            case 16:
                index = uint32_t(p[x * 2]) | uint32_t(p[x * 2 + 1]) << 8;
                break;
            case 24:
                dest[x] = uint32_t(p[x * 3 + 2]) << 16 | uint32_t(p[x * 3 + 1]) << 8 | p[x * 3];
                // The colour is complete, so this goes to the next pixel and passes over the
                // palette lookup after the switch.
                continue;
            default:
                dest[x] = uint32_t(p[x * 4 + 2]) << 16 | uint32_t(p[x * 4 + 1]) << 8 | p[x * 4];
                continue;
            }
            // An index beyond the palette is black.
            dest[x] = index < palette.size() ? palette[index] : 0;
        }
    }
    return true;
}

// ---- XPM

// A colour value of an XPM colour line: "#" and hexadecimal digits, or a colour name; "None" is
// transparent. False for a value that is neither.
bool xpmcolour(const std::string &value, uint32_t &rgb, bool &transparent)
{
    transparent = false;
    // The length is tested as well because strncasecmp compares just four characters; a longer
    // name that begins with "none" goes on to the colour lookup.
    if (value.size() == 4 && strncasecmp(value.c_str(), "none", 4) == 0) {
        transparent = true;
        rgb = 0;
        return true;
    }
    KXColor c{};
    if (!KXU_lookupcolor(KXString(value.c_str(), uint32_t(value.size())), c))
        return false;
    // Colour parts have 16 bits and a pixel 8 for each, so the high byte is taken: 65535 becomes
    // 255.
    rgb = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    return true;
}

// Goes through the text in file order: the two heading lines, the line of sizes, one line for each
// colour into a map, then the pixel strings looked up in that map. A line that does not fit ends
// the reading with false, and the caller then stores nothing.
bool read_xpm(const uint8_t *data, size_t length, KXPixels &out)
{
    Input in{data, length};
    std::string line;
    const size_t SIZE = 2048;
    // "/* XPM */" and "static char".
    if (!in.getline(line, SIZE) || !startswith(line, "/*"))
        return false;
    size_t p = line.find_first_not_of(" \t\r\n", 2);
    if (p == std::string::npos || line.compare(p, 3, "XPM") != 0)
        return false;
    if (!in.getline(line, SIZE) || !startswith(line, "static char"))
        return false;
    if (!in.getline(line, SIZE))
        return false;
    // A comment may stand before the sizes and run over several lines. The first line is searched
    // for the closing mark too, so a comment of one line is passed by the same loop.
    if (startswith(line, "/*")) {
        while (line.find("*/") == std::string::npos)
            if (!in.getline(line, SIZE))
                return false;
        if (!in.getline(line, SIZE))
            return false;
    }
    int w = 0, h = 0, ncolours = 0, cpp = 0;
    // A line "16 8 2 1" in quotes means 16 by 8 pixels, 2 colours and 1 character for each pixel.
    // Further numbers after the four do no harm, since four conversions have been made by then.
    if (sscanf(line.c_str(), "\"%d %d %d %d\",", &w, &h, &ncolours, &cpp) != 4)
        return false;
    // Sizes must fit the 16-bit width and height, and the limit of 8 characters keeps the later
    // product of all three far inside 64 bits.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || ncolours <= 0 || cpp <= 0 || cpp > 8)
        return false;

    struct Colour {
        uint32_t rgb;
        bool transparent;
    };
    std::map<std::string, Colour> colours;
    // The order is the rank: a later key is preferred, so "c" beats "g", and "s" comes last in
    // choice. A key's place plus 1 is its index in values, which leaves 0 to mean that a word is
    // no key.
    static const char *const KEYS[] = {"s", "m", "g4", "g", "c"};
    for (int n = 0; n < ncolours; n++) {
        if (!in.getline(line, SIZE))
            return false;
        if (startswith(line, "/*") && !in.getline(line, SIZE))
            return false;
        size_t q = line.find('"');
        if (q == std::string::npos || line.size() < q + 1 + size_t(cpp))
            return false;
        // The key is cut out by its length and not as a word, because a space is a valid pixel
        // character.
        std::string key = line.substr(q + 1, size_t(cpp));
        size_t end = line.find('"', q + 1 + size_t(cpp));
        // Without a closing quote the rest of the line is taken as it is.
        std::string rest = line.substr(
            q + 1 + size_t(cpp), end == std::string::npos ? std::string::npos : end - q - 1 - size_t(cpp));
        // The words: keys, each followed by the words of its value.
        int best = 0, current = 0;
        std::string values[6];
        size_t at = 0;
        while (true) {
            size_t from = rest.find_first_not_of(" \t\r\n", at);
            if (from == std::string::npos)
                break;
            size_t to = rest.find_first_of(" \t\r\n", from);
            std::string word = rest.substr(from, to == std::string::npos ? std::string::npos : to - from);
            at = to == std::string::npos ? rest.size() : to;
            int k = 0;
            for (int i = 0; i < 5; i++)
                if (word == KEYS[i])
                    k = i + 1;
            // A key opens a new value and the words after it are joined with single spaces: "m
            // white c light blue" leaves "white" in values[2] and "light blue" in values[5], with
            // best at 5. A key given twice starts its value afresh.
            if (k != 0) {
                current = k;
                values[k].clear();
                if (k > best)
                    best = k;
                continue;
            }
            // A word ahead of the first key belongs to no value, so the line is refused.
            if (current == 0)
                return false;
            if (!values[current].empty())
                values[current] += ' ';
            values[current] += word;
        }
        // Rank 1 is the symbolic name, which gives no colour, and 0 means that the line had no key
        // at all.
        if (best <= 1)
            return false;
        Colour c{};
        if (!xpmcolour(values[best], c.rgb, c.transparent))
            return false;
        // When two lines define the same pixel key, the later one counts.
        colours[key] = c;
    }

    // All pixels must be there before the picture is made.
    if (uint64_t(w) * uint64_t(h) * uint64_t(cpp) > in.left())
        return false;
    out.width = uint16_t(w);
    out.height = uint16_t(h);
    const size_t count = size_t(w) * size_t(h);
    out.pixels.assign(count, 0);
    // 1 is opaque, and the loop below writes a 0 for each transparent pixel. The mask is handed
    // over just when there is such a pixel; an empty mask stands for a wholly opaque picture.
    std::vector<uint8_t> mask(count, 1);
    bool holes = false;
    if (!in.getline(line, SIZE))
        return false;
    if (startswith(line, "/*") && !in.getline(line, SIZE))
        return false;
    size_t filled = 0;
    // Each pass takes one quoted string. filled counts through the whole picture, not within a
    // row, so the pixels run on from one string to the next.
    while (true) {
        size_t q = line.find('"');
        if (q == std::string::npos)
            return false;
        size_t at = q + 1;
        // Stops at a full picture, at the closing quote, or where fewer characters remain than one
        // pixel needs, so substr gives a whole key.
        while (filled < count && at + size_t(cpp) <= line.size() && line[at] != '"') {
            auto found = colours.find(line.substr(at, size_t(cpp)));
            if (found == colours.end())
                return false;
            out.pixels[filled] = found->second.rgb;
            if (found->second.transparent) {
                mask[filled] = 0;
                holes = true;
            }
            filled++;
            at += size_t(cpp);
        }
        // Tested before another line is fetched, so nothing needs to follow the last pixel string.
        if (filled == count)
            break;
        if (!in.getline(line, SIZE))
            return false;
    }
    if (holes)
        out.mask = std::move(mask);
    return true;
}

// ---- XBM

bool read_xbm(const uint8_t *data, size_t length, KXImage &image)
{
    Input in{data, length};
    std::string line;
    const size_t SIZE = 128;
    long w = 0, h = 0;
    // Starts from the hotspot the image has. A width or height line then puts it in the middle,
    // and a hotspot line that comes later replaces that.
    int16_t xhot = image.getxhot(), yhot = image.getyhot();
    std::string name;
    while (true) {
        if (!in.getline(line, SIZE))
            return false;
        // Until a width is known each line has to be a "#" line, which refuses other text early.
        if (w == 0 && !startswith(line, "#"))
            return false;
        // The line is split at its last space and last underscore: "#define cursor_width 16" gives
        // the value 16, the suffix "width" and, further down, the name "cursor". A line without
        // both marks ends the reading.
        size_t space = line.rfind(' '), under = line.rfind('_');
        if (space == std::string::npos || under == std::string::npos)
            return false;
        long value = strtol(line.c_str() + space + 1, nullptr, 10);
        std::string suffix = line.substr(under + 1);
        if (startswith(suffix, "width")) {
            w = value;
            if (w < 0 || w > 65535)
                return false;
            xhot = int16_t(w / 2);
            size_t before = line.rfind(' ', under);
            if (before != std::string::npos)
                name = line.substr(before + 1, under - before - 1);
        } else if (startswith(suffix, "height")) {
            h = value;
            if (h < 0 || h > 65535)
                return false;
            yhot = int16_t(h / 2);
        } else if (startswith(suffix, "hot")) {
            // A value of -1 means that no hotspot is given, and the one chosen so far stays.
            if (value != -1) {
                // The letter after the underscore before this one tells the axis: in
                // "cursor_x_hot" it is x. The test for 0 keeps under - 1 from wrapping round.
                size_t previous = under == 0 ? std::string::npos : line.rfind('_', under - 1);
                if (previous != std::string::npos && previous + 1 < line.size() && line[previous + 1] == 'x')
                    xhot = int16_t(value);
                else
                    yhot = int16_t(value);
            }
        } else if (startswith(suffix, "bit")) {
            // The line that declares the bits ends the header; the bytes are read from the line
            // after it.
            break;
        }
    }
    image.sethotspot(xhot, yhot);
    if (!name.empty())
        image.setname_cstring(name.c_str());
    if (w == 0 || h == 0)
        return false;
    // Each byte takes at least two characters of the file.
    const size_t rowbytes = (size_t(w) + 7) / 8, total = rowbytes * size_t(h);
    if (total > in.left())
        return false;
    std::vector<uint8_t> rows(total, 0);
    size_t filled = 0;
    if (!in.getline(line, SIZE))
        return false;
    // at points into the buffer of line, so it has to be set again after each getline, which
    // changes that buffer.
    const char *at = line.c_str();
    while (filled < total) {
        char *end = nullptr;
        unsigned long v = strtoul(at, &end, 16);
        // No number could be read from here, so this line is used up and the next one is taken. A
        // file that ends before total bytes are found is refused.
        if (end == at) {
            if (!in.getline(line, SIZE))
                return false;
            at = line.c_str();
            continue;
        }
        // Least significant bit first in the file.
        uint8_t b = uint8_t(v), r = 0;
        // Turns the byte round, since the rows used here have the leftmost pixel in the highest
        // bit: 0x01 becomes 0x80 and 0x06 becomes 0x60.
        for (int i = 0; i < 8; i++)
            if (b & (1 << i))
                r |= uint8_t(0x80 >> i);
        rows[filled++] = r;
        // Steps over the character behind the number, normally the comma, but never past the end
        // of the string.
        at = *end != '\0' ? end + 1 : end;
    }
    twocolours(image, uint16_t(w), uint16_t(h), rows, rowbytes, nullptr);
    return true;
}

// ---- PBM, PGM and PPM

struct Pbm {
    // The digit after the "P", which decides whether bits or pixels is filled.
    int type = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> bits; // "1" and "4": rows of (width + 7) / 8 bytes, set = black
    KXPixels pixels;           // the others
};

// Reads the six forms "P1" to "P6": the numbers of the header first, then bits or pixels by type.
// With mask set, just the two bitmap forms are accepted, because a mask is used through bits.
bool read_pbm(const uint8_t *data, size_t length, bool mask, Pbm &out)
{
    size_t head = length < 256 ? length : 256;
    if (head < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return false;
    int type = data[1] - '0';
    if (mask && type != 1 && type != 4)
        return false;
    // strtol needs a string that ends, which the file's bytes do not promise, so the header is
    // read from a copy. All its numbers must lie within the first 256 bytes.
    std::string text(reinterpret_cast<const char *>(data), head);
    size_t at = 3;
    // A number from at on; where none can be read, the next line is tried (comments).
    auto number = [&](long &v) {
        // After "P4" and its line feed, "# note" gives no number, so reading goes on behind the
        // next line feed, where "16 8" gives 16 and then, on the next call, 8.
        while (at < text.size()) {
            const char *start = text.c_str() + at;
            char *end = nullptr;
            v = strtol(start, &end, 10);
            if (end != start) {
                at += size_t(end - start);
                return true;
            }
            size_t nl = text.find('\n', at);
            if (nl == std::string::npos)
                return false;
            at = nl + 1;
        }
        return false;
    };
    long w, h, most = 1;
    if (!number(w) || !number(h))
        return false;
    if (type != 1 && type != 4 && !number(most))
        return false;
    // A size of nothing or beyond 16 bits, and a maximum of 0, are not pictures.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || most <= 0 || most > 65535)
        return false;
    // Text forms may have a run of white space before the values. In the binary forms exactly one
    // character follows the last number; skipping more would swallow pixel bytes that happen to
    // look like spaces.
    if (type <= 3) {
        while (at < length && isspace(data[at]))
            at++;
    } else {
        at++;
    }
    // The step above can pass the end when the file stops after its header, and length - at would
    // then wrap round to a huge number.
    if (at > length)
        return false;
    out.type = type;
    out.width = uint16_t(w);
    out.height = uint16_t(h);
    const size_t count = size_t(w) * size_t(h), rowbytes = (size_t(w) + 7) / 8;
    const size_t left = length - at;
    const uint8_t *p = data + at;
    // Brings a value from 0..most to 0..255: with a maximum of 15, 7 becomes 7 * 255 / 15 = 119.
    // Values above the maximum become 255.
    auto scale = [most](long v) { return uint32_t(v >= most ? 255 : v <= 0 ? 0 : v * 255 / most); };
    if (type == 4) {
        if (rowbytes * size_t(h) > left)
            return false;
        // The file has the same layout as bits, padded to whole bytes with the leftmost pixel
        // highest, so the rows are copied as they are.
        out.bits.assign(p, p + rowbytes * size_t(h));
        return true;
    }
    if (type == 5 || type == 6) {
        size_t per = type == 5 ? 1 : 3;
        if (count * per > left)
            return false;
        out.pixels.width = out.width;
        out.pixels.height = out.height;
        out.pixels.pixels.resize(count);
        for (size_t i = 0; i < count; i++) {
            const uint8_t *s = p + i * per;
            // A grey pixel has one byte, which serves for all three parts.
            uint32_t r = scale(s[0]), g = per == 3 ? scale(s[1]) : r, b = per == 3 ? scale(s[2]) : r;
            out.pixels.pixels[i] = r << 16 | g << 8 | b;
        }
        return true;
    }
    // The text forms: every value takes at least one character.
    if (count > left)
        return false;
    size_t i = 0;
    auto skip = [&]() {
        while (i < left && isspace(p[i]))
            i++;
        return i < left;
    };
    auto value = [&](long &v) {
        if (!skip() || !isdigit(p[i]))
            return false;
        v = 0;
        while (i < left && isdigit(p[i])) {
            // Stops adding digits once the number is a million or more, so a long run of digits
            // cannot overflow; the rest are still passed over. scale turns such a value into 255,
            // since the maximum is at most 65535.
            if (v < 1000000)
                v = v * 10 + (p[i] - '0');
            i++;
        }
        return true;
    };
    if (type == 1) {
        out.bits.assign(rowbytes * size_t(h), 0);
        for (size_t n = 0; n < count; n++) {
            if (!skip())
                return false;
            // Pixels are taken one character at a time because the digits may stand together, as
            // in "0110"; value() would read that as one number. With a width of 8, pixel 10 is row
            // 1, column 2.
            if (p[i++] == '1')
                out.bits[(n / size_t(w)) * rowbytes + (n % size_t(w)) / 8] |=
                    uint8_t(0x80 >> ((n % size_t(w)) % 8));
        }
        return true;
    }
    out.pixels.width = out.width;
    out.pixels.height = out.height;
    out.pixels.pixels.resize(count);
    for (size_t n = 0; n < count; n++) {
        long r, g, b;
        if (!value(r))
            return false;
        if (type == 3) {
            if (!value(g) || !value(b))
                return false;
        } else {
            g = b = r;
        }
        out.pixels.pixels[n] = scale(r) << 16 | scale(g) << 8 | scale(b);
    }
    return true;
}

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

// Reads both streams from where they stand to their ends and leaves the work to importbytes. The
// streams stay open; closing them is the caller's part, as load_file does.
IO_stat KXImage::import(const char *name, IO_header *stream, IO_header *maskstream, const KXCompression &how)
{
    auto readall = [](IO_header *s, std::vector<uint8_t> &bytes) {
        int64_t at = KXS_tell(s);
        uint64_t size = KXS_fsize(s);
        // The position is compared before it is subtracted, so the difference cannot wrap round.
        // It must also fit the 32-bit count that the read takes.
        if (at < 0 || uint64_t(at) > size || size - uint64_t(at) > UINT32_MAX)
            return false;
        bytes.resize(size - uint64_t(at));
        uint32_t got = uint32_t(bytes.size());
        // The count is compared again after the read, so a short read is a failure. An empty file
        // passes here, and importbytes refuses it as picture data.
        if (got != 0 && (KXS_read(bytes.data(), 1, got, s) != IO_NORMAL || got != bytes.size()))
            return false;
        return true;
    };
    std::vector<uint8_t> data, mask;
    if (!readall(stream, data) || (maskstream != nullptr && !readall(maskstream, mask)))
        return IO_ERROR;
    return importbytes(name, data.data(), data.size(), maskstream != nullptr ? mask.data() : nullptr,
                       mask.size(), how);
}

// Tests the signatures in turn and takes one of three ways: keep stores the bytes whole,
// storepixels takes colour pixels together with how, and twocolours takes bitmaps. Size and name
// are settled at the end for all of them.
IO_stat KXImage::importbytes(const char *name, const uint8_t *data, size_t length, const uint8_t *mask,
                             size_t masklength, const KXCompression &how)
{
    static const uint8_t none[1] = {0};
    if (data == nullptr)
        data = none;
    // The first bytes decide the format; a file shorter than 44 bytes (a small PBM or XBM) is
    // read as well.
    if (length == 0)
        return IO_ERROR;
    // Gives 0 beyond the end, so short files can be tested for each signature without a length
    // check at every place.
    auto at = [&](size_t i) { return i < length ? data[i] : 0; };
    auto has = [&](size_t i, const char *text) {
        size_t n = strlen(text);
        return i + n <= length && memcmp(data + i, text, n) == 0;
    };
    // Makes the bytes from the given offset on the image's one stored blob, and drops the old
    // format flags, file name, angle and colour table. An image that shows a file goes through
    // here too, which is why load_file puts its name and flag back afterwards.
    auto keep = [&](uint32_t kind, size_t from) {
        flags &= ~uint32_t(F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP | F_HAS_FILENAME | F_HAS_ANGLE);
        flags |= kind;
        filename.clear();
        angle = 0;
        setcolortable(nullptr, 0);
        std::vector<std::vector<uint8_t>> blobs(1);
        blobs[0].assign(data + from, data + length);
        setstoreddata(std::move(blobs), {});
    };
    bool ok = false;
    if (has(0, "GIF")) {
        // A file that begins like a GIF but has another version is refused at once and not tried
        // as another format.
        if (!has(3, "87a") && !has(3, "89a"))
            return IO_ERROR;
        keep(F_GIF, 0);
        ok = true;
    } else if (at(0) == 0x89 && has(1, "PNG")) {
        keep(F_PNG, 0);
        ok = true;
    } else if (at(0) == 0xFF && at(1) == 0xD8) {
        keep(F_JPEG, 0);
        ok = true;
    } else if (has(0, "BM")) {
        KXPixels p;
        if (read_bmp(data, length, *this, p)) {
            // Runs just after the whole file has been read, so a broken BMP does not replace the
            // stored pixels.
            storepixels(p, how);
            ok = true;
        }
    } else if (has(0, "#define")) {
        ok = read_xbm(data, length, *this);
    } else if (has(0, "/* XPM */")) {
        KXPixels p;
        if (read_xpm(data, length, p)) {
            storepixels(p, how);
            ok = true;
        }
    } else if (at(0) == 'P' && at(1) >= '1' && at(1) <= '6') {
        Pbm m, image;
        // The mask is read first, and one that cannot be read refuses the picture as well.
        if (mask != nullptr && !read_pbm(mask, masklength, true, m))
            return IO_ERROR;
        if (read_pbm(data, length, false, image)) {
            // The mask's black pixels are the opaque ones.
            const size_t mrow = (size_t(m.width) + 7) / 8;
            auto opaque = [&](size_t x, size_t y) {
                // Without a mask every pixel is opaque, and so are those outside a mask smaller
                // than the picture: with a mask 8 wide, column 8 and beyond are opaque.
                return m.bits.empty() || x >= m.width || y >= m.height || bitof(m.bits, mrow, x, y);
            };
            if (image.type == 1 || image.type == 4) {
                // Stays null without a mask, which twocolours passes on to setpixels.
                KXBitmap *bits = nullptr;
                if (!m.bits.empty()) {
                    bits = newbits(image.width, image.height);
                    for (size_t y = 0; y < image.height; y++)
                        for (size_t x = 0; x < image.width; x++)
                            if (opaque(x, y))
                                bits->data[y * bits->bytes_per_line + x / 8] |= uint8_t(0x80 >> (x % 8));
                }
                twocolours(*this, image.width, image.height, image.bits, (size_t(image.width) + 7) / 8, bits);
                // The bitmap forms do not go through keep, so the old flags, file name and angle
                // are dropped here.
                flags &= ~uint32_t(F_COMPRESSION | F_TRUE_COLOR | F_NEED_FLIP | F_HAS_FILENAME | F_HAS_ANGLE);
                filename.clear();
                angle = 0;
            } else {
                if (!m.bits.empty()) {
                    image.pixels.mask.assign(image.pixels.pixels.size(), 0);
                    for (size_t y = 0; y < image.height; y++)
                        for (size_t x = 0; x < image.width; x++)
                            image.pixels.mask[y * image.width + x] = opaque(x, y);
                }
                storepixels(image.pixels, how);
            }
            ok = true;
        }
    } else if (at(0) == 0xD7 && at(1) == 0xCD && at(2) == 0xC6 && at(3) == 0x9A) {
        // The fields read below end with byte 15.
        if (length < 16)
            return IO_ERROR;
        // The bounding box in units of the inch given, as points rounded up.
        int32_t left = int16_t(le16(data + 6)), top = int16_t(le16(data + 8)),
                right = int16_t(le16(data + 10)), bottom = int16_t(le16(data + 12)), inch = le16(data + 14);
        // The units for an inch are the divisor below.
        if (inch == 0)
            return IO_ERROR;
        keep(F_PICT, 0);
        // With 1440 units to the inch, a width of 3001 gives (1439 + 216072) / 1440 = 151 points,
        // where exact division gives a little over 150. The size is set by hand because these
        // bytes are not decoded below.
        storedwidth = uint16_t((inch - 1 + (right - left) * 72) / inch);
        storedheight = uint16_t((inch - 1 + (bottom - top) * 72) / inch);
        ok = true;
    } else if (has(40, " EMF")) {
        if (length < 88)
            return IO_ERROR;
        auto le32 = [&](size_t i) { return uint32_t(le16(data + i)) | uint32_t(le16(data + i + 2)) << 16; };
        uint32_t w = le32(72), h = le32(76);
        keep(F_PICT, 0);
        storedwidth = uint16_t(w);
        storedheight = uint16_t(h);
        ok = true;
    } else {
        // PICT, at the start or after a 512-byte header (dropped).
        static const uint8_t zeros[8] = {0};
        // Eight zero bytes at the start are taken as the sign of the 512-byte header.
        size_t from = length >= 8 && memcmp(data, zeros, 8) == 0 ? 512 : 0;
        // The length is tested first, so the bytes up to from + 13 can be read. Behind a dropped
        // header the file needs at least 526 bytes.
        if (from + 14 <= length && data[from + 10] == 0x00 && data[from + 11] == 0x11 &&
            data[from + 12] == 0x02 && data[from + 13] == 0xFF) {
            // Numbers in a PICT have the high byte first, unlike those of the metafiles above, and
            // the box may have negative edges.
            auto s16 = [&](size_t i) { return int16_t(data[from + i] << 8 | data[from + i + 1]); };
            keep(F_PICT, from);
            storedwidth = uint16_t(s16(8) - s16(4));
            storedheight = uint16_t(s16(6) - s16(2));
            ok = true;
        }
        // Anything else (X window dumps among them) is not read.
    }
    if (!ok)
        return IO_ERROR;

    // GIF, PNG and JPEG bytes give their size when decoded.
    uint32_t kind = getkind();
    if (kind == F_GIF || kind == F_PNG || kind == F_JPEG) {
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> m;
        // The pixels and mask are thrown away; the call is made for the stored size, which the
        // lines below copy into rect. It therefore has to come before them.
        decodepixels(pixels, m);
    }
    // An image with a locked location keeps its rectangle, and just the stored size tells how
    // large the picture is.
    if (!getflag(F_LOCK_LOCATION)) {
        rect.width = storedwidth;
        rect.height = storedheight;
    }
    // A name the image already has is kept, including one that read_xbm took from the file.
    // Otherwise "art/ship.gif" names it "ship.gif".
    if (getname() == nullptr && name != nullptr) {
        const char *slash = strrchr(name, '/');
        setname_cstring(slash != nullptr ? slash + 1 : name);
    }
    return IO_NORMAL;
}

std::vector<uint8_t> KXImage::encode_pbm(const KXPixels &p)
{
    std::string head = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    out.reserve(out.size() + p.pixels.size() * 3);
    // Pixels of up to 256 colours are written through the table counted from them, in which a
    // transparent pixel has index 0 (the first opaque colour, black without one); a picture of
    // more colours is true colour and every pixel gives its own.
    std::vector<KXColor> table;
    std::vector<uint16_t> indices;
    const bool indexed = countcolors(p, 256, table, indices);
    for (size_t i = 0; i < p.pixels.size(); i++) {
        uint32_t v = p.pixels[i];
        if (indexed) {
            const uint16_t k = indices[i];
            v = k < table.size() ? (uint32_t(table[k].red >> 8) << 16) |
                                       (uint32_t(table[k].green >> 8) << 8) | uint32_t(table[k].blue >> 8)
                                 : 0;
        }
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    return out;
}

std::vector<uint8_t> KXImage::write_pbm_mask(const KXPixels &p)
{
    // A set bit means opaque here, as importbytes reads it, so an exported mask can be imported
    // again with its picture.
    std::string head = "P4\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    const size_t rowbytes = (size_t(p.width) + 7) / 8, start = out.size();
    // The rows are added as zeros behind the header, so transparent pixels and the padding need no
    // writing. A picture 10 wide takes 2 bytes a row.
    out.resize(start + rowbytes * p.height, 0);
    for (size_t y = 0; y < p.height; y++)
        for (size_t x = 0; x < p.width; x++)
            if (p.opaque(y * p.width + x))
                out[start + y * rowbytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return out;
}

// Works on a copy of the pixels: formats 4, 5 and 7 are coded through a scratch image and the
// others become PPM bytes. The steps change p on the way, and the mask is written from p as it
// then stands.
IO_stat KXImage::exportimage(std::vector<uint8_t> &out, std::vector<uint8_t> *maskout, uint16_t format,
                             int quality, bool forfile)
{
    out.clear();
    KXPixels p;
    if (!getpixels(p))
        return IO_ERROR;
    if (format == 4 || format == 5 || format == 7) {
        // The image's own stored data stay as they are: a scratch image does the coding.
        KXImage scratch;
        // The choice about dithering belongs to this image and has to be carried over, as the
        // scratch image does the colour reduction.
        scratch.setflag(getflag(F_DONT_DITHER), F_DONT_DITHER);
        KXCompression how;
        how.format = format;
        how.quality = quality;
        // Format 5 is coded without transparency, so mask and alpha are dropped before the pixels
        // are stored.
        if (format == 5) {
            p.mask.clear();
            p.alpha.clear();
        } else if (format == 4 && !p.alpha.empty()) {
            // GIF has no alpha: a pixel with any alpha is opaque.
            p.mask.assign(p.alpha.size(), 0);
            for (size_t i = 0; i < p.alpha.size(); i++)
                p.mask[i] = p.alpha[i] != 0;
            p.alpha.clear();
        }
        scratch.storepixels(p, how);
        out = scratch.getblob(0);
        // A true-colour PNG (colour type 6 in its header) of a wholly opaque picture goes to a
        // file as RGB (type 2).
        const size_t COLOUR_TYPE = 25;
        // The size is tested before the header byte is read. An empty mask passes as wholly
        // opaque, since a search in it finds no 0; one transparent pixel is enough to keep the
        // first coding.
        if (forfile && format == 7 && out.size() > COLOUR_TYPE && out[COLOUR_TYPE] == 6 && p.alpha.empty() &&
            std::find(p.mask.begin(), p.mask.end(), 0) == p.mask.end())
            out = KXPNG_encode(p.pixels.data(), p.width, p.height, false, true);
    } else {
        out = encode_pbm(p);
    }
    if (maskout != nullptr)
        *maskout = write_pbm_mask(p);
    // A coding that gave no bytes is reported as a failure.
    return out.empty() ? IO_ERROR : IO_NORMAL;
}
