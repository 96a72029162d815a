// KXImage: the image control. It keeps its picture as stored data (the bytes of the stack file:
// GIF, JPEG or PNG bytes, an undecoded picture, or the engine's own run-length coding of colour
// planes, colour indices or 32-bit pixels, with a run-length coded 1-bit mask), or shows a file
// named by its fileName. The run-length codings live here too (imagecoding.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control.h"
#include "geometry.h"

class KXSharedString;

struct KXBitmap;
struct KXGifPicture;
struct IO_header;
struct drawable;
struct KXSurface;

// A picture as plain pixels: colours 0x00RRGGBB row by row from the top (the byte above the
// colour as a reader or the stored data gave it), one mask byte a pixel (1 opaque; empty: every
// pixel opaque) and one alpha byte a pixel (empty: none).
struct KXPixels {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> alpha;
    bool opaque(size_t i) const { return mask.empty() || mask[i] != 0; }
};

// How pixels become stored data: the paint compression (4 GIF, 5 JPEG, 7 PNG, any other value the
// run-length codings) and the JPEG quality (0 to 100).
struct KXCompression {
    uint16_t format = 6;
    int quality = 100;
    // The pixels stay true colour: no colour table is made of them (an image given its pixels by
    // imageData).
    bool truecolor = false;
};

// The bits of the flags word that belong to images (the others are the object's).
enum {
    F_IMAGE_PAD = 0x00000007,    // row padding in bytes of the stored planes (4)
    F_DONT_DITHER = 0x00004000,  // dontDither
    F_TRUE_COLOR = 0x00008000,   // 32-bit pixels without a colour table
    F_HAS_FILENAME = 0x00010000, // the image shows a file; no stored data is saved
    F_COMPRESSION = 0x00460000,  // the kind of the stored data:
    F_GIF = 0x00020000,          //   GIF bytes
    F_JPEG = 0x00040000,         //   JPEG bytes
    F_PNG = 0x00060000,          //   PNG bytes
    F_PICT = 0x00400000,         //   a picture kept undecoded
    F_NEED_FLIP = 0x00080000,    // one colour index beyond the table stands for black
    F_REPEAT_COUNT = 0x00100000, // the record carries a repeat count
    F_PALINDROME_FRAMES = 0x00200000,
    F_SAVE_SIZE = 0x00800000, // the record carries the stored size
    F_I_ALWAYS_BUFFER = 0x01000000,
    F_CONSTANT_MASK = 0x02000000,
    F_HAS_ANGLE = 0x04000000, // the record carries the angle
};

// The bits of the state word that belong to images.
enum {
    IS_FILE_NOT_LOADED = 0x00000002, // the file of fileName could not be read: a placeholder shows
    IS_SEL_FLOATING = 0x00002000,    // the paint selection's pixels are lifted off the image
    IS_SEL_DRAGGING = 0x00008000,    // the paint selection is being dragged
    IS_PAINTING = 0x00020000,        // a paint action (or the select tool's press) is under way
    IS_MAGNIFY = 0x00004000,         // the image is magnified
    IS_MAG_DRAGGING = 0x00010000,    // the magnifier's frame is being dragged
    IS_SELECTION = 0x00040000,       // the image holds the paint selection
    IS_EDITED = 0x00400000,          // the pixels were painted since the stored data was made
    IS_MASK_SUPPLIED = 0x00100000,   // a mask pixmap was given through maskPixmapId
    IS_IMAGE_SUPPLIED = 0x00200000,  // an image pixmap was given through imagePixmapId
    IS_ANIM_BACKWARDS = 0x01000000,  // the animation runs backwards (palindromeFrames)
    IS_ANIM_WAITING = 0x02000000,    // the animation starts at the next draw
};

