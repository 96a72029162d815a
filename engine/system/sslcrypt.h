// The crypto library, bound by name at run time (libcrypto and libssl of OpenSSL 3): when the
// libraries or any function the engine uses are missing, every operation reports
// "ssl library not found" instead of failing the engine.
#pragma once

#include <cstdint>

class KXExecPoint;

// Binds and initialises the libraries once per process; a failed binding is tried again at the
// next call. True when they are ready.
bool InitSSLCrypt();
// At exit, when initialised: gives back what initialisation took from the library (called
// through atexit).
void ShutdownSSL();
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

// ---- TLS on sockets ----
// The library's types and constants only; every call goes through the table below.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

// The TLS and certificate functions that secure sockets use, by the names OpenSSL 3 exports.
#define KX_SSLSOCKET_SSL_FUNCTIONS(X)                                                                        \
    X(TLS_method)                                                                                            \
    X(SSL_CTX_new)                                                                                           \
    X(SSL_CTX_free)                                                                                          \
    X(SSL_CTX_ctrl)                                                                                          \
    X(SSL_CTX_set_default_verify_paths)                                                                      \
    X(SSL_CTX_load_verify_locations)                                                                         \
    X(SSL_CTX_set_verify)                                                                                    \
    X(SSL_CTX_set_verify_depth)                                                                              \
    X(SSL_CTX_use_certificate_chain_file)                                                                    \
    X(SSL_CTX_use_PrivateKey_file)                                                                           \
    X(SSL_new)                                                                                               \
    X(SSL_free)                                                                                              \
    X(SSL_set_fd)                                                                                            \
    X(SSL_ctrl)                                                                                              \
    X(SSL_connect)                                                                                           \
    X(SSL_accept)                                                                                            \
    X(SSL_read)                                                                                              \
    X(SSL_write)                                                                                             \
    X(SSL_pending)                                                                                           \
    X(SSL_get_error)                                                                                         \
    X(SSL_shutdown)                                                                                          \
    X(SSL_clear)                                                                                             \
    X(SSL_get1_peer_certificate)                                                                             \
    X(SSL_get_verify_result)
#define KX_SSLSOCKET_CRYPTO_FUNCTIONS(X)                                                                     \
    X(X509_free)                                                                                             \
    X(X509_get_ext_count)                                                                                    \
    X(X509_get_ext)                                                                                          \
    X(X509_EXTENSION_get_object)                                                                             \
    X(OBJ_obj2nid)                                                                                           \
    X(OBJ_nid2sn)                                                                                            \
    X(X509V3_EXT_d2i)                                                                                        \
    X(GENERAL_NAMES_free)                                                                                    \
    X(OPENSSL_sk_num)                                                                                        \
    X(OPENSSL_sk_value)                                                                                      \
    X(ASN1_STRING_get0_data)                                                                                 \
    X(ASN1_STRING_length)                                                                                    \
    X(X509_get_subject_name)                                                                                 \
    X(X509_get_issuer_name)                                                                                  \
    X(X509_NAME_get_text_by_NID)                                                                             \
    X(X509_NAME_oneline)                                                                                     \
    X(X509_STORE_CTX_get_error_depth)                                                                        \
    X(X509_STORE_CTX_get_current_cert)                                                                       \
    X(X509_STORE_CTX_get_error)                                                                              \
    X(X509_verify_cert_error_string)                                                                         \
    X(ERR_get_error)                                                                                         \
    X(ERR_error_string_n)                                                                                    \
    X(ERR_clear_error)
struct KXSSLSocketLib {
#define KX_SSLSOCKET_FN(name) decltype(&::name) name;
    KX_SSLSOCKET_SSL_FUNCTIONS(KX_SSLSOCKET_FN)
    KX_SSLSOCKET_CRYPTO_FUNCTIONS(KX_SSLSOCKET_FN)
#undef KX_SSLSOCKET_FN
};

// The table, bound once the libraries are (InitSSLCrypt); null when they or a function are missing.
const KXSSLSocketLib *SSL_socketlib();
