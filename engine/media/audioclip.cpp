// The audio clip's life and properties: copying, deleting and pasting a clip, and its play
// loudness, play destination and size.
#include "audioclip.h"

#include "audioout.h"
#include "error.h"
#include "execpoint.h"
#include "numconv.h"
#include "proptable.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"

// The process always has a sound channel: a device, or the null output whose sounds end after
// their computed time.
bool KXAudioClip::supported = true;

KXAudioClip::KXAudioClip(const KXAudioClip &source)
    : KXObject(source), data(source.data), encoding(source.encoding), channels(source.channels),
      samplebytes(source.samplebytes), samplerate(source.samplerate), playloudness(source.playloudness)
{
}

KXAudioClip::~KXAudioClip()
{
    // The clip now playing is stopped first.
    if (KXacptr == this) {
        stop(false);
        KXacptr = nullptr;
    }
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

    // The template clip answers the process's loudness, the system's output volume: the mean of
    // its two 0..255 halves as 0..100 (0 without sound).
    static void readsystemloudness(KXAudioClip &clip)
    {
        if (&clip != KXtemplateaudio)
            return;
        if (!KXAudioClip::issupported()) {
            clip.playloudness = 0;
            return;
        }
        uint32_t v = KXAO_output()->getvolume();
        clip.playloudness = uint16_t(((v >> 16) + (v & 0xFFFF)) * 50 / 255);
    }

    // Setting the template's loudness or destination sets the system volume to it.
    static void writesystemloudness(KXAudioClip &clip)
    {
        if (&clip != KXtemplateaudio || !KXAudioClip::issupported())
            return;
        uint32_t v = uint32_t(clip.playloudness) * 255 / 100;
        KXAO_output()->setvolume(v + v * 65536);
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
        writesystemloudness(clip);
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
        writesystemloudness(me(c));
        return ES_NORMAL;
    }

    static const KXPropTable &table();
};

const KXPropTable &KXAudioClipProps::table()
{
    static const KXPropRow rows[] = {
        KXP_rules("playloudness", P_PLAYLOUDNESS, get_playloudness, set_playloudness),
        KXP_rules("playdestination", P_PLAYDESTINATION, get_playdestination, set_playdestination),
        KXP_result<&KXAudioClip::getdatasize>("size", P_SIZE, KXP_pass),
    };
    static const KXPropTable table(rows, &KXObject::objectproperties());
    return table;
}

const KXPropTable &KXAudioClip::proptable() const
{
    return KXAudioClipProps::table();
}

KXObject *KXAudioClip::copyclip() const
{
    return new KXAudioClip(*this);
}