// The paint settings the paint tools read: pen and brush colours (0x00RRGGBB), the line size
// (0: shapes without an outline, lines one pixel wide), whether shapes are filled or grow from
// their centre, the directions a line snaps to with the shift key (slices), the sides of a
// regular polygon, the corner radius of a rounded rectangle, the arc of an oval (degrees
// counter-clockwise from three o'clock), and the compression painted pixels are stored with.
struct KXPaintSettings {
    uint32_t pen = 0x000000;
    uint32_t brush = 0xFFFFFF;
    uint16_t linesize = 0;
    bool roundends = false;      // lines end round (else square)
    std::vector<int16_t> dashes; // on and off lengths of dashed lines; empty: solid
    bool filled = false;
    bool centered = false;
    uint16_t slices = 16;
    uint16_t polysides = 4;
    uint16_t roundradius = 15;
    uint16_t startangle = 0;
    uint16_t arcangle = 360;
    uint16_t format = 6;
    int quality = 100;
    // The pen and brush patterns (the pixels of the pattern images, tiled from the image's
    // top-left), null when the colour paints.
    const KXSurface *penpattern = nullptr;
    const KXSurface *brushpattern = nullptr;
};

// A brush shape: rows of bits, most significant bit first (a set bit is part of the shape),
// and its hot spot, 1-based: the pixel (hotx - 1, hoty - 1) of the shape lands on the stamped
// point.
struct KXBrushShape {
    std::vector<uint8_t> bits;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t bytesperrow = 0;
    int16_t hotx = 1;
    int16_t hoty = 1;
};

// The image being painted (the last one a paint action started in), or null.
extern KXImage *KXeditingimage;

// Fills in the paint settings (set by the layer that holds them); without it the defaults.
extern void (*KXI_paintsettings)(KXPaintSettings &settings);

// Fetches a URL's data for an image's fileName (set by the layer that reads URLs); false when
// it gives nothing.
extern bool (*KXI_fetchurl)(const std::string &url, std::string &data);
// A new image of the picture a URL gives (a file: URL is read as bytes), named by the URL; null
// when nothing reads URLs, or the URL gives nothing, more than most bytes or no picture.
KXImage *KXI_fetchimage(const std::string &url, size_t most);

class KXImage : public KXControl
{
  public:
    // The colour planes the stored data can have (one per colour of a table of 1 to 8).
    static const uint16_t MAX_PLANES = 8;

    // A new image: hot spot 1, 1, no border, traversalOn off, no data.
    KXImage();
    // Copies the stored data, the stored size, hot spot, angle, file name, repeat count and
    // resize quality; never the decoded forms.
    KXImage(const KXImage &source);
    ~KXImage() override;

    Chunk_term gettype() const override { return CT_IMAGE; }
    // A copy holds what was painted too.
    KXControl *clone() const override
    {
        const_cast<KXImage *>(this)->recompress();
        return new KXImage(*this);
    }
    const KXPropTable &proptable() const override;

    // The record (imagerecord.cpp): tag 14, the common control record, the file name or the
    // stored data, the hot spot, the angle and the property sets; the extended block holds the
    // resize quality.
    IO_stat save(IO_header *stream, uint32_t partid, bool extended) override;
    IO_stat load(IO_header *stream, const char *version) override;
    IO_stat extendedsave(KXObjectOutputStream &stream, uint32_t partid) override;
    IO_stat extendedload(KXObjectInputStream &stream, const char *version, uint32_t remaining) override;

    // --- Stored data
    // The kind bits of the flags (F_GIF, F_JPEG, F_PNG, F_PICT or 0).
    uint32_t getkind() const { return flags & F_COMPRESSION; }
    // Whether the record carries stored data: colours without a kind, a kind, or true colour.
    bool hasstoreddata() const;
    // Whether the stored data is one blob (a kind, true colour or more than 8 colours) rather
    // than one plane per colour.
    bool singleblob() const;
    uint16_t getnblobs() const { return uint16_t(blobs.size()); }
    const std::vector<uint8_t> &getblob(uint16_t i) const;
    const std::vector<uint8_t> &getmaskblob() const { return maskblob; }
    // Total bytes of the stored blobs, the mask blob not counted.
    uint32_t getdatasize() const;
    // Replaces the stored data: the blobs (as many as the form needs) and the mask blob.
    void setstoreddata(std::vector<std::vector<uint8_t>> newblobs, std::vector<uint8_t> newmask);
    // Drops the stored data and the decoded forms.
    void freeraw();
    uint16_t getstoredwidth() const { return storedwidth; }
    uint16_t getstoredheight() const { return storedheight; }
    void setstoredsize(uint16_t w, uint16_t h)
    {
        storedwidth = w;
        storedheight = h;
    }

