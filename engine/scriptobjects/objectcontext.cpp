// The parts of the script context that reach objects: URL containers (local files, or the
// getURL and putURL handlers of the running object) and choosing the tool.

#include "objectcontext.h"

#include "error.h"
#include "execpoint.h"
#include "field.h"
#include "globalprops.h"
#include "globalsettings.h"
#include "image.h"
#include "messagenames.h"
#include "object.h"
#include "parameter.h"
#include "paths.h"
#include "resources.h"
#include "scriptcontext.h"
#include "sellist.h"
#include "stack.h"
#include "stacklist.h"
#include "startup.h"
#include "stream.h"
#include "undolist.h"
#include "variable.h"

#include <cstring>
#include <new>
#include <string>

// ---------------------------------------------------------------------------------------------
// URL containers: local files, and the script handlers of "getURL" and "putURL".

namespace
{

void clearresult()
{
    if (KXresult != nullptr)
        KXresult->value.clear();
}

// Reads a whole file into the exec point. A text file has its line endings made internal (CR LF
// and a lone CR become LF) and NUL bytes become spaces. Failures go to the result.
void loadfile(KXExecPoint &ep, const std::string &path, bool binary)
{
    // A path with a NUL byte in it names no file (cut at the NUL it would name another).
    if (KXnofiles || path.find('\0') != std::string::npos) {
        ep.clear();
        KXU_setresult("can't open file");
        return;
    }
    IO_header *stream = KXS_open(path.c_str(), "rb", false, false, 0);
    if (stream == nullptr) {
        ep.clear();
        KXU_setresult("can't open file");
        return;
    }
    uint64_t size = KXS_fsize(stream);
    if (size > UINT32_MAX - 1) {
        KXS_close(stream);
        ep.clear();
        KXU_setresult("can't create data buffer");
        return;
    }
    uint32_t length = uint32_t(size);
    char *buffer = new (std::nothrow) char[length + 1];
    if (buffer == nullptr) {
        KXS_close(stream);
        ep.clear();
        KXU_setresult("can't create data buffer");
        return;
    }
    KXS_largebuffer(buffer, length);
    uint32_t count = length;
    IO_stat stat = length != 0 ? KXS_read(buffer, 1, count, stream) : IO_NORMAL;
    KXS_close(stream);
    if (stat != IO_NORMAL || count != length) {
        delete[] buffer;
        ep.clear();
        KXU_setresult("error reading file");
        return;
    }
    ep.grabbuffer(buffer, length);
    if (!binary)
        ep.texttobinary();
    clearresult();
}

// Writes the exec point's bytes as the whole file (emptied first). Text is written with the
// line feeds it holds, the line ending of this system. Failures go to the result.
void savefile(const std::string &path, KXExecPoint &data)
{
    if (KXnofiles) {
        KXU_setresult("can't open file");
        return;
    }
    if (data.getformat() == VF_ARRAY) {
        data.clear();
    } else if (data.tos() != ES_NORMAL) {
        KXU_setresult("error writing file");
        return;
    }
    char *resolved =
        path.empty() || path.find('\0') != std::string::npos ? nullptr : KXS_resolvepath(path.c_str());
    if (resolved == nullptr) {
        KXU_setresult("bad path");
        return;
    }
    delete[] resolved;
    IO_header *stream = KXS_open(path.c_str(), "wb", false, false, 0);
    if (stream == nullptr) {
        KXU_setresult("can't open file");
        return;
    }
    const KXString &bytes = data.getsvalue();
    IO_stat stat = IO_NORMAL;
    if (bytes.length != 0)
        stat = KXS_write(bytes.sptr, 1, bytes.length, stream);
    IO_stat closed = KXS_close(stream);
    if (stat != IO_NORMAL || closed != IO_NORMAL)
        KXU_setresult("error writing file");
    else
        clearresult();
}

// Reads a file's whole resource fork into the exec point as bytes.
void loadresfile(KXExecPoint &ep, const std::string &path)
{
    std::string bytes;
    const char *error = KXnofiles ? "can't open file" : KXS_loadresfile(path, bytes);
    if (error != nullptr) {
        ep.clear();
        KXU_setresult(error);
        return;
    }
    if (bytes.size() > UINT32_MAX - 1 || ep.copysvalue(bytes.data(), uint32_t(bytes.size())) != ES_NORMAL) {
        ep.clear();
        KXU_setresult("can't create data buffer");
        return;
    }
    clearresult();
}

// Replaces a file's whole resource fork with the exec point's bytes.
void saveresfile(const std::string &path, KXExecPoint &data)
{
    if (KXnofiles) {
        KXU_setresult("can't open file");
        return;
    }
    std::string bytes;
    if (data.getformat() != VF_ARRAY && data.getformat() != VF_UNDEFINED) {
        if (data.tos() != ES_NORMAL) {
            KXU_setresult("error writing file");
            return;
        }
        bytes.assign(data.getsvalue().sptr != nullptr ? data.getsvalue().sptr : "", data.getsvalue().length);
    }
    const char *error = KXS_saveresfile(path, bytes);
    if (error != nullptr)
        KXU_setresult(error);
    else
        clearresult();
}

} // namespace

