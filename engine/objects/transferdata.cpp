// Transfer data, the local pasteboard and the clipboard.
#include "transferdata.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "charset.h"
#include "corehooks.h"
#include "dispatch.h"
#include "kindhooks.h"
#include "kxstring.h"
#include "object.h"
#include "operators.h"
#include "sharedstring.h"
#include "stack.h"
#include "uidc.h"

// Moves typed data between the engine and the clipboard, the selection and drag and drop. The base
// class does the locking, batching and conversion, while Get and Set in the derived classes decide
// which pasteboard is read and where a finished batch goes. A read locks a pasteboard, picks an
// offered type, fetches its bytes and converts them after unlocking; a write fills a local
// pasteboard that the outermost Close hands to Set. Pasteboards and strings are passed by
// reference count, so a retained result must be released by whoever received it.
KXTransferData *KXclipboarddata = nullptr;
KXTransferData *KXselectiondata = nullptr;
KXDragData *KXdragdata = nullptr;

namespace
{

// Mac Roman, the native 8-bit character set.
const uint8_t NATIVE_CHARSET = 1;

// Indexed by the KXTransferType value, so the order must follow the enum. Entry 0, the empty name,
// stands for TRANSFER_TYPE_NONE.
const char *const TYPE_NAMES[] = {"",     "text",  "unicode", "styles",  "rtf",
                                  "html", "image", "files",   "private", "objects"};
const uint32_t TYPE_COUNT = sizeof(TYPE_NAMES) / sizeof(TYPE_NAMES[0]);

// Relies on the enum keeping text, unicode, styles, rtf and html contiguous as 1 to 5; a type
// numbered in between would count as convertible text.
bool istexttype(KXTransferType type)
{
    return type >= TRANSFER_TYPE_TEXT && type <= TRANSFER_TYPE_HTML;
}

// Converts between native text (reverse true: to UTF-16) and UTF-16 (reverse false: to native).
KXSharedString *convert(KXSharedString *data, bool reverse)
{
    if (data == nullptr)
        return nullptr;
    const char *s = data->GetBytes();
    uint32_t l = data->GetLength();
    if (!reverse)
        l &= ~1u; // whole UTF-16 units only
    // Empty input gives an empty string, so a null result is left to mean failure. A lone byte of
    // UTF-16 also ends here, since 1 is rounded down to 0.
    if (l == 0)
        return KXSharedString::Create("", 0);
    // Converts in two passes: with a null buffer the first call only reports the size needed, the
    // second fills a buffer of that size.
    uint32_t size = 0;
    if (reverse)
        KXU_multibytetounicode(s, l, nullptr, 0, size, NATIVE_CHARSET);
    else
        KXU_unicodetomultibyte(s, l, nullptr, 0, size, NATIVE_CHARSET);
    char *buffer = new (std::nothrow) char[size != 0 ? size : 1];
    if (buffer == nullptr)
        return nullptr;
    uint32_t made = 0;
    if (size != 0) {
        if (reverse)
            KXU_multibytetounicode(s, l, buffer, size, made, NATIVE_CHARSET);
        else
            KXU_unicodetomultibyte(s, l, buffer, size, made, NATIVE_CHARSET);
    }
    // The string takes over the buffer, which is why it is not freed here.
    return KXSharedString::CreateNoCopy(buffer, made);
}

// The length is tested before the comparison, so data shorter than the prefix is refused without
// reading past its end.
bool hasprefix(KXSharedString *data, uint32_t at, const char *prefix, uint32_t length)
{
    return data != nullptr && data->GetLength() >= at + length &&
           memcmp(data->GetBytes() + at, prefix, length) == 0;
}

} // namespace

KXSharedString *KXConvertUnicodeToText(KXSharedString *data)
{
    return convert(data, false);
}

KXSharedString *KXConvertTextToUnicode(KXSharedString *data)
{
    return convert(data, true);
}

bool KXFormatImageIsPNG(KXSharedString *data)
{
    return hasprefix(data, 0, "\x89PNG\r\n\x1a\n", 8);
}

bool KXFormatImageIsGIF(KXSharedString *data)
{
    return hasprefix(data, 0, "GIF87a", 6) || hasprefix(data, 0, "GIF89a", 6);
}

bool KXFormatImageIsJPEG(KXSharedString *data)
{
    // Bytes 2 and 3 must be the APP0 marker and bytes 6 to 10 "JFIF" with its zero; bytes 4 and 5
    // hold the segment's length, which varies, and are skipped. The last byte compared is number
    // 10, hence a length above 10.
    return data != nullptr && data->GetLength() > 10 && hasprefix(data, 2, "\xff\xe0", 2) &&
           hasprefix(data, 6, "JFIF\0", 5);
}

