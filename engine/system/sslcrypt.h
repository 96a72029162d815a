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

// Symmetric encryption and decryption with a cipher named as the library names it. With a
// password (ispassword) key and IV are derived from it and the salt with MD5 and one iteration,
// and encrypted data begin with "Salted__" and the 8 salt bytes (OpenSSL's salted format); a
// raw key must be exactly the cipher's key length. keysize is in bits (0: the cipher's own);
// salt and iv are optional (null: none given). Returns a malloc'd buffer, NUL after its outlen
// bytes, or null: outlen is then 789 for an unknown cipher, 790 for a raw key of the wrong
// length, 791 when memory ran out, and otherwise the library's error (SSLError) tells why.
char *SSL_encode(bool decrypt, const char *ciphername, const char *data, uint32_t datalen, uint32_t &outlen,
                 const char *key, uint32_t keylen, bool ispassword, uint16_t keysize, const char *salt,
                 uint16_t saltlen, const char *iv, uint16_t ivlen);

// The operations of RSAUTL and the kinds of key it reads (every key is PEM text).
enum RSA_MODE { RSA_DECRYPT = 0, RSA_ENCRYPT = 1, RSA_SIGN = 2, RSA_VERIFY = 3 };
enum RSA_KEYTYPE { RSA_PUBLICKEY = 0, RSA_CERTIFICATE = 1, RSA_PRIVATEKEY = 2 };

// Applies an RSA key to data with PKCS #1 v1.5 padding: decrypt and sign need a private key;
// encrypt and verify take a public key, a certificate's public key or a private key. A null
// passphrase uses KXdefaultpassphrase. True with a malloc'd out buffer of outlen bytes; false
// on failure, the reason left in the library's error queue (SSLError).
bool RSAUTL(RSA_MODE mode, const char *data, uint32_t datalen, char *&out, uint32_t &outlen, const char *key,
            uint32_t keylen, RSA_KEYTYPE keytype, const char *passphrase);

// The pass phrase of encrypted private keys when none is given.
extern const char *KXdefaultpassphrase;
