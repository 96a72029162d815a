// delete and rename: parse and execution, and the text copies that create, delete and rename
// share.

#include "delete.h"

#include "lifeservices.h"

#include "chunk.h"
#include "error.h"
#include "execpoint.h"
#include "expression.h"
#include "field.h"
#include "files.h"
#include "handler.h"
#include "image.h"
#include "keywords.h"
#include "messagenames.h"
#include "object.h"
#include "openfiles.h"
#include "parameter.h"
#include "paths.h"
#include "resources.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "sellist.h"
#include "startup.h"
#include "targetlist.h"
#include "util.h"
#include "variable.h"
#include "varref.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// Texts and paths

char *KXL_copypath(KXExecPoint &ep)
{
    char *text = KXU_newcopy(ep.textvalue());
    if (strlen(text) != ep.textvalue().length)
        text[0] = '\0';
    return text;
}

// ---------------------------------------------------------------------------------------------
// delete

namespace
{

const char CANT_DELETE[] = "can't delete that file";

// Whether the text begins with the scheme (compared without regard to case) and is longer.
bool hasscheme(const KXString &text, const char *scheme)
{
    size_t n = strlen(scheme);
    return text.length > n && strncasecmp(text.sptr, scheme, n) == 0;
}

} // namespace

KXDelete::~KXDelete()
{
    delete path;
    deletetargets(&targets);
    delete var;
}

Parse_stat KXDelete::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_HANDLER, TT_VARIABLE) == PS_NORMAL) {
        Symbol_type type;
        KXHandler *h = sp.gethandler();
        if (sp.next(type) != PS_NORMAL || h == nullptr || h->findvar(sp.gettoken(), &var) != PS_NORMAL ||
            var == nullptr)
            return KXE_parseerror(PE_DELETE_BADVAR, sp);
        if (var->parsearray(sp) != PS_NORMAL)
            return PS_ERROR;
        return PS_NORMAL;
    }
    bool file = false;
    if (sp.skip_token(SP_OPEN, TT_UNDEFINED, OPEN_FILE) == PS_NORMAL)
        file = true;
    else if (sp.skip_token(SP_OPEN, TT_UNDEFINED, OPEN_FOLDER) == PS_NORMAL)
        directory = true;
    else if (sp.skip_token(SP_FACTOR, TT_CHUNK, CT_URL) == PS_NORMAL)
        url = true;
    if (file || directory || url) {
        if (sp.parseexp(false, true, &path) != PS_NORMAL)
            return KXE_parseerror(PE_DELETE_BADFILEEXP, sp);
        return PS_NORMAL;
    }

    // The targets; when they do not read as targets, the statement means the selection.
    Symbol_type type;
    if (sp.next(type) != PS_NORMAL)
        return PS_NORMAL;
    sp.backup();
    KXT_readoptionaltargets(*this, sp, targets, true);
    // An array element named without "variable" is deleted as an element.
    if (targets != nullptr && targets->next == nullptr && targets->destvar != nullptr &&
        targets->destvar->getdimensions() != 0 && !targets->istextchunk() &&
        targets->getrootvarref() == targets->destvar) {
        var = targets->destvar;
        targets->destvar = nullptr;
        deletetargets(&targets);
    }
    return PS_NORMAL;
}

Exec_stat KXDelete::exec(KXExecPoint &ep)
{
    if (var != nullptr)
        return var->dofree(ep);
    if (targets != nullptr) {
        for (KXChunk *t = targets; t != nullptr; t = t->next)
            if (t->del(ep) != ES_NORMAL)
                return KXE_execerror(EE_DELETE_NOOBJECT, line, column);
        return ES_NORMAL;
    }
    if (path == nullptr) {
        // The selection: a field's selected text, an image's selected pixels, or the selected
        // objects.
        if (KXactivefield != nullptr) {
            KXactivefield->deleteselection();
            return ES_NORMAL;
        }
        if (KXactiveimage != nullptr) {
            KXactiveimage->delimage();
            return ES_NORMAL;
        }
        if (KXselected != nullptr)
            KXselected->del();
        return ES_NORMAL;
    }
    if (url)
        return deleteurl(ep);
    return deletepath(ep);
}