    // --- Pixels (imagedecode.cpp)
    // The picture of the stored data at the stored size: 32-bit pixels (the byte above the
    // colour, then red, green and blue: 0 above for a colour table and GIF, as stored for true
    // colour) and one mask byte a pixel, 1 where opaque (empty: all opaque). GIF data set
    // the stored size, the colour table and the frame count. False when there is nothing to
    // decode or the data cannot be decoded here.
    // PNG and JPEG data set the stored size (PNG of a palette or grey also the colour table); a
    // PNG with partial transparency gives its alpha (one byte a pixel) when asked.
    bool decodepixels(std::vector<uint32_t> &pixels, std::vector<uint8_t> &mask,
                      std::vector<uint8_t> *alpha = nullptr);
    // The same picture at the control's size (nearest pixels when the sizes differ).
    bool controlpixels(std::vector<uint32_t> &pixels, std::vector<uint8_t> &mask,
                       std::vector<uint8_t> *alpha = nullptr);
    // Makes the pixels (width x height) and the mask (one byte a pixel, 0 transparent; empty:
    // none) the stored data in the 32-bit run-length coding; the image becomes true colour of
    // that stored size, without a colour table or file.
    void compresstruecolor(const std::vector<uint32_t> &pixels, uint16_t width, uint16_t height,
                           const std::vector<uint8_t> &mask);

    // --- Pixels (imagepixels.cpp)
    // The picture at the control's size as plain pixels; false when there is none.
    bool getpixels(KXPixels &out);
    // Builds the colour table from the opaque pixels (at most maximum colours, in the order they
    // first appear; transparent pixels add none and take index 0) into indices; false when there
    // are more, and the picture is then true colour.
    static bool countcolors(const KXPixels &p, uint16_t maximum, std::vector<KXColor> &table,
                            std::vector<uint16_t> &indices);
    // Makes the pixels the stored data: a colour table of at most 256 colours or true colour,
    // then GIF, JPEG or PNG bytes (PNG whenever there is alpha) or the run-length codings as
    // how says. The stored size becomes the pixels' size and, unless lockLoc, so does the
    // control's; the angle becomes 0. The previous stored data and file name go.
    void storepixels(const KXPixels &p, const KXCompression &how);

    // --- Transforms (imagepixels.cpp)
    // A copy mirrored left to right (horizontal) or top to bottom.
    static KXPixels flip_bitmap(const KXPixels &p, bool horizontal);
    // Pixels 0xAARRGGBB (alpha premultiplied) turned counter-clockwise by angle degrees: quarter
    // turns exactly, the rest by the general rotation (bilinear with smooth); outside the source
    // the pixels are 0. Empty when the result cannot be made.
    static std::vector<uint32_t> rotate_bitmap(const std::vector<uint32_t> &pixels, uint16_t width,
                                               uint16_t height, int angle, bool smooth, uint16_t &newwidth,
                                               uint16_t &newheight);
    // Mirrors the whole picture; false when there is no picture.
    bool flip(bool horizontal, const KXCompression &how);
    // Turns the whole picture by 0 to 359 degrees, the control growing about its centre to hold
    // the result (or, with lockLoc, keeping its size and showing the middle), then trimmed to
    // the opaque pixels; the result keeps its alpha, so it is stored as PNG. False when there
    // is no picture.
    bool rotatepixels(int angle, const KXCompression &how);
    // Cuts the picture to the rectangle (window coordinates; width and height at least 1): the
    // part outside the old picture is transparent; the control takes the rectangle.
    void crop(KXRectangle r, const KXCompression &how);

    // --- Painting (imagepaint.cpp)
    // Whether a tool paints into images: brush, bucket, curve, eraser, line, oval, pencil,
    // polygon, rectangle, regular polygon, rounded rectangle and spray.
    static bool ispainttool(Tool tool);
    // Fills the 4-connected region of the pixel with colour, made opaque, or with the pattern
    // tiled from the picture's top-left when one is given, or, erasing, makes it transparent.
    // The region of an opaque pixel is the pixels of its colour value, opaque or not; that of a
    // transparent pixel the transparent pixels.
    static void floodfill(KXPixels &p, int32_t x, int32_t y, uint32_t colour,
                          const KXSurface *pattern = nullptr, bool erase = false);
    // The shapes the brush, the eraser and the spray stamp. Until an image makes them they are
    // the built-in ones: a round brush 8 pixels across, a 16-pixel square eraser, and the
    // spray's 16 dots within 7 pixels of the point.
    static KXBrushShape brush;
    static KXBrushShape eraser;
    static KXBrushShape spray;
    // The built-in shapes again.
    static void resetbrushes();
    // At start-up, once the stacks are in: the stacks' images with the brush, eraser and spray
    // ids (108, 102 and 134 at start) make those shapes and their cursors (each built-in shape
    // stays without its image).
    static void init();
    // Whether a polygon is being painted (its vertices are being collected).
    bool paintingpolygon() const;
    // With the command key a press of the pencil, brush, eraser or spray starts or ends the
    // magnifier at the point (image coordinates) instead of painting: true when it did.
    bool togglemagnifier(int32_t x, int32_t y);

