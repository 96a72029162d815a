// The crypto library binding: the symmetric engine and its salted format, checked against the
// openssl command, and RSA with keys and a certificate made by the openssl command in a
// temporary folder.

#include "sslcrypt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

// A temporary folder, removed with its files at the end of the test.
class TempFolder
{
  public:
    // Makes the folder under TMPDIR, or under /tmp when that is unset or empty. mkdtemp writes the
    // final name over the six X characters, so it needs a writable buffer. If it fails, path stays
    // empty, and a test has to check that before using file().
    TempFolder()
    {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kxcryptXXXXXX";
        std::string buffer = pattern;
        if (mkdtemp(&buffer[0]) != nullptr)
            path = buffer;
    }
    // The check on path keeps rm from running when no folder was made. The (void)! form discards
    // the result of system without a compiler warning. A copy of this object would remove the
    // folder a second time, and too early, so it is passed by reference.
    ~TempFolder()
    {
        if (!path.empty())
            (void)!system(("rm -rf '" + path + "'").c_str());
    }
    std::string file(const char *name) const { return path + "/" + name; }
    // Empty when the folder could not be made.
    std::string path;
};

// The stream is closed on return, so the bytes are on file before a shell command started next
// reads them.
void writefile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// first check that the command which writes it succeeded.
std::string readfile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command; true when it exits with 0.
bool run(const std::string &command)
{
    // Error output is dropped, so a failing command shows up only as false.
    return system((command + " 2>/dev/null").c_str()) == 0;
}

// Tests that need the command skip themselves when this is false, since its absence says nothing
// about the library binding.
bool haveopenssl()
{
    return run("openssl version >/dev/null");
}

