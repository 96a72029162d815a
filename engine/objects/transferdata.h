// Transfer data: the model of data that moves between the engine and the outside world. A
// KXTransferData never holds bytes itself; it reads and writes KXPasteboards, reference-counted
// sources that offer data under one or more transfer types. KXLocalPasteboard is the in-process
// pasteboard into which the engine stores what it publishes. KXClipboardData (KXclipboarddata)
// is the clipboard; without a user interface the screen device keeps what it publishes inside
// the process, so copy and paste work within one run.
#pragma once

#include <cstdint>

class KXField;
class KXObject;
class KXParagraph;
class KXSharedString;

enum KXTransferType : uint32_t {
    TRANSFER_TYPE_NONE = 0,
    TRANSFER_TYPE_TEXT = 1,    // native 8-bit text, lines ended by a line feed
    TRANSFER_TYPE_UNICODE = 2, // UTF-16 in host byte order
    TRANSFER_TYPE_STYLES = 3,  // a pickled styled text
    TRANSFER_TYPE_RTF = 4,
    TRANSFER_TYPE_HTML = 5,
    TRANSFER_TYPE_IMAGE = 6,   // the bytes of a PNG, GIF or JPEG file
    TRANSFER_TYPE_FILES = 7,   // file paths, one per line
    TRANSFER_TYPE_PRIVATE = 8, // bytes only scripts interpret
    TRANSFER_TYPE_OBJECTS = 9, // pickled engine objects
};

// A source of data under one or more types. Starts with one reference; the last release
// destroys it.
class KXPasteboard
{
  public:
    KXPasteboard() = default;
    KXPasteboard(const KXPasteboard &) = delete;
    KXPasteboard &operator=(const KXPasteboard &) = delete;

    virtual KXPasteboard *Retain();
    virtual void Release();
    // The types offered, in order of preference (owned by the pasteboard, valid while it is
    // held); false when it cannot tell.
    virtual bool Query(const KXTransferType *&types, uint32_t &count) = 0;
    // The data of exactly that type, retained for the caller; false when not offered.
    virtual bool Fetch(KXTransferType type, KXSharedString *&data) = 0;

  protected:
    virtual ~KXPasteboard() = default;

  private:
    uint32_t references = 1;
};

// The engine's own pasteboard: one item per type, in the order first stored. RTF and HTML are
// stored as styled text; storing a type again replaces its item.
class KXLocalPasteboard : public KXPasteboard
{
  public:
    KXLocalPasteboard() = default;

    bool Query(const KXTransferType *&types, uint32_t &count) override;
    bool Fetch(KXTransferType type, KXSharedString *&data) override;
    bool Store(KXTransferType type, KXSharedString *data);

  protected:
    ~KXLocalPasteboard() override;

  private:
    bool Find(KXTransferType type, uint32_t &index) const;
    static bool Normalize(KXTransferType type, KXSharedString *data, KXTransferType &ntype,
                          KXSharedString *&ndata);

    uint32_t count = 0;
    KXTransferType *types = nullptr;
    KXSharedString **items = nullptr;
};

class KXTransferData
{
  public:
    KXTransferData() = default;
    KXTransferData(const KXTransferData &) = delete;
    KXTransferData &operator=(const KXTransferData &) = delete;
    virtual ~KXTransferData();

    // Reading: Lock fixes the pasteboard that answers until the matching Unlock.
    bool Lock();
    void Unlock();
    bool Query(const KXTransferType *&types, uint32_t &count);
    bool Contains(KXTransferType type, bool conversion);
    bool HasText() { return Contains(TRANSFER_TYPE_TEXT, true); }
    bool HasImage() { return Contains(TRANSFER_TYPE_IMAGE, true); }
    bool HasFiles() { return Contains(TRANSFER_TYPE_FILES, true); }
    bool HasPrivate() { return Contains(TRANSFER_TYPE_PRIVATE, true); }
    bool HasObjects() { return Contains(TRANSFER_TYPE_OBJECTS, true); }
    // The data as the asked type (converted between the text types), retained for the caller;
    // null when it is not there or cannot be converted.
    KXSharedString *Fetch(KXTransferType type);
    // The data as paragraphs of the field (styled text when offered, else UTF-16, else text),
    // which then belong to the field; null when nothing suitable is there. (Defined with the
    // fields' styled text.)
    KXParagraph *FetchParagraphs(KXField *field);

    // Publishing: Store between Open and Close adds to one batch, published whole at the
    // outermost Close; a Store outside a batch replaces everything with its one item.
    void Open();
    bool Close();
    bool Store(KXTransferType type, KXSharedString *data);

