// The audio clip's life and properties: copying, deleting and pasting a clip, and its play
// loudness, play destination and size.
#include "audioclip.h"

#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "proptable.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"

bool KXAudioClip::supported = false;

KXAudioClip::KXAudioClip(const KXAudioClip &source)
    : KXObject(source), data(source.data), encoding(source.encoding), channels(source.channels),
      samplebytes(source.samplebytes), samplerate(source.samplerate), playloudness(source.playloudness)
{
}

KXAudioClip::~KXAudioClip()
{
    // Nothing sounds yet; the clip that would be playing must not outlive itself.
    if (KXacptr == this)
        KXacptr = nullptr;
}

bool KXAudioClip::del()
{
    KXStack *stack = getstack();
    if (stack != nullptr)
        stack->removeaclip(this);
    return true;
}

void KXAudioClip::paste()
{
    if (KXdefaultstackptr != nullptr)
        KXdefaultstackptr->appendaclip(this);
}

struct KXAudioClipProps {
    static KXAudioClip &me(KXPropCall &c) { return c.as<KXAudioClip>(); }

    // The template clip answers the process's loudness, the system's output volume: none can be
    // read without a sound service, which reads as 0.
    static void readsystemloudness(KXAudioClip &clip)
    {
        if (&clip == KXtemplateaudio && !KXAudioClip::issupported())
            clip.playloudness = 0;
    }

    static Exec_stat get_playloudness(KXPropCall &c)
    {
        readsystemloudness(me(c));
        c.ep.setuint(me(c).playloudness);
        return ES_NORMAL;
    }

    // A 16-bit integer: above 100 is 100 and below 1 is 0; the record carries any value but 100.
    static Exec_stat set_playloudness(KXPropCall &c)
    {
        KXAudioClip &clip = me(c);
        int16_t n;
        if (!KXU_stoi2(KXP_valueof(c.ep), n)) {
            KXE_execerror(EE_AUDIOCLIP_BADLOUDNESS, 0, 0);
            return ES_ERROR;
        }
        clip.playloudness = n > 100 ? 100 : n < 1 ? 0 : uint16_t(n);
        clip.setflag(clip.playloudness != 100, F_AC_LOUDNESS);
        return ES_NORMAL;
    }

    static Exec_stat get_playdestination(KXPropCall &c)
    {
        readsystemloudness(me(c));
        c.ep.setsvalue(KXString(me(c).getflag(F_AC_EXTERNAL) ? "external" : "internal"));
        return ES_NORMAL;
    }

    static Exec_stat set_playdestination(KXPropCall &c)
    {
        me(c).setflag(KXP_valueof(c.ep).equalnocase(KXString("external")), F_AC_EXTERNAL);
        return ES_NORMAL;
    }

    static Exec_stat get_size(KXPropCall &c)
    {
        c.ep.setuint(me(c).getdatasize());
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXAudioClipProps::table()
{
    static const KXPropRow rows[] = {
        KXP_rules("playloudness", P_PLAYLOUDNESS, get_playloudness, set_playloudness),
        KXP_rules("playdestination", P_PLAYDESTINATION, get_playdestination, set_playdestination),
        {"size", P_SIZE, PK_RULES, 0, 0, 0, 0, 0, get_size, KXP_pass},
    };
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

const KXPropTable &KXAudioClip::proptable() const
{
    return KXAudioClipProps::table();
}