    // --- The magnifier (magnify.cpp)
    // The magnified part of the image (image coordinates).
    static KXRectangle magrect;
    // Magnifies the part about the image point (x, y) in the "Magnify" palette found from the
    // image's stack; without that stack nothing happens.
    void startmag(int16_t x, int16_t y);
    // Ends the magnifying, closing the palette when asked.
    void endmag(bool closewindow);
    bool ismagnified() const { return (state & IS_MAGNIFY) != 0; }
    // The frame of eight one-pixel rectangles, black and white by twos, about the magnified part.
    void drawmagrect(KXContext *context);
    // Draws the enlarged view of the rectangle (the magnifier window's coordinates).
    void magredrawrect(KXContext *context, const KXRectangle &view);
    // Redraws the view of a rectangle given in the image's window coordinates.
    void magredrawdest(const KXRectangle &r);
    // The magnifier's mouse events, its positions in its window's coordinates.
    bool magmfocus(int16_t x, int16_t y);
    bool magmdown(uint16_t which);
    bool magmup(uint16_t which);
    bool magdoubledown(uint16_t which);
    bool magdoubleup(uint16_t which);
    // A press (window coordinates) on the frame about the magnified part, within 8 pixels of
    // it, grabs the frame: true when it did. While the frame is dragged the magnified part
    // follows the mouse, kept on the visible part of the image.
    bool magframepress(int16_t x, int16_t y);
    void magframemove(int16_t x, int16_t y);
    // The visible part of the image (the control on its card), image coordinates.
    KXRectangle magvisible();
    // Redraws the part (window coordinates) and, while the image is magnified, the view of it.
    void redrawme(const KXRectangle &r, bool force) override;
    // The "internal2" timer: the frame's stripes step while the tool is one that paints, points
    // or browses; any other tool ends the magnifier.
    void magtimer();
    // Stamps the shape into a 1-bit bitmap of width x height pixels (rows of bytesperrow bytes,
    // most significant bit first) with its hot spot at (x, y); what falls outside is cut off.
    static void put_brush(uint8_t *bitmap, uint16_t bytesperrow, int32_t x, int32_t y, uint16_t width,
                          uint16_t height, const KXBrushShape &shape);
    // Makes the brush (P_BRUSH), eraser (P_ERASER) or spray (P_SPRAY) shape from this image's
    // opaque pixels at its stored size, with its hot spot, and the tool's cursor (slot 2, 4 or
    // 3 of the cursors) from its picture.
    void createbrush(Properties which);
    // A paint action of the tool at a point in window coordinates (erasing with the right
    // button): the bucket fills at once; strokes and the curve follow the mouse; the line and
    // the shapes follow the mouse from the press and are painted where it is released (a
    // polygon takes a vertex at each further press); the select tool makes, drags or ends the
    // paint selection. Each action but a replayed drag keeps the picture of its press for
    // undo. The image must be open. False when the tool does not paint or the image has no
    // picture to paint into.
    bool startdraw(Tool tool, int16_t x, int16_t y, bool erase);
    void continuedraw(int16_t x, int16_t y);
    void addvertex(int16_t x, int16_t y);
    // A press at the last mouse position while a polygon is being painted: on the first vertex
    // it closes and ends the polygon; with the button that paints (the right one while
    // erasing) it adds a vertex, with the other one it ends the polygon. A press in the
    // magnifier's view (fromview) adds a vertex with any button and ends on the first vertex.
    void polygonpress(uint16_t which, bool fromview);
    void enddraw(int16_t x, int16_t y);
    // Ends a paint action under way as a release where the mouse last was.
    void canceldraw();
    // Makes painted pixels the stored data again (the control keeps its place and size); false
    // when nothing was painted since.
    bool recompress();
    // In the paint tools and the select tool the mouse paints; in the browse, help, image and
    // pointer tools the image is a control that is clicked, selected and moved.
    bool mfocus(int16_t x, int16_t y) override;
    bool mdown(uint16_t which) override;
    bool mup(uint16_t which) override;
    // The hit test of a point or rectangle: a rectangle is a hit wherever it meets the control;
    // a single point (1 by 1) only on an opaque pixel, unless the image is selected or has no
    // mask. Nothing hits a hidden image (unless invisible objects are shown).
    bool maskrect(const KXRectangle &r) override;
    bool doubledown(uint16_t which) override;
    bool doubleup(uint16_t which) override;
    // Undo of a paint edit (kind 8) swaps the picture with the one kept at the press.
    void undo(_Ustruct *us) override;
    void freeundo(_Ustruct *us) override;
    // The marching ants of the paint selection step on the "internal" timer.
    void timer(const char *mess, KXParameter *params) override;

