// Run-time binding of the crypto library and the cipher list.

#include "sslcrypt.h"

#include "execpoint.h"
#include "kxstring.h"
#include "scriptcontext.h"
#include "variable.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace
{

struct EVP_CIPHER_s;
using EVP_CIPHER_t = EVP_CIPHER_s;
using cipherwalker = void (*)(const EVP_CIPHER_t *, const char *, const char *, void *);

// The library functions the engine uses, by the names OpenSSL 3 exports them.
struct Crypto {
    unsigned long (*ERR_get_error)();
    void (*ERR_error_string_n)(unsigned long, char *, size_t);
    void (*RAND_seed)(const void *, int);
    void (*EVP_CIPHER_do_all_sorted)(cipherwalker, void *);
    const EVP_CIPHER_t *(*EVP_get_cipherbyname)(const char *);
    int (*EVP_CIPHER_get_key_length)(const EVP_CIPHER_t *);
};

Crypto crypto;
bool cryptinited = false;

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
        !resolve(cryptomodule, "EVP_CIPHER_get_key_length", c.EVP_CIPHER_get_key_length))
        return false;
    crypto = c;
    return true;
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
    if (!list.first)
        list.text += '\n';
    list.first = false;
    list.text += from;
    const EVP_CIPHER_t *cipher = crypto.EVP_get_cipherbyname(from);
    if (cipher != nullptr) {
        char bits[16];
        snprintf(bits, sizeof bits, ",%d", crypto.EVP_CIPHER_get_key_length(cipher) * 8);
        list.text += bits;
    }
}

} // namespace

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
