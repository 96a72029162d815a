// Run-time binding of the crypto library and the cipher list.

#include "sslcrypt.h"

#include "execpoint.h"
#include "kxstring.h"
#include "scriptcontext.h"
#include "variable.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/mman.h>

struct x509_st;
struct evp_pkey_st;

namespace
{

struct EVP_CIPHER_s;
using EVP_CIPHER_t = EVP_CIPHER_s;
using cipherwalker = void (*)(const EVP_CIPHER_t *, const char *, const char *, void *);
struct EVP_CIPHER_CTX_s;
using EVP_CIPHER_CTX_t = EVP_CIPHER_CTX_s;
struct EVP_MD_s;
using EVP_MD_t = EVP_MD_s;
struct ENGINE_s;
struct BIO_s;
struct RSA_s;
const int KEYFORMAT_DER = 1;
const int KEYFORMAT_PEM = 3;
using pem_password_cb_t = int (*)(char *, int, int, void *);

// The library functions the engine uses, by the names OpenSSL 3 exports them.
struct Crypto {
    unsigned long (*ERR_get_error)();
    void (*ERR_error_string_n)(unsigned long, char *, size_t);
    void (*RAND_seed)(const void *, int);
    void (*EVP_CIPHER_do_all_sorted)(cipherwalker, void *);
    const EVP_CIPHER_t *(*EVP_get_cipherbyname)(const char *);
    int (*EVP_CIPHER_get_key_length)(const EVP_CIPHER_t *);
    unsigned long (*EVP_CIPHER_get_flags)(const EVP_CIPHER_t *);

