// Text and list utilities: searching, splitting and assembling text and lists, the stable
// sort behind every sort, Base64 and URL encodings, and the growing buffer of in-memory files.
// All stateless except KXU_strtok.
#pragma once

#include "kxstring.h"
#include "kxtypes.h"

#include <cstddef>
#include <cstdint>
#include <new>

// One item to sort: a text key (NUL-terminated), a number key and the item itself (opaque).
struct KXSortnode {
    char *svalue = nullptr;
    double nvalue = 0.0;
    void *data = nullptr;
};

// Maps each byte of s through the lower- or upper-casing table into dest (s.length bytes).
void KXU_lower(char *dest, const KXString &s);
void KXU_upper(char *dest, const KXString &s);

// 0-based position of the first occurrence of part in whole, exactly or through the
// lower-casing table. False (offset 0) when part or whole is empty or part is longer.
bool KXU_offset(const KXString &part, const KXString &whole, uint32_t &offset, bool casesensitive);

// lineOffset (ctype 61, the exec point's line delimiter), wordOffset (63) and itemOffset (any
// other, the item delimiter): the exec point holds the text to find and receives the number of
// the line, item or word of the haystack where it occurs (0 when it does not). The haystack is
// advanced while a whole-match search moves on. ctype takes a Chunk_term.
void KXU_chunk_offset(KXExecPoint &ep, KXString &haystack, bool whole, int ctype);

// Whether a name written in a script names an object of the kind ctype (a Chunk_term) whose
// name is objectname: the name itself, or the kind's type word and the name in double quotes.
// A null object name never matches.
bool KXU_matchname(const KXString &written, int ctype, const char *objectname);
bool KXU_matchname(const KXString &written, int ctype, const KXString &objectname);

// Splits s at line feeds (16-bit units of value 10 when isunicode) into a new[] array of views
// (an old array is freed); a final line feed starts no further line; the empty text is one
// empty line; a null text gives no array and count 0.
void KXU_break_string(const KXString &s, KXString *&lines, uint16_t &count, bool isunicode);

// Append a line (line feed before it) or an item ("," before it) unless first, reallocating the
// new[] NUL-terminated dest to exactly its old length + added length + 2. src may be null.
void KXU_addline(char *&dest, const char *src, bool first);
void KXU_additem(char *&dest, const char *src, bool first);

// Replaces the new[] array *data by a new[] array of nsize elements of csize bytes, copying the
// first min(osize, nsize) elements and freeing the old one.
void KXU_realloc(void **data, uint32_t osize, uint32_t nsize, uint32_t csize);

// New[] NUL-terminated copies (delete[] by the caller). Of a NUL-terminated text (null for
// null); of n bytes at s, NUL bytes among them kept (s may be null when n is 0); of a view (a
// null view gives the empty text); of a std::string, every byte. Running out of memory throws
// std::bad_alloc, as any allocation does; the forms taking std::nothrow give null instead.
char *KXU_newcopy(const char *s);
char *KXU_newcopy(const char *s, size_t n);
char *KXU_newcopy(const KXString &s);
char *KXU_newcopy(const std::string &s);
char *KXU_newcopy(const char *s, const std::nothrow_t &);
char *KXU_newcopy(const KXString &s, const std::nothrow_t &);
// A malloc copy of n bytes at s with a NUL after them, for texts handed to code that frees them
// with free(); null when memory runs out.
char *KXU_malloccopy(const char *s, size_t n);

// strtok-like tokenizer that does not skip leading separators (two in a row give an empty
// token). Remembers the position after the token for the next call with null.
char *KXU_strtok(char *s, const char *delims);

// Stable merge sort. dir: 12 descending, else ascending. form: 7 text keys byte for byte,
// 9 text keys by the international comparison, any other the number keys.
void KXU_sort(KXSortnode *items, uint32_t nitems, int dir, int form);

// International text comparison of the native encoding (<0, 0, >0) over both whole texts:
// letters without accents or case first, then the shorter text first, then accents, then case.
int KXU_compare_international(const char *a, uint32_t alength, const char *b, uint32_t blength);

// Converts each UTF-16 text to the native 8-bit encoding, then equal length and bytes through
// the lower-casing table.
bool KXU_compare_strings_native(const KXString &a, bool a_isunicode, const KXString &b, bool b_isunicode);

// "down" for true, "up" for false.
const char *KXU_ktos(bool down);

// Appends size * count bytes to the in-memory file buffer (malloc family). Capacity of a
// length n: n rounded up to 4096 while n < 65536, else to 65536. IO_ERROR when the buffer
// cannot grow (nothing is changed).
IO_stat KXU_dofakewrite(char *&buffer, uint32_t &length, const void *data, uint32_t size, uint32_t count);
// The capacity that belongs to an in-memory file of that length.
uint64_t KXU_fakecapacity(uint64_t length);

// Base64 (standard alphabet, "=" padding, a line feed after every 72 characters) and URL
// encoding of the exec point's value; results replace the value.
Exec_stat KXU_base64encode(KXExecPoint &ep);
void KXU_base64decode(KXExecPoint &ep);
Exec_stat KXU_urlencode(KXExecPoint &ep);
void KXU_urldecode(KXExecPoint &ep);