// ---------------------------------------------------------------------------------------------
// Pasteboards

KXPasteboard *KXPasteboard::Retain()
{
    references++;
    return this;
}

// The object may be gone when this returns, so a caller must not use the pointer again unless it
// holds another reference.
void KXPasteboard::Release()
{
    if (--references == 0)
        delete this;
}

KXLocalPasteboard::~KXLocalPasteboard()
{
    for (uint32_t i = 0; i < count; i++)
        if (items[i] != nullptr)
            items[i]->Release();
    free(types);
    free(items);
}

bool KXLocalPasteboard::Find(KXTransferType type, uint32_t &index) const
{
    for (uint32_t i = 0; i < count; i++)
        if (types[i] == type) {
            index = i;
            return true;
        }
    return false;
}

// Hands out the live array, not a copy: a later Store of a new type may move it. An empty
// pasteboard answers true with a count of 0.
bool KXLocalPasteboard::Query(const KXTransferType *&p_types, uint32_t &p_count)
{
    p_types = types;
    p_count = count;
    return true;
}

bool KXLocalPasteboard::Fetch(KXTransferType type, KXSharedString *&data)
{
    uint32_t index;
    if (!Find(type, index) || items[index] == nullptr)
        return false;
    data = items[index];
    data->Retain();
    return true;
}

// RTF and HTML are kept as the styled text they convert to; other types as they are.
bool KXLocalPasteboard::Normalize(KXTransferType type, KXSharedString *data, KXTransferType &ntype,
                                  KXSharedString *&ndata)
{
    if (type == TRANSFER_TYPE_RTF || type == TRANSFER_TYPE_HTML) {
        ntype = TRANSFER_TYPE_STYLES;
        ndata = KXkindhooks.tostyledtext(type, data);
        return ndata != nullptr;
    }
    ntype = type;
    ndata = data;
    data->Retain();
    return true;
}