    // Symmetric ciphers, keys and RSA.
    void (*ERR_clear_error)();
    EVP_CIPHER_CTX_t *(*EVP_CIPHER_CTX_new)();
    void (*EVP_CIPHER_CTX_free)(EVP_CIPHER_CTX_t *);
    int (*EVP_CipherInit_ex)(EVP_CIPHER_CTX_t *, const EVP_CIPHER_t *, ENGINE_s *, const unsigned char *,
                             const unsigned char *, int);
    int (*EVP_CIPHER_CTX_set_key_length)(EVP_CIPHER_CTX_t *, int);
    int (*EVP_CIPHER_CTX_get_key_length)(const EVP_CIPHER_CTX_t *);
    int (*EVP_CIPHER_CTX_get_iv_length)(const EVP_CIPHER_CTX_t *);
    int (*EVP_CIPHER_CTX_get_block_size)(const EVP_CIPHER_CTX_t *);
    int (*EVP_CipherUpdate)(EVP_CIPHER_CTX_t *, unsigned char *, int *, const unsigned char *, int);
    int (*EVP_CipherFinal_ex)(EVP_CIPHER_CTX_t *, unsigned char *, int *);
    int (*EVP_BytesToKey)(const EVP_CIPHER_t *, const EVP_MD_t *, const unsigned char *,
                          const unsigned char *, int, int, unsigned char *, unsigned char *);
    const EVP_MD_t *(*EVP_md5)();
    int (*RAND_bytes)(unsigned char *, int);
    BIO_s *(*BIO_new_mem_buf)(const void *, int);
    int (*BIO_free)(BIO_s *);
    x509_st *(*PEM_read_bio_X509_AUX)(BIO_s *, x509_st **, pem_password_cb_t, void *);
    x509_st *(*d2i_X509_bio)(BIO_s *, x509_st **);
    void (*X509_free)(x509_st *);
    evp_pkey_st *(*X509_get_pubkey)(x509_st *);
    evp_pkey_st *(*PEM_read_bio_PrivateKey)(BIO_s *, evp_pkey_st **, pem_password_cb_t, void *);
    evp_pkey_st *(*d2i_PrivateKey_bio)(BIO_s *, evp_pkey_st **);
    evp_pkey_st *(*PEM_read_bio_PUBKEY)(BIO_s *, evp_pkey_st **, pem_password_cb_t, void *);
    evp_pkey_st *(*d2i_PUBKEY_bio)(BIO_s *, evp_pkey_st **);
    void (*EVP_PKEY_free)(evp_pkey_st *);
    RSA_s *(*EVP_PKEY_get1_RSA)(evp_pkey_st *);
    int (*RSA_size)(const RSA_s *);
    int (*RSA_public_encrypt)(int, const unsigned char *, unsigned char *, RSA_s *, int);
    int (*RSA_private_decrypt)(int, const unsigned char *, unsigned char *, RSA_s *, int);
    int (*RSA_private_encrypt)(int, const unsigned char *, unsigned char *, RSA_s *, int);
    int (*RSA_public_decrypt)(int, const unsigned char *, unsigned char *, RSA_s *, int);
    void (*RSA_free)(RSA_s *);
    void *(*OSSL_PROVIDER_load)(void *, const char *);
    int (*OSSL_PROVIDER_unload)(void *);
};

Crypto crypto;
bool cryptinited = false;
// The providers loaded at initialisation, given back at exit.
void *providers[2] = {nullptr, nullptr};

// The libraries stay loaded once bound.
void *cryptomodule = nullptr;
void *sslmodule = nullptr;

template <class F> bool resolve(void *module, const char *name, F &fn)
{
    fn = reinterpret_cast<F>(dlsym(module, name));
    return fn != nullptr;
}

bool bind()
{
    if (cryptomodule == nullptr)
        cryptomodule = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (cryptomodule == nullptr)
        return false;
    if (sslmodule == nullptr)
        sslmodule = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
    if (sslmodule == nullptr)
        return false;
    Crypto c;
    // EVP_CIPHER_key_length of older releases is EVP_CIPHER_get_key_length since OpenSSL 3.
    if (!resolve(cryptomodule, "ERR_get_error", c.ERR_get_error) ||
        !resolve(cryptomodule, "ERR_error_string_n", c.ERR_error_string_n) ||
        !resolve(cryptomodule, "RAND_seed", c.RAND_seed) ||
        !resolve(cryptomodule, "EVP_CIPHER_do_all_sorted", c.EVP_CIPHER_do_all_sorted) ||
        !resolve(cryptomodule, "EVP_get_cipherbyname", c.EVP_get_cipherbyname) ||
        !resolve(cryptomodule, "EVP_CIPHER_get_key_length", c.EVP_CIPHER_get_key_length) ||
        !resolve(cryptomodule, "EVP_CIPHER_get_flags", c.EVP_CIPHER_get_flags))
        return false;
    // Symmetric ciphers, keys and RSA. The *_get_* names are the OpenSSL 3 names of the
    // EVP_CIPHER_CTX_key_length, _iv_length and _block_size of older releases.
    if (!resolve(cryptomodule, "ERR_clear_error", c.ERR_clear_error) ||
        !resolve(cryptomodule, "EVP_CIPHER_CTX_new", c.EVP_CIPHER_CTX_new) ||
        !resolve(cryptomodule, "EVP_CIPHER_CTX_free", c.EVP_CIPHER_CTX_free) ||
        !resolve(cryptomodule, "EVP_CipherInit_ex", c.EVP_CipherInit_ex) ||
        !resolve(cryptomodule, "EVP_CIPHER_CTX_set_key_length", c.EVP_CIPHER_CTX_set_key_length) ||
        !resolve(cryptomodule, "EVP_CIPHER_CTX_get_key_length", c.EVP_CIPHER_CTX_get_key_length) ||
        !resolve(cryptomodule, "EVP_CIPHER_CTX_get_iv_length", c.EVP_CIPHER_CTX_get_iv_length) ||
        !resolve(cryptomodule, "EVP_CIPHER_CTX_get_block_size", c.EVP_CIPHER_CTX_get_block_size) ||
        !resolve(cryptomodule, "EVP_CipherUpdate", c.EVP_CipherUpdate) ||
        !resolve(cryptomodule, "EVP_CipherFinal_ex", c.EVP_CipherFinal_ex) ||
        !resolve(cryptomodule, "EVP_BytesToKey", c.EVP_BytesToKey) ||
        !resolve(cryptomodule, "EVP_md5", c.EVP_md5) || !resolve(cryptomodule, "RAND_bytes", c.RAND_bytes) ||
        !resolve(cryptomodule, "BIO_new_mem_buf", c.BIO_new_mem_buf) ||
        !resolve(cryptomodule, "BIO_free", c.BIO_free) ||
        !resolve(cryptomodule, "PEM_read_bio_X509_AUX", c.PEM_read_bio_X509_AUX) ||
        !resolve(cryptomodule, "d2i_X509_bio", c.d2i_X509_bio) ||
        !resolve(cryptomodule, "X509_free", c.X509_free) ||
        !resolve(cryptomodule, "X509_get_pubkey", c.X509_get_pubkey) ||
        !resolve(cryptomodule, "PEM_read_bio_PrivateKey", c.PEM_read_bio_PrivateKey) ||
        !resolve(cryptomodule, "d2i_PrivateKey_bio", c.d2i_PrivateKey_bio) ||
        !resolve(cryptomodule, "PEM_read_bio_PUBKEY", c.PEM_read_bio_PUBKEY) ||
        !resolve(cryptomodule, "d2i_PUBKEY_bio", c.d2i_PUBKEY_bio) ||
        !resolve(cryptomodule, "EVP_PKEY_free", c.EVP_PKEY_free) ||
        !resolve(cryptomodule, "EVP_PKEY_get1_RSA", c.EVP_PKEY_get1_RSA) ||
        !resolve(cryptomodule, "RSA_size", c.RSA_size) ||
        !resolve(cryptomodule, "RSA_public_encrypt", c.RSA_public_encrypt) ||
        !resolve(cryptomodule, "RSA_private_decrypt", c.RSA_private_decrypt) ||
        !resolve(cryptomodule, "RSA_private_encrypt", c.RSA_private_encrypt) ||
        !resolve(cryptomodule, "RSA_public_decrypt", c.RSA_public_decrypt) ||
        !resolve(cryptomodule, "RSA_free", c.RSA_free) ||
        !resolve(cryptomodule, "OSSL_PROVIDER_load", c.OSSL_PROVIDER_load) ||
        !resolve(cryptomodule, "OSSL_PROVIDER_unload", c.OSSL_PROVIDER_unload))
        return false;
    crypto = c;
    return true;
}

// The library's flag of an authenticated cipher (GCM, CCM, OCB, SIV, ChaCha20-Poly1305).
const unsigned long CIPHER_FLAG_AEAD = 0x200000;

// An authenticated cipher checks its data with a tag that it makes when encrypting and that
// decrypting must be given. The encrypted data's layout (the bytes, after a "Salted__" header
// for a password) has no place for a tag, so such a cipher would encrypt without one and
// decrypt anything without noticing a change: these ciphers are refused as unknown names.
bool authenticated(const EVP_CIPHER_t *cipher)
{
    return (crypto.EVP_CIPHER_get_flags(cipher) & CIPHER_FLAG_AEAD) != 0;
}

struct CipherList {
    std::string text;
    bool first = true; // the walk is at its first kept entry
};

void addcipher(const EVP_CIPHER_t *, const char *from, const char *, void *arg)
{
    CipherList &list = *static_cast<CipherList *>(arg);
    // Upper-case aliases are left out.
    if (from == nullptr || !(from[0] >= 'a' && from[0] <= 'z'))
        return;
    // Authenticated ciphers, which encrypt and decrypt refuse, are left out.
    const EVP_CIPHER_t *cipher = crypto.EVP_get_cipherbyname(from);
    if (cipher != nullptr && authenticated(cipher))
        return;
    if (!list.first)
        list.text += '\n';
    list.first = false;
    list.text += from;
    if (cipher != nullptr) {
        char bits[16];
        snprintf(bits, sizeof bits, ",%d", crypto.EVP_CIPHER_get_key_length(cipher) * 8);
        list.text += bits;
    }
}

} // namespace

