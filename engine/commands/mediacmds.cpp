// play and prepare: the statement's words, the audio path through the process's sound channel,
// and the video path through player controls.
#include "mediacmds.h"

#include "audioclip.h"
#include "chunk.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "keywords.h"
#include "messagenames.h"
#include "objectcontext.h"
#include "paths.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "variable.h"

#include <cstring>

KXMM::~KXMM()
{
    delete clip;
    delete tempo;
    delete notes;
    delete location;
    delete options;
    delete stack;
}

Parse_stat KXMM::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    const LT *te = nullptr;
    // The leading words, in their order, each at most once.
    int last = 0;
    for (;;) {
        if (sp.next(type) != PS_NORMAL)
            break;
        int order = 0;
        if (sp.lookup(SP_PLAY, te) == PS_NORMAL) {
            switch (te->which) {
            case PLAY_STEP:
                order = 1;
                break;
            case PLAY_PAUSE:
                order = 2;
                break;
            case PLAY_RESUME:
                order = 3;
                break;
            case PLAY_STOP:
                order = 4;
                break;
            case PLAY_AUDIOCLIP:
                order = 5;
                break;
            case PLAY_VIDEOCLIP:
                order = 6;
                break;
            case PLAY_PLAYER:
                order = 8;
                break;
            default:
                break;
            }
        } else if (sp.lookup(SP_FACTOR, te) == PS_NORMAL) {
            if (te->type == TT_CHUNK && (te->which == CT_BACKGROUND || te->which == CT_CARD))
                order = 7;
            else if (te->type == TT_PROPERTY && te->which == P_ID)
                order = 9;
            else if (te->type == TT_CHUNK && te->which == CT_URL)
                order = 10;
        }
        if (order == 0 || order <= last) {
            sp.backup();
            break;
        }
        last = order;
        switch (order) {
        case 1:
            // step [forward | back]: video.
            videoclip = true;
            if (sp.skip_token(SP_PLAY, TT_UNDEFINED, PLAY_BACK) == PS_NORMAL)
                stepback = true;
            else {
                sp.skip_token(SP_PLAY, TT_UNDEFINED, PLAY_FORWARD);
                stepforward = true;
            }
            break;
        case 2:
            pause = true;
            break;
        case 4:
            stop = true;
            break;
        case 5:
            audioclip = true;
            break;
        case 6:
            videoclip = true;
            break;
        case 7:
            ptype = Chunk_term(te->which);
            break;
        case 8:
            player = true;
            break;
        case 9:
            etype = CT_ID;
            break;
        default:
            break;
        }
        // stop alone stops the sound: nothing else is read.
        if (order == 4) {
            Parse_stat stat = sp.next(type);
            bool more = false;
            if (stat == PS_NORMAL) {
                more = sp.lookup(SP_PLAY, te) == PS_NORMAL &&
                       (te->which == PLAY_VIDEOCLIP || te->which == PLAY_PLAYER);
                sp.backup();
            }
            if (!more)
                return PS_NORMAL;
        }
    }
    if (!audioclip && !videoclip && !player)
        audioclip = true;

    Parse_stat stat = sp.next(type);
    if (stat != PS_NORMAL) {
        if (stat == PS_ERROR)
            return PS_ERROR;
        if (stepforward || stepback || stop)
            return PS_NORMAL;
        return KXE_parseerror(PE_PLAY_BADCLIP, sp);
    }
    sp.backup();
    if (sp.parseexp(false, true, &clip) != PS_NORMAL)
        return KXE_parseerror(PE_PLAY_BADCLIP, sp);

    if (sp.skip_token(SP_FACTOR, TT_OF) == PS_NORMAL) {
        stack = new KXChunk(0);
        if (stack->parse(sp, false) != PS_NORMAL)
            return KXE_parseerror(PE_PLAY_BADSTACK, sp);
    }
    if (sp.skip_token(SP_PLAY, TT_UNDEFINED, PLAY_LOOPING) == PS_NORMAL)
        looping = true;
    if (videoclip || player) {
        if (sp.skip_token(SP_FACTOR, TT_PREP, PT_AT) == PS_NORMAL)
            if (sp.parseexp(false, true, &location) != PS_NORMAL)
                return KXE_parseerror(PE_PLAY_BADLOC, sp);
        if (sp.skip_token(SP_PLAY, TT_UNDEFINED, PLAY_OPTIONS) == PS_NORMAL)
            if (sp.parseexp(false, true, &options) != PS_NORMAL)
                return KXE_parseerror(PE_PLAY_BADOPTIONS, sp);
        return PS_NORMAL;
    }
    if (sp.skip_token(SP_PLAY, TT_UNDEFINED, PLAY_TEMPO) == PS_NORMAL)
        if (sp.parseexp(false, true, &tempo) != PS_NORMAL)
            return KXE_parseerror(PE_PLAY_BADTEMPO, sp);
    // The notes: whatever expression is left on the line.
    if (sp.next(type) == PS_NORMAL) {
        sp.backup();
        if (sp.parseexp(false, true, &notes) != PS_NORMAL)
            return KXE_parseerror(PE_PLAY_BADTEMPO, sp);
    }
    return PS_NORMAL;
}