    // "text", "unicode", "styles", "rtf", "html", "image", "files", "private", "objects" (any
    // case) and back; anything else is 0 and the empty text.
    static KXTransferType StringToType(const char *name, uint32_t length);
    static const char *TypeToString(KXTransferType type);
    static bool HasTypeConversion(KXTransferType offered, KXTransferType asked);

  protected:
    // The pasteboard to read (retained), or null.
    virtual KXPasteboard *Get() = 0;
    // Publishes the pasteboard; false when it was refused.
    virtual bool Set(KXPasteboard *pasteboard) = 0;

  private:
    int32_t lockcount = 0;
    KXPasteboard *locked = nullptr;
    int32_t opencount = 0;
    KXLocalPasteboard *open = nullptr;
};

// The clipboard: the screen device publishes and reads it; the last pasteboard published is kept
// and read back while the device reports that the engine still owns the clipboard.
class KXClipboardData : public KXTransferData
{
  public:
    ~KXClipboardData() override;

  protected:
    KXPasteboard *Get() override;
    bool Set(KXPasteboard *pasteboard) override;

  private:
    KXPasteboard *own = nullptr;
};

// The primary selection: published and read through the screen device like the clipboard.
class KXSelectionData : public KXTransferData
{
  public:
    ~KXSelectionData() override;

  protected:
    KXPasteboard *Get() override;
    bool Set(KXPasteboard *pasteboard) override;

  private:
    KXPasteboard *own = nullptr;
};

// Drag and drop: the pasteboard of an incoming drag (the target) while the dispatcher is a drag
// target, else the engine's own outgoing one (the source).
class KXDragData : public KXTransferData
{
  public:
    ~KXDragData() override;

    // Keeps the pasteboard (retained; null: none) as the incoming drag's.
    void SetTarget(KXPasteboard *pasteboard);
    void ResetTarget() { SetTarget(nullptr); }
    // The outgoing pasteboard (not retained), or null.
    KXPasteboard *GetSource() const { return source; }
    void ResetSource();

  protected:
    KXPasteboard *Get() override;
    bool Set(KXPasteboard *pasteboard) override;

  private:
    KXPasteboard *target = nullptr;
    KXPasteboard *source = nullptr;
};

// Conversions between the text types; each returns a new string or null (none consumes its
// argument). Styled text is a pickled KXStyledText; the conversions build its paragraphs with
// the template field, in the default stack's font table when the template has no stack (those
// to and from styled text are the fields', engine/fields/styledtextconvert.cpp).
KXSharedString *KXConvertUnicodeToText(KXSharedString *data);
KXSharedString *KXConvertTextToUnicode(KXSharedString *data);
KXSharedString *KXConvertRTFToStyledText(KXSharedString *data);
KXSharedString *KXConvertHTMLToStyledText(KXSharedString *data);
KXSharedString *KXConvertStyledTextToText(KXSharedString *data);
KXSharedString *KXConvertStyledTextToUnicode(KXSharedString *data);
KXSharedString *KXConvertStyledTextToRTF(KXSharedString *data);
KXSharedString *KXConvertStyledTextToHTML(KXSharedString *data);
// The same by transfer type (text and file names convert as text): data of the type as styled
// text, and styled text as data of the type; null for a type without the conversion. The
// clipboard of the object model reaches them through the kinds' hooks (kindhooks.h).
KXSharedString *KXConvertToStyledText(uint32_t type, KXSharedString *data);
KXSharedString *KXConvertFromStyledText(uint32_t type, KXSharedString *styled);

// What kind of image file the bytes are, by their signatures.
bool KXFormatImageIsPNG(KXSharedString *data);
bool KXFormatImageIsGIF(KXSharedString *data);
bool KXFormatImageIsJPEG(KXSharedString *data);

// The clipboard, the primary selection and drag and drop (made at start-up; null before).
extern KXTransferData *KXclipboarddata;
extern KXTransferData *KXselectiondata;
extern KXDragData *KXdragdata;

// What became of objects put on the clipboard.
enum KXObjectsStore {
    OBJECTS_STORED,
    OBJECTS_NO_MEMORY,   // the pickle could not be made
    OBJECTS_NOT_WRITTEN, // no clipboard, or it took nothing
};

// Puts a pickle of objects (KXObject::stoppickling; null when it could not be made) on the
// clipboard and releases it. lone is the object when the pickle holds exactly one (else null):
// an image then also goes on the clipboard as image data, so that other programs can paste it.
KXObjectsStore KXStoreObjects(KXSharedString *pickle, KXObject *lone);