void ShutdownSSL()
{
    if (!cryptinited)
        return;
    for (void *&p : providers) {
        if (p != nullptr)
            crypto.OSSL_PROVIDER_unload(p);
        p = nullptr;
    }
}

bool InitSSLCrypt()
{
    if (cryptinited)
        return true;
    if (!bind())
        return false;
    // OpenSSL 3 loads its error strings and registers its ciphers by itself; the random
    // generator is seeded from the engine's random seed as well.
    int32_t seed = KXrandomseed;
    crypto.RAND_seed(&seed, int(sizeof seed));
    // The cipher list names the older ciphers too (bf, cast5, rc2, rc4 ...); OpenSSL 3 offers
    // them through its legacy provider. Loading a provider by hand stops the default one from
    // loading by itself, so both are loaded; a machine without the legacy module keeps the rest.
    providers[0] = crypto.OSSL_PROVIDER_load(nullptr, "default");
    providers[1] = crypto.OSSL_PROVIDER_load(nullptr, "legacy");
    // Registered after the library's own clean-up, so it runs before it.
    atexit(ShutdownSSL);
    crypto.ERR_clear_error();
    cryptinited = true;
    return true;
}

unsigned long SSLError(char *buffer)
{
    static const char notfound[] = "ssl library not found";
    if (!InitSSLCrypt()) {
        if (buffer != nullptr)
            memcpy(buffer, notfound, sizeof notfound);
        return 0;
    }
    unsigned long code = crypto.ERR_get_error();
    if (buffer != nullptr) {
        buffer[0] = '\0';
        if (code != 0)
            crypto.ERR_error_string_n(code, buffer, 256);
    }
    return code;
}

