// play and prepare: the statement's words, the audio path through the process's sound channel,
// and the video path through player controls.
#include "mediacmds.h"

#include "audioclip.h"
#include "card.h"
#include "chunk.h"
#include "error.h"
#include "eventloop.h"
#include "execpoint.h"
#include "expression.h"
#include "files.h"
#include "folders.h"
#include "keywords.h"
#include "messagenames.h"
#include "numconv.h"
#include "objectcontext.h"
#include "paths.h"
#include "player.h"
#include "processes.h"
#include "scriptcontext.h"
#include "scriptpoint.h"
#include "stack.h"
#include "startup.h"
#include "stream.h"
#include "variable.h"
#include "videoclip.h"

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

// Works in two phases. The loop collects the leading words into flags; then come the clip, an
// optional stack and looping. The rest of the line depends on the flags: a place and options for
// video and players, a tempo and notes for audio.
Parse_stat KXMM::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    Symbol_type type;
    const LT *te = nullptr;
    // The leading words, in their order, each at most once.
    int last = 0;
    // Every leading word has a rank, and the loop goes on while ranks rise. In "stop videoClip id
    // 5" the ranks are 4, 6 and 9, and 5 has none, so it is left for the clip expression. In
    // "videoClip audioClip" the second word ranks 5, below 6, so it is put back too.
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
            // Forward is the default: "forward" may be left out, and only "back" selects the other
            // direction. One of the two flags is set, never both.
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
            // te still holds the entry found in the factor table, so this records whether
            // background or card was written. playvideo passes it to getchild when it looks for a
            // player.
            ptype = Chunk_term(te->which);
            break;
        case 8:
            player = true;
            break;
        case 9:
            etype = CT_ID;
            break;
        // Resume and url set no flag. With no action flag set, actonplayer takes its resume
        // branch, and after url the expression that follows supplies the address.
        default:
            break;
        }
        // stop alone stops the sound: nothing else is read.
        if (order == 4) {
            // The next token is only looked at and goes back whichever it is. When it is videoClip
            // or player the loop carries on and reads it again under its own rank.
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
    // Audio is the default when no kind was named. Step never gets here without a kind, because it
    // has set videoclip itself.
    if (!audioclip && !videoclip && !player)
        audioclip = true;

    Parse_stat stat = sp.next(type);
    if (stat != PS_NORMAL) {
        if (stat == PS_ERROR)
            return PS_ERROR;
        // At the end of the line only step and stop are complete without a clip. A token that
        // could not be read has already returned as an error above.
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
        // Video and players end here, so tempo and notes stay unset for them, just as location and
        // options do for audio.
        return PS_NORMAL;
    }
    if (sp.skip_token(SP_PLAY, TT_UNDEFINED, PLAY_TEMPO) == PS_NORMAL)
        if (sp.parseexp(false, true, &tempo) != PS_NORMAL)
            return KXE_parseerror(PE_PLAY_BADTEMPO, sp);
    // The notes: whatever expression is left on the line.
    if (sp.next(type) == PS_NORMAL) {
        // The token only showed that something is left on the line, and the expression has to
        // start with it.
        sp.backup();
        if (sp.parseexp(false, true, &notes) != PS_NORMAL)
            return KXE_parseerror(PE_PLAY_BADTEMPO, sp);
    }
    return PS_NORMAL;
}

Exec_stat KXMM::exec(KXExecPoint &ep)
{
    // The result is cleared first so that text from an earlier command is not taken for this
    // one's. A clip that cannot be found, read or written is reported there while the statement
    // returns ES_NORMAL; expressions that fail to evaluate are execution errors.
    KXresult->value.assign_empty();
    // The sound that is playing stops before the new clip is evaluated, so it is gone even if that
    // evaluation fails.
    if (audioclip)
        KXU_play_stop();
    if (clip == nullptr) {
        // step, pause and stop alone act on the player started last.
        if (videoclip && KXplayers != nullptr)
            actonplayer(KXplayers);
        return ES_NORMAL;
    }
    KXStack *sptr = KXdefaultstackptr;
    if (stack != nullptr) {
        KXObject *optr = nullptr;
        uint32_t parid = 0;
        if (stack->getobj(ep, optr, parid, true) != ES_NORMAL || optr == nullptr ||
            optr->getstack() == nullptr)
            return KXE_execerror(EE_PLAY_BADCLIP, line, column);
        // The reference need not name a stack: any object that belongs to one will do, and its
        // stack is searched.
        sptr = optr->getstack();
    }
    if (clip->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_PLAY_BADCLIP, line, column);
    ep.tos();
    const KXString &value = ep.getsvalue();
    // The text is copied because ep is used again for the download, the location and the options.
    // The length is passed along, so NUL bytes inside the value survive.
    std::string text(value.getstring(), value.getlength());
    if (!videoclip && !player)
        return playaudio(ep, sptr, text);
    IO_cleanprocesses();
    return playvideo(ep, sptr, text);
}

