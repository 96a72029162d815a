// encrypt and decrypt with a named cipher, and the RSA commands: rsaencrypt, rsadecrypt,
// rsasign and rsaverify. The output goes into "it"; failures set the result.
#pragma once

#include "sslcrypt.h"
#include "statement.h"

class KXExpression;
class KXVarref;

// encrypt | decrypt <source> using <cipher> with [password] <password> [and salt <salt>]
//     [and iv <iv>] [at <size> bit]
// encrypt | decrypt <source> using <cipher> with key <key> [and iv <iv>] [at <size> bit]
class KXEncryptionOp : public KXStatement
{
  public:
    explicit KXEncryptionOp(bool p_decrypt) : decrypt(p_decrypt) {}
    ~KXEncryptionOp() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *ciphername = nullptr; // owned
    KXExpression *source = nullptr;     // owned
    KXExpression *keystring = nullptr;  // owned; the key or the password
    KXExpression *keysize = nullptr;    // owned, optional; in bits
    KXExpression *salt = nullptr;       // owned, optional; password form only
    KXExpression *iv = nullptr;         // owned, optional
    bool ispassword = true;             // false after the word "key"
    KXVarref *it = nullptr;             // owned
    const bool decrypt;
};

class KXCipherEncrypt : public KXEncryptionOp
{
  public:
    KXCipherEncrypt() : KXEncryptionOp(false) {}
};

class KXCipherDecrypt : public KXEncryptionOp
{
  public:
    KXCipherDecrypt() : KXEncryptionOp(true) {}
};

// rsaencrypt | rsadecrypt | rsasign | rsaverify <data> with [publickey | cert | privatekey] <key>
//     [and password <password>]
// Without a key word the key is a private key.
class KXRsaOp : public KXStatement
{
  public:
    explicit KXRsaOp(RSA_MODE p_mode) : mode(p_mode) {}
    ~KXRsaOp() override;

    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *data = nullptr;     // owned
    KXExpression *key = nullptr;      // owned
    KXExpression *password = nullptr; // owned, optional
    RSA_KEYTYPE keytype = RSA_PRIVATEKEY;
    KXVarref *it = nullptr; // owned
    const RSA_MODE mode;
};

class KXRsaDecrypt : public KXRsaOp
{
  public:
    KXRsaDecrypt() : KXRsaOp(RSA_DECRYPT) {}
};

class KXRsaEncrypt : public KXRsaOp
{
  public:
    KXRsaEncrypt() : KXRsaOp(RSA_ENCRYPT) {}
};

class KXRsaSign : public KXRsaOp
{
  public:
    KXRsaSign() : KXRsaOp(RSA_SIGN) {}
};

class KXRsaVerify : public KXRsaOp
{
  public:
    KXRsaVerify() : KXRsaOp(RSA_VERIFY) {}
};