    // --- The paint selection (imageselect.cpp); one image holds it at a time (KXactiveimage).
    // Its rectangle in image coordinates, and whether this image holds it.
    static KXRectangle getselrect();
    bool hasselection() const { return (state & IS_SELECTION) != 0; }
    // Lifts the selected pixels off the image into the floating selection, clearing them in the
    // image when cut is set.
    void getsel(bool cut);
    // Clears the selected pixels: the floating ones, or the image's inside the rectangle.
    void cutoutsel();
    // Lays the floating selection into the image at its place (it stays floating).
    void stampsel();
    // Starts a drag of the selection: a plain drag moves the pixels, one with the command key
    // copies them.
    void startseldrag();
    // Ends the selection, laying a floating one into the image.
    void endsel();
    // Mirrors the selected pixels left to right (horizontal) or top to bottom.
    void flipsel(bool horizontal);
    // Turns the selected pixels counter-clockwise by 0 to 359 degrees.
    void rotatesel(int degrees);
    // Selects the whole image (in the select tool).
    void selimage();
    // Makes the source's pixels the floating selection, centred on the selection or the image.
    void pasteimage(KXImage *source);
    // The same with the picture of the bytes of an image file; false when they hold none.
    bool pastebytes(KXSharedString *bytes);
    // Delete, copy (as PNG to the clipboard) and cut of the selection.
    void delimage();
    void copyimage();
    void cutimage();
    // The image's data for the clipboard: its stored GIF, JPEG, PNG or PICT bytes as they are,
    // else its pixels as PNG. Null when it has no picture.
    KXSharedString *getclipboardimage() override;
    // The window shape of the picture: opaque where alpha is above 127 (or the pixel is
    // opaque without alpha); the image keeps its buffer so that the shape follows its changes.
    bool getwindowshape(std::vector<uint8_t> &shape, uint16_t &width, uint16_t &height) override;
    // Lays a floating selection of this image into p (a copy of its picture).
    void withselection(KXPixels &p) const;
    // The floating pixels and the outline of the selection, drawn over the image.
    void drawsel(KXContext *context);
    // Copies the block width x height at sx, sy of the alpha bytes src (rows of srcwidth) to
    // dx, dy of dst (rows of dstwidth), cut to what fits in both; nothing when either corner
    // lies outside its bitmap.
    static void copyalphasection(const uint8_t *src, uint16_t srcwidth, uint16_t srcheight, uint8_t *dst,
                                 uint16_t dstwidth, uint16_t dstheight, int32_t sx, int32_t sy, int32_t width,
                                 int32_t height, int32_t dx, int32_t dy);

    // A pattern pixmap of the picture at the control's size (the colours made opaque), or a
    // cleared one without a picture; null when no pixmap can be made. The caller owns it.
    drawable *createpat();

    // --- Files (imagefile.cpp)
    // Reads the file the image shows into its stored data: the name resolved against the folder
    // of the stack's file, else, for a name with a colon, fetched as a URL. The image keeps its
    // file name; false (and the placeholder shows) when the file cannot be read, also while
    // file access is off.
    bool load_file();