// Looks for the sound in the stack first, then as a file, then as a URL. The first source that
// answers is used, and a sound from a file or URL is imported into a new disposable clip.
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
        // A NUL would cut the path short at c_str, and "a.wav", NUL, "x" would open a.wav. Such a
        // text is therefore not tried as a file.
        IO_header *stream = nullptr;
        // While file access is off a path is no file: only a URL can bring the sound.
        if (!KXnofiles && text.find('\0') == std::string::npos && KXS_exists(text.c_str(), true))
            stream = KXS_open(text.c_str(), "rb", false, false, 0);
        if (stream == nullptr) {
            // KXU_geturl takes the address from ep and leaves the data there. name refers to text
            // and not to ep, so it outlives the exchange.
            ep.setsvalue(name);
            KXU_geturl(ep);
            ep.tos();
            const KXString &data = ep.getsvalue();
            if (data.getlength() == 0) {
                KXresult->value.assign_string(KXString("no data in audioClip"));
                return ES_NORMAL;
            }
            // The downloaded bytes are presented as a stream, so import reads them just as it
            // reads a file.
            stream = KXS_fakeopen(data.getstring(), data.getlength());
        }
        ac = new KXAudioClip;
        ac->setdisposable();
        KXacptr = ac;
        bool imported = ac->import(text.c_str(), stream);
        // Closed before the outcome is examined, so success and failure need no separate close.
        KXS_close(stream);
        if (!imported) {
            KXresult->value.assign_string(KXString("error reading audioClip"));
            // KXacptr has pointed at this clip since before the import, and must be cleared or it
            // would be left pointing at deleted memory.
            KXacptr = nullptr;
            delete ac;
            return ES_NORMAL;
        }
    }
    KXacptr = ac;
    // The setting belongs to the class and not to a clip. It is written on each play, before the
    // sound starts, so looping from an earlier clip does not carry over.
    KXAudioClip::setlooping(looping);
    // A disposable clip may be deleted during this call. Afterwards ac may only be compared with
    // KXacptr until the two prove equal.
    KXU_play();
    // A clip that ended at once (no sound channel) is no longer the playing one and needs no
    // poll; a disposable one has already gone.
    if (KXacptr == ac && KXeventloop != nullptr)
        KXeventloop->addtimer(ac, KXM_internal, looping ? 16 : 1000);
    return ES_NORMAL;
}

// Carries out one action, chosen by the order of the tests. "pause stop videoClip" sets two flags
// and pauses, because pause is tested first. With prepare and no action flag nothing happens.
void KXMM::actonplayer(KXPlayer *p)
{
    if (pause) {
        p->playpause(true);
    } else if (stepforward) {
        p->playstepforward();
    } else if (stepback) {
        p->playstepback();
    } else if (stop) {
        // A player of the play command goes; any other only pauses.
        if (p->isdisposable())
            p->playstop();
        else
            p->playpause(true);
    } else if (!prepare) {
        // Resumes an open player; one that is not playing is not started.
        if (!p->playpause(false))
            p->playstop();
    }
}

