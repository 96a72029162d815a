// Transfer data at the window system's boundary: target names and conversions.
#include "transfer.h"

#include <cctype>
#include <cstring>
#include <new>
#include <utility>

#include "charset.h"
#include "sharedstring.h"
#include "textencoding.h"
#include "tiffimage.h"

// Converts transfer data between the engine's forms and the named targets other programs use, in
// both directions. Inbound, KXTargetPasteboard decides from the offered names which types to
// announce, and reads and converts bytes only when a type is fetched. Outbound, KXPasteboardOffer
// fetches the engine's data in its constructor, lists the targets it can serve, and converts only
// when one is asked for. Both keep successful results for later requests and hold their shared
// strings until destroyed. Conversions between native text and UTF-8 pass through UTF-16 in the
// machine's byte order.
const char *const KX_TARGET_OBJECTS = "application/x-kinetrix-objects";
const char *const KX_TARGET_STYLED_TEXT = "application/x-kinetrix-styled-text";

namespace
{

const uint8_t NATIVE_CHARSET = 1; // Mac Roman

const char *const UTF8_TARGETS[] = {"UTF8_STRING", "text/plain;charset=utf-8"};
// The order counts: the offer uses index 0 alone, so text/plain is understood when read but is not
// offered.
const char *const LATIN1_TARGETS[] = {"STRING", "text/plain"};
const char *const RTF_TARGETS[] = {"text/rtf", "application/rtf"};

// The comparison is exact, with case and parameters: "text/plain;charset=UTF-8" matches none of
// the lists above. n must not exceed the length of the list.
bool isone(const std::string &name, const char *const *list, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (name == list[i])
            return true;
    return false;
}

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself
// (Latin-1), so any bytes decode.
std::vector<uint32_t> decodeutf8(const std::string &s)
{
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        uint8_t b = uint8_t(s[i]);
        uint32_t c = b;
        // The top bits of the first byte give the length: 110 means 2, 1110 means 3, 11110 means
        // 4. A stray continuation byte, or 0xF8 and above, gives 0 and fails.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool ok = len != 0 && i + len <= n;
        if (ok && len > 1) {
            // The mask keeps the payload bits of the first byte, and each further byte adds six.
            // For E2 82 AC the mask is 0x0F, and c goes 2, 0x82, 0x20AC.
            c = b & (0x7F >> len);
            for (size_t k = 1; k < len && ok; k++) {
                uint8_t t = uint8_t(s[i + k]);
                ok = (t & 0xC0) == 0x80;
                c = (c << 6) | (t & 0x3F);
            }
            // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
            static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = ok && c >= least[len] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        }
        if (!ok) {
            // Only one byte is consumed on failure, so text after it is not lost: E9 61 62 gives
            // U+00E9, then "ab".
            out.push_back(b);
            i++;
        } else {
            out.push_back(c);
            i += len;
        }
    }
    return out;
}

// The units are copied out in the machine's byte order, without a mark. Values above U+10FFFF are
// not checked for here; decodeutf8 produces none.
std::string codepointstoutf16(const std::vector<uint32_t> &cps)
{
    std::vector<uint16_t> units;
    units.reserve(cps.size());
    for (uint32_t c : cps) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its high bits, 0x3D, make D83D and its low ten bits,
            // 0x200, make DE00.
            c -= 0x10000;
            units.push_back(uint16_t(0xD800 | (c >> 10)));
            units.push_back(uint16_t(0xDC00 | (c & 0x3FF)));
        } else {
            units.push_back(uint16_t(c));
        }
    }
    return std::string(reinterpret_cast<const char *>(units.data()), units.size() * 2);
}

// An odd last byte is ignored. The bytes are copied into a vector of units first, since a string's
// data need not be aligned for 16-bit reads.
std::vector<uint32_t> utf16tocodepoints(const std::string &utf16)
{
    size_t n = utf16.size() / 2;
    std::vector<uint16_t> units(n);
    if (n != 0)
        memcpy(units.data(), utf16.data(), n * 2);
    std::vector<uint32_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; i++) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner, also one cut off at the end of the text, becomes
            // the replacement character, so the result holds no surrogates.
            c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

