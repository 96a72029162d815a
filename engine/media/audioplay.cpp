// Playing an audio clip through the process's one sound channel: opening the channel with
// playable samples, the playback poll, stopping, and the engine's play routines (KXU_play,
// KXU_play_stop, KXU_play_message) over the clip now playing (KXacptr).
#include "audioclip.h"

#include "audioout.h"
#include "card.h"
#include "eventloop.h"
#include "messagenames.h"
#include "osservices.h"
#include "parameter.h"
#include "scriptcontext.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "variable.h"

#include <cstring>

bool KXAudioClip::sounding = false;
bool KXAudioClip::looping = false;
KXStack *KXAudioClip::mstack = nullptr;

void KXAudioClip::init()
{
    supported = true;
    KXAO_output();
}

double KXAudioClip::duration() const
{
    double rate = double(channels) * samplerate * samplebytes;
    return rate == 0.0 ? 0.0 : double(data.size()) / rate;
}

bool KXAudioClip::open_audio()
{
    if (sounding)
        return true;
    // Only unsigned 8-bit and signed big-endian 16-bit samples are played.
    if (encoding == AC_MULAW)
        convert_mulawtoulin8();
    else if (encoding == AC_UNSIGNED_LINEAR && samplebytes == 2)
        convert_ulintoslin();
    else if (encoding == AC_SIGNED_LINEAR && samplebytes == 1)
        convert_slintoulin();
    if (!KXAO_output()->start(reinterpret_cast<const uint8_t *>(data.data()), data.size(), channels,
                              samplerate, samplebytes, playloudness))
        return false;
    sounding = true;
    return true;
}

bool KXAudioClip::play()
{
    if (open_audio()) {
        if (mstack == nullptr)
            mstack = KXdefaultstackptr;
        KXAudioOutput *out = KXAO_output();
        if (out->busy())
            return true;
        if (looping) {
            sounding = false;
            if (open_audio())
                return true;
        }
        stop(false);
        return false;
    }
    // No channel: the clip counts as played, and its end is announced when it would have come.
    KXCard *card = KXdefaultstackptr != nullptr ? KXdefaultstackptr->getcurcard() : nullptr;
    if (card != nullptr && KXeventloop != nullptr) {
        const char *mine = getname() != nullptr ? getname() : "";
        KXParameter *param = new KXParameter;
        param->value.assign_string(KXString(mine, uint32_t(strlen(mine))));
        char *message = new char[strlen(KXM_play_stopped) + 1];
        strcpy(message, KXM_play_stopped);
        // Queueing a message leaves its id in the result; playing a sound does not.
        KXVariableValue keep;
        if (KXresult != nullptr)
            keep.exchange(KXresult->value);
        KXeventloop->addmessage(card, message, KXS_time() + duration(), param);
        if (KXresult != nullptr)
            KXresult->value.exchange(keep);
    }
    return false;
}

void KXAudioClip::stop(bool)
{
    if (KXeventloop != nullptr)
        KXeventloop->cancelmessageobject(this, nullptr);
    if (sounding) {
        KXAO_output()->stop();
        sounding = false;
    }
}

void KXAudioClip::timer(const char *mess, KXParameter *params)
{
    if (mess != KXM_internal) {
        KXObject::timer(mess, params);
        return;
    }
    if (KXacptr != this)
        return;
    if (play()) {
        if (KXeventloop != nullptr)
            KXeventloop->addtimer(this, KXM_internal, looping ? 16 : 1000);
        return;
    }
    KXU_play_message();
}

bool KXU_play()
{
    if (KXacptr == nullptr)
        return false;
    if (!KXacptr->play())
        KXU_play_message();
    return true;
}

void KXU_play_stop()
{
    if (KXacptr == nullptr)
        return;
    KXacptr->stop(false);
    KXU_play_message();
}

void KXU_playeffectsound(KXStack *stack, const char *sound)
{
    KXString name(sound);
    KXAudioClip *clip = static_cast<KXAudioClip *>(stack->getobjname(CT_AUDIO_CLIP, name));
    if (clip == nullptr) {
        // While file access is off only the stack's own clips sound.
        if (KXnofiles)
            return;
        IO_header *stream = KXS_open(sound, "rb", false, false, 0);
        if (stream == nullptr)
            return;
        clip = new KXAudioClip;
        clip->setdisposable();
        bool imported = clip->import(sound, stream);
        KXS_close(stream);
        if (!imported) {
            delete clip;
            return;
        }
    }
    KXU_play_stop();
    KXacptr = clip;
    KXU_play();
    if (KXacptr == clip && KXeventloop != nullptr)
        KXeventloop->addtimer(clip, KXM_internal, 1000);
}

void KXU_play_message()
{
    KXAudioClip *clip = KXacptr;
    KXacptr = nullptr;
    if (clip == nullptr)
        return;
    // The stack that started the sound, open in a window or not (the script file's own stack is
    // on no open-stack list), gets the message on its current card.
    KXStack *stack = KXAudioClip::takestack();
    if (stack != nullptr && stack->getcurcard() != nullptr) {
        const char *name = clip->getname() != nullptr ? clip->getname() : "";
        stack->getcurcard()->message(KXM_play_stopped, KXString(name, uint32_t(strlen(name))));
    }
    if (clip->isdisposable()) {
        clip->stop(false);
        clip->appendto(KXtodelete);
    }
}
