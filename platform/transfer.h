// Transfer data at the window system's boundary: the engine's transfer types (text, unicode,
// styles, image, files, objects) in both directions as the target names X11 programs exchange.
//
// Reading (KXTargetPasteboard): the targets another program offers are resolved once, by a fixed
// precedence, into the types the engine sees: the engine's own objects (with an image beside them
// when one is offered); else files (text/uri-list); else the best text target (the engine's own
// styled text, then HTML, then RTF, each read as styles; then UTF-8 text as unicode; then
// Latin-1 text as text and styles); else an image (PNG whenever offered, otherwise the first GIF,
// JPEG or TIFF, a TIFF being read as PNG). A target's bytes are read and converted when first fetched, and
// kept.
//
// Publishing (KXPasteboardOffer): each type of an engine pasteboard offers its targets, in the
// pasteboard's order; a target already offered by an earlier type stays with it. The bytes of a
// target are made when a receiver first asks, once.
#pragma once

#include "backend.h"
#include "transferdata.h"

#include <functional>
#include <string>
#include <vector>

class KXSharedString;

// The window system's names for the engine's own data.
extern const char *const KX_TARGET_OBJECTS;
extern const char *const KX_TARGET_STYLED_TEXT;

// Conversions at the boundary, on bytes. Native text is Mac Roman with line feeds.
namespace kxtransfer
{
// Line ends to line feeds (CR LF and a lone CR), and zero bytes to spaces.
std::string normalizelines(const std::string &text);
std::string nativetoutf8(const std::string &native);
// Characters Mac Roman lacks become "?"; malformed UTF-8 is read byte by byte as Latin-1.
std::string utf8tonative(const std::string &utf8);
std::string latin1tonative(const std::string &latin1);
// Characters Latin-1 lacks become "?".
std::string nativetolatin1(const std::string &native);
// UTF-16 in host order and UTF-8; unpaired surrogates become U+FFFD.
std::string utf16toutf8(const std::string &utf16);
std::string utf8toutf16(const std::string &utf8);
// HTML as another program gives it (UTF-8, or UTF-16 with a byte-order mark) made ready for the
// engine's reader: every character beyond ASCII becomes a numeric character reference.
std::string htmlforreader(const std::string &html);
// The paths of the file: URIs of a text/uri-list (comments and other schemes skipped, %XX
// decoded), as native text, one per line; and back, as file: URIs ended by CR LF.
std::string urilisttopaths(const std::string &list);
std::string pathstourilist(const std::string &paths);
} // namespace kxtransfer

// A pasteboard over targets another program offers (a selection or a drag). The reader gets
// one target's bytes; it may fail.
class KXTargetPasteboard : public KXPasteboard
{
  public:
    typedef std::function<bool(const std::string &target, std::string &bytes)> Reader;
    KXTargetPasteboard(const std::vector<std::string> &targets, Reader reader);

    bool Query(const KXTransferType *&types, uint32_t &count) override;
    bool Fetch(KXTransferType type, KXSharedString *&data) override;

    // The target an entry of the type reads (empty when the type is not offered).
    std::string targetof(KXTransferType type) const;

  protected:
    ~KXTargetPasteboard() override;

  private:
    struct Entry {
        KXTransferType type;
        std::string target;
        KXSharedString *data; // converted on the first fetch, then kept
    };
    std::vector<Entry> entries;
    std::vector<KXTransferType> types;
    Reader reader;

    void resolve(const std::vector<std::string> &targets);
    KXSharedString *convert(const Entry &entry);
};

// The data of an engine pasteboard offered under target names.
class KXPasteboardOffer : public KXOffer
{
  public:
    explicit KXPasteboardOffer(KXPasteboard *pasteboard);
    ~KXPasteboardOffer() override;
    KXPasteboardOffer(const KXPasteboardOffer &) = delete;
    KXPasteboardOffer &operator=(const KXPasteboardOffer &) = delete;

    const std::vector<std::string> &targets() override { return names; }
    bool convert(const std::string &target, std::string &bytes) override;

  private:
    enum Form {
        AS_IS,        // the bytes unchanged
        TEXT_UTF8,    // native text to UTF-8
        TEXT_LATIN1,  // native text to Latin-1
        UNICODE_UTF8, // UTF-16 to UTF-8
        UNICODE_LATIN1,
        STYLES_HTML,   // styled text as HTML, in UTF-8
        STYLES_RTF,    // styled text as RTF
        STYLES_UTF8,   // styled text's plain text in UTF-8
        STYLES_LATIN1, // and in Latin-1
        FILES_URIS,    // paths to a text/uri-list
    };
    struct Entry {
        std::string target;
        KXSharedString *data;
        Form form;
        bool made = false; // bytes holds the converted data
        bool ok = false;
        std::string bytes;
    };
    std::vector<Entry> entries;
    std::vector<std::string> names;

    void add(const char *target, KXSharedString *data, Form form);
};

// A backend with a display: the engine's pasteboards cross it as the offers and target
// pasteboards above.
class KXTransferBackend : public KXBackend
{
  public:
    std::shared_ptr<KXOffer> offerof(KXPasteboard *pasteboard) override;
    KXPasteboard *pasteboardof(const std::vector<std::string> &targets, KXTargetReader reader) override;
};