std::string nativetoutf16(const std::string &native)
{
    if (native.empty())
        return std::string();
    uint32_t size = 0;
    // The first call has no buffer and only yields the size in bytes; the second fills the string.
    // When the size is 0 the second call is skipped, made stays 0 and the result is empty.
    KXU_multibytetounicode(native.data(), uint32_t(native.size()), nullptr, 0, size, NATIVE_CHARSET);
    std::string out(size, '\0');
    uint32_t made = 0;
    if (size != 0)
        KXU_multibytetounicode(native.data(), uint32_t(native.size()), &out[0], size, made, NATIVE_CHARSET);
    out.resize(made);
    return out;
}

std::string utf16tonative(const std::string &utf16)
{
    // Clearing the lowest bit drops half a unit at the end: 7 bytes count as 6, and 1 byte as
    // none.
    uint32_t length = uint32_t(utf16.size()) & ~1u;
    if (length == 0)
        return std::string();
    uint32_t size = 0;
    KXU_unicodetomultibyte(utf16.data(), length, nullptr, 0, size, NATIVE_CHARSET);
    std::string out(size, '\0');
    uint32_t made = 0;
    if (size != 0)
        KXU_unicodetomultibyte(utf16.data(), length, &out[0], size, made, NATIVE_CHARSET);
    out.resize(made);
    return out;
}

// Null reads as empty, so a caller that must tell a failed conversion from empty text has to test
// the pointer itself. The reference stays with the caller.
std::string bytesof(KXSharedString *s)
{
    return s != nullptr ? std::string(s->GetBytes(), s->GetLength()) : std::string();
}

// The caller owns the new reference and must release it or pass it on.
KXSharedString *shared(const std::string &s)
{
    return KXSharedString::Create(s.data(), uint32_t(s.size()));
}

int hexvalue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

namespace kxtransfer
{

// Both CR LF and a lone CR become one LF, and a zero byte becomes a space: "a\r\nb\rc" gives
// "a\nb\nc". It works byte by byte, so it must run before a conversion to UTF-16, where a zero
// byte is half of an ordinary unit.
std::string normalizelines(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                i++;
        } else {
            out += c == '\0' ? ' ' : c;
        }
    }
    return out;
}

std::string nativetoutf8(const std::string &native)
{
    return utf16toutf8(nativetoutf16(native));
}

std::string utf8tonative(const std::string &utf8)
{
    return utf16tonative(utf8toutf16(utf8));
}

std::string latin1tonative(const std::string &latin1)
{
    std::vector<uint32_t> cps(latin1.begin(), latin1.end());
    // Where char is signed, bytes from 0x80 up were sign-extended on the way in: 0xE9 arrived as
    // 0xFFFFFFE9, and the mask brings it back to U+00E9.
    for (uint32_t &c : cps)
        c &= 0xFF;
    return utf16tonative(codepointstoutf16(cps));
}

// A character beyond U+00FF becomes a single question mark, even one that takes two UTF-16 units,
// because the loop runs over code points.
std::string nativetolatin1(const std::string &native)
{
    std::string out;
    for (uint32_t c : utf16tocodepoints(nativetoutf16(native)))
        out += c < 0x100 ? char(c) : '?';
    return out;
}

std::string utf16toutf8(const std::string &utf16)
{
    std::string out;
    for (uint32_t c : utf16tocodepoints(utf16))
        KXS_pututf8(out, c);
    return out;
}

std::string utf8toutf16(const std::string &utf8)
{
    return codepointstoutf16(decodeutf8(utf8));
}

