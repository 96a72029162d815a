// compress, decompress, arrayEncode, arrayDecode, keys and extents.

#include "compressfuncs.h"

#include "error.h"
#include "execpoint.h"
#include "keywords.h"
#include "properties.h"
#include "scriptpoint.h"
#include "sharedlibs.h"
#include "transferdata.h"
#include "variable.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <zlib.h>

const uint8_t gzip_header[10] = {31, 139, 8, 0, 0, 0, 0, 0, 0, 3};

namespace
{

// The zlib functions compress and decompress call, bound when either is first evaluated: a
// start that compresses nothing does not load the library.
#define KX_ZLIB_CALLS(X)                                                                                     \
    X(crc32)                                                                                                 \
    X(deflate)                                                                                               \
    X(deflateBound)                                                                                          \
    X(deflateEnd)                                                                                            \
    X(deflateInit2_)                                                                                         \
    X(inflate)                                                                                               \
    X(inflateEnd)                                                                                            \
    X(inflateInit2_)

KX_LAZY_TABLE(Calls, zlib, KX_ZLIB_CALLS, KX_LIBS_ZLIB, zlibbound)

// gzip header flags.
enum {
    GZ_HEADERCRC = 2,
    GZ_EXTRA = 4,
    GZ_NAME = 8,
    GZ_COMMENT = 16,
    GZ_RESERVED = 32, // this and every higher flag: not data decompress reads
};

void putle32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t getle32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The exec point's array, no longer owned by it: the caller deletes it when owned is set. The
// exec point's value can then be replaced without freeing the array under the reader.
KXVariableValue *takearray(KXExecPoint &ep, bool &owned)
{
    KXVariableValue *array = ep.getarray();
    owned = ep.getownsarray();
    if (owned)
        ep.setarray(array, false);
    return array;
}

} // namespace

KXOneArgFunction::~KXOneArgFunction()
{
    delete source;
}

Parse_stat KXOneArgFunction::parsearg(KXScriptPoint &sp, bool the, uint16_t code)
{
    initpoint(sp);
    if (get1param(sp, &source, the) != PS_NORMAL)
        return KXE_parseerror(code, sp);
    return PS_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// compress

Parse_stat KXCompress::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_COMPRESS_BADPARAM);
}

Exec_stat KXCompress::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_COMPRESS_BADSOURCE, line, column);
    KXString input = ep.textvalue();
    const uint32_t n = input.length;

    z_stream z;
    memset(&z, 0, sizeof(z));
    if (!zlibbound() || zlib.deflateInit2_(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                                           Z_DEFAULT_STRATEGY, ZLIB_VERSION, int(sizeof(z))) != Z_OK)
        return KXE_execerror(EE_COMPRESS_ERROR, line, column);
    // Room for the header, the deflate stream and the trailer: n + 30 and a thousandth, and never
    // less than zlib's own bound for the stream.
    uint64_t size = ((uint64_t)n + 30) + ((uint64_t)n + 30) / 999;
    uint64_t bound = (uint64_t)zlib.deflateBound(&z, n) + 18;
    if (size < bound)
        size = bound;
    char *buffer = size <= UINT32_MAX ? new (std::nothrow) char[size] : nullptr;
    if (buffer == nullptr) {
        zlib.deflateEnd(&z);
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    memcpy(buffer, gzip_header, sizeof(gzip_header));
    z.next_in = (Bytef *)input.sptr;
    z.avail_in = n;
    z.next_out = (Bytef *)buffer + 10;
    z.avail_out = (uInt)(size - 18);
    int status = zlib.deflate(&z, Z_FINISH);
    uint64_t compressed = z.total_out;
    if (zlib.deflateEnd(&z) != Z_OK || status != Z_STREAM_END) {
        delete[] buffer;
        return KXE_execerror(EE_COMPRESS_ERROR, line, column);
    }
    uint64_t total = compressed + 18;
    if (total > KX_MAX_TEXT_LENGTH) {
        delete[] buffer;
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    // The CRC-32 and the length modulo 2^32, little-endian whatever the machine's order.
    uint8_t *trailer = (uint8_t *)buffer + 10 + compressed;
    putle32(trailer, (uint32_t)zlib.crc32(0L, (const Bytef *)input.sptr, n));
    putle32(trailer + 4, n);
    ep.grabbuffer(buffer, (uint32_t)total);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// decompress

Parse_stat KXDecompress::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_DECOMPRESS_BADPARAM);
}

