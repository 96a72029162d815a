// The crypto library, bound by name at run time (libcrypto and libssl of OpenSSL 3): when the
// libraries or any function the engine uses are missing, every operation reports
// "ssl library not found" instead of failing the engine.
#pragma once

#include <cstdint>

class KXExecPoint;

// Binds and initialises the libraries once per process; a failed binding is tried again at the
// next call. True when they are ready.
bool InitSSLCrypt();
// The library's oldest queued error code, its text (at most 255 characters, empty when none is
// queued) written into buffer (256 bytes, or null); "ssl library not found" and 0 when the
// libraries cannot be bound.
unsigned long SSLError(char *buffer);
// The symmetric ciphers, one a line in the library's sorted name order: each name that begins
// with a lower-case letter, then, when the name resolves to a cipher, a comma and its key length
// in bits. Without the libraries the value is empty and the result holds the SSLError text.
void SSL_ciphernames(KXExecPoint &ep);