void KXU_geturl(KXExecPoint &ep)
{
    if (ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL)
        return;
    std::string url = ep.textcopy();
    KXString path;
    switch (KXU_urlkind(KXString(url.data(), uint32_t(url.size())), false, path)) {
    case UK_FILE:
        loadfile(ep, std::string(path.sptr, path.length), false);
        return;
    case UK_BINFILE:
        loadfile(ep, std::string(path.sptr, path.length), true);
        return;
    case UK_RESFILE:
        loadresfile(ep, std::string(path.sptr, path.length));
        return;
    case UK_NONE:
        return;
    case UK_HANDLER:
        break;
    }
    KXObject *object = ep.getobject();
    if (object != nullptr) {
        KXParameter *param = KXParameter::newtext(KXString(url.data(), uint32_t(url.size())));
        bool oldlock = KXlockmessages;
        KXlockmessages = false;
        object->message(KXM_get_url, param, true, true);
        KXlockmessages = oldlock;
        KXParameter::deletelist(param);
    }
    if (KXurlresult != nullptr)
        KXurlresult->value.fetch(ep);
    else
        ep.setempty();
}

void KXU_puturl(KXExecPoint &urlep, KXExecPoint &dataep)
{
    if (urlep.getformat() == VF_ARRAY || urlep.tos() != ES_NORMAL)
        return;
    std::string url = urlep.textcopy();
    KXString path;
    switch (KXU_urlkind(KXString(url.data(), uint32_t(url.size())), true, path)) {
    case UK_FILE:
    case UK_BINFILE:
        savefile(std::string(path.sptr, path.length), dataep);
        return;
    case UK_RESFILE:
        saveresfile(std::string(path.sptr, path.length), dataep);
        return;
    case UK_NONE:
    case UK_HANDLER:
        break;
    }
    KXObject *object = urlep.getobject();
    if (object == nullptr)
        return;
    KXParameter *data = new (std::nothrow) KXParameter;
    if (data == nullptr)
        return;
    data->value.assign(dataep);
    data->next = KXParameter::newtext(KXString(url.data(), uint32_t(url.size())));
    bool oldlock = KXlockmessages;
    KXlockmessages = false;
    object->message(KXM_put_url, data, false, true);
    KXlockmessages = oldlock;
    KXParameter::deletelist(data);
}

// ---------------------------------------------------------------------------------------------
// The current tool.

Exec_stat KXU_choose_tool(KXExecPoint &ep, Tool tool, uint16_t line, uint16_t column)
{
    KXoldtool = KXcurtool;
    if (int(tool) < 0 || int(tool) >= KX_NTOOLS)
        tool = T_UNDEFINED;
    if (tool != T_UNDEFINED) {
        ep.setsvalue(KXString(KXtoolnames[tool]));
    } else {
        if (ep.getformat() == VF_ARRAY || ep.tos() != ES_NORMAL || !KXU_findtool(ep.getsvalue(), tool)) {
            KXE_execerror(EE_CHOOSE_BADTOOL, line, column, ep.textvalue());
            return ES_ERROR;
        }
    }
    if (tool == KXcurtool)
        return ES_NORMAL;
    // A paint action under way ends as on release; a paint selection ends unless the tool is
    // select.
    if (KXeditingimage != nullptr)
        KXeditingimage->canceldraw();
    KXcurtool = tool;
    if (KXundos != nullptr)
        KXundos->freestate();
    if (tool != T_SELECT && KXactiveimage != nullptr)
        KXactiveimage->endsel();
    if (tool != T_POINTER && KXselected != nullptr)
        KXselected->clear(true);
    // A field that keeps the text focus where the tool is no longer browse loses it with its
    // stack.
    if (KXactivefield != nullptr) {
        KXStack *fieldstack = KXactivefield->getstack();
        if (fieldstack != nullptr && fieldstack->gettool(KXactivefield) != T_BROWSE)
            fieldstack->kunfocus();
    }
    KXStack *stack = ep.getobject() != nullptr ? ep.getobject()->getstack() : nullptr;
    if (stack != nullptr)
        stack->resetcursor(true);
    if (tool == T_BROWSE && KXstacks != nullptr)
        KXstacks->restartidle();
    if (KXtopstackptr != nullptr)
        KXtopstackptr->updatemenubar();
    if (ep.getobject() != nullptr)
        ep.getobject()->message(KXM_new_tool, KXString(KXtoolnames[tool]));
    return ES_NORMAL;
}

namespace
{

// The data of a URL an image's fileName names: fetched with the default stack as the running
// object; nothing when the fetch leaves a result or gives the text back unchanged.
bool fetchimageurl(const std::string &url, std::string &data)
{
    KXExecPoint ep(KXdefaultstackptr);
    ep.copysvalue(url.data(), uint32_t(url.size()));
    KXresult->value.clear();
    KXU_geturl(ep);
    ep.tos();
    data = ep.getsvalue().tostd();
    const KXVariableValue &result = KXresult->value;
    bool failed =
        !(result.isundefined() || (result.getformat() != VF_NUMBER && result.getsvalue().getlength() == 0)) ||
        data == url;
    KXresult->value.clear();
    if (failed)
        data.clear();
    return !failed;
}

// The paint tools of images read the global paint settings through here.
void paintsettings(KXPaintSettings &s)
{
    auto rgb = [](const KXColor &c) {
        return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
    };
    s.pen = rgb(KXpencolor);
    s.brush = rgb(KXbrushcolor);
    s.linesize = KXlinesize;
    s.roundends = KXroundends;
    s.dashes.assign(KXdashes, KXdashes == nullptr ? KXdashes : KXdashes + KXndashes);
    s.filled = KXfilled;
    s.centered = KXcentered;
    s.slices = KXslices;
    s.polysides = KXpolysides;
    s.roundradius = KXroundradius;
    s.startangle = KXstartangle;
    s.arcangle = KXarcangle;
    s.format = KXpaintcompression;
    s.quality = KXjpegquality;
}

// Images of the object layer fetch their URLs and read the paint settings through here.
const bool imageurls = (KXI_fetchurl = fetchimageurl, KXI_paintsettings = paintsettings, true);

} // namespace
