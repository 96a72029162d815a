// KXPlayer: the control that shows a movie, with or without its controller bar. It opens the movie
// its fileName names through the movie engine (movieengine.h) and runs it through a movie
// controller (moviecontroller.h), lays the movie out in its rectangle, plays, pauses, steps and
// stops it, keeps the current time and the selection in step with the controller, and turns what
// happens to the movie into messages. The class and its life (player.cpp), the action filter, the
// time check and the script's callbacks (playercallbacks.cpp), the properties (playerprops.cpp),
// drawing and input (playerdraw.cpp), the record (engine/stackfile/playerrecord.cpp).
#pragma once

#include "control.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KXExecPoint;
class KXMovieController;
struct KXMCParam;
struct drawable;

// The player's flags.
enum : uint32_t {
    F_PL_ALWAYS_BUFFER = 0x8000,
    F_PL_DONT_REFRESH = 0x10000,
    F_PL_SHOW_CONTROLLER = 0x20000,
    F_PL_SHOW_BADGE = 0x40000,
    F_PL_LOOPING = 0x80000,
    F_PL_PLAY_SELECTION = 0x100000,
    F_PL_SHOW_SELECTION = 0x200000,
};

// The player's state bits.
enum : uint32_t {
    CS_PL_PREPARED = 0x2000,
    CS_PL_PAUSED = 0x8000,
    CS_PL_CLOSING = 0x10000,
    CS_PL_BORDER_CHANGE = 0x20000000,
};

// The unset start or end of the selection.
const uint32_t KX_PLAYER_UNSET = 0xFFFFFFFFu;

// The record settings as the global properties hold them, read when a recording starts and
// when it is written.
struct KXRecordSettings {
    double rate = 22.05;               // kHz of the written file
    uint16_t samplesize = 8;           // bits per sample
    uint16_t channels = 1;             // channels
    uint32_t compression = 0x72617720; // "raw "
    uint32_t input = 0x64666C74;       // "dflt": the default input; else the capture device's name
    uint16_t format = 13;              // 13 AIFF, 14 WAVE, 15 u-law, anything else a movie
};

class KXPlayer : public KXControl
{
  public:
    KXPlayer();
    // Copies the file name, callbacks, rate, current time, selection and loudness; the copy has
    // no movie.
    KXPlayer(const KXPlayer &source);
    ~KXPlayer() override;

    Chunk_term gettype() const override { return CT_PLAYER; }
    KXControl *clone() const override { return new KXPlayer(*this); }
    // The record (tag 23): the common record, the file name, the selection, the rate, the
    // callbacks and the property sets (playerrecord.cpp); a play-command player writes only its
    // property sets.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    const KXPropTable &proptable() const override;
    friend struct KXPlayerProps;

    void open() override;
    void close() override;
    bool kdown(const char *string, uint32_t key) override;
    bool kup(const char *string, uint32_t key) override;
    bool mfocus(int16_t x, int16_t y) override;
    void munfocus() override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    void timer(const char *mess, KXParameter *params) override;
    void setrect(const KXRectangle &nrect) override;
    void draw(KXContext *context, const KXRectangle &dirty, bool isoffscreen) override;

    // ---- the movie ----
    // Opens the movie: true when prepared (at once when already, or without a file name).
    bool prepare(const char *options);
    // prepare, then resume.
    bool playstart(const char *options);
    // Pauses (true) or resumes (false); false when not prepared or the controller refused.
    bool playpause(bool pause);
    void playstepforward();
    void playstepback();
    void playselection(bool on);
    void showbadge(bool on);
    void editmovie(bool on);
    void setlooping(bool on);
    // Shows or hides the controller bar, growing or shrinking the player by the bar.
    void showcontroller(bool on);
    // Closes the movie; true when one was open.
    bool playstop();
    void setcurtime(uint32_t t);
    void setselection();
    void setplayrate();
    void setloudness();
    uint16_t getloudness();
    uint32_t gettimescale();
    uint32_t getduration();
    uint32_t getmoviecurtime();
    bool ispaused();
    KXRectangle getpreferredrect();
    KXRectangle getactiverect();
    // Enables the tracks whose ids the lines give; false when one does not exist.
    bool setenabledtracks(const std::string &list);
    std::string gettracks();
    std::string getenabledtracks();
    uint32_t gettrackcount();
    std::string getmediatypes();
    // The movie engine's version, "0.0" without movies.
    static std::string getversion();
    // Makes the player one of the play command: its name, the movie it owns and whether that
    // is a temporary file deleted with the movie.
    void setfilename(const char *name, char *file, bool istemp);
    void freetmp();
    // Stops and discards the play command's players on a card that is going away; the card
    // gets no message.
    static void dropcard(KXCard *card);
    // Draws the play command's players on a card over its controls, oldest first
    // (playerdraw.cpp).
    static void drawcard(KXCard *card, KXContext *context, const KXRectangle &dirty);
    void setscale(double s) { scale = s; }
    bool isdisposable() const { return disposable; }