Exec_stat KXMM::exec(KXExecPoint &ep)
{
    KXresult->value.assign_empty();
    if (audioclip)
        KXU_play_stop();
    if (clip == nullptr) {
        if (videoclip || player)
            return execplayers(ep);
        return ES_NORMAL;
    }
    KXStack *sptr = KXdefaultstackptr;
    if (stack != nullptr) {
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        if (stack->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr ||
            optr->getstack() == nullptr)
            return KXE_execerror(EE_PLAY_BADCLIP, line, column);
        sptr = optr->getstack();
    }
    if (clip->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_PLAY_BADCLIP, line, column);
    ep.tos();
    const KXString &value = ep.getsvalue();
    std::string text(value.getstring(), value.getlength());
    if (!videoclip && !player)
        return playaudio(ep, sptr, text);
    return playvideo(ep, sptr, text);
}

Exec_stat KXMM::playaudio(KXExecPoint &ep, KXStack *sptr, const std::string &text)
{
    if (KXtemplateaudio != nullptr && !KXtemplateaudio->issupported()) {
        KXresult->value.assign_string(KXString("no sound support"));
        return ES_NORMAL;
    }
    KXString name(text.data(), uint32_t(text.size()));
    KXAudioClip *ac = nullptr;
    if (sptr != nullptr) {
        ac = static_cast<KXAudioClip *>(sptr->getAV(etype, name, CT_AUDIO_CLIP));
        if (ac == nullptr)
            ac = static_cast<KXAudioClip *>(sptr->getobjname(CT_AUDIO_CLIP, name));
    }
    if (ac == nullptr) {
        IO_header *stream = nullptr;
        if (text.find('\0') == std::string::npos && KXS_exists(text.c_str(), true))
            stream = KXS_open(text.c_str(), "rb", false, false, 0);
        if (stream == nullptr) {
            ep.setsvalue(name);
            KXU_geturl(ep);
            ep.tos();
            const KXString &data = ep.getsvalue();
            if (data.getlength() == 0) {
                KXresult->value.assign_string(KXString("no data in audioClip"));
                return ES_NORMAL;
            }
            stream = KXS_fakeopen(data.getstring(), data.getlength());
        }
        ac = new KXAudioClip;
        ac->setdisposable();
        KXacptr = ac;
        bool imported = ac->import(text.c_str(), stream);
        KXS_close(stream);
        if (!imported) {
            KXresult->value.assign_string(KXString("error reading audioClip"));
            KXacptr = nullptr;
            delete ac;
            return ES_NORMAL;
        }
    }
    KXacptr = ac;
    KXAudioClip::setlooping(looping);
    KXU_play();
    // A clip that ended at once (no sound channel) is no longer the playing one and needs no
    // poll; a disposable one has already gone.
    if (KXacptr == ac && KXeventloop != nullptr)
        KXeventloop->addtimer(ac, KXM_internal, looping ? 16 : 1000);
    return ES_NORMAL;
}

Exec_stat KXMM::execplayers(KXExecPoint &)
{
    return ES_NORMAL;
}

Exec_stat KXMM::playvideo(KXExecPoint &, KXStack *, const std::string &)
{
    if (pause || stepforward || stepback || stop)
        KXresult->value.assign_string(KXString("videoClip is not playing"));
    return ES_NORMAL;
}
