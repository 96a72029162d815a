// The HyperCard importer's inside: a bounded view of the file's bytes, the import state
// (KXHcstak: container, blocks, card order, font and style tables, resource fork) and the parsed
// objects it turns into engine objects (cards, backgrounds, buttons, fields, texts, bitmaps,
// sounds). Every number in the file is big-endian; every offset counts from the start of its
// block, header included. Nothing is read outside the bytes a view was given.
#pragma once

#include "geometry.h"
#include "kxtypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KXStack;
class KXCard;
class KXGroup;
class KXButton;
class KXField;
class KXControl;
class KXImage;
class KXAudioClip;
struct KXBitmap;
struct KXCdata;
class KXHcstak;

// Bytes of the file, with reads that answer 0 (or an empty text) outside them.
struct KXHcbytes {
    const uint8_t *p = nullptr;
    size_t n = 0;

    KXHcbytes() = default;
    KXHcbytes(const uint8_t *bytes, size_t length) : p(bytes), n(length) {}

    bool has(size_t offset, size_t length) const { return offset <= n && length <= n - offset; }
    uint8_t u8(size_t offset) const { return offset < n ? p[offset] : 0; }
    uint16_t u16(size_t offset) const
    {
        return has(offset, 2) ? uint16_t(p[offset] << 8 | p[offset + 1]) : 0;
    }
    int16_t s16(size_t offset) const { return int16_t(u16(offset)); }
    uint32_t u32(size_t offset) const
    {
        return has(offset, 4) ? uint32_t(p[offset]) << 24 | uint32_t(p[offset + 1]) << 16 |
                                    uint32_t(p[offset + 2]) << 8 | p[offset + 3]
                              : 0;
    }
    // The position of the first zero byte at or after offset, or n.
    size_t zero(size_t offset) const;
    // The text from offset to its terminating zero byte (or the end).
    std::string cstring(size_t offset) const;
    // The bytes from offset on, at most length of them.
    KXHcbytes from(size_t offset, size_t length = SIZE_MAX) const;
};

// Text conversions: line ends become line feeds; scripts also get the engine's spellings of
// the not-equal, comparison and continuation characters. An empty script gives none.
std::string convert_string(const std::string &text);
std::string convert_script(const std::string &text);
// The new stack's name: the import name after its last "/".
std::string KXHc_stackname(const std::string &name);
// A HyperCard text style word (style bits in the high byte) as the engine's text style.
uint16_t convert_style(uint16_t style);

// A text of a button or field: the contents of one part on one card (or the background).
struct KXHctext {
    bool cardpart = false;      // the part is a card part
    uint16_t partid = 0;        // the part it belongs to
    uint32_t cardid = 0;        // the card whose text it is; 0 for background-level text
    std::vector<uint16_t> runs; // pairs of text position and style id, then the text length
    std::string text;           // converted

    // One part-contents entry; false when it does not fit its bytes.
    bool parse(KXHcstak &stak, const KXHcbytes &entry, uint16_t level);
    // The per-card record of a field (its paragraphs, with the style runs set on them through
    // the field, whose stack's font table takes the fonts); of a button (the hilite: the text
    // begins with "1").
    KXCdata *buildf(KXHcstak &stak, KXField *field) const;
    KXCdata *buildb() const;
};

// A button or a field of a card or background.
struct KXHcpart {
    bool isfield = false;
    std::string name;
    std::string script;
    KXRectangle rect{0, 0, 0, 0};
    uint16_t partid = 0;
    uint16_t partflags = 0;
    uint8_t style = 0;
    int16_t labelwidth = 0;
    int16_t icon = 0;
    int16_t fontid = 0;
    int16_t textsize = 0;
    uint16_t textstyle = 0;   // converted
    uint16_t hctextstyle = 0; // as stored
    uint8_t alignment = 0;
    int16_t lineheight = 0;
    std::vector<const KXHctext *> texts; // given to the part, in order

    // One part record; false when it does not fit its bytes.
    bool parse(const KXHcbytes &part);
    KXControl *build(KXHcstak &stak, KXStack *stack);

  private:
    KXButton *buildbutton(KXHcstak &stak, KXStack *stack);
    KXField *buildfield(KXHcstak &stak, KXStack *stack);
    // The text height and font of a part without an icon.
    void setfont(KXHcstak &stak, KXStack *stack, KXControl *control);
};

// What cards and backgrounds share: the parts and their texts.
struct KXHclayer {
    std::string name;
    std::string script;
    uint8_t flags = 0;
    uint32_t id = 0;
    uint32_t bitmapid = 0;
    uint32_t nextbkgd = 0; // backgrounds: the next background of the stack's chain
    std::vector<std::unique_ptr<KXHcpart>> parts;
    std::vector<std::unique_ptr<KXHctext>> texts;

    // A CARD or BKGD block; false when a part or text does not fit the block.
    bool parse(KXHcstak &stak, const KXHcbytes &block, bool card);
    // The first field or button of that id.
    KXHcpart *findpart(uint16_t partid, bool field) const;
    // Gives a text to the field, else the button, of that id; false when there is neither.
    bool give(const KXHctext *text) const;

  private:
    // The parts by id and kind (the first of each), made on the first lookup after parsing.
    mutable std::unordered_map<uint32_t, KXHcpart *> partindex;
    mutable bool indexed = false;
};

struct KXHccard : KXHclayer {
    uint32_t bkgdid = 0;
};

struct KXHcbkgd : KXHclayer {
};

// A picture, icon or cursor: 1-bit rasters where a set bit is black.
struct KXHcbmap {
    uint32_t id = 0;
    KXRectangle rect{0, 0, 0, 0};     // the image's
    KXRectangle maskrect{0, 0, 0, 0}; // the mask's
    bool visible = true;
    KXBitmap *mask = nullptr;
    KXBitmap *image = nullptr;
    std::string name;
    int16_t xhot = 1;
    int16_t yhot = 1;