bool KXLocalPasteboard::Store(KXTransferType type, KXSharedString *data)
{
    if (data == nullptr)
        return false;
    KXTransferType ntype;
    KXSharedString *ndata;
    if (!Normalize(type, data, ntype, ndata))
        return false;
    uint32_t index;
    // The search uses the normalized type. Storing text, then RTF, then HTML leaves two items,
    // text and styles, the styles being those made from the HTML.
    if (!Find(ntype, index)) {
        // The arrays grow one after the other, and a moved array is recorded at once because its
        // old block is gone. If the second fails, count is unchanged and the longer first array
        // merely has a spare slot.
        void *t = realloc(types, sizeof(KXTransferType) * (count + 1));
        if (t != nullptr)
            types = static_cast<KXTransferType *>(t);
        void *i = t != nullptr ? realloc(items, sizeof(KXSharedString *) * (count + 1)) : nullptr;
        if (i != nullptr)
            items = static_cast<KXSharedString **>(i);
        if (t == nullptr || i == nullptr) {
            ndata->Release();
            return false;
        }
        index = count++;
        types[index] = ntype;
        items[index] = nullptr;
    }
    if (items[index] != nullptr)
        items[index]->Release();
    items[index] = ndata;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Transfer data

KXTransferData::~KXTransferData()
{
    if (locked != nullptr)
        locked->Release();
    if (open != nullptr)
        open->Release();
}

// Only the first lock chooses a pasteboard; nested ones just count, so the answers stay consistent
// until the last Unlock. While a batch is open, reading sees that batch and not what was published
// before. After a failure the count is still 0 and no Unlock is due.
bool KXTransferData::Lock()
{
    if (lockcount == 0) {
        if (opencount > 0 && open != nullptr)
            locked = open->Retain();
        else
            locked = Get();
        if (locked == nullptr)
            return false;
    }
    lockcount++;
    return true;
}

void KXTransferData::Unlock()
{
    if (lockcount == 0)
        return;
    if (--lockcount == 0) {
        locked->Release();
        locked = nullptr;
    }
}

// Works only under a lock. The lock's reference keeps the types array alive, so it must not be
// used after the final Unlock.
bool KXTransferData::Query(const KXTransferType *&types, uint32_t &count)
{
    if (lockcount == 0)
        return false;
    return locked->Query(types, count);
}

// Looks at the offered types only and fetches nothing, so a later Fetch can still return null when
// the conversion itself fails.
bool KXTransferData::Contains(KXTransferType type, bool conversion)
{
    if (!Lock())
        return false;
    bool found = false;
    const KXTransferType *types;
    uint32_t count;
    if (Query(types, count))
        for (uint32_t i = 0; i < count && !found; i++)
            found = types[i] == type || (conversion && HasTypeConversion(types[i], type));
    Unlock();
    return found;
}

KXSharedString *KXTransferData::Fetch(KXTransferType type)
{
    if (!Lock())
        return nullptr;
    const KXTransferType *types;
    uint32_t count;
    if (!Query(types, count)) {
        Unlock();
        return nullptr;
    }
    // The type itself when it is offered, else the first that converts to it. (Taking the first
    // convertible type even when the asked one is offered later would turn a field's copy,
    // stored as text then styles, into plain text on every paste.)
    KXTransferType source = TRANSFER_TYPE_NONE;
    for (uint32_t i = 0; i < count && source == TRANSFER_TYPE_NONE; i++)
        if (types[i] == type)
            source = type;
    // Runs only when the exact type was not found. With text and styles offered and unicode asked,
    // it stops at text, the first that converts.
    for (uint32_t i = 0; i < count && source == TRANSFER_TYPE_NONE; i++)
        if (HasTypeConversion(types[i], type))
            source = types[i];
    KXSharedString *data = nullptr;
    bool fetched = source != TRANSFER_TYPE_NONE && locked->Fetch(source, data);
    // Unlocking before the conversion is possible because the fetched data has its own reference
    // and outlives the pasteboard.
    Unlock();
    if (!fetched)
        return nullptr;

    // File paths already are lines of text, so they pass unchanged, and the reference goes to the
    // caller.
    if (source == type || (type == TRANSFER_TYPE_TEXT && source == TRANSFER_TYPE_FILES))
        return data;
    KXSharedString *result = nullptr;
    if (type == TRANSFER_TYPE_TEXT && source == TRANSFER_TYPE_UNICODE) {
        result = KXConvertUnicodeToText(data);
    } else if (type == TRANSFER_TYPE_UNICODE &&
               (source == TRANSFER_TYPE_TEXT || source == TRANSFER_TYPE_FILES)) {
        result = KXConvertTextToUnicode(data);
    } else {
        // Through styled text.
        KXSharedString *styled = nullptr;
        // Styled text is the common middle form: RTF asked as HTML becomes styled text first, then
        // HTML. The extra Retain lets both branches end with the same Release of styled.
        if (source == TRANSFER_TYPE_STYLES) {
            styled = data;
            styled->Retain();
        } else {
            styled = KXkindhooks.tostyledtext(source, data);
        }
        if (styled != nullptr) {
            if (type == TRANSFER_TYPE_STYLES) {
                result = styled;
                result->Retain();
            } else {
                result = KXkindhooks.fromstyledtext(type, styled);
            }
            styled->Release();
        }
    }
    data->Release();
    return result;
}

// Calls nest, and only the first makes a pasteboard. If that allocation fails the batch still
// counts as open, its Stores return false, and so does the outermost Close.
void KXTransferData::Open()
{
    if (opencount++ == 0) {
        if (open != nullptr)
            open->Release();
        open = new (std::nothrow) KXLocalPasteboard;
    }
}

// An inner Close returns true without publishing anything; only the outermost result tells whether
// Set accepted the batch. Set must retain the pasteboard to keep it, since the batch's reference
// is released right after.
bool KXTransferData::Close()
{
    if (opencount == 0)
        return false;
    if (--opencount != 0)
        return true;
    if (open == nullptr)
        return false;
    bool done = Set(open);
    open->Release();
    open = nullptr;
    return done;
}

bool KXTransferData::Store(KXTransferType type, KXSharedString *data)
{
    // Outside a batch the count goes 0, 1, 0 and the item is published at once; inside one it goes
    // 1, 2, 1 and the item waits. Close runs even when storing failed, to keep the count balanced.
    Open();
    bool stored = open != nullptr && open->Store(type, data);
    bool closed = Close();
    return stored && closed;
}

KXTransferType KXTransferData::StringToType(const char *name, uint32_t length)
{
    // Starts at 1 so that an empty name does not match entry 0. Comparing lengths first stops
    // "tex" from matching "text", and the name needs no terminating zero.
    for (uint32_t t = 1; t < TYPE_COUNT; t++)
        if (strlen(TYPE_NAMES[t]) == length && strncasecmp(name, TYPE_NAMES[t], length) == 0)
            return KXTransferType(t);
    return TRANSFER_TYPE_NONE;
}

const char *KXTransferData::TypeToString(KXTransferType type)
{
    return type < TYPE_COUNT ? TYPE_NAMES[type] : "";
}

// Not symmetric: files convert to the text types, but text does not convert to files. Images,
// private data and objects match only themselves.
bool KXTransferData::HasTypeConversion(KXTransferType offered, KXTransferType asked)
{
    if (offered == asked)
        return true;
    if (istexttype(offered) && istexttype(asked))
        return true;
    return offered == TRANSFER_TYPE_FILES && istexttype(asked);
}

// ---------------------------------------------------------------------------------------------
// The clipboard

KXClipboardData::~KXClipboardData()
{
    if (own != nullptr)
        own->Release();
}

// While the engine still owns the clipboard, its own pasteboard is read directly; once ownership
// is lost, the kept one is ignored and the device is asked.
KXPasteboard *KXClipboardData::Get()
{
    if (own != nullptr && KXscreen->ownsclipboard())
        return own->Retain();
    return KXscreen->getclipboard();
}

bool KXClipboardData::Set(KXPasteboard *pasteboard)
{
    // The previous pasteboard is dropped before the device is asked, so after a refusal nothing is
    // kept and Get goes to the device.
    if (own != nullptr) {
        own->Release();
        own = nullptr;
    }
    if (!KXscreen->setclipboard(pasteboard))
        return false;
    own = pasteboard->Retain();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The primary selection

KXSelectionData::~KXSelectionData()
{
    if (own != nullptr)
        own->Release();
}

KXPasteboard *KXSelectionData::Get()
{
    if (own != nullptr && KXscreen->ownsselection())
        return own->Retain();
    return KXscreen->getselection();
}

// Keeps its own pasteboard apart from the clipboard's, so publishing a selection leaves the one
// kept for the clipboard in place.
bool KXSelectionData::Set(KXPasteboard *pasteboard)
{
    if (own != nullptr) {
        own->Release();
        own = nullptr;
    }
    if (!KXscreen->setselection(pasteboard))
        return false;
    own = pasteboard->Retain();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

KXDragData::~KXDragData()
{
    if (target != nullptr)
        target->Release();
    if (source != nullptr)
        source->Release();
}

void KXDragData::SetTarget(KXPasteboard *pasteboard)
{
    if (target != nullptr)
        target->Release();
    target = pasteboard != nullptr ? pasteboard->Retain() : nullptr;
}

void KXDragData::ResetSource()
{
    if (source != nullptr)
        source->Release();
    source = nullptr;
}

KXPasteboard *KXDragData::Get()
{
    // Without a dispatcher the outgoing source is read. The added reference is the one Unlock
    // gives back.
    KXPasteboard *p = KXdispatcher != nullptr && KXdispatcher->isdragtarget() ? target : source;
    return p != nullptr ? p->Retain() : nullptr;
}

// Only records the outgoing pasteboard for GetSource and Get; null clears it, and nothing is
// refused.
bool KXDragData::Set(KXPasteboard *pasteboard)
{
    ResetSource();
    source = pasteboard != nullptr ? pasteboard->Retain() : nullptr;
    return true;
}

bool KXO_transfercontains(bool drag, const KXString &kind)
{
    KXTransferType type = KXTransferData::StringToType(kind.getstring(), kind.getlength());
    KXTransferData *data = drag ? KXdragdata : KXclipboarddata;
    // Conversions count, so asking for "text" is true when only files are offered. An unknown kind
    // is false.
    return type != TRANSFER_TYPE_NONE && data != nullptr && data->Contains(type, true);
}

KXObjectsStore KXStoreObjects(KXSharedString *pickle, KXObject *lone)
{
    if (pickle == nullptr)
        return OBJECTS_NO_MEMORY;
    bool written = false;
    if (KXclipboarddata != nullptr) {
        // The outer batch makes the objects and the image go out together; without it the second
        // Store would replace the first.
        KXclipboarddata->Open();
        written = KXclipboarddata->Store(TRANSFER_TYPE_OBJECTS, pickle);
        if (written && lone != nullptr) {
            KXSharedString *image = lone->getclipboardimage();
            if (image != nullptr) {
                written = KXclipboarddata->Store(TRANSFER_TYPE_IMAGE, image);
                image->Release();
            }
        }
        // Close stands first in the condition so that it runs even when a Store failed; otherwise
        // the batch would stay open.
        written = KXclipboarddata->Close() && written;
    }
    pickle->Release();
    return written ? OBJECTS_STORED : OBJECTS_NOT_WRITTEN;
}