Exec_stat KXDelete::deletepath(KXExecPoint &ep)
{
    if (KXnofiles || path->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_DELETE_BADFILEEXP, line, column);
    char *p = KXL_copypath(ep);
    bool done = false;
    // An alias whose target has gone is still a file that can be deleted.
    if (KXS_exists(p, !directory) || (!directory && KXS_islink(p))) {
        if (directory)
            done = KXS_rmdir(p);
        else {
            // A file the script has open is closed first.
            IO_closefile(p);
            done = KXS_unlink(p);
        }
    }
    delete[] p;
    if (done)
        KXresult->value.clear();
    else
        KXresult->value.assign_string(KXString(CANT_DELETE));
    return ES_NORMAL;
}

Exec_stat KXDelete::deleteurl(KXExecPoint &ep)
{
    if (path->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_DELETE_BADFILEEXP, line, column);
    KXString text = ep.getsvalue();
    size_t skip = 0;
    if (hasscheme(text, "file:"))
        skip = 5;
    else if (hasscheme(text, "binfile:"))
        skip = 8;
    if (skip != 0) {
        // With file access off a local URL stays as it is (the result says so).
        char *p = KXL_copypath(ep);
        bool done = !KXnofiles && KXS_unlink(p + (*p != '\0' ? skip : 0));
        delete[] p;
        if (done)
            KXresult->value.clear();
        else
            KXresult->value.assign_string(KXString(CANT_DELETE));
        return ES_NORMAL;
    }
    if (hasscheme(text, "resfile:")) {
        // The fork is replaced by an empty one.
        std::string path(text.sptr + 8, text.length - 8);
        const char *error = KXnofiles ? "can't open file" : KXS_saveresfile(path, std::string());
        if (error != nullptr)
            KXresult->value.assign_string(KXString(error));
        else
            KXresult->value.clear();
        return ES_NORMAL;
    }
    // Any other scheme is for a script library to serve, even with messages locked.
    bool oldlock = KXlockmessages;
    KXlockmessages = false;
    KXParameter *param = new KXParameter;
    param->set_argument(ep);
    KXObject *target = ep.getobject();
    if (target != nullptr)
        target->message(KXM_delete_url, param, false, true, false);
    KXParameter::deletelist(param);
    KXlockmessages = oldlock;
    if (KXurlresult != nullptr)
        KXurlresult->value.fetch(ep);
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// rename

KXRename::~KXRename()
{
    delete source;
    delete dest;
}

Parse_stat KXRename::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    if (sp.skip_token(SP_OPEN, TT_UNDEFINED, OPEN_FILE) != PS_NORMAL)
        sp.skip_token(SP_OPEN, TT_UNDEFINED, OPEN_FOLDER);
    if (sp.parseexp(false, true, &source) != PS_NORMAL)
        return KXE_parseerror(PE_RENAME_BADEXP, sp);
    if (sp.skip_token(SP_FACTOR, TT_TO, PT_TO) != PS_NORMAL)
        return KXE_parseerror(PE_RENAME_BADEXP, sp);
    if (sp.parseexp(false, true, &dest) != PS_NORMAL)
        return KXE_parseerror(PE_RENAME_BADEXP, sp);
    return PS_NORMAL;
}

Exec_stat KXRename::exec(KXExecPoint &ep)
{
    // With file access off nothing is renamed, as nothing is deleted.
    if (KXnofiles || source->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_RENAME_BADSOURCE, line, column);
    char *from = KXL_copypath(ep);
    if (dest->eval(ep) != ES_NORMAL) {
        delete[] from;
        return KXE_execerror(EE_RENAME_BADDEST, line, column);
    }
    char *to = KXL_copypath(ep);
    bool done = KXS_rename(from, to);
    delete[] from;
    delete[] to;
    if (done)
        KXresult->value.clear();
    else
        KXresult->value.assign_string(KXString("can't rename file"));
    return ES_NORMAL;
}
