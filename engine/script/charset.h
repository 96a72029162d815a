// Character sets: the engine's own UTF-8 converters, the dispatch between them and the
// system's converters by character-set number, and the tables relating character sets to
// language names, Windows character sets and Unicode ranges. UTF-16 text is in machine byte
// order with lengths in bytes.
#pragma once

#include <cstdint>

// Character-set numbers (stored in stack files with fonts and text).
enum KX_charset {
    LCH_ENGLISH = 0, // ANSI
    LCH_ROMAN = 1,
    LCH_JAPANESE = 2,
    LCH_CHINESE = 3,
    LCH_KOREAN = 4,
    LCH_ARABIC = 5,
    LCH_HEBREW = 6,
    LCH_RUSSIAN = 7,
    LCH_TURKISH = 8,
    LCH_BULGARIAN = 9,
    LCH_UKRAINIAN = 10,
    LCH_POLISH = 11,
    LCH_GREEK = 12,
    LCH_SIMPLE_CHINESE = 13,
    LCH_THAI = 14,
    LCH_VIETNAMESE = 15,
    LCH_LITHUANIAN = 16,
    LCH_UNICODE = 17,
    LCH_UTF8 = 18,
};

// UTF-8 to UTF-16. dstbytes 0 only measures. Returns 2 x the units made; 0 when an output
// buffer was given and the input was not used up. Units keep 16 bits (no surrogate pairs).
uint32_t UTF8ToUnicode(const char *src, uint32_t srclength, uint16_t *dst, uint32_t dstbytes);
// UTF-16 to UTF-8 (1, 2 or 3 bytes a unit). dstbytes 0 only measures; a negative size or a
// source of fewer than 2 bytes gives 0; output that does not fit gives 0.
uint32_t UnicodeToUTF8(const uint16_t *src, uint32_t srcbytes, char *dst, int32_t dstbytes);

// Character set 18 uses the converters above, any other the system converters. With
// destbufferlength 0 they report the size needed; destlength receives the bytes written.
void KXU_multibytetounicode(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset);
void KXU_unicodetomultibyte(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset);

// The character set suited to a UTF-16 unit.
uint8_t KXU_unicodetocharset(uint16_t uchar);
// Language name of the first table row with that set; null when none.
const char *KXU_charsettolanguage(uint8_t charset);
// Set of the first row whose language begins with name (without case); 0 when none.
uint8_t KXU_languagetocharset(const char *name);
// Windows character set of the first row with that set, and back; 0 when none.
uint8_t KXU_charsettowincharset(uint8_t charset);
uint8_t KXU_wincharsettocharset(uint8_t wincharset);

// The system converters between a character set's script and UTF-16 (text-encoding services);
// same arguments as above. Defined by the text-encoding layer.
void KXS_multibytetounicode(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset);
void KXS_unicodetomultibyte(const char *s, uint32_t len, char *d, uint32_t destbufferlength,
                            uint32_t &destlength, uint8_t charset);
