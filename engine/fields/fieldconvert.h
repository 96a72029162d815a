// Building a field's paragraphs from styled text read from outside (RTF, HTML, UTF-16 and Mac
// styled text): runs of native or UTF-16 text with their attributes are appended to the
// paragraph being built, paragraph ends start the next one. A paragraph takes at most
// KXF_MAX_CONVERTED bytes; what does not fit is dropped.
#pragma once

#include "geometry.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class KXField;
class KXBlock;
class KXParagraph;
struct KXTextBlock;
struct KXRunPlan;

const uint16_t KXF_MAX_CONVERTED = 65534;

// The attributes of a run being built: an empty font name and a size or style of 0 mean none.
struct KXRunAtts {
    std::string fontname;
    uint16_t size = 0;
    uint16_t style = 0;
    int16_t shift = 0;
    bool hascolor = false;
    bool hasbackcolor = false;
    KXColor color{};
    KXColor backcolor{};
    std::string linktext;
    std::string imagesource;

    bool operator==(const KXRunAtts &o) const;
    bool operator!=(const KXRunAtts &o) const { return !(*this == o); }
};

// A colour from the packed form red | green << 8 | blue << 16 (8-bit components).
KXColor KXF_unpackcolor(int32_t packed);
// The character set a font name gives: the language after its comma, 0 without one.
uint8_t KXF_fontcharset(const char *fontname);

class KXParagraphBuilder
{
  public:
    explicit KXParagraphBuilder(KXField *field);
    ~KXParagraphBuilder();
    KXParagraphBuilder(const KXParagraphBuilder &) = delete;
    KXParagraphBuilder &operator=(const KXParagraphBuilder &) = delete;

    KXField *getfield() const { return field; }
    // The attributes of the text appended from now on.
    void setatts(const KXRunAtts &atts);
    const KXRunAtts &getatts() const { return attslist[current]; }
    // The same by the number of a set of attributes given before: a reader that goes back to
    // attributes it used keeps their number instead of making them again.
    uint32_t getattsindex() const { return current; }
    void setattsindex(uint32_t index) { current = index; }
    // Appends native bytes or UTF-16 units (bytes, host order) to the paragraph.
    void append(const char *bytes, uint32_t length, bool unicode);
    // Appends UTF-16 text cut into native stretches and UTF-16 stretches; the UTF-16 ones take the
    // font name followed by ",Unicode" (the field's font when there is none, unless the name
    // already holds a comma). whole: the text stays UTF-16 in one run.
    void appendunicode(const uint16_t *units, uint32_t count, bool whole);
    // Ends the paragraph and starts the next.
    void endparagraph();
    // The bytes of the paragraph being built.
    const char *gettext() const { return text; }
    uint32_t gettextsize() const { return textsize; }
    // Drops the bytes from offset on (with their runs).
    void truncate(uint32_t offset);
    // Whether the last bytes appended are UTF-16 text.
    bool endsinunicode() const { return runcount != 0 && (runkinds[runcount - 1] & 1) != 0; }
    bool isempty() const { return textsize == 0; }
    // The ring built so far with the paragraph being built (taken over by the caller).
    KXParagraph *finish();

    // The run converter of the RTF reader and the importers: context is a builder.
    static bool converter(void *context, const KXTextBlock *block);

  private:
    void makeparagraph();
    // What append does when it appends nothing, cuts the bytes short or needs room for a run.
    void appendrare(const char *bytes, uint32_t length, bool unicode);
    // Gives run b the attributes.
    static void applyatts(KXBlock *b, const KXRunAtts &a);
    // The index of the attributes in attslist, added when new (the runs that get them share
    // one attribute record).
    uint32_t intern(const KXRunAtts &a);
    uint32_t lookup(const KXRunAtts &a);
    uint32_t recent[8] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX,
                          UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    uint32_t recentnext = 0;
    // For each set of attributes, native and UTF-16 (kinds[atts * 2 + unicode]): the template,
    // an empty run made with them once for the builder (the runs made with them share its
    // attribute record, their font looked up in the stack's table once for the whole text),
    // and the merge class, a number the runs share with every run whose attributes a
    // paragraph's defrag finds the same (the lowest such set's index; 0 for no attribute at
    // all), or NOMERGE for runs that never merge (images); UNKNOWN until first needed.
    static const uint32_t NOMERGE = UINT32_MAX;
    static const uint32_t UNKNOWN = UINT32_MAX - 1;
    struct Kind {
        KXBlock *run = nullptr;
        uint32_t mergeclass = UNKNOWN;
    };
    std::vector<Kind> kinds;
    // Makes the template of a set (as a run of paragraph p) and finds its class.
    uint32_t findclass(KXParagraph *p, uint32_t atts, bool unicode);

    KXField *field;
    KXParagraph *ring = nullptr;
    // Room for the longest paragraph, made once: appending a stretch is a copy in place.
    char *text;
    uint32_t textsize = 0;
    // The runs of the paragraph being built are the first runcount plans (the stretch of each
    // and its set's template and UTF-16 bit) and their kinds (the set of attributes and UTF-16
    // bit, atts * 2 + unicode, the index into kinds). The vectors are kept at their size (one
    // more plan, for an empty paragraph's run), so that appending a run is a store, not a push
    // that may grow. While planned holds, the plans are the paragraph's runs as they are to be
    // made: every run's merge class is known, none is an image's and no run has the class of
    // the one before, so that none merges (unless a tab sets some apart). Otherwise the plans
    // are worked out again from the runs when the paragraph is made.
    std::vector<KXRunPlan> plans;
    std::vector<uint32_t> runkinds;
    uint32_t runcount = 0;
    uint32_t runroom = 0; // runkinds.size()
    bool planned = true;
    // The last run's kind, NORUN without a run: a stretch that goes on with it is added to it;
    // its merge class, UNKNOWN without a run.
    static const uint32_t NORUN = UINT32_MAX;
    uint32_t lastkind = NORUN;
    uint32_t lastclass = UNKNOWN;
    // Every distinct set of attributes of the text, each once, found by a hash of it (the first
    // is no attribute at all).
    std::vector<KXRunAtts> attslist;
    // The first set of each merge class, found by a hash of its template's attributes.
    std::unordered_multimap<size_t, uint32_t> classindex[2];
    std::unordered_multimap<size_t, uint32_t> attsindex;
    uint32_t current = 0; // the index in attslist of the attributes in force
    // The attributes of the converter's last blocks and their indexes: the runs of a reader
    // mostly go back and forth between a few sets, which are then not made again.
    struct BlockAtts {
        bool valid = false;
        int32_t foreground = -1;
        int32_t background = -1;
        uint32_t size = 0;
        uint32_t style = 0;
        int32_t shift = 0;
        std::string fontname;
        uint32_t index = 0;
    };
    BlockAtts recentblocks[8];
    uint32_t nextblock = 0;
    std::string narrow; // ASCII units as bytes, kept between calls
};