    // ---- the action filter, the time check and the callbacks (playercallbacks.cpp) ----
    // Compares the controller's selection and the movie's time with the fields, with messages.
    void checktimes();
    // Every controller action passes here first; true swallows it.
    bool filter(uint16_t action, KXMCParam &param);
    // Parses the callbacks text into entries; false when it is malformed.
    bool installUserCallbacks();
    // Arms the entries after from (before it when negative, all with 0).
    void reloadcallbacks(bool end, int32_t from);
    void deleteUserCallbacks();
    // The movie went through (from, to]: armed entries in that span fire.
    void passed(int32_t from, int32_t to);

    // ---- the players and the idle timer ----
    // Movies available: the engine has them and they are not turned off.
    static bool initqt();
    // Gives every open movie its time; the delay until the next idle (ms).
    static uint16_t idleall();
    KXPlayer *getnextplayer() const { return nextplayer; }
    KXMovieController *getcontroller() const { return controller.get(); }
    const char *getfilename() const { return filename.empty() ? nullptr : filename.c_str(); }
    uint32_t getstarttime() const { return starttime; }
    uint32_t getendtime() const { return endtime; }
    double getplayrate() const { return playrate; }
    const std::string &getcallbacks() const { return callbacks; }
    drawable *getbuffer() const { return buffer; }

    // The hidden player whose "internal2" timer idles every open movie.
    static KXPlayer *s_ephemeral_player;

    // ---- sound recording, the compressors, the effects and the two dialogs (recording.cpp) ----
    // The record settings now; the global properties set this at start-up (else the start
    // values).
    static KXRecordSettings (*recordsettings)();
    // Recording can run: a sound input exists and media are not turned off.
    static bool canrecord();
    // Starts recording into the file (a native path), ending a recording in progress; problems
    // go to the result.
    static void recordsound(const char *file);
    // Ends the recording and writes its file; nothing when none runs.
    static void stoprecording();
    static bool isrecording();
    // Takes what the input captured since the last call.
    static void handlerecord();
    // The input's level 0..100 while recording, else 0.
    static uint16_t getrecordloudness();
    // "No compression,raw ", then a line of a name, a comma and a code per compressor.
    static void getrecordcompressionlist(KXExecPoint &ep);
    // A chooser of one item of a list, with the item shown chosen at first (or none): 1 with the
    // chosen item, 0 when cancelled, -1 when no chooser can be shown.
    typedef int (*ListChooser)(const std::string &title, const std::vector<std::string> &items,
                               const std::string &preset, std::string &chosen);
    // The recording-settings dialog, shown through the list chooser: the rate, sample size,
    // channels and compressor chosen become the record settings; "Cancel", "can't open dialog"
    // or "error -1 opening dialog" in the result otherwise.
    static void stdrecorddlg(KXExecPoint &ep, const char *title, bool sheet, ListChooser chooser);
    // The effect chooser, shown through the list chooser: true when an effect was chosen (its
    // description in ep); "Cancel", "can't open dialog" or "can't get effect list" in the
    // result otherwise.
    static bool stdeffectdlg(KXExecPoint &ep, const char *title, bool sheet, ListChooser chooser);
    static void geteffectlist(KXExecPoint &ep);
    // The built-in stepper's kind (dissolve, iris, push or wipe) of an effect known only by name:
    // a name of the effect list, a four-character effect type, or the effect chooser's answer;
    // 0 for any other name.
    static uint16_t effectkind(const char *name);
    // A record rate in kHz as the whole number of Hz the file is written at; 0 when it is none.
    static uint32_t recordhertz(double rate);
    // Samples converted to another channel count and rate (linear between neighbours).
    static std::vector<int16_t> recordconvert(const std::vector<int16_t> &in, uint16_t inchannels,
                                              uint32_t inrate, uint16_t outchannels, uint32_t outrate);
    // Writes captured samples (44100 Hz) as the settings ask: 0, or the failure's status.
    static int recordexport(const std::vector<int16_t> &samples, uint16_t channels,
                            const KXRecordSettings &settings, const char *path);

  private:
    // Lays the player out for a movie box of width x height; gives the movie's rectangle.
    KXRectangle resize(uint16_t width, uint16_t height);
    void setMCposition(const KXRectangle &r);
    // Queues a message for the player, due now (the id goes into the result).
    void post(const char *message, const char *param = nullptr);
    void unlink();
    void bufferdraw();
    void unbufferdraw();

    KXPlayer *nextplayer = nullptr;
    std::string filename;
    bool hasfilename = false; // a name is kept (a record may hold an empty one)
    bool disposable = false;
    bool tempfile = false;
    double scale = 1.0;
    double playrate = 1.0;
    uint32_t starttime = KX_PLAYER_UNSET;
    uint32_t endtime = KX_PLAYER_UNSET;
    std::string callbacks;
    bool hascallbacks = false;
    uint16_t formattedwidth = 0;
    uint16_t formattedheight = 0;
    uint16_t playloudness = 100;
    uint32_t currenttime = 0;
    std::unique_ptr<KXMovieController> controller;
    uint32_t controllerid = 0; // the number the open controller is known by (moviecontrollerid)
    bool interactive = false;
    drawable *buffer = nullptr;
};

// The open players, newest first.
extern KXPlayer *KXplayers;