// The result is pure ASCII, so its reader need not know the encoding: characters from U+0080 up
// become numeric references, and C3 A9 in UTF-8 comes out as "&#233;". Zeros become spaces. A
// leading byte order mark selects the decoding; without one the bytes are taken as UTF-8.
std::string htmlforreader(const std::string &html)
{
    std::vector<uint32_t> cps;
    if (html.size() >= 2 && uint8_t(html[0]) == 0xFF && uint8_t(html[1]) == 0xFE) {
        // UTF-16, little-endian as its mark says.
        std::string units;
        for (size_t i = 2; i + 1 < html.size(); i += 2) {
            // The unit is put together by value and then stored in the machine's order, which is
            // what utf16tocodepoints reads. The loop condition drops an odd last byte.
            uint16_t u = uint16_t(uint8_t(html[i]) | uint8_t(html[i + 1]) << 8);
            units.append(reinterpret_cast<const char *>(&u), 2);
        }
        cps = utf16tocodepoints(units);
    } else if (html.size() >= 2 && uint8_t(html[0]) == 0xFE && uint8_t(html[1]) == 0xFF) {
        std::string units;
        for (size_t i = 2; i + 1 < html.size(); i += 2) {
            uint16_t u = uint16_t(uint8_t(html[i]) << 8 | uint8_t(html[i + 1]));
            units.append(reinterpret_cast<const char *>(&u), 2);
        }
        cps = utf16tocodepoints(units);
    } else {
        size_t skip = html.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        cps = decodeutf8(html.substr(skip));
    }
    std::string out;
    out.reserve(html.size());
    for (uint32_t c : cps) {
        if (c < 0x80)
            out += c == 0 ? ' ' : char(c);
        else
            out += "&#" + std::to_string(c) + ";";
    }
    return out;
}

// Gives native paths with one LF between them and none at the end. Comments, other schemes and
// malformed entries are skipped one by one, so a bad line does not lose the others; a list without
// usable lines gives an empty string.
std::string urilisttopaths(const std::string &list)
{
    std::string out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.compare(0, 5, "file:") != 0)
            continue;
        // file:/path, file:///path or file://host/path (the host is not ours to check).
        std::string rest = line.substr(5);
        if (rest.compare(0, 2, "//") == 0) {
            // The search starts after the two slashes: "//host/a" finds index 6 and leaves "/a",
            // while "///a" finds index 2 and leaves "/a" too.
            size_t slash = rest.find('/', 2);
            if (slash == std::string::npos)
                continue;
            rest = rest.substr(slash);
        }
        if (rest.empty() || rest[0] != '/')
            continue;
        std::string path;
        bool bad = false;
        for (size_t i = 0; i < rest.size(); i++) {
            if (rest[i] == '%') {
                // The bound makes sure that both digits exist. "%41" gives 4 * 16 + 1 = 65, the
                // letter A; "%4" at the end gives -1 and drops the whole line.
                int h = i + 2 < rest.size() ? hexvalue(rest[i + 1]) : -1;
                int l = i + 2 < rest.size() ? hexvalue(rest[i + 2]) : -1;
                if (h < 0 || l < 0) {
                    bad = true;
                    break;
                }
                path += char(h * 16 + l);
                i += 2;
            } else {
                path += rest[i];
            }
        }
        // A path holding a line end or a zero byte cannot stand on a line of its own.
        if (bad || path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
            continue;
        if (!out.empty())
            out += '\n';
        // Converted only after the whole path is unescaped, because one UTF-8 character may be
        // spread over several escapes.
        out += utf8tonative(path);
    }
    return out;
}

