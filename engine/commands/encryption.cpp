// encrypt, decrypt and the RSA commands: parse and execution.

#include "encryption.h"

#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "scriptpoint.h"
#include "variable.h"
#include "varref.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// The next word when it is one of the encryption table (SP_ENCRYPTION), consumed; -1 (and
// nothing consumed) otherwise.
int nextencryptionword(KXScriptPoint &sp)
{
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return -1;
    const LT *te = nullptr;
    if (type != ST_ID || sp.lookup(SP_ENCRYPTION, te) != PS_NORMAL) {
        sp.backup();
        return -1;
    }
    return te->which;
}

// Evaluates exp into bytes; false when it fails.
bool evalbytes(KXExecPoint &ep, KXExpression *exp, std::string &bytes)
{
    if (exp->eval(ep) != ES_NORMAL)
        return false;
    const KXString &s = ep.getsvalue();
    bytes.assign(s.getstring(), s.getlength());
    return true;
}

// Hands a malloc'd output over to "it" without copying it, and empties the result. The exec
// point may still refer to the source's text (which may be "it" itself): it is cleared first.
Exec_stat putoutput(KXExecPoint &ep, KXVarref *it, char *out, uint32_t outlen)
{
    ep.clear();
    KXU_setresult(nullptr);
    KXVariable *var;
    KXVariableValue *target;
    if (it->evalcontainer(ep, var, target) != ES_NORMAL) {
        free(out);
        return ES_ERROR;
    }
    target->assign_buffer(out, outlen);
    var->synchronize(ep, true);
    return ES_NORMAL;
}

// Sets the result to the library's error text (empty when it queued none).
void setlibraryerror()
{
    char text[256];
    SSLError(text);
    KXU_setresult(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// encrypt and decrypt

KXEncryptionOp::~KXEncryptionOp()
{
    delete ciphername;
    delete source;
    delete keystring;
    delete keysize;
    delete salt;
    delete iv;
    delete it;
}

Parse_stat KXEncryptionOp::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_ENCRYPTION_BADSOURCE, sp);
    if (nextencryptionword(sp) != ENCRYPTION_USING)
        return KXE_parseerror(PE_ENCRYPTION_NOUSING, sp);
    if (sp.parseexp(false, true, &ciphername) != PS_NORMAL)
        return KXE_parseerror(PE_ENCRYPTION_BADCIPHER, sp);
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) != PS_NORMAL)
        return KXE_parseerror(PE_ENCRYPTION_NOWITH, sp);
    KXScriptPoint before(sp);
    int word = nextencryptionword(sp);
    if (word == ENCRYPTION_KEY)
        ispassword = false;
    else if (word != ENCRYPTION_PASSWORD)
        sp = before;
    // The key, password, salt and IV are single factors, so that they end before "and".
    if (sp.parseexp(true, false, &keystring) != PS_NORMAL)
        return KXE_parseerror(PE_ENCRYPTION_BADKEY, sp);
    while (sp.skip_token(SP_FACTOR, TT_BINOP, O_AND) == PS_NORMAL) {
        word = nextencryptionword(sp);
        if (word == ENCRYPTION_SALT && ispassword && salt == nullptr) {
            if (sp.parseexp(true, false, &salt) != PS_NORMAL)
                return KXE_parseerror(PE_ENCRYPTION_BADSALT, sp);
        } else if (word == ENCRYPTION_IV && iv == nullptr) {
            if (sp.parseexp(true, false, &iv) != PS_NORMAL)
                return KXE_parseerror(PE_ENCRYPTION_BADIV, sp);
        } else
            return KXE_parseerror(PE_ENCRYPTION_BADAND, sp);
    }
    if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL) {
        if (sp.parseexp(true, false, &keysize) != PS_NORMAL)
            return KXE_parseerror(PE_ENCRYPTION_BADKEYSIZE, sp);
        if (nextencryptionword(sp) != ENCRYPTION_BIT)
            return KXE_parseerror(PE_ENCRYPTION_NOBIT, sp);
    }
    return getit(sp, it);
}