Exec_stat KXDecompress::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_DECOMPRESS_BADSOURCE, line, column);
    KXString input = ep.textvalue();
    const uint8_t *data = (const uint8_t *)input.sptr;
    const uint32_t n = input.length;
    if (n <= 9 || memcmp(data, gzip_header, 3) != 0 || data[3] >= GZ_RESERVED)
        return KXE_execerror(EE_DECOMPRESS_NOTCOMPRESSED, line, column);

    // The header's optional fields; a field that runs past the data leaves no room for the
    // stream and its trailer.
    const uint8_t flags = data[3];
    uint64_t at = 10;
    if (flags & GZ_EXTRA)
        at = at + 2 <= n ? at + 2 + (data[at] | data[at + 1] << 8) : (uint64_t)n + 1;
    for (uint8_t text : {GZ_NAME, GZ_COMMENT})
        if ((flags & text) && at < n) {
            const void *end = memchr(data + at, '\0', n - at);
            at = end != nullptr ? (uint64_t)((const uint8_t *)end - data) + 1 : (uint64_t)n + 1;
        }
    if (flags & GZ_HEADERCRC)
        at += 2;

    const uint32_t length = getle32(data + n - 4);
    if (length == 0) {
        ep.clear();
        return ES_NORMAL;
    }
    if (at + 8 > n)
        return KXE_execerror(EE_DECOMPRESS_ERROR, line, column);

    z_stream z;
    memset(&z, 0, sizeof(z));
    if (!zlibbound() || zlib.inflateInit2_(&z, -MAX_WBITS, ZLIB_VERSION, int(sizeof(z))) != Z_OK)
        return KXE_execerror(EE_DECOMPRESS_ERROR, line, column);
    z.next_in = (Bytef *)(data + at);
    z.avail_in = (uInt)(n - 8 - at);

    // The trailer's length is only a claim: the buffer grows with what inflation really gives
    // (at most twice that, and never past the claim), so data that lies about its length cannot
    // make the function allocate what the stream does not hold. Inflation stops at the claimed
    // length; a stream that ends sooner, or is cut short, fails: its data is not all there.
    uint64_t capacity = (uint64_t)z.avail_in * 4;
    if (capacity < 65536)
        capacity = 65536;
    if (capacity > length)
        capacity = length;
    char *buffer = new (std::nothrow) char[capacity];
    uint64_t produced = 0;
    int status = Z_OK;
    while (buffer != nullptr) {
        z.next_out = (Bytef *)buffer + produced;
        z.avail_out = (uInt)(capacity - produced);
        status = zlib.inflate(&z, Z_NO_FLUSH);
        produced = capacity - z.avail_out;
        if (status != Z_OK && status != Z_BUF_ERROR)
            break;
        // No more input, or the claimed length reached.
        if (z.avail_out != 0 || produced == length)
            break;
        uint64_t grown = capacity * 2 < length ? capacity * 2 : length;
        char *b = new (std::nothrow) char[grown];
        if (b != nullptr)
            memcpy(b, buffer, produced);
        delete[] buffer;
        buffer = b;
        capacity = grown;
    }
    bool ended = zlib.inflateEnd(&z) == Z_OK;
    if (buffer == nullptr) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    if (!ended || (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) || produced < length) {
        delete[] buffer;
        return KXE_execerror(EE_DECOMPRESS_ERROR, line, column);
    }
    if (produced > KX_MAX_TEXT_LENGTH) {
        delete[] buffer;
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    ep.grabbuffer(buffer, (uint32_t)produced);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// arrayEncode

Parse_stat KXArrayEncode::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_ARRAYENCODE_BADPARAM);
}

Exec_stat KXArrayEncode::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_ARRAYENCODE_BADSOURCE, line, column);
    char *bytes = nullptr;
    uint32_t length = 0;
    bool encoded;
    if (ep.getformat() == VF_ARRAY) {
        encoded = ep.getarray()->encode(bytes, length);
    } else {
        // Any other value is encoded as the empty text, whatever its own text.
        KXVariableValue empty;
        empty.assign_empty();
        encoded = empty.encode(bytes, length);
    }
    if (!encoded)
        return KXE_execerror(EE_ARRAYENCODE_FAILED, line, column);
    // An array the exec point owned is freed as the bytes replace it.
    ep.grabbuffer(bytes, length);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// arrayDecode

Parse_stat KXArrayDecode::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_ARRAYDECODE_BADPARAM);
}