// Gives two lower-case digits for each byte, both for the -S option of the command and for
// readable failure messages.
std::string hex(const std::string &bytes)
{
    std::string out;
    // Room for two digits and the NUL that snprintf adds.
    char two[3];
    // The bytes are read as unsigned char because a signed one such as 0xA5 would widen to a
    // negative int and print as ffffffa5.
    for (unsigned char c : bytes) {
        snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// The reverse of hex, taking digits of either case. The bound i + 1 leaves out a single digit at
// the end.
std::string unhex(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += char(strtol(text.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// What a call to the library gave, copied into strings so that a test has no buffers to free.
struct Outcome {
    bool ok = false;
    std::string bytes;   // the output when ok
    uint32_t status = 0; // the out length on failure
};

// Calls SSL_encode and turns its two ways of answering into an Outcome. A null salt or iv means
// not given, while a pointer to an empty string means given with length 0. The two differ: without
// a salt a random one is used, with an empty one eight zero bytes.
Outcome encode(bool decrypt, const char *cipher, const std::string &data, const std::string &key,
               bool password, uint16_t keysize = 0, const std::string *salt = nullptr,
               const std::string *iv = nullptr)
{
    Outcome o;
    uint32_t outlen = 0;
    char *out = SSL_encode(decrypt, cipher, data.data(), uint32_t(data.size()), outlen, key.data(),
                           uint32_t(key.size()), password, keysize, salt != nullptr ? salt->data() : nullptr,
                           salt != nullptr ? uint16_t(salt->size()) : 0, iv != nullptr ? iv->data() : nullptr,
                           iv != nullptr ? uint16_t(iv->size()) : 0);
    // On failure the result is null and the length argument carries the status instead, so it must
    // not be read as a size.
    if (out == nullptr) {
        o.status = outlen;
        return o;
    }
    // The terminator is not counted in outlen, so the buffer is one byte longer than the output.
    EXPECT_EQ(out[outlen], '\0') << "a NUL follows the output";
    o.ok = true;
    o.bytes.assign(out, outlen);
    // The output buffer belongs to the caller and is released with free once it has been copied.
    free(out);
    return o;
}

// Gives an empty string when the library has no error waiting, which the RSA failure test uses to
// show that a call was turned down before it reached the library.
std::string errortext()
{
    char text[256];
    SSLError(text);
    return text;
}

// 69 bytes, which is no multiple of 8 or 16, so block ciphers have to pad it: AES in CBC mode
// makes 80 bytes of it.
const std::string plain = "The quick brown fox jumps over the lazy dog, twice: 0123456789abcdef!";

// The key and IV openssl derives from a password and a salt (enc -P).
bool opensslderive(const char *cipher, const std::string &password, const std::string &salt, std::string &key,
                   std::string &iv)
{
    // With -P the command prints the salt, key and IV and encrypts nothing. The digest is named
    // because the command's default is not the same in all its versions.
    std::string command = std::string("openssl enc -") + cipher + " -md md5 -pass pass:" + password + " -S " +
                          hex(salt) + " -P 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr)
        return false;
    char line[512];
    while (fgets(line, sizeof line, p) != nullptr) {
        std::string l(line);
        // The line feed and trailing spaces are removed so that unhex gets nothing but digits.
        while (!l.empty() && (l.back() == '\n' || l.back() == ' '))
            l.pop_back();
        // The command prints "key=" but "iv =" with a space. Both labels are four characters long,
        // so the digits start at 4 either way.
        if (l.rfind("key=", 0) == 0)
            key = unhex(l.substr(4));
        else if (l.rfind("iv =", 0) == 0)
            iv = unhex(l.substr(4));
    }
    // pclose stands first so that the pipe is closed whether or not a key was found.
    return pclose(p) == 0 && !key.empty();
}

} // namespace

// Compares with the command in three ways: equal bytes under a fixed salt, reading what the
// command wrote under its own random salt, and letting the command read what SSL_encode wrote. The
// first would catch a difference in key derivation, the others one in how the header is written or
// read.
TEST(SaltedFormat, MatchesTheOpensslCommandBothWays)
{
    if (!haveopenssl())
        GTEST_SKIP() << "no openssl command";
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    // The length is given explicitly, and the last four bytes are above 127 to show that the salt
    // is treated as raw bytes.
    const std::string salt("\x01\x02\x03\x04\xa5\xb6\xc7\xd8", 8);
    writefile(temp.file("plain"), plain);
    writefile(temp.file("empty"), "");
    // The list covers AES keys of 16, 24 and 32 bytes, a cipher with 8-byte blocks, and OFB, a
    // stream mode that does not pad.
    for (const char *cipher : {"aes-256-cbc", "aes-128-cbc", "des-ede3-cbc", "aes-192-ofb"}) {
        // Empty input still gives one full block of padding in CBC mode and no cipher text at all
        // in OFB.
        for (const char *input : {"plain", "empty"}) {
            SCOPED_TRACE(std::string(cipher) + " " + input);
            std::string data = readfile(temp.file(input));
            ASSERT_TRUE(run(std::string("openssl enc -") + cipher + " -md md5 -pass pass:sesame -S " +
                            hex(salt) + " -in " + temp.file(input) + " -out " + temp.file("fixed")));
            Outcome mine = encode(false, cipher, data, "sesame", true, 0, &salt);
            ASSERT_TRUE(mine.ok);
            // The command leaves the header out when it is given the salt.
            EXPECT_EQ(hex(mine.bytes), hex("Salted__" + salt + readfile(temp.file("fixed"))));

            // openssl's own random salt is read from the header.
            ASSERT_TRUE(run(std::string("openssl enc -") + cipher + " -md md5 -pass pass:sesame -in " +
                            temp.file(input) + " -out " + temp.file("random")));
            // No salt is passed, so decryption succeeds only if the salt is taken from the header.
            Outcome back = encode(true, cipher, readfile(temp.file("random")), "sesame", true);
            ASSERT_TRUE(back.ok) << errortext();
            EXPECT_EQ(back.bytes, data);

            // And openssl reads ours.
            Outcome ours = encode(false, cipher, data, "sesame", true);
            ASSERT_TRUE(ours.ok);
            writefile(temp.file("ours"), ours.bytes);
            ASSERT_TRUE(run(std::string("openssl enc -d -") + cipher + " -md md5 -pass pass:sesame -in " +
                            temp.file("ours") + " -out " + temp.file("decoded")));
            EXPECT_EQ(readfile(temp.file("decoded")), data);
        }
    }
}

TEST(SaltedFormat, RandomSaltDiffersAndBothDecrypt)
{
    // No salt is given, so each call draws its own, and the same text under the same password
    // encrypts differently.
    Outcome a = encode(false, "aes-256-cbc", plain, "pw", true);
    Outcome b = encode(false, "aes-256-cbc", plain, "pw", true);
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_NE(a.bytes, b.bytes);
    for (const Outcome *o : {&a, &b}) {
        EXPECT_EQ(o->bytes.substr(0, 8), "Salted__");
        Outcome back = encode(true, "aes-256-cbc", o->bytes, "pw", true);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.bytes, plain);
    }
    // A given salt repeats.
    const std::string salt = "saltsalt";
    // With the salt fixed nothing random is left, so two calls give identical bytes.
    EXPECT_EQ(encode(false, "aes-256-cbc", plain, "pw", true, 0, &salt).bytes,
              encode(false, "aes-256-cbc", plain, "pw", true, 0, &salt).bytes);
}

// Ties the password form to the key form: encrypting with the key and IV that the command derives
// has to give the same bytes as the password form after its header. For the 69-byte text that is
// 80 bytes raw and 96 with the header, which is eight bytes of "Salted__" and eight of salt.
TEST(SaltedFormat, IsTheDerivedKeyEncryptionAfterA16ByteHeader)
{
    if (!haveopenssl())
        GTEST_SKIP() << "no openssl command";
    const std::string salt("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
    std::string key, iv;
    ASSERT_TRUE(opensslderive("aes-128-cbc", "letmein", salt, key, iv));
    Outcome salted = encode(false, "aes-128-cbc", plain, "letmein", true, 0, &salt);
    Outcome raw = encode(false, "aes-128-cbc", plain, key, false, 0, nullptr, &iv);
    ASSERT_TRUE(salted.ok);
    ASSERT_TRUE(raw.ok);
    EXPECT_EQ(salted.bytes.size(), raw.bytes.size() + 16);
    EXPECT_EQ(salted.bytes.substr(0, 16), "Salted__" + salt);
    EXPECT_EQ(salted.bytes.substr(16), raw.bytes);

    // A given IV replaces the derived one (zero-padded to 16 bytes).
    const std::string shortiv = "abc";
    // The explicit length keeps the zeros, which a plain C string would lose.
    const std::string paddediv("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    // The key is still derived from password and salt; only the IV is replaced. The raw call
    // therefore uses the same derived key with the padded IV.
    Outcome withiv = encode(false, "aes-128-cbc", plain, "letmein", true, 0, &salt, &shortiv);
    Outcome rawiv = encode(false, "aes-128-cbc", plain, key, false, 0, nullptr, &paddediv);
    ASSERT_TRUE(withiv.ok);
    ASSERT_TRUE(rawiv.ok);
    EXPECT_EQ(withiv.bytes.substr(16), rawiv.bytes.substr(0));
    // In the key form the IV is zero unless given.
    const std::string zeroiv(16, '\0');
    EXPECT_EQ(encode(false, "aes-128-cbc", plain, key, false).bytes,
              encode(false, "aes-128-cbc", plain, key, false, 0, nullptr, &zeroiv).bytes);
}

TEST(SaltedFormat, DataWithoutHeaderUsesTheGivenOrAZeroSalt)
{
    const std::string salt = "ABCDEFGH";
    Outcome enc = encode(false, "aes-256-cbc", plain, "pw", true, 0, &salt);
    ASSERT_TRUE(enc.ok);
    // Dropping the first 16 bytes removes the salt along with the header, so the decrypting call
    // has to supply it.
    std::string body = enc.bytes.substr(16);
    Outcome back = encode(true, "aes-256-cbc", body, "pw", true, 0, &salt);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.bytes, plain);

    // A salt given empty is eight zero bytes; a short one is padded with zeros.
    const std::string empty, zeros(8, '\0'), shortsalt = "ab", padded("ab\0\0\0\0\0\0", 8);
    // The salt is given here but empty, which must not be taken for a missing one, or a random
    // salt would be drawn.
    Outcome zero = encode(false, "aes-256-cbc", plain, "pw", true, 0, &empty);
    ASSERT_TRUE(zero.ok);
    // Bytes 8 to 15 of the output are the salt that was used.
    EXPECT_EQ(zero.bytes.substr(8, 8), zeros);
    Outcome zeroback = encode(true, "aes-256-cbc", zero.bytes.substr(16), "pw", true, 0, &empty);
    ASSERT_TRUE(zeroback.ok);
    EXPECT_EQ(zeroback.bytes, plain);
    EXPECT_EQ(encode(false, "aes-256-cbc", plain, "pw", true, 0, &shortsalt).bytes,
              encode(false, "aes-256-cbc", plain, "pw", true, 0, &padded).bytes);

    // A given salt wins over the header's when decrypting.
    const std::string other = "otherslt";
    // The other salt derives another key and IV. The damaged final block usually fails the padding
    // check, but about one time in 256 it looks valid by chance, so a success with different text
    // is accepted too.
    Outcome wrongsalt = encode(true, "aes-256-cbc", enc.bytes, "pw", true, 0, &other);
    EXPECT_TRUE(!wrongsalt.ok || wrongsalt.bytes != plain);
}

TEST(SymmetricCipher, FailureStatusesAndLibraryErrors)
{
    struct Case {
        const char *what;
        const char *cipher;
        std::string key;
        bool password;
        // In bits; 0 leaves the cipher's own key length.
        uint16_t keysize;
        uint32_t status; // 0: the library's error text tells
    };
    // Raw keys must have exactly the expected length: 16 bytes for aes-128-cbc, or 24 for a set
    // size of 192 bits, which the 16-byte key misses. In the last case the 15-byte key does match
    // its 120 bits, so the length check passes and the library itself refuses the size; the status
    // is then 0 and the reason is in the error text.
    const Case cases[] = {
        {"unknown cipher", "no-such-cipher", "0123456789abcdef", false, 0, 789},
        {"raw key one byte short", "aes-128-cbc", "0123456789abcde", false, 0, 790},
        {"raw key one byte long", "aes-128-cbc", "0123456789abcdefg", false, 0, 790},
        {"raw key shorter than a set key size", "bf-cbc", "0123456789abcdef", false, 192, 790},
        {"key size the cipher refuses", "aes-128-cbc", "0123456789abcde", false, 120, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = encode(false, c.cipher, plain, c.key, c.password, c.keysize);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.status, c.status);
        if (c.status == 0) {
            EXPECT_NE(errortext(), "");
        }
    }
    // A cipher whose key length can change takes a raw key of the set size.
    Outcome bf = encode(false, "bf-cbc", plain, "0123456789abcde", false, 120);
    ASSERT_TRUE(bf.ok) << errortext();
    Outcome bfback = encode(true, "bf-cbc", bf.bytes, "0123456789abcde", false, 120);
    ASSERT_TRUE(bfback.ok);
    EXPECT_EQ(bfback.bytes, plain);

    // A wrong password or damaged data fail in the final block, with the library's text.
    Outcome enc = encode(false, "aes-256-cbc", plain, "right", true);
    ASSERT_TRUE(enc.ok);
    Outcome wrong = encode(true, "aes-256-cbc", enc.bytes, "wrong", true);
    // The salt is random, so each run decrypts to a different last block, and now and then one
    // ends in valid padding. Both outcomes are allowed, but not the right text.
    if (!wrong.ok)
        EXPECT_NE(errortext(), "");
    else
        EXPECT_NE(wrong.bytes, plain);
    // The output is 96 bytes with its header, so cutting three leaves 77 bytes of cipher text.
    // That is no whole number of blocks, so this failure does not depend on chance.
    std::string cut = enc.bytes.substr(0, enc.bytes.size() - 3);
    EXPECT_FALSE(encode(true, "aes-256-cbc", cut, "right", true).ok);
    EXPECT_NE(errortext(), "");
}

// ---------------------------------------------------------------------------------------------
// RSA

namespace
{

// The keys and the certificate as PEM text, in the form RSAUTL takes them.
struct Keys {
    std::string privatekey, publickey, certificate, lockedkey, defaultlockedkey;
};

// A 1024-bit key pair, a self-signed certificate of it and the key locked with pass phrases.
bool makekeys(const TempFolder &temp, Keys &keys)
{
    // The commands build on each other, since the later ones read the key file written by the
    // first. The chain stops at the first that fails, and keys is then left untouched.
    std::string k = temp.file("key.pem");
    if (!run("openssl genrsa -out " + k + " 1024") ||
        !run("openssl rsa -in " + k + " -pubout -out " + temp.file("pub.pem")) ||
        !run("openssl req -x509 -new -key " + k + " -subj /CN=kxtest -days 1 -out " +
             temp.file("cert.pem")) ||
        !run("openssl rsa -in " + k + " -aes128 -passout pass:opensesame -out " + temp.file("locked.pem")) ||
        !run("openssl rsa -in " + k + " -aes128 -passout pass:placeholderword -out " +
             temp.file("default.pem")))
        return false;
    keys.privatekey = readfile(k);
    keys.publickey = readfile(temp.file("pub.pem"));
    keys.certificate = readfile(temp.file("cert.pem"));
    keys.lockedkey = readfile(temp.file("locked.pem"));
    // The phrase that locks this key has to be the same one RSAUTL falls back on when it gets
    // none.
    keys.defaultlockedkey = readfile(temp.file("default.pem"));
    return true;
}

// Leaving out pass hands RSAUTL a null pointer, which is how the tests ask for the default pass
// phrase.
Outcome rsa(RSA_MODE mode, const std::string &data, const std::string &key, RSA_KEYTYPE type,
            const char *pass = nullptr)
{
    Outcome o;
    // Starts as null so that the free below does no harm when a failed call sets no buffer.
    char *out = nullptr;
    uint32_t outlen = 0;
    o.ok = RSAUTL(mode, data.data(), uint32_t(data.size()), out, outlen, key.data(), uint32_t(key.size()),
                  type, pass);
    if (o.ok)
        o.bytes.assign(out, outlen);
    free(out);
    return o;
}

} // namespace

class RsaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Skipping in SetUp returns from it at once, and the test body is not run. A failed
        // assertion on the next step has the same effect, so the tests can rely on the keys being
        // there.
        if (!haveopenssl())
            GTEST_SKIP() << "no openssl command";
        ASSERT_TRUE(makekeys(temp, keys));
    }
    // The test framework builds a new fixture for each test, so each has its own folder and its
    // own fresh keys.
    TempFolder temp;
    Keys keys;
};

TEST_F(RsaTest, SignVerifyEncryptDecryptRoundTrips)
{
    const std::string data = "a message of some length";
    Outcome sig = rsa(RSA_SIGN, data, keys.privatekey, RSA_PRIVATEKEY);
    ASSERT_TRUE(sig.ok) << errortext();
    // The signature is as long as the modulus, 1024 bits or 128 bytes, however short the data is.
    EXPECT_EQ(sig.bytes.size(), 128u);
    // Verifying and encrypting need just the public half, which all three forms contain, the
    // private key included.
    for (auto [key, type] :
         {std::pair{&keys.publickey, RSA_PUBLICKEY}, std::pair{&keys.certificate, RSA_CERTIFICATE},
          std::pair{&keys.privatekey, RSA_PRIVATEKEY}}) {
        Outcome v = rsa(RSA_VERIFY, sig.bytes, *key, type);
        ASSERT_TRUE(v.ok) << errortext();
        EXPECT_EQ(v.bytes, data);
        Outcome enc = rsa(RSA_ENCRYPT, data, *key, type);
        ASSERT_TRUE(enc.ok) << errortext();
        EXPECT_EQ(enc.bytes.size(), 128u);
        // Decryption uses the private key whichever form encrypted the data, which shows that the
        // three forms hold the same public key.
        Outcome dec = rsa(RSA_DECRYPT, enc.bytes, keys.privatekey, RSA_PRIVATEKEY);
        ASSERT_TRUE(dec.ok) << errortext();
        EXPECT_EQ(dec.bytes, data);
    }
    // The openssl command recovers the signed data with the public key.
    writefile(temp.file("sig"), sig.bytes);
    // The command gives back the data itself and not a digest, so RSA_SIGN pads and signs the
    // message directly. That is also why the length limit checked in the failure test matters.
    ASSERT_TRUE(run("openssl pkeyutl -verifyrecover -pubin -inkey " + temp.file("pub.pem") + " -in " +
                    temp.file("sig") + " -out " + temp.file("recovered")));
    EXPECT_EQ(readfile(temp.file("recovered")), data);
}

TEST_F(RsaTest, PassPhrases)
{
    const std::string data = "locked";
    // Without a pass phrase the default one is tried, and it does not open this key.
    EXPECT_FALSE(rsa(RSA_SIGN, data, keys.lockedkey, RSA_PRIVATEKEY).ok);
    EXPECT_FALSE(rsa(RSA_SIGN, data, keys.lockedkey, RSA_PRIVATEKEY, "wrong").ok);
    Outcome sig = rsa(RSA_SIGN, data, keys.lockedkey, RSA_PRIVATEKEY, "opensesame");
    ASSERT_TRUE(sig.ok) << errortext();
    EXPECT_EQ(rsa(RSA_VERIFY, sig.bytes, keys.publickey, RSA_PUBLICKEY).bytes, data);
    // Without a pass phrase the default one opens the key.
    EXPECT_TRUE(rsa(RSA_SIGN, data, keys.defaultlockedkey, RSA_PRIVATEKEY).ok) << errortext();
}

TEST_F(RsaTest, FailuresLeaveNoOutput)
{
    // Decrypting and signing need the private key form; no library error is queued then.
    Outcome enc = rsa(RSA_ENCRYPT, "x", keys.publickey, RSA_PUBLICKEY);
    ASSERT_TRUE(enc.ok);
    EXPECT_FALSE(rsa(RSA_DECRYPT, enc.bytes, keys.publickey, RSA_PUBLICKEY).ok);
    EXPECT_EQ(errortext(), "");
    EXPECT_FALSE(rsa(RSA_SIGN, "x", keys.certificate, RSA_CERTIFICATE).ok);
    EXPECT_FALSE(rsa(RSA_SIGN, "x", keys.publickey, RSA_PUBLICKEY).ok);

    // Not PEM, the wrong kind of PEM, data too long for the modulus, a damaged cipher text.
    EXPECT_FALSE(rsa(RSA_ENCRYPT, "x", "not a key at all", RSA_PUBLICKEY).ok);
    EXPECT_NE(errortext(), "");
    // The text is valid PEM but holds a private key, so reading it as a certificate must fail in
    // the library and leave an error.
    EXPECT_FALSE(rsa(RSA_ENCRYPT, "x", keys.privatekey, RSA_CERTIFICATE).ok);
    EXPECT_NE(errortext(), "");
    // PKCS #1 v1.5 padding takes at least 11 bytes of the 128-byte modulus, so 117 bytes is the
    // longest message that fits and 118 is already too long.
    EXPECT_TRUE(rsa(RSA_ENCRYPT, std::string(128 - 11, 'a'), keys.publickey, RSA_PUBLICKEY).ok);
    EXPECT_FALSE(rsa(RSA_ENCRYPT, std::string(128 - 10, 'a'), keys.publickey, RSA_PUBLICKEY).ok);
    EXPECT_NE(errortext(), "");
    std::string damaged = enc.bytes;
    // One bit changes and the length stays at 128 bytes, so the size of the input cannot give the
    // damage away.
    damaged[5] ^= 0x40;
    EXPECT_FALSE(rsa(RSA_DECRYPT, damaged, keys.privatekey, RSA_PRIVATEKEY).ok);
    EXPECT_FALSE(rsa(RSA_DECRYPT, "", keys.privatekey, RSA_PRIVATEKEY).ok);
}