void SSL_ciphernames(KXExecPoint &ep)
{
    ep.clear();
    if (!InitSSLCrypt()) {
        char text[256];
        SSLError(text);
        if (KXresult != nullptr)
            KXresult->getvalue().assign_string(KXString(text, uint32_t(strlen(text))));
        return;
    }
    CipherList list;
    crypto.EVP_CIPHER_do_all_sorted(addcipher, &list);
    ep.copysvalue(list.text.data(), uint32_t(list.text.size()));
}

// ---------------------------------------------------------------------------------------------
// Symmetric ciphers

namespace
{

const char saltmagic[] = "Salted__";
const uint32_t SALTMAGIC_LENGTH = 8;
const uint32_t SALT_LENGTH = 8;
// The largest key and IV the library's ciphers use.
const int KEY_BUFFER = 64;
const int IV_BUFFER = 16;

// Frees the cipher context however the operation ends.
struct CipherContext {
    EVP_CIPHER_CTX_t *ctx;
    CipherContext() : ctx(crypto.EVP_CIPHER_CTX_new()) {}
    ~CipherContext()
    {
        if (ctx != nullptr)
            crypto.EVP_CIPHER_CTX_free(ctx);
    }
    CipherContext(const CipherContext &) = delete;
    CipherContext &operator=(const CipherContext &) = delete;
};

// A malloc'd output buffer of size bytes. Every fresh page faults on its first write, and for an
// output of many megabytes those faults cost several times the cipher itself; a large buffer is
// aligned to and asks for huge pages, which take a 512th of the faults. Freed with free().
unsigned char *outputbuffer(size_t size)
{
    const size_t HUGE_PAGE = size_t(2) << 20;
    if (size < 4 * HUGE_PAGE)
        return static_cast<unsigned char *>(malloc(size));
    void *buffer = nullptr;
    if (posix_memalign(&buffer, HUGE_PAGE, size) != 0)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no huge pages to give, the buffer keeps small ones.
    madvise(buffer, size & ~(HUGE_PAGE - 1), MADV_HUGEPAGE);
#endif
    return static_cast<unsigned char *>(buffer);
}

} // namespace