    // --- The opened form (imagedraw.cpp)
    // While the image is open, its picture at the control's size (pixels, mask and alpha) and
    // the pixmaps drawn from it are kept, so that a redraw is a blit; they are made again when
    // the stored data, the colour table, the control's size, the frame or the resize quality
    // have changed since, and dropped at the last closing. Null when there is no picture.
    const KXPixels *openedpixels();
    // Drops the opened form.
    void freeopened();
    // The pixmaps a script gave through imagePixmapId and maskPixmapId: kept by their numbers
    // (KXG_pixmap_numbered), so a pixmap its owner has destroyed since is simply gone; the image
    // shows them instead of its own, never paints on them and never frees them. Null when none
    // was given or it is gone.
    drawable *suppliedimagepixmap() const;
    drawable *suppliedmaskpixmap() const;
    // The number of the pixmap shown (a supplied one, else the opened form's own, made when the
    // image is open); 0 when there is none.
    uint32_t imagepixmapnumber(bool mask);
    void open() override;
    void close() override;
    // Unless lockLoc (or an angle, a file or a supplied pixmap) keeps the control's rectangle,
    // the control takes the stored size about its centre; GIF, PNG and JPEG data whose size is
    // not yet known are decoded for it. True when the rectangle changed.
    bool takestoredsize();
    // After new stored data of an open image: the opened form goes and the image opens again,
    // taking the stored size; the old and the new rectangle are redrawn.
    void reopen();

    // --- Drawing (imagedraw.cpp)
    // The pixels of the dirty rectangle with the image's ink and opacity (unless isolated), then
    // the border.
    void draw(KXContext *context, const KXRectangle &dirty, bool isolated) override;
    // The source rectangle sx, sy, width, height of the picture at the control's size, drawn at
    // dx, dy with its mask and alpha; a picture kind is drawn by the context.
    void drawme(KXContext *context, int16_t sx, int16_t sy, uint16_t width, uint16_t height, int16_t dx,
                int16_t dy);

    // --- Import and export (imageio.cpp)
    // Reads a picture from the stream (and for the PBM family a PBM mask from maskstream when
    // one is given): GIF, PNG, JPEG and pictures keep their bytes, BMP, XBM, XPM and the PBM
    // family become pixels. Unless lockLoc the control takes the picture's size; an image without
    // a name takes the part of name after its last "/". IO_ERROR when nothing could be read.
    IO_stat import(const char *name, IO_header *stream, IO_header *maskstream, const KXCompression &how);
    // The same over bytes in memory; mask null without a mask stream.
    IO_stat importbytes(const char *name, const uint8_t *data, size_t length, const uint8_t *mask,
                        size_t masklength, const KXCompression &how);
    // The picture at the control's size as GIF (4), JPEG (5), PNG (7) or, for any other format,
    // PPM bytes; with maskout also its mask as PBM. IO_ERROR when there is no picture or nothing
    // was encoded. PNG bytes for a file (forfile) of an opaque true-colour picture carry no
    // alpha channel; those kept in memory always do.
    IO_stat exportimage(std::vector<uint8_t> &out, std::vector<uint8_t> *maskout, uint16_t format,
                        int quality, bool forfile = false);
    // "P6" and the pixels' red, green and blue bytes; a transparent pixel of a picture of up to
    // 256 colours gives the colour of index 0 of the table counted from it.
    static std::vector<uint8_t> encode_pbm(const KXPixels &p);
    // "P4" and the mask's rows, a bit set where the pixel is opaque.
    static std::vector<uint8_t> write_pbm_mask(const KXPixels &p);

    // --- The colour planes as 1-bit rasters (images of 1 to 8 colours without a kind)
    // Takes over the mask (null: every pixel opaque) and the colour planes with their colours
    // (count at most MAX_PLANES), replacing what the image held: they become the stored planes
    // (the rasters' size is the stored size) and the colour table.
    void setpixels(KXBitmap *newmask, KXBitmap *const *newplanes, const KXColor *newcolors, uint16_t count);
    // Replaces the colour table (names none); the colour slots name its first entries.
    void setcolortable(const KXColor *table, uint16_t count);
    // The decoded mask (null: every pixel opaque) and planes, made from the stored data at the
    // first asking and kept until the data changes.
    const KXBitmap *getmask() const;
    uint16_t getnplanes() const;
    const KXBitmap *getplane(uint16_t i) const;
    const KXColor &getplanecolor(uint16_t i) const;
    // The colour-slot bits of the planes: one bit a colour.
    uint8_t getcmasks() const { return uint8_t(dflags & 0xFF); }

