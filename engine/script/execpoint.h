// KXExecPoint: the interpreter's value register and the context of a running script.
// One value at a time (string, number, both, or array), converted lazily between text and
// number; the settings of the running handler (numberFormat, delimiters, flags) travel with it.
#pragma once

#include "kxstring.h"
#include "kxtypes.h"

#include <cstdint>
#include <cstring>
#include <string>

// Separators of concat.
enum Exec_concat {
    EC_NONE = 0,
    EC_SPACE = 1,
    EC_COMMA = 2,
    EC_NULL = 3,
    EC_RETURN = 4,
};

// The bytes of text an exec point holds in itself: every whole number of up to 17 digits with
// its padding of the default numberFormat.
constexpr uint32_t KX_EP_OWNBYTES = 32;

class KXExecPoint
{
    KXObject *object;             // "me": default receiver of messages and errors (borrowed)
    KXParentScriptUse *parentuse; // behaviour use whose script locals apply (borrowed, may be null)
    KXHandlerlist *handlerlist;   // compiled script of the running handler (borrowed, may be null)
    KXHandler *handler;           // running handler (borrowed, may be null)
    KXVariableValue *array;       // the array value when format is VF_ARRAY
    char *buffer;                 // own text storage (new[]), or null
    uint32_t buffersize;          // capacity of buffer
    KXString svalue;              // string value: may point into buffer or borrow text elsewhere
    double nvalue;                // number value
    Value_format format;          // which of the above is valid
    uint16_t nfwidth;             // numberFormat: minimum field width
    uint16_t nftrailing;          // numberFormat: digits after the point
    uint16_t nfforce;             // numberFormat: digits after the point always shown
    uint16_t cutoff;              // centuryCutOff for two-digit years
    uint16_t line;                // line of the statement being executed
    bool convertoctals;           // a leading 0 makes an integer octal
    bool casesensitive;           // comparisons, offsets and array keys respect case
    bool wholematches;            // line/item/wordOffset match whole chunks only
    bool usesystemdate;           // useSystemDate
    bool useunicode;              // numToChar/charToNum work on 16-bit characters
    bool ownsarray;               // array belongs to this exec point
    char itemdel;                 // itemDelimiter
    char columndel;               // columnDelimiter
    char linedel;                 // lineDelimiter
    char rowdel;                  // rowDelimiter
    // Short texts (a number's text, a short key) live here without an allocation: buffer
    // points at it until a longer text needs a buffer of its own.
    char ownbytes[KX_EP_OWNBYTES];

  public:
    KXExecPoint(KXObject *o = nullptr, KXHandlerlist *hl = nullptr, KXHandler *h = nullptr)
        : object(o), parentuse(nullptr), handlerlist(hl), handler(h), array(nullptr), buffer(ownbytes),
          buffersize(KX_EP_OWNBYTES), svalue(), nvalue(0.0), format(VF_UNDEFINED), nfwidth(8), nftrailing(6),
          nfforce(0), cutoff(35), line(0), convertoctals(false), casesensitive(false), wholematches(false),
          usesystemdate(false), useunicode(false), ownsarray(false), itemdel(','), columndel('\t'),
          linedel('\n'), rowdel('\n')
    {
    }

    // A nested exec point: same context, settings and (borrowed) scalar value; only its own
    // bytes and no array of its own.
    KXExecPoint(const KXExecPoint &e)
        : object(e.object), parentuse(e.parentuse), handlerlist(e.handlerlist), handler(e.handler),
          array(nullptr), buffer(ownbytes), buffersize(KX_EP_OWNBYTES), svalue(e.svalue), nvalue(e.nvalue),
          format(e.format == VF_ARRAY ? VF_UNDEFINED : e.format), nfwidth(e.nfwidth),
          nftrailing(e.nftrailing), nfforce(e.nfforce), cutoff(e.cutoff), line(e.line),
          convertoctals(e.convertoctals), casesensitive(e.casesensitive), wholematches(e.wholematches),
          usesystemdate(e.usesystemdate), useunicode(e.useunicode), ownsarray(false), itemdel(e.itemdel),
          columndel(e.columndel), linedel(e.linedel), rowdel(e.rowdel)
    {
    }
    KXExecPoint &operator=(const KXExecPoint &) = delete;

    ~KXExecPoint()
    {
        freebuffer();
        if (ownsarray)
            freearray();
    }