// Acts on an existing player when one matches and makes a new one otherwise. The new player's
// movie comes from a clip in the stack, a file, or data written to a temporary file; then it is
// opened, placed and started or prepared.
Exec_stat KXMM::playvideo(KXExecPoint &ep, KXStack *sptr, const std::string &text)
{
    KXString name(text.data(), uint32_t(text.size()));
    KXCard *card = sptr != nullptr ? sptr->getcurcard() : nullptr;
    if (player) {
        KXControl *found = card != nullptr ? card->getchild(etype, name, CT_PLAYER, ptype) : nullptr;
        if (found != nullptr) {
            actonplayer(static_cast<KXPlayer *>(found));
            return ES_NORMAL;
        }
    } else {
        // A video clip that plays already: its player, by name or by altId.
        uint32_t id = 0;
        // When the text after id is not a number, byid is false while etype is still CT_ID. Both
        // arms of the match below are then false for every player, so the text is not compared
        // with names by mistake.
        bool byid = etype == CT_ID && KXU_stoui4(name, id);
        for (KXPlayer *p = KXplayers; p != nullptr; p = p->getnextplayer()) {
            bool match = byid ? p->getaltid() == id
                              : etype != CT_ID && p->getname() != nullptr &&
                                    KXString(p->getname(), uint32_t(strlen(p->getname()))).equalnocase(name);
            if (match) {
                // A player that was prepared earlier is still hidden and has to be shown when it
                // is played. Preparing it again leaves it hidden.
                if (!prepare && !p->getflag(F_VISIBLE)) {
                    p->setflag(true, F_VISIBLE);
                    p->redrawme(p->getrect(), false);
                }
                actonplayer(p);
                return ES_NORMAL;
            }
        }
    }
    if (pause || stepforward || stepback || stop) {
        KXresult->value.assign_string(KXString("videoClip is not playing"));
        return ES_NORMAL;
    }

    // A new player for the clip, the file or the data.
    std::string playername = text;
    char *file = nullptr;
    // Goes to setfilename together with the file. It becomes false only for a path the script
    // named, so that the user's own file is not treated as temporary.
    bool istemp = true;
    double scale = 1.0;
    bool dontrefresh = KXtemplatevideo != nullptr && KXtemplatevideo->getflag(F_VC_DONTREFRESH);
    KXVideoClip *vc = nullptr;
    if (sptr != nullptr) {
        vc = static_cast<KXVideoClip *>(sptr->getAV(etype, name, CT_VIDEO_CLIP));
        if (vc == nullptr)
            vc = static_cast<KXVideoClip *>(sptr->getobjname(CT_VIDEO_CLIP, name));
    }
    if (vc != nullptr) {
        // The player takes the clip's name in place of the script's text. A clip played by id can
        // then be found by name in the search above.
        playername = vc->getname() != nullptr ? vc->getname() : "";
        // While file access is off the clip's bytes are not written to a temporary file.
        if (KXnofiles && vc->getmoviesize() != 0) {
            KXresult->value.assign_string(KXString("error opening temp file"));
            return ES_NORMAL;
        }
        file = vc->getfile();
        scale = vc->scale;
        // A clip found in the stack brings its own flag and scale, which replace the template's
        // flag and the scale of 1.0.
        dontrefresh = vc->getflag(F_VC_DONTREFRESH);
    } else if (!KXnofiles && text.size() < 1024 && text.find('\0') == std::string::npos &&
               KXS_exists(text.c_str(), true)) {
        file = new char[text.size() + 1];
        memcpy(file, text.c_str(), text.size() + 1);
        istemp = false;
    } else {
        std::string data;
        // A text of 1024 bytes or more is taken as the movie itself; one of 1023 bytes can still
        // be a path or an address. The file test above uses the same limit.
        if (text.size() >= 1024) {
            data = text;
        } else {
            ep.setsvalue(name);
            KXU_geturl(ep);
            ep.tos();
            const KXString &got = ep.getsvalue();
            data.assign(got.getstring(), got.getlength());
        }
        if (data.empty()) {
            KXresult->value.assign_string(KXString("no data in videoClip"));
            return ES_NORMAL;
        }
        // The data goes to a new file made exclusively (no planted link is followed); while
        // file access is off none is made.
        std::string tmp;
        IO_header *stream = KXnofiles ? nullptr : KXS_createtemp(tmp);
        if (stream == nullptr) {
            KXresult->value.assign_string(KXString("error opening temp file"));
            return ES_NORMAL;
        }
        IO_stat stat = KXS_write(data.data(), 1, uint32_t(data.size()), stream);
        // The close counts as part of the write, since buffered bytes may fail only then. An error
        // from either call removes the file below.
        if (KXS_close(stream) != IO_NORMAL)
            stat = IO_ERROR;
        if (stat != IO_NORMAL) {
            KXS_unlink(tmp.c_str());
            KXresult->value.assign_string(KXString("error writing videoClip"));
            return ES_NORMAL;
        }
        file = new char[tmp.size() + 1];
        memcpy(file, tmp.c_str(), tmp.size() + 1);
    }

    KXPlayer *np =
        KXtemplateplayer != nullptr ? static_cast<KXPlayer *>(KXtemplateplayer->clone()) : new KXPlayer;
    np->setparent(card);
    // Set after the copy, so the border is off whatever the template has.
    np->setflag(false, F_SHOW_BORDER);
    np->setfilename(playername.c_str(), file, istemp);
    np->setscale(scale);
    np->setflag(dontrefresh, F_PL_DONT_REFRESH);
    // Before it opens: a prepared player stays hidden.
    if (prepare)
        np->setflag(false, F_VISIBLE);
    np->open();
    // A player that never got its movie goes with its file.
    auto discard = [np]() {
        // A prepared player is ended through playstop. Otherwise it is closed and its file
        // released before the delete, because freetmp still needs the object. np must not be used
        // after this call.
        if (np->getstate(CS_PL_PREPARED)) {
            np->playstop();
            return;
        }
        np->close();
        np->freetmp();
        delete np;
    };
    KXRectangle r{0, 0, 1, 1};
    if (location != nullptr) {
        int16_t x = 0, y = 0;
        if (location->eval(ep) != ES_NORMAL) {
            discard();
            return KXE_execerror(EE_PLAY_BADLOC, line, column);
        }
        ep.tos();
        if (!KXU_stoi2x2(ep.getsvalue(), x, y)) {
            discard();
            return KXE_execerror(EE_PLAY_BADLOC, line, column, ep.getsvalue());
        }
        r.x = x;
        r.y = y;
    } else if (card != nullptr) {
        // Half the card's width and height put the corner at the middle: a card of 640 by 480
        // gives 320, 240. Without a card or a location it stays at 0, 0.
        KXRectangle cr = card->getrect();
        r.x = int16_t(cr.width / 2);
        r.y = int16_t(cr.height / 2);
    }
    np->setrect(r);
    std::string opts;
    if (options != nullptr) {
        if (options->eval(ep) != ES_NORMAL) {
            discard();
            return KXE_execerror(EE_PLAY_BADOPTIONS, line, column);
        }
        ep.tos();
        const KXString &o = ep.getsvalue();
        // Copied with its length so that c_str below hands over a terminated text.
        opts.assign(o.getstring(), o.getlength());
    }
    // Only ever switched on here: without the word, a looping flag copied from the template stays
    // as it is.
    if (looping)
        np->setflag(true, F_PL_LOOPING);
    // Both calls take the same options and report failure by returning false. The player is then
    // discarded, yet the statement still succeeds as far as the script can tell from its status.
    bool ok = prepare ? np->prepare(opts.c_str()) : np->playstart(opts.c_str());
    if (!ok)
        discard();
    return ES_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// record sound

KXRecord::~KXRecord()
{
    delete file;
}

// Both "sound" and "file" may be left out: the results of the two skips are ignored, and only the
// path expression is required.
Parse_stat KXRecord::parse(KXScriptPoint &sp)
{
    initpoint(sp);
    sp.skip_token(SP_RECORD, TT_UNDEFINED, RECORD_SOUND);
    sp.skip_token(SP_OPEN, TT_UNDEFINED, OPEN_FILE);
    if (sp.parseexp(false, true, &file) != PS_NORMAL)
        return KXE_parseerror(PE_RECORD_BADFILE, sp);
    return PS_NORMAL;
}

Exec_stat KXRecord::exec(KXExecPoint &ep)
{
    // Evaluated before the file access test, so a bad expression is reported as such even while
    // file access is off.
    if (file->eval(ep) != ES_NORMAL)
        return KXE_execerror(EE_RECORD_BADFILE, line, column);
    ep.tos();
    const KXString &value = ep.getsvalue();
    std::string path(value.getstring(), value.getlength());
    // A recording ends as a file: none is made while file access is off.
    if (KXnofiles)
        return KXE_execerror(EE_OPEN_NOPERM, line, column);
    // Recording carries on after this statement returns; KXStop ends it through stoprecording.
    KXPlayer::recordsound(path.c_str());
    return ES_NORMAL;
}