    // --- The other fields
    int16_t getxhot() const { return xhot; }
    int16_t getyhot() const { return yhot; }
    void sethotspot(int16_t x, int16_t y)
    {
        xhot = x;
        yhot = y;
    }
    uint16_t getangle() const { return angle; }
    void setangle(uint16_t a) { angle = a; }
    // Shows the picture turned by the angle (brought into 0 to 359): unless lockLoc, the control
    // takes the turned picture's size (the stored size for 0), keeping its centre.
    void setangleshown(int32_t a);
    // The size of a width x height picture turned by 0 to 359 degrees.
    static void rotatedsize(uint16_t width, uint16_t height, int a, uint16_t &newwidth, uint16_t &newheight);
    int16_t getrepeatcount() const { return repeatcount; }
    void setrepeatcount(int16_t r) { repeatcount = loopsleft = r; }
    int16_t getframecount() const { return nframes; }
    int16_t getcurrentframe() const { return currentframe; }
    int16_t getloopsleft() const { return loopsleft; }

    // --- Animation (imagedraw.cpp): an open image of two or more GIF frames shows them in
    // turn on the "internal" timer, starting at its first draw after opening, each frame for
    // its delay; each pass beyond the last frame (or, with palindromeFrames, each turn at
    // either end) uses up one of the repeat count's loops (a negative count: for ever).
    // Makes the frame (0-based) current, tells the users and redraws the image. A frame beyond
    // either end wraps round while loops are left (turning back with palindromeFrames), else
    // nothing changes; nothing happens either while the image is closed or has no frames.
    void resetframe(int32_t frame);
    // The current frame's delay in milliseconds (10 a hundredth, at least 10).
    uint16_t framedelay() const;
    // The "internal" timer of the animation: the next frame, and the timer again while loops
    // are left; it lapses for an image that is closed or not animated, or hidden and used by
    // nothing.
    void animate();
    // Arms the "internal" timer with the current frame's delay.
    void armanimation();
    // The animation stops and starts again from the first frame at the next draw.
    void restartanimation();
    // Takes the rectangle; an open image of more than one frame keeps its size.
    void setrect(const KXRectangle &nrect) override;
    uint8_t getresizequality() const { return resizequality; }
    void setresizequality(uint8_t q) { resizequality = q; }
    const std::string &getfilename() const { return filename; }
    void setfilename(const std::string &name) { filename = name; }

    // --- Users: objects that show the image (button icons) register while they show it. A
    // new frame tells each of them (drawframe), and an image that goes tells each of them
    // (removelink) so that none keeps a pointer to it. The same user may be added twice; each
    // removeneed takes away its first entry.
    void addneed(KXDLlist *user);
    void removeneed(KXDLlist *user);
    const std::vector<KXDLlist *> &getusers() const { return users; }

    // --- Snapshots (imagesnapshot.cpp)
    // The part of an object (a card or a control) within r, in the coordinates of the object's
    // window, drawn into a memory context with alpha and made a new image of the template
    // image's properties at that place, compressed as how says. Null for a stack, for r outside
    // the object, or for an area the drawing layer will not make (above 2^26 pixels).
    static KXImage *snapshotobject(KXObject *object, const KXRectangle &r, const KXCompression &how);
    // Fills the image with the screen's pixels of r (of a window and display when given) through
    // the screen device; false when the device gives none.
    bool snapshot(const KXRectangle &r, uint32_t window, const char *display);

    // --- The codings of the stored data (imagecoding.cpp)
    // Byte run-length coding: repeat packets (high bit set: a count and the byte to repeat) and
    // literal packets (a count and that many bytes).
    static std::vector<uint8_t> run_encode(const uint8_t *in, size_t length);
    // Decodes into out, never writing beyond size bytes; returns the bytes written.
    static size_t run_decode(const uint8_t *in, size_t length, uint8_t *out, size_t size);
    // A 1-bit raster as rows padded to 4 bytes, then byte run-length coded; and back.
    static std::vector<uint8_t> encode_plane(const KXBitmap *plane);
    static void decode_plane(const uint8_t *in, size_t length, KXBitmap *plane);
    // 32-bit values, each stored most significant byte first, in packets of up to 127 values;
    // and back (never more than count values; returns the values written).
    static std::vector<uint8_t> true_encode(const uint32_t *pixels, size_t count);
    static size_t true_decode(const uint8_t *in, size_t length, uint32_t *out, size_t count);

