// Converters between the engine's character sets and UTF-16 (machine byte order, lengths in
// bytes unless a name says units). The native encoding is Mac Roman. Each character set is
// written in the script of a Mac script code, and each script in a Mac text encoding:
//   - Mac Roman and the single-byte Mac encodings that the C library lacks (Arabic, Hebrew,
//     Greek, Thai, Turkish, Croatian, Romanian, Farsi) convert through their published
//     128-entry tables;
//   - the Mac encodings the C library has (Cyrillic, Central European, Icelandic, Ukrainian),
//     the multi-byte Asian encodings and the DOS and Windows code pages convert through iconv;
//     the Asian Mac encodings add the few single bytes their published tables give beyond
//     Shift-JIS, Big Five, EUC-KR and EUC-CN;
//   - a script with no published table (Vietnamese) has no converter and converts nothing.
// Converters are made on first use and kept for the whole run.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point of each Mac Roman byte.
extern const uint16_t KXmacromantounicode[256];

// One Mac Roman byte for a UTF-16 unit; '?' when the encoding has no such character.
unsigned char KXS_unicodetomacroman(uint16_t unit);

// The character set's Mac script code by the engine's table (first row with that set; 0 when
// the set has none), and the character set of the first row with a script code (0 when none).
uint8_t KXS_charsettolangid(uint8_t charset);
uint8_t KXS_langidtocharset(uint8_t scriptcode);

// Whether the byte at p begins a two-byte character in the script of the character set (never
// for character set 0).
bool KXS_isleadbyte(uint8_t charset, const char *p);

// Whether text from the input method arrives as Unicode (it always does on this system).
bool KXS_imeisunicode();

// UTF-8 to Mac Roman and back. destlength is the destination's capacity on the way in and the
// bytes written on the way out; a character Mac Roman lacks (or a malformed byte) becomes "?".
void KXS_utf8tonative(const char *s, uint32_t len, char *d, uint32_t &destlength);
void KXS_nativetoutf8(const char *s, uint32_t len, char *d, uint32_t &destlength);
// The same conversions into strings of their own.
std::string KXS_toutf8(const char *s, size_t len);
std::string KXS_fromutf8(const char *s, size_t len);
// Appends one code point (up to U+10FFFF) as UTF-8.
void KXS_pututf8(std::string &out, uint32_t c);

// Mac Roman to UTF-16 units and back (character set 1); capacity in units or bytes in,
// units or bytes written out.
void KXS_nativetoutf16(const char *s, uint32_t len, uint16_t *d, uint32_t &destunits);
void KXS_utf16tonative(const uint16_t *s, uint32_t units, char *d, uint32_t &destlength);

// Text in a 32-bit text encoding to UTF-16: 1024 + n is Mac text encoding n; 65536 + a code
// page is mapped to its Mac encoding (a code page of 10000 or more is Mac encoding page -
// 10000). Without a converter nothing is written and the answer is true; when the output does
// not fit, written is 4 x len and the answer false.
bool KXSTextConvertToUnicode(uint32_t encoding, const char *s, uint32_t len, char *d,
                             uint32_t destbufferlength, uint32_t &written);