Exec_stat KXArrayDecode::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_ARRAYDECODE_BADSOURCE, line, column);
    KXVariableValue *value = new (std::nothrow) KXVariableValue;
    if (value == nullptr) {
        KXExecPoint::nomemory();
        return ES_ERROR;
    }
    if (!value->decode(ep.textvalue())) {
        delete value;
        return KXE_execerror(EE_ARRAYDECODE_FAILED, line, column);
    }
    if (value->isarray()) {
        ep.setarray(value, true);
    } else {
        delete value;
        ep.clear();
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// extents

Parse_stat KXExtents::parse(KXScriptPoint &sp, bool the)
{
    return parsearg(sp, the, PE_EXTENTS_BADPARAM);
}

Exec_stat KXExtents::eval(KXExecPoint &ep)
{
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_EXTENTS_BADSOURCE, line, column);
    if (ep.getformat() != VF_ARRAY) {
        ep.clear();
        return ES_NORMAL;
    }
    bool owned;
    KXVariableValue *array = takearray(ep, owned);
    array->getarray().getextents(ep);
    if (owned)
        delete array;
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// keys

Parse_stat KXKeys::parse(KXScriptPoint &sp, bool the)
{
    initpoint(sp);
    // "the keys of X", "keys of X" or "keys(X)".
    bool parenthesised = false;
    if (sp.skip_token(SP_FACTOR, TT_OF, PT_OF) != PS_NORMAL) {
        if (the || sp.skip_token(SP_FACTOR, TT_LPAREN) != PS_NORMAL)
            return KXE_parseerror(the ? PE_FACTOR_NOOF : PE_FACTOR_NOLPAREN, sp);
        parenthesised = true;
    }
    // X: "the" and the clipboardData or the dragData, or one factor.
    KXScriptPoint before(sp);
    bool property = false;
    if (sp.skip_token(SP_FACTOR, TT_THE) == PS_NORMAL) {
        Symbol_type type;
        const LT *entry = nullptr;
        if (sp.next(type) == PS_NORMAL && sp.lookup(SP_FACTOR, entry) == PS_NORMAL &&
            entry->type == TT_PROPERTY) {
            if (entry->which != P_CLIPBOARDDATA && entry->which != P_DRAGDATA)
                return KXE_parseerror(PE_KEYS_BADPARAM, sp);
            which = entry->which;
            property = true;
        } else {
            sp = before;
        }
    }
    if (!property && sp.parseexp(true, false, &source) != PS_NORMAL) {
        delete source;
        source = nullptr;
        return KXE_parseerror(PE_KEYS_BADPARAM, sp);
    }
    if (parenthesised)
        sp.skip_token(SP_FACTOR, TT_RPAREN);
    return PS_NORMAL;
}

Exec_stat KXKeys::eval(KXExecPoint &ep)
{
    if (source == nullptr) {
        // The kinds the clipboard or the drag data offers, a line each.
        ep.clear();
        KXTransferData *data = which == P_CLIPBOARDDATA ? KXclipboarddata : KXdragdata;
        const KXTransferType *types;
        uint32_t count;
        if (data == nullptr || !data->Lock()) {
            KXU_setresult("unable to query clipboard");
            return ES_NORMAL;
        }
        if (!data->Query(types, count)) {
            data->Unlock();
            KXU_setresult("unable to query clipboard");
            return ES_NORMAL;
        }
        std::string text;
        for (uint32_t i = 0; i < count; i++) {
            const char *lines = nullptr;
            switch (types[i]) {
            case TRANSFER_TYPE_STYLES:
                lines = "styles\nrtf\nunicode";
                break;
            case TRANSFER_TYPE_RTF:
            case TRANSFER_TYPE_HTML:
                break;
            default:
                lines = KXTransferData::TypeToString(types[i]);
                break;
            }
            if (lines == nullptr || *lines == '\0')
                continue;
            if (!text.empty())
                text += '\n';
            text += lines;
        }
        data->Unlock();
        return ep.copysvalue(text.data(), uint32_t(text.size()));
    }
    if (source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_KEYS_BADSOURCE, line, column);
    if (ep.getformat() != VF_ARRAY) {
        ep.clear();
        return ES_NORMAL;
    }
    bool owned;
    KXVariableValue *array = takearray(ep, owned);
    Exec_stat stat = array->getarray().getkeys(ep);
    if (owned)
        delete array;
    return stat;
}