std::string pathstourilist(const std::string &paths)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop. After a closing LF one more pass
    // sees an empty piece, which is skipped below.
    while (start <= paths.size()) {
        size_t end = paths.find('\n', start);
        if (end == std::string::npos)
            end = paths.size();
        std::string path = nativetoutf8(paths.substr(start, end - start));
        start = end + 1;
        if (path.empty() || path[0] != '/')
            continue;
        out += "file://";
        for (char ch : path) {
            // Made unsigned because isalnum is undefined for negative values other than EOF, and
            // so that the shift below gives an index from 0 to 15. A space becomes %20, and an e
            // with an acute accent becomes %C3%A9.
            uint8_t c = uint8_t(ch);
            if (isalnum(c) || strchr("/-._~!$&'()*+,;=:@", c) != nullptr) {
                out += char(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        // Each entry ends with CR LF, the last one too, as the text/uri-list format has it.
        out += "\r\n";
    }
    return out;
}

} // namespace kxtransfer

// ---------------------------------------------------------------------------------------------
// Reading what another program offers

KXTargetPasteboard::KXTargetPasteboard(const std::vector<std::string> &targets, Reader p_reader)
    : reader(std::move(p_reader))
{
    // Only the names are looked at here; the reader is not called until a type is fetched.
    resolve(targets);
}

KXTargetPasteboard::~KXTargetPasteboard()
{
    for (Entry &e : entries)
        if (e.data != nullptr)
            e.data->Release();
}

void KXTargetPasteboard::resolve(const std::vector<std::string> &targets)
{
    bool objects = false, files = false;
    // The best text target by rank (higher wins), and the image targets.
    int textrank = 0;
    std::string text;
    // PNG replaces whatever was chosen before, while the other formats only fill an empty place:
    // GIF then PNG gives PNG, but JPEG then GIF stays JPEG.
    std::string image;
    for (const std::string &t : targets) {
        int rank = 0;
        if (t == KX_TARGET_OBJECTS)
            objects = true;
        else if (t == "text/uri-list")
            files = true;
        else if (t == KX_TARGET_STYLED_TEXT)
            rank = 5;
        else if (t == "text/html")
            rank = 4;
        else if (isone(t, RTF_TARGETS, 2))
            rank = 3;
        else if (isone(t, UTF8_TARGETS, 2))
            rank = 2;
        else if (isone(t, LATIN1_TARGETS, 2))
            rank = 1;
        else if (t == "image/png")
            image = t;
        else if ((t == "image/gif" || t == "image/jpeg" || (t == "image/tiff" && KXTIFF_available())) &&
                 image.empty())
            image = t;
        // Being strict, the comparison keeps the first of several targets with equal rank.
        if (rank > textrank) {
            textrank = rank;
            text = t;
        }
    }
    // One kind of content wins: objects, then files, then text, then an image. An offer of
    // text/html and image/png is announced as styles alone; only objects carry an image beside
    // them.
    if (objects) {
        entries.push_back({TRANSFER_TYPE_OBJECTS, KX_TARGET_OBJECTS, nullptr});
        if (!image.empty())
            entries.push_back({TRANSFER_TYPE_IMAGE, image, nullptr});
    } else if (files) {
        entries.push_back({TRANSFER_TYPE_FILES, "text/uri-list", nullptr});
    } else if (textrank >= 3) {
        entries.push_back({TRANSFER_TYPE_STYLES, text, nullptr});
    } else if (textrank == 2) {
        entries.push_back({TRANSFER_TYPE_UNICODE, text, nullptr});
    } else if (textrank == 1) {
        // Two entries share one target, but each has its own cached data, so fetching both types
        // calls the reader twice.
        entries.push_back({TRANSFER_TYPE_TEXT, text, nullptr});
        entries.push_back({TRANSFER_TYPE_STYLES, text, nullptr});
    } else if (!image.empty()) {
        entries.push_back({TRANSFER_TYPE_IMAGE, image, nullptr});
    }
    // Query hands out this list, so it is filled once the entries are complete and has the same
    // order.
    for (const Entry &e : entries)
        types.push_back(e.type);
}

std::string KXTargetPasteboard::targetof(KXTransferType type) const
{
    for (const Entry &e : entries)
        if (e.type == type)
            return e.target;
    return std::string();
}

bool KXTargetPasteboard::Query(const KXTransferType *&p_types, uint32_t &count)
{
    // The pointer leads into this object's own vector: the caller must not free it or use it after
    // the pasteboard is gone.
    p_types = types.data();
    count = uint32_t(types.size());
    return true;
}

// Returns a new reference that the entry then owns, or null when the read or the conversion fails.
// The target decides the conversion, not the announced type.
KXSharedString *KXTargetPasteboard::convert(const Entry &entry)
{
    std::string bytes;
    if (!reader || !reader(entry.target, bytes))
        return nullptr;
    const std::string &t = entry.target;
    if (t == "image/tiff") {
        // The engine's images hold no TIFF: it becomes a PNG.
        std::vector<uint8_t> png;
        if (!KXTIFF_topng(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), png))
            return nullptr;
        return KXSharedString::Create(reinterpret_cast<const char *>(png.data()), uint32_t(png.size()));
    }
    // These bytes go through unchanged. TIFF has to be handled before this test, since its name
    // also begins with "image/" and would pass unconverted.
    if (t == KX_TARGET_OBJECTS || t == KX_TARGET_STYLED_TEXT || t.compare(0, 6, "image/") == 0)
        return shared(bytes);
    if (t == "text/uri-list")
        return shared(kxtransfer::urilisttopaths(bytes));
    if (isone(t, UTF8_TARGETS, 2))
        return shared(kxtransfer::utf8toutf16(kxtransfer::normalizelines(bytes)));
    if (isone(t, LATIN1_TARGETS, 2)) {
        // Plain text of another program: the styles entry on it reads as plain text as well.
        return shared(kxtransfer::latin1tonative(kxtransfer::normalizelines(bytes)));
    }
    KXSharedString *source = nullptr;
    KXSharedString *styled = nullptr;
    if (t == "text/html") {
        source = shared(kxtransfer::htmlforreader(bytes));
        styled = KXConvertHTMLToStyledText(source);
    } else if (isone(t, RTF_TARGETS, 2)) {
        source = shared(bytes);
        styled = KXConvertRTFToStyledText(source);
    }
    // The source was needed only for the conversion. A target that matched no branch leaves both
    // pointers null, which Fetch reports as a failure.
    if (source != nullptr)
        source->Release();
    return styled;
}