    // The next icon and cursor positions (reset before a resource fork is read).
    static int16_t iconx, icony, cursorx, cursory;

    KXHcbmap() = default;
    KXHcbmap(const KXHcbmap &) = delete;
    KXHcbmap &operator=(const KXHcbmap &) = delete;
    ~KXHcbmap();

    // A BMAP block; false when its rasters cannot be made.
    bool parse(KXHcstak &stak, const KXHcbytes &block);
    void icon(int16_t resid, const std::string &resname, const KXHcbytes &data);
    void cursor(int16_t resid, const std::string &resname, const KXHcbytes &data);
    void setvisible(bool flag) { visible = flag; }
    // A new image from the rasters (which it takes); null without an image raster.
    KXImage *build();
};

// Decodes HyperCard's raster compression into a new 1-bit raster of that size (width a multiple
// of 32); problems are logged and the raster decoded so far is kept. Null without memory.
KXBitmap *convert_bitmap(KXHcstak &stak, const KXHcbytes &data, uint16_t width, uint16_t height);
// The decoder's pattern table, shared by every bitmap of the process, back to its first value.
void KXHc_resetpatterns();

struct KXHcsnd {
    std::string name;
    std::string samples;
    uint32_t count = 0;
    uint16_t rate = 0;
    int16_t id = 0;

    // A "snd " resource; false when it is compressed or does not fit its bytes.
    bool import(KXHcstak &stak, int16_t resid, const std::string &resname, const KXHcbytes &data);
    KXAudioClip *build() const;
};

struct KXHcfont {
    int16_t id;
    std::string name;
};

struct KXHcstyle {
    int16_t id;
    int16_t fontid;
    uint16_t style; // converted
    int16_t size;
};

class KXHcstak
{
  public:
    // The card rectangle.
    int16_t left = 0, top = 0, width = 512, height = 342;
    std::string script; // converted; empty: none
    std::string name;
    std::vector<uint32_t> cardids; // the card order
    std::vector<uint8_t> marks;
    std::vector<KXHcfont> fonts;
    std::vector<KXHcstyle> styles;
    uint16_t level = 2;     // the format level, 1 or 2
    uint32_t maxid = 0;     // the largest object id met
    uint32_t firstbkgd = 0; // the first background of the stack's chain
    std::vector<std::unique_ptr<KXHcbkgd>> bkgds;
    std::vector<std::unique_ptr<KXHccard>> cards;
    std::vector<std::unique_ptr<KXHcbmap>> bmaps; // a taken bitmap leaves an empty slot
    std::vector<std::unique_ptr<KXHcbmap>> icons;
    std::vector<std::unique_ptr<KXHcbmap>> cursors;
    std::vector<std::unique_ptr<KXHcsnd>> sounds;
    std::string log;                        // lines for the hcImportStat property, each ended by a line feed
    size_t rasterbudget = size_t(16) << 20; // bytes the bitmaps may still take

    // Reads the container and its blocks, then the resource fork; path names the file whose side
    // file holds the resource fork of a bare data fork (null: none). IO_NORMAL or IO_ERROR.
    IO_stat read(const uint8_t *bytes, size_t length, const char *path);
    // The new stack from what was read (called after a successful read).
    KXStack *build();
    // True when the bytes are a container of a stack (the file type only; blocks are not read).
    bool recognise(const uint8_t *bytes, size_t length);

    void addlog(const char *format, ...);
    void raiseid(uint32_t id)
    {
        if (id > maxid)
            maxid = id;
    }

    const char *getfont(int16_t fontid) const;
    // A style's font (null: none), size (-1 for an unknown style) and converted style.
    void getatts(uint16_t styleid, const char *&font, int16_t &size, uint16_t &style) const;
    KXHcbkgd *getbkgd(uint32_t id) const;
    KXHcbmap *getbmap(uint32_t id) const;
    // Unlinks a bitmap and hands it over.
    std::unique_ptr<KXHcbmap> removebmap(uint32_t id);
    // The engine icon id for a HyperCard icon id.
    uint32_t geticon(int16_t hcid) const;

  private:
    struct Page {
        uint32_t id;
        std::vector<uint8_t> bytes;
    };
    std::vector<Page> pages;
    // The backgrounds, bitmaps, fonts, styles and icons by id (the first of an id), made as they
    // are looked up.
    mutable std::unordered_map<uint32_t, KXHcbkgd *> bkgdindex;
    mutable std::unordered_map<uint32_t, size_t> bmapindex;
    mutable size_t bkgdsindexed = 0, bmapsindexed = 0;
    mutable bool bmapdups = false; // two bitmaps share an id
    void indexbmaps() const;
    mutable std::unordered_map<int16_t, size_t> fontindex;
    mutable std::unordered_map<uint16_t, size_t> styleindex;
    mutable std::unordered_map<uint32_t, size_t> iconindex;
    mutable size_t fontsindexed = 0, stylesindexed = 0, iconsindexed = 0;
    std::vector<uint32_t> listpages; // page ids in the order of the page list
    uint16_t entrysize = 0;
    bool binhex = false;
    std::vector<uint8_t> decoded; // the data of a BinHex text

    IO_stat readblocks(const KXHcbytes &fork);
    bool readblock(uint32_t type, const KXHcbytes &block);
    void makecardorder();
    void readresources(const KXHcbytes &fork, bool container);
    IO_stat decodebinhex(const uint8_t *bytes, size_t length, KXHcbytes &fork, KXHcbytes &rsrc);
};