char *SSL_encode(bool decrypt, const char *ciphername, const char *data, uint32_t datalen, uint32_t &outlen,
                 const char *key, uint32_t keylen, bool ispassword, uint16_t keysize, const char *salt,
                 uint16_t saltlen, const char *iv, uint16_t ivlen)
{
    outlen = 0;
    if (!InitSSLCrypt())
        return nullptr;
    // Errors left from earlier operations would be reported as this one's.
    crypto.ERR_clear_error();
    const EVP_CIPHER_t *cipher = crypto.EVP_get_cipherbyname(ciphername);
    if (cipher == nullptr || authenticated(cipher)) {
        outlen = 789;
        return nullptr;
    }
    CipherContext context;
    EVP_CIPHER_CTX_t *ctx = context.ctx;
    int enc = decrypt ? 0 : 1;
    if (ctx == nullptr || !crypto.EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, enc))
        return nullptr;
    if (keysize != 0 && !crypto.EVP_CIPHER_CTX_set_key_length(ctx, keysize / 8))
        return nullptr;
    int keylength = crypto.EVP_CIPHER_CTX_get_key_length(ctx);
    int ivlength = crypto.EVP_CIPHER_CTX_get_iv_length(ctx);

    unsigned char keybuffer[KEY_BUFFER] = {};
    unsigned char ivbuffer[IV_BUFFER] = {};
    unsigned char saltbuffer[SALT_LENGTH] = {};
    const unsigned char *usekey = keybuffer;
    bool header = false; // encrypting with a password: the output starts with the salt header
    if (ispassword) {
        // A key or IV longer than the buffers cannot be derived into them.
        if (keylength > KEY_BUFFER || ivlength > IV_BUFFER || keylen > uint32_t(INT32_MAX)) {
            outlen = 790;
            return nullptr;
        }
        if (salt != nullptr)
            memcpy(saltbuffer, salt, saltlen < SALT_LENGTH ? saltlen : SALT_LENGTH);
        else if (crypto.RAND_bytes(saltbuffer, int(SALT_LENGTH)) != 1)
            return nullptr;
        if (decrypt && datalen >= SALTMAGIC_LENGTH + SALT_LENGTH &&
            memcmp(data, saltmagic, SALTMAGIC_LENGTH) == 0) {
            if (salt == nullptr || saltlen == 0)
                memcpy(saltbuffer, data + SALTMAGIC_LENGTH, SALT_LENGTH);
            data += SALTMAGIC_LENGTH + SALT_LENGTH;
            datalen -= SALTMAGIC_LENGTH + SALT_LENGTH;
        }
        // The derivation gives the cipher's own key length; a longer key set by a key size
        // keeps zero bytes after it.
        if (crypto.EVP_BytesToKey(cipher, crypto.EVP_md5(), saltbuffer,
                                  reinterpret_cast<const unsigned char *>(key), int(keylen), 1, keybuffer,
                                  ivbuffer) <= 0)
            return nullptr;
        header = !decrypt;
    } else {
        if (keylength < 0 || keylen != uint32_t(keylength)) {
            outlen = 790;
            return nullptr;
        }
        usekey = reinterpret_cast<const unsigned char *>(key);
    }
    if (iv != nullptr && ivlen > 0) {
        memset(ivbuffer, 0, sizeof ivbuffer);
        memcpy(ivbuffer, iv, ivlen < IV_BUFFER ? ivlen : IV_BUFFER);
    }
    if (!crypto.EVP_CipherInit_ex(ctx, nullptr, nullptr, usekey, ivbuffer, enc))
        return nullptr;

    int blocksize = crypto.EVP_CIPHER_CTX_get_block_size(ctx);
    if (datalen > uint32_t(INT32_MAX) - uint32_t(blocksize) - 18 - SALTMAGIC_LENGTH - SALT_LENGTH) {
        outlen = 791;
        return nullptr;
    }
    size_t room = size_t(datalen) + size_t(blocksize) + 18 + (header ? SALTMAGIC_LENGTH + SALT_LENGTH : 0);
    unsigned char *out = outputbuffer(room);
    if (out == nullptr) {
        outlen = 791;
        return nullptr;
    }
    uint32_t length = 0;
    if (header) {
        memcpy(out, saltmagic, SALTMAGIC_LENGTH);
        memcpy(out + SALTMAGIC_LENGTH, saltbuffer, SALT_LENGTH);
        length = SALTMAGIC_LENGTH + SALT_LENGTH;
    }
    int part = 0;
    if (datalen > 0) {
        if (!crypto.EVP_CipherUpdate(ctx, out + length, &part, reinterpret_cast<const unsigned char *>(data),
                                     int(datalen))) {
            free(out);
            return nullptr;
        }
        length += uint32_t(part);
    }
    part = 0;
    if (!crypto.EVP_CipherFinal_ex(ctx, out + length, &part)) {
        free(out);
        return nullptr;
    }
    length += uint32_t(part);
    out[length] = '\0';
    outlen = length;
    return reinterpret_cast<char *>(out);
}

// ---------------------------------------------------------------------------------------------
// Keys and RSA

const char *KXdefaultpassphrase = "placeholderword";