    // ---- context ----
    KXObject *getobject() const { return object; }
    void setobject(KXObject *o) { object = o; }
    KXParentScriptUse *getparentuse() const { return parentuse; }
    void setparentuse(KXParentScriptUse *p) { parentuse = p; }
    KXHandlerlist *gethandlerlist() const { return handlerlist; }
    void sethandlerlist(KXHandlerlist *hl) { handlerlist = hl; }
    KXHandler *gethandler() const { return handler; }
    void sethandler(KXHandler *h) { handler = h; }
    uint16_t getline() const { return line; }
    void setline(uint16_t l) { line = l; }

    // ---- value ----
    Value_format getformat() const { return format; }
    const KXString &getsvalue()
    {
        if (format == VF_NUMBER)
            ntos();
        return svalue;
    }
    double getnvalue() const { return nvalue; }
    KXVariableValue *getarray() const { return array; }
    bool getownsarray() const { return ownsarray; }
    char *getbufferptr() const { return buffer; }
    uint32_t getbuffersize() const { return buffersize; }

    // The value as text: a number formatted by the numberFormat; an array or no value reads as
    // the empty text. textvalue() is valid until the value changes; textcopy() is a copy.
    KXString textvalue()
    {
        if (format == VF_ARRAY || format == VF_UNDEFINED)
            return KXString("", 0);
        const KXString &s = getsvalue();
        return s.sptr != nullptr ? s : KXString("", 0);
    }
    std::string textcopy()
    {
        KXString s = textvalue();
        return std::string(s.sptr, s.length);
    }
    // Makes the value text in place by the same rule: an array (freed when owned) or no value
    // becomes the empty text, a number its numberFormat text. False for a number that has no
    // text (the largest double), which stays a number.
    bool maketext()
    {
        if (format == VF_ARRAY || format == VF_UNDEFINED) {
            clear();
            return true;
        }
        return tos() == ES_NORMAL;
    }

    Exec_stat tos() { return format == VF_NUMBER ? ntos() : ES_NORMAL; }
    Exec_stat ton() { return format == VF_STRING ? ston() : ES_NORMAL; }

    // Borrowed string: the lender must outlive the use.
    void setsvalue(const KXString &s)
    {
        svalue = s;
        format = VF_STRING;
    }
    void setnvalue(double n)
    {
        nvalue = n;
        format = VF_NUMBER;
    }
    void setboth(const KXString &s, double n)
    {
        svalue = s;
        nvalue = n;
        format = VF_BOTH;
    }
    // The value of an empty (undefined) variable.
    void setempty() { setboth(KXString("", 0), 0.0); }

    // ---- settings ----
    uint16_t getnfwidth() const { return nfwidth; }
    uint16_t getnftrailing() const { return nftrailing; }
    uint16_t getnfforce() const { return nfforce; }
    void setnumberformat(uint16_t w, uint16_t t, uint16_t f)
    {
        nfwidth = w;
        nftrailing = t;
        nfforce = f;
    }
    uint16_t getcutoff() const { return cutoff; }
    void setcutoff(uint16_t c) { cutoff = c; }
    bool getconvertoctals() const { return convertoctals; }
    void setconvertoctals(bool b) { convertoctals = b; }
    bool getcasesensitive() const { return casesensitive; }
    void setcasesensitive(bool b) { casesensitive = b; }
    bool getwholematches() const { return wholematches; }
    void setwholematches(bool b) { wholematches = b; }
    bool getusesystemdate() const { return usesystemdate; }
    void setusesystemdate(bool b) { usesystemdate = b; }
    bool getuseunicode() const { return useunicode; }
    void setuseunicode(bool b) { useunicode = b; }
    char getitemdel() const { return itemdel; }
    char getcolumndel() const { return columndel; }
    char getlinedel() const { return linedel; }
    char getrowdel() const { return rowdel; }
    // Direct setters for engine code; scripts go through the checked (line, column) forms.
    void setitemdel(char c) { itemdel = c; }
    void setcolumndel(char c) { columndel = c; }
    void setlinedel(char c) { linedel = c; }
    void setrowdel(char c) { rowdel = c; }

    // ---- buffer and value operations ----
    // The operations that build text fail with the out-of-memory error (added to the execution
    // error list) when the text would pass KX_MAX_TEXT_LENGTH or memory runs out; the value is
    // then left as it was.

