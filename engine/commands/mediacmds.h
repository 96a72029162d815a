// play, prepare and record sound: audio clips, sound files and URLs through the process's sound
// channel; video clips, movie files and players through player controls.
#pragma once

#include "chunkterms.h"
#include "statement.h"

#include <string>

class KXChunk;
class KXExpression;
class KXPlayer;
class KXStack;

// play and prepare, one class: prepare does the work up to the start and leaves a movie player
// loaded and hidden.
class KXMM : public KXStatement
{
  public:
    explicit KXMM(bool prepare) : prepare(prepare) {}
    ~KXMM() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    Exec_stat playaudio(KXExecPoint &ep, KXStack *stack, const std::string &text);
    Exec_stat playvideo(KXExecPoint &ep, KXStack *stack, const std::string &text);
    void actonplayer(KXPlayer *player);

    KXExpression *clip = nullptr;     // owned: name, id, path, URL or movie data
    KXExpression *tempo = nullptr;    // owned: kept, not used
    KXExpression *notes = nullptr;    // owned: kept, not used
    KXExpression *location = nullptr; // owned: the point after "at"
    KXExpression *options = nullptr;  // owned
    KXChunk *stack = nullptr;         // owned: the object after "of"
    bool audioclip = false;
    bool videoclip = false;
    bool player = false;
    bool pause = false;
    bool stepforward = false;
    bool stepback = false;
    bool looping = false;
    bool stop = false;
    Chunk_term ptype = CT_CARD;       // the player's scope: card or background
    Chunk_term etype = CT_EXPRESSION; // the name reading: name or number, or id
    const bool prepare;
};

class KXPlay : public KXMM
{
  public:
    KXPlay() : KXMM(false) {}
};

class KXPrepare : public KXMM
{
  public:
    KXPrepare() : KXMM(true) {}
};

// record [sound] [file] <path>: starts recording sound into the file with the record settings.
class KXRecord : public KXStatement
{
  public:
    ~KXRecord() override;
    Parse_stat parse(KXScriptPoint &sp) override;
    Exec_stat exec(KXExecPoint &ep) override;

  private:
    KXExpression *file = nullptr; // owned
};