namespace
{

const int RSA_PKCS1_PADDING_MODE = 1; // RSA_PKCS1_PADDING

// A read-only memory stream over the bytes, freed with the object.
struct MemoryStream {
    BIO_s *bio;
    MemoryStream(const char *bytes, uint32_t length)
        : bio(length <= uint32_t(INT32_MAX) ? crypto.BIO_new_mem_buf(bytes, int(length)) : nullptr)
    {
    }
    ~MemoryStream()
    {
        if (bio != nullptr)
            crypto.BIO_free(bio);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;
};

void *passarg(const char *pass)
{
    return const_cast<char *>(pass != nullptr ? pass : KXdefaultpassphrase);
}

x509_st *load_cert(const char *bytes, uint32_t length, int format, const char *pass)
{
    MemoryStream stream(bytes, length);
    if (stream.bio == nullptr)
        return nullptr;
    if (format == KEYFORMAT_DER)
        return crypto.d2i_X509_bio(stream.bio, nullptr);
    return crypto.PEM_read_bio_X509_AUX(stream.bio, nullptr, nullptr, passarg(pass));
}

evp_pkey_st *load_key(const char *bytes, uint32_t length, int format, const char *pass)
{
    MemoryStream stream(bytes, length);
    if (stream.bio == nullptr)
        return nullptr;
    if (format == KEYFORMAT_DER)
        return crypto.d2i_PrivateKey_bio(stream.bio, nullptr);
    return crypto.PEM_read_bio_PrivateKey(stream.bio, nullptr, nullptr, passarg(pass));
}

evp_pkey_st *load_pubkey(const char *bytes, uint32_t length, int format, const char *pass)
{
    MemoryStream stream(bytes, length);
    if (stream.bio == nullptr)
        return nullptr;
    if (format == KEYFORMAT_DER)
        return crypto.d2i_PUBKEY_bio(stream.bio, nullptr);
    return crypto.PEM_read_bio_PUBKEY(stream.bio, nullptr, nullptr, passarg(pass));
}

} // namespace

bool RSAUTL(RSA_MODE mode, const char *data, uint32_t datalen, char *&out, uint32_t &outlen, const char *key,
            uint32_t keylen, RSA_KEYTYPE keytype, const char *passphrase)
{
    out = nullptr;
    outlen = 0;
    if ((mode == RSA_DECRYPT || mode == RSA_SIGN) && keytype != RSA_PRIVATEKEY)
        return false;
    if (!InitSSLCrypt())
        return false;
    crypto.ERR_clear_error();
    evp_pkey_st *pkey = nullptr;
    switch (keytype) {
    case RSA_CERTIFICATE: {
        x509_st *cert = load_cert(key, keylen, KEYFORMAT_PEM, passphrase);
        if (cert == nullptr)
            return false;
        pkey = crypto.X509_get_pubkey(cert);
        crypto.X509_free(cert);
        break;
    }
    case RSA_PRIVATEKEY:
        pkey = load_key(key, keylen, KEYFORMAT_PEM, passphrase);
        break;
    case RSA_PUBLICKEY:
        pkey = load_pubkey(key, keylen, KEYFORMAT_PEM, passphrase);
        break;
    default:
        return false;
    }
    if (pkey == nullptr)
        return false;
    RSA_s *rsa = crypto.EVP_PKEY_get1_RSA(pkey);
    crypto.EVP_PKEY_free(pkey);
    if (rsa == nullptr)
        return false;
    int size = crypto.RSA_size(rsa);
    unsigned char *buffer = size > 0 && datalen <= uint32_t(INT32_MAX)
                                ? static_cast<unsigned char *>(malloc(size_t(size)))
                                : nullptr;
    int length = -1;
    if (buffer != nullptr) {
        const unsigned char *from = reinterpret_cast<const unsigned char *>(data);
        int flen = int(datalen);
        switch (mode) {
        case RSA_DECRYPT:
            length = crypto.RSA_private_decrypt(flen, from, buffer, rsa, RSA_PKCS1_PADDING_MODE);
            break;
        case RSA_ENCRYPT:
            length = crypto.RSA_public_encrypt(flen, from, buffer, rsa, RSA_PKCS1_PADDING_MODE);
            break;
        case RSA_SIGN:
            length = crypto.RSA_private_encrypt(flen, from, buffer, rsa, RSA_PKCS1_PADDING_MODE);
            break;
        case RSA_VERIFY:
            length = crypto.RSA_public_decrypt(flen, from, buffer, rsa, RSA_PKCS1_PADDING_MODE);
            break;
        }
    }
    crypto.RSA_free(rsa);
    if (length <= 0) {
        free(buffer);
        return false;
    }
    out = reinterpret_cast<char *>(buffer);
    outlen = uint32_t(length);
    return true;
}

// ---- TLS on sockets ----

namespace
{
KXSSLSocketLib socketlib;
bool socketlibbound = false;
} // namespace

const KXSSLSocketLib *SSL_socketlib()
{
    if (socketlibbound)
        return &socketlib;
    if (!InitSSLCrypt())
        return nullptr;
    KXSSLSocketLib lib;
#define KX_SSLSOCKET_BIND_SSL(name)                                                                          \
    if (!resolve(sslmodule, #name, lib.name))                                                                \
        return nullptr;
#define KX_SSLSOCKET_BIND_CRYPTO(name)                                                                       \
    if (!resolve(cryptomodule, #name, lib.name))                                                             \
        return nullptr;
    KX_SSLSOCKET_SSL_FUNCTIONS(KX_SSLSOCKET_BIND_SSL)
    KX_SSLSOCKET_CRYPTO_FUNCTIONS(KX_SSLSOCKET_BIND_CRYPTO)
#undef KX_SSLSOCKET_BIND_SSL
#undef KX_SSLSOCKET_BIND_CRYPTO
    socketlib = lib;
    socketlibbound = true;
    return &socketlib;
}
