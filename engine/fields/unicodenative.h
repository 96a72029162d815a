// The native character set (Mac Roman) against Unicode, for styled-text conversions: single
// native bytes and letter-with-mark pairs, combining marks, bytes of a text encoding to UTF-16,
// and the cutting of UTF-16 text into stretches that native text can hold and stretches that
// must stay UTF-16.
#pragma once

#include <cstdint>

// The code point of a native byte (bytes below 0x80 are ASCII).
uint16_t KXUnicodeMapFromNativeSingleton(uint8_t byte);
// True and the native byte when the code point is one of the native set's upper 128 characters.
bool KXUnicodeMapToNativeSingleton(uint32_t cp, uint8_t &byte);
// True and the native byte when a letter and one combining mark compose to a native character.
bool KXUnicodeMapToNativePair(uint32_t base, uint32_t mark, uint8_t &byte);
// Whether the code point has a non-zero canonical combining class.
bool KXUnicodeCodepointIsCombiner(uint32_t cp);

// Bytes in a text encoding to UTF-16 (lengths in bytes): encoding 0 converts nothing (outlen 0);
// encoding 1 widens each byte to a unit; others as KXSTextConvertToUnicode. False when the
// output does not fit, outlen then being the bytes needed.
bool KXTextEncodeToUnicode(uint32_t encoding, const char *src, uint32_t srclen, char *dst, uint32_t dstlen,
                           uint32_t &outlen);

// The first stretch of UTF-16 text, walked by clusters (a code point and its combining marks),
// that native text can hold, or that it cannot. used: the units walked; made: the native bytes
// written to dst (at most count of them), 0 when the stretch must stay UTF-16.
void KXTextRunnify(const uint16_t *src, uint32_t count, uint8_t *dst, uint32_t &used, uint32_t &made);