bool KXTargetPasteboard::Fetch(KXTransferType type, KXSharedString *&data)
{
    for (Entry &e : entries) {
        if (e.type != type)
            continue;
        if (e.data == nullptr)
            e.data = convert(e);
        // A failure is not remembered: the entry stays empty, and the next Fetch calls the reader
        // again.
        if (e.data == nullptr)
            return false;
        // This reference is for the caller to release; the entry keeps its own until the
        // destructor.
        e.data->Retain();
        data = e.data;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Offering the engine's data

KXPasteboardOffer::KXPasteboardOffer(KXPasteboard *pasteboard)
{
    const KXTransferType *types;
    uint32_t count;
    if (pasteboard == nullptr || !pasteboard->Query(types, count))
        return;
    for (uint32_t i = 0; i < count; i++) {
        // Fetch hands over a reference that the end of this pass releases. Each entry made by add
        // holds its own, so data that yields no target is let go there.
        KXSharedString *data = nullptr;
        if (!pasteboard->Fetch(types[i], data) || data == nullptr)
            continue;
        switch (types[i]) {
        case TRANSFER_TYPE_TEXT:
            add(UTF8_TARGETS[0], data, TEXT_UTF8);
            add(UTF8_TARGETS[1], data, TEXT_UTF8);
            add(LATIN1_TARGETS[0], data, TEXT_LATIN1);
            break;
        case TRANSFER_TYPE_UNICODE:
            add(UTF8_TARGETS[0], data, UNICODE_UTF8);
            add(UTF8_TARGETS[1], data, UNICODE_UTF8);
            add(LATIN1_TARGETS[0], data, UNICODE_LATIN1);
            break;
        case TRANSFER_TYPE_STYLES:
            add(KX_TARGET_STYLED_TEXT, data, AS_IS);
            add("text/html", data, STYLES_HTML);
            add(RTF_TARGETS[0], data, STYLES_RTF);
            add(RTF_TARGETS[1], data, STYLES_RTF);
            add(UTF8_TARGETS[0], data, STYLES_UTF8);
            add(UTF8_TARGETS[1], data, STYLES_UTF8);
            add(LATIN1_TARGETS[0], data, STYLES_LATIN1);
            break;
        case TRANSFER_TYPE_IMAGE:
            // The bytes decide the target name. An image in none of the three formats is not
            // offered.
            if (KXFormatImageIsPNG(data))
                add("image/png", data, AS_IS);
            else if (KXFormatImageIsGIF(data))
                add("image/gif", data, AS_IS);
            else if (KXFormatImageIsJPEG(data))
                add("image/jpeg", data, AS_IS);
            break;
        case TRANSFER_TYPE_FILES:
            add("text/uri-list", data, FILES_URIS);
            break;
        case TRANSFER_TYPE_OBJECTS:
            add(KX_TARGET_OBJECTS, data, AS_IS);
            break;
        default:
            // RTF and HTML arrive as styles; private data stays inside the engine.
            break;
        }
        data->Release();
    }
}

KXPasteboardOffer::~KXPasteboardOffer()
{
    for (Entry &e : entries)
        e.data->Release();
}

void KXPasteboardOffer::add(const char *target, KXSharedString *data, Form form)
{
    // The first entry for a target stays, so the order of the pasteboard's types matters: with
    // text before styles, UTF8_STRING is served from the plain text and styles add only the
    // styled, HTML and RTF targets.
    for (const Entry &e : entries)
        if (e.target == target)
            return;
    data->Retain();
    Entry e;
    e.target = target;
    e.data = data;
    e.form = form;
    entries.push_back(e);
    names.push_back(target);
}

bool KXPasteboardOffer::convert(const std::string &target, std::string &bytes)
{
    for (Entry &e : entries) {
        if (e.target != target)
            continue;
        // Each entry is converted at most once, and a failure is kept as well: later requests
        // return the same false without trying again.
        if (!e.made) {
            e.made = true;
            e.ok = true;
            std::string in = bytesof(e.data);
            KXSharedString *via = nullptr;
            switch (e.form) {
            case AS_IS:
                e.bytes = in;
                break;
            case TEXT_UTF8:
                e.bytes = kxtransfer::nativetoutf8(in);
                break;
            case TEXT_LATIN1:
                e.bytes = kxtransfer::nativetolatin1(in);
                break;
            case UNICODE_UTF8:
                e.bytes = kxtransfer::utf16toutf8(in);
                break;
            case UNICODE_LATIN1:
                for (uint32_t c : utf16tocodepoints(in))
                    e.bytes += c < 0x100 ? char(c) : '?';
                break;
            case STYLES_HTML:
                via = KXConvertStyledTextToHTML(e.data);
                e.bytes = kxtransfer::nativetoutf8(bytesof(via));
                break;
            case STYLES_RTF:
                via = KXConvertStyledTextToRTF(e.data);
                e.bytes = bytesof(via);
                break;
            case STYLES_UTF8:
                via = KXConvertStyledTextToUnicode(e.data);
                e.bytes = kxtransfer::utf16toutf8(bytesof(via));
                break;
            case STYLES_LATIN1:
                via = KXConvertStyledTextToText(e.data);
                e.bytes = kxtransfer::nativetolatin1(bytesof(via));
                break;
            case FILES_URIS:
                e.bytes = kxtransfer::pathstourilist(in);
                break;
            }
            // This range test relies on the order of the Form values: the four style forms must
            // stay together, with STYLES_HTML first and STYLES_LATIN1 last. They are the ones that
            // use via, where null means the converter failed and not that the text is empty.
            if (e.form >= STYLES_HTML && e.form <= STYLES_LATIN1)
                e.ok = via != nullptr;
            if (via != nullptr)
                via->Release();
        }
        // The caller's string is written only on success.
        if (e.ok)
            bytes = e.bytes;
        return e.ok;
    }
    return false;
}

// ---- the backends with a display ----

std::shared_ptr<KXOffer> KXTransferBackend::offerof(KXPasteboard *pasteboard)
{
    if (pasteboard == nullptr)
        return nullptr;
    return std::make_shared<KXPasteboardOffer>(pasteboard);
}

KXPasteboard *KXTransferBackend::pasteboardof(const std::vector<std::string> &targets, KXTargetReader reader)
{
    // This form of new gives null when there is no memory for the object, so the caller must test
    // the result.
    return new (std::nothrow) KXTargetPasteboard(targets, std::move(reader));
}
