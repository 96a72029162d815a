// The video clip's life and properties: copying, deleting and pasting a clip, and its size,
// dontRefresh, frame rate, scale and text (the movie's bytes).
#include "videoclip.h"

#include "error.h"
#include "execpoint.h"
#include "files.h"
#include "folders.h"
#include "numconv.h"
#include "proptable.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"

#include <cstring>

KXVideoClip::KXVideoClip(const KXVideoClip &source)
    : KXObject(source), scale(source.scale), framerate(source.framerate), moviedata(source.moviedata)
{
}

KXVideoClip::~KXVideoClip() = default;

bool KXVideoClip::import(const char *name, IO_header *stream)
{
    const char *slash = name != nullptr ? strrchr(name, '/') : nullptr;
    setname_cstring(slash != nullptr ? slash + 1 : (name != nullptr ? name : ""));
    uint64_t size = KXS_fsize(stream);
    if (size > 0xFFFFFFFFu)
        return false;
    std::string bytes(size_t(size), '\0');
    uint32_t count = uint32_t(size);
    if (size != 0 && KXS_read(&bytes[0], 1, count, stream) != IO_NORMAL)
        return false;
    bytes.resize(count);
    moviedata = std::move(bytes);
    return true;
}

char *KXVideoClip::getfile()
{
    // While file access is off no file is written, a temporary one neither.
    if (moviedata.empty() || KXnofiles)
        return nullptr;
    std::string made;
    IO_header *stream = KXS_createtemp(made);
    if (stream == nullptr)
        return nullptr;
    char *path = new char[made.size() + 1];
    memcpy(path, made.c_str(), made.size() + 1);
    IO_stat stat = KXS_write(moviedata.data(), 1, uint32_t(moviedata.size()), stream);
    if (KXS_close(stream) != IO_NORMAL)
        stat = IO_ERROR;
    if (stat != IO_NORMAL) {
        KXS_unlink(path);
        delete[] path;
        return nullptr;
    }
    return path;
}

bool KXVideoClip::del()
{
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->removevclip(this);
    return true;
}

void KXVideoClip::paste()
{
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->appendvclip(this);
}

struct KXVideoClipProps {
    static const KXPropTable &table();
};

const KXPropTable &KXVideoClipProps::table()
{
    static const KXPropRow rows[] = {
        KXP_result<&KXVideoClip::getmoviesize>("size", P_SIZE, KXP_pass),
        KXP_flag("dontrefresh", P_DONTREFRESH, PK_FLAG, F_VC_DONTREFRESH, EE_OBJECT_NAB),
        // Empty forgets the frame rate; otherwise an unsigned 16-bit integer, kept in the record.
        KXP_optional<&KXVideoClip::framerate>("framerate", P_FRAMERATE, F_VC_FRAMERATE, EE_OBJECT_NAN),
        // A scale once set is kept and saved, as a 32-bit number of 65535ths: a number past
        // what that holds (or no number, or an infinity) is refused.
        KXP_within(KXP_marked<&KXVideoClip::scale>("scale", P_SCALE, F_VC_SCALE, EE_OBJECT_NAN), -32768.0,
                   32768.0),
        KXP_member<&KXVideoClip::moviedata>("text", P_TEXT),
    };
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

const KXPropTable &KXVideoClip::proptable() const
{
    return KXVideoClipProps::table();
}

KXObject *KXVideoClip::copyclip() const
{
    return new KXVideoClip(*this);
}
