// The string scrambler of password-protected stacks (keyed mode: any bytes, mixed with an
// 8-letter key) and of the kxencrypt function (keyless mode: printable ASCII in and out).
// Scrambling is two substitution stages, each followed by six swap passes, with the key mixed
// in between; unscrambling undoes the steps in reverse order. The tables and distances are
// fixed: stack files written with them can only be read with the same ones.
#pragma once

#include <cstdint>

// A new[] NUL-terminated buffer holding the len bytes of text scrambled; key null for keyless
// mode.
char *KXX_en(const char *text, uint32_t len, const char *key);
// KXX_en in keyed mode.
char *KXX_passen(const char *text, uint32_t len, const char *key);
// KXX_en of a NUL-terminated string in keyless mode.
char *KXX_ccen(const char *cstring);

// Unscrambles in place the len - 1 bytes before the buffer's final NUL (len counts it); key
// null for keyless mode, where a byte that no scrambled text holds is left unchanged.
void KXX_de(char *buffer, const char *key, uint32_t len);
void KXX_passde(char *buffer, const char *key, uint32_t len);
// KXX_de of a NUL-terminated string in keyless mode.
void KXX_ccde(char *cstring);

// The key of a password with a text the stack supplies (at least 9 characters): a new[]
// 9-byte buffer with eight lower-case letters and a NUL.
char *KXX_pass(const char *password, const char *text);

// The number of bytes that KXX_encode_stream holds back from a part that is not the last: the
// sum of all twelve swap distances.
extern const uint32_t KXX_streamtail;

// Keyed scrambling of a block that is written part by part: the parts together come out as
// KXX_en of the whole block. buffer holds the len bytes of this part, led (once count is not 0)
// by the tail that the previous call left unfinished; count is the number of bytes of the block
// finished so far and grows by the result, the number of leading bytes of the buffer that are
// finished and may be written. A part that is not the last keeps its last KXX_streamtail bytes
// for the next call (and one no longer than that is left alone); the last part finishes all.
uint32_t KXX_encode_stream(uint32_t &count, const char *key, char *buffer, uint32_t len, bool final);