Exec_stat KXEncryptionOp::exec(KXExecPoint &ep)
{
    KXU_setresult(nullptr);
    std::string cipher, keybytes, saltbytes, ivbytes;
    uint16_t bits = 0;
    if (!evalbytes(ep, ciphername, cipher) || !evalbytes(ep, keystring, keybytes))
        return KXE_execerror(EE_OPEN_BADNAME, line, column);
    if (keysize != nullptr) {
        if (keysize->eval(ep) != ES_NORMAL || ep.ton() != ES_NORMAL)
            return KXE_execerror(EE_OPEN_BADNAME, line, column);
        // Rounded half up; negative sizes are 0, sizes beyond 16 bits the largest.
        double n = floor(ep.getnvalue() + 0.5);
        bits = n <= 0 ? 0 : n >= 65535 ? 65535 : uint16_t(n);
    }
    if ((salt != nullptr && !evalbytes(ep, salt, saltbytes)) ||
        (iv != nullptr && !evalbytes(ep, iv, ivbytes)))
        return KXE_execerror(EE_OPEN_BADNAME, line, column);
    // The source's text is read where it is held, without a copy.
    const KXVariableValue *held;
    if (source->evalheld(ep, held) != ES_NORMAL)
        return KXE_execerror(EE_READ_BADAT, line, column);
    // Salt and IV lengths travel as 16 bits; what lies beyond their first 8 or 16 bytes is
    // never read.
    uint16_t saltlen = saltbytes.size() > 0xFFFF ? 0xFFFF : uint16_t(saltbytes.size());
    uint16_t ivlen = ivbytes.size() > 0xFFFF ? 0xFFFF : uint16_t(ivbytes.size());
    const KXString &data = ep.getsvalue();
    uint32_t outlen = 0;
    char *out =
        SSL_encode(decrypt, cipher.c_str(), data.getstring(), data.getlength(), outlen, keybytes.data(),
                   uint32_t(keybytes.size()), ispassword, bits, salt != nullptr ? saltbytes.data() : nullptr,
                   saltlen, iv != nullptr ? ivbytes.data() : nullptr, ivlen);
    if (out != nullptr)
        return putoutput(ep, it, out, outlen);
    switch (outlen) {
    case 789:
        KXU_setresult("invalid cipher name");
        break;
    case 790:
        KXU_setresult("invalid keystring for specified keysize");
        break;
    case 791:
        return KXE_execerror(EE_NOMEMORY, line, column);
    default:
        setlibraryerror();
        break;
    }
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// rsaencrypt, rsadecrypt, rsasign and rsaverify

KXRsaOp::~KXRsaOp()
{
    delete data;
    delete key;
    delete password;
    delete it;
}

Parse_stat KXRsaOp::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.parseexp(false, true, &data) != PS_NORMAL)
        return KXE_parseerror(PE_RSA_BADDATA, sp);
    if (sp.skip_token(SP_REPEAT, TT_UNDEFINED, RF_WITH) != PS_NORMAL)
        return KXE_parseerror(PE_ENCRYPTION_NOWITH, sp);
    KXScriptPoint before(sp);
    switch (nextencryptionword(sp)) {
    case ENCRYPTION_PUBLICKEY:
        keytype = RSA_PUBLICKEY;
        break;
    case ENCRYPTION_CERT:
        keytype = RSA_CERTIFICATE;
        break;
    case ENCRYPTION_PRIVATEKEY:
        keytype = RSA_PRIVATEKEY;
        break;
    default:
        sp = before;
        break;
    }
    if (sp.parseexp(true, false, &key) != PS_NORMAL)
        return KXE_parseerror(PE_ENCRYPTION_NOWITH, sp);
    if (sp.skip_token(SP_FACTOR, TT_BINOP, O_AND) == PS_NORMAL) {
        if (nextencryptionword(sp) != ENCRYPTION_PASSWORD || sp.parseexp(true, false, &password) != PS_NORMAL)
            return KXE_parseerror(PE_ENCRYPTION_NOWITH, sp);
    }
    return getit(sp, it);
}

Exec_stat KXRsaOp::exec(KXExecPoint &ep)
{
    KXU_setresult(nullptr);
    std::string keybytes, pass;
    if (!evalbytes(ep, key, keybytes) || (password != nullptr && !evalbytes(ep, password, pass)))
        return KXE_execerror(EE_OPEN_BADNAME, line, column);
    if (data->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_READ_BADAT, line, column);
    const KXString &bytes = ep.getsvalue();
    char *out = nullptr;
    uint32_t outlen = 0;
    if (RSAUTL(mode, bytes.getstring(), bytes.getlength(), out, outlen, keybytes.data(),
               uint32_t(keybytes.size()), keytype, password != nullptr ? pass.c_str() : nullptr))
        return putoutput(ep, it, out, outlen);
    setlibraryerror();
    return ES_NORMAL;
}