  private:
    friend struct KXImageProps; // the functions of the properties' rows

    std::vector<std::vector<uint8_t>> blobs; // one blob, or one per colour plane (empty: none)
    std::vector<uint8_t> maskblob;           // a 1-bit plane, coded like a colour plane
    uint16_t storedwidth = 0;                // the size of the picture itself
    uint16_t storedheight = 0;
    int16_t xhot = 1;
    int16_t yhot = 1;
    uint16_t angle = 0;
    int16_t nframes = 0;
    int16_t currentframe = 0;
    int16_t repeatcount = 0;
    int16_t loopsleft = 0;
    uint8_t resizequality = 0; // 0 normal, 1 good, 2 best
    std::string filename;
    std::vector<KXDLlist *> users; // not owned
    // The frames of an animated GIF, decoded once while the image is open (with the generation
    // and constantMask they were made at).
    std::unique_ptr<KXGifPicture> gifframes;
    uint32_t gifgeneration = 0;
    bool gifconstantmask = false;
    bool resampling = false;    // a resize with the command key is under way
    uint32_t suppliedimage = 0; // the numbers of the supplied pixmaps (0: none)
    uint32_t suppliedmask = 0;

    // The decoded planes and mask, made on demand from the stored data.
    struct Decoded;
    mutable std::unique_ptr<Decoded> decoded;
    // Counts the changes of the stored data and colour table; the opened form records the count
    // it was made at.
    uint32_t generation = 0;
    struct Opened;
    std::unique_ptr<Opened> openform;
    // The opened form when it is current, made first when it is missing or stale; null when
    // the picture cannot be made.
    Opened *getopened();
    // The opened form for one use: the kept one of an open image, else one made for the use and
    // held by once.
    Opened *useopened(std::unique_ptr<Opened> &once);
    // The pixels of the open image to paint into, null when there are none.
    KXPixels *paintpixels();
    // After painting: the pixmaps go, the image is edited, the changed part redrawn.
    void painted(const KXRectangle &changed);
    // Forgets the image as the one being painted and drops its undo copy (it goes away).
    void forgetpaint();
    // Keeps the picture as it is now for undo of the paint action that starts.
    // A replayed drag (the screen's lockmods) keeps none unless always is set.
    void saveundo(bool always = false);
    // The select tool's press, moves and release (window coordinates).
    void selpress(int16_t x, int16_t y);
    void selmove(int16_t x, int16_t y);
    void selrelease();
    // The press and release in the browse, help, image and pointer tools; a resize dragged with
    // the command key makes the picture at the new size the stored one.
    bool controlmdown(Tool tool, uint16_t which);
    bool controlmup(uint16_t which);
    // Whether a double click of the button ends the polygon being painted.
    bool polygondouble(uint16_t which) const;
    // Makes the pixmaps of an opened form from its pixels; false when they cannot be made.
    static bool makepixmaps(Opened &o);
    void forgetdecoded();
    const Decoded &getdecoded() const;
};

// The opened form of an image (imagedraw.cpp): the picture at the control's size, its pixmaps,
// and what it was made from.
struct KXImage::Opened {
    bool ok = false; // the picture could be made (its size may be 0)
    KXPixels pixels;
    drawable *image = nullptr;  // 32-bit, the colours made opaque
    drawable *mask = nullptr;   // 1-bit, a bit set where opaque; none without a mask
    std::vector<uint8_t> alpha; // the alpha in rows of alpharow bytes; empty without alpha
    uint32_t alpharow = 0;
    uint32_t generation = 0;
    uint32_t flagbits = 0;
    uint32_t colours = 0; // a hash of the colour table
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t storedwidth = 0;
    uint16_t storedheight = 0;
    int16_t frame = 0;
    uint16_t angle = 0;
    uint8_t quality = 0;
    ~Opened();
};