    // The own buffer with room for at least n bytes (contents not kept when it grows); null when
    // it cannot grow, the old buffer being kept.
    char *getbuffer(uint32_t n);
    bool usingbuffer() const;
    void clear();
    Exec_stat copysvalue(const char *s, uint32_t l);
    // A copy of a NUL-terminated text (null gives empty) or of a std::string.
    Exec_stat copysvalue(const char *s)
    {
        return s == nullptr ? copysvalue("", 0) : copysvalue(s, uint32_t(strlen(s)));
    }
    Exec_stat copysvalue(const std::string &s) { return copysvalue(s.data(), uint32_t(s.size())); }
    // Takes ownership of a new[] buffer of l bytes; it becomes the string value.
    void grabbuffer(char *b, uint32_t l);
    Exec_stat grabsvalue();
    Exec_stat grab();
    void grabarray();
    void setarray(KXVariableValue *v, bool owns);
    void setint(int32_t i);
    void setuint(uint32_t u);
    void setr8(double n, uint16_t fw, uint16_t trailing, uint16_t force);
    Exec_stat ntos();
    Exec_stat ston();

    // Checked readers: a value that is not a number adds error 622 and then the caller's code.
    Exec_stat getreal8(double &d, uint16_t l, uint16_t p, uint16_t code);
    Exec_stat getint4(int32_t &d, uint16_t l, uint16_t p, uint16_t code);
    Exec_stat getuint2(uint16_t &d, uint16_t l, uint16_t p, uint16_t code);
    Exec_stat getuint4(uint32_t &d, uint16_t l, uint16_t p, uint16_t code);
    Exec_stat getboolean(bool &d, uint16_t l, uint16_t p, uint16_t code);

    // Delimiters from the value: exactly one character, else error 621.
    Exec_stat setitemdel(uint16_t l, uint16_t p);
    Exec_stat setcolumndel(uint16_t l, uint16_t p);
    Exec_stat setlinedel(uint16_t l, uint16_t p);
    Exec_stat setrowdel(uint16_t l, uint16_t p);
    // numberFormat from the string value.
    void setnumberformat();

    Exec_stat lower();
    Exec_stat upper();
    void substring(uint32_t start, uint32_t end);
    void tail(uint32_t n);
    Exec_stat concat(const KXString &s, Exec_concat ec, bool first);
    Exec_stat concat(int32_t n, Exec_concat ec, bool first);
    Exec_stat concat(uint32_t n, Exec_concat ec, bool first);
    Exec_stat insert(const KXString &s, uint32_t start, uint32_t end);
    Exec_stat fill(uint32_t pos, char c, uint32_t n);
    // The address of the first added byte, or null when the text cannot grow.
    char *pad(char c, uint32_t n);
    // Null when the text cannot grow by its terminating NUL.
    char *getcstring();
    Exec_stat texttobinary();
    Exec_stat binarytotext();
    // reverse: 8-bit text to UTF-16; otherwise UTF-16 (native order, length in bytes) to 8-bit.
    // native: the Mac Roman system converter; otherwise UTF-8.
    Exec_stat dounicodetomultibyte(bool native, bool reverse);

    // Adds the out-of-memory error without a position (the failing statement adds its own).
    static void nomemory();

    // Consistency of format and fields (and, for both, of text and number). Always true in
    // release builds; see KX_EP_CHECK.
    bool checkinvariants() const;

  private:
    void freearray();
    // Frees a buffer of its own (new[]); the own bytes stay.
    void freebuffer()
    {
        if (buffer != ownbytes)
            delete[] buffer;
    }
    // Makes buffer hold the current text (wherever it lies) with room for newlength bytes; false
    // (with the out-of-memory error) when newlength passes the limit or memory runs out.
    bool growfor(uint64_t newlength);
    Exec_stat setdel(char &del, uint16_t l, uint16_t p);
};

// The value as a number: a number as it is, text read whole (the empty text is 0), undefined 0.
// False for an array or text that is not a number.
bool KXExecPoint_number(KXExecPoint &ep, double &r_number);
// The value as an arithmetic operand: as above, but text is read with the octal setting.
bool KXExecPoint_operandnumber(KXExecPoint &ep, double &r_number);

// Loud in debug and sanitizer builds, nothing in release.
#ifdef KX_CHECK_INVARIANTS
void KXExecPoint_invariantfailed(const KXExecPoint *ep, const char *where);
#define KX_EP_CHECK(ep)                                                                                      \
    do {                                                                                                     \
        if (!(ep)->checkinvariants())                                                                        \
            KXExecPoint_invariantfailed((ep), __func__);                                                     \
    } while (0)
#else
#define KX_EP_CHECK(ep)                                                                                      \
    do {                                                                                                     \
    } while (0)
#endif
